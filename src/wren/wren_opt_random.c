/*
 * The optional "random" module: a Random class backed by the WELL512a
 * generator (L'Ecuyer, Panneton and Matsumoto's well-equidistributed
 * long-period linear generator, 512 bits of state).
 *
 * Seeding: a single number seed is expanded to the 16 words of state with
 * the Park-Miller "minimal standard" multiplicative congruential generator
 * (x' = 16807 x mod (2^31 - 1)), one step per word, so that a given seed
 * gives the same sequence on every platform. A sequence seed fills the 16
 * words directly, cycling when it is shorter than 16.
 *
 * Floats use 53 random bits: 32 from one output and the low 21 bits of the
 * next, divided by 2^53.
 */
#include "wren_opt_random.h"

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

typedef struct
{
  uint32_t state[16];
  uint32_t index;
} Well512;

static uint32_t wellNext(Well512* w)
{
  uint32_t i = w->index;
  uint32_t a = w->state[i];
  uint32_t c = w->state[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = w->state[(i + 9) & 15];
  c ^= c >> 11;
  a = w->state[i] = b ^ c;
  uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  w->index = i;
  a = w->state[i];
  w->state[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  return w->state[i];
}

/* Converts any double to a 32-bit word without undefined behaviour:
   truncates toward zero and wraps modulo 2^32. NaN and infinities give 0. */
static uint32_t toWord(double value)
{
  if (!isfinite(value)) return 0;
  double t = fmod(trunc(value), 4294967296.0);
  if (t < 0) t += 4294967296.0;
  return (uint32_t)t;
}

static void seedFromWord(Well512* w, uint32_t seed)
{
  /* Minimal standard generator computed with Schrage's method; a zero
     state would stay zero, so it is replaced by a fixed non-zero value. */
  int64_t x = (int64_t)seed;
  for (int i = 0; i < 16; i++)
  {
    if (x == 0) x = 123459876;
    int64_t hi = x / 127773;
    int64_t lo = x % 127773;
    x = 16807 * lo - 2836 * hi;
    if (x < 0) x += 0x7FFFFFFF;
    w->state[i] = (uint32_t)x;
  }
  w->index = 0;
}

static void randomAllocate(WrenVM* vm)
{
  Well512* w = (Well512*)wrenSetSlotNewForeign(vm, 0, 0, sizeof(Well512));
  memset(w, 0, sizeof(*w));
}

static void randomSeed0(WrenVM* vm)
{
  Well512* w = (Well512*)wrenGetSlotForeign(vm, 0);
  uint32_t seed = (uint32_t)time(NULL) ^ (uint32_t)clock() ^
                  (uint32_t)(uintptr_t)w;
  seedFromWord(w, seed);
}

static void randomSeed1(WrenVM* vm)
{
  Well512* w = (Well512*)wrenGetSlotForeign(vm, 0);
  seedFromWord(w, toWord(wrenGetSlotDouble(vm, 1)));
}

static void randomSeed16(WrenVM* vm)
{
  Well512* w = (Well512*)wrenGetSlotForeign(vm, 0);
  for (int i = 0; i < 16; i++)
  {
    w->state[i] = toWord(wrenGetSlotDouble(vm, i + 1));
  }
  w->index = 0;
}

static void randomFloat(WrenVM* vm)
{
  Well512* w = (Well512*)wrenGetSlotForeign(vm, 0);
  double result = (double)wellNext(w) * 2097152.0;
  result += (double)(wellNext(w) & 0x1FFFFFu);
  wrenSetSlotDouble(vm, 0, result / 9007199254740992.0);
}

/* A whole number from 0 up to, not including, 2^32. */
static void randomInt(WrenVM* vm)
{
  Well512* w = (Well512*)wrenGetSlotForeign(vm, 0);
  wrenSetSlotDouble(vm, 0, (double)wellNext(w));
}

static const char* randomModuleSource =
"foreign class Random {\n"
"  construct new() {\n"
"    seed_()\n"
"  }\n"
"\n"
"  construct new(seed) {\n"
"    if (seed is Num) {\n"
"      seed_(seed)\n"
"    } else if (seed is Sequence) {\n"
"      var seeds = []\n"
"      for (element in seed) {\n"
"        if (!(element is Num)) Fiber.abort(\"Sequence elements must all be numbers.\")\n"
"        seeds.add(element)\n"
"        if (seeds.count == 16) break\n"
"      }\n"
"      if (seeds.isEmpty) Fiber.abort(\"Sequence cannot be empty.\")\n"
"      var i = 0\n"
"      while (seeds.count < 16) {\n"
"        seeds.add(seeds[i])\n"
"        i = i + 1\n"
"      }\n"
"      seed_(seeds[0], seeds[1], seeds[2], seeds[3], seeds[4], seeds[5],\n"
"            seeds[6], seeds[7], seeds[8], seeds[9], seeds[10], seeds[11],\n"
"            seeds[12], seeds[13], seeds[14], seeds[15])\n"
"    } else {\n"
"      Fiber.abort(\"Seed must be a number or a sequence of numbers.\")\n"
"    }\n"
"  }\n"
"\n"
"  foreign seed_()\n"
"  foreign seed_(seed)\n"
"  foreign seed_(n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12, n13, n14, n15, n16)\n"
"\n"
"  foreign float()\n"
"  float(end) { float() * end }\n"
"  float(start, end) { float() * (end - start) + start }\n"
"\n"
"  foreign int()\n"
"  int(end) { (float() * end).floor }\n"
"  int(start, end) { (float() * (end - start)).floor + start }\n"
"\n"
"  sample(list) {\n"
"    if (list.count == 0) Fiber.abort(\"Not enough elements to sample.\")\n"
"    return list[int(list.count)]\n"
"  }\n"
"\n"
"  sample(list, count) {\n"
"    if (!(count is Num) || !count.isInteger || count < 0) {\n"
"      Fiber.abort(\"Count must be a non-negative integer.\")\n"
"    }\n"
"    if (count > list.count) Fiber.abort(\"Not enough elements to sample.\")\n"
"    // A partial Fisher-Yates shuffle of a copy: the first [count] slots\n"
"    // end up holding a uniform random selection in random order.\n"
"    var pool = list.toList\n"
"    var result = []\n"
"    for (i in 0...count) {\n"
"      var j = int(i, pool.count)\n"
"      var picked = pool[j]\n"
"      pool[j] = pool[i]\n"
"      pool[i] = picked\n"
"      result.add(picked)\n"
"    }\n"
"    return result\n"
"  }\n"
"\n"
"  shuffle(list) {\n"
"    if (list.count < 2) return\n"
"    // Fisher-Yates, from the back.\n"
"    var i = list.count - 1\n"
"    while (i > 0) {\n"
"      var j = int(i + 1)\n"
"      var tmp = list[i]\n"
"      list[i] = list[j]\n"
"      list[j] = tmp\n"
"      i = i - 1\n"
"    }\n"
"  }\n"
"}\n";

const char* wrenRandomSource(void)
{
  return randomModuleSource;
}

WrenForeignClassMethods wrenRandomBindForeignClass(WrenVM* vm,
    const char* module, const char* className)
{
  (void)vm;
  (void)module;
  WrenForeignClassMethods methods = { NULL, NULL };
  if (className != NULL && strcmp(className, "Random") == 0)
  {
    methods.allocate = randomAllocate;
  }
  return methods;
}

WrenForeignMethodFn wrenRandomBindForeignMethod(WrenVM* vm,
    const char* className, bool isStatic, const char* signature)
{
  (void)vm;
  if (className == NULL || signature == NULL) return NULL;
  if (strcmp(className, "Random") != 0 || isStatic) return NULL;

  if (strcmp(signature, "seed_()") == 0) return randomSeed0;
  if (strcmp(signature, "seed_(_)") == 0) return randomSeed1;
  if (strcmp(signature, "seed_(_,_,_,_,_,_,_,_,_,_,_,_,_,_,_,_)") == 0)
  {
    return randomSeed16;
  }
  if (strcmp(signature, "float()") == 0) return randomFloat;
  if (strcmp(signature, "int()") == 0) return randomInt;
  return NULL;
}
