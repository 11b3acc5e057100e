#ifndef wren_h
#define wren_h

/*
 * Public embedding interface of the Wren 0.4 virtual machine.
 *
 * The VM is a self-contained C library. A host creates a VM from a
 * WrenConfiguration, runs code with wrenInterpret, calls into Wren with
 * call handles and wrenCall, and exchanges values with Wren through a
 * numbered array of "slots".
 *
 * Extension beyond Wren 0.4: wrenCall may be used from inside a foreign
 * method. Such a call runs on a fiber of its own; the calling foreign
 * method's slots are restored when it returns, and a runtime error in the
 * nested call is reported and ends only that call (its result is
 * WREN_RESULT_RUNTIME_ERROR).
 *
 * Garbage collector stress mode: when the environment variable
 * WREN_GC_STRESS is set to a non-empty value other than "0" at the time a
 * VM is created, or when the library is compiled with WREN_DEBUG_GC_STRESS
 * defined to 1, that VM runs a full collection before every allocation.
 */

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WREN_VERSION_MAJOR 0
#define WREN_VERSION_MINOR 4
#define WREN_VERSION_PATCH 0

#define WREN_VERSION_STRING "0.4.0"

#define WREN_VERSION_NUMBER (WREN_VERSION_MAJOR * 1000000 + \
                             WREN_VERSION_MINOR * 1000 + \
                             WREN_VERSION_PATCH)

#ifndef WREN_API
#define WREN_API
#endif

/* A single virtual machine for executing Wren code. Independent VMs share
   no state. */
typedef struct WrenVM WrenVM;

/* A handle to a Wren object. Keeps the object alive (it is a GC root)
   until released with wrenReleaseHandle. */
typedef struct WrenHandle WrenHandle;

/* Allocates, grows, shrinks or frees memory. newSize 0 frees memory and
   must return NULL; memory NULL allocates. */
typedef void* (*WrenReallocateFn)(void* memory, size_t newSize, void* userData);

/* A foreign method: reads its receiver and arguments from slots 0..n and
   stores its result in slot 0. */
typedef void (*WrenForeignMethodFn)(WrenVM* vm);

/* Called to finalize a foreign object when the GC frees it. It must not
   call back into the VM. */
typedef void (*WrenFinalizerFn)(void* data);

/* Turns an import name into a canonical module name. The returned string
   is owned by the VM afterwards and freed through reallocateFn. */
typedef const char* (*WrenResolveModuleFn)(WrenVM* vm,
    const char* importer, const char* name);

struct WrenLoadModuleResult;

/* Called when the VM is done with the source of a loaded module. */
typedef void (*WrenLoadModuleCompleteFn)(WrenVM* vm, const char* name,
    struct WrenLoadModuleResult result);

/* The result of loadModuleFn. A NULL source means "not found". */
typedef struct WrenLoadModuleResult
{
  const char* source;
  WrenLoadModuleCompleteFn onComplete;
  void* userData;
} WrenLoadModuleResult;

/* Loads the source of the module [name]. */
typedef WrenLoadModuleResult (*WrenLoadModuleFn)(WrenVM* vm, const char* name);

/* Returns the C function of a foreign method, or NULL. */
typedef WrenForeignMethodFn (*WrenBindForeignMethodFn)(WrenVM* vm,
    const char* module, const char* className, bool isStatic,
    const char* signature);

/* Writes text printed by System. */
typedef void (*WrenWriteFn)(WrenVM* vm, const char* text);

typedef enum
{
  /* A syntax or resolution error detected at compile time. */
  WREN_ERROR_COMPILE,

  /* The error message for a runtime error. */
  WREN_ERROR_RUNTIME,

  /* One entry of a runtime error's stack trace. */
  WREN_ERROR_STACK_TRACE
} WrenErrorType;

/* Reports an error. For WREN_ERROR_COMPILE, module and line give the
   place; for WREN_ERROR_RUNTIME module is NULL and line -1; for
   WREN_ERROR_STACK_TRACE, module and line give the place and message is
   the name of the function. */
typedef void (*WrenErrorFn)(WrenVM* vm, WrenErrorType type,
    const char* module, int line, const char* message);

typedef struct
{
  /* Called when a foreign object is created: stores the new object with
     wrenSetSlotNewForeign in slot 0. */
  WrenForeignMethodFn allocate;

  /* Called when a foreign object is freed. May be NULL. */
  WrenFinalizerFn finalize;
} WrenForeignClassMethods;

/* Returns the allocate and finalize functions of a foreign class. */
typedef WrenForeignClassMethods (*WrenBindForeignClassFn)(
    WrenVM* vm, const char* module, const char* className);

typedef struct
{
  WrenReallocateFn reallocateFn;
  WrenResolveModuleFn resolveModuleFn;
  WrenLoadModuleFn loadModuleFn;
  WrenBindForeignMethodFn bindForeignMethodFn;
  WrenBindForeignClassFn bindForeignClassFn;
  WrenWriteFn writeFn;
  WrenErrorFn errorFn;

  /* Bytes allocated before the first collection. Default (and when 0)
     10 MiB. */
  size_t initialHeapSize;

  /* Lowest threshold for the next collection. Default (and when 0)
     1 MiB. */
  size_t minHeapSize;

  /* After a collection the next one is at live size * (100 + this) / 100.
     Default (and when 0) 50. */
  int heapGrowthPercent;

  /* Arbitrary host data, see wrenGetUserData. */
  void* userData;
} WrenConfiguration;

typedef enum
{
  WREN_RESULT_SUCCESS,
  WREN_RESULT_COMPILE_ERROR,
  WREN_RESULT_RUNTIME_ERROR
} WrenInterpretResult;

/* The type of an object stored in a slot. */
typedef enum
{
  WREN_TYPE_BOOL,
  WREN_TYPE_NUM,
  WREN_TYPE_FOREIGN,
  WREN_TYPE_LIST,
  WREN_TYPE_MAP,
  WREN_TYPE_NULL,
  WREN_TYPE_STRING,

  /* Any other object type. */
  WREN_TYPE_UNKNOWN
} WrenType;

/* Returns WREN_VERSION_NUMBER. */
WREN_API int wrenGetVersionNumber(void);

/* Fills [configuration] with the defaults. */
WREN_API void wrenInitConfiguration(WrenConfiguration* configuration);

/* Creates a VM. [configuration] is copied; NULL uses the defaults. */
WREN_API WrenVM* wrenNewVM(WrenConfiguration* configuration);

/* Frees the VM and everything it owns. Every handle must have been
   released first. */
WREN_API void wrenFreeVM(WrenVM* vm);

/* Runs a full garbage collection now. */
WREN_API void wrenCollectGarbage(WrenVM* vm);

/* Runs [source] in the context of [module]. */
WREN_API WrenInterpretResult wrenInterpret(WrenVM* vm, const char* module,
    const char* source);

/* Makes a handle that calls the method [signature] ("name(_,_)", "name",
   "name=(_)", "[_]", ...) on the receiver in slot 0. */
WREN_API WrenHandle* wrenMakeCallHandle(WrenVM* vm, const char* signature);

/* Calls [method] with the receiver in slot 0 and arguments in the
   following slots. The result is left in slot 0. */
WREN_API WrenInterpretResult wrenCall(WrenVM* vm, WrenHandle* method);

/* Releases a handle. */
WREN_API void wrenReleaseHandle(WrenVM* vm, WrenHandle* handle);

/* Slots. */
WREN_API int wrenGetSlotCount(WrenVM* vm);
WREN_API void wrenEnsureSlots(WrenVM* vm, int numSlots);
WREN_API WrenType wrenGetSlotType(WrenVM* vm, int slot);

WREN_API bool wrenGetSlotBool(WrenVM* vm, int slot);
/* Returns the bytes of the string in [slot]; its length in *length. */
WREN_API const char* wrenGetSlotBytes(WrenVM* vm, int slot, int* length);
WREN_API double wrenGetSlotDouble(WrenVM* vm, int slot);
/* Returns the data of the foreign object in [slot]. */
WREN_API void* wrenGetSlotForeign(WrenVM* vm, int slot);
WREN_API const char* wrenGetSlotString(WrenVM* vm, int slot);
/* Makes a handle for the value in [slot]. */
WREN_API WrenHandle* wrenGetSlotHandle(WrenVM* vm, int slot);

WREN_API void wrenSetSlotBool(WrenVM* vm, int slot, bool value);
WREN_API void wrenSetSlotBytes(WrenVM* vm, int slot, const char* bytes,
    size_t length);
WREN_API void wrenSetSlotDouble(WrenVM* vm, int slot, double value);
/* Creates a foreign object of the class in [classSlot] with [size] bytes
   of data, stores it in [slot] and returns its data. */
WREN_API void* wrenSetSlotNewForeign(WrenVM* vm, int slot, int classSlot,
    size_t size);
WREN_API void wrenSetSlotNewList(WrenVM* vm, int slot);
WREN_API void wrenSetSlotNewMap(WrenVM* vm, int slot);
WREN_API void wrenSetSlotNull(WrenVM* vm, int slot);
WREN_API void wrenSetSlotString(WrenVM* vm, int slot, const char* text);
WREN_API void wrenSetSlotHandle(WrenVM* vm, int slot, WrenHandle* handle);

/* Lists. Negative indexes count from the end. */
WREN_API int wrenGetListCount(WrenVM* vm, int slot);
WREN_API void wrenGetListElement(WrenVM* vm, int listSlot, int index,
    int elementSlot);
WREN_API void wrenSetListElement(WrenVM* vm, int listSlot, int index,
    int elementSlot);
/* Inserts; index -1 appends. */
WREN_API void wrenInsertInList(WrenVM* vm, int listSlot, int index,
    int elementSlot);

/* Maps. */
WREN_API int wrenGetMapCount(WrenVM* vm, int slot);
WREN_API bool wrenGetMapContainsKey(WrenVM* vm, int mapSlot, int keySlot);
WREN_API void wrenGetMapValue(WrenVM* vm, int mapSlot, int keySlot,
    int valueSlot);
WREN_API void wrenSetMapValue(WrenVM* vm, int mapSlot, int keySlot,
    int valueSlot);
/* Removes the key; the removed value (or null) goes to [removedValueSlot]. */
WREN_API void wrenRemoveMapValue(WrenVM* vm, int mapSlot, int keySlot,
    int removedValueSlot);

/* Loads the top-level variable [name] of [module] into [slot]. */
WREN_API void wrenGetVariable(WrenVM* vm, const char* module,
    const char* name, int slot);
WREN_API bool wrenHasVariable(WrenVM* vm, const char* module,
    const char* name);
WREN_API bool wrenHasModule(WrenVM* vm, const char* module);

/* Aborts the current fiber with the value in [slot] as its error. */
WREN_API void wrenAbortFiber(WrenVM* vm, int slot);

WREN_API void* wrenGetUserData(WrenVM* vm);
WREN_API void wrenSetUserData(WrenVM* vm, void* userData);

#ifdef __cplusplus
}
#endif

#endif
