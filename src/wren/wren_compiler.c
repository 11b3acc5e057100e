/* Single-pass compiler: scans and parses Wren source and emits bytecode
   directly, one function at a time. */
#include "wren_vm.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

typedef enum
{
  TOKEN_LEFT_PAREN, TOKEN_RIGHT_PAREN, TOKEN_LEFT_BRACKET, TOKEN_RIGHT_BRACKET,
  TOKEN_LEFT_BRACE, TOKEN_RIGHT_BRACE, TOKEN_COLON, TOKEN_DOT, TOKEN_DOTDOT,
  TOKEN_DOTDOTDOT, TOKEN_COMMA, TOKEN_STAR, TOKEN_SLASH, TOKEN_PERCENT, TOKEN_HASH,
  TOKEN_PLUS, TOKEN_MINUS, TOKEN_LTLT, TOKEN_GTGT, TOKEN_PIPE, TOKEN_PIPEPIPE,
  TOKEN_CARET, TOKEN_AMP, TOKEN_AMPAMP, TOKEN_BANG, TOKEN_TILDE, TOKEN_QUESTION,
  TOKEN_EQ, TOKEN_LT, TOKEN_GT, TOKEN_LTEQ, TOKEN_GTEQ, TOKEN_EQEQ, TOKEN_BANGEQ,
  TOKEN_AS, TOKEN_BREAK, TOKEN_CLASS, TOKEN_CONSTRUCT, TOKEN_CONTINUE, TOKEN_ELSE,
  TOKEN_FALSE, TOKEN_FOR, TOKEN_FOREIGN, TOKEN_IF, TOKEN_IMPORT, TOKEN_IN, TOKEN_IS,
  TOKEN_NULL, TOKEN_RETURN, TOKEN_STATIC, TOKEN_SUPER, TOKEN_THIS, TOKEN_TRUE,
  TOKEN_VAR, TOKEN_WHILE,
  TOKEN_FIELD, TOKEN_STATIC_FIELD, TOKEN_NAME, TOKEN_NUMBER, TOKEN_STRING,
  TOKEN_INTERPOLATION, TOKEN_LINE, TOKEN_ERROR, TOKEN_EOF
} TokenType;

typedef struct
{
  TokenType type;
  const char* start;
  int length;
  int line;
  Value value;
} Token;

typedef struct
{
  WrenVM* vm;
  ObjModule* module;
  const char* source;
  const char* tokenStart;
  const char* currentChar;
  int currentLine;
  Token next;
  Token current;
  Token previous;
  int parens[MAX_INTERPOLATION_NESTING];
  int numParens;
  bool printErrors;
  bool hasError;
  /* How deeply the code being compiled nests; past MAX_NESTING the rest of
     the source is given up after one error. */
  int nesting;
  bool abandoned;
} Parser;

typedef struct
{
  const char* name;
  int length;
  int depth;
  bool isUpvalue;
} Local;

typedef struct
{
  bool isLocal;
  int index;
} CompilerUpvalue;

typedef struct Loop
{
  int start;
  int exitJump;
  int scopeDepth;
  int* breaks;
  int numBreaks;
  int breakCapacity;
  struct Loop* enclosing;
} Loop;

typedef enum
{
  SIG_METHOD,
  SIG_GETTER,
  SIG_SETTER,
  SIG_SUBSCRIPT,
  SIG_SUBSCRIPT_SETTER,
  SIG_INITIALIZER
} SignatureType;

typedef struct
{
  const char* name;
  int length;
  SignatureType type;
  int arity;
} Signature;

typedef struct
{
  int* data;
  int count;
  int capacity;
} IntBuffer;

static void intWrite(WrenVM* vm, IntBuffer* b, int v);

typedef struct
{
  ObjString* name;
  Value classAttributes;
  Value methodAttributes;
  SymbolTable fields;
  IntBuffer methods;
  IntBuffer staticMethods;
  bool isForeign;
  bool inStatic;
  Signature* signature;
} ClassInfo;

struct Compiler
{
  Parser* parser;
  struct Compiler* parent;
  Local locals[MAX_LOCALS];
  int numLocals;
  CompilerUpvalue upvalues[MAX_UPVALUES];
  int scopeDepth;
  int numSlots;
  Loop* loop;
  ClassInfo* enclosingClass;
  ObjFn* fn;
  ObjMap* constants;
  bool isInitializer;
  int numAttributes;
  ObjMap* attributes;
};

typedef enum
{
  PREC_NONE,
  PREC_LOWEST,
  PREC_ASSIGNMENT,
  PREC_CONDITIONAL,
  PREC_LOGICAL_OR,
  PREC_LOGICAL_AND,
  PREC_EQUALITY,
  PREC_IS,
  PREC_COMPARISON,
  PREC_BITWISE_OR,
  PREC_BITWISE_XOR,
  PREC_BITWISE_AND,
  PREC_BITWISE_SHIFT,
  PREC_RANGE,
  PREC_TERM,
  PREC_FACTOR,
  PREC_UNARY,
  PREC_CALL,
  PREC_PRIMARY
} Precedence;

typedef void (*GrammarFn)(Compiler*, bool canAssign);
typedef void (*SignatureFn)(Compiler*, Signature*);

typedef struct
{
  GrammarFn prefix;
  GrammarFn infix;
  SignatureFn method;
  Precedence precedence;
  const char* name;
} GrammarRule;

static const int stackEffects[] = {
  /* CONSTANT .. TRUE */ 1, 1, 1, 1,
  /* LOAD_LOCAL_0..8 */ 1, 1, 1, 1, 1, 1, 1, 1, 1,
  /* LOAD_LOCAL STORE_LOCAL LOAD_UPVALUE STORE_UPVALUE */ 1, 0, 1, 0,
  /* LOAD_MODULE_VAR STORE_MODULE_VAR LOAD_FIELD_THIS STORE_FIELD_THIS */ 1, 0, 1, 0,
  /* LOAD_FIELD STORE_FIELD POP */ 0, -1, -1,
  /* CALL_0..16 */ 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16,
  /* SUPER_0..16 */ 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16,
  /* JUMP LOOP JUMP_IF AND OR CLOSE_UPVALUE RETURN CLOSURE */ 0, 0, -1, -1, -1, -1, 0, 1,
  /* CONSTRUCT FOREIGN_CONSTRUCT CLASS END_CLASS FOREIGN_CLASS */ 0, 0, -1, -2, -1,
  /* METHOD_INSTANCE METHOD_STATIC END_MODULE IMPORT_MODULE IMPORT_VARIABLE */ -2, -2, 1, 1, 1,
  /* INTERPOLATE_PART INTERPOLATE_CHECK END */ 0, 0, 0,
};

/* ---------------- errors ---------------- */

static void printError(Parser* parser, int line, const char* label, const char* format, va_list args)
{
  parser->hasError = true;
  if (!parser->printErrors || parser->abandoned) return;
  if (parser->vm->config.errorFn == NULL) return;
  char message[1024];
  int length = snprintf(message, sizeof message, "%s: ", label);
  if (length < 0) length = 0;
  if ((size_t)length < sizeof message) vsnprintf(message + length, sizeof message - (size_t)length, format, args);
  ObjString* module = parser->module->name;
  const char* moduleName = module ? module->value : "<unknown>";
  parser->vm->config.errorFn(parser->vm, WREN_ERROR_COMPILE, moduleName, line, message);
}

static void lexError(Parser* parser, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  printError(parser, parser->currentLine, "Error", format, args);
  va_end(args);
}

static void error(Compiler* compiler, const char* format, ...)
{
  Token* token = &compiler->parser->previous;
  if (token->type == TOKEN_ERROR) return;
  va_list args;
  va_start(args, format);
  if (token->type == TOKEN_LINE)
    printError(compiler->parser, token->line, "Error at newline", format, args);
  else if (token->type == TOKEN_EOF)
    printError(compiler->parser, token->line, "Error at end of file", format, args);
  else
  {
    char label[10 + MAX_VARIABLE_NAME + 4 + 1];
    if (token->length <= MAX_VARIABLE_NAME)
      snprintf(label, sizeof label, "Error at '%.*s'", token->length, token->start);
    else
      snprintf(label, sizeof label, "Error at '%.*s...'", MAX_VARIABLE_NAME, token->start);
    printError(compiler->parser, token->line, label, format, args);
  }
  va_end(args);
}

/* ---------------- constants ---------------- */

static int addConstant(Compiler* compiler, Value constant)
{
  if (compiler->parser->hasError) return -1;
  if (compiler->constants != NULL)
  {
    Value existing = wrenMapGet(compiler->constants, constant);
    if (IS_NUM(existing)) return (int)AS_NUM(existing);
  }
  if (compiler->fn->constants.count < MAX_CONSTANTS)
  {
    if (IS_OBJ(constant)) wrenPushRoot(compiler->parser->vm, AS_OBJ(constant));
    wrenValueBufferWrite(compiler->parser->vm, &compiler->fn->constants, constant);
    if (compiler->constants == NULL) compiler->constants = wrenNewMap(compiler->parser->vm);
    wrenMapSet(compiler->parser->vm, compiler->constants, constant,
               NUM_VAL(compiler->fn->constants.count - 1));
    if (IS_OBJ(constant)) wrenPopRoot(compiler->parser->vm);
  }
  else
  {
    error(compiler, "A function may only contain %d unique constants.", MAX_CONSTANTS);
  }
  return compiler->fn->constants.count - 1;
}

/* ---------------- lexer ---------------- */

typedef struct
{
  const char* identifier;
  size_t length;
  TokenType tokenType;
} Keyword;

static const Keyword keywords[] = {
  {"as", 2, TOKEN_AS}, {"break", 5, TOKEN_BREAK}, {"class", 5, TOKEN_CLASS},
  {"construct", 9, TOKEN_CONSTRUCT}, {"continue", 8, TOKEN_CONTINUE}, {"else", 4, TOKEN_ELSE},
  {"false", 5, TOKEN_FALSE}, {"for", 3, TOKEN_FOR}, {"foreign", 7, TOKEN_FOREIGN},
  {"if", 2, TOKEN_IF}, {"import", 6, TOKEN_IMPORT}, {"in", 2, TOKEN_IN}, {"is", 2, TOKEN_IS},
  {"null", 4, TOKEN_NULL}, {"return", 6, TOKEN_RETURN}, {"static", 6, TOKEN_STATIC},
  {"super", 5, TOKEN_SUPER}, {"this", 4, TOKEN_THIS}, {"true", 4, TOKEN_TRUE},
  {"var", 3, TOKEN_VAR}, {"while", 5, TOKEN_WHILE}, {NULL, 0, TOKEN_EOF}};

static bool isName(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static char peekChar(Parser* p) { return *p->currentChar; }
static char peekNextChar(Parser* p)
{
  if (peekChar(p) == '\0') return '\0';
  return p->currentChar[1];
}
static char nextChar(Parser* p)
{
  char c = peekChar(p);
  /* The end of the source is sticky: reading it never moves past it. */
  if (c == '\0') return c;
  p->currentChar++;
  if (c == '\n') p->currentLine++;
  return c;
}
static bool matchChar(Parser* p, char c)
{
  if (peekChar(p) != c) return false;
  nextChar(p);
  return true;
}

static void makeToken(Parser* p, TokenType type)
{
  p->next.type = type;
  p->next.start = p->tokenStart;
  p->next.length = (int)(p->currentChar - p->tokenStart);
  p->next.line = p->currentLine;
  if (type == TOKEN_LINE) p->next.line--;
}

static void twoCharToken(Parser* p, char c, TokenType two, TokenType one)
{
  makeToken(p, matchChar(p, c) ? two : one);
}

static void skipLineComment(Parser* p)
{
  while (peekChar(p) != '\n' && peekChar(p) != '\0') nextChar(p);
}

static void skipBlockComment(Parser* p)
{
  int nesting = 1;
  while (nesting > 0)
  {
    if (peekChar(p) == '\0')
    {
      lexError(p, "Unterminated block comment.");
      return;
    }
    if (peekChar(p) == '/' && peekNextChar(p) == '*')
    {
      nextChar(p);
      nextChar(p);
      nesting++;
      continue;
    }
    if (peekChar(p) == '*' && peekNextChar(p) == '/')
    {
      nextChar(p);
      nextChar(p);
      nesting--;
      continue;
    }
    nextChar(p);
  }
}

static int readHexDigit(Parser* p)
{
  char c = peekChar(p);
  int digit = -1;
  if (c >= '0' && c <= '9') digit = c - '0';
  else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  if (digit != -1) nextChar(p);
  return digit;
}

static void makeNumber(Parser* p, bool isHex)
{
  errno = 0;
  bool tooLarge;
  if (isHex)
  {
    p->next.value = NUM_VAL((double)strtoull(p->tokenStart, NULL, 16));
    tooLarge = errno == ERANGE;
  }
  else
  {
    /* strtod reports underflow as a range error too: a literal too small
       to hold is read as the nearest number, only too large ones fail. */
    double number = strtod(p->tokenStart, NULL);
    p->next.value = NUM_VAL(number);
    tooLarge = errno == ERANGE && (number == HUGE_VAL || number == -HUGE_VAL);
  }
  if (tooLarge)
  {
    lexError(p, "Number literal was too large (%d).", (int)sizeof(unsigned long int));
    p->next.value = NUM_VAL(0);
  }
  makeToken(p, TOKEN_NUMBER);
}

static void readHexNumber(Parser* p)
{
  nextChar(p);
  while (readHexDigit(p) != -1) continue;
  makeNumber(p, true);
}

static void readNumber(Parser* p)
{
  while (isDigit(peekChar(p))) nextChar(p);
  if (peekChar(p) == '.' && isDigit(peekNextChar(p)))
  {
    nextChar(p);
    while (isDigit(peekChar(p))) nextChar(p);
  }
  if (matchChar(p, 'e') || matchChar(p, 'E'))
  {
    if (!matchChar(p, '+')) matchChar(p, '-');
    if (!isDigit(peekChar(p))) lexError(p, "Unterminated scientific notation.");
    while (isDigit(peekChar(p))) nextChar(p);
  }
  makeNumber(p, false);
}

static void readName(Parser* p, TokenType type, char firstChar)
{
  while (isName(peekChar(p)) || isDigit(peekChar(p))) nextChar(p);
  size_t length = (size_t)(p->currentChar - p->tokenStart);
  (void)firstChar;
  for (int i = 0; keywords[i].identifier != NULL; i++)
  {
    if (length == keywords[i].length && memcmp(p->tokenStart, keywords[i].identifier, length) == 0)
    {
      type = keywords[i].tokenType;
      break;
    }
  }
  makeToken(p, type);
}

typedef struct
{
  char* data;
  int count;
  int capacity;
} ByteBuffer;

static void byteWrite(WrenVM* vm, ByteBuffer* b, char c)
{
  if (b->count >= b->capacity)
  {
    int cap = b->capacity ? b->capacity * 2 : 64;
    b->data = (char*)wrenReallocate(vm, b->data, (size_t)b->capacity, (size_t)cap);
    b->capacity = cap;
  }
  b->data[b->count++] = c;
}

static int readHexEscape(Parser* p, int digits, const char* description)
{
  uint32_t value = 0;
  for (int i = 0; i < digits; i++)
  {
    if (peekChar(p) == '"' || peekChar(p) == '\0')
    {
      lexError(p, "Incomplete %s escape sequence.", description);
      break;
    }
    int digit = readHexDigit(p);
    if (digit == -1)
    {
      lexError(p, "Invalid %s escape sequence.", description);
      break;
    }
    value = (value * 16) | (uint32_t)digit;
  }
  /* Values past the last code point encode to nothing. */
  return value > 0x7fffffff ? 0x7fffffff : (int)value;
}

static void readUnicodeEscape(Parser* p, ByteBuffer* b, int length)
{
  int value = readHexEscape(p, length, "Unicode");
  int n = wrenUtf8EncodeNumBytes(value);
  if (n != 0)
  {
    uint8_t bytes[4];
    wrenUtf8Encode(value, bytes);
    for (int i = 0; i < n; i++) byteWrite(p->vm, b, (char)bytes[i]);
  }
}

static void readRawString(Parser* p)
{
  ByteBuffer b = {NULL, 0, 0};
  /* Skip the second and third quote. */
  nextChar(p);
  nextChar(p);
  int skipStart = 0;
  int firstNewline = -1;
  int skipEnd = -1;
  int lastNewline = -1;
  for (;;)
  {
    if (peekChar(p) == '\0')
    {
      lexError(p, "Unterminated raw string.");
      makeToken(p, TOKEN_ERROR);
      DEALLOCATE(p->vm, b.data);
      return;
    }
    char c = nextChar(p);
    char c1 = peekChar(p);
    char c2 = peekNextChar(p);
    if (c == '\r') continue;
    if (c == '\n')
    {
      lastNewline = b.count;
      skipEnd = lastNewline;
      firstNewline = firstNewline == -1 ? b.count : firstNewline;
    }
    if (c == '"' && c1 == '"' && c2 == '"') break;
    bool isWhitespace = c == ' ' || c == '\t';
    skipEnd = c == '\n' || isWhitespace ? skipEnd : -1;
    bool skippable = skipStart != -1 && isWhitespace && firstNewline == -1;
    skipStart = skippable ? b.count + 1 : skipStart;
    if (firstNewline == -1 && !isWhitespace && c != '\n') skipStart = -1;
    if (c == '\0' || c1 == '\0' || c2 == '\0')
    {
      lexError(p, "Unterminated raw string.");
      makeToken(p, TOKEN_ERROR);
      DEALLOCATE(p->vm, b.data);
      return;
    }
    byteWrite(p->vm, &b, c);
  }
  nextChar(p);
  nextChar(p);
  int offset = 0;
  int count = b.count;
  if (firstNewline != -1 && skipStart == firstNewline) offset = firstNewline + 1;
  if (lastNewline != -1 && skipEnd == lastNewline) count = lastNewline;
  count -= (offset > count) ? count : offset;
  if (count < 0) count = 0;
  p->next.value = wrenNewStringLength(p->vm, b.data ? b.data + offset : "", (size_t)count);
  DEALLOCATE(p->vm, b.data);
  makeToken(p, TOKEN_STRING);
}

static void readString(Parser* p)
{
  ByteBuffer b = {NULL, 0, 0};
  TokenType type = TOKEN_STRING;
  for (;;)
  {
    char c = nextChar(p);
    if (c == '"') break;
    if (c == '\r') continue;
    if (c == '\0')
    {
      lexError(p, "Unterminated string.");
      break;
    }
    if (c == '%')
    {
      if (peekChar(p) != '(')
      {
        /* Report it and keep the '%' as text rather than cascading. */
        lexError(p, "Expect '(' after '%%'.");
        byteWrite(p->vm, &b, c);
        continue;
      }
      if (p->numParens < MAX_INTERPOLATION_NESTING)
      {
        nextChar(p);
        p->parens[p->numParens++] = 1;
        type = TOKEN_INTERPOLATION;
        break;
      }
      lexError(p, "Interpolation may only nest %d levels deep.", MAX_INTERPOLATION_NESTING);
    }
    if (c == '\\')
    {
      if (peekChar(p) == '\0')
      {
        lexError(p, "Unterminated string.");
        break;
      }
      switch (nextChar(p))
      {
        case '"': byteWrite(p->vm, &b, '"'); break;
        case '\\': byteWrite(p->vm, &b, '\\'); break;
        case '%': byteWrite(p->vm, &b, '%'); break;
        case '0': byteWrite(p->vm, &b, '\0'); break;
        case 'a': byteWrite(p->vm, &b, '\a'); break;
        case 'b': byteWrite(p->vm, &b, '\b'); break;
        case 'e': byteWrite(p->vm, &b, '\33'); break;
        case 'f': byteWrite(p->vm, &b, '\f'); break;
        case 'n': byteWrite(p->vm, &b, '\n'); break;
        case 'r': byteWrite(p->vm, &b, '\r'); break;
        case 't': byteWrite(p->vm, &b, '\t'); break;
        case 'u': readUnicodeEscape(p, &b, 4); break;
        case 'U': readUnicodeEscape(p, &b, 8); break;
        case 'v': byteWrite(p->vm, &b, '\v'); break;
        case 'x': byteWrite(p->vm, &b, (char)(uint8_t)readHexEscape(p, 2, "byte")); break;
        default:
          lexError(p, "Invalid escape character '%c'.", *(p->currentChar - 1));
          break;
      }
    }
    else
    {
      byteWrite(p->vm, &b, c);
    }
  }
  p->next.value = wrenNewStringLength(p->vm, b.data ? b.data : "", (size_t)b.count);
  DEALLOCATE(p->vm, b.data);
  makeToken(p, type);
}

static void nextToken(Parser* p)
{
  p->previous = p->current;
  p->current = p->next;
  if (p->next.type == TOKEN_EOF) return;
  if (p->current.type == TOKEN_EOF) return;

  while (peekChar(p) != '\0')
  {
    p->tokenStart = p->currentChar;
    char c = nextChar(p);
    switch (c)
    {
      case '(':
        if (p->numParens > 0) p->parens[p->numParens - 1]++;
        makeToken(p, TOKEN_LEFT_PAREN);
        return;
      case ')':
        if (p->numParens > 0 && --p->parens[p->numParens - 1] == 0)
        {
          p->numParens--;
          readString(p);
          return;
        }
        makeToken(p, TOKEN_RIGHT_PAREN);
        return;
      case '[': makeToken(p, TOKEN_LEFT_BRACKET); return;
      case ']': makeToken(p, TOKEN_RIGHT_BRACKET); return;
      case '{': makeToken(p, TOKEN_LEFT_BRACE); return;
      case '}': makeToken(p, TOKEN_RIGHT_BRACE); return;
      case ':': makeToken(p, TOKEN_COLON); return;
      case ',': makeToken(p, TOKEN_COMMA); return;
      case '*': makeToken(p, TOKEN_STAR); return;
      case '%': makeToken(p, TOKEN_PERCENT); return;
      case '#':
        if (p->currentLine == 1 && peekChar(p) == '!' && p->tokenStart == p->source)
        {
          skipLineComment(p);
          break;
        }
        makeToken(p, TOKEN_HASH);
        return;
      case '^': makeToken(p, TOKEN_CARET); return;
      case '+': makeToken(p, TOKEN_PLUS); return;
      case '-': makeToken(p, TOKEN_MINUS); return;
      case '~': makeToken(p, TOKEN_TILDE); return;
      case '?': makeToken(p, TOKEN_QUESTION); return;
      case '|': twoCharToken(p, '|', TOKEN_PIPEPIPE, TOKEN_PIPE); return;
      case '&': twoCharToken(p, '&', TOKEN_AMPAMP, TOKEN_AMP); return;
      case '=': twoCharToken(p, '=', TOKEN_EQEQ, TOKEN_EQ); return;
      case '!': twoCharToken(p, '=', TOKEN_BANGEQ, TOKEN_BANG); return;
      case '.':
        if (matchChar(p, '.'))
        {
          twoCharToken(p, '.', TOKEN_DOTDOTDOT, TOKEN_DOTDOT);
          return;
        }
        makeToken(p, TOKEN_DOT);
        return;
      case '/':
        if (matchChar(p, '/'))
        {
          skipLineComment(p);
          break;
        }
        if (matchChar(p, '*'))
        {
          skipBlockComment(p);
          break;
        }
        makeToken(p, TOKEN_SLASH);
        return;
      case '<':
        if (matchChar(p, '<')) makeToken(p, TOKEN_LTLT);
        else twoCharToken(p, '=', TOKEN_LTEQ, TOKEN_LT);
        return;
      case '>':
        if (matchChar(p, '>')) makeToken(p, TOKEN_GTGT);
        else twoCharToken(p, '=', TOKEN_GTEQ, TOKEN_GT);
        return;
      case '\n': makeToken(p, TOKEN_LINE); return;
      case ' ': case '\r': case '\t':
        while (peekChar(p) == ' ' || peekChar(p) == '\r' || peekChar(p) == '\t') nextChar(p);
        break;
      case '"':
        if (peekChar(p) == '"' && peekNextChar(p) == '"')
        {
          readRawString(p);
          return;
        }
        readString(p);
        return;
      case '_':
        readName(p, peekChar(p) == '_' ? TOKEN_STATIC_FIELD : TOKEN_FIELD, c);
        return;
      case '0':
        if (peekChar(p) == 'x')
        {
          readHexNumber(p);
          return;
        }
        readNumber(p);
        return;
      default:
        if (isName(c))
          readName(p, TOKEN_NAME, c);
        else if (isDigit(c))
          readNumber(p);
        else
        {
          if (c >= 32 && c <= 126)
            lexError(p, "Invalid character '%c'.", c);
          else
            lexError(p, "Invalid byte 0x%x.", (uint8_t)c);
          p->next.type = TOKEN_ERROR;
          p->next.length = 0;
          p->next.start = p->tokenStart;
          p->next.line = p->currentLine;
        }
        return;
    }
  }
  p->tokenStart = p->currentChar;
  makeToken(p, TOKEN_EOF);
}

/* ---------------- parsing helpers ---------------- */

static TokenType peek(Compiler* c) { return c->parser->current.type; }
static TokenType peekNext(Compiler* c) { return c->parser->next.type; }

static bool match(Compiler* c, TokenType expected)
{
  if (peek(c) != expected) return false;
  nextToken(c->parser);
  return true;
}

static void consume(Compiler* c, TokenType expected, const char* message)
{
  nextToken(c->parser);
  if (c->parser->previous.type != expected)
  {
    error(c, message);
    /* If the next token is the one we want, assume the current one is a
       mistake and skip it. */
    if (c->parser->current.type == expected) nextToken(c->parser);
  }
}

static bool matchLine(Compiler* c)
{
  if (!match(c, TOKEN_LINE)) return false;
  while (match(c, TOKEN_LINE)) continue;
  return true;
}

static void ignoreNewlines(Compiler* c) { matchLine(c); }

static void consumeLine(Compiler* c, const char* message)
{
  consume(c, TOKEN_LINE, message);
  ignoreNewlines(c);
}

static void allowLineBeforeDot(Compiler* c)
{
  if (peek(c) == TOKEN_LINE && peekNext(c) == TOKEN_DOT) nextToken(c->parser);
}

/* Every construct that recurses in the compiler (expressions, statements,
   blocks, class bodies) enters one nesting level, so that deeply nested
   code is a compile error rather than an overflow of the C stack. */
/* After an error that leaves the compiler nowhere sensible to go on from,
   the rest of the source is skipped and nothing more is reported. */
static void abandonCompile(Parser* p)
{
  p->abandoned = true;
  p->currentChar += strlen(p->currentChar);
  p->next.type = TOKEN_EOF;
  p->next.value = UNDEFINED_VAL;
  p->current = p->next;
}

static bool enterNesting(Compiler* c)
{
  Parser* p = c->parser;
  p->nesting++;
  if (p->nesting <= MAX_NESTING) return true;
  if (!p->abandoned)
  {
    error(c, "Code cannot be nested more than %d levels deep.", MAX_NESTING);
    abandonCompile(p);
  }
  return false;
}

static void exitNesting(Compiler* c) { c->parser->nesting--; }

/* ---------------- emitting ---------------- */

static int emitByte(Compiler* c, int byte)
{
  ObjFn* fn = c->fn;
  WrenVM* vm = c->parser->vm;
  if (fn->codeCount >= fn->codeCapacity)
  {
    int cap = fn->codeCapacity ? fn->codeCapacity * 2 : 64;
    fn->code = (uint8_t*)wrenReallocate(vm, fn->code, (size_t)fn->codeCapacity, (size_t)cap);
    fn->lines = (int*)wrenReallocate(vm, fn->lines, sizeof(int) * (size_t)fn->codeCapacity, sizeof(int) * (size_t)cap);
    fn->codeCapacity = cap;
  }
  fn->code[fn->codeCount] = (uint8_t)byte;
  fn->lines[fn->codeCount] = c->parser->previous.line;
  return fn->codeCount++;
}

static void emitOp(Compiler* c, Code instruction)
{
  emitByte(c, instruction);
  c->numSlots += stackEffects[instruction];
  if (c->numSlots > c->fn->maxSlots) c->fn->maxSlots = c->numSlots;
}

static void emitShort(Compiler* c, int arg)
{
  emitByte(c, (arg >> 8) & 0xff);
  emitByte(c, arg & 0xff);
}

static int emitByteArg(Compiler* c, Code instruction, int arg)
{
  emitOp(c, instruction);
  return emitByte(c, arg);
}

static void emitShortArg(Compiler* c, Code instruction, int arg)
{
  emitOp(c, instruction);
  emitShort(c, arg);
}

static int emitJump(Compiler* c, Code instruction)
{
  emitOp(c, instruction);
  emitByte(c, 0xff);
  return emitByte(c, 0xff) - 1;
}

static void emitConstant(Compiler* c, Value value)
{
  int constant = addConstant(c, value);
  emitShortArg(c, CODE_CONSTANT, constant);
}

static void patchJump(Compiler* c, int offset)
{
  int jump = c->fn->codeCount - offset - 2;
  if (jump > 0xffff) error(c, "Too much code to jump over.");
  c->fn->code[offset] = (jump >> 8) & 0xff;
  c->fn->code[offset + 1] = jump & 0xff;
}

static void emitLoop(Compiler* c)
{
  int offset = c->fn->codeCount - c->loop->start + 2;
  if (offset > 0xffff) error(c, "Loop body too large.");
  emitShortArg(c, CODE_LOOP, offset);
}

/* ---------------- compiler setup ---------------- */

static void initCompiler(Compiler* c, Parser* parser, Compiler* parent, bool isMethod)
{
  c->parser = parser;
  c->parent = parent;
  c->loop = NULL;
  c->enclosingClass = NULL;
  c->isInitializer = false;
  c->fn = NULL;
  c->constants = NULL;
  c->attributes = NULL;
  c->numAttributes = 0;
  parser->vm->compiler = c;
  c->numLocals = 1;
  c->numSlots = c->numLocals;
  if (isMethod)
  {
    c->locals[0].name = "this";
    c->locals[0].length = 4;
  }
  else
  {
    c->locals[0].name = NULL;
    c->locals[0].length = 0;
  }
  c->locals[0].depth = -1;
  c->locals[0].isUpvalue = false;
  c->scopeDepth = parent == NULL ? -1 : 0;
  c->fn = wrenNewFunction(parser->vm, parser->module, c->numLocals);
}

static ObjFn* endCompiler(Compiler* c, const char* debugName, int debugNameLength)
{
  if (c->parser->hasError)
  {
    c->parser->vm->compiler = c->parent;
    return NULL;
  }
  emitOp(c, CODE_END);
  wrenFunctionBindName(c->parser->vm, c->fn, debugName, debugNameLength);
  if (c->parent != NULL)
  {
    int constant = addConstant(c->parent, OBJ_VAL(c->fn));
    emitShortArg(c->parent, CODE_CLOSURE, constant);
    for (int i = 0; i < c->fn->numUpvalues; i++)
    {
      emitByte(c->parent, c->upvalues[i].isLocal ? 1 : 0);
      emitByte(c->parent, c->upvalues[i].index);
    }
  }
  c->parser->vm->compiler = c->parent;
  return c->fn;
}

void wrenMarkCompiler(WrenVM* vm, Compiler* c)
{
  wrenGrayValue(vm, c->parser->current.value);
  wrenGrayValue(vm, c->parser->previous.value);
  wrenGrayValue(vm, c->parser->next.value);
  wrenGrayObj(vm, (Obj*)c->parser->module);
  do
  {
    wrenGrayObj(vm, (Obj*)c->fn);
    wrenGrayObj(vm, (Obj*)c->constants);
    wrenGrayObj(vm, (Obj*)c->attributes);
    if (c->enclosingClass != NULL)
    {
      wrenGrayObj(vm, (Obj*)c->enclosingClass->name);
      for (int i = 0; i < c->enclosingClass->fields.count; i++)
        wrenGrayObj(vm, (Obj*)c->enclosingClass->fields.data[i]);
      wrenGrayValue(vm, c->enclosingClass->classAttributes);
      wrenGrayValue(vm, c->enclosingClass->methodAttributes);
    }
    c = c->parent;
  } while (c != NULL);
}

/* ---------------- variables ---------------- */

static int addLocal(Compiler* c, const char* name, int length)
{
  Local* local = &c->locals[c->numLocals];
  local->name = name;
  local->length = length;
  local->depth = c->scopeDepth;
  local->isUpvalue = false;
  return c->numLocals++;
}

static int declareVariable(Compiler* c, Token* token)
{
  if (token == NULL) token = &c->parser->previous;
  if (token->length > MAX_VARIABLE_NAME)
    error(c, "Variable name cannot be longer than %d characters.", MAX_VARIABLE_NAME);

  if (c->scopeDepth == -1)
  {
    int line = -1;
    int symbol = wrenDefineVariable(c->parser->vm, c->parser->module, token->start, (size_t)token->length,
                                    NULL_VAL, &line);
    if (symbol == -1)
      error(c, "Module variable is already defined.");
    else if (symbol == -2)
      error(c, "Too many module variables defined.");
    else if (symbol == -3)
      error(c, "Variable '%.*s' referenced before this definition (first use at line %d).", token->length,
            token->start, line);
    return symbol;
  }

  for (int i = c->numLocals - 1; i >= 0; i--)
  {
    Local* local = &c->locals[i];
    if (local->depth < c->scopeDepth) break;
    if (local->length == token->length && memcmp(local->name, token->start, (size_t)token->length) == 0)
    {
      error(c, "Variable is already declared in this scope.");
      return i;
    }
  }
  if (c->numLocals == MAX_LOCALS)
  {
    error(c, "Cannot declare more than %d variables in one scope.", MAX_LOCALS);
    return -1;
  }
  return addLocal(c, token->start, token->length);
}

static int declareNamedVariable(Compiler* c)
{
  consume(c, TOKEN_NAME, "Expect variable name.");
  return declareVariable(c, NULL);
}

static void defineVariable(Compiler* c, int symbol)
{
  if (c->scopeDepth >= 0) return;
  emitShortArg(c, CODE_STORE_MODULE_VAR, symbol);
  emitOp(c, CODE_POP);
}

static void pushScope(Compiler* c) { c->scopeDepth++; }

static int discardLocals(Compiler* c, int depth)
{
  int local = c->numLocals - 1;
  while (local >= 0 && c->locals[local].depth >= depth)
  {
    if (c->locals[local].isUpvalue)
      emitByte(c, CODE_CLOSE_UPVALUE);
    else
      emitByte(c, CODE_POP);
    local--;
  }
  return c->numLocals - local - 1;
}

static void popScope(Compiler* c)
{
  int popped = discardLocals(c, c->scopeDepth);
  c->numLocals -= popped;
  c->numSlots -= popped;
  c->scopeDepth--;
}

static int resolveLocal(Compiler* c, const char* name, int length)
{
  for (int i = c->numLocals - 1; i >= 0; i--)
  {
    if (c->locals[i].length == length && c->locals[i].name != NULL &&
        memcmp(name, c->locals[i].name, (size_t)length) == 0)
      return i;
  }
  return -1;
}

static int addUpvalue(Compiler* c, bool isLocal, int index)
{
  for (int i = 0; i < c->fn->numUpvalues; i++)
  {
    if (c->upvalues[i].index == index && c->upvalues[i].isLocal == isLocal) return i;
  }
  if (c->fn->numUpvalues == MAX_UPVALUES)
  {
    error(c, "Cannot capture more than %d upvalues in one function.", MAX_UPVALUES);
    return 0;
  }
  c->upvalues[c->fn->numUpvalues].isLocal = isLocal;
  c->upvalues[c->fn->numUpvalues].index = index;
  return c->fn->numUpvalues++;
}

/* Finds [name] in the functions enclosing [c], looking no further out than
   the function below [stop] (NULL looks all the way out). */
static int findUpvalueBelow(Compiler* c, const char* name, int length, Compiler* stop)
{
  if (c->parent == NULL || c->parent == stop) return -1;
  int local = resolveLocal(c->parent, name, length);
  if (local != -1)
  {
    c->parent->locals[local].isUpvalue = true;
    return addUpvalue(c, true, local);
  }
  int upvalue = findUpvalueBelow(c->parent, name, length, stop);
  if (upvalue != -1) return addUpvalue(c, false, upvalue);
  return -1;
}

static int findUpvalue(Compiler* c, const char* name, int length)
{
  return findUpvalueBelow(c, name, length, NULL);
}

typedef enum
{
  SCOPE_LOCAL,
  SCOPE_UPVALUE,
  SCOPE_MODULE
} Scope;

typedef struct
{
  int index;
  Scope scope;
} Variable;

static Variable resolveNonmodule(Compiler* c, const char* name, int length)
{
  Variable v;
  v.scope = SCOPE_LOCAL;
  v.index = resolveLocal(c, name, length);
  if (v.index != -1) return v;
  v.scope = SCOPE_UPVALUE;
  v.index = findUpvalue(c, name, length);
  return v;
}

static Variable resolveName(Compiler* c, const char* name, int length)
{
  Variable v = resolveNonmodule(c, name, length);
  if (v.index != -1) return v;
  v.scope = SCOPE_MODULE;
  v.index = wrenSymbolTableFind(&c->parser->module->variableNames, name, (size_t)length);
  return v;
}

static void loadLocal(Compiler* c, int slot)
{
  if (slot <= 8)
  {
    emitOp(c, (Code)(CODE_LOAD_LOCAL_0 + slot));
    return;
  }
  emitByteArg(c, CODE_LOAD_LOCAL, slot);
}

static void loadVariable(Compiler* c, Variable v)
{
  switch (v.scope)
  {
    case SCOPE_LOCAL: loadLocal(c, v.index); break;
    case SCOPE_UPVALUE: emitByteArg(c, CODE_LOAD_UPVALUE, v.index); break;
    case SCOPE_MODULE: emitShortArg(c, CODE_LOAD_MODULE_VAR, v.index); break;
  }
}

static void loadThis(Compiler* c)
{
  loadVariable(c, resolveNonmodule(c, "this", 4));
}

static void loadCoreVariable(Compiler* c, const char* name)
{
  int symbol = wrenSymbolTableFind(&c->parser->module->variableNames, name, strlen(name));
  if (symbol == -1)
    symbol = wrenDeclareVariable(c->parser->vm, c->parser->module, name, strlen(name), c->parser->previous.line);
  emitShortArg(c, CODE_LOAD_MODULE_VAR, symbol);
}

/* ---------------- grammar ---------------- */

static GrammarRule* getRule(TokenType type);
static void expression(Compiler* c);
static void statement(Compiler* c);
static void definition(Compiler* c);
static void parsePrecedence(Compiler* c, Precedence precedence);

static void patchBreaks(Compiler* c)
{
  for (int i = 0; i < c->loop->numBreaks; i++) patchJump(c, c->loop->breaks[i]);
  DEALLOCATE(c->parser->vm, c->loop->breaks);
}

static bool finishBlockBody(Compiler* c);

static bool finishBlock(Compiler* c)
{
  bool isExpressionBody = false;
  if (enterNesting(c)) isExpressionBody = finishBlockBody(c);
  exitNesting(c);
  return isExpressionBody;
}

/* A block with no newline after "{" holds one expression (its value);
   otherwise it holds statements, each ended by a newline. */
static bool finishBlockBody(Compiler* c)
{
  if (match(c, TOKEN_RIGHT_BRACE)) return false;
  if (!matchLine(c))
  {
    expression(c);
    consume(c, TOKEN_RIGHT_BRACE, "Expect '}' at end of block.");
    return true;
  }
  if (match(c, TOKEN_RIGHT_BRACE)) return false;
  do
  {
    definition(c);
    consumeLine(c, "Expect newline after statement.");
  } while (peek(c) != TOKEN_RIGHT_BRACE && peek(c) != TOKEN_EOF);
  consume(c, TOKEN_RIGHT_BRACE, "Expect '}' at end of block.");
  return false;
}

static void finishBody(Compiler* c)
{
  bool isExpressionBody = finishBlock(c);
  if (c->isInitializer)
  {
    if (isExpressionBody) emitOp(c, CODE_POP);
    emitOp(c, CODE_LOAD_LOCAL_0);
  }
  else if (!isExpressionBody)
  {
    emitOp(c, CODE_NULL);
  }
  emitOp(c, CODE_RETURN);
}

static void validateNumParameters(Compiler* c, int numArgs)
{
  if (numArgs == MAX_PARAMETERS + 1)
    error(c, "Methods cannot have more than %d parameters.", MAX_PARAMETERS);
}

static void finishParameterList(Compiler* c, Signature* signature)
{
  do
  {
    ignoreNewlines(c);
    validateNumParameters(c, ++signature->arity);
    declareNamedVariable(c);
  } while (match(c, TOKEN_COMMA));
}

static int methodSymbol(Compiler* c, const char* name, int length)
{
  return wrenSymbolTableEnsure(c->parser->vm, &c->parser->vm->methodNames, name, (size_t)length);
}

static void signatureParameterList(char name[], int* length, int numParams, char leftBracket, char rightBracket)
{
  name[(*length)++] = leftBracket;
  for (int i = 0; i < numParams && i < MAX_PARAMETERS; i++)
  {
    if (i > 0) name[(*length)++] = ',';
    name[(*length)++] = '_';
  }
  name[(*length)++] = rightBracket;
}

static void signatureToString(Signature* s, char name[MAX_METHOD_SIGNATURE], int* length)
{
  *length = 0;
  if (s->type == SIG_INITIALIZER)
  {
    memcpy(name, "init ", 5);
    *length = 5;
  }
  int n = s->length > MAX_METHOD_NAME ? MAX_METHOD_NAME : s->length;
  memcpy(name + *length, s->name, (size_t)n);
  *length += n;
  switch (s->type)
  {
    case SIG_METHOD: case SIG_INITIALIZER:
      signatureParameterList(name, length, s->arity, '(', ')');
      break;
    case SIG_GETTER: break;
    case SIG_SETTER:
      name[(*length)++] = '=';
      signatureParameterList(name, length, 1, '(', ')');
      break;
    case SIG_SUBSCRIPT:
      signatureParameterList(name, length, s->arity, '[', ']');
      break;
    case SIG_SUBSCRIPT_SETTER:
      signatureParameterList(name, length, s->arity - 1, '[', ']');
      name[(*length)++] = '=';
      signatureParameterList(name, length, 1, '(', ')');
      break;
  }
  name[*length] = '\0';
}

static int signatureSymbol(Compiler* c, Signature* s)
{
  char name[MAX_METHOD_SIGNATURE];
  int length;
  signatureToString(s, name, &length);
  return methodSymbol(c, name, length);
}

static Signature signatureFromToken(Compiler* c, SignatureType type)
{
  Signature s;
  Token* token = &c->parser->previous;
  s.name = token->start;
  s.length = token->length;
  s.type = type;
  s.arity = 0;
  if (s.length > MAX_METHOD_NAME)
  {
    error(c, "Method names cannot be longer than %d characters.", MAX_METHOD_NAME);
    s.length = MAX_METHOD_NAME;
  }
  return s;
}

static void finishArgumentList(Compiler* c, Signature* s)
{
  do
  {
    ignoreNewlines(c);
    validateNumParameters(c, ++s->arity);
    expression(c);
  } while (match(c, TOKEN_COMMA));
  ignoreNewlines(c);
}

/* The call instruction for [arity] arguments. Past the limit an error has
   been reported already; the clamped instruction keeps the code well formed. */
static Code callInstruction(Code instruction, int arity)
{
  return (Code)(instruction + (arity > MAX_PARAMETERS ? MAX_PARAMETERS : arity));
}

static void callSignature(Compiler* c, Code instruction, Signature* s)
{
  int symbol = signatureSymbol(c, s);
  emitShortArg(c, callInstruction(instruction, s->arity), symbol);
  if (instruction == CODE_SUPER_0)
  {
    /* The superclass is filled in when the method is bound. */
    emitShort(c, addConstant(c, NULL_VAL));
  }
}

static void callMethod(Compiler* c, int numArgs, const char* name)
{
  int symbol = methodSymbol(c, name, (int)strlen(name));
  emitShortArg(c, (Code)(CODE_CALL_0 + numArgs), symbol);
}

static void methodCall(Compiler* c, Code instruction, Signature* signature)
{
  Signature called = {signature->name, signature->length, SIG_GETTER, 0};
  if (match(c, TOKEN_LEFT_PAREN))
  {
    called.type = SIG_METHOD;
    ignoreNewlines(c);
    if (peek(c) != TOKEN_RIGHT_PAREN) finishArgumentList(c, &called);
    consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after arguments.");
  }
  if (match(c, TOKEN_LEFT_BRACE))
  {
    called.type = SIG_METHOD;
    validateNumParameters(c, ++called.arity);
    Compiler fnCompiler;
    initCompiler(&fnCompiler, c->parser, c, false);
    Signature fnSignature = {"", 0, SIG_METHOD, 0};
    if (match(c, TOKEN_PIPE))
    {
      finishParameterList(&fnCompiler, &fnSignature);
      consume(c, TOKEN_PIPE, "Expect '|' after function parameters.");
    }
    fnCompiler.fn->arity = fnSignature.arity;
    finishBody(&fnCompiler);
    char blockName[MAX_METHOD_SIGNATURE + 15];
    int blockLength;
    signatureToString(&called, blockName, &blockLength);
    memcpy(blockName + blockLength, " block argument", 16);
    endCompiler(&fnCompiler, blockName, blockLength + 15);
  }
  if (signature->type == SIG_INITIALIZER)
  {
    if (called.type != SIG_METHOD) error(c, "A superclass constructor must have an argument list.");
    called.type = SIG_INITIALIZER;
  }
  callSignature(c, instruction, &called);
}

static void namedCall(Compiler* c, bool canAssign, Code instruction)
{
  Signature signature = signatureFromToken(c, SIG_GETTER);
  if (canAssign && match(c, TOKEN_EQ))
  {
    ignoreNewlines(c);
    signature.type = SIG_SETTER;
    signature.arity = 1;
    expression(c);
    callSignature(c, instruction, &signature);
  }
  else
  {
    methodCall(c, instruction, &signature);
    allowLineBeforeDot(c);
  }
}

static void loadVariableOrStore(Compiler* c, bool canAssign, Variable v)
{
  if (canAssign && match(c, TOKEN_EQ))
  {
    expression(c);
    switch (v.scope)
    {
      case SCOPE_LOCAL: emitByteArg(c, CODE_STORE_LOCAL, v.index); break;
      case SCOPE_UPVALUE: emitByteArg(c, CODE_STORE_UPVALUE, v.index); break;
      case SCOPE_MODULE: emitShortArg(c, CODE_STORE_MODULE_VAR, v.index); break;
    }
    return;
  }
  loadVariable(c, v);
  allowLineBeforeDot(c);
}

static ClassInfo* getEnclosingClass(Compiler* c)
{
  while (c != NULL)
  {
    if (c->enclosingClass != NULL) return c->enclosingClass;
    c = c->parent;
  }
  return NULL;
}

static Compiler* getEnclosingClassCompiler(Compiler* c)
{
  while (c != NULL)
  {
    if (c->enclosingClass != NULL) return c;
    c = c->parent;
  }
  return NULL;
}

static void grouping(Compiler* c, bool canAssign)
{
  (void)canAssign;
  expression(c);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after expression.");
}

static void list(Compiler* c, bool canAssign)
{
  (void)canAssign;
  loadCoreVariable(c, "List");
  callMethod(c, 0, "new()");
  do
  {
    ignoreNewlines(c);
    if (peek(c) == TOKEN_RIGHT_BRACKET) break;
    expression(c);
    callMethod(c, 1, "addCore_(_)");
  } while (match(c, TOKEN_COMMA));
  ignoreNewlines(c);
  consume(c, TOKEN_RIGHT_BRACKET, "Expect ']' after list elements.");
}

static void map(Compiler* c, bool canAssign)
{
  (void)canAssign;
  loadCoreVariable(c, "Map");
  callMethod(c, 0, "new()");
  do
  {
    ignoreNewlines(c);
    if (peek(c) == TOKEN_RIGHT_BRACE) break;
    parsePrecedence(c, PREC_UNARY);
    consume(c, TOKEN_COLON, "Expect ':' after map key.");
    ignoreNewlines(c);
    expression(c);
    callMethod(c, 2, "addCore_(_,_)");
  } while (match(c, TOKEN_COMMA));
  ignoreNewlines(c);
  consume(c, TOKEN_RIGHT_BRACE, "Expect '}' after map entries.");
}

static void unaryOp(Compiler* c, bool canAssign)
{
  (void)canAssign;
  GrammarRule* rule = getRule(c->parser->previous.type);
  ignoreNewlines(c);
  parsePrecedence(c, (Precedence)(PREC_UNARY + 1));
  callMethod(c, 0, rule->name);
}

static void boolean(Compiler* c, bool canAssign)
{
  (void)canAssign;
  emitOp(c, c->parser->previous.type == TOKEN_FALSE ? CODE_FALSE : CODE_TRUE);
}

static void field(Compiler* c, bool canAssign)
{
  int f = MAX_FIELDS;
  ClassInfo* enclosingClass = getEnclosingClass(c);
  if (enclosingClass == NULL)
  {
    error(c, "Cannot reference a field outside of a class definition.");
  }
  else if (enclosingClass->isForeign)
  {
    error(c, "Cannot define fields in a foreign class.");
  }
  else if (enclosingClass->inStatic)
  {
    error(c, "Cannot use an instance field in a static method.");
  }
  else
  {
    f = wrenSymbolTableEnsure(c->parser->vm, &enclosingClass->fields, c->parser->previous.start,
                              (size_t)c->parser->previous.length);
    if (f >= MAX_FIELDS) error(c, "A class can only have %d fields.", MAX_FIELDS);
  }
  bool isLoad = true;
  if (canAssign && match(c, TOKEN_EQ))
  {
    expression(c);
    isLoad = false;
  }
  if (c->parent != NULL && c->parent->enclosingClass == enclosingClass)
  {
    emitByteArg(c, isLoad ? CODE_LOAD_FIELD_THIS : CODE_STORE_FIELD_THIS, f);
  }
  else
  {
    loadThis(c);
    emitByteArg(c, isLoad ? CODE_LOAD_FIELD : CODE_STORE_FIELD, f);
  }
  allowLineBeforeDot(c);
}

static void staticField(Compiler* c, bool canAssign)
{
  Compiler* classCompiler = getEnclosingClassCompiler(c);
  if (classCompiler == NULL)
  {
    error(c, "Cannot use a static field outside of a class definition.");
    return;
  }
  Token* token = &c->parser->previous;
  if (resolveLocal(classCompiler, token->start, token->length) == -1)
  {
    int symbol = declareVariable(classCompiler, NULL);
    emitOp(classCompiler, CODE_NULL);
    defineVariable(classCompiler, symbol);
  }
  Variable v = resolveName(c, token->start, token->length);
  loadVariableOrStore(c, canAssign, v);
}

static bool isLocalName(const char* name) { return name[0] >= 'a' && name[0] <= 'z'; }

static void name(Compiler* c, bool canAssign)
{
  Token* token = &c->parser->previous;
  /* Inside a method a lowercase name is a variable of that method or else
     a call on this; variables around the class are not seen. */
  Compiler* classCompiler = isLocalName(token->start) ? getEnclosingClassCompiler(c) : NULL;
  Variable v;
  v.scope = SCOPE_LOCAL;
  v.index = resolveLocal(c, token->start, token->length);
  if (v.index == -1)
  {
    v.scope = SCOPE_UPVALUE;
    v.index = findUpvalueBelow(c, token->start, token->length, classCompiler);
  }
  if (v.index != -1)
  {
    loadVariableOrStore(c, canAssign, v);
    return;
  }
  if (classCompiler != NULL)
  {
    loadThis(c);
    namedCall(c, canAssign, CODE_CALL_0);
    return;
  }
  v.scope = SCOPE_MODULE;
  v.index = wrenSymbolTableFind(&c->parser->module->variableNames, token->start, (size_t)token->length);
  if (v.index == -1)
  {
    v.index = wrenDeclareVariable(c->parser->vm, c->parser->module, token->start, (size_t)token->length,
                                  token->line);
    if (v.index == -2) error(c, "Too many module variables defined.");
  }
  loadVariableOrStore(c, canAssign, v);
}

static void null(Compiler* c, bool canAssign)
{
  (void)canAssign;
  emitOp(c, CODE_NULL);
}

static void literal(Compiler* c, bool canAssign)
{
  (void)canAssign;
  emitConstant(c, c->parser->previous.value);
}

/* Joins the string on the stack under [parts] more with interpolate_. */
static void joinInterpolated(Compiler* c, int parts)
{
  Signature join = {"interpolate_", 12, SIG_METHOD, parts};
  callSignature(c, CODE_CALL_0, &join);
}

static void stringInterpolation(Compiler* c, bool canAssign)
{
  (void)canAssign;
  /* "a%(x)b" is "a" + x.toString + "b": the parts are pushed in order and
     joined in one step, MAX_PARAMETERS at a time after the first; numbers
     are joined as the text their toString gives, without making it. */
  literal(c, false);
  int parts = 0;
  do
  {
    ignoreNewlines(c);
    expression(c);
    /* toString, except for numbers, which interpolate_ writes itself. */
    emitShortArg(c, CODE_INTERPOLATE_PART, methodSymbol(c, "toString", 8));
    /* Checks what a toString gave; strings and numbers skip it. */
    emitOp(c, CODE_INTERPOLATE_CHECK);
    if (++parts == MAX_PARAMETERS)
    {
      joinInterpolated(c, parts);
      parts = 0;
    }
    ignoreNewlines(c);
    if (peek(c) == TOKEN_INTERPOLATION && AS_STRING(c->parser->current.value)->length > 0)
    {
      nextToken(c->parser);
      literal(c, false);
      if (++parts == MAX_PARAMETERS)
      {
        joinInterpolated(c, parts);
        parts = 0;
      }
    }
    else if (peek(c) == TOKEN_INTERPOLATION)
    {
      nextToken(c->parser);
    }
    else
    {
      break;
    }
  } while (true);
  consume(c, TOKEN_STRING, "Expect end of string interpolation.");
  if (c->parser->previous.type == TOKEN_STRING && AS_STRING(c->parser->previous.value)->length > 0)
  {
    literal(c, false);
    parts++;
  }
  if (parts > 0) joinInterpolated(c, parts);
}

static void super_(Compiler* c, bool canAssign)
{
  ClassInfo* enclosingClass = getEnclosingClass(c);
  if (enclosingClass == NULL) error(c, "Cannot use 'super' outside of a method.");
  loadThis(c);
  if (match(c, TOKEN_DOT))
  {
    consume(c, TOKEN_NAME, "Expect method name after 'super.'.");
    namedCall(c, canAssign, CODE_SUPER_0);
  }
  else if (enclosingClass != NULL)
  {
    /* Calls the superclass method with the same name. */
    methodCall(c, CODE_SUPER_0, enclosingClass->signature);
  }
}

static void this_(Compiler* c, bool canAssign)
{
  (void)canAssign;
  if (getEnclosingClass(c) == NULL)
  {
    error(c, "Cannot use 'this' outside of a method.");
    return;
  }
  loadThis(c);
}

static void subscript(Compiler* c, bool canAssign)
{
  Signature s = {"", 0, SIG_SUBSCRIPT, 0};
  finishArgumentList(c, &s);
  consume(c, TOKEN_RIGHT_BRACKET, "Expect ']' after arguments.");
  allowLineBeforeDot(c);
  if (canAssign && match(c, TOKEN_EQ))
  {
    s.type = SIG_SUBSCRIPT_SETTER;
    validateNumParameters(c, ++s.arity);
    expression(c);
  }
  callSignature(c, CODE_CALL_0, &s);
}

static void call(Compiler* c, bool canAssign)
{
  ignoreNewlines(c);
  consume(c, TOKEN_NAME, "Expect method name after '.'.");
  namedCall(c, canAssign, CODE_CALL_0);
}

static void and_(Compiler* c, bool canAssign)
{
  (void)canAssign;
  ignoreNewlines(c);
  int jump = emitJump(c, CODE_AND);
  parsePrecedence(c, (Precedence)(PREC_LOGICAL_AND + 1));
  patchJump(c, jump);
}

static void or_(Compiler* c, bool canAssign)
{
  (void)canAssign;
  ignoreNewlines(c);
  int jump = emitJump(c, CODE_OR);
  parsePrecedence(c, (Precedence)(PREC_LOGICAL_OR + 1));
  patchJump(c, jump);
}

static void conditional(Compiler* c, bool canAssign)
{
  (void)canAssign;
  ignoreNewlines(c);
  int ifJump = emitJump(c, CODE_JUMP_IF);
  parsePrecedence(c, PREC_CONDITIONAL);
  consume(c, TOKEN_COLON, "Expect ':' after then branch of conditional operator.");
  ignoreNewlines(c);
  int elseJump = emitJump(c, CODE_JUMP);
  patchJump(c, ifJump);
  parsePrecedence(c, PREC_ASSIGNMENT);
  patchJump(c, elseJump);
}

static void infixOp(Compiler* c, bool canAssign)
{
  (void)canAssign;
  GrammarRule* rule = getRule(c->parser->previous.type);
  ignoreNewlines(c);
  parsePrecedence(c, (Precedence)(rule->precedence + 1));
  Signature s = {rule->name, (int)strlen(rule->name), SIG_METHOD, 1};
  callSignature(c, CODE_CALL_0, &s);
}

/* Signature parsing for method definitions. */

static void infixSignature(Compiler* c, Signature* s)
{
  s->type = SIG_METHOD;
  s->arity = 1;
  consume(c, TOKEN_LEFT_PAREN, "Expect '(' after operator name.");
  declareNamedVariable(c);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after parameter name.");
}

static void unarySignature(Compiler* c, Signature* s)
{
  (void)c;
  s->type = SIG_GETTER;
}

static void mixedSignature(Compiler* c, Signature* s)
{
  s->type = SIG_GETTER;
  if (match(c, TOKEN_LEFT_PAREN))
  {
    s->type = SIG_METHOD;
    s->arity = 1;
    declareNamedVariable(c);
    consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after parameter name.");
  }
}

static bool maybeSetter(Compiler* c, Signature* s)
{
  if (!match(c, TOKEN_EQ)) return false;
  s->type = s->type == SIG_SUBSCRIPT ? SIG_SUBSCRIPT_SETTER : SIG_SETTER;
  consume(c, TOKEN_LEFT_PAREN, "Expect '(' after '='.");
  declareNamedVariable(c);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after parameter name.");
  validateNumParameters(c, ++s->arity);
  return true;
}

static void subscriptSignature(Compiler* c, Signature* s)
{
  s->type = SIG_SUBSCRIPT;
  s->length = 0;
  finishParameterList(c, s);
  consume(c, TOKEN_RIGHT_BRACKET, "Expect ']' after parameters.");
  maybeSetter(c, s);
}

static void parameterList(Compiler* c, Signature* s)
{
  if (!match(c, TOKEN_LEFT_PAREN)) return;
  s->type = SIG_METHOD;
  ignoreNewlines(c);
  if (match(c, TOKEN_RIGHT_PAREN)) return;
  finishParameterList(c, s);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after parameters.");
}

static void namedSignature(Compiler* c, Signature* s)
{
  s->type = SIG_GETTER;
  if (maybeSetter(c, s)) return;
  parameterList(c, s);
}

static void constructorSignature(Compiler* c, Signature* s)
{
  consume(c, TOKEN_NAME, "Expect constructor name after 'construct'.");
  *s = signatureFromToken(c, SIG_INITIALIZER);
  if (match(c, TOKEN_EQ)) error(c, "A constructor cannot be a setter.");
  if (!match(c, TOKEN_LEFT_PAREN))
  {
    error(c, "A constructor cannot be a getter.");
    return;
  }
  if (match(c, TOKEN_RIGHT_PAREN)) return;
  finishParameterList(c, s);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after parameters.");
}

#define UNUSED {NULL, NULL, NULL, PREC_NONE, NULL}
#define PREFIX(fn) {fn, NULL, NULL, PREC_NONE, NULL}
#define INFIX(prec, fn) {NULL, fn, NULL, prec, NULL}
#define INFIX_OPERATOR(prec, name) {NULL, infixOp, infixSignature, prec, name}
#define PREFIX_OPERATOR(name) {unaryOp, NULL, unarySignature, PREC_NONE, name}
#define OPERATOR(name) {unaryOp, infixOp, mixedSignature, PREC_TERM, name}

static GrammarRule rules[] = {
  /* LEFT_PAREN */ PREFIX(grouping),
  /* RIGHT_PAREN */ UNUSED,
  /* LEFT_BRACKET */ {list, subscript, subscriptSignature, PREC_CALL, NULL},
  /* RIGHT_BRACKET */ UNUSED,
  /* LEFT_BRACE */ PREFIX(map),
  /* RIGHT_BRACE */ UNUSED,
  /* COLON */ UNUSED,
  /* DOT */ INFIX(PREC_CALL, call),
  /* DOTDOT */ INFIX_OPERATOR(PREC_RANGE, ".."),
  /* DOTDOTDOT */ INFIX_OPERATOR(PREC_RANGE, "..."),
  /* COMMA */ UNUSED,
  /* STAR */ INFIX_OPERATOR(PREC_FACTOR, "*"),
  /* SLASH */ INFIX_OPERATOR(PREC_FACTOR, "/"),
  /* PERCENT */ INFIX_OPERATOR(PREC_FACTOR, "%"),
  /* HASH */ UNUSED,
  /* PLUS */ INFIX_OPERATOR(PREC_TERM, "+"),
  /* MINUS */ OPERATOR("-"),
  /* LTLT */ INFIX_OPERATOR(PREC_BITWISE_SHIFT, "<<"),
  /* GTGT */ INFIX_OPERATOR(PREC_BITWISE_SHIFT, ">>"),
  /* PIPE */ INFIX_OPERATOR(PREC_BITWISE_OR, "|"),
  /* PIPEPIPE */ INFIX(PREC_LOGICAL_OR, or_),
  /* CARET */ INFIX_OPERATOR(PREC_BITWISE_XOR, "^"),
  /* AMP */ INFIX_OPERATOR(PREC_BITWISE_AND, "&"),
  /* AMPAMP */ INFIX(PREC_LOGICAL_AND, and_),
  /* BANG */ PREFIX_OPERATOR("!"),
  /* TILDE */ PREFIX_OPERATOR("~"),
  /* QUESTION */ INFIX(PREC_ASSIGNMENT, conditional),
  /* EQ */ UNUSED,
  /* LT */ INFIX_OPERATOR(PREC_COMPARISON, "<"),
  /* GT */ INFIX_OPERATOR(PREC_COMPARISON, ">"),
  /* LTEQ */ INFIX_OPERATOR(PREC_COMPARISON, "<="),
  /* GTEQ */ INFIX_OPERATOR(PREC_COMPARISON, ">="),
  /* EQEQ */ INFIX_OPERATOR(PREC_EQUALITY, "=="),
  /* BANGEQ */ INFIX_OPERATOR(PREC_EQUALITY, "!="),
  /* AS */ UNUSED,
  /* BREAK */ UNUSED,
  /* CLASS */ UNUSED,
  /* CONSTRUCT */ {NULL, NULL, constructorSignature, PREC_NONE, NULL},
  /* CONTINUE */ UNUSED,
  /* ELSE */ UNUSED,
  /* FALSE */ PREFIX(boolean),
  /* FOR */ UNUSED,
  /* FOREIGN */ UNUSED,
  /* IF */ UNUSED,
  /* IMPORT */ UNUSED,
  /* IN */ UNUSED,
  /* IS */ INFIX_OPERATOR(PREC_IS, "is"),
  /* NULL */ PREFIX(null),
  /* RETURN */ UNUSED,
  /* STATIC */ UNUSED,
  /* SUPER */ PREFIX(super_),
  /* THIS */ PREFIX(this_),
  /* TRUE */ PREFIX(boolean),
  /* VAR */ UNUSED,
  /* WHILE */ UNUSED,
  /* FIELD */ PREFIX(field),
  /* STATIC_FIELD */ PREFIX(staticField),
  /* NAME */ {name, NULL, namedSignature, PREC_NONE, NULL},
  /* NUMBER */ PREFIX(literal),
  /* STRING */ PREFIX(literal),
  /* INTERPOLATION */ PREFIX(stringInterpolation),
  /* LINE */ UNUSED,
  /* ERROR */ UNUSED,
  /* EOF */ UNUSED,
};

static GrammarRule* getRule(TokenType type) { return &rules[type]; }

static void parsePrecedence(Compiler* c, Precedence precedence)
{
  if (!enterNesting(c))
  {
    exitNesting(c);
    return;
  }
  nextToken(c->parser);
  GrammarFn prefix = rules[c->parser->previous.type].prefix;
  if (prefix == NULL)
  {
    error(c, "Expected expression.");
    exitNesting(c);
    return;
  }
  bool canAssign = precedence <= PREC_CONDITIONAL;
  prefix(c, canAssign);
  for (;;)
  {
    /* A method call may continue on the next line. */
    if (precedence <= PREC_CALL) allowLineBeforeDot(c);
    if (precedence > rules[c->parser->current.type].precedence) break;
    nextToken(c->parser);
    GrammarFn infix = rules[c->parser->previous.type].infix;
    infix(c, canAssign);
  }
  exitNesting(c);
}

static void expression(Compiler* c) { parsePrecedence(c, PREC_LOWEST); }

/* ---------------- statements ---------------- */

static void startLoop(Compiler* c, Loop* loop)
{
  loop->enclosing = c->loop;
  loop->start = c->fn->codeCount - 1;
  loop->scopeDepth = c->scopeDepth;
  loop->breaks = NULL;
  loop->numBreaks = 0;
  loop->breakCapacity = 0;
  c->loop = loop;
}

static void testExitLoop(Compiler* c) { c->loop->exitJump = emitJump(c, CODE_JUMP_IF); }

static void loopBody(Compiler* c)
{
  statement(c);
}

static void endLoop(Compiler* c)
{
  emitLoop(c);
  if (c->loop->exitJump >= 0) patchJump(c, c->loop->exitJump);
  patchBreaks(c);
  c->loop = c->loop->enclosing;
}

static void forStatement(Compiler* c)
{
  pushScope(c);
  consume(c, TOKEN_LEFT_PAREN, "Expect '(' after 'for'.");
  consume(c, TOKEN_NAME, "Expect for loop variable name.");
  const char* name = c->parser->previous.start;
  int length = c->parser->previous.length;
  consume(c, TOKEN_IN, "Expect 'in' after loop variable.");
  ignoreNewlines(c);
  expression(c);
  /* The sequence, the iterator and the loop variable. */
  if (c->numLocals + 3 > MAX_LOCALS)
  {
    error(c, "Cannot declare more than %d variables in one scope. (Not enough space for for-loops internal variables)",
          MAX_LOCALS);
    abandonCompile(c->parser);
    return;
  }
  int seqSlot = addLocal(c, "seq ", 4);
  null(c, false);
  int iterSlot = addLocal(c, "iter ", 5);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after loop expression.");
  Loop loop;
  startLoop(c, &loop);
  loadLocal(c, seqSlot);
  loadLocal(c, iterSlot);
  callMethod(c, 1, "iterate(_)");
  emitByteArg(c, CODE_STORE_LOCAL, iterSlot);
  testExitLoop(c);
  loadLocal(c, seqSlot);
  loadLocal(c, iterSlot);
  callMethod(c, 1, "iteratorValue(_)");
  pushScope(c);
  addLocal(c, name, length);
  loopBody(c);
  popScope(c);
  endLoop(c);
  popScope(c);
}

/* An "else if" chain is compiled in a loop, so a long chain does not nest. */
static void ifStatement(Compiler* c)
{
  IntBuffer endJumps = {NULL, 0, 0};
  for (;;)
  {
    consume(c, TOKEN_LEFT_PAREN, "Expect '(' after 'if'.");
    ignoreNewlines(c);
    expression(c);
    consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after if condition.");
    int ifJump = emitJump(c, CODE_JUMP_IF);
    statement(c);
    if (!match(c, TOKEN_ELSE))
    {
      patchJump(c, ifJump);
      break;
    }
    intWrite(c->parser->vm, &endJumps, emitJump(c, CODE_JUMP));
    patchJump(c, ifJump);
    if (!match(c, TOKEN_IF))
    {
      statement(c);
      break;
    }
  }
  for (int i = 0; i < endJumps.count; i++) patchJump(c, endJumps.data[i]);
  DEALLOCATE(c->parser->vm, endJumps.data);
}

static void whileStatement(Compiler* c)
{
  Loop loop;
  startLoop(c, &loop);
  consume(c, TOKEN_LEFT_PAREN, "Expect '(' after 'while'.");
  ignoreNewlines(c);
  expression(c);
  consume(c, TOKEN_RIGHT_PAREN, "Expect ')' after while condition.");
  /* A condition that is just the literal true needs no test. */
  if (c->fn->codeCount == c->loop->start + 2 && c->fn->code[c->loop->start + 1] == CODE_TRUE)
  {
    c->fn->codeCount--;
    c->numSlots--;
    c->loop->exitJump = -1;
  }
  else
  {
    testExitLoop(c);
  }
  loopBody(c);
  endLoop(c);
}

static void statementBody(Compiler* c);

static void statement(Compiler* c)
{
  if (enterNesting(c)) statementBody(c);
  exitNesting(c);
}

static void statementBody(Compiler* c)
{
  if (match(c, TOKEN_BREAK))
  {
    if (c->loop == NULL)
    {
      error(c, "Cannot use 'break' outside of a loop.");
      return;
    }
    discardLocals(c, c->loop->scopeDepth + 1);
    int jump = emitJump(c, CODE_JUMP);
    Loop* loop = c->loop;
    if (loop->numBreaks >= loop->breakCapacity)
    {
      int cap = loop->breakCapacity ? loop->breakCapacity * 2 : 4;
      loop->breaks = (int*)wrenReallocate(c->parser->vm, loop->breaks, sizeof(int) * (size_t)loop->breakCapacity,
                                          sizeof(int) * (size_t)cap);
      loop->breakCapacity = cap;
    }
    loop->breaks[loop->numBreaks++] = jump;
  }
  else if (match(c, TOKEN_CONTINUE))
  {
    if (c->loop == NULL)
    {
      error(c, "Cannot use 'continue' outside of a loop.");
      return;
    }
    discardLocals(c, c->loop->scopeDepth + 1);
    emitLoop(c);
  }
  else if (match(c, TOKEN_FOR))
    forStatement(c);
  else if (match(c, TOKEN_IF))
    ifStatement(c);
  else if (match(c, TOKEN_RETURN))
  {
    if (peek(c) == TOKEN_LINE || peek(c) == TOKEN_RIGHT_BRACE || peek(c) == TOKEN_EOF)
    {
      if (c->isInitializer)
        emitOp(c, CODE_LOAD_LOCAL_0);
      else
        emitOp(c, CODE_NULL);
    }
    else
    {
      if (c->isInitializer) error(c, "A constructor cannot return a value.");
      expression(c);
    }
    emitOp(c, CODE_RETURN);
  }
  else if (match(c, TOKEN_WHILE))
    whileStatement(c);
  else if (match(c, TOKEN_LEFT_BRACE))
  {
    pushScope(c);
    if (finishBlock(c)) emitOp(c, CODE_POP);
    popScope(c);
  }
  else
  {
    expression(c);
    emitOp(c, CODE_POP);
  }
}

/* ---------------- attributes ---------------- */

static Value attributeValue(Compiler* c, bool* ok)
{
  *ok = true;
  if (match(c, TOKEN_NAME)) return wrenNewStringLength(c->parser->vm, c->parser->previous.start,
                                                       (size_t)c->parser->previous.length);
  if (match(c, TOKEN_NUMBER) || match(c, TOKEN_STRING)) return c->parser->previous.value;
  if (match(c, TOKEN_TRUE)) return TRUE_VAL;
  if (match(c, TOKEN_FALSE)) return FALSE_VAL;
  if (match(c, TOKEN_NULL)) return NULL_VAL;
  nextToken(c->parser);
  error(c, "Expect a Bool, Num, String or Identifier literal for an attribute value.");
  *ok = false;
  return NULL_VAL;
}

/* Adds value under group/key into the map of attribute groups. */
static void addAttribute(Compiler* c, Value group, Value key, Value value)
{
  WrenVM* vm = c->parser->vm;
  if (IS_OBJ(key)) wrenPushRoot(vm, AS_OBJ(key));
  if (IS_OBJ(value)) wrenPushRoot(vm, AS_OBJ(value));
  if (IS_OBJ(group)) wrenPushRoot(vm, AS_OBJ(group));
  if (c->attributes == NULL) c->attributes = wrenNewMap(vm);
  ObjMap* groups = c->attributes;
  Value groupMap = wrenMapGet(groups, group);
  if (IS_UNDEFINED(groupMap))
  {
    groupMap = OBJ_VAL(wrenNewMap(vm));
    wrenPushRoot(vm, AS_OBJ(groupMap));
    wrenMapSet(vm, groups, group, groupMap);
    wrenPopRoot(vm);
  }
  Value items = wrenMapGet(AS_MAP(groupMap), key);
  if (IS_UNDEFINED(items))
  {
    items = OBJ_VAL(wrenNewList(vm, 0));
    wrenPushRoot(vm, AS_OBJ(items));
    wrenMapSet(vm, AS_MAP(groupMap), key, items);
    wrenPopRoot(vm);
  }
  wrenValueBufferWrite(vm, &AS_LIST(items)->elements, value);
  if (IS_OBJ(group)) wrenPopRoot(vm);
  if (IS_OBJ(value)) wrenPopRoot(vm);
  if (IS_OBJ(key)) wrenPopRoot(vm);
}

static void attributeDefinition(Compiler* c)
{
  bool runtime = match(c, TOKEN_BANG);
  consume(c, TOKEN_NAME, "Expect an attribute definition after #.");
  WrenVM* vm = c->parser->vm;
  Value name = wrenNewStringLength(vm, c->parser->previous.start, (size_t)c->parser->previous.length);
  wrenPushRoot(vm, AS_OBJ(name));
  c->numAttributes++;
  if (match(c, TOKEN_EQ))
  {
    bool ok;
    Value value = attributeValue(c, &ok);
    if (ok && runtime) addAttribute(c, NULL_VAL, name, value);
  }
  else if (match(c, TOKEN_LEFT_PAREN))
  {
    ignoreNewlines(c);
    if (match(c, TOKEN_RIGHT_PAREN))
      error(c, "Expected attributes in group, group cannot be empty.");
    else
    {
      while (peek(c) != TOKEN_RIGHT_PAREN)
      {
        consume(c, TOKEN_NAME, "Expect name for attribute key.");
        Value key = wrenNewStringLength(vm, c->parser->previous.start, (size_t)c->parser->previous.length);
        wrenPushRoot(vm, AS_OBJ(key));
        Value value = NULL_VAL;
        bool ok = true;
        if (match(c, TOKEN_EQ)) value = attributeValue(c, &ok);
        if (ok && runtime) addAttribute(c, name, key, value);
        wrenPopRoot(vm);
        ignoreNewlines(c);
        if (!match(c, TOKEN_COMMA)) break;
        ignoreNewlines(c);
        if (c->parser->hasError) break;
      }
      ignoreNewlines(c);
      consume(c, TOKEN_RIGHT_PAREN, "Expected ')' after grouped attributes.");
    }
  }
  else
  {
    if (runtime) addAttribute(c, NULL_VAL, name, NULL_VAL);
  }
  wrenPopRoot(vm);
  consumeLine(c, "Expect newline after attribute.");
}

static bool matchAttribute(Compiler* c)
{
  if (match(c, TOKEN_HASH))
  {
    attributeDefinition(c);
    return true;
  }
  return false;
}

/* ---------------- classes ---------------- */

static void createConstructor(Compiler* c, Signature* signature, int initializerSymbol)
{
  Compiler methodCompiler;
  initCompiler(&methodCompiler, c->parser, c, true);
  emitOp(&methodCompiler, c->enclosingClass->isForeign ? CODE_FOREIGN_CONSTRUCT : CODE_CONSTRUCT);
  emitShortArg(&methodCompiler, callInstruction(CODE_CALL_0, signature->arity), initializerSymbol);
  emitOp(&methodCompiler, CODE_RETURN);
  endCompiler(&methodCompiler, "", 0);
}

static void defineMethod(Compiler* c, Variable classVariable, bool isStatic, int methodSymbol)
{
  loadVariable(c, classVariable);
  emitShortArg(c, isStatic ? CODE_METHOD_STATIC : CODE_METHOD_INSTANCE, methodSymbol);
}

static void intWrite(WrenVM* vm, IntBuffer* b, int v)
{
  if (b->count >= b->capacity)
  {
    int cap = b->capacity ? b->capacity * 2 : 8;
    b->data = (int*)wrenReallocate(vm, b->data, sizeof(int) * (size_t)b->capacity, sizeof(int) * (size_t)cap);
    b->capacity = cap;
  }
  b->data[b->count++] = v;
}

static int declareMethod(Compiler* c, Signature* signature, const char* name, int length)
{
  int symbol = signatureSymbol(c, signature);
  ClassInfo* classInfo = c->enclosingClass;
  IntBuffer* methods = classInfo->inStatic ? &classInfo->staticMethods : &classInfo->methods;
  for (int i = 0; i < methods->count; i++)
  {
    if (methods->data[i] == symbol)
    {
      const char* staticPrefix = classInfo->inStatic ? "static " : "";
      error(c, "Class %s already defines a %smethod '%.*s'.", classInfo->name->value, staticPrefix, length, name);
      break;
    }
  }
  intWrite(c->parser->vm, methods, symbol);
  return symbol;
}

static void copyMethodAttributes(Compiler* c, bool isForeign, bool isStatic, const char* fullSignature,
                                 int length)
{
  WrenVM* vm = c->parser->vm;
  ClassInfo* info = c->enclosingClass;
  if (c->attributes == NULL || c->attributes->count == 0) return;
  (void)isForeign;
  char key[MAX_METHOD_SIGNATURE + 8];
  int n = 0;
  if (isStatic)
  {
    memcpy(key, "static ", 7);
    n = 7;
  }
  memcpy(key + n, fullSignature, (size_t)length);
  n += length;
  Value name = wrenNewStringLength(vm, key, (size_t)n);
  wrenPushRoot(vm, AS_OBJ(name));
  if (IS_NULL(info->methodAttributes)) info->methodAttributes = OBJ_VAL(wrenNewMap(vm));
  wrenMapSet(vm, AS_MAP(info->methodAttributes), name, OBJ_VAL(c->attributes));
  wrenPopRoot(vm);
  c->attributes = NULL;
}

static bool method(Compiler* c, Variable classVariable)
{
  bool isForeign = match(c, TOKEN_FOREIGN);
  bool isStatic = match(c, TOKEN_STATIC);
  c->enclosingClass->inStatic = isStatic;
  SignatureFn signatureFn = rules[c->parser->current.type].method;
  nextToken(c->parser);
  if (signatureFn == NULL)
  {
    error(c, "Expect method definition.");
    return false;
  }
  Signature signature = signatureFromToken(c, SIG_GETTER);
  c->enclosingClass->signature = &signature;
  Compiler methodCompiler;
  initCompiler(&methodCompiler, c->parser, c, true);
  signatureFn(&methodCompiler, &signature);
  methodCompiler.isInitializer = signature.type == SIG_INITIALIZER;
  if (isStatic && signature.type == SIG_INITIALIZER) error(c, "A constructor cannot be static.");

  char fullSignature[MAX_METHOD_SIGNATURE];
  int length;
  signatureToString(&signature, fullSignature, &length);
  copyMethodAttributes(c, isForeign, isStatic, fullSignature, length);
  int methodSymbol = declareMethod(c, &signature, fullSignature, length);

  if (isForeign)
  {
    emitConstant(c, wrenNewStringLength(c->parser->vm, fullSignature, (size_t)length));
    methodCompiler.parser->vm->compiler = methodCompiler.parent;
  }
  else
  {
    consume(c, TOKEN_LEFT_BRACE, "Expect '{' to begin method body.");
    finishBody(&methodCompiler);
    char debugName[MAX_METHOD_SIGNATURE + 80];
    int n = snprintf(debugName, sizeof debugName, "%s%s.%s", isStatic ? "static " : "",
                     c->enclosingClass->name->value, fullSignature);
    if (n < 0 || (size_t)n >= sizeof debugName) n = (int)sizeof debugName - 1;
    endCompiler(&methodCompiler, debugName, n);
  }
  defineMethod(c, classVariable, isStatic, methodSymbol);
  if (signature.type == SIG_INITIALIZER)
  {
    signature.type = SIG_METHOD;
    int constructorSymbol = signatureSymbol(c, &signature);
    createConstructor(c, &signature, methodSymbol);
    defineMethod(c, classVariable, true, constructorSymbol);
  }
  return true;
}

static void classBody(Compiler* c, bool isForeign);

static void classDefinition(Compiler* c, bool isForeign)
{
  if (enterNesting(c)) classBody(c, isForeign);
  exitNesting(c);
}

static void classBody(Compiler* c, bool isForeign)
{
  WrenVM* vm = c->parser->vm;
  Variable classVariable;
  classVariable.scope = c->scopeDepth == -1 ? SCOPE_MODULE : SCOPE_LOCAL;
  classVariable.index = declareNamedVariable(c);
  Value className = wrenNewStringLength(vm, c->parser->previous.start, (size_t)c->parser->previous.length);
  /* Rooted here: after a compile error constants are not kept. */
  wrenPushRoot(vm, AS_OBJ(className));
  emitConstant(c, className);
  if (match(c, TOKEN_IS))
    parsePrecedence(c, PREC_CALL);
  else
    loadCoreVariable(c, "Object");
  int numFieldsInstruction = -1;
  if (isForeign)
    emitOp(c, CODE_FOREIGN_CLASS);
  else
    numFieldsInstruction = emitByteArg(c, CODE_CLASS, 255);
  defineVariable(c, classVariable.index);
  pushScope(c);

  ClassInfo classInfo;
  classInfo.isForeign = isForeign;
  classInfo.name = AS_STRING(className);
  classInfo.classAttributes = c->attributes ? OBJ_VAL(c->attributes) : NULL_VAL;
  classInfo.methodAttributes = NULL_VAL;
  c->attributes = NULL;
  wrenSymbolTableInit(&classInfo.fields);
  classInfo.methods.data = NULL;
  classInfo.methods.count = classInfo.methods.capacity = 0;
  classInfo.staticMethods = classInfo.methods;
  classInfo.inStatic = false;
  classInfo.signature = NULL;
  c->enclosingClass = &classInfo;

  consume(c, TOKEN_LEFT_BRACE, "Expect '{' after class declaration.");
  matchLine(c);
  while (!match(c, TOKEN_RIGHT_BRACE))
  {
    if (matchAttribute(c)) continue;
    if (!method(c, classVariable)) break;
    if (match(c, TOKEN_RIGHT_BRACE)) break;
    consumeLine(c, "Expect newline after definition in class.");
  }

  /* Runtime attributes go to the class as a ClassAttributes object. */
  if (!IS_NULL(classInfo.classAttributes) || !IS_NULL(classInfo.methodAttributes))
  {
    loadCoreVariable(c, "ClassAttributes");
    if (IS_NULL(classInfo.classAttributes)) emitOp(c, CODE_NULL);
    else emitConstant(c, classInfo.classAttributes);
    if (IS_NULL(classInfo.methodAttributes)) emitOp(c, CODE_NULL);
    else emitConstant(c, classInfo.methodAttributes);
    callMethod(c, 2, "new(_,_)");
  }
  else
  {
    emitOp(c, CODE_NULL);
  }
  loadVariable(c, classVariable);
  emitOp(c, CODE_END_CLASS);

  if (!isForeign) c->fn->code[numFieldsInstruction] = (uint8_t)classInfo.fields.count;
  wrenSymbolTableClear(vm, &classInfo.fields);
  DEALLOCATE(vm, classInfo.methods.data);
  DEALLOCATE(vm, classInfo.staticMethods.data);
  c->enclosingClass = NULL;
  popScope(c);
  wrenPopRoot(vm);
}

static void import(Compiler* c)
{
  ignoreNewlines(c);
  consume(c, TOKEN_STRING, "Expect a string after 'import'.");
  int moduleConstant = addConstant(c, c->parser->previous.value);
  emitShortArg(c, CODE_IMPORT_MODULE, moduleConstant);
  emitOp(c, CODE_POP);
  if (!match(c, TOKEN_FOR)) return;
  do
  {
    ignoreNewlines(c);
    consume(c, TOKEN_NAME, "Expect variable name.");
    Token sourceToken = c->parser->previous;
    int sourceConstant = addConstant(c, wrenNewStringLength(c->parser->vm, sourceToken.start,
                                                             (size_t)sourceToken.length));
    int slot;
    if (match(c, TOKEN_AS))
    {
      slot = declareNamedVariable(c);
    }
    else
    {
      slot = declareVariable(c, &sourceToken);
    }
    emitShortArg(c, CODE_IMPORT_VARIABLE, sourceConstant);
    defineVariable(c, slot);
  } while (match(c, TOKEN_COMMA));
}

static void variableDefinition(Compiler* c)
{
  consume(c, TOKEN_NAME, "Expect variable name.");
  Token nameToken = c->parser->previous;
  if (match(c, TOKEN_EQ))
  {
    ignoreNewlines(c);
    expression(c);
  }
  else
  {
    null(c, false);
  }
  int symbol = declareVariable(c, &nameToken);
  defineVariable(c, symbol);
}

static void definition(Compiler* c)
{
  bool hasAttributes = false;
  while (matchAttribute(c)) hasAttributes = true;
  if (hasAttributes && peek(c) != TOKEN_CLASS && peek(c) != TOKEN_FOREIGN)
  {
    error(c, "Attributes can only be given before a class or a method.");
    c->attributes = NULL;
  }
  if (match(c, TOKEN_CLASS))
  {
    classDefinition(c, false);
    return;
  }
  if (match(c, TOKEN_FOREIGN))
  {
    consume(c, TOKEN_CLASS, "Expect 'class' after 'foreign'.");
    classDefinition(c, true);
    return;
  }
  if (c->attributes != NULL) c->attributes = NULL;
  if (match(c, TOKEN_IMPORT))
    import(c);
  else if (match(c, TOKEN_VAR))
    variableDefinition(c);
  else
    statement(c);
}

ObjFn* wrenCompile(WrenVM* vm, ObjModule* module, const char* source, bool isExpression, bool printErrors)
{
  /* Skip a UTF-8 byte order mark. */
  if (strncmp(source, "\xEF\xBB\xBF", 3) == 0) source += 3;
  Parser parser;
  parser.vm = vm;
  parser.module = module;
  parser.source = source;
  parser.tokenStart = source;
  parser.currentChar = source;
  parser.currentLine = 1;
  parser.numParens = 0;
  parser.next.type = TOKEN_ERROR;
  parser.next.start = source;
  parser.next.length = 0;
  parser.next.line = 0;
  parser.next.value = UNDEFINED_VAL;
  parser.current = parser.next;
  parser.previous = parser.next;
  parser.printErrors = printErrors;
  parser.hasError = false;
  parser.nesting = 0;
  parser.abandoned = false;

  int numExistingVariables = module->variables.count;
  Compiler compiler;
  /* The compiler is registered first so that the values of the tokens
     read ahead are GC roots. */
  initCompiler(&compiler, &parser, NULL, false);
  nextToken(&parser);
  nextToken(&parser);
  ignoreNewlines(&compiler);

  if (isExpression)
  {
    expression(&compiler);
    consume(&compiler, TOKEN_EOF, "Expect end of expression.");
  }
  else
  {
    while (!match(&compiler, TOKEN_EOF))
    {
      definition(&compiler);
      if (!matchLine(&compiler))
      {
        consume(&compiler, TOKEN_EOF, "Expect end of file.");
        break;
      }
    }
    emitOp(&compiler, CODE_END_MODULE);
  }
  emitOp(&compiler, CODE_RETURN);

  for (int i = numExistingVariables; i < module->variables.count; i++)
  {
    if (module->implicitLines[i] != 0)
    {
      parser.previous.type = TOKEN_NAME;
      parser.previous.start = module->variableNames.data[i]->value;
      parser.previous.length = (int)module->variableNames.data[i]->length;
      parser.previous.line = module->implicitLines[i];
      error(&compiler, "Variable is used but not defined.");
    }
  }
  for (int i = 0; i < module->variables.count; i++)
  {
    /* A failed compile must not leave half-declared variables usable. */
    if (parser.hasError && module->implicitLines[i] != 0) module->implicitLines[i] = 0;
  }
  return endCompiler(&compiler, "(script)", 8);
}

/* Adds [offset] to every field index in [fn] and its nested closures and
   fills in the superclass of super calls, once the class's superclass is
   known at run time. */
static int instructionArgBytes(const uint8_t* code, const ValueBuffer* constants, int ip)
{
  Code instruction = (Code)code[ip];
  switch (instruction)
  {
    case CODE_NULL: case CODE_FALSE: case CODE_TRUE: case CODE_POP: case CODE_CLOSE_UPVALUE:
    case CODE_RETURN: case CODE_END: case CODE_LOAD_LOCAL_0: case CODE_LOAD_LOCAL_1:
    case CODE_LOAD_LOCAL_2: case CODE_LOAD_LOCAL_3: case CODE_LOAD_LOCAL_4: case CODE_LOAD_LOCAL_5:
    case CODE_LOAD_LOCAL_6: case CODE_LOAD_LOCAL_7: case CODE_LOAD_LOCAL_8: case CODE_CONSTRUCT:
    case CODE_FOREIGN_CONSTRUCT: case CODE_FOREIGN_CLASS: case CODE_END_MODULE: case CODE_END_CLASS:
    case CODE_INTERPOLATE_CHECK:
      return 0;
    case CODE_LOAD_LOCAL: case CODE_STORE_LOCAL: case CODE_LOAD_UPVALUE: case CODE_STORE_UPVALUE:
    case CODE_LOAD_FIELD_THIS: case CODE_STORE_FIELD_THIS: case CODE_LOAD_FIELD: case CODE_STORE_FIELD:
    case CODE_CLASS:
      return 1;
    case CODE_CONSTANT: case CODE_LOAD_MODULE_VAR: case CODE_STORE_MODULE_VAR: case CODE_CALL_0:
    case CODE_CALL_1: case CODE_CALL_2: case CODE_CALL_3: case CODE_CALL_4: case CODE_CALL_5:
    case CODE_CALL_6: case CODE_CALL_7: case CODE_CALL_8: case CODE_CALL_9: case CODE_CALL_10:
    case CODE_CALL_11: case CODE_CALL_12: case CODE_CALL_13: case CODE_CALL_14: case CODE_CALL_15:
    case CODE_CALL_16: case CODE_JUMP: case CODE_LOOP: case CODE_JUMP_IF: case CODE_AND: case CODE_OR:
    case CODE_METHOD_INSTANCE: case CODE_METHOD_STATIC: case CODE_IMPORT_MODULE:
    case CODE_IMPORT_VARIABLE: case CODE_INTERPOLATE_PART:
      return 2;
    case CODE_SUPER_0: case CODE_SUPER_1: case CODE_SUPER_2: case CODE_SUPER_3: case CODE_SUPER_4:
    case CODE_SUPER_5: case CODE_SUPER_6: case CODE_SUPER_7: case CODE_SUPER_8: case CODE_SUPER_9:
    case CODE_SUPER_10: case CODE_SUPER_11: case CODE_SUPER_12: case CODE_SUPER_13: case CODE_SUPER_14:
    case CODE_SUPER_15: case CODE_SUPER_16:
      return 4;
    case CODE_CLOSURE:
    {
      int constant = (code[ip + 1] << 8) | code[ip + 2];
      ObjFn* loaded = AS_FN(constants->data[constant]);
      return 2 + loaded->numUpvalues * 2;
    }
  }
  return 0;
}

void wrenBindMethodCode(ObjClass* classObj, ObjFn* fn)
{
  int ip = 0;
  for (;;)
  {
    Code instruction = (Code)fn->code[ip];
    switch (instruction)
    {
      case CODE_LOAD_FIELD: case CODE_STORE_FIELD: case CODE_LOAD_FIELD_THIS: case CODE_STORE_FIELD_THIS:
        fn->code[ip + 1] = (uint8_t)(fn->code[ip + 1] + classObj->superclass->numFields);
        break;
      case CODE_SUPER_0: case CODE_SUPER_1: case CODE_SUPER_2: case CODE_SUPER_3: case CODE_SUPER_4:
      case CODE_SUPER_5: case CODE_SUPER_6: case CODE_SUPER_7: case CODE_SUPER_8: case CODE_SUPER_9:
      case CODE_SUPER_10: case CODE_SUPER_11: case CODE_SUPER_12: case CODE_SUPER_13: case CODE_SUPER_14:
      case CODE_SUPER_15: case CODE_SUPER_16:
      {
        int constant = (fn->code[ip + 3] << 8) | fn->code[ip + 4];
        fn->constants.data[constant] = OBJ_VAL(classObj->superclass);
        break;
      }
      case CODE_CLOSURE:
      {
        int constant = (fn->code[ip + 1] << 8) | fn->code[ip + 2];
        wrenBindMethodCode(classObj, AS_FN(fn->constants.data[constant]));
        break;
      }
      case CODE_END: return;
      default: break;
    }
    ip += 1 + instructionArgBytes(fn->code, &fn->constants, ip);
  }
}
