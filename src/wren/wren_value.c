/* Heap objects of the VM: creation, strings, lists, maps, symbol tables
   and the mark-and-sweep garbage collector. */
#include "wren_vm.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* A kept block is out of bounds for the address sanitizer until it is
   handed out again, and then only the bytes asked for are in bounds. */
#if defined(__SANITIZE_ADDRESS__)
#define WREN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WREN_ASAN 1
#endif
#endif
#ifdef WREN_ASAN
#include <sanitizer/asan_interface.h>
#define POISON_BLOCK(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON_BLOCK(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON_BLOCK(p, n) ((void)(p), (void)(n))
#define UNPOISON_BLOCK(p, n) ((void)(p), (void)(n))
#endif

/* ---------------- memory and GC ---------------- */

static void collectGarbage(WrenVM* vm);

static void* checkAllocation(void* result, size_t size)
{
  if (result == NULL && size > 0)
  {
    /* Sizes a script controls are checked against the heap limit before
       they get here; a failure now leaves no state to carry on from. */
    fprintf(stderr, "[wren] out of memory allocating %zu bytes\n", size);
    abort();
  }
  return result;
}

static inline size_t smallBlockIndex(size_t size)
{
  return (size + SMALL_BLOCK_SLACK + SMALL_BLOCK_GRAIN - 1) / SMALL_BLOCK_GRAIN;
}

/* The bytes of a block of list [index]: a whole number of grains, less the
   allocator's own word in front of it, so that no size is pushed into the
   allocator's next bin. */
static inline size_t smallBlockBytes(size_t index)
{
  return index * SMALL_BLOCK_GRAIN - SMALL_BLOCK_SLACK;
}

void* wrenReallocate(WrenVM* vm, void* memory, size_t oldSize, size_t newSize)
{
  vm->bytesAllocated += newSize;
  vm->bytesAllocated = vm->bytesAllocated > oldSize ? vm->bytesAllocated - oldSize : 0;
  if (newSize > 0 && !vm->gcBusy)
  {
    if (vm->gcStress || vm->bytesAllocated > vm->nextGC) collectGarbage(vm);
  }
  if (memory == NULL && newSize > 0 && newSize <= SMALL_BLOCK_MAX)
  {
    /* A new small block is a whole multiple of the grain, so that once
       freed as an object it can serve any size of its list. */
    size_t index = smallBlockIndex(newSize);
    size_t bytes = smallBlockBytes(index);
    void* block = vm->smallBlocks[index];
    if (block == NULL)
    {
      block = checkAllocation(vm->config.reallocateFn(NULL, bytes, vm->config.userData), newSize);
    }
    else
    {
      UNPOISON_BLOCK(block, bytes);
      vm->smallBlocks[index] = *(void**)block;
      vm->smallBlockCount[index]--;
    }
    /* Only what was asked for is in bounds: an overrun into the block's
       rounding is caught as if the block had been made to measure. */
    POISON_BLOCK((char*)block + newSize, bytes - newSize);
    return block;
  }
  return checkAllocation(vm->config.reallocateFn(memory, newSize, vm->config.userData), newSize);
}

/* Frees [obj], a block of [size] bytes that wrenReallocate made: a small
   one is kept for reuse while its list is short. */
static void freeObjBlock(WrenVM* vm, Obj* obj, size_t size)
{
  if (size > 0 && size <= SMALL_BLOCK_MAX)
  {
    size_t index = smallBlockIndex(size);
    if ((size_t)vm->smallBlockCount[index] * smallBlockBytes(index) < SMALL_BLOCK_KEPT_BYTES)
    {
      *(void**)obj = vm->smallBlocks[index];
      vm->smallBlocks[index] = obj;
      vm->smallBlockCount[index]++;
      POISON_BLOCK(obj, smallBlockBytes(index));
      return;
    }
  }
  DEALLOCATE(vm, obj);
}

void wrenFreeSmallBlocks(WrenVM* vm)
{
  for (size_t i = 0; i < SMALL_BLOCK_LISTS; i++)
  {
    while (vm->smallBlocks[i] != NULL)
    {
      void* block = vm->smallBlocks[i];
      UNPOISON_BLOCK(block, smallBlockBytes(i));
      vm->smallBlocks[i] = *(void**)block;
      vm->config.reallocateFn(block, 0, vm->config.userData);
    }
    vm->smallBlockCount[i] = 0;
  }
}

static bool fitsInHeap(WrenVM* vm, size_t bytes)
{
  return bytes <= vm->maxHeap && vm->bytesAllocated <= vm->maxHeap - bytes;
}

bool wrenHasRoom(WrenVM* vm, size_t bytes)
{
  if (fitsInHeap(vm, bytes)) return true;
  if (vm->gcBusy) return false;
  collectGarbage(vm);
  return fitsInHeap(vm, bytes);
}

void wrenPushRoot(WrenVM* vm, Obj* obj)
{
  if (vm->numTempRoots >= MAX_TEMP_ROOTS) abort();
  vm->tempRoots[vm->numTempRoots++] = obj;
}

void wrenPopRoot(WrenVM* vm) { vm->numTempRoots--; }

/* The gray stack (vm->gray) while marking runs, held in locals so that a
   push is a compare and a store. */
typedef struct
{
  WrenVM* vm;
  Obj** items;
  int count;
  int capacity;
} GrayStack;

static inline GrayStack openGrayStack(WrenVM* vm)
{
  GrayStack s = {vm, vm->gray, vm->grayCount, vm->grayCapacity};
  return s;
}

static inline void closeGrayStack(GrayStack* s) { s->vm->grayCount = s->count; }

static void growGrayStack(WrenVM* vm)
{
  vm->grayCapacity = vm->grayCapacity ? vm->grayCapacity * 2 : 64;
  vm->gray = (Obj**)vm->config.reallocateFn(vm->gray, (size_t)vm->grayCapacity * sizeof(Obj*),
                                             vm->config.userData);
  if (!vm->gray) abort();
}

/* Marks [obj] (not NULL) reached and queues it, so that what it references
   is marked in turn. */
static inline void pushGray(GrayStack* s, Obj* obj)
{
  if (obj->isDark) return;
  obj->isDark = true;
  if (__builtin_expect(s->count >= s->capacity, 0))
  {
    growGrayStack(s->vm);
    s->items = s->vm->gray;
    s->capacity = s->vm->grayCapacity;
  }
  s->items[s->count++] = obj;
}

static inline void grayObj(GrayStack* s, Obj* obj)
{
  if (obj != NULL) pushGray(s, obj);
}

/* Object values are the words from OBJ_VAL(NULL) up, so one compare finds
   an object that is not NULL. */
_Static_assert(((~(QNAN | SIGN_BIT) + 1) & ~(QNAN | SIGN_BIT)) == 0, "object tag bits are the top bits");
static inline void grayValue(GrayStack* s, Value value)
{
  if (value > OBJ_VAL(NULL)) pushGray(s, AS_OBJ(value));
}

static inline void grayBuffer(GrayStack* s, ValueBuffer* buffer)
{
  for (int i = 0; i < buffer->count; i++) grayValue(s, buffer->data[i]);
}

static void graySymbols(GrayStack* s, SymbolTable* t)
{
  for (int i = 0; i < t->count; i++) grayObj(s, (Obj*)t->data[i]);
}

void wrenGrayObj(WrenVM* vm, Obj* obj)
{
  GrayStack s = openGrayStack(vm);
  grayObj(&s, obj);
  closeGrayStack(&s);
}

void wrenGrayValue(WrenVM* vm, Value value)
{
  GrayStack s = openGrayStack(vm);
  grayValue(&s, value);
  closeGrayStack(&s);
}

void wrenGrayBuffer(WrenVM* vm, ValueBuffer* buffer)
{
  GrayStack s = openGrayStack(vm);
  grayBuffer(&s, buffer);
  closeGrayStack(&s);
}

/* Grays what [obj] references and returns the heap bytes [obj] holds (an
   approximation for some kinds), which is how a collection learns the live
   size without another walk over the survivors. */
static inline __attribute__((always_inline)) size_t blacken(GrayStack* s, Obj* obj)
{
  grayObj(s, (Obj*)obj->classObj);
  switch (obj->type)
  {
    case OBJ_CLASS:
    {
      ObjClass* c = (ObjClass*)obj;
      grayObj(s, (Obj*)c->superclass);
      for (int i = 0; i < c->methodCount; i++)
        if (c->methods[i].type == METHOD_BLOCK) grayObj(s, (Obj*)c->methods[i].as.closure);
      grayObj(s, (Obj*)c->name);
      grayValue(s, c->attributes);
      return sizeof(ObjClass) + sizeof(Method) * (size_t)c->methodCapacity;
    }
    case OBJ_CLOSURE:
    {
      ObjClosure* c = (ObjClosure*)obj;
      int numUpvalues = c->fn->numUpvalues;
      grayObj(s, (Obj*)c->fn);
      for (int i = 0; i < numUpvalues; i++) grayObj(s, (Obj*)c->upvalues[i]);
      return sizeof(ObjClosure) + sizeof(ObjUpvalue*) * (size_t)numUpvalues;
    }
    case OBJ_FIBER:
    {
      ObjFiber* f = (ObjFiber*)obj;
      for (int i = 0; i < f->numFrames; i++) grayObj(s, (Obj*)f->frames[i].closure);
      for (Value* v = f->stack; v < f->stackTop; v++) grayValue(s, *v);
      for (ObjUpvalue* u = f->openUpvalues; u; u = u->next) grayObj(s, (Obj*)u);
      grayObj(s, (Obj*)f->caller);
      grayValue(s, f->error);
      return sizeof(ObjFiber) + sizeof(Value) * (size_t)f->stackCapacity +
             sizeof(CallFrame) * (size_t)f->frameCapacity;
    }
    case OBJ_FN:
    {
      ObjFn* fn = (ObjFn*)obj;
      grayBuffer(s, &fn->constants);
      grayObj(s, (Obj*)fn->module);
      return sizeof(ObjFn) + (size_t)fn->codeCapacity * (1 + sizeof(int)) +
             sizeof(Value) * (size_t)fn->constants.capacity;
    }
    case OBJ_FOREIGN: return sizeof(ObjForeign) + 16;
    case OBJ_INSTANCE:
    {
      ObjInstance* in = (ObjInstance*)obj;
      int numFields = obj->classObj->numFields;
      for (int i = 0; i < numFields; i++) grayValue(s, in->fields[i]);
      return sizeof(ObjInstance) + sizeof(Value) * (size_t)numFields;
    }
    case OBJ_LIST:
    {
      ObjList* list = (ObjList*)obj;
      grayBuffer(s, &list->elements);
      return sizeof(ObjList) + sizeof(Value) * (size_t)list->elements.capacity;
    }
    case OBJ_MAP:
    {
      ObjMap* m = (ObjMap*)obj;
      for (uint32_t i = 0; i < m->capacity; i++)
      {
        if (IS_UNDEFINED(m->entries[i].key)) continue;
        grayValue(s, m->entries[i].key);
        grayValue(s, m->entries[i].value);
      }
      return sizeof(ObjMap) + sizeof(MapEntry) * (size_t)m->capacity;
    }
    case OBJ_MODULE:
    {
      ObjModule* m = (ObjModule*)obj;
      grayBuffer(s, &m->variables);
      graySymbols(s, &m->variableNames);
      grayObj(s, (Obj*)m->name);
      return sizeof(ObjModule) + sizeof(Value) * (size_t)m->variables.capacity;
    }
    case OBJ_RANGE: return sizeof(ObjRange);
    case OBJ_STRING: return sizeof(ObjString) + ((ObjString*)obj)->length + 1;
    case OBJ_UPVALUE:
    {
      /* An open upvalue reads its variable from the fiber's stack, so the
         fiber must live as long as the upvalue can be reached. */
      ObjUpvalue* u = (ObjUpvalue*)obj;
      grayValue(s, u->closed);
      grayObj(s, (Obj*)u->fiber);
      return sizeof(ObjUpvalue);
    }
  }
  return sizeof(Obj);
}

void wrenBlackenObjects(WrenVM* vm)
{
  GrayStack s = openGrayStack(vm);
  size_t live = 0;
  while (s.count > 0) live += blacken(&s, s.items[--s.count]);
  closeGrayStack(&s);
  vm->bytesAllocated += live;
}

void wrenFreeObj(WrenVM* vm, Obj* obj)
{
  /* The object's own size where it is known for certain, so that a small
     one can be kept for reuse; 0 otherwise. */
  size_t size = 0;
  switch (obj->type)
  {
    case OBJ_CLASS:
      DEALLOCATE(vm, ((ObjClass*)obj)->methods);
      break;
    case OBJ_FIBER:
      if (wrenPoolFiber(vm, (ObjFiber*)obj)) return;
      wrenFreeFiberBuffers(vm, (ObjFiber*)obj);
      break;
    case OBJ_FN:
    {
      ObjFn* fn = (ObjFn*)obj;
      wrenValueBufferClear(vm, &fn->constants);
      DEALLOCATE(vm, fn->code);
      DEALLOCATE(vm, fn->lines);
      DEALLOCATE(vm, fn->debugName);
      break;
    }
    case OBJ_FOREIGN: wrenFinalizeForeign(vm, (ObjForeign*)obj); break;
    case OBJ_INSTANCE:
      /* Objects are freed newest first (a collection and wrenFreeVM walk
         vm->first), so the class, older than its instances, is still
         there. */
      size = sizeof(ObjInstance) + sizeof(Value) * (size_t)obj->classObj->numFields;
      break;
    case OBJ_LIST:
      wrenValueBufferClear(vm, &((ObjList*)obj)->elements);
      size = sizeof(ObjList);
      break;
    case OBJ_MAP:
      DEALLOCATE(vm, ((ObjMap*)obj)->entries);
      size = sizeof(ObjMap);
      break;
    case OBJ_MODULE:
    {
      ObjModule* m = (ObjModule*)obj;
      wrenValueBufferClear(vm, &m->variables);
      wrenSymbolTableClear(vm, &m->variableNames);
      DEALLOCATE(vm, m->implicitLines);
      break;
    }
    case OBJ_RANGE: size = sizeof(ObjRange); break;
    case OBJ_STRING: size = sizeof(ObjString) + ((ObjString*)obj)->length + 1; break;
    case OBJ_UPVALUE: size = sizeof(ObjUpvalue); break;
    case OBJ_CLOSURE: break;
  }
  freeObjBlock(vm, obj, size);
}

static void collectGarbage(WrenVM* vm)
{
  vm->gcBusy = true;
  vm->bytesAllocated = 0;
  GrayStack roots = openGrayStack(vm);
  grayObj(&roots, (Obj*)vm->modules);
  for (int i = 0; i < vm->numTempRoots; i++) grayObj(&roots, vm->tempRoots[i]);
  grayObj(&roots, (Obj*)vm->fiber);
  grayObj(&roots, (Obj*)vm->apiFiber);
  for (WrenHandle* h = vm->handles; h; h = h->next) grayValue(&roots, h->value);
  graySymbols(&roots, &vm->methodNames);
  for (ForeignSnapshot* snap = vm->snapshots; snap; snap = snap->next)
    for (int i = 0; i < snap->count; i++) grayValue(&roots, snap->values[i]);
  for (HostCall* call = vm->hostCalls; call; call = call->outer)
  {
    grayObj(&roots, (Obj*)call->waiting);
    grayObj(&roots, (Obj*)call->running);
  }
  grayObj(&roots, (Obj*)vm->lastModule);
  closeGrayStack(&roots);
  if (vm->compiler) wrenMarkCompiler(vm, vm->compiler);
  /* Marking counts the bytes it reaches: that is the live size. */
  wrenBlackenObjects(vm);
  size_t live = vm->bytesAllocated;

  Obj** link = &vm->first;
  Obj* obj;
  while ((obj = *link) != NULL)
  {
    if (obj->isDark)
    {
      obj->isDark = false;
      link = &obj->next;
    }
    else
    {
      *link = obj->next;
      wrenFreeObj(vm, obj);
    }
  }
  vm->bytesAllocated = live;
  size_t next = vm->bytesAllocated + (vm->bytesAllocated * (size_t)vm->config.heapGrowthPercent) / 100;
  if (next < vm->config.minHeapSize) next = vm->config.minHeapSize;
  vm->nextGC = next;
  vm->gcBusy = false;
}

void wrenCollectGarbage(WrenVM* vm) { collectGarbage(vm); }

/* ---------------- buffers and symbol tables ---------------- */

void wrenValueBufferWrite(WrenVM* vm, ValueBuffer* buf, Value v)
{
  wrenValueBufferFill(vm, buf, v, 1);
}

void wrenValueBufferFill(WrenVM* vm, ValueBuffer* buf, Value v, int n)
{
  if (buf->capacity < buf->count + n)
  {
    int cap = buf->capacity ? buf->capacity : 4;
    while (cap < buf->count + n) cap *= 2;
    buf->data = (Value*)wrenReallocate(vm, buf->data, sizeof(Value) * (size_t)buf->capacity,
                                       sizeof(Value) * (size_t)cap);
    buf->capacity = cap;
  }
  for (int i = 0; i < n; i++) buf->data[buf->count++] = v;
}

void wrenValueBufferClear(WrenVM* vm, ValueBuffer* buf)
{
  wrenReallocate(vm, buf->data, 0, 0);
  buf->data = NULL;
  buf->count = buf->capacity = 0;
}

static uint32_t hashBytes(const char* s, size_t length)
{
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; i++)
  {
    hash ^= (uint8_t)s[i];
    hash *= 16777619;
  }
  return hash;
}

void wrenSymbolTableInit(SymbolTable* t) { memset(t, 0, sizeof *t); }

void wrenSymbolTableClear(WrenVM* vm, SymbolTable* t)
{
  DEALLOCATE(vm, t->data);
  DEALLOCATE(vm, t->index);
  wrenSymbolTableInit(t);
}

static void symbolIndexInsert(SymbolTable* t, int i)
{
  ObjString* s = t->data[i];
  uint32_t mask = (uint32_t)t->indexCapacity - 1;
  uint32_t slot = s->hash & mask;
  while (t->index[slot] != 0) slot = (slot + 1) & mask;
  t->index[slot] = i + 1;
}

int wrenSymbolTableAdd(WrenVM* vm, SymbolTable* t, const char* name, size_t length)
{
  ObjString* s = AS_STRING(wrenNewStringLength(vm, name, length));
  wrenPushRoot(vm, (Obj*)s);
  if (t->count >= t->capacity)
  {
    int cap = t->capacity ? t->capacity * 2 : 8;
    t->data = (ObjString**)wrenReallocate(vm, t->data, sizeof(ObjString*) * (size_t)t->capacity,
                                          sizeof(ObjString*) * (size_t)cap);
    t->capacity = cap;
  }
  t->data[t->count++] = s;
  if ((t->count + 1) * 2 > t->indexCapacity)
  {
    int cap = t->indexCapacity ? t->indexCapacity * 2 : 16;
    while ((t->count + 1) * 2 > cap) cap *= 2;
    DEALLOCATE(vm, t->index);
    t->index = ALLOCATE_ARRAY(vm, int, cap);
    memset(t->index, 0, sizeof(int) * (size_t)cap);
    t->indexCapacity = cap;
    for (int i = 0; i < t->count; i++) symbolIndexInsert(t, i);
  }
  else
  {
    symbolIndexInsert(t, t->count - 1);
  }
  wrenPopRoot(vm);
  return t->count - 1;
}

int wrenSymbolTableFind(const SymbolTable* t, const char* name, size_t length)
{
  if (t->indexCapacity == 0) return -1;
  uint32_t mask = (uint32_t)t->indexCapacity - 1;
  uint32_t slot = hashBytes(name, length) & mask;
  while (t->index[slot] != 0)
  {
    ObjString* s = t->data[t->index[slot] - 1];
    if (wrenStringEqualsCString(s, name, length)) return t->index[slot] - 1;
    slot = (slot + 1) & mask;
  }
  return -1;
}

int wrenSymbolTableEnsure(WrenVM* vm, SymbolTable* t, const char* name, size_t length)
{
  int existing = wrenSymbolTableFind(t, name, length);
  if (existing != -1) return existing;
  return wrenSymbolTableAdd(vm, t, name, length);
}

/* ---------------- objects ---------------- */

void wrenInitObj(WrenVM* vm, Obj* obj, ObjType type, ObjClass* classObj)
{
  obj->type = type;
  obj->isDark = false;
  obj->classObj = classObj;
  obj->next = vm->first;
  vm->first = obj;
}

ObjClass* wrenNewSingleClass(WrenVM* vm, int numFields, ObjString* name)
{
  ObjClass* c = ALLOCATE(vm, ObjClass);
  wrenInitObj(vm, &c->obj, OBJ_CLASS, NULL);
  c->superclass = NULL;
  c->numFields = numFields;
  c->name = name;
  c->methods = NULL;
  c->methodCount = c->methodCapacity = 0;
  c->attributes = NULL_VAL;
  c->isForeign = false;
  return c;
}

void wrenBindSuperclass(WrenVM* vm, ObjClass* subclass, ObjClass* superclass)
{
  subclass->superclass = superclass;
  if (subclass->numFields != -1) subclass->numFields += superclass->numFields;
  for (int i = 0; i < superclass->methodCount; i++)
    wrenBindMethod(vm, subclass, i, superclass->methods[i]);
}

ObjClass* wrenNewClass(WrenVM* vm, ObjClass* superclass, int numFields, ObjString* name)
{
  /* The metaclass first. */
  Value metaName = wrenStringFormat(vm, "@ metaclass", OBJ_VAL(name));
  wrenPushRoot(vm, AS_OBJ(metaName));
  ObjClass* meta = wrenNewSingleClass(vm, 0, AS_STRING(metaName));
  meta->obj.classObj = vm->classClass;
  wrenPopRoot(vm);
  wrenPushRoot(vm, (Obj*)meta);
  wrenBindSuperclass(vm, meta, vm->classClass);
  ObjClass* c = wrenNewSingleClass(vm, numFields, name);
  wrenPushRoot(vm, (Obj*)c);
  c->obj.classObj = meta;
  wrenBindSuperclass(vm, c, superclass);
  wrenPopRoot(vm);
  wrenPopRoot(vm);
  return c;
}

void wrenBindMethod(WrenVM* vm, ObjClass* c, int symbol, Method method)
{
  if (symbol >= c->methodCount)
  {
    if (symbol >= c->methodCapacity)
    {
      int cap = c->methodCapacity ? c->methodCapacity : 8;
      while (cap <= symbol) cap *= 2;
      c->methods = (Method*)wrenReallocate(vm, c->methods, sizeof(Method) * (size_t)c->methodCapacity,
                                           sizeof(Method) * (size_t)cap);
      c->methodCapacity = cap;
    }
    for (int i = c->methodCount; i <= symbol; i++) c->methods[i].type = METHOD_NONE;
    c->methodCount = symbol + 1;
  }
  c->methods[symbol] = method;
}

ObjClosure* wrenNewClosure(WrenVM* vm, ObjFn* fn)
{
  ObjClosure* c = ALLOCATE_FLEX(vm, ObjClosure, ObjUpvalue*, fn->numUpvalues);
  wrenInitObj(vm, &c->obj, OBJ_CLOSURE, vm->fnClass);
  c->fn = fn;
  for (int i = 0; i < fn->numUpvalues; i++) c->upvalues[i] = NULL;
  return c;
}

/* A new fiber's first call frames and stack live in the same allocation as
   the fiber; they move to their own buffers only when they grow. */
#define FIBER_INLINE_FRAMES 2

static CallFrame* inlineFrames(ObjFiber* f) { return (CallFrame*)(f + 1); }
static Value* inlineStack(ObjFiber* f) { return (Value*)(inlineFrames(f) + FIBER_INLINE_FRAMES); }

#define FIBER_POOLED_STACK 8
#define FIBER_POOL_MAX 256

static size_t fiberAllocationSize(int stackCap)
{
  return sizeof(ObjFiber) + sizeof(CallFrame) * FIBER_INLINE_FRAMES + sizeof(Value) * (size_t)stackCap;
}

bool wrenPoolFiber(WrenVM* vm, ObjFiber* fiber)
{
  if (vm->fiberPoolCount >= FIBER_POOL_MAX || fiber->frames != inlineFrames(fiber) ||
      fiber->stack != inlineStack(fiber) || fiber->stackCapacity > FIBER_POOLED_STACK)
    return false;
  fiber->obj.next = vm->fiberPool;
  vm->fiberPool = &fiber->obj;
  vm->fiberPoolCount++;
  return true;
}

void wrenFreeFiberPool(WrenVM* vm)
{
  while (vm->fiberPool != NULL)
  {
    Obj* next = vm->fiberPool->next;
    DEALLOCATE(vm, vm->fiberPool);
    vm->fiberPool = next;
  }
  vm->fiberPoolCount = 0;
}

ObjFiber* wrenNewFiber(WrenVM* vm, ObjClosure* closure)
{
  /* The stack starts as large as the function needs (no fresh memory for
     slots it never uses) and grows by doubling. Pooled fibers have up to
     FIBER_POOLED_STACK slots; one is taken if the function fits in it. */
  int stackCap = FIBER_POOLED_STACK;
  if (closure)
  {
    stackCap = closure->fn->maxSlots + 1;
    wrenPushRoot(vm, (Obj*)closure);
  }
  ObjFiber* f = (ObjFiber*)vm->fiberPool;
  if (f != NULL && stackCap <= f->stackCapacity)
  {
    /* Counted and collected for as if it were allocated afresh; a
       collection may put other fibers at the head of the pool. */
    vm->bytesAllocated += fiberAllocationSize(f->stackCapacity);
    if (!vm->gcBusy && (vm->gcStress || vm->bytesAllocated > vm->nextGC)) collectGarbage(vm);
    f = (ObjFiber*)vm->fiberPool;
    if (f != NULL && stackCap > f->stackCapacity) f = NULL;
  }
  else
  {
    f = NULL;
  }
  if (f != NULL)
  {
    stackCap = f->stackCapacity;
    vm->fiberPool = f->obj.next;
    vm->fiberPoolCount--;
  }
  else
  {
    f = (ObjFiber*)wrenReallocate(vm, NULL, 0, fiberAllocationSize(stackCap));
  }
  wrenInitObj(vm, &f->obj, OBJ_FIBER, vm->fiberClass);
  f->stack = inlineStack(f);
  f->stackTop = f->stack;
  f->stackCapacity = stackCap;
  f->frames = inlineFrames(f);
  f->frameCapacity = FIBER_INLINE_FRAMES;
  f->numFrames = 0;
  f->openUpvalues = NULL;
  f->caller = NULL;
  f->error = NULL_VAL;
  f->state = FIBER_NEW;
  if (closure)
  {
    wrenPopRoot(vm);
    *f->stackTop++ = OBJ_VAL(closure);
    wrenAppendCallFrame(vm, f, closure, f->stack);
  }
  return f;
}

void wrenFreeFiberBuffers(WrenVM* vm, ObjFiber* fiber)
{
  if (fiber->frames != inlineFrames(fiber)) DEALLOCATE(vm, fiber->frames);
  if (fiber->stack != inlineStack(fiber)) DEALLOCATE(vm, fiber->stack);
}

/* Grows [buffer] of [oldSize] bytes to [newSize]; a buffer inside the fiber
   is copied out rather than reallocated. */
static void* growFiberBuffer(WrenVM* vm, void* buffer, bool isInline, size_t oldSize, size_t newSize)
{
  if (!isInline) return wrenReallocate(vm, buffer, oldSize, newSize);
  void* grown = wrenReallocate(vm, NULL, 0, newSize);
  memcpy(grown, buffer, oldSize);
  return grown;
}

void wrenEnsureStack(WrenVM* vm, ObjFiber* fiber, int needed)
{
  if (fiber->stackCapacity >= needed) return;
  int cap = fiber->stackCapacity;
  int oldCap = cap;
  while (cap < needed) cap *= 2;
  Value* old = fiber->stack;
  Value* stack = (Value*)growFiberBuffer(vm, fiber->stack, fiber->stack == inlineStack(fiber),
                                         sizeof(Value) * (size_t)fiber->stackCapacity, sizeof(Value) * (size_t)cap);
  fiber->stack = stack;
  fiber->stackCapacity = cap;
  if (stack != old)
  {
    /* Rebase every pointer into the stack. */
    if (vm->apiStack >= old && vm->apiStack <= old + oldCap)
      vm->apiStack = stack + (vm->apiStack - old);
    for (int i = 0; i < fiber->numFrames; i++)
      fiber->frames[i].stackStart = stack + (fiber->frames[i].stackStart - old);
    for (ObjUpvalue* u = fiber->openUpvalues; u; u = u->next) u->value = stack + (u->value - old);
    fiber->stackTop = stack + (fiber->stackTop - old);
  }
}

void wrenGrowFrames(WrenVM* vm, ObjFiber* fiber)
{
  /* Doubling from the first few inline frames would pass over the call
     depth limit: the step that would pass it stops at it. */
  int cap = fiber->frameCapacity * 2;
  if (fiber->frameCapacity < MAX_CALL_DEPTH && cap > MAX_CALL_DEPTH) cap = MAX_CALL_DEPTH;
  fiber->frames = (CallFrame*)growFiberBuffer(vm, fiber->frames, fiber->frames == inlineFrames(fiber),
                                              sizeof(CallFrame) * (size_t)fiber->frameCapacity,
                                              sizeof(CallFrame) * (size_t)cap);
  fiber->frameCapacity = cap;
}

void wrenAppendCallFrame(WrenVM* vm, ObjFiber* fiber, ObjClosure* closure, Value* stackStart)
{
  if (fiber->numFrames >= fiber->frameCapacity) wrenGrowFrames(vm, fiber);
  CallFrame* frame = &fiber->frames[fiber->numFrames++];
  frame->stackStart = stackStart;
  frame->closure = closure;
  frame->ip = closure->fn->code;
}

ObjFn* wrenNewFunction(WrenVM* vm, ObjModule* module, int maxSlots)
{
  ObjFn* fn = ALLOCATE(vm, ObjFn);
  wrenInitObj(vm, &fn->obj, OBJ_FN, vm->fnClass);
  fn->code = NULL;
  fn->codeCount = fn->codeCapacity = 0;
  fn->lines = NULL;
  fn->constants.data = NULL;
  fn->constants.count = fn->constants.capacity = 0;
  fn->module = module;
  fn->maxSlots = maxSlots;
  fn->numUpvalues = 0;
  fn->arity = 0;
  fn->debugName = NULL;
  return fn;
}

void wrenFunctionBindName(WrenVM* vm, ObjFn* fn, const char* name, int length)
{
  fn->debugName = (char*)wrenReallocate(vm, fn->debugName, 0, (size_t)length + 1);
  memcpy(fn->debugName, name, (size_t)length);
  fn->debugName[length] = '\0';
}

Value wrenNewInstance(WrenVM* vm, ObjClass* classObj)
{
  ObjInstance* in = ALLOCATE_FLEX(vm, ObjInstance, Value, classObj->numFields);
  wrenInitObj(vm, &in->obj, OBJ_INSTANCE, classObj);
  for (int i = 0; i < classObj->numFields; i++) in->fields[i] = NULL_VAL;
  return OBJ_VAL(in);
}

ObjList* wrenNewList(WrenVM* vm, int numElements)
{
  Value* elements = NULL;
  if (numElements > 0) elements = ALLOCATE_ARRAY(vm, Value, numElements);
  ObjList* list = ALLOCATE(vm, ObjList);
  wrenInitObj(vm, &list->obj, OBJ_LIST, vm->listClass);
  list->elements.data = elements;
  list->elements.capacity = numElements;
  list->elements.count = numElements;
  for (int i = 0; i < numElements; i++) elements[i] = NULL_VAL;
  return list;
}

void wrenListInsert(WrenVM* vm, ObjList* list, Value value, int index)
{
  if (IS_OBJ(value)) wrenPushRoot(vm, AS_OBJ(value));
  wrenValueBufferWrite(vm, &list->elements, NULL_VAL);
  if (IS_OBJ(value)) wrenPopRoot(vm);
  Value* d = list->elements.data;
  memmove(&d[index + 1], &d[index], sizeof(Value) * (size_t)(list->elements.count - 1 - index));
  d[index] = value;
}

Value wrenListRemoveAt(WrenVM* vm, ObjList* list, int index)
{
  Value removed = list->elements.data[index];
  Value* d = list->elements.data;
  memmove(&d[index], &d[index + 1], sizeof(Value) * (size_t)(list->elements.count - index - 1));
  list->elements.count--;
  if (list->elements.capacity > 16 && list->elements.count * 4 < list->elements.capacity)
  {
    int cap = list->elements.capacity / 2;
    if (IS_OBJ(removed)) wrenPushRoot(vm, AS_OBJ(removed));
    list->elements.data = (Value*)wrenReallocate(vm, list->elements.data,
        sizeof(Value) * (size_t)list->elements.capacity, sizeof(Value) * (size_t)cap);
    list->elements.capacity = cap;
    if (IS_OBJ(removed)) wrenPopRoot(vm);
  }
  return removed;
}

int wrenListIndexOf(WrenVM* vm, ObjList* list, Value value)
{
  (void)vm;
  for (int i = 0; i < list->elements.count; i++)
    if (wrenValuesEqual(list->elements.data[i], value)) return i;
  return -1;
}

/* ---------------- maps ---------------- */

ObjMap* wrenNewMap(WrenVM* vm)
{
  ObjMap* m = ALLOCATE(vm, ObjMap);
  wrenInitObj(vm, &m->obj, OBJ_MAP, vm->mapClass);
  m->capacity = 0;
  m->count = 0;
  m->entries = NULL;
  return m;
}

static uint32_t hashBits(uint64_t hash)
{
  hash = ~hash + (hash << 18);
  hash = hash ^ (hash >> 31);
  hash = hash * 21;
  hash = hash ^ (hash >> 11);
  hash = hash + (hash << 6);
  hash = hash ^ (hash >> 22);
  return (uint32_t)(hash & 0x3fffffff);
}

static uint32_t hashValue(Value v)
{
  if (IS_OBJ(v))
  {
    Obj* o = AS_OBJ(v);
    switch (o->type)
    {
      case OBJ_CLASS: return ((ObjClass*)o)->name->hash;
      case OBJ_FN: return hashBits((uint64_t)(uintptr_t)o);
      case OBJ_RANGE:
      {
        ObjRange* r = (ObjRange*)o;
        return hashBits(NUM_VAL(r->from)) ^ hashBits(NUM_VAL(r->to));
      }
      case OBJ_STRING:
      {
        /* FNV-1a's low bits vary little between similar strings; mix them
           in before the table takes the low bits as the slot. */
        uint32_t h = ((ObjString*)o)->hash;
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        return h;
      }
      default: return hashBits((uint64_t)(uintptr_t)o);
    }
  }
  if (IS_NUM(v))
  {
    /* 0 and -0 are different keys; every NaN is one key. */
    if (isnan(AS_NUM(v))) return hashBits(QNAN);
    return hashBits(v);
  }
  return hashBits(v);
}

/* Map keys are equal when they are equal values, except that numbers must
   be the same number (0 and -0 are two keys) and a NaN key equals any other
   NaN, so it can be found again once stored. */
static inline bool keysEqual(Value a, Value b)
{
  if (a == b) return true;
  if (IS_NUM(a) && IS_NUM(b)) return isnan(AS_NUM(a)) && isnan(AS_NUM(b));
  return wrenValuesEqual(a, b);
}

static bool findEntry(MapEntry* entries, uint32_t capacity, Value key, uint32_t hash, MapEntry** result)
{
  if (capacity == 0) return false;
  /* Capacities are powers of two. */
  uint32_t mask = capacity - 1;
  /* Mix the hash so that keys differing only in their high bits (or in
     string hashes' weak low bits) spread over the table. */
  uint32_t start = hash & mask;
  uint32_t index = start;
  MapEntry* tombstone = NULL;
  do
  {
    MapEntry* e = &entries[index];
    if (IS_UNDEFINED(e->key))
    {
      if (IS_FALSE(e->value))
      {
        *result = tombstone ? tombstone : e;
        return false;
      }
      if (tombstone == NULL) tombstone = e;
    }
    else if (keysEqual(e->key, key))
    {
      *result = e;
      return true;
    }
    index = (index + 1) & mask;
  } while (index != start);
  *result = tombstone;
  return false;
}

static bool insertEntry(MapEntry* entries, uint32_t capacity, Value key, uint32_t hash, Value value)
{
  MapEntry* e = NULL;
  if (findEntry(entries, capacity, key, hash, &e))
  {
    e->value = value;
    return false;
  }
  e->key = key;
  e->value = value;
  return true;
}

static void resizeMap(WrenVM* vm, ObjMap* map, uint32_t capacity)
{
  MapEntry* entries = ALLOCATE_ARRAY(vm, MapEntry, capacity);
  for (uint32_t i = 0; i < capacity; i++)
  {
    entries[i].key = UNDEFINED_VAL;
    entries[i].value = FALSE_VAL;
  }
  /* The keys are distinct and the new table has no removed entries, so
     each one goes to the first free slot of its probe sequence. */
  uint32_t mask = capacity - 1;
  for (uint32_t i = 0; i < map->capacity; i++)
  {
    MapEntry* e = &map->entries[i];
    if (IS_UNDEFINED(e->key)) continue;
    uint32_t index = hashValue(e->key) & mask;
    while (!IS_UNDEFINED(entries[index].key)) index = (index + 1) & mask;
    entries[index] = *e;
  }
  DEALLOCATE(vm, map->entries);
  map->entries = entries;
  map->capacity = capacity;
}

Value wrenMapGet(ObjMap* map, Value key)
{
  MapEntry* e;
  if (findEntry(map->entries, map->capacity, key, hashValue(key), &e)) return e->value;
  return UNDEFINED_VAL;
}

void wrenMapSet(WrenVM* vm, ObjMap* map, Value key, Value value)
{
  if (map->count + 1 > map->capacity * 75 / 100)
  {
    uint32_t cap = map->capacity * 2;
    if (cap < 16) cap = 16;
    if (IS_OBJ(key)) wrenPushRoot(vm, AS_OBJ(key));
    if (IS_OBJ(value)) wrenPushRoot(vm, AS_OBJ(value));
    resizeMap(vm, map, cap);
    if (IS_OBJ(value)) wrenPopRoot(vm);
    if (IS_OBJ(key)) wrenPopRoot(vm);
  }
  if (insertEntry(map->entries, map->capacity, key, hashValue(key), value)) map->count++;
}

void wrenMapClear(WrenVM* vm, ObjMap* map)
{
  DEALLOCATE(vm, map->entries);
  map->entries = NULL;
  map->capacity = 0;
  map->count = 0;
}

Value wrenMapRemoveKey(WrenVM* vm, ObjMap* map, Value key)
{
  MapEntry* e;
  if (!findEntry(map->entries, map->capacity, key, hashValue(key), &e)) return NULL_VAL;
  Value value = e->value;
  e->key = UNDEFINED_VAL;
  e->value = TRUE_VAL;
  map->count--;
  if (map->count == 0)
  {
    wrenMapClear(vm, map);
  }
  else if (map->capacity > 16 && map->count < map->capacity / 2 * 75 / 100)
  {
    uint32_t capacity = map->capacity / 2;
    if (capacity < 16) capacity = 16;
    if (IS_OBJ(value)) wrenPushRoot(vm, AS_OBJ(value));
    resizeMap(vm, map, capacity);
    if (IS_OBJ(value)) wrenPopRoot(vm);
  }
  return value;
}

ObjModule* wrenNewModule(WrenVM* vm, ObjString* name)
{
  ObjModule* m = ALLOCATE(vm, ObjModule);
  wrenInitObj(vm, &m->obj, OBJ_MODULE, NULL);
  wrenSymbolTableInit(&m->variableNames);
  m->variables.data = NULL;
  m->variables.count = m->variables.capacity = 0;
  m->implicitLines = NULL;
  m->implicitCapacity = 0;
  m->name = name;
  return m;
}

Value wrenNewRange(WrenVM* vm, double from, double to, bool isInclusive)
{
  ObjRange* r = ALLOCATE(vm, ObjRange);
  wrenInitObj(vm, &r->obj, OBJ_RANGE, vm->rangeClass);
  r->from = from;
  r->to = to;
  r->isInclusive = isInclusive;
  return OBJ_VAL(r);
}

ObjUpvalue* wrenNewUpvalue(WrenVM* vm, struct ObjFiber* fiber, Value* value)
{
  ObjUpvalue* u = ALLOCATE(vm, ObjUpvalue);
  wrenInitObj(vm, &u->obj, OBJ_UPVALUE, NULL);
  u->value = value;
  u->closed = NULL_VAL;
  u->next = NULL;
  u->fiber = fiber;
  return u;
}

ObjForeign* wrenNewForeign(WrenVM* vm, ObjClass* classObj, size_t size)
{
  ObjForeign* f = ALLOCATE_FLEX(vm, ObjForeign, uint8_t, size);
  wrenInitObj(vm, &f->obj, OBJ_FOREIGN, classObj);
  memset(f->data, 0, size);
  return f;
}

/* ---------------- strings ---------------- */

void wrenHashString(ObjString* s) { s->hash = hashBytes(s->value, s->length); }

ObjString* wrenAllocateString(WrenVM* vm, size_t length)
{
  if (length >= UINT32_MAX) abort(); /* string lengths are 32-bit */
  ObjString* s = ALLOCATE_FLEX(vm, ObjString, char, length + 1);
  wrenInitObj(vm, &s->obj, OBJ_STRING, vm->stringClass);
  s->length = (uint32_t)length;
  s->value[length] = '\0';
  s->hash = 0;
  return s;
}

Value wrenNewStringLength(WrenVM* vm, const char* text, size_t length)
{
  ObjString* s = wrenAllocateString(vm, length);
  if (length > 0) memcpy(s->value, text, length);
  wrenHashString(s);
  return OBJ_VAL(s);
}

Value wrenNewString(WrenVM* vm, const char* text) { return wrenNewStringLength(vm, text, strlen(text)); }

/* The length of the valid UTF-8 sequence starting at [bytes], or 1 where
   none starts there (a continuation byte, a lead byte without its
   continuations, a byte that is never valid). */
static uint32_t sequenceBytes(const uint8_t* bytes, uint32_t length)
{
  return wrenUtf8Decode(bytes, length) == -1 ? 1 : (uint32_t)wrenUtf8DecodeNumBytes(bytes[0]);
}

/* The bytes a range of a string takes for the byte at [index]: a whole
   code point from its first byte (even past the end of the range), none
   for the other bytes of a valid code point, and any other byte alone, so
   a sequence cut short keeps every byte the range covers. */
static uint32_t rangeBytesAt(const uint8_t* bytes, uint32_t length, uint32_t index)
{
  if ((bytes[index] & 0xc0) != 0x80) return sequenceBytes(bytes + index, length - index);
  for (uint32_t back = 1; back <= 3 && back <= index; back++)
  {
    const uint8_t* lead = bytes + index - back;
    if ((*lead & 0xc0) == 0x80) continue;
    return sequenceBytes(lead, length - (index - back)) > back ? 0 : 1;
  }
  return 1;
}

Value wrenNewStringFromRange(WrenVM* vm, ObjString* source, int start, uint32_t count, int step)
{
  const uint8_t* from = (const uint8_t*)source->value;
  size_t length = 0;
  for (uint32_t i = 0; i < count; i++)
    length += rangeBytesAt(from, source->length, (uint32_t)(start + (int)i * step));
  ObjString* result = wrenAllocateString(vm, length);
  uint8_t* to = (uint8_t*)result->value;
  for (uint32_t i = 0; i < count; i++)
  {
    uint32_t index = (uint32_t)(start + (int)i * step);
    uint32_t n = rangeBytesAt(from, source->length, index);
    memcpy(to, from + index, n);
    to += n;
  }
  wrenHashString(result);
  return OBJ_VAL(result);
}

const char* wrenNumText(double value, char* buffer, size_t* length)
{
  const char* named = isnan(value) ? "nan" : isinf(value) ? (value > 0 ? "infinity" : "-infinity") : NULL;
  if (named != NULL)
  {
    *length = strlen(named);
    return named;
  }
  if (value == trunc(value) && fabs(value) < 1e14 && !(value == 0 && signbit(value)))
  {
    /* Integers print as their digits, as "%.14g" would print them. */
    long long whole = (long long)value;
    unsigned long long digits = whole < 0 ? (unsigned long long)-whole : (unsigned long long)whole;
    char* end = buffer + WREN_NUM_TEXT_MAX;
    char* p = end;
    do
    {
      *--p = (char)('0' + digits % 10);
      digits /= 10;
    } while (digits != 0);
    if (whole < 0) *--p = '-';
    *length = (size_t)(end - p);
    return p;
  }
  int n = snprintf(buffer, WREN_NUM_TEXT_MAX, "%.14g", value);
  if (n < 0 || n >= WREN_NUM_TEXT_MAX) n = 0;
  *length = (size_t)n;
  return buffer;
}

Value wrenNumToString(WrenVM* vm, double value)
{
  char buffer[WREN_NUM_TEXT_MAX];
  size_t length;
  const char* text = wrenNumText(value, buffer, &length);
  return wrenNewStringLength(vm, text, length);
}

Value wrenStringFromCodePoint(WrenVM* vm, int value)
{
  int n = wrenUtf8EncodeNumBytes(value);
  ObjString* s = wrenAllocateString(vm, (size_t)n);
  wrenUtf8Encode(value, (uint8_t*)s->value);
  wrenHashString(s);
  return OBJ_VAL(s);
}

Value wrenStringFromByte(WrenVM* vm, uint8_t value)
{
  ObjString* s = wrenAllocateString(vm, 1);
  s->value[0] = (char)value;
  wrenHashString(s);
  return OBJ_VAL(s);
}

/* The code point starting at byte [index] as a string of its bytes; a byte
   that does not start a valid UTF-8 sequence (a continuation byte, a lead
   byte without its continuations) is returned alone. */
Value wrenStringCodePointAt(WrenVM* vm, ObjString* s, uint32_t index)
{
  uint32_t n = sequenceBytes((const uint8_t*)s->value + index, s->length - index);
  return wrenNewStringLength(vm, s->value + index, n);
}

/* Formats a string: '$' takes a C string, '@' a String value. */
Value wrenStringFormat(WrenVM* vm, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  size_t total = 0;
  for (const char* c = format; *c; c++)
  {
    if (*c == '$') total += strlen(va_arg(args, const char*));
    else if (*c == '@') total += AS_STRING(va_arg(args, Value))->length;
    else total++;
  }
  va_end(args);
  ObjString* s = wrenAllocateString(vm, total);
  va_start(args, format);
  char* out = s->value;
  for (const char* c = format; *c; c++)
  {
    if (*c == '$')
    {
      const char* str = va_arg(args, const char*);
      size_t n = strlen(str);
      memcpy(out, str, n);
      out += n;
    }
    else if (*c == '@')
    {
      ObjString* str = AS_STRING(va_arg(args, Value));
      memcpy(out, str->value, str->length);
      out += str->length;
    }
    else
      *out++ = *c;
  }
  va_end(args);
  wrenHashString(s);
  return OBJ_VAL(s);
}

uint32_t wrenStringFind(ObjString* haystack, ObjString* needle, uint32_t start)
{
  if (needle->length == 0) return start;
  if (start + needle->length > haystack->length) return UINT32_MAX;
  if (start >= haystack->length) return UINT32_MAX;
  uint32_t last = haystack->length - needle->length;
  for (uint32_t i = start; i <= last; i++)
  {
    if (haystack->value[i] == needle->value[0] &&
        memcmp(haystack->value + i, needle->value, needle->length) == 0)
      return i;
  }
  return UINT32_MAX;
}

/* ---------------- UTF-8 ---------------- */

int wrenUtf8EncodeNumBytes(int value)
{
  if (value < 0) return 0;
  if (value <= 0x7f) return 1;
  if (value <= 0x7ff) return 2;
  if (value <= 0xffff) return 3;
  if (value <= 0x10ffff) return 4;
  return 0;
}

int wrenUtf8Encode(int value, uint8_t* bytes)
{
  if (value <= 0x7f)
  {
    bytes[0] = (uint8_t)value;
    return 1;
  }
  if (value <= 0x7ff)
  {
    bytes[0] = (uint8_t)(0xc0 | ((value & 0x7c0) >> 6));
    bytes[1] = (uint8_t)(0x80 | (value & 0x3f));
    return 2;
  }
  if (value <= 0xffff)
  {
    bytes[0] = (uint8_t)(0xe0 | ((value & 0xf000) >> 12));
    bytes[1] = (uint8_t)(0x80 | ((value & 0xfc0) >> 6));
    bytes[2] = (uint8_t)(0x80 | (value & 0x3f));
    return 3;
  }
  if (value <= 0x10ffff)
  {
    bytes[0] = (uint8_t)(0xf0 | ((value & 0x1c0000) >> 18));
    bytes[1] = (uint8_t)(0x80 | ((value & 0x3f000) >> 12));
    bytes[2] = (uint8_t)(0x80 | ((value & 0xfc0) >> 6));
    bytes[3] = (uint8_t)(0x80 | (value & 0x3f));
    return 4;
  }
  return 0;
}

int wrenUtf8Decode(const uint8_t* bytes, uint32_t length)
{
  if (length == 0) return -1;
  if (bytes[0] <= 0x7f) return bytes[0];
  int value;
  uint32_t remaining;
  if ((bytes[0] & 0xe0) == 0xc0) { value = bytes[0] & 0x1f; remaining = 1; }
  else if ((bytes[0] & 0xf0) == 0xe0) { value = bytes[0] & 0x0f; remaining = 2; }
  else if ((bytes[0] & 0xf8) == 0xf0) { value = bytes[0] & 0x07; remaining = 3; }
  else return -1;
  if (remaining > length - 1) return -1;
  for (uint32_t i = 1; i <= remaining; i++)
  {
    if ((bytes[i] & 0xc0) != 0x80) return -1;
    value = (value << 6) | (bytes[i] & 0x3f);
  }
  return value;
}

int wrenUtf8DecodeNumBytes(uint8_t byte)
{
  if ((byte & 0xc0) == 0x80) return 0;
  if ((byte & 0xf8) == 0xf0) return 4;
  if ((byte & 0xf0) == 0xe0) return 3;
  if ((byte & 0xe0) == 0xc0) return 2;
  return 1;
}

/* ---------------- equality and classes ---------------- */

bool wrenValuesEqual(Value a, Value b)
{
  if (a == b) return !(IS_NUM(a) && isnan(AS_NUM(a)));
  if (IS_NUM(a) && IS_NUM(b)) return AS_NUM(a) == AS_NUM(b);
  if (!IS_OBJ(a) || !IS_OBJ(b)) return false;
  Obj* x = AS_OBJ(a);
  Obj* y = AS_OBJ(b);
  if (x->type != y->type) return false;
  switch (x->type)
  {
    case OBJ_RANGE:
    {
      ObjRange* r = (ObjRange*)x;
      ObjRange* s = (ObjRange*)y;
      return r->from == s->from && r->to == s->to && r->isInclusive == s->isInclusive;
    }
    case OBJ_STRING:
    {
      ObjString* r = (ObjString*)x;
      ObjString* s = (ObjString*)y;
      return r->hash == s->hash && r->length == s->length && memcmp(r->value, s->value, r->length) == 0;
    }
    default: return false;
  }
}

ObjClass* wrenGetClass(WrenVM* vm, Value value) { return wrenGetClassInline(vm, value); }
