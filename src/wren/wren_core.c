/* The core library: built-in classes, their primitive methods and the part
   of the library written in Wren itself. */
#include "wren_vm.h"

#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Every primitive receives the receiver in args[0] and its arguments from args[1] on. The RETURN_
   macros store the result back into args[0] and return true. */
#define DEF_PRIMITIVE(name) static bool prim_##name(WrenVM* vm, Value* args)
/* The do/while(false) wrapper makes each macro a single statement, so it can follow an unbraced
   if, as in "if (x) RETURN_NULL;". */
#define RETURN_VAL(value) do { args[0] = (value); return true; } while (false)
#define RETURN_OBJ(obj) RETURN_VAL(OBJ_VAL(obj))
#define RETURN_BOOL(b) RETURN_VAL(BOOL_VAL(b))
#define RETURN_NULL RETURN_VAL(NULL_VAL)
#define RETURN_NUM(n) RETURN_VAL(NUM_VAL(n))
#define RETURN_FALSE RETURN_VAL(FALSE_VAL)
#define RETURN_TRUE RETURN_VAL(TRUE_VAL)
/* Sets the running fiber's error to a new string and returns false, meaning no result was left in
   args[0]. The caller has to return at once. */
#define RETURN_ERROR(msg) do { vm->fiber->error = wrenNewString(vm, msg); return false; } while (false)
/* Fails the primitive with "Out of memory." when [bytes] more do not fit. */
#define ENSURE_ROOM(bytes) do { if (!wrenHasRoom(vm, (bytes))) RETURN_ERROR("Out of memory."); } while (false)
/* Works like RETURN_ERROR, but the message comes from wrenStringFormat. As this file uses it, "$"
   takes a C string and "@" takes a Value. */
#define RETURN_ERROR_FMT(...) do { vm->fiber->error = wrenStringFormat(vm, __VA_ARGS__); return false; } while (false)

/* Signatures are interned in vm->methodNames, which every class shares, so a signature such as
   "toString" gets the same symbol in every class. wrenBindMethod then stores the method at that
   symbol in class c. */
static void bindPrimitive(WrenVM* vm, ObjClass* c, const char* name, Primitive fn, MethodType type)
{
  int symbol = wrenSymbolTableEnsure(vm, &vm->methodNames, name, strlen(name));
  Method m;
  m.type = type;
  m.as.primitive = fn;
  wrenBindMethod(vm, c, symbol, m);
}
/* Pastes the prim_ prefix, so PRIMITIVE(num, "abs", num_abs) binds prim_num_abs as a plain
   METHOD_PRIMITIVE. */
#define PRIMITIVE(cls, name, fn) bindPrimitive(vm, cls, name, prim_##fn, METHOD_PRIMITIVE)

/* Binds a method that has no C function of its own: only its type, METHOD_FUNCTION_CALL, is set,
   and the primitive pointer stays NULL. */
static void functionCall(WrenVM* vm, ObjClass* c, const char* name)
{
  int symbol = wrenSymbolTableEnsure(vm, &vm->methodNames, name, strlen(name));
  Method m;
  m.type = METHOD_FUNCTION_CALL;
  m.as.primitive = NULL;
  wrenBindMethod(vm, c, symbol, m);
}

/* ---------------- validation ---------------- */

static bool validateNum(WrenVM* vm, Value arg, const char* argName)
{
  /* Each validator below reports failure only through its return value and the fiber's error. The
     calling primitive must then return false itself. */
  if (IS_NUM(arg)) return true;
  vm->fiber->error = wrenStringFormat(vm, "$ must be a number.", argName);
  return false;
}

static bool validateIntValue(WrenVM* vm, double value, const char* argName)
{
  /* 3.0 passes and 3.5 fails. NaN fails because it never equals itself. The infinities pass,
     because trunc leaves them unchanged, so a later bound check has to reject them. */
  if (trunc(value) == value) return true;
  vm->fiber->error = wrenStringFormat(vm, "$ must be an integer.", argName);
  return false;
}

static bool validateInt(WrenVM* vm, Value arg, const char* argName)
{
  if (!validateNum(vm, arg, argName)) return false;
  return validateIntValue(vm, AS_NUM(arg), argName);
}

static bool validateKey(WrenVM* vm, Value arg)
{
  /* Only Bool, Class, Null, Num, Range and String values are accepted as keys. Lists, maps,
     fibers, functions and instances get the error. */
  if (IS_BOOL(arg) || IS_CLASS(arg) || IS_NULL(arg) || IS_NUM(arg) || IS_RANGE(arg) || IS_STRING(arg))
    return true;
  vm->fiber->error = wrenNewString(vm, "Key must be a value type.");
  return false;
}

static uint32_t validateIndexValue(WrenVM* vm, uint32_t count, double value, const char* argName)
{
  /* Returns an index in [0, count), or UINT32_MAX with the error set. With count 5, -1 becomes 4
     and -5 becomes 0, while -6 (giving -1) and 5 are out of bounds. */
  if (!validateIntValue(vm, value, argName)) return UINT32_MAX;
  /* The addition is done in double, so a negative index far below -count stays negative and fails
     the test below; it cannot wrap into range. */
  if (value < 0) value = count + value;
  if (value >= 0 && value < count) return (uint32_t)value;
  vm->fiber->error = wrenStringFormat(vm, "$ out of bounds.", argName);
  return UINT32_MAX;
}

static uint32_t validateIndex(WrenVM* vm, Value arg, uint32_t count, const char* argName)
{
  if (!validateNum(vm, arg, argName)) return UINT32_MAX;
  return validateIndexValue(vm, count, AS_NUM(arg), argName);
}

static bool validateFn(WrenVM* vm, Value arg, const char* argName)
{
  if (IS_CLOSURE(arg)) return true;
  vm->fiber->error = wrenStringFormat(vm, "$ must be a function.", argName);
  return false;
}

static bool validateString(WrenVM* vm, Value arg, const char* argName)
{
  if (IS_STRING(arg)) return true;
  vm->fiber->error = wrenStringFormat(vm, "$ must be a string.", argName);
  return false;
}

/* Works out the start, count and step of a range applied to a sequence of
   [length] elements. Returns UINT32_MAX (with an error) when out of bounds. */
static uint32_t calculateRange(WrenVM* vm, ObjRange* range, uint32_t* length, int* step)
{
  *step = 0;
  /* A slice that starts just past the end and runs to the end is allowed and empty, even though
     its start is not a valid index. On three elements, 3..-1 and 3...3 both give start 0, length 0
     and step 0. */
  if (range->from == *length && range->to == (range->isInclusive ? -1.0 : (double)*length))
  {
    *length = 0;
    return 0;
  }
  /* The start must be a real index; a negative start counts from the end. */
  uint32_t from = validateIndexValue(vm, *length, range->from, "Range start");
  if (from == UINT32_MAX) return UINT32_MAX;
  double value = range->to;
  /* The end gets the same integer check, but its bounds are tested only after an exclusive end has
     moved one step toward the start. */
  if (!validateIntValue(vm, value, "Range end")) return UINT32_MAX;
  if (value < 0) value = *length + value;
  if (!range->isInclusive)
  {
    /* An exclusive range whose ends meet, such as 2...2, is empty: the result is start 2 with
       length 0. */
    if (value == from)
    {
      *length = 0;
      return from;
    }
    /* Moving an exclusive end one step toward the start lets the rest treat every range as
       inclusive. On length 5, 1...-1 has end 4, which moves to 3; 4...1 has end 1, which moves to
       2. */
    value += value >= from ? -1 : 1;
  }
  /* Only the final inclusive end is tested here, so 0...5 on five elements passes (end 4) while
     0..5 fails. */
  if (value < 0 || value >= *length)
  {
    vm->fiber->error = wrenNewString(vm, "Range end out of bounds.");
    return UINT32_MAX;
  }
  /* The length counts both ends. On five elements, 1...-1 gives start 1, length 3, step 1 (indices
     1, 2, 3), and 3..0 gives start 3, length 4, step -1 (indices 3, 2, 1, 0). */
  uint32_t to = (uint32_t)value;
  *length = (from > to ? from - to : to - from) + 1;
  *step = from < to ? 1 : -1;
  return from;
}

/* ---------------- Object, Class ---------------- */

DEF_PRIMITIVE(object_not) { (void)vm; RETURN_FALSE; }
/* Equality is whatever wrenValuesEqual decides. Num binds its own ==(_) and !=(_) further down. */
DEF_PRIMITIVE(object_eqeq) { (void)vm; RETURN_BOOL(wrenValuesEqual(args[0], args[1])); }
DEF_PRIMITIVE(object_bangeq) { (void)vm; RETURN_BOOL(!wrenValuesEqual(args[0], args[1])); }

DEF_PRIMITIVE(object_is)
{
  /* The right operand must be a class. A non-class is an error rather than a false result. */
  if (!IS_CLASS(args[1])) RETURN_ERROR("Right operand must be a class.");
  ObjClass* classObj = wrenGetClass(vm, args[0]);
  ObjClass* baseClass = AS_CLASS(args[1]);
  /* The walk starts at the receiver's own class and climbs superclass links. So a value is its own
     class and every ancestor up to Object, and a NULL superclass ends the search with false. */
  do
  {
    if (baseClass == classObj) RETURN_TRUE;
    classObj = classObj->superclass;
  } while (classObj != NULL);
  RETURN_FALSE;
}

DEF_PRIMITIVE(object_toString)
{
  ObjClass* c = wrenGetClass(vm, args[0]);
  /* The result looks like "instance of Foo", using the name stored on the receiver's class. */
  RETURN_VAL(wrenStringFormat(vm, "instance of @", OBJ_VAL(c->name)));
}

DEF_PRIMITIVE(object_type) { RETURN_OBJ(wrenGetClass(vm, args[0])); }
/* Bound as a static method on Object's metaclass, so args[0] is the class and the two compared
   values are args[1] and args[2]. It calls wrenValuesEqual directly, so a class's own ==(_) is
   never used. */
DEF_PRIMITIVE(object_same) { (void)vm; RETURN_BOOL(wrenValuesEqual(args[1], args[2])); }

DEF_PRIMITIVE(class_name) { (void)vm; RETURN_OBJ(AS_CLASS(args[0])->name); }
DEF_PRIMITIVE(class_supertype)
{
  (void)vm;
  ObjClass* c = AS_CLASS(args[0]);
  /* Only a class without a superclass, such as Object, gives null. */
  if (c->superclass == NULL) RETURN_NULL;
  RETURN_OBJ(c->superclass);
}
DEF_PRIMITIVE(class_toString) { (void)vm; RETURN_OBJ(AS_CLASS(args[0])->name); }
/* Returns whatever value is stored in the class's attributes field, without building anything. */
DEF_PRIMITIVE(class_attributes) { (void)vm; RETURN_VAL(AS_CLASS(args[0])->attributes); }

/* ---------------- Bool, Null ---------------- */

DEF_PRIMITIVE(bool_not) { (void)vm; RETURN_BOOL(!AS_BOOL(args[0])); }
/* Each call makes a new string. */
DEF_PRIMITIVE(bool_toString) { RETURN_VAL(wrenNewString(vm, AS_BOOL(args[0]) ? "true" : "false")); }
/* Null is the one non-Bool value that ! turns into true; Object's ! gives false for everything
   else. */
DEF_PRIMITIVE(null_not) { (void)vm; RETURN_TRUE; }
DEF_PRIMITIVE(null_toString) { RETURN_VAL(wrenNewString(vm, "null")); }

/* ---------------- Fn ---------------- */

DEF_PRIMITIVE(fn_new)
{
  /* No new object is made: the closure passed in is returned as it is, so Fn.new {...} is the
     block itself. */
  if (!validateFn(vm, args[1], "Argument")) return false;
  RETURN_VAL(args[1]);
}
/* The arity is the parameter count of the compiled function behind the closure. */
DEF_PRIMITIVE(fn_arity) { (void)vm; RETURN_NUM(AS_CLOSURE(args[0])->fn->arity); }
DEF_PRIMITIVE(fn_toString) { RETURN_VAL(wrenNewString(vm, "<fn>")); }

/* ---------------- Fiber ---------------- */

DEF_PRIMITIVE(fiber_new)
{
  if (!validateFn(vm, args[1], "Argument")) return false;
  ObjClosure* closure = AS_CLOSURE(args[1]);
  /* A fiber's function can take at most one value, the one handed to its first call or transfer,
     which runFiber binds. */
  if (closure->fn->arity > 1) RETURN_ERROR("Function cannot take more than one parameter.");
  /* The room estimate is the fiber object, a stack of the function's maxSlots plus 16 spare slots,
     and four call frames. It is checked before wrenNewFiber allocates anything. */
  ENSURE_ROOM(sizeof(ObjFiber) + sizeof(Value) * (size_t)(closure->fn->maxSlots + 16) + 4 * sizeof(CallFrame));
  RETURN_OBJ(wrenNewFiber(vm, closure));
}

DEF_PRIMITIVE(fiber_abort)
{
  /* The error is set even when it is null. It may be any value, not only a string. */
  vm->fiber->error = args[1];
  /* With null the primitive returns true, a normal return with args[0] still holding the receiver,
     so Fiber.abort(null) does not abort. Any other value returns false and becomes the fiber's
     error. */
  return IS_NULL(args[1]);
}

/* Returns the fiber that is running this primitive. */
DEF_PRIMITIVE(fiber_current) { RETURN_OBJ(vm->fiber); }

DEF_PRIMITIVE(fiber_error) { (void)vm; RETURN_VAL(AS_FIBER(args[0])->error); }

DEF_PRIMITIVE(fiber_isDone)
{
  (void)vm;
  /* Whether a fiber counts as done is decided by wrenFiberIsDone. */
  RETURN_BOOL(wrenFiberIsDone(AS_FIBER(args[0])));
}

DEF_PRIMITIVE(fiber_suspend)
{
  (void)args;
  /* Clears vm->fiber and vm->apiStack and sets no error. This is the same state fiberYield leaves
     when it yields to the host. */
  vm->fiber = NULL;
  vm->apiStack = NULL;
  return false;
}

/* Shared by call, transfer, try and transferError. isCall makes the target record the current
   fiber as its caller, and hasValue means args[1] holds a value to hand over. Every path returns
   false: either an error is set on the current fiber, or vm->fiber now names the fiber to run. */
static bool runFiber(WrenVM* vm, ObjFiber* fiber, Value* args, bool isCall, bool hasValue, const char* verb)
{
  /* All checks run before any state changes, so a refused switch leaves both fibers as they were. */
  if (!IS_NULL(fiber->error)) RETURN_ERROR_FMT("Cannot $ an aborted fiber.", verb);
  /* This check runs only when host calls are tracked, that is, when vm->hostCalls is not NULL. */
  if (vm->hostCalls != NULL && wrenFiberWaitsForHost(vm, fiber)) RETURN_ERROR_FMT("Cannot $ a fiber that is waiting for a host call.", verb);
  if (isCall)
  {
    /* A fiber may sit in only one call chain. One with a caller is already in a chain, and calling
       the running fiber would make it its own caller. */
    if (fiber->caller != NULL || fiber == vm->fiber) RETURN_ERROR("Fiber has already been called.");
    if (fiber->state == FIBER_ROOT) RETURN_ERROR("Cannot call root fiber.");
  }
  /* A fiber with no frames left has finished, whether or not it was ever called. */
  if (fiber->numFrames == 0) RETURN_ERROR_FMT("Cannot $ a finished fiber.", verb);
  if (isCall) fiber->caller = vm->fiber;
  /* The passed value is on top of the current fiber's stack. Dropping it leaves the receiver's
     slot on top, and that is the slot a later yield or return fills with the result. */
  if (hasValue) vm->fiber->stackTop--;
  if (fiber->state == FIBER_NEW)
  {
    /* Starting: bind the value to the function's parameter, if any (its
       slot is counted in the stack the fiber was made with). */
    fiber->state = FIBER_OTHER;
    /* The parameter's slot was counted in the stack wrenNewFiber made, so pushing one value here
       stays within it. */
    if (fiber->frames[0].closure->fn->arity == 1)
    {
      fiber->stackTop[0] = hasValue ? args[1] : NULL_VAL;
      fiber->stackTop++;
    }
  }
  else
  {
    /* Resuming (or a fiber going on in itself): the value becomes the
       result of the call, yield or transfer that left it. */
    fiber->stackTop[-1] = hasValue ? args[1] : NULL_VAL;
  }
  /* The switch itself: from here on the interpreter is meant to run the new fiber. */
  vm->fiber = fiber;
  return false;
}

DEF_PRIMITIVE(fiber_call) { return runFiber(vm, AS_FIBER(args[0]), args, true, false, "call"); }
DEF_PRIMITIVE(fiber_call1) { return runFiber(vm, AS_FIBER(args[0]), args, true, true, "call"); }

DEF_PRIMITIVE(fiber_transfer) { return runFiber(vm, AS_FIBER(args[0]), args, false, false, "transfer to"); }
DEF_PRIMITIVE(fiber_transfer1) { return runFiber(vm, AS_FIBER(args[0]), args, false, true, "transfer to"); }

DEF_PRIMITIVE(fiber_transferError)
{
  ObjFiber* current = vm->fiber;
  /* The error also travels as the transferred value (hasValue is true). It is popped from the
     current stack and, for a fiber that already ran, written into the target as its resume value. */
  runFiber(vm, AS_FIBER(args[0]), args, false, true, "transfer to");
  /* The error is raised in the fiber that now runs, even when that is the
     current one (a transfer to itself); a refused transfer has already set
     the current fiber's own error. */
  if (vm->fiber != current || IS_NULL(current->error)) vm->fiber->error = args[1];
  return false;
}

DEF_PRIMITIVE(fiber_try)
{
  ObjFiber* current = vm->fiber;
  runFiber(vm, AS_FIBER(args[0]), args, true, false, "try");
  /* If the switch was refused, vm->fiber is still the current fiber and its state is left alone.
     Only a fiber that was actually entered is marked FIBER_TRY. */
  if (vm->fiber != current) vm->fiber->state = FIBER_TRY;
  return false;
}

DEF_PRIMITIVE(fiber_try1)
{
  ObjFiber* current = vm->fiber;
  runFiber(vm, AS_FIBER(args[0]), args, true, true, "try");
  /* Same as try(), with args[1] handed over as the started fiber's parameter or resume value. */
  if (vm->fiber != current) vm->fiber->state = FIBER_TRY;
  return false;
}

static bool fiberYield(WrenVM* vm, Value* args, bool hasValue)
{
  ObjFiber* current = vm->fiber;
  /* Control goes back to the fiber that called this one. Clearing the link afterwards lets the
     yielding fiber be called again later. */
  vm->fiber = current->caller;
  current->caller = NULL;
  /* A caller that cannot take the value back makes this a yield to the
     host. */
  if (vm->fiber != NULL && !wrenCallerCanResume(vm, vm->fiber)) vm->fiber = NULL;
  /* FIBER_OTHER drops any FIBER_TRY or FIBER_ROOT mark the yielding fiber had. */
  current->state = FIBER_OTHER;
  /* The value becomes the result in the caller's top slot. That slot is the one runFiber left when
     it dropped the call's argument. */
  if (vm->fiber != NULL) vm->fiber->stackTop[-1] = hasValue ? args[1] : NULL_VAL;
  /* The yield's own argument is popped, so the yielding fiber's top slot is the one runFiber fills
     when the fiber is resumed. */
  if (hasValue) current->stackTop--;
  /* With no fiber left to run, the API stack is cleared as well, matching fiber_suspend. */
  if (vm->fiber == NULL) vm->apiStack = NULL;
  return false;
}

DEF_PRIMITIVE(fiber_yield) { return fiberYield(vm, args, false); }
DEF_PRIMITIVE(fiber_yield1) { return fiberYield(vm, args, true); }

/* ---------------- Num ---------------- */

static uint32_t toUint32(double value)
{
  /* NaN and the infinities give 0, because fmod of them would give NaN. */
  if (!isfinite(value)) return 0;
  /* Wraps the truncated value modulo 2^32: 5.9 gives 5, 4294967296 gives 0 and 4294967301 gives 5. */
  double t = fmod(trunc(value), 4294967296.0);
  /* fmod keeps the sign of its first operand, so a negative remainder is moved up by 2^32: -1
     gives 4294967295. */
  if (t < 0) t += 4294967296.0;
  return (uint32_t)t;
}

DEF_PRIMITIVE(num_fromString)
{
  if (!validateString(vm, args[1], "Argument")) return false;
  ObjString* string = AS_STRING(args[1]);
  /* The empty string gives null without calling strtod. */
  if (string->length == 0) RETURN_NULL;
  /* errno is cleared first, so an ERANGE left over from earlier code is not read as this
     conversion's failure. */
  errno = 0;
  char* end;
  /* strtod skips leading whitespace itself. The loop after it skips trailing spaces, tabs and line
     breaks, so " 12 " reads as 12. */
  double number = strtod(string->value, &end);
  while (*end != '\0' && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) end++;
  /* strtod reports underflow as a range error too; a number too small to
     hold is read as the nearest one it gives, only too large ones fail. */
  if (errno == ERANGE && (number == HUGE_VAL || number == -HUGE_VAL)) RETURN_ERROR("Number literal is too large.");
  /* The whole string must be consumed. "12abc" stops at 'a' and gives null, as does a string with
     a zero byte before its end, since strtod stops there. An end equal to the start means nothing
     was read at all, as with "abc". */
  if (end < string->value + string->length || end == string->value) RETURN_NULL;
  RETURN_NUM(number);
}

DEF_PRIMITIVE(num_infinity) { (void)vm; RETURN_NUM(INFINITY); }
DEF_PRIMITIVE(num_nan) { (void)vm; RETURN_NUM(NAN); }
DEF_PRIMITIVE(num_pi) { (void)vm; RETURN_NUM(3.14159265358979323846264338327950288); }
DEF_PRIMITIVE(num_tau) { (void)vm; RETURN_NUM(6.28318530717958647692528676655900577); }
/* DBL_MAX is the largest finite double. */
DEF_PRIMITIVE(num_largest) { (void)vm; RETURN_NUM(DBL_MAX); }
/* DBL_MIN is the smallest positive normalized double, not the most negative number. */
DEF_PRIMITIVE(num_smallest) { (void)vm; RETURN_NUM(DBL_MIN); }
/* 2^53 - 1 is the largest integer such that it and every integer below it are exact in a double. */
DEF_PRIMITIVE(num_maxSafeInteger) { (void)vm; RETURN_NUM(9007199254740991.0); }
DEF_PRIMITIVE(num_minSafeInteger) { (void)vm; RETURN_NUM(-9007199254740991.0); }

/* Only the right operand is checked; the receiver is a Num because the method is bound on Num. The
   comparison forms return a Bool through RETURN_BOOL. */
#define DEF_NUM_INFIX(name, op, type)                                       \
  DEF_PRIMITIVE(num_##name)                                                 \
  {                                                                         \
    if (!validateNum(vm, args[1], "Right operand")) return false;           \
    RETURN_##type(AS_NUM(args[0]) op AS_NUM(args[1]));                      \
  }

/* Division by zero is not checked: the doubles give an infinity or NaN, not an error. */
DEF_NUM_INFIX(minus, -, NUM)
DEF_NUM_INFIX(plus, +, NUM)
DEF_NUM_INFIX(multiply, *, NUM)
DEF_NUM_INFIX(divide, /, NUM)
DEF_NUM_INFIX(lt, <, BOOL)
DEF_NUM_INFIX(gt, >, BOOL)
DEF_NUM_INFIX(lte, <=, BOOL)
DEF_NUM_INFIX(gte, >=, BOOL)

#define DEF_NUM_BITWISE(name, op)                                           \
  DEF_PRIMITIVE(num_bitwise##name)                                          \
  {                                                                         \
    if (!validateNum(vm, args[1], "Right operand")) return false;           \
    uint32_t left = toUint32(AS_NUM(args[0]));                              \
    uint32_t right = toUint32(AS_NUM(args[1]));                             \
    RETURN_NUM(left op right);                                              \
  }

DEF_NUM_BITWISE(And, &)
DEF_NUM_BITWISE(Or, |)
DEF_NUM_BITWISE(Xor, ^)

DEF_PRIMITIVE(num_bitwiseLeftShift)
{
  if (!validateNum(vm, args[1], "Right operand")) return false;
  uint32_t left = toUint32(AS_NUM(args[0]));
  /* The shift count is taken modulo 32 (& 31), so 1 << 33 gives 2. Shifting a uint32_t by 32 or
     more would be undefined in C. */
  uint32_t right = toUint32(AS_NUM(args[1])) & 31;
  /* The result is unsigned, so 1 << 31 gives 2147483648, never a negative number. Bits shifted
     past bit 31 are lost: 3 << 31 also gives 2147483648. */
  RETURN_NUM((uint32_t)(left << right));
}

DEF_PRIMITIVE(num_bitwiseRightShift)
{
  if (!validateNum(vm, args[1], "Right operand")) return false;
  uint32_t left = toUint32(AS_NUM(args[0]));
  uint32_t right = toUint32(AS_NUM(args[1])) & 31;
  /* A logical shift with no sign fill: -1 >> 28 works on 4294967295 and gives 15. */
  RETURN_NUM(left >> right);
}

DEF_PRIMITIVE(num_mod)
{
  if (!validateNum(vm, args[1], "Right operand")) return false;
  /* fmod takes the sign of the receiver: -5 % 3 gives -2 and 5 % -3 gives 2. Any value % 0 gives
     NaN, not an error. */
  RETURN_NUM(fmod(AS_NUM(args[0]), AS_NUM(args[1])));
}

DEF_PRIMITIVE(num_eqeq)
{
  (void)vm;
  /* A non-number on the right is simply unequal; there is no error. NaN == NaN is false by the
     IEEE rules. */
  if (!IS_NUM(args[1])) RETURN_FALSE;
  RETURN_BOOL(AS_NUM(args[0]) == AS_NUM(args[1]));
}

DEF_PRIMITIVE(num_bangeq)
{
  (void)vm;
  /* The mirror of num_eqeq: any non-number gives true. */
  if (!IS_NUM(args[1])) RETURN_TRUE;
  RETURN_BOOL(AS_NUM(args[0]) != AS_NUM(args[1]));
}

/* ~0 gives 4294967295 and ~-1 gives 0, because the receiver is first wrapped by toUint32. */
DEF_PRIMITIVE(num_bitwiseNot) { (void)vm; RETURN_NUM(~toUint32(AS_NUM(args[0]))); }

DEF_PRIMITIVE(num_dotDot)
{
  if (!validateNum(vm, args[1], "Right hand side of range")) return false;
  /* Range ends are not checked for being integers. A range keeps any two doubles, and its users
     decide what fractional ends mean. */
  RETURN_VAL(wrenNewRange(vm, AS_NUM(args[0]), AS_NUM(args[1]), true));
}

DEF_PRIMITIVE(num_dotDotDot)
{
  if (!validateNum(vm, args[1], "Right hand side of range")) return false;
  RETURN_VAL(wrenNewRange(vm, AS_NUM(args[0]), AS_NUM(args[1]), false));
}

/* Takes only the receiver. Domain errors follow the C math library: (-1).sqrt gives NaN and 0.log
   gives negative infinity. */
#define DEF_NUM_FN(name, fn) DEF_PRIMITIVE(num_##name) { (void)vm; RETURN_NUM(fn(AS_NUM(args[0]))); }

DEF_NUM_FN(abs, fabs)
DEF_NUM_FN(acos, acos)
DEF_NUM_FN(asin, asin)
DEF_NUM_FN(atan, atan)
DEF_NUM_FN(cbrt, cbrt)
DEF_NUM_FN(ceil, ceil)
DEF_NUM_FN(cos, cos)
DEF_NUM_FN(floor, floor)
DEF_NUM_FN(round, round)
DEF_NUM_FN(sin, sin)
DEF_NUM_FN(sqrt, sqrt)
DEF_NUM_FN(tan, tan)
DEF_NUM_FN(log, log)
DEF_NUM_FN(log2, log2)
DEF_NUM_FN(exp, exp)

DEF_PRIMITIVE(num_negate) { (void)vm; RETURN_NUM(-AS_NUM(args[0])); }

DEF_PRIMITIVE(num_truncate)
{
  (void)vm;
  double integer;
  /* modf's integer part keeps the sign and truncates toward zero: -2.7 gives -2. */
  modf(AS_NUM(args[0]), &integer);
  RETURN_NUM(integer);
}

DEF_PRIMITIVE(num_fraction)
{
  (void)vm;
  double dummy;
  /* The fraction keeps the receiver's sign: -2.5 gives -0.5. */
  RETURN_NUM(modf(AS_NUM(args[0]), &dummy));
}

DEF_PRIMITIVE(num_isInfinity) { (void)vm; RETURN_BOOL(isinf(AS_NUM(args[0]))); }
DEF_PRIMITIVE(num_isNan) { (void)vm; RETURN_BOOL(isnan(AS_NUM(args[0]))); }

DEF_PRIMITIVE(num_isInteger)
{
  (void)vm;
  double value = AS_NUM(args[0]);
  /* NaN and the infinities are rejected first, because trunc(infinity) == infinity would otherwise
     count as an integer. */
  if (isnan(value) || isinf(value)) RETURN_FALSE;
  RETURN_BOOL(trunc(value) == value);
}

DEF_PRIMITIVE(num_sign)
{
  (void)vm;
  double value = AS_NUM(args[0]);
  /* NaN and both zeros fail both tests and give 0. */
  if (value > 0) RETURN_NUM(1);
  if (value < 0) RETURN_NUM(-1);
  RETURN_NUM(0);
}

DEF_PRIMITIVE(num_atan2)
{
  if (!validateNum(vm, args[1], "x value")) return false;
  /* The receiver is y and the argument is x, so (1).atan(-1) gives three quarters of pi. */
  RETURN_NUM(atan2(AS_NUM(args[0]), AS_NUM(args[1])));
}

DEF_PRIMITIVE(num_pow)
{
  if (!validateNum(vm, args[1], "Power value")) return false;
  RETURN_NUM(pow(AS_NUM(args[0]), AS_NUM(args[1])));
}

DEF_PRIMITIVE(num_min)
{
  if (!validateNum(vm, args[1], "Other value")) return false;
  double a = AS_NUM(args[0]);
  double b = AS_NUM(args[1]);
  /* When the two are equal the receiver is returned. */
  RETURN_NUM(a <= b ? a : b);
}

DEF_PRIMITIVE(num_max)
{
  if (!validateNum(vm, args[1], "Other value")) return false;
  double a = AS_NUM(args[0]);
  double b = AS_NUM(args[1]);
  RETURN_NUM(a > b ? a : b);
}

DEF_PRIMITIVE(num_clamp)
{
  if (!validateNum(vm, args[1], "Min value")) return false;
  if (!validateNum(vm, args[2], "Max value")) return false;
  double value = AS_NUM(args[0]);
  double min = AS_NUM(args[1]);
  double max = AS_NUM(args[2]);
  /* min is tested first, and there is no error when min > max. 5.clamp(10, 0) gives 10, and
     20.clamp(10, 0) gives 0. */
  double result = (value < min) ? min : ((value > max) ? max : value);
  RETURN_NUM(result);
}

DEF_PRIMITIVE(num_toString) { RETURN_VAL(wrenNumToString(vm, AS_NUM(args[0]))); }

/* ---------------- String ---------------- */

DEF_PRIMITIVE(string_fromCodePoint)
{
  if (!validateInt(vm, args[1], "Code point")) return false;
  /* The checks run before the cast to int, so only whole numbers from 0 to 0x10ffff reach
     wrenStringFromCodePoint. */
  if (AS_NUM(args[1]) < 0) RETURN_ERROR("Code point cannot be negative.");
  if (AS_NUM(args[1]) > 0x10ffff) RETURN_ERROR("Code point cannot be greater than 0x10ffff.");
  RETURN_VAL(wrenStringFromCodePoint(vm, (int)AS_NUM(args[1])));
}

DEF_PRIMITIVE(string_fromByte)
{
  if (!validateInt(vm, args[1], "Byte")) return false;
  double byte = AS_NUM(args[1]);
  if (byte < 0) RETURN_ERROR("Byte cannot be negative.");
  if (byte > 0xff) RETURN_ERROR("Byte cannot be greater than 0xff.");
  /* The checks above keep the value within 0 to 255 before the cast. */
  RETURN_VAL(wrenStringFromByte(vm, (uint8_t)byte));
}

DEF_PRIMITIVE(string_byteAt)
{
  ObjString* string = AS_STRING(args[0]);
  uint32_t index = validateIndex(vm, args[1], string->length, "Index");
  if (index == UINT32_MAX) return false;
  /* Reading through uint8_t makes bytes above 0x7f come out as 128 to 255, even where char is
     signed. */
  RETURN_NUM((uint8_t)string->value[index]);
}

DEF_PRIMITIVE(string_byteCount) { (void)vm; RETURN_NUM(AS_STRING(args[0])->length); }

DEF_PRIMITIVE(string_codePointAt)
{
  ObjString* string = AS_STRING(args[0]);
  uint32_t index = validateIndex(vm, args[1], string->length, "Index");
  if (index == UINT32_MAX) return false;
  const uint8_t* bytes = (const uint8_t*)string->value;
  /* An index that lands on a continuation byte, inside a code point, gives -1 rather than an
     error. */
  if ((bytes[index] & 0xc0) == 0x80) RETURN_NUM(-1);
  /* Decoding is given only the bytes left after the index, so a sequence cut off at the end cannot
     read past the string. */
  RETURN_NUM(wrenUtf8Decode(bytes + index, string->length - index));
}

DEF_PRIMITIVE(string_contains)
{
  if (!validateString(vm, args[1], "Argument")) return false;
  /* wrenStringFind signals "not found" with UINT32_MAX. */
  RETURN_BOOL(wrenStringFind(AS_STRING(args[0]), AS_STRING(args[1]), 0) != UINT32_MAX);
}

DEF_PRIMITIVE(string_endsWith)
{
  if (!validateString(vm, args[1], "Argument")) return false;
  ObjString* string = AS_STRING(args[0]);
  ObjString* search = AS_STRING(args[1]);
  /* A longer suffix cannot match, and this test keeps the memcmp start inside the string. An empty
     argument always matches. */
  if (search->length > string->length) RETURN_FALSE;
  RETURN_BOOL(memcmp(string->value + string->length - search->length, search->value, search->length) == 0);
}

DEF_PRIMITIVE(string_indexOf1)
{
  if (!validateString(vm, args[1], "Argument")) return false;
  uint32_t index = wrenStringFind(AS_STRING(args[0]), AS_STRING(args[1]), 0);
  /* Not found gives -1. */
  RETURN_NUM(index == UINT32_MAX ? -1 : (int)index);
}

DEF_PRIMITIVE(string_indexOf2)
{
  if (!validateString(vm, args[1], "Argument")) return false;
  ObjString* string = AS_STRING(args[0]);
  ObjString* search = AS_STRING(args[1]);
  /* Start is validated as an index, so a negative start counts from the end. A start equal to the
     byte count is an error, and so is any start on an empty receiver. */
  uint32_t start = validateIndex(vm, args[2], string->length, "Start");
  if (start == UINT32_MAX) return false;
  uint32_t index = wrenStringFind(string, search, start);
  RETURN_NUM(index == UINT32_MAX ? -1 : (int)index);
}

/* The bytes from [index] to the start of the next code point: the byte at
   [index] and the continuation bytes after it, so that a sequence cut short
   counts as one (invalid) code point. */
static uint32_t codePointLength(ObjString* string, uint32_t index)
{
  /* Example: for a two-byte code point at index 1 followed by an ASCII byte, next stops at 3 and
     the result is 2. A lone continuation byte is counted together with any continuation bytes
     after it. */
  const uint8_t* bytes = (const uint8_t*)string->value;
  uint32_t next = index + 1;
  while (next < string->length && (bytes[next] & 0xc0) == 0x80) next++;
  return next - index;
}

DEF_PRIMITIVE(string_iterate)
{
  ObjString* string = AS_STRING(args[0]);
  /* The iterator is the byte index of a code point's first byte. Null starts at 0, each step adds
     codePointLength, and false ends the loop. For "a" followed by a two-byte code point (3 bytes),
     the iterators are 0, 1, then false. */
  if (IS_NULL(args[1]))
  {
    if (string->length == 0) RETURN_FALSE;
    RETURN_NUM(0);
  }
  if (!validateInt(vm, args[1], "Iterator")) return false;
  /* An integer outside the string ends iteration with false. A non-integer is an error. */
  if (AS_NUM(args[1]) < 0 || AS_NUM(args[1]) >= string->length) RETURN_FALSE;
  uint32_t index = (uint32_t)AS_NUM(args[1]);
  index += codePointLength(string, index);
  /* Stepping past the last code point ends the loop. */
  if (index >= string->length) RETURN_FALSE;
  RETURN_NUM(index);
}

DEF_PRIMITIVE(string_iterateByte)
{
  ObjString* string = AS_STRING(args[0]);
  if (IS_NULL(args[1]))
  {
    if (string->length == 0) RETURN_FALSE;
    RETURN_NUM(0);
  }
  if (!validateInt(vm, args[1], "Iterator")) return false;
  if (AS_NUM(args[1]) < 0 || AS_NUM(args[1]) >= string->length) RETURN_FALSE;
  uint32_t index = (uint32_t)AS_NUM(args[1]);
  /* Every byte index from 0 to byteCount - 1 is visited, one at a time. */
  index++;
  if (index >= string->length) RETURN_FALSE;
  RETURN_NUM(index);
}

DEF_PRIMITIVE(string_iteratorValue)
{
  ObjString* string = AS_STRING(args[0]);
  /* Any in-range byte index is accepted here, not only the iterators that iterate(_) hands out. */
  uint32_t index = validateIndex(vm, args[1], string->length, "Iterator");
  if (index == UINT32_MAX) return false;
  RETURN_VAL(wrenStringCodePointAt(vm, string, index));
}

DEF_PRIMITIVE(string_startsWith)
{
  if (!validateString(vm, args[1], "Argument")) return false;
  ObjString* string = AS_STRING(args[0]);
  ObjString* search = AS_STRING(args[1]);
  if (search->length > string->length) RETURN_FALSE;
  /* A prefix test: compares the first search->length bytes, after the length check above. */
  RETURN_BOOL(memcmp(string->value, search->value, search->length) == 0);
}

DEF_PRIMITIVE(string_plus)
{
  if (!validateString(vm, args[1], "Right operand")) return false;
  ObjString* a = AS_STRING(args[0]);
  ObjString* b = AS_STRING(args[1]);
  /* The sum is computed in size_t, so two long strings cannot wrap the 32-bit length. */
  if ((size_t)a->length + b->length >= UINT32_MAX) RETURN_ERROR("String too long.");
  /* Room for the bytes plus the string header is checked before anything is allocated. */
  ENSURE_ROOM((size_t)a->length + b->length + sizeof(ObjString));
  ObjString* result = wrenAllocateString(vm, (size_t)a->length + b->length);
  memcpy(result->value, a->value, a->length);
  memcpy(result->value + a->length, b->value, b->length);
  /* The hash is computed only once all bytes are in place. */
  wrenHashString(result);
  RETURN_OBJ(result);
}

/* A string interpolation in one step: the receiver is its first literal
   part and the arguments the rest in order, the literal parts and each
   expression's toString, or the number itself, written as its toString
   would give it. No string is made for a number or for a step between. */
DEF_PRIMITIVE(string_interpolate)
{
  /* The slots from args to the stack top are the receiver plus every argument, so
     interpolate_(_,_) gives 3. */
  int count = (int)(vm->fiber->stackTop - args);
  /* The arrays hold one entry for the receiver plus up to MAX_PARAMETERS arguments. Each number
     gets its own text row, so every texts[i] stays valid until the copy loop. */
  char numbers[MAX_PARAMETERS + 1][WREN_NUM_TEXT_MAX];
  const char* texts[MAX_PARAMETERS + 1];
  size_t lengths[MAX_PARAMETERS + 1];
  size_t length = 0;
  for (int i = 0; i < count; i++)
  {
    if (IS_NUM(args[i]))
    {
      texts[i] = wrenNumText(AS_NUM(args[i]), numbers[i], &lengths[i]);
    }
    else
    {
      /* Anything other than a Num or a String fails here. */
      if (!validateString(vm, args[i], "Right operand")) return false;
      texts[i] = AS_CSTRING(args[i]);
      lengths[i] = AS_STRING(args[i])->length;
    }
    /* The first pass only measures, so the total length is known before a single allocation. */
    length += lengths[i];
  }
  if (length >= UINT32_MAX) RETURN_ERROR("String too long.");
  ENSURE_ROOM(length + sizeof(ObjString));
  /* The second pass copies each part in order, with nothing between them. */
  ObjString* result = wrenAllocateString(vm, length);
  char* to = result->value;
  for (int i = 0; i < count; i++)
  {
    memcpy(to, texts[i], lengths[i]);
    to += lengths[i];
  }
  wrenHashString(result);
  RETURN_OBJ(result);
}

/* The signature of String's interpolate_ taking [parts] arguments
   (1 to MAX_PARAMETERS), written into [buffer]. */
#define INTERPOLATE_SIGNATURE_MAX (sizeof "interpolate_()" + 2 * MAX_PARAMETERS)
static void interpolateSignature(char* buffer, int parts)
{
  /* snprintf writes "interpolate_(" and returns its length, 13. The parts are appended after it. */
  int length = snprintf(buffer, INTERPOLATE_SIGNATURE_MAX, "interpolate_(");
  for (int i = 0; i < parts; i++)
  {
    /* For 3 parts this builds "interpolate_(_,_,_)". n parts add 2n - 1 characters, so the longest
       needs 2n + 14 bytes, within the 2n + 15 of INTERPOLATE_SIGNATURE_MAX. */
    if (i > 0) buffer[length++] = ',';
    buffer[length++] = '_';
  }
  buffer[length++] = ')';
  buffer[length] = '\0';
}

DEF_PRIMITIVE(string_subscript)
{
  ObjString* string = AS_STRING(args[0]);
  if (IS_NUM(args[1]))
  {
    /* A number is a byte index, and the result is the code point that starts there. */
    uint32_t index = validateIndex(vm, args[1], string->length, "Subscript");
    if (index == UINT32_MAX) return false;
    RETURN_VAL(wrenStringCodePointAt(vm, string, index));
  }
  if (!IS_RANGE(args[1])) RETURN_ERROR("Subscript must be a number or a range.");
  int step;
  uint32_t count = string->length;
  /* count starts as the byte length, and calculateRange replaces it with the slice length. For
     "hello"[1..3] that is start 1, count 3, step 1. */
  uint32_t start = calculateRange(vm, AS_RANGE(args[1]), &count, &step);
  if (start == UINT32_MAX) return false;
  RETURN_VAL(wrenNewStringFromRange(vm, string, (int)start, count, step));
}

DEF_PRIMITIVE(string_toString) { (void)vm; RETURN_VAL(args[0]); }

DEF_PRIMITIVE(string_count)
{
  (void)vm;
  ObjString* s = AS_STRING(args[0]);
  double count = 0;
  /* Steps exactly as iterate(_) does, so an empty string gives 0 and each broken sequence counts
     once. */
  for (uint32_t i = 0; i < s->length; i += codePointLength(s, i)) count++;
  RETURN_NUM(count);
}

DEF_PRIMITIVE(string_split)
{
  /* The type and emptiness are checked before the cast. An empty delimiter would match at every
     position. */
  if (!IS_STRING(args[1]) || AS_STRING(args[1])->length == 0)
    RETURN_ERROR("Delimiter must be a non-empty string.");
  ObjString* string = AS_STRING(args[0]);
  ObjString* delimiter = AS_STRING(args[1]);
  ObjList* result = wrenNewList(vm, 0);
  /* The list is rooted because making each part allocates and may run a collection. */
  wrenPushRoot(vm, (Obj*)result);
  uint32_t last = 0;
  while (last < string->length)
  {
    uint32_t index = wrenStringFind(string, delimiter, last);
    if (index == UINT32_MAX) break;
    /* Room is checked for the part plus a list buffer as large as the current one. On failure the
       list's root is popped before returning. */
    if (!wrenHasRoom(vm, sizeof(ObjString) + (index - last) + sizeof(Value) * (size_t)result->elements.count))
    {
      wrenPopRoot(vm);
      RETURN_ERROR("Out of memory.");
    }
    Value part = wrenNewStringLength(vm, string->value + last, index - last);
    /* Each part stays rooted while the list buffer may grow to take it. */
    wrenPushRoot(vm, AS_OBJ(part));
    wrenValueBufferWrite(vm, &result->elements, part);
    wrenPopRoot(vm);
    /* Matches do not overlap: "aaa" split on "aa" finds one match at 0 and gives ["", "a"]. */
    last = index + delimiter->length;
  }
  /* The rest is always appended, even when it is empty: "a,b," gives ["a", "b", ""] and "" gives
     [""]. */
  Value rest = last < string->length ? wrenNewStringLength(vm, string->value + last, string->length - last)
                                     : wrenNewStringLength(vm, "", 0);
  wrenPushRoot(vm, AS_OBJ(rest));
  wrenValueBufferWrite(vm, &result->elements, rest);
  wrenPopRoot(vm);
  /* The second pop releases the result list itself. */
  wrenPopRoot(vm);
  RETURN_OBJ(result);
}

/* Joins a list that holds only strings. */
DEF_PRIMITIVE(string_joinList)
{
  /* Bound on String's metaclass, so args[0] is the class and the list and separator are args[1]
     and args[2]. */
  ObjList* list = AS_LIST(args[1]);
  ObjString* sep = AS_STRING(args[2]);
  size_t total = 0;
  for (int i = 0; i < list->elements.count; i++)
  {
    /* Every element is checked before anything is allocated. The first non-string stops the join. */
    if (!IS_STRING(list->elements.data[i])) RETURN_ERROR("Right operand must be a string.");
    total += AS_STRING(list->elements.data[i])->length;
  }
  /* The separator appears count - 1 times and is read only when there are two or more elements.
     That is why Sequence.join tests sep's type only as its second part is added. */
  if (list->elements.count > 1) total += (size_t)sep->length * (size_t)(list->elements.count - 1);
  /* The total is kept in size_t, so a large list cannot wrap it before this test. */
  if (total >= UINT32_MAX) RETURN_ERROR("String too long.");
  ENSURE_ROOM(total + sizeof(ObjString));
  ObjString* result = wrenAllocateString(vm, total);
  char* out = result->value;
  /* One copy per element, with the separator written before every element except the first. */
  for (int i = 0; i < list->elements.count; i++)
  {
    if (i > 0)
    {
      memcpy(out, sep->value, sep->length);
      out += sep->length;
    }
    ObjString* s = AS_STRING(list->elements.data[i]);
    memcpy(out, s->value, s->length);
    out += s->length;
  }
  wrenHashString(result);
  RETURN_OBJ(result);
}

/* ---------------- List ---------------- */

DEF_PRIMITIVE(list_filled)
{
  if (!validateInt(vm, args[1], "Size")) return false;
  if (AS_NUM(args[1]) < 0) RETURN_ERROR("Size cannot be negative.");
  /* The limit keeps the size within int for wrenNewList. */
  if (AS_NUM(args[1]) > 0x7fffffff) RETURN_ERROR("Size is too large.");
  uint32_t size = (uint32_t)AS_NUM(args[1]);
  /* Room for the element buffer is checked before the list is made. */
  ENSURE_ROOM(sizeof(Value) * (size_t)size);
  ObjList* list = wrenNewList(vm, (int)size);
  /* Every slot gets the same value, so List.filled(3, []) holds three references to one list. */
  for (uint32_t i = 0; i < size; i++) list->elements.data[i] = args[2];
  RETURN_OBJ(list);
}

DEF_PRIMITIVE(list_new) { RETURN_OBJ(wrenNewList(vm, 0)); }

/* Room for a list's buffer to grow by one element. */
static bool listHasRoom(WrenVM* vm, ObjList* list)
{
  ValueBuffer* b = &list->elements;
  /* With spare capacity the write needs no allocation. */
  if (b->count < b->capacity) return true;
  /* Very large buffers are refused, so the doubled capacity stays within int. */
  if (b->count >= 0x7fffffff / 2) return false;
  /* Asks for room for a buffer of double the capacity, or 4 when there is none. A full buffer of
     capacity 8 asks room for 16 Values. */
  return wrenHasRoom(vm, sizeof(Value) * (size_t)(b->capacity ? b->capacity * 2 : 4));
}

DEF_PRIMITIVE(list_add)
{
  if (!listHasRoom(vm, AS_LIST(args[0]))) RETURN_ERROR("Out of memory.");
  wrenValueBufferWrite(vm, &AS_LIST(args[0])->elements, args[1]);
  /* Returns the added value. */
  RETURN_VAL(args[1]);
}

DEF_PRIMITIVE(list_addCore)
{
  if (!listHasRoom(vm, AS_LIST(args[0]))) RETURN_ERROR("Out of memory.");
  wrenValueBufferWrite(vm, &AS_LIST(args[0])->elements, args[1]);
  /* Unlike add(_), this returns the list itself, so calls can be chained. */
  RETURN_VAL(args[0]);
}

DEF_PRIMITIVE(list_clear)
{
  /* Returns null rather than the list. */
  wrenValueBufferClear(vm, &AS_LIST(args[0])->elements);
  RETURN_NULL;
}

DEF_PRIMITIVE(list_count) { (void)vm; RETURN_NUM(AS_LIST(args[0])->elements.count); }

DEF_PRIMITIVE(list_insert)
{
  ObjList* list = AS_LIST(args[0]);
  /* The bound count + 1 lets the index equal count, which appends. On three elements, -1 gives 3
     (the end) and -4 gives 0. */
  uint32_t index = validateIndex(vm, args[1], (uint32_t)list->elements.count + 1, "Index");
  if (index == UINT32_MAX) return false;
  /* Room is checked after the index, so a bad index reports its own error first. */
  if (!listHasRoom(vm, list)) RETURN_ERROR("Out of memory.");
  wrenListInsert(vm, list, args[2], (int)index);
  RETURN_VAL(args[2]);
}

DEF_PRIMITIVE(list_iterate)
{
  ObjList* list = AS_LIST(args[0]);
  if (IS_NULL(args[1]))
  {
    if (list->elements.count == 0) RETURN_FALSE;
    RETURN_NUM(0);
  }
  if (!validateInt(vm, args[1], "Iterator")) return false;
  double index = AS_NUM(args[1]);
  /* The last iterator is count - 1. Negative or larger integers end the loop with false, and
     non-integers are errors. */
  if (index < 0 || index >= list->elements.count - 1) RETURN_FALSE;
  RETURN_NUM(index + 1);
}

DEF_PRIMITIVE(list_iteratorValue)
{
  ObjList* list = AS_LIST(args[0]);
  /* Negative iterators count from the end, as for any index. */
  uint32_t index = validateIndex(vm, args[1], (uint32_t)list->elements.count, "Iterator");
  if (index == UINT32_MAX) return false;
  RETURN_VAL(list->elements.data[index]);
}

DEF_PRIMITIVE(list_removeAt)
{
  ObjList* list = AS_LIST(args[0]);
  uint32_t index = validateIndex(vm, args[1], (uint32_t)list->elements.count, "Index");
  if (index == UINT32_MAX) return false;
  /* The value wrenListRemoveAt hands back becomes the result. */
  RETURN_VAL(wrenListRemoveAt(vm, list, (int)index));
}

DEF_PRIMITIVE(list_removeValue)
{
  ObjList* list = AS_LIST(args[0]);
  int index = wrenListIndexOf(vm, list, args[1]);
  /* A missing value gives null, with no error. */
  if (index == -1) RETURN_NULL;
  RETURN_VAL(wrenListRemoveAt(vm, list, index));
}

DEF_PRIMITIVE(list_indexOf)
{
  ObjList* list = AS_LIST(args[0]);
  /* Returns whatever wrenListIndexOf finds, -1 when absent. */
  RETURN_NUM(wrenListIndexOf(vm, list, args[1]));
}

DEF_PRIMITIVE(list_swap)
{
  ObjList* list = AS_LIST(args[0]);
  /* Both indexes are validated before any write, so a failure leaves the list unchanged. Equal
     indexes leave it as it was. */
  uint32_t indexA = validateIndex(vm, args[1], (uint32_t)list->elements.count, "Index 0");
  if (indexA == UINT32_MAX) return false;
  uint32_t indexB = validateIndex(vm, args[2], (uint32_t)list->elements.count, "Index 1");
  if (indexB == UINT32_MAX) return false;
  Value a = list->elements.data[indexA];
  list->elements.data[indexA] = list->elements.data[indexB];
  list->elements.data[indexB] = a;
  RETURN_NULL;
}

DEF_PRIMITIVE(list_subscript)
{
  ObjList* list = AS_LIST(args[0]);
  if (IS_NUM(args[1]))
  {
    uint32_t index = validateIndex(vm, args[1], (uint32_t)list->elements.count, "Subscript");
    if (index == UINT32_MAX) return false;
    RETURN_VAL(list->elements.data[index]);
  }
  if (!IS_RANGE(args[1])) RETURN_ERROR("Subscript must be a number or a range.");
  int step;
  uint32_t count = (uint32_t)list->elements.count;
  uint32_t start = calculateRange(vm, AS_RANGE(args[1]), &count, &step);
  if (start == UINT32_MAX) return false;
  ObjList* result = wrenNewList(vm, (int)count);
  /* The index start + i * step is computed in signed arithmetic so a step of -1 walks down.
     [a,b,c,d][3..1] gives start 3, count 3 and the list [d, c, b]. */
  for (uint32_t i = 0; i < count; i++) result->elements.data[i] = list->elements.data[start + (int)i * step];
  RETURN_OBJ(result);
}

DEF_PRIMITIVE(list_subscriptSetter)
{
  ObjList* list = AS_LIST(args[0]);
  uint32_t index = validateIndex(vm, args[1], (uint32_t)list->elements.count, "Subscript");
  if (index == UINT32_MAX) return false;
  /* The setter never grows the list: the index must already exist, and negative indexes count from
     the end. */
  list->elements.data[index] = args[2];
  RETURN_VAL(args[2]);
}

/* ---------------- Map ---------------- */

DEF_PRIMITIVE(map_new) { RETURN_OBJ(wrenNewMap(vm)); }

DEF_PRIMITIVE(map_subscript)
{
  if (!validateKey(vm, args[1])) return false;
  Value value = wrenMapGet(AS_MAP(args[0]), args[1]);
  /* A missing key gives null, the same as a key stored with null; containsKey(_) tells the two
     apart. */
  if (IS_UNDEFINED(value)) RETURN_NULL;
  RETURN_VAL(value);
}

/* Room for a map to take one more entry. */
static bool mapHasRoom(WrenVM* vm, ObjMap* map)
{
  /* A load limit of 75%: capacity 16 holds up to 12 entries, and the 13th asks for growth. The
     check runs even when the key is already present. */
  if (map->count + 1 <= map->capacity * 75 / 100) return true;
  /* Capacities this large are refused, so doubling stays within range. */
  if (map->capacity >= 0x40000000) return false;
  /* Room is asked for 16 entries when the capacity is below 8, and for double the capacity
     otherwise. */
  return wrenHasRoom(vm, sizeof(MapEntry) * (size_t)(map->capacity < 8 ? 16 : map->capacity * 2));
}

DEF_PRIMITIVE(map_subscriptSetter)
{
  if (!validateKey(vm, args[1])) return false;
  if (!mapHasRoom(vm, AS_MAP(args[0]))) RETURN_ERROR("Out of memory.");
  /* Returns the stored value. */
  wrenMapSet(vm, AS_MAP(args[0]), args[1], args[2]);
  RETURN_VAL(args[2]);
}

DEF_PRIMITIVE(map_addCore)
{
  if (!validateKey(vm, args[1])) return false;
  if (!mapHasRoom(vm, AS_MAP(args[0]))) RETURN_ERROR("Out of memory.");
  wrenMapSet(vm, AS_MAP(args[0]), args[1], args[2]);
  /* Returns the map itself, so calls can be chained. */
  RETURN_VAL(args[0]);
}

DEF_PRIMITIVE(map_clear)
{
  wrenMapClear(vm, AS_MAP(args[0]));
  RETURN_NULL;
}

DEF_PRIMITIVE(map_containsKey)
{
  if (!validateKey(vm, args[1])) return false;
  /* Tells a key stored with null apart from a missing one. */
  RETURN_BOOL(!IS_UNDEFINED(wrenMapGet(AS_MAP(args[0]), args[1])));
}

DEF_PRIMITIVE(map_count) { (void)vm; RETURN_NUM(AS_MAP(args[0])->count); }

DEF_PRIMITIVE(map_remove)
{
  if (!validateKey(vm, args[1])) return false;
  /* Returns whatever wrenMapRemoveKey gives for the key. */
  RETURN_VAL(wrenMapRemoveKey(vm, AS_MAP(args[0]), args[1]));
}

DEF_PRIMITIVE(map_iterate)
{
  ObjMap* map = AS_MAP(args[0]);
  /* Iterators are slot numbers in the entries array, not counts of entries. An empty map ends at
     once. */
  if (map->count == 0) RETURN_FALSE;
  double index = 0;
  if (!IS_NULL(args[1]))
  {
    if (!validateInt(vm, args[1], "Iterator")) return false;
    /* A negative iterator, or one at or past the capacity, ends the loop with false. */
    if (AS_NUM(args[1]) < 0) RETURN_FALSE;
    index = AS_NUM(args[1]);
    if (index >= map->capacity) RETURN_FALSE;
    /* The search resumes at the slot after the previous iterator. */
    index++;
  }
  for (uint32_t i = (uint32_t)index; i < map->capacity; i++)
  {
    /* Empty slots have undefined keys and are skipped. With capacity 16 and entries in slots 2 and
       9, the iterators are 2, 9, then false. */
    if (!IS_UNDEFINED(map->entries[i].key)) RETURN_NUM(i);
  }
  RETURN_FALSE;
}

DEF_PRIMITIVE(map_keyIteratorValue)
{
  ObjMap* map = AS_MAP(args[0]);
  /* Checked against the capacity, and the slot must hold a key. A slot number that names an empty
     slot gives "Invalid map iterator." */
  uint32_t index = validateIndex(vm, args[1], map->capacity, "Iterator");
  if (index == UINT32_MAX) return false;
  MapEntry* e = &map->entries[index];
  if (IS_UNDEFINED(e->key)) RETURN_ERROR("Invalid map iterator.");
  RETURN_VAL(e->key);
}

DEF_PRIMITIVE(map_valueIteratorValue)
{
  ObjMap* map = AS_MAP(args[0]);
  uint32_t index = validateIndex(vm, args[1], map->capacity, "Iterator");
  if (index == UINT32_MAX) return false;
  MapEntry* e = &map->entries[index];
  if (IS_UNDEFINED(e->key)) RETURN_ERROR("Invalid map iterator.");
  RETURN_VAL(e->value);
}

/* ---------------- Range ---------------- */

DEF_PRIMITIVE(range_from) { (void)vm; RETURN_NUM(AS_RANGE(args[0])->from); }
DEF_PRIMITIVE(range_to) { (void)vm; RETURN_NUM(AS_RANGE(args[0])->to); }
DEF_PRIMITIVE(range_min)
{
  (void)vm;
  ObjRange* r = AS_RANGE(args[0]);
  /* The order of the ends does not matter: 5..1 has min 1 and max 5. */
  RETURN_NUM(fmin(r->from, r->to));
}
DEF_PRIMITIVE(range_max)
{
  (void)vm;
  ObjRange* r = AS_RANGE(args[0]);
  RETURN_NUM(fmax(r->from, r->to));
}
DEF_PRIMITIVE(range_isInclusive) { (void)vm; RETURN_BOOL(AS_RANGE(args[0])->isInclusive); }

DEF_PRIMITIVE(range_iterate)
{
  ObjRange* range = AS_RANGE(args[0]);
  /* An exclusive range whose ends meet, such as 2...2, yields nothing. */
  if (range->from == range->to && !range->isInclusive) RETURN_FALSE;
  if (IS_NULL(args[1])) RETURN_NUM(range->from);
  /* Any number is accepted as an iterator, not only an integer. */
  if (!validateNum(vm, args[1], "Iterator")) return false;
  double iterator = AS_NUM(args[1]);
  /* The direction comes from the ends. With equal ends and an inclusive range the else branch
     runs, the iterator falls below to, and the loop ends after one value. */
  if (range->from < range->to)
  {
    iterator++;
    if (iterator > range->to) RETURN_FALSE;
  }
  else
  {
    iterator--;
    if (iterator < range->to) RETURN_FALSE;
  }
  /* For 1...3 the values are 1 and 2; 3 is refused here. For 1.5..3 they are 1.5 and 2.5, then 3.5
     is past the end. */
  if (!range->isInclusive && iterator == range->to) RETURN_FALSE;
  RETURN_NUM(iterator);
}

/* A range's iterator is its value. */
DEF_PRIMITIVE(range_iteratorValue) { (void)vm; RETURN_VAL(args[1]); }

/* The elements iterate(_) would give, without a call for each; the size is
   checked before anything is allocated. */
DEF_PRIMITIVE(range_toList)
{
  ObjRange* range = AS_RANGE(args[0]);
  double from = range->from;
  double to = range->to;
  /* An upper bound on the number of elements. 1.5..3 gives floor(1.5) + 1 = 2 (1.5, 2.5), and
     1...3 gives 3 even though only 2 are taken. */
  double span = floor(fabs(to - from)) + 1;
  /* Written as !(span <= ...) so that a NaN span from NaN or infinite ends also fails. The check
     runs before the list exists. */
  if (!(span <= 0x7fffffff) || !wrenHasRoom(vm, sizeof(Value) * (size_t)span + sizeof(ObjList)))
    RETURN_ERROR("Out of memory.");
  ObjList* list = wrenNewList(vm, 0);
  /* The list is rooted while the buffer is filled, since filling allocates. */
  wrenPushRoot(vm, (Obj*)list);
  wrenValueBufferFill(vm, &list->elements, NULL_VAL, (int)span);
  /* Filling reserves span slots; resetting count lets the loop below write into those slots one at
     a time. */
  list->elements.count = 0;
  /* An exclusive range with equal ends gives an empty list. */
  if (from != to || range->isInclusive)
  {
    double value = from;
    for (;;)
    {
      list->elements.data[list->elements.count++] = NUM_VAL(value);
      double next = from < to ? value + 1 : value - 1;
      /* Stepping past the far end stops the loop, which is how fractional ends end early. */
      if (from < to ? next > to : next < to) break;
      /* An exclusive range stops before adding its end. */
      if (!range->isInclusive && next == to) break;
      /* The reserved span is never exceeded. */
      if (list->elements.count >= (int)span) break;
      value = next;
    }
  }
  wrenPopRoot(vm);
  RETURN_OBJ(list);
}

DEF_PRIMITIVE(range_toString)
{
  ObjRange* range = AS_RANGE(args[0]);
  Value from = wrenNumToString(vm, range->from);
  /* Each converted end is rooted, because the second conversion and the formatting allocate. */
  wrenPushRoot(vm, AS_OBJ(from));
  Value to = wrenNumToString(vm, range->to);
  wrenPushRoot(vm, AS_OBJ(to));
  /* Gives "1..3" for an inclusive range and "1...3" for an exclusive one. */
  Value result = wrenStringFormat(vm, "@$@", from, range->isInclusive ? ".." : "...", to);
  wrenPopRoot(vm);
  wrenPopRoot(vm);
  RETURN_VAL(result);
}

/* ---------------- System ---------------- */

DEF_PRIMITIVE(system_clock) { (void)vm; RETURN_NUM((double)clock() / CLOCKS_PER_SEC); }

DEF_PRIMITIVE(system_gc)
{
  /* Runs a full collection at once. */
  wrenCollectGarbage(vm);
  RETURN_NULL;
}

DEF_PRIMITIVE(system_writeString)
{
  /* Output happens only when the host set writeFn; the argument is returned either way. args[1] is
     read as a C string, and the core's callers pass only strings. */
  if (vm->config.writeFn != NULL) vm->config.writeFn(vm, AS_CSTRING(args[1]));
  RETURN_VAL(args[1]);
}

/* ---------------- Meta ---------------- */

static void metaCompile(WrenVM* vm)
{
  /* Slots 1 to 3 are compile_'s arguments. The Wren wrappers have already checked that the source
     is a String. */
  const char* source = wrenGetSlotString(vm, 1);
  bool isExpression = wrenGetSlotBool(vm, 2);
  bool printErrors = wrenGetSlotBool(vm, 3);
  ObjFiber* fiber = vm->fiber;
  /* Compile in the module of the code that called the Meta method. */
  ObjFn* caller = fiber->frames[fiber->numFrames >= 2 ? fiber->numFrames - 2 : 0].closure->fn;
  /* The core module was made with a NULL name, so its code compiles with a NULL module name. */
  ObjString* module = caller->module->name;
  ObjClosure* closure = wrenCompileSource(vm, module ? module->value : NULL, source, isExpression, printErrors);
  /* Slot 0 holds the closure, or null when compiling failed. eval turns null into an abort, while
     compile and compileExpression return it. */
  if (closure == NULL)
    vm->apiStack[0] = NULL_VAL;
  else
    vm->apiStack[0] = OBJ_VAL(closure);
}

static void metaGetModuleVariables(WrenVM* vm)
{
  /* Three slots are ensured before slots 0 and 1 are used. */
  wrenEnsureSlots(vm, 3);
  /* Modules are looked up by the name value in slot 1. */
  Value moduleValue = wrenMapGet(vm->modules, vm->apiStack[1]);
  if (IS_UNDEFINED(moduleValue))
  {
    /* Null makes the Wren side abort with "Could not find a module named ...". */
    vm->apiStack[0] = NULL_VAL;
    return;
  }
  ObjModule* module = AS_MODULE(moduleValue);
  ObjList* names = wrenNewList(vm, module->variableNames.count);
  /* The list goes into slot 0 before the loop. The loop allocates nothing, it only copies the
     names in order. */
  vm->apiStack[0] = OBJ_VAL(names);
  for (int i = 0; i < names->elements.count; i++) names->elements.data[i] = OBJ_VAL(module->variableNames.data[i]);
}

/* eval compiles without printing errors and aborts if compiling fails, then calls the closure in
   the current fiber. compile and compileExpression print errors and return null instead. */
static const char* metaSource =
  "class Meta {\n"
  "  static getModuleVariables(module) {\n"
  "    if (!(module is String)) Fiber.abort(\"Module name must be a string.\")\n"
  "    var result = getModuleVariables_(module)\n"
  "    if (result != null) return result\n"
  "    Fiber.abort(\"Could not find a module named '%(module)'.\")\n"
  "  }\n"
  "  static eval(source) {\n"
  "    if (!(source is String)) Fiber.abort(\"Source code must be a string.\")\n"
  "    var closure = compile_(source, false, false)\n"
  "    if (closure == null) Fiber.abort(\"Could not compile source code.\")\n"
  "    closure.call()\n"
  "  }\n"
  "  static compileExpression(source) {\n"
  "    if (!(source is String)) Fiber.abort(\"Source code must be a string.\")\n"
  "    return compile_(source, true, true)\n"
  "  }\n"
  "  static compile(source) {\n"
  "    if (!(source is String)) Fiber.abort(\"Source code must be a string.\")\n"
  "    return compile_(source, false, true)\n"
  "  }\n"
  "  foreign static compile_(source, isExpression, printErrors)\n"
  "  foreign static getModuleVariables_(module)\n"
  "}\n";

/* Returns the Meta class source above. */
const char* wrenMetaSource(void) { return metaSource; }

WrenForeignMethodFn wrenMetaBindForeignMethod(WrenVM* vm, const char* className, bool isStatic,
                                              const char* signature)
{
  (void)vm;
  /* Only static methods of the class named Meta are bound; every other request gets NULL. */
  if (strcmp(className, "Meta") != 0 || !isStatic) return NULL;
  if (strcmp(signature, "compile_(_,_,_)") == 0) return metaCompile;
  if (strcmp(signature, "getModuleVariables_(_)") == 0) return metaGetModuleVariables;
  return NULL;
}

/* ---------------- the Wren part of the core ---------------- */

static const char* coreSource =
  "class Bool {}\n"
  "class Fiber {}\n"
  "class Fn {}\n"
  "class Null {}\n"
  "class Num {}\n"
  "\n"
  "class Sequence {\n"
  "  all(f) {\n"
  "    var result = true\n"
  "    for (element in this) {\n"
  "      result = f.call(element)\n"
  "      if (!result) return result\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "  any(f) {\n"
  "    var result = false\n"
  "    for (element in this) {\n"
  "      result = f.call(element)\n"
  "      if (result) return result\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "  contains(element) {\n"
  "    for (item in this) {\n"
  "      if (element == item) return true\n"
  "    }\n"
  "    return false\n"
  "  }\n"
  "  count {\n"
  "    var result = 0\n"
  "    for (element in this) {\n"
  "      result = result + 1\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "  count(f) {\n"
  "    var result = 0\n"
  "    for (element in this) {\n"
  "      if (f.call(element)) result = result + 1\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "  each(f) {\n"
  "    for (element in this) {\n"
  "      f.call(element)\n"
  "    }\n"
  "  }\n"
  "  isEmpty { iterate(null) ? false : true }\n"
  "  map(transformation) { MapSequence.new(this, transformation) }\n"
  "  skip(count) {\n"
  "    if (!(count is Num) || !count.isInteger || count < 0) {\n"
  "      Fiber.abort(\"Count must be a non-negative integer.\")\n"
  "    }\n"
  "    return SkipSequence.new(this, count)\n"
  "  }\n"
  "  take(count) {\n"
  "    if (!(count is Num) || !count.isInteger || count < 0) {\n"
  "      Fiber.abort(\"Count must be a non-negative integer.\")\n"
  "    }\n"
  "    return TakeSequence.new(this, count)\n"
  "  }\n"
  "  where(predicate) { WhereSequence.new(this, predicate) }\n"
  "  reduce(acc, f) {\n"
  "    for (element in this) {\n"
  "      acc = f.call(acc, element)\n"
  "    }\n"
  "    return acc\n"
  "  }\n"
  "  reduce(f) {\n"
  "    var iter = iterate(null)\n"
  "    if (!iter) Fiber.abort(\"Can't reduce an empty sequence.\")\n"
  "    var result = iteratorValue(iter)\n"
  "    while (iter = iterate(iter)) {\n"
  "      result = f.call(result, iteratorValue(iter))\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "  join() { join(\"\") }\n"
  "  join(sep) {\n"
  "    var parts = []\n"
  "    for (element in this) {\n"
  "      if (parts.count == 1 && !(sep is String)) Fiber.abort(\"Right operand must be a string.\")\n"
  "      parts.add(element.toString)\n"
  "    }\n"
  "    return String.joinList_(parts, sep)\n"
  "  }\n"
  "  toList {\n"
  "    var result = List.new()\n"
  "    for (element in this) {\n"
  "      result.add(element)\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "}\n"
  "\n"
  "class MapSequence is Sequence {\n"
  "  construct new(sequence, fn) {\n"
  "    _sequence = sequence\n"
  "    _fn = fn\n"
  "  }\n"
  "  iterate(iterator) { _sequence.iterate(iterator) }\n"
  "  iteratorValue(iterator) { _fn.call(_sequence.iteratorValue(iterator)) }\n"
  "}\n"
  "\n"
  "class SkipSequence is Sequence {\n"
  "  construct new(sequence, count) {\n"
  "    _sequence = sequence\n"
  "    _count = count\n"
  "  }\n"
  "  iterate(iterator) {\n"
  "    if (iterator) {\n"
  "      return _sequence.iterate(iterator)\n"
  "    } else {\n"
  "      iterator = _sequence.iterate(iterator)\n"
  "      var count = _count\n"
  "      while (count > 0 && iterator) {\n"
  "        iterator = _sequence.iterate(iterator)\n"
  "        count = count - 1\n"
  "      }\n"
  "      return iterator\n"
  "    }\n"
  "  }\n"
  "  iteratorValue(iterator) { _sequence.iteratorValue(iterator) }\n"
  "}\n"
  "\n"
  "class TakeSequence is Sequence {\n"
  "  construct new(sequence, count) {\n"
  "    _sequence = sequence\n"
  "    _count = count\n"
  "  }\n"
  "  iterate(iterator) {\n"
  "    if (!iterator) _taken = 1 else _taken = _taken + 1\n"
  "    return _taken > _count ? null : _sequence.iterate(iterator)\n"
  "  }\n"
  "  iteratorValue(iterator) { _sequence.iteratorValue(iterator) }\n"
  "}\n"
  "\n"
  "class WhereSequence is Sequence {\n"
  "  construct new(sequence, fn) {\n"
  "    _sequence = sequence\n"
  "    _fn = fn\n"
  "  }\n"
  "  iterate(iterator) {\n"
  "    while (iterator = _sequence.iterate(iterator)) {\n"
  "      if (_fn.call(_sequence.iteratorValue(iterator))) break\n"
  "    }\n"
  "    return iterator\n"
  "  }\n"
  "  iteratorValue(iterator) { _sequence.iteratorValue(iterator) }\n"
  "}\n"
  "\n"
  "class String is Sequence {\n"
  "  bytes { StringByteSequence.new(this) }\n"
  "  codePoints { StringCodePointSequence.new(this) }\n"
  "  replace(from, to) {\n"
  "    if (!(from is String) || from.isEmpty) {\n"
  "      Fiber.abort(\"From must be a non-empty string.\")\n"
  "    } else if (!(to is String)) {\n"
  "      Fiber.abort(\"To must be a string.\")\n"
  "    }\n"
  "    var parts = []\n"
  "    var last = 0\n"
  "    var index = 0\n"
  "    var fromSize = from.byteCount_\n"
  "    var size = byteCount_\n"
  "    while (last < size && (index = indexOf(from, last)) != -1) {\n"
  "      parts.add(this[last...index])\n"
  "      parts.add(to)\n"
  "      last = index + fromSize\n"
  "    }\n"
  "    if (last < size) parts.add(this[last..-1])\n"
  "    return String.joinList_(parts, \"\")\n"
  "  }\n"
  "  trim() { trim_(\"\\t\\r\\n \", true, true) }\n"
  "  trim(chars) { trim_(chars, true, true) }\n"
  "  trimEnd() { trim_(\"\\t\\r\\n \", false, true) }\n"
  "  trimEnd(chars) { trim_(chars, false, true) }\n"
  "  trimStart() { trim_(\"\\t\\r\\n \", true, false) }\n"
  "  trimStart(chars) { trim_(chars, true, false) }\n"
  "  trim_(chars, trimStart, trimEnd) {\n"
  "    if (!(chars is String)) {\n"
  "      Fiber.abort(\"Characters must be a string.\")\n"
  "    }\n"
  "    var codePoints = chars.codePoints.toList\n"
  "    var start\n"
  "    if (trimStart) {\n"
  "      while (start = iterate(start)) {\n"
  "        if (!codePoints.contains(codePointAt_(start))) break\n"
  "      }\n"
  "      if (start == false) return \"\"\n"
  "    } else {\n"
  "      start = 0\n"
  "    }\n"
  "    var end\n"
  "    if (trimEnd) {\n"
  "      end = byteCount_ - 1\n"
  "      while (end >= start) {\n"
  "        var lead = end\n"
  "        while (lead > start && (byteAt_(lead) & 0xc0) == 0x80) lead = lead - 1\n"
  "        if (!codePoints.contains(codePointAt_(lead))) break\n"
  "        end = lead - 1\n"
  "      }\n"
  "      if (end < start) return \"\"\n"
  "    } else {\n"
  "      end = -1\n"
  "    }\n"
  "    return this[start..end]\n"
  "  }\n"
  "  *(count) {\n"
  "    if (!(count is Num) || !count.isInteger || count < 0) {\n"
  "      Fiber.abort(\"Count must be a non-negative integer.\")\n"
  "    }\n"
  "    var parts = []\n"
  "    for (i in 0...count) {\n"
  "      parts.add(this)\n"
  "    }\n"
  "    return String.joinList_(parts, \"\")\n"
  "  }\n"
  "}\n"
  "\n"
  "class StringByteSequence is Sequence {\n"
  "  construct new(string) {\n"
  "    _string = string\n"
  "  }\n"
  "  [index] { _string.byteAt_(index) }\n"
  "  iterate(iterator) { _string.iterateByte_(iterator) }\n"
  "  iteratorValue(iterator) { _string.byteAt_(iterator) }\n"
  "  count { _string.byteCount_ }\n"
  "}\n"
  "\n"
  "class StringCodePointSequence is Sequence {\n"
  "  construct new(string) {\n"
  "    _string = string\n"
  "  }\n"
  "  [index] { _string.codePointAt_(index) }\n"
  "  iterate(iterator) { _string.iterate(iterator) }\n"
  "  iteratorValue(iterator) { _string.codePointAt_(iterator) }\n"
  "  count { _string.count }\n"
  "}\n"
  "\n"
  "class List is Sequence {\n"
  "  addAll(other) {\n"
  "    for (element in other) {\n"
  "      add(element)\n"
  "    }\n"
  "    return other\n"
  "  }\n"
  "  sort() { sort {|low, high| low < high } }\n"
  "  sort(comparer) {\n"
  "    if (!(comparer is Fn)) {\n"
  "      Fiber.abort(\"Comparer must be a function.\")\n"
  "    }\n"
  "    quicksort_(0, count - 1, comparer)\n"
  "    return this\n"
  "  }\n"
  "  quicksort_(lo, hi, comparer) {\n"
  "    while (lo < hi) {\n"
  "      var mid = ((lo + hi) / 2).floor\n"
  "      swap(mid, hi)\n"
  "      var pivot = this[hi]\n"
  "      var i = lo - 1\n"
  "      var j = lo\n"
  "      while (j < hi) {\n"
  "        if (comparer.call(this[j], pivot)) {\n"
  "          i = i + 1\n"
  "          swap(i, j)\n"
  "        }\n"
  "        j = j + 1\n"
  "      }\n"
  "      swap(i + 1, hi)\n"
  "      var p = i + 1\n"
  "      if (p - lo < hi - p) {\n"
  "        quicksort_(lo, p - 1, comparer)\n"
  "        lo = p + 1\n"
  "      } else {\n"
  "        quicksort_(p + 1, hi, comparer)\n"
  "        hi = p - 1\n"
  "      }\n"
  "    }\n"
  "  }\n"
  "  toString { \"[%(join(\", \"))]\" }\n"
  "  +(other) {\n"
  "    var result = this[0..-1]\n"
  "    for (element in other) {\n"
  "      result.add(element)\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "  *(count) {\n"
  "    if (!(count is Num) || !count.isInteger || count < 0) {\n"
  "      Fiber.abort(\"Count must be a non-negative integer.\")\n"
  "    }\n"
  "    var result = []\n"
  "    for (i in 0...count) {\n"
  "      result.addAll(this)\n"
  "    }\n"
  "    return result\n"
  "  }\n"
  "}\n"
  "\n"
  "class Map is Sequence {\n"
  "  keys { MapKeySequence.new(this) }\n"
  "  values { MapValueSequence.new(this) }\n"
  "  toString {\n"
  "    var first = true\n"
  "    var result = \"{\"\n"
  "    for (key in keys) {\n"
  "      if (!first) result = result + \", \"\n"
  "      first = false\n"
  "      result = result + \"%(key): %(this[key])\"\n"
  "    }\n"
  "    return result + \"}\"\n"
  "  }\n"
  "  iteratorValue(iterator) {\n"
  "    return MapEntry.new(keyIteratorValue_(iterator), valueIteratorValue_(iterator))\n"
  "  }\n"
  "}\n"
  "\n"
  "class MapEntry {\n"
  "  construct new(key, value) {\n"
  "    _key = key\n"
  "    _value = value\n"
  "  }\n"
  "  key { _key }\n"
  "  value { _value }\n"
  "  toString { \"%(_key): %(_value)\" }\n"
  "}\n"
  "\n"
  "class MapKeySequence is Sequence {\n"
  "  construct new(map) {\n"
  "    _map = map\n"
  "  }\n"
  "  iterate(n) { _map.iterate(n) }\n"
  "  iteratorValue(iterator) { _map.keyIteratorValue_(iterator) }\n"
  "}\n"
  "\n"
  "class MapValueSequence is Sequence {\n"
  "  construct new(map) {\n"
  "    _map = map\n"
  "  }\n"
  "  iterate(n) { _map.iterate(n) }\n"
  "  iteratorValue(iterator) { _map.valueIteratorValue_(iterator) }\n"
  "}\n"
  "\n"
  "class Range is Sequence {}\n"
  "\n"
  "class System {\n"
  "  static print() {\n"
  "    writeString_(\"\\n\")\n"
  "  }\n"
  "  static print(obj) {\n"
  "    writeObject_(obj)\n"
  "    writeString_(\"\\n\")\n"
  "    return obj\n"
  "  }\n"
  "  static printAll(sequence) {\n"
  "    for (object in sequence) writeObject_(object)\n"
  "    writeString_(\"\\n\")\n"
  "  }\n"
  "  static write(obj) {\n"
  "    writeObject_(obj)\n"
  "    return obj\n"
  "  }\n"
  "  static writeAll(sequence) {\n"
  "    for (object in sequence) writeObject_(object)\n"
  "  }\n"
  "  static writeObject_(obj) {\n"
  "    var string = obj.toString\n"
  "    if (string is String) {\n"
  "      writeString_(string)\n"
  "    } else {\n"
  "      writeString_(\"[invalid toString]\")\n"
  "    }\n"
  "  }\n"
  "}\n"
  "\n"
  "class ClassAttributes {\n"
  "  self { _attributes }\n"
  "  methods { _methods }\n"
  "  construct new(attributes, methods) {\n"
  "    _attributes = attributes\n"
  "    _methods = methods\n"
  "  }\n"
  "  toString { \"attributes:%(_attributes) methods:%(_methods)\" }\n"
  "}\n";

static ObjClass* defineClass(WrenVM* vm, ObjModule* module, const char* name)
{
  /* The name and then the class are rooted while the next allocations run. */
  ObjString* nameString = AS_STRING(wrenNewString(vm, name));
  wrenPushRoot(vm, (Obj*)nameString);
  /* The class is made with 0 fields. */
  ObjClass* classObj = wrenNewSingleClass(vm, 0, nameString);
  wrenPushRoot(vm, (Obj*)classObj);
  /* The class becomes a module variable under its own name. */
  wrenDefineVariable(vm, module, name, nameString->length, OBJ_VAL(classObj), NULL);
  wrenPopRoot(vm);
  wrenPopRoot(vm);
  return classObj;
}

static ObjClass* findClass(WrenVM* vm, ObjModule* module, const char* name)
{
  /* No type check: each name looked up must already be declared as a class, as coreSource does for
     every name used below. */
  return AS_CLASS(wrenFindVariable(vm, module, name));
}

void wrenInitializeCore(WrenVM* vm)
{
  /* Modules are kept in a map, and the core module is stored in it under the null key. */
  vm->modules = wrenNewMap(vm);
  ObjModule* coreModule = wrenNewModule(vm, NULL);
  wrenPushRoot(vm, (Obj*)coreModule);
  wrenMapSet(vm, vm->modules, NULL_VAL, OBJ_VAL(coreModule));
  wrenPopRoot(vm);

  static const char* numOps[] = {"+(_)", "-(_)", "*(_)", "/(_)", "<(_)", ">(_)", "<=(_)", ">=(_)", "==(_)", "!=(_)",
                                 "iterate(_)", "iteratorValue(_)"};
  /* Each signature is ensured in array order, before any primitive below is bound. The loop bound
     requires the array to hold at least SYMBOL_ITERATOR_VALUE + 1 entries. */
  for (int i = 0; i <= SYMBOL_ITERATOR_VALUE; i++)
    wrenSymbolTableEnsure(vm, &vm->methodNames, numOps[i], strlen(numOps[i]));

  /* Object comes first and has no superclass. */
  vm->objectClass = defineClass(vm, coreModule, "Object");
  PRIMITIVE(vm->objectClass, "!", object_not);
  PRIMITIVE(vm->objectClass, "==(_)", object_eqeq);
  PRIMITIVE(vm->objectClass, "!=(_)", object_bangeq);
  PRIMITIVE(vm->objectClass, "is(_)", object_is);
  PRIMITIVE(vm->objectClass, "toString", object_toString);
  PRIMITIVE(vm->objectClass, "type", object_type);

  vm->classClass = defineClass(vm, coreModule, "Class");
  /* Class inherits from Object, so its instances, the classes themselves, get Object's methods
     too. */
  wrenBindSuperclass(vm, vm->classClass, vm->objectClass);
  PRIMITIVE(vm->classClass, "name", class_name);
  PRIMITIVE(vm->classClass, "supertype", class_supertype);
  PRIMITIVE(vm->classClass, "toString", class_toString);
  PRIMITIVE(vm->classClass, "attributes", class_attributes);

  ObjClass* objectMetaclass = defineClass(vm, coreModule, "Object metaclass");
  /* Object's class is its own metaclass, whose class is Class, and Class is its own class. Because
     the metaclass inherits Class, Object itself answers name and toString. */
  vm->objectClass->obj.classObj = objectMetaclass;
  objectMetaclass->obj.classObj = vm->classClass;
  vm->classClass->obj.classObj = vm->classClass;
  wrenBindSuperclass(vm, objectMetaclass, vm->classClass);
  /* Static methods live on the metaclass, which is why same(_,_) is bound there. */
  PRIMITIVE(objectMetaclass, "same(_,_)", object_same);

  /* The rest of the core classes are declared in Wren. */
  ObjFn* fn = wrenCompile(vm, coreModule, coreSource, false, true);
  /* If the core source does not compile, abort() ends the process; the function does not return. */
  if (fn == NULL) abort();
  /* Each new object is rooted while the next one is made from it. */
  wrenPushRoot(vm, (Obj*)fn);
  ObjClosure* closure = wrenNewClosure(vm, fn);
  wrenPopRoot(vm);
  wrenPushRoot(vm, (Obj*)closure);
  ObjFiber* fiber = wrenNewFiber(vm, closure);
  wrenPopRoot(vm);
  /* Core classes must exist before running it: bind what we can first. */
  vm->fnClass = NULL;
  /* Running the core source declares Bool, Fiber, Fn, Null, Num, String, List, Map, Range, System
     and the rest, with their Wren methods. The primitives are bound onto those classes afterwards. */
  wrenRunFiberToEnd(vm, fiber);
  /* No fiber stays current once the core has run. */
  vm->fiber = NULL;

  vm->boolClass = findClass(vm, coreModule, "Bool");
  PRIMITIVE(vm->boolClass, "toString", bool_toString);
  PRIMITIVE(vm->boolClass, "!", bool_not);

  vm->fiberClass = findClass(vm, coreModule, "Fiber");
  /* Static methods go on the class's metaclass (obj.classObj), and instance methods on the class
     itself. */
  PRIMITIVE(vm->fiberClass->obj.classObj, "new(_)", fiber_new);
  PRIMITIVE(vm->fiberClass->obj.classObj, "abort(_)", fiber_abort);
  PRIMITIVE(vm->fiberClass->obj.classObj, "current", fiber_current);
  PRIMITIVE(vm->fiberClass->obj.classObj, "suspend()", fiber_suspend);
  /* yield, call and isDone use their own method types in place of METHOD_PRIMITIVE, but still
     point at the C functions above. */
  bindPrimitive(vm, vm->fiberClass->obj.classObj, "yield()", prim_fiber_yield, METHOD_FIBER_YIELD);
  bindPrimitive(vm, vm->fiberClass->obj.classObj, "yield(_)", prim_fiber_yield1, METHOD_FIBER_YIELD);
  bindPrimitive(vm, vm->fiberClass, "call()", prim_fiber_call, METHOD_FIBER_CALL);
  bindPrimitive(vm, vm->fiberClass, "call(_)", prim_fiber_call1, METHOD_FIBER_CALL);
  PRIMITIVE(vm->fiberClass, "error", fiber_error);
  bindPrimitive(vm, vm->fiberClass, "isDone", prim_fiber_isDone, METHOD_FIBER_IS_DONE);
  PRIMITIVE(vm->fiberClass, "transfer()", fiber_transfer);
  PRIMITIVE(vm->fiberClass, "transfer(_)", fiber_transfer1);
  PRIMITIVE(vm->fiberClass, "transferError(_)", fiber_transferError);
  PRIMITIVE(vm->fiberClass, "try()", fiber_try);
  PRIMITIVE(vm->fiberClass, "try(_)", fiber_try1);

  vm->fnClass = findClass(vm, coreModule, "Fn");
  PRIMITIVE(vm->fnClass->obj.classObj, "new(_)", fn_new);
  PRIMITIVE(vm->fnClass, "arity", fn_arity);
  PRIMITIVE(vm->fnClass, "toString", fn_toString);
  /* call with 0 to 16 arguments is bound as METHOD_FUNCTION_CALL. A call with more arguments finds
     no method. */
  functionCall(vm, vm->fnClass, "call()");
  functionCall(vm, vm->fnClass, "call(_)");
  functionCall(vm, vm->fnClass, "call(_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_,_,_,_,_,_)");
  functionCall(vm, vm->fnClass, "call(_,_,_,_,_,_,_,_,_,_,_,_,_,_,_,_)");

  vm->nullClass = findClass(vm, coreModule, "Null");
  PRIMITIVE(vm->nullClass, "!", null_not);
  PRIMITIVE(vm->nullClass, "toString", null_toString);

  vm->numClass = findClass(vm, coreModule, "Num");
  ObjClass* numMeta = vm->numClass->obj.classObj;
  PRIMITIVE(numMeta, "fromString(_)", num_fromString);
  PRIMITIVE(numMeta, "infinity", num_infinity);
  PRIMITIVE(numMeta, "nan", num_nan);
  PRIMITIVE(numMeta, "pi", num_pi);
  PRIMITIVE(numMeta, "tau", num_tau);
  PRIMITIVE(numMeta, "largest", num_largest);
  PRIMITIVE(numMeta, "smallest", num_smallest);
  PRIMITIVE(numMeta, "maxSafeInteger", num_maxSafeInteger);
  PRIMITIVE(numMeta, "minSafeInteger", num_minSafeInteger);
  ObjClass* num = vm->numClass;
  PRIMITIVE(num, "-(_)", num_minus);
  PRIMITIVE(num, "+(_)", num_plus);
  PRIMITIVE(num, "*(_)", num_multiply);
  PRIMITIVE(num, "/(_)", num_divide);
  PRIMITIVE(num, "<(_)", num_lt);
  PRIMITIVE(num, ">(_)", num_gt);
  PRIMITIVE(num, "<=(_)", num_lte);
  PRIMITIVE(num, ">=(_)", num_gte);
  PRIMITIVE(num, "&(_)", num_bitwiseAnd);
  PRIMITIVE(num, "|(_)", num_bitwiseOr);
  PRIMITIVE(num, "^(_)", num_bitwiseXor);
  PRIMITIVE(num, "<<(_)", num_bitwiseLeftShift);
  PRIMITIVE(num, ">>(_)", num_bitwiseRightShift);
  PRIMITIVE(num, "%(_)", num_mod);
  PRIMITIVE(num, "==(_)", num_eqeq);
  PRIMITIVE(num, "!=(_)", num_bangeq);
  PRIMITIVE(num, "~", num_bitwiseNot);
  PRIMITIVE(num, "-", num_negate);
  PRIMITIVE(num, "..(_)", num_dotDot);
  PRIMITIVE(num, "...(_)", num_dotDotDot);
  PRIMITIVE(num, "abs", num_abs);
  PRIMITIVE(num, "acos", num_acos);
  PRIMITIVE(num, "asin", num_asin);
  PRIMITIVE(num, "atan", num_atan);
  PRIMITIVE(num, "atan(_)", num_atan2);
  PRIMITIVE(num, "cbrt", num_cbrt);
  PRIMITIVE(num, "ceil", num_ceil);
  PRIMITIVE(num, "cos", num_cos);
  PRIMITIVE(num, "floor", num_floor);
  PRIMITIVE(num, "fraction", num_fraction);
  PRIMITIVE(num, "isInfinity", num_isInfinity);
  PRIMITIVE(num, "isInteger", num_isInteger);
  PRIMITIVE(num, "isNan", num_isNan);
  PRIMITIVE(num, "log", num_log);
  PRIMITIVE(num, "log2", num_log2);
  PRIMITIVE(num, "exp", num_exp);
  PRIMITIVE(num, "min(_)", num_min);
  PRIMITIVE(num, "max(_)", num_max);
  PRIMITIVE(num, "clamp(_,_)", num_clamp);
  PRIMITIVE(num, "pow(_)", num_pow);
  PRIMITIVE(num, "round", num_round);
  PRIMITIVE(num, "sign", num_sign);
  PRIMITIVE(num, "sin", num_sin);
  PRIMITIVE(num, "sqrt", num_sqrt);
  PRIMITIVE(num, "tan", num_tan);
  PRIMITIVE(num, "toString", num_toString);
  PRIMITIVE(num, "truncate", num_truncate);

  vm->stringClass = findClass(vm, coreModule, "String");
  ObjClass* stringMeta = vm->stringClass->obj.classObj;
  PRIMITIVE(stringMeta, "fromCodePoint(_)", string_fromCodePoint);
  PRIMITIVE(stringMeta, "fromByte(_)", string_fromByte);
  /* Sequence.join, String.replace and String's * all build their result through joinList_. */
  PRIMITIVE(stringMeta, "joinList_(_,_)", string_joinList);
  ObjClass* str = vm->stringClass;
  PRIMITIVE(str, "+(_)", string_plus);
  /* There is one interpolate_ signature per argument count, all bound to prim_string_interpolate,
     which reads its count from the stack. */
  for (int parts = 1; parts <= MAX_PARAMETERS; parts++)
  {
    char signature[INTERPOLATE_SIGNATURE_MAX];
    interpolateSignature(signature, parts);
    bindPrimitive(vm, str, signature, prim_string_interpolate, METHOD_PRIMITIVE);
  }
  PRIMITIVE(str, "[_]", string_subscript);
  PRIMITIVE(str, "byteAt_(_)", string_byteAt);
  PRIMITIVE(str, "byteCount_", string_byteCount);
  /* byteCount and byteCount_ share one primitive; the core source uses the underscored name. */
  PRIMITIVE(str, "byteCount", string_byteCount);
  PRIMITIVE(str, "codePointAt_(_)", string_codePointAt);
  PRIMITIVE(str, "contains(_)", string_contains);
  PRIMITIVE(str, "count", string_count);
  PRIMITIVE(str, "endsWith(_)", string_endsWith);
  PRIMITIVE(str, "indexOf(_)", string_indexOf1);
  PRIMITIVE(str, "indexOf(_,_)", string_indexOf2);
  /* String's iterate(_) also drives its codePoints sequence, which is why the two step the same
     way. */
  PRIMITIVE(str, "iterate(_)", string_iterate);
  PRIMITIVE(str, "iterateByte_(_)", string_iterateByte);
  PRIMITIVE(str, "iteratorValue(_)", string_iteratorValue);
  PRIMITIVE(str, "startsWith(_)", string_startsWith);
  PRIMITIVE(str, "split(_)", string_split);
  PRIMITIVE(str, "toString", string_toString);

  vm->listClass = findClass(vm, coreModule, "List");
  PRIMITIVE(vm->listClass->obj.classObj, "filled(_,_)", list_filled);
  PRIMITIVE(vm->listClass->obj.classObj, "new()", list_new);
  ObjClass* list = vm->listClass;
  PRIMITIVE(list, "[_]", list_subscript);
  PRIMITIVE(list, "[_]=(_)", list_subscriptSetter);
  PRIMITIVE(list, "add(_)", list_add);
  PRIMITIVE(list, "addCore_(_)", list_addCore);
  PRIMITIVE(list, "clear()", list_clear);
  PRIMITIVE(list, "count", list_count);
  PRIMITIVE(list, "insert(_,_)", list_insert);
  PRIMITIVE(list, "iterate(_)", list_iterate);
  PRIMITIVE(list, "iteratorValue(_)", list_iteratorValue);
  PRIMITIVE(list, "removeAt(_)", list_removeAt);
  PRIMITIVE(list, "remove(_)", list_removeValue);
  PRIMITIVE(list, "indexOf(_)", list_indexOf);
  PRIMITIVE(list, "swap(_,_)", list_swap);

  vm->mapClass = findClass(vm, coreModule, "Map");
  PRIMITIVE(vm->mapClass->obj.classObj, "new()", map_new);
  ObjClass* map = vm->mapClass;
  PRIMITIVE(map, "[_]", map_subscript);
  PRIMITIVE(map, "[_]=(_)", map_subscriptSetter);
  PRIMITIVE(map, "addCore_(_,_)", map_addCore);
  PRIMITIVE(map, "clear()", map_clear);
  PRIMITIVE(map, "containsKey(_)", map_containsKey);
  PRIMITIVE(map, "count", map_count);
  PRIMITIVE(map, "remove(_)", map_remove);
  PRIMITIVE(map, "iterate(_)", map_iterate);
  PRIMITIVE(map, "keyIteratorValue_(_)", map_keyIteratorValue);
  PRIMITIVE(map, "valueIteratorValue_(_)", map_valueIteratorValue);

  vm->rangeClass = findClass(vm, coreModule, "Range");
  ObjClass* range = vm->rangeClass;
  PRIMITIVE(range, "from", range_from);
  PRIMITIVE(range, "to", range_to);
  PRIMITIVE(range, "min", range_min);
  PRIMITIVE(range, "max", range_max);
  PRIMITIVE(range, "isInclusive", range_isInclusive);
  PRIMITIVE(range, "iterate(_)", range_iterate);
  PRIMITIVE(range, "iteratorValue(_)", range_iteratorValue);
  PRIMITIVE(range, "toString", range_toString);
  PRIMITIVE(range, "toList", range_toList);

  /* System is looked up only to bind its statics; the VM keeps no field for it. */
  ObjClass* system = findClass(vm, coreModule, "System");
  PRIMITIVE(system->obj.classObj, "clock", system_clock);
  PRIMITIVE(system->obj.classObj, "gc()", system_gc);
  PRIMITIVE(system->obj.classObj, "writeString_(_)", system_writeString);

  /* Objects made before their classes existed get their class now. */
  for (Obj* obj = vm->first; obj != NULL; obj = obj->next)
  {
    /* Walks every object on vm->first, such as names, the core function, its closure and its
       fiber, and gives each the class that exists now. Objects of other types are left as they
       are. */
    if (obj->type == OBJ_STRING) obj->classObj = vm->stringClass;
    else if (obj->type == OBJ_FN || obj->type == OBJ_CLOSURE) obj->classObj = vm->fnClass;
    else if (obj->type == OBJ_FIBER) obj->classObj = vm->fiberClass;
    else if (obj->type == OBJ_LIST) obj->classObj = vm->listClass;
    else if (obj->type == OBJ_MAP) obj->classObj = vm->mapClass;
    else if (obj->type == OBJ_RANGE) obj->classObj = vm->rangeClass;
  }
}
