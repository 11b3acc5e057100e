#ifndef wren_vm_internal_h
#define wren_vm_internal_h

/* Internal declarations shared by the VM's source files. */

#include "wren.h"

#include <stdint.h>
#include <string.h>

#ifndef WREN_DEBUG_GC_STRESS
#define WREN_DEBUG_GC_STRESS 0
#endif

#define MAX_PARAMETERS 16
#define MAX_METHOD_NAME 64
#define MAX_METHOD_SIGNATURE (MAX_METHOD_NAME + (MAX_PARAMETERS * 2) + 6 + 16)
#define MAX_VARIABLE_NAME 64
#define MAX_FIELDS 255
#define MAX_LOCALS 256
#define MAX_UPVALUES 256
#define MAX_CONSTANTS (1 << 16)
#define MAX_MODULE_VARS 65536
#define MAX_INTERPOLATION_NESTING 8
/* How deeply expressions, statements, blocks and classes may nest in one
   compile; each level costs C stack in the compiler. */
#define MAX_NESTING 256
/* The most the heap may hold before growing a list, map or string or
   making a fiber fails with "Out of memory." (a script's error, not a
   crash of the program). */
#ifndef WREN_MAX_HEAP_BYTES
#define WREN_MAX_HEAP_BYTES ((size_t)1 << 30)
#endif
/* Calls one fiber may have in progress before "Stack overflow.". */
#define MAX_CALL_DEPTH 65536
/* Host calls (wrenCall, wrenInterpret) that may be nested inside foreign
   methods before the innermost fails with "Stack overflow."; each level
   costs C stack in the host and the interpreter. */
#define MAX_HOST_CALL_DEPTH 100
/* A runtime error's stack trace shows at most this many innermost and
   this many outermost frames. */
#define TRACE_KEPT_FRAMES 20
/* The most slots the host may ask for with wrenEnsureSlots. */
#define MAX_API_SLOTS (1 << 20)

/* ---- Values: NaN-boxed 64-bit words ---- */

typedef uint64_t Value;

#define SIGN_BIT ((uint64_t)1 << 63)
#define QNAN ((uint64_t)0x7ffc000000000000)

#define TAG_NAN 0
#define TAG_NULL 1
#define TAG_FALSE 2
#define TAG_TRUE 3
#define TAG_UNDEFINED 4

#define NULL_VAL ((Value)(QNAN | TAG_NULL))
#define FALSE_VAL ((Value)(QNAN | TAG_FALSE))
#define TRUE_VAL ((Value)(QNAN | TAG_TRUE))
#define UNDEFINED_VAL ((Value)(QNAN | TAG_UNDEFINED))

#define IS_NUM(v) (((v) & QNAN) != QNAN)
#define IS_OBJ(v) (((v) & (QNAN | SIGN_BIT)) == (QNAN | SIGN_BIT))
#define IS_NULL(v) ((v) == NULL_VAL)
#define IS_FALSE(v) ((v) == FALSE_VAL)
#define IS_UNDEFINED(v) ((v) == UNDEFINED_VAL)
#define IS_BOOL(v) ((v) == TRUE_VAL || (v) == FALSE_VAL)
#define IS_FALSY(v) ((v) == FALSE_VAL || (v) == NULL_VAL)

#define AS_OBJ(v) ((Obj*)(uintptr_t)((v) & ~(SIGN_BIT | QNAN)))
#define OBJ_VAL(o) ((Value)(SIGN_BIT | QNAN | (uint64_t)(uintptr_t)(o)))
#define BOOL_VAL(b) ((b) ? TRUE_VAL : FALSE_VAL)
#define AS_BOOL(v) ((v) == TRUE_VAL)

static inline double wrenValueToNum(Value v)
{
  double d;
  memcpy(&d, &v, sizeof d);
  return d;
}
static inline Value wrenNumToValue(double d)
{
  Value v;
  memcpy(&v, &d, sizeof d);
  return v;
}
#define AS_NUM(v) wrenValueToNum(v)
#define NUM_VAL(n) wrenNumToValue(n)

typedef enum
{
  OBJ_CLASS,
  OBJ_CLOSURE,
  OBJ_FIBER,
  OBJ_FN,
  OBJ_FOREIGN,
  OBJ_INSTANCE,
  OBJ_LIST,
  OBJ_MAP,
  OBJ_MODULE,
  OBJ_RANGE,
  OBJ_STRING,
  OBJ_UPVALUE
} ObjType;

typedef struct ObjClass ObjClass;
typedef struct Obj Obj;

struct Obj
{
  ObjType type;
  bool isDark;
  ObjClass* classObj;
  Obj* next;
};

#define IS_OBJ_TYPE(v, t) (IS_OBJ(v) && AS_OBJ(v)->type == (t))
#define IS_STRING(v) IS_OBJ_TYPE(v, OBJ_STRING)
#define IS_LIST(v) IS_OBJ_TYPE(v, OBJ_LIST)
#define IS_MAP(v) IS_OBJ_TYPE(v, OBJ_MAP)
#define IS_RANGE(v) IS_OBJ_TYPE(v, OBJ_RANGE)
#define IS_CLASS(v) IS_OBJ_TYPE(v, OBJ_CLASS)
#define IS_CLOSURE(v) IS_OBJ_TYPE(v, OBJ_CLOSURE)
#define IS_FIBER(v) IS_OBJ_TYPE(v, OBJ_FIBER)
#define IS_FOREIGN(v) IS_OBJ_TYPE(v, OBJ_FOREIGN)
#define IS_INSTANCE(v) IS_OBJ_TYPE(v, OBJ_INSTANCE)
#define IS_FN(v) IS_OBJ_TYPE(v, OBJ_FN)

typedef struct
{
  Obj obj;
  uint32_t length;
  uint32_t hash;
  char value[];
} ObjString;

#define AS_STRING(v) ((ObjString*)AS_OBJ(v))
#define AS_CSTRING(v) (AS_STRING(v)->value)

typedef struct
{
  Value* data;
  int count;
  int capacity;
} ValueBuffer;

typedef struct
{
  ObjString** data;
  int count;
  int capacity;
  /* Open-addressed index into data: slot holds index + 1, 0 is empty. */
  int* index;
  int indexCapacity;
} SymbolTable;

typedef struct
{
  Obj obj;
  ValueBuffer variables;
  SymbolTable variableNames;
  /* For each variable: the line of its first use while it is only
     implicitly declared, 0 once defined. */
  int* implicitLines;
  int implicitCapacity;
  ObjString* name;
} ObjModule;

typedef struct
{
  Obj obj;
  uint8_t* code;
  int codeCount;
  int codeCapacity;
  int* lines;
  ValueBuffer constants;
  ObjModule* module;
  int maxSlots;
  int numUpvalues;
  int arity;
  char* debugName;
} ObjFn;

typedef struct ObjUpvalue
{
  Obj obj;
  Value* value;
  Value closed;
  struct ObjUpvalue* next;
  /* While open: the fiber whose stack [value] points into, which the
     upvalue keeps alive. NULL once closed. */
  struct ObjFiber* fiber;
} ObjUpvalue;

typedef struct
{
  Obj obj;
  ObjFn* fn;
  ObjUpvalue* upvalues[];
} ObjClosure;

typedef struct
{
  uint8_t* ip;
  ObjClosure* closure;
  Value* stackStart;
} CallFrame;

typedef enum
{
  /* Made and never run: the first call or transfer binds its function's
     parameter, if it has one. Every way into a fiber leaves this state. */
  FIBER_NEW,
  FIBER_TRY,
  FIBER_ROOT,
  FIBER_OTHER
} FiberState;

typedef struct ObjFiber
{
  Obj obj;
  Value* stack;
  Value* stackTop;
  CallFrame* frames;
  int stackCapacity;
  int numFrames;
  int frameCapacity;
  FiberState state;
  ObjUpvalue* openUpvalues;
  struct ObjFiber* caller;
  Value error;
} ObjFiber;

typedef bool (*Primitive)(WrenVM* vm, Value* args);

typedef enum
{
  METHOD_NONE,
  METHOD_PRIMITIVE,
  /* Fiber's call(), call(_), yield() and yield(_): primitives whose usual
     case the interpreter runs itself. */
  METHOD_FIBER_CALL,
  METHOD_FIBER_YIELD,
  /* Fiber's isDone, the usual test of a loop over a fiber's values, which
     the interpreter answers itself. */
  METHOD_FIBER_IS_DONE,
  METHOD_FUNCTION_CALL,
  METHOD_FOREIGN,
  METHOD_BLOCK
} MethodType;

typedef struct
{
  MethodType type;
  union
  {
    Primitive primitive;
    WrenForeignMethodFn foreign;
    ObjClosure* closure;
  } as;
} Method;

struct ObjClass
{
  Obj obj;
  ObjClass* superclass;
  int numFields;
  Method* methods;
  int methodCount;
  int methodCapacity;
  ObjString* name;
  Value attributes;
  bool isForeign;
  WrenForeignMethodFn allocate;
  WrenFinalizerFn finalize;
};

typedef struct
{
  Obj obj;
  uint8_t data[];
} ObjForeign;

typedef struct
{
  Obj obj;
  Value fields[];
} ObjInstance;

typedef struct
{
  Obj obj;
  ValueBuffer elements;
} ObjList;

typedef struct
{
  Value key;
  Value value;
} MapEntry;

typedef struct
{
  Obj obj;
  uint32_t capacity;
  uint32_t count;
  MapEntry* entries;
} ObjMap;

typedef struct
{
  Obj obj;
  double from;
  double to;
  bool isInclusive;
} ObjRange;

#define AS_CLASS(v) ((ObjClass*)AS_OBJ(v))
#define AS_CLOSURE(v) ((ObjClosure*)AS_OBJ(v))
#define AS_FIBER(v) ((ObjFiber*)AS_OBJ(v))
#define AS_FN(v) ((ObjFn*)AS_OBJ(v))
#define AS_FOREIGN(v) ((ObjForeign*)AS_OBJ(v))
#define AS_INSTANCE(v) ((ObjInstance*)AS_OBJ(v))
#define AS_LIST(v) ((ObjList*)AS_OBJ(v))
#define AS_MAP(v) ((ObjMap*)AS_OBJ(v))
#define AS_MODULE(v) ((ObjModule*)AS_OBJ(v))
#define AS_RANGE(v) ((ObjRange*)AS_OBJ(v))

struct WrenHandle
{
  Value value;
  WrenHandle* prev;
  WrenHandle* next;
};

typedef struct Compiler Compiler;

typedef struct ForeignSnapshot
{
  Value values[MAX_PARAMETERS + 1];
  int count;
  struct ForeignSnapshot* next;
} ForeignSnapshot;

/* A host call made while a script runs (from a foreign method): the fiber
   that waits for it and the one that runs it stay reachable through this
   record, which lives in the C frame of the call. */
typedef struct HostCall
{
  struct ObjFiber* waiting;
  struct ObjFiber* running;
  struct HostCall* outer;
} HostCall;

/* Runs on the VM's thread after wrenInterrupt, with the number of
   interrupts seen since the outermost host call (wrenInterpret or wrenCall)
   began, 1 for the first. Returns NULL to let the script go on, or the text
   of a runtime error (a string that outlives the call) that ends the whole
   host call in progress: try() cannot catch it. */
typedef const char* (*WrenInterruptFn)(WrenVM* vm, int ticks);

#define MAX_TEMP_ROOTS 256
/* Small blocks come in multiples of SMALL_BLOCK_GRAIN bytes (less the
   allocator's SMALL_BLOCK_SLACK) up to
   SMALL_BLOCK_MAX; freed objects of those sizes are kept for reuse, up to
   SMALL_BLOCK_KEPT_BYTES per size (see wrenReallocate). */
#define SMALL_BLOCK_GRAIN 16
#define SMALL_BLOCK_SLACK 8
#define SMALL_BLOCK_MAX 128
#define SMALL_BLOCK_LISTS ((SMALL_BLOCK_MAX + SMALL_BLOCK_SLACK + SMALL_BLOCK_GRAIN - 1) / SMALL_BLOCK_GRAIN + 1)
#define SMALL_BLOCK_KEPT_BYTES (256 * 1024)

struct WrenVM
{
  ObjClass* boolClass;
  ObjClass* classClass;
  ObjClass* fiberClass;
  ObjClass* fnClass;
  ObjClass* listClass;
  ObjClass* mapClass;
  ObjClass* nullClass;
  ObjClass* numClass;
  ObjClass* objectClass;
  ObjClass* rangeClass;
  ObjClass* stringClass;

  ObjMap* modules;
  ObjModule* lastModule;

  size_t bytesAllocated;
  size_t nextGC;
  Obj* first;
  Obj** gray;
  int grayCount;
  int grayCapacity;
  bool gcStress;
  /* Heap limit for growth a script asks for (WREN_MAX_HEAP_BYTES unless a
     harness lowers it). */
  size_t maxHeap;
  /* Loop iterations and calls the VM may run before every further one fails
     with "Step limit reached."; 0 is no limit. Only harnesses that run
     arbitrary scripts (the fuzzer and its corpus replay) set it, and it is
     counted only in a VM built with WREN_STEP_LIMIT defined (the library
     wren_steplimit): the game's VM pays nothing per call or loop for it. */
  uint64_t stepLimit;
  uint64_t steps;
  bool gcBusy;

  /* What wrenInterrupt sets, from any thread or a signal handler, and
     every backward jump and call reads (see SET_INTERRUPT in wren_vm.c):
     the dispatch table those go through, one of the interpreter's two
     tables, or where there are no tables a flag. */
  void* const* safepointTable;
  void* const* dispatchTable;
  void* const* interruptTable;
  int interruptRequested;
  WrenInterruptFn interruptFn;
  /* Interrupts seen since the outermost host call began. */
  int interruptTicks;
  /* The text of the error that ends the host call in progress, once the
     interrupt function asked for it (NULL otherwise): try() cannot catch
     it and every backward jump or call raises it again. */
  const char* stopMessage;

  Obj* tempRoots[MAX_TEMP_ROOTS];
  int numTempRoots;
  /* Freed fibers of the usual size, kept for reuse by the next new fiber
     (linked through obj.next); short-lived fibers then cost no allocation. */
  Obj* fiberPool;
  int fiberPoolCount;
  /* Freed objects kept for reuse, one list per small block size (index:
     see smallBlockIndex), linked through their first word. */
  void* smallBlocks[SMALL_BLOCK_LISTS];
  int smallBlockCount[SMALL_BLOCK_LISTS];

  WrenHandle* handles;
  Value* apiStack;
  /* Fiber holding the host's slots while no script is running. */
  struct ObjFiber* apiFiber;

  WrenConfiguration config;

  Compiler* compiler;

  ObjFiber* fiber;

  SymbolTable methodNames;

  /* Slots of the running foreign methods as they were on entry, innermost
     first, so that a nested wrenCall can give them back. */
  struct ForeignSnapshot* snapshots;

  /* Nesting depth of interpreter runs (re-entrant calls). */
  int runDepth;

  /* Host calls in progress inside foreign methods, innermost first, and
     how many there are. */
  HostCall* hostCalls;
  int hostCallDepth;
};

/* ---- memory ---- */
void* wrenReallocate(WrenVM* vm, void* memory, size_t oldSize, size_t newSize);
#define ALLOCATE(vm, type) ((type*)wrenReallocate(vm, NULL, 0, sizeof(type)))
#define ALLOCATE_FLEX(vm, main, elem, n) \
  ((main*)wrenReallocate(vm, NULL, 0, sizeof(main) + sizeof(elem) * (size_t)(n)))
#define ALLOCATE_ARRAY(vm, type, n) \
  ((type*)wrenReallocate(vm, NULL, 0, sizeof(type) * (size_t)(n)))
#define DEALLOCATE(vm, p) wrenReallocate(vm, p, 0, 0)

void wrenPushRoot(WrenVM* vm, Obj* obj);
/* Whether [bytes] more fit under WREN_MAX_HEAP_BYTES, collecting garbage
   first when they do not. Everything the caller holds must be rooted. */
bool wrenHasRoom(WrenVM* vm, size_t bytes);
/* For harnesses that run arbitrary scripts: a lower heap limit and a step
   limit (see WrenVM; the step limit needs a WREN_STEP_LIMIT build). */
void wrenSetLimits(WrenVM* vm, size_t maxHeap, uint64_t stepLimit);
/* Asks the running script to stop at its next backward jump or call and
   run the interrupt function there, on the VM's thread. Safe from any
   thread and from a signal handler; without a running script it takes
   effect in the next host call only if it comes after that call began. */
void wrenInterrupt(WrenVM* vm);
void wrenSetInterruptFn(WrenVM* vm, WrenInterruptFn fn);
void wrenPopRoot(WrenVM* vm);

void wrenValueBufferWrite(WrenVM* vm, ValueBuffer* buf, Value v);
void wrenValueBufferFill(WrenVM* vm, ValueBuffer* buf, Value v, int n);
void wrenValueBufferClear(WrenVM* vm, ValueBuffer* buf);

void wrenSymbolTableInit(SymbolTable* t);
void wrenSymbolTableClear(WrenVM* vm, SymbolTable* t);
int wrenSymbolTableAdd(WrenVM* vm, SymbolTable* t, const char* name, size_t length);
int wrenSymbolTableEnsure(WrenVM* vm, SymbolTable* t, const char* name, size_t length);
int wrenSymbolTableFind(const SymbolTable* t, const char* name, size_t length);

/* ---- objects ---- */
void wrenInitObj(WrenVM* vm, Obj* obj, ObjType type, ObjClass* classObj);
ObjClass* wrenNewSingleClass(WrenVM* vm, int numFields, ObjString* name);
ObjClass* wrenNewClass(WrenVM* vm, ObjClass* superclass, int numFields, ObjString* name);
void wrenBindSuperclass(WrenVM* vm, ObjClass* subclass, ObjClass* superclass);
void wrenBindMethod(WrenVM* vm, ObjClass* classObj, int symbol, Method method);
ObjClosure* wrenNewClosure(WrenVM* vm, ObjFn* fn);
ObjFiber* wrenNewFiber(WrenVM* vm, ObjClosure* closure);
void wrenEnsureStack(WrenVM* vm, ObjFiber* fiber, int needed);
/* Doubles the room for a fiber's call frames. */
void wrenGrowFrames(WrenVM* vm, ObjFiber* fiber);
void wrenFreeFiberBuffers(WrenVM* vm, ObjFiber* fiber);
/* Keeps a fiber being freed for reuse when it is of the usual size. */
bool wrenPoolFiber(WrenVM* vm, ObjFiber* fiber);
void wrenFreeFiberPool(WrenVM* vm);
/* Gives the kept small blocks back to the allocator. */
void wrenFreeSmallBlocks(WrenVM* vm);
void wrenAppendCallFrame(WrenVM* vm, ObjFiber* fiber, ObjClosure* closure, Value* stackStart);
ObjFn* wrenNewFunction(WrenVM* vm, ObjModule* module, int maxSlots);
void wrenFunctionBindName(WrenVM* vm, ObjFn* fn, const char* name, int length);
Value wrenNewInstance(WrenVM* vm, ObjClass* classObj);
ObjList* wrenNewList(WrenVM* vm, int numElements);
void wrenListInsert(WrenVM* vm, ObjList* list, Value value, int index);
Value wrenListRemoveAt(WrenVM* vm, ObjList* list, int index);
int wrenListIndexOf(WrenVM* vm, ObjList* list, Value value);
ObjMap* wrenNewMap(WrenVM* vm);
Value wrenMapGet(ObjMap* map, Value key);
void wrenMapSet(WrenVM* vm, ObjMap* map, Value key, Value value);
void wrenMapClear(WrenVM* vm, ObjMap* map);
Value wrenMapRemoveKey(WrenVM* vm, ObjMap* map, Value key);
ObjModule* wrenNewModule(WrenVM* vm, ObjString* name);
Value wrenNewRange(WrenVM* vm, double from, double to, bool isInclusive);
ObjUpvalue* wrenNewUpvalue(WrenVM* vm, struct ObjFiber* fiber, Value* value);
ObjForeign* wrenNewForeign(WrenVM* vm, ObjClass* classObj, size_t size);

Value wrenNewString(WrenVM* vm, const char* text);
Value wrenNewStringLength(WrenVM* vm, const char* text, size_t length);
ObjString* wrenAllocateString(WrenVM* vm, size_t length);
void wrenHashString(ObjString* string);
Value wrenNewStringFromRange(WrenVM* vm, ObjString* source, int start, uint32_t count, int step);
Value wrenNumToString(WrenVM* vm, double value);
/* The text of a number as Num's toString gives it, written into [buffer]
   (at least WREN_NUM_TEXT_MAX bytes); returns where it starts and sets
   [length]. */
#define WREN_NUM_TEXT_MAX 32
const char* wrenNumText(double value, char* buffer, size_t* length);
Value wrenStringFromCodePoint(WrenVM* vm, int value);
Value wrenStringFromByte(WrenVM* vm, uint8_t value);
Value wrenStringCodePointAt(WrenVM* vm, ObjString* string, uint32_t index);
Value wrenStringFormat(WrenVM* vm, const char* format, ...);
uint32_t wrenStringFind(ObjString* haystack, ObjString* needle, uint32_t start);
static inline bool wrenStringEqualsCString(const ObjString* a, const char* s, size_t length)
{
  return a->length == length && memcmp(a->value, s, length) == 0;
}

int wrenUtf8EncodeNumBytes(int value);
int wrenUtf8Encode(int value, uint8_t* bytes);
int wrenUtf8Decode(const uint8_t* bytes, uint32_t length);
int wrenUtf8DecodeNumBytes(uint8_t byte);

bool wrenValuesEqual(Value a, Value b);
static inline bool wrenValuesSame(Value a, Value b) { return a == b; }

static inline ObjClass* wrenGetClassInline(WrenVM* vm, Value value)
{
  /* Objects first: numbers rarely get here, since the interpreter does
     their operators itself. */
  if (IS_OBJ(value)) return AS_OBJ(value)->classObj;
  if (IS_NUM(value)) return vm->numClass;
  switch (value & 7)
  {
    case TAG_FALSE: case TAG_TRUE: return vm->boolClass;
    case TAG_NULL: return vm->nullClass;
    default: return NULL;
  }
}
ObjClass* wrenGetClass(WrenVM* vm, Value value);

void wrenGrayObj(WrenVM* vm, Obj* obj);
void wrenGrayValue(WrenVM* vm, Value value);
void wrenGrayBuffer(WrenVM* vm, ValueBuffer* buffer);
void wrenBlackenObjects(WrenVM* vm);
void wrenFreeObj(WrenVM* vm, Obj* obj);

/* ---- VM ---- */
ObjModule* wrenGetModule(WrenVM* vm, Value name);
int wrenDefineVariable(WrenVM* vm, ObjModule* module, const char* name, size_t length, Value value, int* line);
int wrenDeclareVariable(WrenVM* vm, ObjModule* module, const char* name, size_t length, int line);
Value wrenFindVariable(WrenVM* vm, ObjModule* module, const char* name);
Value wrenImportModule(WrenVM* vm, Value name);
Value wrenGetModuleVariable(WrenVM* vm, Value moduleName, Value variableName);
ObjClosure* wrenCompileSource(WrenVM* vm, const char* module, const char* source, bool isExpression, bool printErrors);
WrenInterpretResult wrenRunFiberToEnd(WrenVM* vm, ObjFiber* fiber);
/* Whether [fiber] waits for a host call made from one of its foreign
   methods, or is below such a fiber in its chain of callers: it cannot run
   again until that host call returns. */
bool wrenFiberWaitsForHost(WrenVM* vm, ObjFiber* fiber);
/* Whether [f] has finished running or failed: it cannot be run again. */
static inline bool wrenFiberIsDone(const ObjFiber* f) { return f->numFrames == 0 || !IS_NULL(f->error); }
/* Whether [caller] can take back control when a fiber it called returns,
   yields or fails under try(): it has not finished, failed or been left
   waiting for a host call since (a transfer may have run it on meanwhile). */
static inline bool wrenCallerCanResume(WrenVM* vm, ObjFiber* caller)
{
  return !wrenFiberIsDone(caller) &&
         (vm->hostCalls == NULL || !wrenFiberWaitsForHost(vm, caller));
}
void wrenFinalizeForeign(WrenVM* vm, ObjForeign* foreign);
void wrenPrintStackTrace(WrenVM* vm);
ObjString* wrenTypeName(WrenVM* vm, Value v);

/* Compiler entry points and GC support. */
ObjFn* wrenCompile(WrenVM* vm, ObjModule* module, const char* source, bool isExpression, bool printErrors);
void wrenMarkCompiler(WrenVM* vm, Compiler* compiler);
void wrenBindMethodCode(ObjClass* classObj, ObjFn* fn);
int wrenMethodSymbol(WrenVM* vm, const char* sig);

/* Core library. */
void wrenInitializeCore(WrenVM* vm);
const char* wrenMetaSource(void);
WrenForeignMethodFn wrenMetaBindForeignMethod(WrenVM* vm, const char* className, bool isStatic, const char* signature);

/* Optional random module, provided by wren_opt_random.c. */
const char* wrenRandomSource(void);
WrenForeignClassMethods wrenRandomBindForeignClass(WrenVM* vm, const char* module, const char* className);
WrenForeignMethodFn wrenRandomBindForeignMethod(WrenVM* vm, const char* className, bool isStatic, const char* signature);

#define OPCODES(X) \
  X(CONSTANT) X(NULL) X(FALSE) X(TRUE) \
  X(LOAD_LOCAL_0) X(LOAD_LOCAL_1) X(LOAD_LOCAL_2) X(LOAD_LOCAL_3) \
  X(LOAD_LOCAL_4) X(LOAD_LOCAL_5) X(LOAD_LOCAL_6) X(LOAD_LOCAL_7) X(LOAD_LOCAL_8) \
  X(LOAD_LOCAL) X(STORE_LOCAL) X(LOAD_UPVALUE) X(STORE_UPVALUE) \
  X(LOAD_MODULE_VAR) X(STORE_MODULE_VAR) X(LOAD_FIELD_THIS) X(STORE_FIELD_THIS) \
  X(LOAD_FIELD) X(STORE_FIELD) X(POP) \
  X(CALL_0) X(CALL_1) X(CALL_2) X(CALL_3) X(CALL_4) X(CALL_5) X(CALL_6) X(CALL_7) X(CALL_8) \
  X(CALL_9) X(CALL_10) X(CALL_11) X(CALL_12) X(CALL_13) X(CALL_14) X(CALL_15) X(CALL_16) \
  X(SUPER_0) X(SUPER_1) X(SUPER_2) X(SUPER_3) X(SUPER_4) X(SUPER_5) X(SUPER_6) X(SUPER_7) X(SUPER_8) \
  X(SUPER_9) X(SUPER_10) X(SUPER_11) X(SUPER_12) X(SUPER_13) X(SUPER_14) X(SUPER_15) X(SUPER_16) \
  X(JUMP) X(LOOP) X(JUMP_IF) X(AND) X(OR) X(CLOSE_UPVALUE) X(RETURN) X(CLOSURE) \
  X(CONSTRUCT) X(FOREIGN_CONSTRUCT) X(CLASS) X(END_CLASS) X(FOREIGN_CLASS) \
  X(METHOD_INSTANCE) X(METHOD_STATIC) X(END_MODULE) X(IMPORT_MODULE) X(IMPORT_VARIABLE) \
  X(INTERPOLATE_PART) X(INTERPOLATE_CHECK) X(END)

/* The first method symbols, registered in this order when a VM starts. */
enum
{
  SYMBOL_PLUS,
  SYMBOL_MINUS,
  SYMBOL_MULTIPLY,
  SYMBOL_DIVIDE,
  SYMBOL_LT,
  SYMBOL_GT,
  SYMBOL_LTE,
  SYMBOL_GTE,
  SYMBOL_EQ,
  SYMBOL_NEQ,
  SYMBOL_LAST_NUM_OP = SYMBOL_NEQ,
  SYMBOL_ITERATE,
  SYMBOL_ITERATOR_VALUE
};

typedef enum
{
#define X(name) CODE_##name,
  OPCODES(X)
#undef X
} Code;

#endif
