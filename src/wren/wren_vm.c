/* The interpreter loop, module loading and the embedding API. */
#include "wren_vm.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* Serves allocation, resizing and freeing through one entry point, chosen by its arguments: a zero
   newSize frees ptr and returns NULL, a NULL ptr allocates fresh, and anything else resizes.
   userData is accepted only to match the WrenReallocateFn signature. */
static void* defaultReallocate(void* ptr, size_t newSize, void* userData)
{
  (void)userData;
  if (newSize == 0)
  {
    free(ptr);
    return NULL;
  }
  /* Most calls make a new object: malloc does that with less work. */
  if (ptr == NULL) return malloc(newSize);
  return realloc(ptr, newSize);
}

int wrenGetVersionNumber(void) { return WREN_VERSION_NUMBER; }

/* Writes a value into every field, so a host can call this first and then override only the fields
   it cares about. All callbacks start as NULL. */
void wrenInitConfiguration(WrenConfiguration* config)
{
  config->reallocateFn = defaultReallocate;
  config->resolveModuleFn = NULL;
  config->loadModuleFn = NULL;
  config->bindForeignMethodFn = NULL;
  config->bindForeignClassFn = NULL;
  config->writeFn = NULL;
  config->errorFn = NULL;
  /* The first collection is due at 1024 * 1024 * 10 = 10,485,760 bytes. The heap never targets
     less than 1 MiB, and it grows by half after each collection. */
  config->initialHeapSize = 1024 * 1024 * 10;
  config->minHeapSize = 1024 * 1024;
  config->heapGrowthPercent = 50;
  config->userData = NULL;
}

static WrenInterpretResult runInterpreter(WrenVM* vm, ObjFiber* fiber);

/* The allocator has to be chosen before the VM exists, because the VM block itself is allocated
   through it. A config without a reallocateFn falls back to defaultReallocate, while its userData
   is still passed along. */
WrenVM* wrenNewVM(WrenConfiguration* config)
{
  WrenReallocateFn reallocate = defaultReallocate;
  void* userData = NULL;
  if (config != NULL)
  {
    userData = config->userData;
    if (config->reallocateFn) reallocate = config->reallocateFn;
  }
  WrenVM* vm = (WrenVM*)reallocate(NULL, sizeof(WrenVM), userData);
  if (vm == NULL) return NULL;
  /* Zeroing the block first means every field this function does not set starts as NULL, zero or
     false. */
  memset(vm, 0, sizeof(WrenVM));
  if (config != NULL)
  {
    memcpy(&vm->config, config, sizeof(WrenConfiguration));
    /* Puts the allocator actually chosen back into the copy, so a config whose reallocateFn was
       NULL still frees and grows memory through the default later. */
    vm->config.reallocateFn = reallocate;
  }
  else
  {
    wrenInitConfiguration(&vm->config);
  }
  /* A heap setting left at zero means its default. */
  WrenConfiguration defaults;
  wrenInitConfiguration(&defaults);
  if (vm->config.initialHeapSize == 0) vm->config.initialHeapSize = defaults.initialHeapSize;
  if (vm->config.minHeapSize == 0) vm->config.minHeapSize = defaults.minHeapSize;
  /* A negative growth percent is also replaced: with -5 the VM uses the default 50. */
  if (vm->config.heapGrowthPercent <= 0) vm->config.heapGrowthPercent = defaults.heapGrowthPercent;
  /* The first collection starts once the heap reaches the initial size. */
  vm->nextGC = vm->config.initialHeapSize;
  vm->gcStress = WREN_DEBUG_GC_STRESS;
  vm->maxHeap = WREN_MAX_HEAP_BYTES;
  vm->stepLimit = 0;
  vm->steps = 0;
  const char* stress = getenv("WREN_GC_STRESS");
  /* The environment can only switch stress collection on. Any non-empty value other than "0" turns
     it on, whereas "0" or an empty value leave the compile-time WREN_DEBUG_GC_STRESS setting as it
     is. */
  if (stress != NULL && stress[0] != '\0' && strcmp(stress, "0") != 0) vm->gcStress = true;
  wrenSymbolTableInit(&vm->methodNames);
  /* This must run before any fiber runs, since SET_INTERRUPT and SAFEPOINT_DISPATCH read the table
     pointers it stores in the VM. */
  runInterpreter(vm, NULL); /* hands out its dispatch tables */
  vm->gcBusy = true; /* no collections until the core exists */
  vm->modules = NULL;
  vm->gcBusy = false;
  /* The core module is built here; wrenCompileSource later copies its variables into every new
     module. */
  wrenInitializeCore(vm);
  return vm;
}

/* Frees every object by walking the list that vm->first heads, saving next before each object is
   freed. It then frees the pools, the gray stack, the handles and the method names, and the VM
   block comes last because each earlier step still reads vm->config. */
void wrenFreeVM(WrenVM* vm)
{
  Obj* obj = vm->first;
  /* Set before any freeing starts, so that no collection begins while objects are being torn down. */
  vm->gcBusy = true;
  while (obj != NULL)
  {
    Obj* next = obj->next;
    wrenFreeObj(vm, obj);
    obj = next;
  }
  wrenFreeFiberPool(vm);
  wrenFreeSmallBlocks(vm);
  /* The gray stack is released by asking the configured allocator for size zero, the same way
     DEALLOCATE-style frees work here. */
  vm->config.reallocateFn(vm->gray, 0, vm->config.userData);
  WrenHandle* h = vm->handles;
  while (h)
  {
    WrenHandle* next = h->next;
    DEALLOCATE(vm, h);
    h = next;
  }
  wrenSymbolTableClear(vm, &vm->methodNames);
  vm->config.reallocateFn(vm, 0, vm->config.userData);
}

/* Runs the class's finalizer on the foreign object's data bytes. Nothing happens when the object
   has no class or its class has no finalizer. */
void wrenFinalizeForeign(WrenVM* vm, ObjForeign* foreign)
{
  (void)vm;
  ObjClass* c = foreign->obj.classObj;
  if (c && c->finalize) c->finalize(foreign->data);
}

/* ---------------- modules and variables ---------------- */

ObjModule* wrenGetModule(WrenVM* vm, Value name)
{
  /* Module names are keys of vm->modules; the core module is stored under NULL_VAL, as
     wrenCompileSource shows. An absent key yields undefined, which becomes NULL here. */
  Value m = wrenMapGet(vm->modules, name);
  return IS_UNDEFINED(m) ? NULL : AS_MODULE(m);
}

/* Keeps implicitLines at least as long as module->variables. Capacity starts at 16 and doubles:
   with capacity 16 and 17 variables it becomes 32. New entries are set to 0, which means the
   variable is not waiting for a definition. */
static void ensureImplicit(WrenVM* vm, ObjModule* module)
{
  if (module->implicitCapacity >= module->variables.count) return;
  int cap = module->implicitCapacity ? module->implicitCapacity : 16;
  while (cap < module->variables.count) cap *= 2;
  module->implicitLines = (int*)wrenReallocate(vm, module->implicitLines,
                                               sizeof(int) * (size_t)module->implicitCapacity,
                                               sizeof(int) * (size_t)cap);
  for (int i = module->implicitCapacity; i < cap; i++) module->implicitLines[i] = 0;
  module->implicitCapacity = cap;
}

/* Records a variable that is used before it is defined, with a null value and the line of that
   first use. Returns its symbol, or -2 when the module already holds MAX_MODULE_VARS variables.
   The value buffer grows first, so that ensureImplicit sizes implicitLines for the new index; the
   names table and the values buffer must stay in step so that a symbol indexes both. */
int wrenDeclareVariable(WrenVM* vm, ObjModule* module, const char* name, size_t length, int line)
{
  if (module->variables.count == MAX_MODULE_VARS) return -2;
  wrenValueBufferWrite(vm, &module->variables, NULL_VAL);
  ensureImplicit(vm, module);
  int symbol = wrenSymbolTableAdd(vm, &module->variableNames, name, length);
  module->implicitLines[symbol] = line > 0 ? line : 1;
  return symbol;
}

/* Results: a new name gets its symbol and is stored. A name declared earlier by
   wrenDeclareVariable has its value stored, its first-use line written to *line when line is
   non-NULL, and returns its symbol, or -3 when the name starts with a lowercase letter. A name
   already defined returns -1 and leaves the old value. A full module returns -2. */
int wrenDefineVariable(WrenVM* vm, ObjModule* module, const char* name, size_t length, Value value, int* line)
{
  if (module->variables.count == MAX_MODULE_VARS) return -2;
  /* The value is rooted because adding the name and growing the buffers may allocate and start a
     collection while the value is held only in this C local. */
  if (IS_OBJ(value)) wrenPushRoot(vm, AS_OBJ(value));
  int symbol = wrenSymbolTableFind(&module->variableNames, name, length);
  if (symbol == -1)
  {
    symbol = wrenSymbolTableAdd(vm, &module->variableNames, name, length);
    wrenValueBufferWrite(vm, &module->variables, value);
    ensureImplicit(vm, module);
    module->implicitLines[symbol] = 0;
  }
  else if (module->implicitLines[symbol] != 0)
  {
    if (line) *line = module->implicitLines[symbol];
    module->implicitLines[symbol] = 0;
    module->variables.data[symbol] = value;
    /* A lowercase name used before its definition still gets its value stored, but the caller sees
       -3 together with the line of the first use. */
    if (name[0] >= 'a' && name[0] <= 'z') symbol = -3;
  }
  else
  {
    /* The name was already defined explicitly, so the value is not stored. */
    symbol = -1;
  }
  if (IS_OBJ(value)) wrenPopRoot(vm);
  return symbol;
}

/* Returns NULL_VAL for a missing name, so the result alone cannot tell a missing variable from one
   that holds null. */
Value wrenFindVariable(WrenVM* vm, ObjModule* module, const char* name)
{
  (void)vm;
  int symbol = wrenSymbolTableFind(&module->variableNames, name, strlen(name));
  if (symbol == -1) return NULL_VAL;
  return module->variables.data[symbol];
}

/* Finds the module named module, or creates and registers it; a NULL name selects the core module.
   A newly created module receives every core variable under the same name. The source is then
   compiled into that module, and the result is wrapped in a closure, or NULL on a compile error.
   In that case the module stays registered. */
ObjClosure* wrenCompileSource(WrenVM* vm, const char* module, const char* source, bool isExpression,
                              bool printErrors)
{
  Value nameValue = NULL_VAL;
  if (module != NULL)
  {
    nameValue = wrenNewString(vm, module);
    /* The name string is rooted across wrenNewModule and wrenMapSet, which both allocate. */
    wrenPushRoot(vm, AS_OBJ(nameValue));
  }
  ObjModule* m = wrenGetModule(vm, nameValue);
  if (m == NULL)
  {
    m = wrenNewModule(vm, IS_NULL(nameValue) ? NULL : AS_STRING(nameValue));
    /* The new module is rooted until wrenMapSet has stored it, because growing the map can
       collect. */
    wrenPushRoot(vm, (Obj*)m);
    wrenMapSet(vm, vm->modules, nameValue, OBJ_VAL(m));
    wrenPopRoot(vm);
    /* Every module implicitly imports the core module. */
    ObjModule* core = wrenGetModule(vm, NULL_VAL);
    /* The core is absent only while the core module itself is being compiled, since it is the
       first module created. */
    if (core != NULL)
    {
      for (int i = 0; i < core->variables.count; i++)
      {
        ObjString* n = core->variableNames.data[i];
        /* Each core value is defined in the new module as it stands at this moment. Reassigning
           the variable in the core module later does not change the new module's copy. */
        wrenDefineVariable(vm, m, n->value, n->length, core->variables.data[i], NULL);
      }
    }
  }
  /* By now the module is reachable through vm->modules, so the name no longer needs its own root. */
  if (module != NULL) wrenPopRoot(vm);
  ObjFn* fn = wrenCompile(vm, m, source, isExpression, printErrors);
  if (fn == NULL) return NULL;
  /* The function is rooted while its closure is allocated. */
  wrenPushRoot(vm, (Obj*)fn);
  ObjClosure* closure = wrenNewClosure(vm, fn);
  wrenPopRoot(vm);
  return closure;
}

/* Without a resolver the imported name stands as written. Otherwise the resolver receives the name
   of the importing module, taken from the function in the running fiber's top frame (NULL for the
   core module), plus the imported name. A NULL answer sets the fiber's error and yields NULL_VAL. */
static Value resolveModule(WrenVM* vm, Value name)
{
  if (vm->config.resolveModuleFn == NULL) return name;
  ObjFiber* fiber = vm->fiber;
  ObjFn* fn = fiber->frames[fiber->numFrames - 1].closure->fn;
  ObjString* importer = fn->module->name;
  const char* resolved = vm->config.resolveModuleFn(vm, importer ? importer->value : NULL, AS_CSTRING(name));
  if (resolved == NULL)
  {
    vm->fiber->error = wrenStringFormat(vm, "Could not resolve module '@' imported from '@'.", name,
                                        importer ? OBJ_VAL(importer) : wrenNewString(vm, "<core>"));
    return NULL_VAL;
  }
  /* Returning the same pointer it was given means the name is unchanged. That string belongs to
     the VM, so it is neither copied nor freed. */
  if (resolved == AS_CSTRING(name)) return name;
  Value result = wrenNewString(vm, resolved);
  /* Any other resolved string is copied into a Wren string and then freed through reallocateFn, so
     the resolver must allocate it in a way that allocator can free. */
  vm->config.reallocateFn((void*)resolved, 0, vm->config.userData);
  return result;
}

/* Yields a closure that runs the body of a newly loaded module. It yields NULL_VAL in two cases:
   the module was already loaded, or an error was set on vm->fiber. Callers tell the two apart by
   the fiber's error. The "random" and "meta" modules take their source from built-in functions,
   and the host loader is not asked for them. */
Value wrenImportModule(WrenVM* vm, Value name)
{
  name = resolveModule(vm, name);
  if (IS_NULL(name)) return NULL_VAL;
  Value existing = wrenMapGet(vm->modules, name);
  if (!IS_UNDEFINED(existing))
  {
    /* The following IMPORT_VARIABLE instructions read from vm->lastModule. For a module loaded
       now, END_MODULE sets it instead once its body has run. */
    vm->lastModule = AS_MODULE(existing);
    return NULL_VAL;
  }
  /* The resolved name may be a fresh string, so it is rooted across loading and compiling. */
  wrenPushRoot(vm, AS_OBJ(name));
  WrenLoadModuleResult result = {NULL, NULL, NULL};
  const char* nameString = AS_CSTRING(name);
  bool builtIn = false;
  if (strcmp(nameString, "random") == 0)
  {
    result.source = wrenRandomSource();
    builtIn = true;
  }
  else if (strcmp(nameString, "meta") == 0)
  {
    result.source = wrenMetaSource();
    builtIn = true;
  }
  else if (vm->config.loadModuleFn != NULL)
  {
    result = vm->config.loadModuleFn(vm, nameString);
  }
  if (result.source == NULL)
  {
    vm->fiber->error = wrenStringFormat(vm, "Could not load module '@'.", name);
    wrenPopRoot(vm);
    return NULL_VAL;
  }
  ObjClosure* closure = wrenCompileSource(vm, nameString, result.source, false, true);
  /* The host's completion callback runs after compiling, because the compiler reads result.source,
     and it runs whether or not compiling succeeded. Built-in sources never reach it. */
  if (!builtIn && result.onComplete) result.onComplete(vm, nameString, result);
  if (closure == NULL)
  {
    vm->fiber->error = wrenStringFormat(vm, "Could not compile module '@'.", name);
    wrenPopRoot(vm);
    return NULL_VAL;
  }
  wrenPopRoot(vm);
  return OBJ_VAL(closure);
}

/* Looks the name up in the module's variable table. A miss sets an error on vm->fiber and yields
   null, so a running fiber is required. */
static Value getModuleVariable(WrenVM* vm, ObjModule* module, Value variableName)
{
  ObjString* v = AS_STRING(variableName);
  int symbol = wrenSymbolTableFind(&module->variableNames, v->value, v->length);
  if (symbol != -1) return module->variables.data[symbol];
  vm->fiber->error = wrenStringFormat(vm, "Could not find a variable named '@' in module '@'.", variableName,
                                      OBJ_VAL(module->name));
  return NULL_VAL;
}

/* Like getModuleVariable, this reports a module that is not loaded by writing to vm->fiber's
   error, so it also needs a running fiber. */
Value wrenGetModuleVariable(WrenVM* vm, Value moduleName, Value variableName)
{
  ObjModule* module = wrenGetModule(vm, moduleName);
  if (module == NULL)
  {
    vm->fiber->error = wrenStringFormat(vm, "Module '@' is not loaded.", moduleName);
    return NULL_VAL;
  }
  return getModuleVariable(vm, module, variableName);
}

/* ---------------- errors ---------------- */

ObjString* wrenTypeName(WrenVM* vm, Value v) { return wrenGetClass(vm, v)->name; }

/* Reports the fiber's error (a string error as text, anything else as a placeholder) and then its
   frames innermost first. With K = TRACE_KEPT_FRAMES and 2K+3 shown frames, leftOut is 3:
   positions 1..K print, position K+1 prints "(3 frames left out)", positions K+1..K+3 are skipped,
   and K+4..2K+3 print. */
void wrenPrintStackTrace(WrenVM* vm)
{
  if (vm->config.errorFn == NULL) return;
  ObjFiber* fiber = vm->fiber;
  if (IS_STRING(fiber->error))
    vm->config.errorFn(vm, WREN_ERROR_RUNTIME, NULL, -1, AS_CSTRING(fiber->error));
  else
    vm->config.errorFn(vm, WREN_ERROR_RUNTIME, NULL, -1, "[error object]");
  /* Frames of the core module are not shown. A trace longer than twice
     TRACE_KEPT_FRAMES keeps that many innermost and outermost frames and
     one entry, with no module, that says how many it left out. */
  int shown = 0;
  /* The first pass counts only the frames that will be shown, so the cut is measured in shown
     frames and core frames do not use up the kept ones. */
  for (int i = 0; i < fiber->numFrames; i++)
  {
    ObjFn* fn = fiber->frames[i].closure->fn;
    if (fn->module != NULL && fn->module->name != NULL) shown++;
  }
  int leftOut = shown > 2 * TRACE_KEPT_FRAMES ? shown - 2 * TRACE_KEPT_FRAMES : 0;
  int position = 0;
  for (int i = fiber->numFrames - 1; i >= 0; i--)
  {
    CallFrame* frame = &fiber->frames[i];
    ObjFn* fn = frame->closure->fn;
    if (fn->module == NULL || fn->module->name == NULL) continue;
    position++;
    if (leftOut > 0 && position > TRACE_KEPT_FRAMES && position <= TRACE_KEPT_FRAMES + leftOut)
    {
      if (position == TRACE_KEPT_FRAMES + 1)
      {
        char message[64];
        snprintf(message, sizeof message, "(%d frames left out)", leftOut);
        vm->config.errorFn(vm, WREN_ERROR_STACK_TRACE, NULL, -1, message);
      }
      continue;
    }
    /* A fiber that has not started yet stands at its first instruction. */
    ptrdiff_t offset = frame->ip - fn->code - 1;
    if (offset < 0) offset = 0;
    int line = fn->lines[offset];
    vm->config.errorFn(vm, WREN_ERROR_STACK_TRACE, fn->module->name->value, line, fn->debugName);
  }
}

/* Unwinds after the current fiber got an error: hands the error to the
   nearest fiber that ran us with try(), or reports it. Returns true when
   execution can go on in vm->fiber. */
static bool runtimeError(WrenVM* vm)
{
  /* Walks from the failing fiber up its chain of callers. Each fiber passed gets the error and
     loses its caller link. The first fiber running under try() whose caller can resume catches it,
     unless an interrupt stop is in force (stopMessage set). The error then becomes the result in
     the caller's top slot, where the receiver of try sat. */
  ObjFiber* current = vm->fiber;
  Value error = current->error;
  while (current != NULL)
  {
    current->error = error;
    if (current->state == FIBER_TRY && vm->stopMessage == NULL && current->caller != NULL &&
        wrenCallerCanResume(vm, current->caller))
    {
      current->caller->stackTop[-1] = vm->fiber->error;
      vm->fiber = current->caller;
      return true;
    }
    ObjFiber* caller = current->caller;
    current->caller = NULL;
    current = caller;
  }
  /* The trace is printed while vm->fiber is still the fiber that failed, because
     wrenPrintStackTrace reads that fiber's frames. */
  wrenPrintStackTrace(vm);
  vm->fiber = NULL;
  vm->apiStack = NULL;
  return false;
}

/* The message names the receiver's class and the full method signature from vm->methodNames. */
static void methodNotFound(WrenVM* vm, ObjClass* classObj, int symbol)
{
  vm->fiber->error = wrenStringFormat(vm, "@ does not implement '$'.", OBJ_VAL(classObj->name),
                                      vm->methodNames.data[symbol]->value);
}

/* ---------------- upvalues ---------------- */

static ObjUpvalue* captureUpvalue(WrenVM* vm, ObjFiber* fiber, Value* local)
{
  if (fiber->openUpvalues == NULL)
  {
    fiber->openUpvalues = wrenNewUpvalue(vm, fiber, local);
    return fiber->openUpvalues;
  }
  ObjUpvalue* prev = NULL;
  ObjUpvalue* u = fiber->openUpvalues;
  while (u != NULL && u->value > local)
  {
    prev = u;
    u = u->next;
  }
  if (u != NULL && u->value == local) return u;
  ObjUpvalue* created = wrenNewUpvalue(vm, fiber, local);
  created->next = u;
  if (prev == NULL)
    fiber->openUpvalues = created;
  else
    prev->next = created;
  return created;
}

/* Closes every open upvalue at or above last. Each one copies its slot's value into itself and
   points value at that copy, so closures keep the variable after the slot is reused. Because the
   list is sorted highest first, the loop stops at the first upvalue below last. */
static void closeUpvalues(ObjFiber* fiber, Value* last)
{
  while (fiber->openUpvalues != NULL && fiber->openUpvalues->value >= last)
  {
    ObjUpvalue* u = fiber->openUpvalues;
    u->closed = *u->value;
    u->value = &u->closed;
    u->fiber = NULL;
    fiber->openUpvalues = u->next;
  }
}

/* ---------------- classes ---------------- */

static void bindForeignClass(WrenVM* vm, ObjClass* classObj, ObjModule* module)
{
  WrenForeignClassMethods methods = {NULL, NULL};
  const char* moduleName = module->name ? module->name->value : "";
  if (strcmp(moduleName, "random") == 0)
    methods = wrenRandomBindForeignClass(vm, moduleName, classObj->name->value);
  else if (vm->config.bindForeignClassFn != NULL)
    methods = vm->config.bindForeignClassFn(vm, moduleName, classObj->name->value);
  classObj->allocate = methods.allocate;
  classObj->finalize = methods.finalize;
}

/* The NULL entry ends the list for the loop in validateSuperclass. */
static const char* builtInNames[] = {"Class", "Fiber", "Fn", "List", "Map", "Range", "String", "Bool", "Null",
                                     "Num", NULL};

/* Returns an error string, or NULL_VAL when the superclass is acceptable. A rejected built-in must
   both carry one of these names and be one of the VM's own class objects, so a script class that
   happens to be named List may still be inherited from. numFields of -1 marks a foreign class, on
   either side. */
static Value validateSuperclass(WrenVM* vm, Value name, Value superclassValue, int numFields)
{
  if (!IS_CLASS(superclassValue))
    return wrenStringFormat(vm, "Class '@' cannot inherit from a non-class object.", name);
  ObjClass* superclass = AS_CLASS(superclassValue);
  for (int i = 0; builtInNames[i]; i++)
  {
    if (superclass->name && strcmp(superclass->name->value, builtInNames[i]) == 0 &&
        (superclass == vm->classClass || superclass == vm->fiberClass || superclass == vm->fnClass ||
         superclass == vm->listClass || superclass == vm->mapClass || superclass == vm->rangeClass ||
         superclass == vm->stringClass || superclass == vm->boolClass || superclass == vm->nullClass ||
         superclass == vm->numClass))
      return wrenStringFormat(vm, "Class '@' cannot inherit from built-in class '@'.", name,
                              OBJ_VAL(superclass->name));
  }
  if (superclass->numFields == -1)
    return wrenStringFormat(vm, "Class '@' cannot inherit from foreign class '@'.", name,
                            OBJ_VAL(superclass->name));
  if (numFields == -1 && superclass->numFields > 0)
    return wrenStringFormat(vm, "Foreign class '@' may not inherit from a class with fields.", name);
  if (superclass->numFields + numFields > MAX_FIELDS)
    return wrenStringFormat(vm, "Class '@' may not have more than 255 fields, including inherited ones.", name);
  return NULL_VAL;
}

/* Expects the name at stackTop[-2] and the superclass at stackTop[-1]. On success the two slots
   collapse into one that holds the new class. On an error only one slot is dropped, and the caller
   then unwinds with the error set here. */
static void createClass(WrenVM* vm, int numFields, ObjModule* module)
{
  Value name = vm->fiber->stackTop[-2];
  Value superclass = vm->fiber->stackTop[-1];
  vm->fiber->error = validateSuperclass(vm, name, superclass, numFields);
  if (!IS_NULL(vm->fiber->error))
  {
    vm->fiber->stackTop--;
    return;
  }
  /* Name and superclass stay on the stack (GC roots) until the class exists. */
  ObjClass* classObj = wrenNewClass(vm, AS_CLASS(superclass), numFields, AS_STRING(name));
  vm->fiber->stackTop--;
  vm->fiber->stackTop[-1] = OBJ_VAL(classObj);
  if (numFields == -1)
  {
    classObj->isForeign = true;
    bindForeignClass(vm, classObj, module);
  }
}

/* Runs the class's allocator with the API slots starting at the constructor frame's slot 0;
   whatever the allocator leaves in slot 0 becomes the constructed value. A snapshot of up to
   MAX_PARAMETERS + 1 slots is pushed on vm->snapshots for the duration, so a nested wrenCall can
   put these slots back. */
static void createForeign(WrenVM* vm, ObjFiber* fiber, Value* stack)
{
  ObjClass* classObj = AS_CLASS(stack[0]);
  if (classObj->allocate == NULL)
  {
    fiber->error = wrenStringFormat(vm, "Foreign class '@' has no allocator.", OBJ_VAL(classObj->name));
    return;
  }
  vm->apiStack = stack;
  ForeignSnapshot snapshot;
  snapshot.count = (int)(fiber->stackTop - stack);
  /* The snapshot holds at most MAX_PARAMETERS + 1 values, so a larger frame is copied only up to
     that count. */
  if (snapshot.count > MAX_PARAMETERS + 1) snapshot.count = MAX_PARAMETERS + 1;
  memcpy(snapshot.values, stack, sizeof(Value) * (size_t)snapshot.count);
  snapshot.next = vm->snapshots;
  vm->snapshots = &snapshot;
  classObj->allocate(vm);
  vm->snapshots = snapshot.next;
  vm->apiStack = NULL;
}

/* Static methods are bound on the metaclass, instance methods on the class itself. A string method
   value names a foreign method, looked up by module, class name, static flag and signature: the
   "random" and "meta" modules use built-in binders, other modules the host's. Any other value is a
   closure, whose code is prepared for this class before binding. */
static void bindMethod(WrenVM* vm, int methodType, int symbol, ObjModule* module, ObjClass* classObj,
                       Value methodValue)
{
  /* The class name is taken before classObj is replaced by the metaclass, so the foreign lookup
     uses the class's own name. */
  const char* className = classObj->name->value;
  if (methodType == CODE_METHOD_STATIC) classObj = classObj->obj.classObj;
  Method method;
  if (IS_STRING(methodValue))
  {
    const char* name = AS_CSTRING(methodValue);
    method.type = METHOD_FOREIGN;
    WrenForeignMethodFn fn = NULL;
    const char* moduleName = module->name ? module->name->value : "";
    bool isStatic = methodType == CODE_METHOD_STATIC;
    if (strcmp(moduleName, "random") == 0)
      fn = wrenRandomBindForeignMethod(vm, className, isStatic, name);
    else if (strcmp(moduleName, "meta") == 0)
      fn = wrenMetaBindForeignMethod(vm, className, isStatic, name);
    else if (vm->config.bindForeignMethodFn != NULL)
      fn = vm->config.bindForeignMethodFn(vm, moduleName, className, isStatic, name);
    method.as.foreign = fn;
    if (fn == NULL)
    {
      vm->fiber->error = wrenStringFormat(vm, "Could not find foreign method '@' for class $ in module '$'.",
                                          methodValue, classObj->name->value, moduleName);
      return;
    }
  }
  else
  {
    method.as.closure = AS_CLOSURE(methodValue);
    method.type = METHOD_BLOCK;
    wrenBindMethodCode(classObj, method.as.closure->fn);
  }
  wrenBindMethod(vm, classObj, symbol, method);
}

/* Points the API slots at the receiver and the arguments, records them in a snapshot for nested
   wrenCall, and runs the foreign function. Afterwards only slot 0 remains, holding the result:
   with numArgs 3 the fiber's stack top ends one slot above the receiver. */
static void callForeign(WrenVM* vm, ObjFiber* fiber, WrenForeignMethodFn foreign, int numArgs)
{
  vm->apiStack = fiber->stackTop - numArgs;
  ForeignSnapshot snapshot;
  snapshot.count = numArgs;
  memcpy(snapshot.values, vm->apiStack, sizeof(Value) * (size_t)numArgs);
  snapshot.next = vm->snapshots;
  vm->snapshots = &snapshot;
  foreign(vm);
  vm->snapshots = snapshot.next;
  /* The result is in the first slot; discard the rest. The fiber may have
     had its stack moved by a nested call, so reload through apiStack. */
  if (vm->apiStack != NULL)
  {
    fiber->stackTop = vm->apiStack + 1;
    vm->apiStack = NULL;
  }
}

#if defined(__GNUC__) || defined(__clang__)
#define COMPUTED_GOTO 1
#endif

/* Backward jumps and calls are the interpreter's safepoints: a script that
   runs on and on passes one again and again. With computed gotos an
   interrupt costs them nothing until it is asked for: they dispatch through
   vm->safepointTable, which is the interpreter's own table or, after
   wrenInterrupt, one whose every entry services the interrupt before the
   instruction runs. Otherwise they check vm->interruptRequested. Either is
   written with single (relaxed atomic or volatile) stores, from any thread
   or a signal handler. */
#ifdef COMPUTED_GOTO
#define SET_INTERRUPT(vm, on)                                                              \
  __atomic_store_n(&(vm)->safepointTable, (on) ? (vm)->interruptTable : (vm)->dispatchTable, \
                   __ATOMIC_RELAXED)
#else
#define SET_INTERRUPT(vm, on) (*(volatile int*)&(vm)->interruptRequested = (on) ? 1 : 0)
#endif

/* Only raises the request; the running script notices it at its next safepoint. */
void wrenInterrupt(WrenVM* vm) { SET_INTERRUPT(vm, true); }

void wrenSetInterruptFn(WrenVM* vm, WrenInterruptFn fn) { vm->interruptFn = fn; }

/* At a safepoint after wrenInterrupt: asks the interrupt function whether
   the script may go on. False, with the fiber's error set, when the host
   call must end; the request then stays set, so that every fiber the error
   reaches stops at its next safepoint as well. */
static bool serviceInterrupt(WrenVM* vm, ObjFiber* fiber)
{
  if (vm->stopMessage == NULL)
  {
    SET_INTERRUPT(vm, false);
    vm->interruptTicks++;
    if (vm->interruptFn != NULL) vm->stopMessage = vm->interruptFn(vm, vm->interruptTicks);
    if (vm->stopMessage == NULL) return true;
    SET_INTERRUPT(vm, true);
  }
  fiber->error = wrenNewString(vm, vm->stopMessage);
  return false;
}

/* A stepLimit of 0 means no limit. Steps are counted, per call and per backward jump, only when
   WREN_STEP_LIMIT is compiled in. The counter restarts from zero here. */
void wrenSetLimits(WrenVM* vm, size_t maxHeap, uint64_t stepLimit)
{
  vm->maxHeap = maxHeap;
  vm->stepLimit = stepLimit;
  vm->steps = 0;
}

/* Pushes a call frame for [closure]; false (with the fiber's error set)
   when the fiber is already MAX_CALL_DEPTH calls deep. The fiber's stack
   top must be stored. */
static inline bool callFunction(WrenVM* vm, ObjFiber* fiber, ObjClosure* closure, int numArgs)
{
#ifdef WREN_STEP_LIMIT
  if (vm->stepLimit != 0 && ++vm->steps > vm->stepLimit)
  {
    fiber->error = wrenNewString(vm, "Step limit reached.");
    return false;
  }
#endif
  /* The depth is checked only when the frames must grow: their capacity
     grows up to exactly MAX_CALL_DEPTH. */
  if (fiber->numFrames + 1 > fiber->frameCapacity)
  {
    if (fiber->frameCapacity >= MAX_CALL_DEPTH)
    {
      fiber->error = wrenNewString(vm, "Stack overflow.");
      return false;
    }
    wrenGrowFrames(vm, fiber);
  }
  /* The stack must hold the callee's maxSlots above the current top, since the arguments already
     pushed are counted among those slots. wrenEnsureStack may move the stack, so stackStart is
     computed only afterwards. */
  int needed = (int)(fiber->stackTop - fiber->stack) + closure->fn->maxSlots;
  if (needed > fiber->stackCapacity) wrenEnsureStack(vm, fiber, needed);
  CallFrame* frame = &fiber->frames[fiber->numFrames++];
  /* The arguments are already on the stack, so the callee's slot 0 is the receiver and no values
     are copied. */
  frame->stackStart = fiber->stackTop - numArgs;
  frame->closure = closure;
  frame->ip = closure->fn->code;
  return true;
}

/* numArgs counts the function itself, so numArgs - 1 is the number of arguments passed. Fewer than
   the arity fails, while more are allowed: a function of arity 2 called with call(_) has numArgs
   2, and since 1 < 2 it errors. */
static bool checkArity(WrenVM* vm, Value value, int numArgs)
{
  ObjClosure* closure = AS_CLOSURE(value);
  if (numArgs - 1 >= closure->fn->arity) return true;
  vm->fiber->error = wrenNewString(vm, "Function expects more arguments.");
  return false;
}

/* ---------------- the interpreter ---------------- */

static WrenInterpretResult runInterpreter(WrenVM* vm, ObjFiber* fiber)
{
#ifdef COMPUTED_GOTO
  /* One entry per opcode, in the order OPCODES lists them, so an opcode byte indexes its handler
     directly. */
  static void* dispatchTable[] = {
#define X(name) &&code_##name,
    OPCODES(X)
#undef X
  };
  /* Every entry leads to the interrupted label. Swapping this table in makes the next safepoint
     service the interrupt whatever instruction comes next. */
  static void* interruptTable[] = {
#define X(name) &&interrupted,
    OPCODES(X)
#undef X
  };
  /* The tables are static locals holding label addresses, so only this function can give them out.
     A call with no fiber does just that and returns. */
  if (fiber == NULL)
  {
    vm->dispatchTable = dispatchTable;
    vm->interruptTable = interruptTable;
    vm->safepointTable = dispatchTable;
    return WREN_RESULT_SUCCESS;
  }
#else
  if (fiber == NULL) return WREN_RESULT_SUCCESS;
#endif

  vm->fiber = fiber;
  /* FIBER_ROOT marks the fiber as one started by the host rather than called from a script. */
  fiber->state = FIBER_ROOT;
  if (vm->runDepth == 0)
  {
    /* A new outermost host call: interrupts asked for before it began do
       not count, and an earlier call's stop is over. */
    SET_INTERRUPT(vm, false);
    vm->interruptTicks = 0;
    vm->stopMessage = NULL;
  }
  /* runDepth counts nested activations of this function, as when a foreign method calls
     wrenInterpret or wrenCall. Only the outermost one resets the interrupt state. */
  vm->runDepth++;

  CallFrame* frame;
  Value* stackStart;
  uint8_t* ip;
  ObjFn* fn;

  /* The top of the running fiber's stack lives in [sp] while bytecode runs;
     STORE_FRAME writes it back to the fiber before anything else may look
     at the stack (a primitive, an allocation, a call) and LOAD_FRAME reads
     it again afterwards, since the stack may have moved or switched. */
  Value* sp;

#define PUSH(value) (*sp++ = value)
#define POP() (*(--sp))
#define DROP() (sp--)
#define PEEK() (*(sp - 1))
#define PEEK2() (*(sp - 2))
#define READ_BYTE() (*ip++)
/* The operand is big-endian: bytes 0x01 0x02 read as 258. */
#define READ_SHORT() (ip += 2, (uint16_t)((ip[-2] << 8) | ip[-1]))
#define STORE_FRAME()          \
  do                           \
  {                            \
    frame->ip = ip;            \
    fiber->stackTop = sp;      \
  } while (false)
/* frame, stackStart, ip, fn and sp are all reloaded, because a call, a return, a fiber switch or a
   stack growth may have changed any of them. */
#define LOAD_FRAME()                                \
  do                                                \
  {                                                 \
    frame = &fiber->frames[fiber->numFrames - 1];   \
    stackStart = frame->stackStart;                 \
    ip = frame->ip;                                 \
    fn = frame->closure->fn;                        \
    sp = fiber->stackTop;                           \
  } while (false)

/* Hands the running fiber's error on; the frame must already be stored. */
#define UNWIND()                                  \
  do                                              \
  {                                               \
    if (!runtimeError(vm)) goto fail;             \
    fiber = vm->fiber;                            \
    LOAD_FRAME();                                 \
    DISPATCH();                                   \
  } while (false)

/* For errors raised within the loop, the frame is stored first so that the stack trace names the
   current line. */
#define RUNTIME_ERROR()                           \
  do                                              \
  {                                               \
    STORE_FRAME();                                \
    UNWIND();                                     \
  } while (false)

#ifdef COMPUTED_GOTO
#define INTERPRET_LOOP DISPATCH();
#define CASE_CODE(name) code_##name
#define DISPATCH() goto* dispatchTable[READ_BYTE()]
/* Dispatch at a safepoint (see SET_INTERRUPT). */
#define SAFEPOINT_DISPATCH() \
  goto* __atomic_load_n(&vm->safepointTable, __ATOMIC_RELAXED)[READ_BYTE()]
#else
#define INTERPRET_LOOP \
  loop:                \
  switch ((Code)READ_BYTE())
#define CASE_CODE(name) case CODE_##name
#define DISPATCH() goto loop
/* Without computed gotos the opcode byte is consumed before jumping to interrupted, which leaves
   ip exactly where the computed-goto path leaves it. */
#define SAFEPOINT_DISPATCH()                                   \
  do                                                           \
  {                                                            \
    if (*(volatile int*)&vm->interruptRequested)               \
    {                                                          \
      ip++;                                                    \
      goto interrupted;                                        \
    }                                                          \
    DISPATCH();                                                \
  } while (false)
#endif

  /* The instruction being run, for the few that need their own code: the
     byte just before the operands. */
#define INSTRUCTION(operandBytes) ((Code)ip[-1 - (operandBytes)])

  /* Loads the fiber's top frame, which the caller set up before starting this run. */
  LOAD_FRAME();
  INTERPRET_LOOP
  {
    /* One handler per slot, so each loads from a fixed offset. */
#define LOAD_LOCAL_N(n)               \
    CASE_CODE(LOAD_LOCAL_##n):        \
      PUSH(stackStart[n]);            \
      DISPATCH();
    LOAD_LOCAL_N(0)
    LOAD_LOCAL_N(1)
    LOAD_LOCAL_N(2)
    LOAD_LOCAL_N(3)
    LOAD_LOCAL_N(4)
    LOAD_LOCAL_N(5)
    LOAD_LOCAL_N(6)
    LOAD_LOCAL_N(7)
    LOAD_LOCAL_N(8)
#undef LOAD_LOCAL_N

    CASE_CODE(LOAD_LOCAL):
      PUSH(stackStart[READ_BYTE()]);
      DISPATCH();

    CASE_CODE(LOAD_FIELD_THIS):
    {
      uint8_t field = READ_BYTE();
      ObjInstance* instance = AS_INSTANCE(stackStart[0]);
      PUSH(instance->fields[field]);
      DISPATCH();
    }

    CASE_CODE(POP):
      DROP();
      DISPATCH();
    CASE_CODE(NULL):
      PUSH(NULL_VAL);
      DISPATCH();
    CASE_CODE(FALSE):
      PUSH(FALSE_VAL);
      DISPATCH();
    CASE_CODE(TRUE):
      PUSH(TRUE_VAL);
      DISPATCH();

    CASE_CODE(STORE_LOCAL):
      stackStart[READ_BYTE()] = PEEK();
      DISPATCH();

    CASE_CODE(CONSTANT):
      PUSH(fn->constants.data[READ_SHORT()]);
      DISPATCH();

    {
      int numArgs;
      int symbol;
      Value* args;
      ObjClass* classObj;
      Method* method;

    CASE_CODE(CALL_1):
      symbol = READ_SHORT();
      args = sp - 2;
      if (symbol <= SYMBOL_LAST_NUM_OP && IS_NUM(args[0]) && IS_NUM(args[1]))
      {
        /* Num's operators cannot be redefined, so apply them directly. */
        double a = AS_NUM(args[0]);
        double b = AS_NUM(args[1]);
        Value result;
        /* Symbols up to SYMBOL_LAST_NUM_OP are exactly these operators, with != as the default.
           The result overwrites the receiver slot and the operand slot is dropped, so [a, b]
           becomes [result]. Division follows IEEE doubles: 1 / 0 gives infinity, with no error. */
        switch (symbol)
        {
          case SYMBOL_PLUS: result = NUM_VAL(a + b); break;
          case SYMBOL_MINUS: result = NUM_VAL(a - b); break;
          case SYMBOL_MULTIPLY: result = NUM_VAL(a * b); break;
          case SYMBOL_DIVIDE: result = NUM_VAL(a / b); break;
          case SYMBOL_LT: result = BOOL_VAL(a < b); break;
          case SYMBOL_GT: result = BOOL_VAL(a > b); break;
          case SYMBOL_LTE: result = BOOL_VAL(a <= b); break;
          case SYMBOL_GTE: result = BOOL_VAL(a >= b); break;
          case SYMBOL_EQ: result = BOOL_VAL(a == b); break;
          default: result = BOOL_VAL(a != b); break;
        }
        args[0] = result;
        sp--;
        DISPATCH();
      }
      if (symbol == SYMBOL_ITERATE && IS_OBJ(args[0]))
      {
        /* The for-loop protocol on ranges and lists, done in place. */
        Obj* receiver = AS_OBJ(args[0]);
        /* The first iterate call passes null, which is not a number, so it takes the full method
           call; later calls step here. With 1..3, the values 2 and 3 follow, then 4 > 3 gives
           false. With 1...3, 3 equals to and ends the loop. With 3..1, the iterator counts down to
           1 and then stops at 0. */
        if (receiver->type == OBJ_RANGE && IS_NUM(args[1]))
        {
          ObjRange* range = (ObjRange*)receiver;
          double iterator = AS_NUM(args[1]);
          Value result;
          /* A range whose from equals its to takes the descending branch: for 2..2 with iterator
             2, the step to 1 is below to, so iteration ends. */
          if (range->from < range->to)
          {
            iterator++;
            result = iterator > range->to || (!range->isInclusive && iterator == range->to) ? FALSE_VAL
                                                                                           : NUM_VAL(iterator);
          }
          else
          {
            iterator--;
            result = iterator < range->to || (!range->isInclusive && iterator == range->to) ? FALSE_VAL
                                                                                           : NUM_VAL(iterator);
          }
          args[0] = result;
          sp--;
          DISPATCH();
        }
        /* Only whole-number indexes take this path. For a three-element list, 0 gives 1, 1 gives
           2, and 2 gives false because 2 >= 3 - 1. A negative index also gives false, and a
           fractional one falls through to the method. */
        if (receiver->type == OBJ_LIST && IS_NUM(args[1]))
        {
          ObjList* list = (ObjList*)receiver;
          double index = AS_NUM(args[1]);
          if (index == trunc(index))
          {
            args[0] = index < 0 || index >= list->elements.count - 1 ? FALSE_VAL : NUM_VAL(index + 1);
            sp--;
            DISPATCH();
          }
        }
      }
      else if (symbol == SYMBOL_ITERATOR_VALUE && IS_OBJ(args[0]))
      {
        Obj* receiver = AS_OBJ(args[0]);
        /* A range's iterator is its own value, so it simply replaces the receiver. */
        if (receiver->type == OBJ_RANGE)
        {
          sp--;
          args[0] = args[1];
          DISPATCH();
        }
        if (receiver->type == OBJ_LIST && IS_NUM(args[1]))
        {
          ObjList* list = (ObjList*)receiver;
          double index = AS_NUM(args[1]);
          /* An index outside the list falls through to the real method, which reports it. */
          if (index == trunc(index) && index >= 0 && index < list->elements.count)
          {
            args[0] = list->elements.data[(int)index];
            sp--;
            DISPATCH();
          }
        }
      }
      numArgs = 2;
      classObj = wrenGetClassInline(vm, args[0]);
      goto completeCall;

    CASE_CODE(CALL_0):
    CASE_CODE(CALL_2):
    CASE_CODE(CALL_3):
    CASE_CODE(CALL_4):
    CASE_CODE(CALL_5):
    CASE_CODE(CALL_6):
    CASE_CODE(CALL_7):
    CASE_CODE(CALL_8):
    CASE_CODE(CALL_9):
    CASE_CODE(CALL_10):
    CASE_CODE(CALL_11):
    CASE_CODE(CALL_12):
    CASE_CODE(CALL_13):
    CASE_CODE(CALL_14):
    CASE_CODE(CALL_15):
    CASE_CODE(CALL_16):
      numArgs = INSTRUCTION(0) - CODE_CALL_0 + 1;
      symbol = READ_SHORT();
      args = sp - numArgs;
      classObj = wrenGetClassInline(vm, args[0]);
      goto completeCall;

    CASE_CODE(SUPER_0):
    CASE_CODE(SUPER_1):
    CASE_CODE(SUPER_2):
    CASE_CODE(SUPER_3):
    CASE_CODE(SUPER_4):
    CASE_CODE(SUPER_5):
    CASE_CODE(SUPER_6):
    CASE_CODE(SUPER_7):
    CASE_CODE(SUPER_8):
    CASE_CODE(SUPER_9):
    CASE_CODE(SUPER_10):
    CASE_CODE(SUPER_11):
    CASE_CODE(SUPER_12):
    CASE_CODE(SUPER_13):
    CASE_CODE(SUPER_14):
    CASE_CODE(SUPER_15):
    CASE_CODE(SUPER_16):
      numArgs = INSTRUCTION(0) - CODE_SUPER_0 + 1;
      symbol = READ_SHORT();
      args = sp - numArgs;
      classObj = AS_CLASS(fn->constants.data[READ_SHORT()]);
      goto completeCall;

    completeCall:
      if (symbol >= classObj->methodCount) goto methodMissing;
      method = &classObj->methods[symbol];
      switch (method->type)
      {
        /* Every CALL_n, SUPER_n and INTERPOLATE_PART reaches completeCall with numArgs counting
           the receiver (CALL_2 gives 3), args at the receiver's slot, and classObj set to the
           receiver's class, or for SUPER_n to the class stored in the constant after the symbol. A
           symbol beyond the method table, or an empty entry, means the method is missing. */
        case METHOD_NONE:
        methodMissing:
          STORE_FRAME();
          methodNotFound(vm, classObj, symbol);
          UNWIND();

        /* Handled inline only when the callee has no caller, is neither this fiber nor a root, is
           neither done nor new, and no host call is active. Every other case, starting a fresh
           fiber included, is left to the primitive. */
        case METHOD_FIBER_CALL:
        {
          /* Resuming a fiber that yielded switches right here; starting
             one, and every error, is left to the primitive. */
          ObjFiber* callee = AS_FIBER(args[0]);
          if (callee->caller != NULL || callee == fiber || callee->state == FIBER_ROOT || vm->hostCalls != NULL ||
              wrenFiberIsDone(callee) || callee->state == FIBER_NEW)
            goto callPrimitive;
          frame->ip = ip;
          /* The receiver's slot stays to take the value the fiber yields. */
          fiber->stackTop = sp - (numArgs - 1);
          /* The callee's top slot is the one its earlier yield left for the value it resumes with.
             call(_) sends the argument, and call() sends null. */
          callee->stackTop[-1] = numArgs == 2 ? args[1] : NULL_VAL;
          callee->caller = fiber;
          fiber = callee;
          vm->fiber = fiber;
          LOAD_FRAME();
          DISPATCH();
        }

        /* The yielding fiber loses its caller link and becomes FIBER_OTHER. The caller's top slot,
           which held the receiver of its call, receives the yielded value or null. */
        case METHOD_FIBER_YIELD:
        {
          /* Yielding to the fiber that called this one; yielding out to the
             host is left to the primitive. */
          ObjFiber* caller = fiber->caller;
          if (caller == NULL || !wrenCallerCanResume(vm, caller)) goto callPrimitive;
          frame->ip = ip;
          fiber->caller = NULL;
          fiber->state = FIBER_OTHER;
          fiber->stackTop = sp - (numArgs - 1);
          caller->stackTop[-1] = numArgs == 2 ? args[1] : NULL_VAL;
          fiber = caller;
          vm->fiber = fiber;
          LOAD_FRAME();
          DISPATCH();
        }

        /* isDone takes no arguments, so the answer replaces the receiver and the stack keeps its
           size. */
        case METHOD_FIBER_IS_DONE:
        {
          ObjFiber* f = AS_FIBER(args[0]);
          args[0] = BOOL_VAL(wrenFiberIsDone(f));
          DISPATCH();
        }

        case METHOD_PRIMITIVE:
        callPrimitive:
          /* A primitive that returns true leaves the stack as it is, its
             result in args[0]; one that returns false may have moved values
             between fibers, so the stack tops are taken as it left them. */
          fiber->stackTop = sp;
          /* On true, the arguments are dropped and args[0] holds the result: with numArgs 3, sp
             moves down by 2. On false, the old fiber's error is checked first. Then a NULL
             vm->fiber means control went back to the host, and otherwise the fiber that is now
             current is checked for an error of its own. */
          if (method->as.primitive(vm, args))
          {
            sp -= numArgs - 1;
          }
          else
          {
            frame->ip = ip;
            if (!IS_NULL(fiber->error)) UNWIND();
            /* The run ends here with success even though the fiber has not finished; its state
               remains for a later resume. */
            if (vm->fiber == NULL) goto suspended;
            fiber = vm->fiber;
            if (!IS_NULL(fiber->error)) UNWIND();
            LOAD_FRAME();
          }
          break;

        /* For a function's call methods, args[0] is the closure itself. After the arity check,
           surplus arguments are cut off: arity 1 called with call(_,_) has numArgs 3, the stack
           top is set to args + 2, and the frame gets 2 slots. */
        case METHOD_FUNCTION_CALL:
          STORE_FRAME();
          if (!checkArity(vm, args[0], numArgs)) UNWIND();
          {
            ObjClosure* closure = AS_CLOSURE(args[0]);
            /* Extra arguments are dropped. */
            fiber->stackTop = args + 1 + closure->fn->arity;
            if (!callFunction(vm, fiber, closure, closure->fn->arity + 1)) UNWIND();
          }
          LOAD_FRAME();
          SAFEPOINT_DISPATCH();

        case METHOD_FOREIGN:
          STORE_FRAME();
          /* callForeign leaves the fiber's stack top just above the result slot, so LOAD_FRAME
             below takes sp from there. */
          callForeign(vm, fiber, method->as.foreign, numArgs);
          if (!IS_NULL(fiber->error)) UNWIND();
          LOAD_FRAME();
          break;

        case METHOD_BLOCK:
          STORE_FRAME();
          /* The arguments already on the stack become the new frame's first slots. A failure here
             is a stack overflow or the step limit. */
          if (!callFunction(vm, fiber, method->as.closure, numArgs)) UNWIND();
          LOAD_FRAME();
          SAFEPOINT_DISPATCH();

      }
      DISPATCH();

    CASE_CODE(INTERPOLATE_PART):
      /* toString on a part of an interpolation (the operand is its
         symbol), except that strings and numbers stay as they are:
         interpolate_ joins them as their toString would give them. */
      if (IS_NUM(PEEK()) || IS_STRING(PEEK()))
      {
        /* Skips the 2-byte symbol and the one-byte INTERPOLATE_CHECK after it, leaving the string
           or number unchanged on the stack. */
        ip += 3; /* and the INTERPOLATE_CHECK after it */
        DISPATCH();
      }
      numArgs = 1;
      symbol = READ_SHORT();
      args = sp - 1;
      classObj = wrenGetClassInline(vm, args[0]);
      goto completeCall;

    CASE_CODE(INTERPOLATE_CHECK):
      /* What a part's own toString gave must be a string, as it must be
         for joining it with +. */
      if (!IS_STRING(PEEK()))
      {
        /* The frame is stored before allocating the message string, so that a collection sees the
           current stack top. */
        STORE_FRAME();
        fiber->error = wrenNewString(vm, "Right operand must be a string.");
        RUNTIME_ERROR();
      }
      DISPATCH();
    }

    CASE_CODE(LOAD_UPVALUE):
    {
      /* Goes through the upvalue's value pointer, which reaches the stack slot while the upvalue
         is open and its own copy once closed. */
      ObjUpvalue** upvalues = frame->closure->upvalues;
      PUSH(*upvalues[READ_BYTE()]->value);
      DISPATCH();
    }

    CASE_CODE(STORE_UPVALUE):
    {
      ObjUpvalue** upvalues = frame->closure->upvalues;
      *upvalues[READ_BYTE()]->value = PEEK();
      DISPATCH();
    }

    CASE_CODE(LOAD_MODULE_VAR):
      PUSH(fn->module->variables.data[READ_SHORT()]);
      DISPATCH();

    CASE_CODE(STORE_MODULE_VAR):
      fn->module->variables.data[READ_SHORT()] = PEEK();
      DISPATCH();

    CASE_CODE(STORE_FIELD_THIS):
    {
      /* Slot 0 of a method's frame is this. The stored value stays on the stack, because an
         assignment is itself an expression. */
      uint8_t field = READ_BYTE();
      ObjInstance* instance = AS_INSTANCE(stackStart[0]);
      instance->fields[field] = PEEK();
      DISPATCH();
    }

    CASE_CODE(LOAD_FIELD):
    {
      uint8_t field = READ_BYTE();
      /* Here the instance comes from the stack rather than slot 0; it is popped and replaced by
         the field's value. */
      Value receiver = POP();
      ObjInstance* instance = AS_INSTANCE(receiver);
      PUSH(instance->fields[field]);
      DISPATCH();
    }

    CASE_CODE(STORE_FIELD):
    {
      uint8_t field = READ_BYTE();
      Value receiver = POP();
      ObjInstance* instance = AS_INSTANCE(receiver);
      instance->fields[field] = PEEK();
      DISPATCH();
    }

    CASE_CODE(JUMP):
    {
      /* The unsigned offset counts from just past the operand, so JUMP only moves forward. */
      uint16_t offset = READ_SHORT();
      ip += offset;
      DISPATCH();
    }

    CASE_CODE(LOOP):
    {
      uint16_t offset = READ_SHORT();
      /* The offset is subtracted from the position just past the operand: an offset of 10 moves ip
         back 10 bytes from there. Because it ends with a safepoint dispatch, a loop that never
         calls anything can still be interrupted. */
      ip -= offset;
#ifdef WREN_STEP_LIMIT
      if (vm->stepLimit != 0 && ++vm->steps > vm->stepLimit)
      {
        STORE_FRAME();
        fiber->error = wrenNewString(vm, "Step limit reached.");
        UNWIND();
      }
#endif
      SAFEPOINT_DISPATCH();
    }

    CASE_CODE(JUMP_IF):
    {
      uint16_t offset = READ_SHORT();
      /* The condition is always popped; only a falsy one jumps. */
      Value condition = POP();
      if (IS_FALSY(condition)) ip += offset;
      DISPATCH();
    }

    CASE_CODE(AND):
    {
      /* Short-circuit and: a falsy left operand stays as the result and the right side is jumped
         over; otherwise it is dropped and the right side runs. */
      uint16_t offset = READ_SHORT();
      Value condition = PEEK();
      if (IS_FALSY(condition))
        ip += offset;
      else
        DROP();
      DISPATCH();
    }

    CASE_CODE(OR):
    {
      /* The mirror of AND: a truthy left operand stays and jumps, while a falsy one is dropped so
         the right side gives the result. */
      uint16_t offset = READ_SHORT();
      Value condition = PEEK();
      if (IS_FALSY(condition))
        DROP();
      else
        ip += offset;
      DISPATCH();
    }

    CASE_CODE(CLOSE_UPVALUE):
      closeUpvalues(fiber, sp - 1);
      DROP();
      DISPATCH();

    CASE_CODE(RETURN):
    {
      Value result = POP();
      fiber->numFrames--;
      /* Every slot of the returning frame is about to be reused, so all upvalues still open on
         them are closed first. */
      closeUpvalues(fiber, stackStart);
      if (fiber->numFrames == 0)
      {
        /* A caller that cannot take the result back is no caller: the
           fiber ends the run as a transferred-to fiber does. */
        if (fiber->caller == NULL || !wrenCallerCanResume(vm, fiber->caller))
        {
          /* With nobody to return to, the result is left alone in stack[0], where wrenCall reads
             it, and vm->fiber is cleared so the host sees the run as finished. */
          fiber->caller = NULL;
          fiber->stack[0] = result;
          fiber->stackTop = fiber->stack + 1;
          vm->fiber = NULL;
          goto done;
        }
        /* The resuming caller's top slot, the one its call or transfer left, receives the result. */
        fiber->stackTop = sp;
        ObjFiber* resumingFiber = fiber->caller;
        fiber->caller = NULL;
        fiber = resumingFiber;
        vm->fiber = resumingFiber;
        fiber->stackTop[-1] = result;
        LOAD_FRAME();
        DISPATCH();
      }
      /* The result replaces the callee's receiver slot, and everything above it is dropped: a call
         whose receiver and two arguments sit in slots 10 to 12 leaves the result in slot 10 with
         sp at 11. */
      stackStart[0] = result;
      sp = stackStart + 1;
      /* The caller's frame is reloaded inline; its sp was computed just above, so the stack top is
         not read from the fiber. */
      frame = &fiber->frames[fiber->numFrames - 1];
      stackStart = frame->stackStart;
      ip = frame->ip;
      fn = frame->closure->fn;
      DISPATCH();
    }

    CASE_CODE(CONSTRUCT):
      if (!IS_CLASS(stackStart[0]))
      {
        /* In a constructor's frame, slot 0 holds the class it was called on. Below, that slot is
           replaced by a new instance, after storing the frame, because the allocation may collect
           and must see the current stack top. */
        STORE_FRAME();
        fiber->error = wrenNewString(vm, "Receiver must be a class.");
        RUNTIME_ERROR();
      }
      STORE_FRAME();
      stackStart[0] = wrenNewInstance(vm, AS_CLASS(stackStart[0]));
      DISPATCH();

    CASE_CODE(FOREIGN_CONSTRUCT):
      STORE_FRAME();
      createForeign(vm, fiber, stackStart);
      if (!IS_NULL(fiber->error)) UNWIND();
      LOAD_FRAME();
      DISPATCH();

    CASE_CODE(CLOSURE):
    {
      /* The closure is pushed and the stack top stored before any capture, so it stays reachable
         if captureUpvalue allocates and a collection runs. Each upvalue reads an isLocal byte and
         an index: a local capture takes the enclosing frame's slot, and anything else shares an
         upvalue of the enclosing closure. */
      ObjFn* function = AS_FN(fn->constants.data[READ_SHORT()]);
      STORE_FRAME();
      ObjClosure* closure = wrenNewClosure(vm, function);
      PUSH(OBJ_VAL(closure));
      fiber->stackTop = sp;
      for (int i = 0; i < function->numUpvalues; i++)
      {
        uint8_t isLocal = READ_BYTE();
        uint8_t index = READ_BYTE();
        if (isLocal)
          closure->upvalues[i] = captureUpvalue(vm, fiber, frame->stackStart + index);
        else
          closure->upvalues[i] = frame->closure->upvalues[index];
      }
      DISPATCH();
    }

    CASE_CODE(END_CLASS):
    {
      /* The stack holds the attributes beneath the class. Both are popped once the attributes have
         been attached. */
      Value attributes = PEEK2();
      ObjClass* classObj = AS_CLASS(PEEK());
      classObj->attributes = attributes;
      DROP();
      DROP();
      DISPATCH();
    }

    CASE_CODE(CLASS):
    {
      STORE_FRAME();
      /* The operand is the field count. createClass reshapes the stack itself, so sp is reloaded
         from the fiber afterwards. */
      createClass(vm, READ_BYTE(), NULL);
      sp = fiber->stackTop;
      if (!IS_NULL(fiber->error)) UNWIND();
      DISPATCH();
    }

    CASE_CODE(FOREIGN_CLASS):
    {
      STORE_FRAME();
      /* A field count of -1 marks the class as foreign. The module is passed along because foreign
         classes are bound by module name. */
      createClass(vm, -1, fn->module);
      sp = fiber->stackTop;
      if (!IS_NULL(fiber->error)) UNWIND();
      DISPATCH();
    }

    CASE_CODE(METHOD_INSTANCE):
    CASE_CODE(METHOD_STATIC):
    {
      /* The stack holds the method value beneath the class. INSTRUCTION(2) reads back the opcode,
         past the two operand bytes, to tell instance from static. */
      uint16_t symbol = READ_SHORT();
      ObjClass* classObj = AS_CLASS(PEEK());
      Value method = PEEK2();
      STORE_FRAME();
      bindMethod(vm, INSTRUCTION(2), symbol, fn->module, classObj, method);
      if (!IS_NULL(fiber->error)) RUNTIME_ERROR();
      DROP();
      DROP();
      DISPATCH();
    }

    CASE_CODE(END_MODULE):
      vm->lastModule = fn->module;
      PUSH(NULL_VAL);
      DISPATCH();

    CASE_CODE(IMPORT_MODULE):
    {
      STORE_FRAME();
      Value imported = wrenImportModule(vm, fn->constants.data[READ_SHORT()]);
      /* Stored a second time because reading the operand moved ip past the first stored position.
         If the import yields a closure, it is called below as a new frame whose only slot holds
         it; already-loaded modules just push null. */
      STORE_FRAME();
      if (!IS_NULL(fiber->error)) RUNTIME_ERROR();
      PUSH(imported);
      if (IS_CLOSURE(imported))
      {
        fiber->stackTop = sp;
        if (!callFunction(vm, fiber, AS_CLOSURE(imported), 1)) UNWIND();
        LOAD_FRAME();
        SAFEPOINT_DISPATCH();
      }
      DISPATCH();
    }

    CASE_CODE(IMPORT_VARIABLE):
    {
      Value variable = fn->constants.data[READ_SHORT()];
      STORE_FRAME();
      /* Reads from vm->lastModule, which the preceding IMPORT_MODULE set, either directly for a
         module already loaded or through the imported module's END_MODULE. */
      Value result = getModuleVariable(vm, vm->lastModule, variable);
      if (!IS_NULL(fiber->error)) RUNTIME_ERROR();
      PUSH(result);
      DISPATCH();
    }

    CASE_CODE(END):
      abort();
  }

interrupted:
  /* A safepoint after wrenInterrupt. [ip] is past the opcode of the
     instruction about to run, so a stop names that instruction's line. */
  STORE_FRAME();
  if (!serviceInterrupt(vm, fiber)) UNWIND();
  /* Stepping back onto the opcode reruns the waiting instruction through the normal table, so the
     same instruction is not interrupted a second time. */
  ip--;
  DISPATCH();

suspended:
  /* Each exit undoes the runDepth increment made on entry, so nested runs unwind the count
     correctly. */
  vm->runDepth--;
  return WREN_RESULT_SUCCESS;

done:
  vm->runDepth--;
  return WREN_RESULT_SUCCESS;

fail:
  vm->runDepth--;
  return WREN_RESULT_RUNTIME_ERROR;
}

WrenInterpretResult wrenRunFiberToEnd(WrenVM* vm, ObjFiber* fiber) { return runInterpreter(vm, fiber); }

/* ---------------- the embedding API ---------------- */

/* ---------------- checks on the host's use of the API ---------------- */

/* A host that misuses the API (a slot that does not exist or holds another
   type, an impossible count or signature) ends the program here with a
   message that names the call: going on would read or write out of bounds. */
static void apiMisuse(const char* call, const char* format, ...)
{
  fprintf(stderr, "%s: ", call);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
  abort();
}

/* During a foreign call the slots lie on the running fiber's stack, and otherwise on the host's
   own API fiber. Without any slot window the count is zero. */
static int slotCount(WrenVM* vm)
{
  if (vm->apiStack == NULL) return 0;
  ObjFiber* owner = vm->fiber != NULL ? vm->fiber : vm->apiFiber;
  return (int)(owner->stackTop - vm->apiStack);
}

/* The slot [slot] after checking that it exists. */
static inline Value* apiSlot(WrenVM* vm, int slot, const char* call)
{
  int count = slotCount(vm);
  /* With 3 slots, only indexes 0 to 2 pass; slot 3 or -1 ends the program. */
  if (slot < 0 || slot >= count) apiMisuse(call, "slot %d does not exist (%d slots).", slot, count);
  return &vm->apiStack[slot];
}

/* Called only after API_SLOT_OF has evaluated apiSlot, so the index is already known to be in
   range when the slot is read here. */
static inline Value apiChecked(WrenVM* vm, int slot, const char* call, bool hasType, const char* what)
{
  if (!hasType) apiMisuse(call, "slot %d does not hold %s.", slot, what);
  return vm->apiStack[slot];
}

/* The value in [slot] after checking that it exists and passes [test]. */
#define API_SLOT_OF(vm, slot, call, test, what) \
  apiChecked(vm, slot, call, test(*apiSlot(vm, slot, call)), what)

/* True when the fiber lies on the caller chain of the fiber that made any active host call, for
   every level of nesting. Fibers on such a chain are waiting for the host call to return. */
bool wrenFiberWaitsForHost(WrenVM* vm, ObjFiber* fiber)
{
  for (HostCall* call = vm->hostCalls; call != NULL; call = call->outer)
  {
    /* Transfers can close a chain of callers into a loop: [ahead] walks it
       two steps for each of [behind]'s and has seen every fiber of it once
       they meet. */
    ObjFiber* behind = call->waiting;
    ObjFiber* ahead = call->waiting;
    while (ahead != NULL)
    {
      if (ahead == fiber) return true;
      ahead = ahead->caller;
      if (ahead == NULL) break;
      if (ahead == fiber) return true;
      ahead = ahead->caller;
      behind = behind->caller;
      if (ahead == behind) break;
    }
  }
  return false;
}

/* Runs nested host calls through [call] until leaveHostCall. */
static void enterHostCall(WrenVM* vm, HostCall* call, ObjFiber* waiting, ObjFiber* running)
{
  /* The records form a stack on the host's C stack, innermost first. While any is active, the
     interpreter's inline fiber switch is not used, so leaveHostCall must be called in the reverse
     order of entry. */
  call->waiting = waiting;
  call->running = running;
  call->outer = vm->hostCalls;
  vm->hostCalls = call;
  vm->hostCallDepth++;
}

static void leaveHostCall(WrenVM* vm, HostCall* call)
{
  vm->hostCalls = call->outer;
  vm->hostCallDepth--;
}

/* A host call nested too deeply inside foreign methods fails before it
   starts, as a runtime error of its own. */
static bool hostCallTooDeep(WrenVM* vm)
{
  /* The failure is reported through errorFn as a runtime error, with no module and no line. */
  if (vm->hostCallDepth < MAX_HOST_CALL_DEPTH) return false;
  if (vm->config.errorFn != NULL) vm->config.errorFn(vm, WREN_ERROR_RUNTIME, NULL, -1, "Stack overflow.");
  return true;
}

/* Compile errors return before anything runs. When called from inside a foreign method, the
   nesting depth is checked and a host call is recorded around the run. The caller's fiber and API
   slots are put back afterwards whatever the result. */
WrenInterpretResult wrenInterpret(WrenVM* vm, const char* module, const char* source)
{
  if (source == NULL) apiMisuse("wrenInterpret", "the source is null.");
  if (vm->fiber != NULL && hostCallTooDeep(vm)) return WREN_RESULT_RUNTIME_ERROR;
  ObjClosure* closure = wrenCompileSource(vm, module, source, false, true);
  if (closure == NULL) return WREN_RESULT_COMPILE_ERROR;
  wrenPushRoot(vm, (Obj*)closure);
  ObjFiber* fiber = wrenNewFiber(vm, closure);
  wrenPopRoot(vm);
  ObjFiber* saved = vm->fiber;
  Value* savedApi = vm->apiStack;
  HostCall call;
  if (saved != NULL) enterHostCall(vm, &call, saved, fiber);
  vm->apiStack = NULL;
  WrenInterpretResult result = runInterpreter(vm, fiber);
  if (saved != NULL) leaveHostCall(vm, &call);
  /* For a call made directly by the host, saved is NULL, so vm->fiber ends up NULL again. */
  vm->fiber = saved;
  vm->apiStack = savedApi;
  return result;
}

/* Adds the handle at the head of the doubly linked list vm->handles, where it stays until
   wrenReleaseHandle removes it. The value is rooted only while the handle itself is allocated. */
static WrenHandle* newHandle(WrenVM* vm, Value value)
{
  if (IS_OBJ(value)) wrenPushRoot(vm, AS_OBJ(value));
  WrenHandle* h = ALLOCATE(vm, WrenHandle);
  h->value = value;
  if (IS_OBJ(value)) wrenPopRoot(vm);
  h->prev = NULL;
  h->next = vm->handles;
  if (vm->handles) vm->handles->prev = h;
  vm->handles = h;
  return h;
}

/* Counts parameters by the underscores in the signature: "foo(_,_)" gives 2, "bar" gives 0, and
   "[_,_]=(_)" gives 1 from the parenthesised part plus 2 from the subscript part, so 3. The handle
   wraps a five-byte stub, CALL_n with the method symbol, then RETURN and END, which sends the call
   to whatever receiver is in slot 0. */
WrenHandle* wrenMakeCallHandle(WrenVM* vm, const char* signature)
{
  if (signature == NULL || signature[0] == '\0') apiMisuse("wrenMakeCallHandle", "the signature is empty.");
  int signatureLength = (int)strlen(signature);
  int numParams = 0;
  if (signature[signatureLength - 1] == ')')
  {
    for (int i = signatureLength - 1; i > 0 && signature[i] != '('; i--)
      if (signature[i] == '_') numParams++;
  }
  if (signature[0] == '[')
  {
    for (int i = 0; i < signatureLength && signature[i] != ']'; i++)
      if (signature[i] == '_') numParams++;
  }
  int method = wrenSymbolTableEnsure(vm, &vm->methodNames, signature, (size_t)signatureLength);
  ObjFn* fn = wrenNewFunction(vm, NULL, numParams + 1);
  wrenPushRoot(vm, (Obj*)fn);
  /* The handle first holds the function and then its closure. The function stays rooted until the
     closure exists. */
  WrenHandle* value = newHandle(vm, OBJ_VAL(fn));
  value->value = OBJ_VAL(wrenNewClosure(vm, fn));
  wrenPopRoot(vm);
  /* CALL_n symbol; RETURN; END */
  fn->code = (uint8_t*)wrenReallocate(vm, NULL, 0, 5);
  fn->lines = (int*)wrenReallocate(vm, NULL, 0, sizeof(int) * 5);
  fn->codeCount = fn->codeCapacity = 5;
  fn->code[0] = (uint8_t)(CODE_CALL_0 + numParams);
  /* The method symbol is written big-endian, the order READ_SHORT expects. */
  fn->code[1] = (uint8_t)((method >> 8) & 0xff);
  fn->code[2] = (uint8_t)(method & 0xff);
  fn->code[3] = CODE_RETURN;
  fn->code[4] = CODE_END;
  for (int i = 0; i < 5; i++) fn->lines[i] = 0;
  fn->arity = numParams;
  wrenFunctionBindName(vm, fn, signature, signatureLength);
  return value;
}

/* Needs the receiver and arguments already in the API slots: for "foo(_,_)" that is 3 slots. With
   no slot window at all it fails without running anything. */
WrenInterpretResult wrenCall(WrenVM* vm, WrenHandle* method)
{
  if (method == NULL || !IS_CLOSURE(method->value))
    apiMisuse("wrenCall", "the handle is not a call handle.");
  ObjClosure* closure = AS_CLOSURE(method->value);
  int numArgs = closure->fn->maxSlots;
  if (vm->apiStack == NULL) return WREN_RESULT_RUNTIME_ERROR;
  int slots = slotCount(vm);
  if (slots < numArgs)
    apiMisuse("wrenCall", "the method takes %d slots (receiver and arguments), only %d are set.", numArgs, slots);

  ObjFiber* callerFiber = vm->fiber;
  if (callerFiber != NULL)
  {
    /* Re-entrant call from a foreign method: run on a fresh fiber and put
       the caller's slot window back afterwards. */
    WrenInterpretResult result = WREN_RESULT_RUNTIME_ERROR;
    Value returned = NULL_VAL;
    /* Offsets rather than pointers, because the nested run may grow and move the caller's stack. */
    ptrdiff_t callerOffset = vm->apiStack - callerFiber->stack;
    ptrdiff_t topOffset = callerFiber->stackTop - callerFiber->stack;
    if (!hostCallTooDeep(vm))
    {
      HostCall call;
      enterHostCall(vm, &call, callerFiber, NULL);
      ObjFiber* fiber = wrenNewFiber(vm, NULL);
      call.running = fiber;
      /* The new fiber gets room for the copied slots plus the stub's own slots, and its frame
         starts at the first copied value, the receiver. */
      wrenEnsureStack(vm, fiber, closure->fn->maxSlots + numArgs + 1);
      for (int i = 0; i < numArgs; i++) fiber->stack[i] = vm->apiStack[i];
      fiber->stackTop = fiber->stack + numArgs;
      wrenAppendCallFrame(vm, fiber, closure, fiber->stack);
      vm->apiStack = NULL;
      result = runInterpreter(vm, fiber);
      /* A call whose fiber yielded or transferred away has no result: null,
         as for a call made from the host directly. */
      if (result == WREN_RESULT_SUCCESS && fiber->numFrames == 0) returned = fiber->stack[0];
      leaveHostCall(vm, &call);
    }
    vm->fiber = callerFiber;
    callerFiber->stackTop = callerFiber->stack + topOffset;
    vm->apiStack = callerFiber->stack + callerOffset;
    /* The foreign method's slots come back as they were when it was
       entered; slot 0 holds the result of the call. */
    ForeignSnapshot* snap = vm->snapshots;
    if (snap != NULL)
    {
      int callerSlots = (int)(callerFiber->stackTop - vm->apiStack);
      for (int i = 1; i < snap->count && i < callerSlots; i++) vm->apiStack[i] = snap->values[i];
      if (callerSlots > snap->count) callerFiber->stackTop = vm->apiStack + snap->count;
    }
    vm->apiStack[0] = returned;
    return result;
  }

  /* Called from the host: the stub runs in place on the host's API fiber, with its frame starting
     at the slots the host filled. A normal return leaves the result in stack[0], so pointing the
     slots at the stack base shows the host that result in slot 0. */
  ObjFiber* fiber = vm->apiFiber;
  if (fiber == NULL) return WREN_RESULT_RUNTIME_ERROR;
  fiber->stackTop = vm->apiStack + numArgs;
  /* The API fiber is reused across calls, so its frames, caller and error are reset before the new
     frame is added. */
  fiber->numFrames = 0;
  fiber->caller = NULL;
  fiber->error = NULL_VAL;
  wrenEnsureStack(vm, fiber, numArgs + closure->fn->maxSlots + 1);
  wrenAppendCallFrame(vm, fiber, closure, vm->apiStack);
  vm->apiStack = NULL;
  WrenInterpretResult result = runInterpreter(vm, fiber);
  vm->fiber = NULL;
  if (result == WREN_RESULT_SUCCESS && fiber->numFrames == 0)
  {
    vm->apiStack = fiber->stack;
  }
  else
  {
    /* The fiber is unusable (error or suspended): give the host one fresh
       null slot rather than a dangling window. */
    vm->apiFiber = NULL;
    vm->apiStack = NULL;
    wrenEnsureSlots(vm, 1);
  }
  return result;
}

WrenHandle* wrenGetSlotHandle(WrenVM* vm, int slot)
{
  return newHandle(vm, *apiSlot(vm, slot, "wrenGetSlotHandle"));
}

/* Unlinks the handle from the doubly linked list, moving the list head when the handle is first,
   and then frees it. */
void wrenReleaseHandle(WrenVM* vm, WrenHandle* handle)
{
  if (handle == NULL) apiMisuse("wrenReleaseHandle", "the handle is null.");
  if (vm->handles == handle) vm->handles = handle->next;
  if (handle->prev) handle->prev->next = handle->next;
  if (handle->next) handle->next->prev = handle->prev;
  handle->prev = handle->next = NULL;
  handle->value = NULL_VAL;
  DEALLOCATE(vm, handle);
}

/* ---------------- slots ---------------- */

int wrenGetSlotCount(WrenVM* vm) { return slotCount(vm); }

/* Only grows the window: asking for 5 with 2 slots set adds slots 2 to 4 as null, while asking for
   1 leaves all 2 in place. When no window exists, a new API fiber is created for it. */
void wrenEnsureSlots(WrenVM* vm, int numSlots)
{
  if (numSlots < 0 || numSlots > MAX_API_SLOTS)
    apiMisuse("wrenEnsureSlots", "%d slots asked for; at most %d are possible.", numSlots, MAX_API_SLOTS);
  if (vm->apiStack == NULL)
  {
    vm->apiFiber = wrenNewFiber(vm, NULL);
    vm->apiStack = vm->apiFiber->stack;
  }
  ObjFiber* owner = vm->fiber != NULL ? vm->fiber : vm->apiFiber;
  int currentSize = (int)(owner->stackTop - vm->apiStack);
  if (currentSize >= numSlots) return;
  /* The window may start partway up the fiber's stack during a foreign call, so the required size
     is measured from the stack base. */
  int needed = (int)(vm->apiStack - owner->stack) + numSlots;
  wrenEnsureStack(vm, owner, needed);
  Value* newTop = vm->apiStack + numSlots;
  for (Value* v = owner->stackTop; v < newTop; v++) *v = NULL_VAL;
  owner->stackTop = newTop;
}

/* Types not listed here, such as classes and closures, report WREN_TYPE_UNKNOWN. */
WrenType wrenGetSlotType(WrenVM* vm, int slot)
{
  Value v = *apiSlot(vm, slot, "wrenGetSlotType");
  if (IS_BOOL(v)) return WREN_TYPE_BOOL;
  if (IS_NUM(v)) return WREN_TYPE_NUM;
  if (IS_FOREIGN(v)) return WREN_TYPE_FOREIGN;
  if (IS_LIST(v)) return WREN_TYPE_LIST;
  if (IS_MAP(v)) return WREN_TYPE_MAP;
  if (IS_NULL(v)) return WREN_TYPE_NULL;
  if (IS_STRING(v)) return WREN_TYPE_STRING;
  return WREN_TYPE_UNKNOWN;
}

bool wrenGetSlotBool(WrenVM* vm, int slot)
{
  return AS_BOOL(API_SLOT_OF(vm, slot, "wrenGetSlotBool", IS_BOOL, "a bool"));
}

/* length may be NULL. The returned bytes may contain zero bytes, which is why the length is
   reported separately. */
const char* wrenGetSlotBytes(WrenVM* vm, int slot, int* length)
{
  ObjString* s = AS_STRING(API_SLOT_OF(vm, slot, "wrenGetSlotBytes", IS_STRING, "a string"));
  if (length) *length = (int)s->length;
  return s->value;
}

double wrenGetSlotDouble(WrenVM* vm, int slot)
{
  return AS_NUM(API_SLOT_OF(vm, slot, "wrenGetSlotDouble", IS_NUM, "a number"));
}

void* wrenGetSlotForeign(WrenVM* vm, int slot)
{
  return AS_FOREIGN(API_SLOT_OF(vm, slot, "wrenGetSlotForeign", IS_FOREIGN, "a foreign object"))->data;
}

const char* wrenGetSlotString(WrenVM* vm, int slot)
{
  return AS_CSTRING(API_SLOT_OF(vm, slot, "wrenGetSlotString", IS_STRING, "a string"));
}

void wrenSetSlotBool(WrenVM* vm, int slot, bool value) { *apiSlot(vm, slot, "wrenSetSlotBool") = BOOL_VAL(value); }

/* The slot is checked before the string is allocated, so a bad index ends the program without
   allocating. The write then goes through apiStack instead of a pointer held across the
   allocation. */
void wrenSetSlotBytes(WrenVM* vm, int slot, const char* bytes, size_t length)
{
  apiSlot(vm, slot, "wrenSetSlotBytes");
  Value string = wrenNewStringLength(vm, bytes, length);
  vm->apiStack[slot] = string;
}

void wrenSetSlotDouble(WrenVM* vm, int slot, double value)
{
  *apiSlot(vm, slot, "wrenSetSlotDouble") = NUM_VAL(value);
}

/* The class slot must hold a foreign class, meaning numFields is -1. The returned block of size
   bytes is the object's data, for the host to fill. */
void* wrenSetSlotNewForeign(WrenVM* vm, int slot, int classSlot, size_t size)
{
  apiSlot(vm, slot, "wrenSetSlotNewForeign");
  Value classValue = API_SLOT_OF(vm, classSlot, "wrenSetSlotNewForeign", IS_CLASS, "a class");
  ObjClass* classObj = AS_CLASS(classValue);
  if (classObj->numFields != -1)
    apiMisuse("wrenSetSlotNewForeign", "slot %d does not hold a foreign class.", classSlot);
  ObjForeign* foreign = wrenNewForeign(vm, classObj, size);
  vm->apiStack[slot] = OBJ_VAL(foreign);
  return foreign->data;
}

void wrenSetSlotNewList(WrenVM* vm, int slot)
{
  apiSlot(vm, slot, "wrenSetSlotNewList");
  Value list = OBJ_VAL(wrenNewList(vm, 0));
  vm->apiStack[slot] = list;
}

void wrenSetSlotNewMap(WrenVM* vm, int slot)
{
  apiSlot(vm, slot, "wrenSetSlotNewMap");
  Value map = OBJ_VAL(wrenNewMap(vm));
  vm->apiStack[slot] = map;
}

void wrenSetSlotNull(WrenVM* vm, int slot) { *apiSlot(vm, slot, "wrenSetSlotNull") = NULL_VAL; }

void wrenSetSlotString(WrenVM* vm, int slot, const char* text)
{
  apiSlot(vm, slot, "wrenSetSlotString");
  Value string = wrenNewString(vm, text);
  vm->apiStack[slot] = string;
}

void wrenSetSlotHandle(WrenVM* vm, int slot, WrenHandle* handle)
{
  if (handle == NULL) apiMisuse("wrenSetSlotHandle", "the handle is null.");
  *apiSlot(vm, slot, "wrenSetSlotHandle") = handle->value;
}

static ObjList* apiList(WrenVM* vm, int slot, const char* call)
{
  return AS_LIST(API_SLOT_OF(vm, slot, call, IS_LIST, "a list"));
}

int wrenGetListCount(WrenVM* vm, int slot) { return apiList(vm, slot, "wrenGetListCount")->elements.count; }

/* A list index counted from the end when negative, checked against the
   list's elements (and the place after the last one, for an insert). */
static int listIndex(ObjList* list, int index, bool forInsert, const char* call)
{
  int count = list->elements.count + (forInsert ? 1 : 0);
  int resolved = index < 0 ? index + count : index;
  if (resolved < 0 || resolved >= count)
    apiMisuse(call, "index %d is out of bounds (%d elements).", index, list->elements.count);
  return resolved;
}

void wrenGetListElement(WrenVM* vm, int listSlot, int index, int elementSlot)
{
  ObjList* list = apiList(vm, listSlot, "wrenGetListElement");
  index = listIndex(list, index, false, "wrenGetListElement");
  *apiSlot(vm, elementSlot, "wrenGetListElement") = list->elements.data[index];
}

void wrenSetListElement(WrenVM* vm, int listSlot, int index, int elementSlot)
{
  ObjList* list = apiList(vm, listSlot, "wrenSetListElement");
  index = listIndex(list, index, false, "wrenSetListElement");
  list->elements.data[index] = *apiSlot(vm, elementSlot, "wrenSetListElement");
}

void wrenInsertInList(WrenVM* vm, int listSlot, int index, int elementSlot)
{
  ObjList* list = apiList(vm, listSlot, "wrenInsertInList");
  index = listIndex(list, index, true, "wrenInsertInList");
  wrenListInsert(vm, list, *apiSlot(vm, elementSlot, "wrenInsertInList"), index);
}

static ObjMap* apiMap(WrenVM* vm, int slot, const char* call)
{
  return AS_MAP(API_SLOT_OF(vm, slot, call, IS_MAP, "a map"));
}

int wrenGetMapCount(WrenVM* vm, int slot) { return (int)apiMap(vm, slot, "wrenGetMapCount")->count; }

bool wrenGetMapContainsKey(WrenVM* vm, int mapSlot, int keySlot)
{
  ObjMap* map = apiMap(vm, mapSlot, "wrenGetMapContainsKey");
  return !IS_UNDEFINED(wrenMapGet(map, *apiSlot(vm, keySlot, "wrenGetMapContainsKey")));
}

void wrenGetMapValue(WrenVM* vm, int mapSlot, int keySlot, int valueSlot)
{
  ObjMap* map = apiMap(vm, mapSlot, "wrenGetMapValue");
  /* A missing key yields null in the value slot rather than an error. */
  Value v = wrenMapGet(map, *apiSlot(vm, keySlot, "wrenGetMapValue"));
  *apiSlot(vm, valueSlot, "wrenGetMapValue") = IS_UNDEFINED(v) ? NULL_VAL : v;
}

void wrenSetMapValue(WrenVM* vm, int mapSlot, int keySlot, int valueSlot)
{
  ObjMap* map = apiMap(vm, mapSlot, "wrenSetMapValue");
  Value key = *apiSlot(vm, keySlot, "wrenSetMapValue");
  Value value = *apiSlot(vm, valueSlot, "wrenSetMapValue");
  wrenMapSet(vm, map, key, value);
}

void wrenRemoveMapValue(WrenVM* vm, int mapSlot, int keySlot, int removedValueSlot)
{
  ObjMap* map = apiMap(vm, mapSlot, "wrenRemoveMapValue");
  Value key = *apiSlot(vm, keySlot, "wrenRemoveMapValue");
  /* The destination slot is checked before the map is changed, so a bad index aborts with the map
     left intact. */
  apiSlot(vm, removedValueSlot, "wrenRemoveMapValue");
  Value removed = wrenMapRemoveKey(vm, map, key);
  vm->apiStack[removedValueSlot] = removed;
}

void wrenGetVariable(WrenVM* vm, const char* module, const char* name, int slot)
{
  apiSlot(vm, slot, "wrenGetVariable");
  Value moduleName = wrenNewString(vm, module);
  ObjModule* m = wrenGetModule(vm, moduleName);
  /* A module or variable that does not exist leaves the slot unchanged. */
  if (m == NULL) return;
  int symbol = wrenSymbolTableFind(&m->variableNames, name, strlen(name));
  if (symbol == -1) return;
  vm->apiStack[slot] = m->variables.data[symbol];
}

bool wrenHasVariable(WrenVM* vm, const char* module, const char* name)
{
  Value moduleName = wrenNewString(vm, module);
  ObjModule* m = wrenGetModule(vm, moduleName);
  if (m == NULL) return false;
  return wrenSymbolTableFind(&m->variableNames, name, strlen(name)) != -1;
}

bool wrenHasModule(WrenVM* vm, const char* module)
{
  return wrenGetModule(vm, wrenNewString(vm, module)) != NULL;
}

/* Only sets the running fiber's error; the interpreter acts on it once the foreign method returns.
   Without a running fiber nothing happens. */
void wrenAbortFiber(WrenVM* vm, int slot)
{
  Value error = *apiSlot(vm, slot, "wrenAbortFiber");
  if (vm->fiber != NULL) vm->fiber->error = error;
}

void* wrenGetUserData(WrenVM* vm) { return vm->config.userData; }

void wrenSetUserData(WrenVM* vm, void* userData) { vm->config.userData = userData; }
