// Foreign methods and classes, wrenAbortFiber, re-entrant wrenCall and the
// collector's stress mode.
#include "WrenFixture.h"

#include <cstdlib>
#include <cstring>

namespace {

int gFinalized = 0;
int gAllocated = 0;

struct Vec
{
  double x;
  double y;
};

void vecAllocate(WrenVM* vm)
{
  Vec* v = static_cast<Vec*>(wrenSetSlotNewForeign(vm, 0, 0, sizeof(Vec)));
  v->x = wrenGetSlotDouble(vm, 1);
  v->y = wrenGetSlotDouble(vm, 2);
  gAllocated++;
}

void vecFinalize(void* data)
{
  Vec* v = static_cast<Vec*>(data);
  if (v->x >= 0) gFinalized++;
}

void vecX(WrenVM* vm)
{
  wrenSetSlotDouble(vm, 0, static_cast<Vec*>(wrenGetSlotForeign(vm, 0))->x);
}

void vecLength2(WrenVM* vm)
{
  Vec* v = static_cast<Vec*>(wrenGetSlotForeign(vm, 0));
  wrenSetSlotDouble(vm, 0, v->x * v->x + v->y * v->y);
}

// Vec.plus(other): makes a new Vec of the receiver's class.
void vecPlus(WrenVM* vm)
{
  Vec* a = static_cast<Vec*>(wrenGetSlotForeign(vm, 0));
  Vec* b = static_cast<Vec*>(wrenGetSlotForeign(vm, 1));
  Vec sum{a->x + b->x, a->y + b->y};
  wrenEnsureSlots(vm, 3);
  wrenGetVariable(vm, "main", "Vec", 2);
  Vec* r = static_cast<Vec*>(wrenSetSlotNewForeign(vm, 0, 2, sizeof(Vec)));
  *r = sum;
}

void mathAdd(WrenVM* vm)
{
  wrenSetSlotDouble(vm, 0, wrenGetSlotDouble(vm, 1) + wrenGetSlotDouble(vm, 2));
}

void makeList(WrenVM* vm)
{
  int n = static_cast<int>(wrenGetSlotDouble(vm, 1));
  wrenEnsureSlots(vm, 3);
  wrenSetSlotNewList(vm, 0);
  for (int i = 0; i < n; i++)
  {
    wrenSetSlotDouble(vm, 2, i);
    wrenInsertInList(vm, 0, -1, 2);
  }
}

void failWith(WrenVM* vm)
{
  // The argument is the error value.
  wrenAbortFiber(vm, 1);
}

void failWithString(WrenVM* vm)
{
  wrenSetSlotString(vm, 0, "failed in C");
  wrenAbortFiber(vm, 0);
}

}  // namespace

class ForeignTest : public WrenFixture
{
protected:
  void SetUp() override
  {
    gFinalized = 0;
    gAllocated = 0;
    WrenFixture::SetUp();
    bindMethod("main Native static add(_,_)", mathAdd);
    bindMethod("main Native static list(_)", makeList);
    bindMethod("main Native static fail(_)", failWith);
    bindMethod("main Native static failString()", failWithString);
    bindMethod("main Vec x", vecX);
    bindMethod("main Vec length2()", vecLength2);
    bindMethod("main Vec plus(_)", vecPlus);
    bindClass("main Vec", {vecAllocate, vecFinalize});
  }

  std::string nativeAndVec() const
  {
    return "class Native {\n"
           "  foreign static add(a, b)\n"
           "  foreign static list(n)\n"
           "  foreign static fail(e)\n"
           "  foreign static failString()\n"
           "}\n"
           "foreign class Vec {\n"
           "  construct new(x, y) {}\n"
           "  foreign x\n"
           "  foreign length2()\n"
           "  foreign plus(other)\n"
           "  y { 0 }\n"
           "}\n";
  }
};

TEST_F(ForeignTest, ForeignMethodsAndClasses)
{
  ASSERT_EQ(run(nativeAndVec() +
                "System.print(Native.add(2, 3))\n"
                "System.print(Native.list(3))\n"
                "var v = Vec.new(3, 4)\n"
                "System.print(v.x)\n"
                "System.print(v.length2())\n"
                "System.print(v.plus(Vec.new(1, 1)).x)\n"
                "System.print(v is Vec)\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "5\n[0, 1, 2]\n3\n25\n4\ntrue\n");
  EXPECT_EQ(gAllocated, 2);  // plus() made its result from C.
}

TEST_F(ForeignTest, FinalizersRunWhenObjectsAreCollectedOrTheVmIsFreed)
{
  ASSERT_EQ(run(nativeAndVec() +
                "for (i in 1..100) Vec.new(i, i)\n"
                "var Kept = Vec.new(1, 2)\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  wrenCollectGarbage(vm_);
  EXPECT_EQ(gFinalized, 100);
  freeVM();
  EXPECT_EQ(gFinalized, 101);
}

TEST_F(ForeignTest, HeapSettingsLeftAtZeroMeanTheDefaults)
{
  // Zero is the default of each heap setting (10 MiB before the first
  // collection), not a collection at every allocation: the garbage Vecs
  // are not finalized yet.
  if (std::getenv("WREN_GC_STRESS") != nullptr) GTEST_SKIP() << "collects at every allocation";
  freeVM();
  std::memset(&config_, 0, sizeof config_);
  makeVM(true);
  ASSERT_EQ(run(nativeAndVec() +
                "for (i in 1..100) Vec.new(i, i)\n"
                "var list = (1..100000).toList\n"
                "System.print(list.count)\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "100000\n");
  EXPECT_EQ(gFinalized, 0);
}

TEST_F(ForeignTest, ForeignSlotFromHost)
{
  ASSERT_EQ(run(nativeAndVec()), WREN_RESULT_SUCCESS);
  wrenEnsureSlots(vm_, 2);
  wrenGetVariable(vm_, "main", "Vec", 1);
  Vec* v = static_cast<Vec*>(wrenSetSlotNewForeign(vm_, 0, 1, sizeof(Vec)));
  v->x = 9;
  v->y = 1;
  EXPECT_EQ(wrenGetSlotType(vm_, 0), WREN_TYPE_FOREIGN);
  EXPECT_EQ(wrenGetSlotForeign(vm_, 0), v);
  WrenHandle* x = wrenMakeCallHandle(vm_, "x");
  ASSERT_EQ(wrenCall(vm_, x), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 9);
  wrenReleaseHandle(vm_, x);
}

TEST_F(ForeignTest, UnboundForeignMethodIsAnError)
{
  EXPECT_NE(run("class Lost {\n  foreign static nowhere()\n}\n"),
            WREN_RESULT_SUCCESS);
  EXPECT_FALSE(errors_.empty());
}

TEST_F(ForeignTest, AbortFiberFromForeignMethod)
{
  ASSERT_EQ(run(nativeAndVec() +
                "System.print(Fiber.new { Native.fail(\"bad\") }.try())\n"
                "System.print(Fiber.new { Native.fail(42) }.try())\n"
                "System.print(Fiber.new { Native.failString() }.try())\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "bad\n42\nfailed in C\n");

  errors_.clear();
  EXPECT_EQ(run("Native.fail(\"uncaught\")"), WREN_RESULT_RUNTIME_ERROR);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0].message, "uncaught");
}

// ---------------------------------------------------------------------------
// wrenCall from inside a foreign method.

namespace {

WrenHandle* gHandler = nullptr;
WrenHandle* gCallHandle = nullptr;
WrenInterpretResult gNestedResult = WREN_RESULT_SUCCESS;
double gNestedValue = 0;

// Native.dispatch(a, b): calls the stored handler with "call(_)" while it
// runs, then returns a + b from its own slots, which must be intact.
void dispatch(WrenVM* vm)
{
  wrenEnsureSlots(vm, 3);
  wrenSetSlotHandle(vm, 0, gHandler);
  wrenSetSlotDouble(vm, 1, 10);
  gNestedResult = wrenCall(vm, gCallHandle);
  gNestedValue = gNestedResult == WREN_RESULT_SUCCESS
                     ? wrenGetSlotDouble(vm, 0)
                     : -1;
}

void dispatchAndSum(WrenVM* vm)
{
  double a = wrenGetSlotDouble(vm, 1);
  double b = wrenGetSlotDouble(vm, 2);
  WrenHandle* receiver = wrenGetSlotHandle(vm, 0);
  dispatch(vm);
  // The caller's slots are back as they were.
  EXPECT_EQ(wrenGetSlotCount(vm), 3);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm, 1), a);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm, 2), b);
  wrenReleaseHandle(vm, receiver);
  wrenSetSlotDouble(vm, 0, a + b + gNestedValue);
}

// Host.nested(fn): calls fn(0) through a nested wrenCall and returns what
// the call left in slot 0.
void nested(WrenVM* vm)
{
  WrenHandle* fn = wrenGetSlotHandle(vm, 1);
  wrenSetSlotHandle(vm, 0, fn);
  wrenReleaseHandle(vm, fn);
  wrenSetSlotDouble(vm, 1, 0);
  gNestedResult = wrenCall(vm, gCallHandle);
}

void setHandler(WrenVM* vm)
{
  if (gHandler != nullptr) wrenReleaseHandle(vm, gHandler);
  gHandler = wrenGetSlotHandle(vm, 1);
}

}  // namespace

class ReentrantTest : public WrenFixture
{
protected:
  void SetUp() override
  {
    WrenFixture::SetUp();
    bindMethod("main Host static dispatchAndSum(_,_)", dispatchAndSum);
    bindMethod("main Host static setHandler(_)", setHandler);
    bindMethod("main Host static nested(_)", nested);
    gHandler = nullptr;
    gCallHandle = wrenMakeCallHandle(vm_, "call(_)");
    ASSERT_EQ(run("class Host {\n"
                  "  foreign static dispatchAndSum(a, b)\n"
                  "  foreign static setHandler(fn)\n"
                  "  foreign static nested(fn)\n"
                  "}\n"),
              WREN_RESULT_SUCCESS);
  }
  void TearDown() override
  {
    if (gHandler != nullptr) wrenReleaseHandle(vm_, gHandler);
    gHandler = nullptr;
    wrenReleaseHandle(vm_, gCallHandle);
    WrenFixture::TearDown();
  }
};

TEST_F(ReentrantTest, CallFromForeignMethodReturnsAndRestoresSlots)
{
  ASSERT_EQ(run("Host.setHandler(Fn.new {|x|\n"
                "  System.print(\"handler got %(x)\")\n"
                "  return x * 3\n"
                "})\n"
                "System.print(Host.dispatchAndSum(1, 2))\n"
                "System.print(\"after\")\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(gNestedResult, WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "handler got 10\n33\nafter\n");
}

TEST_F(ReentrantTest, NestedCallCanItselfCallIntoTheHost)
{
  // The handler calls dispatchAndSum again: two levels of nesting.
  ASSERT_EQ(run("var depth = 0\n"
                "Host.setHandler(Fn.new {|x|\n"
                "  depth = depth + 1\n"
                "  if (depth < 2) return Host.dispatchAndSum(100, 200)\n"
                "  return x\n"
                "})\n"
                "System.print(Host.dispatchAndSum(1, 2))\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  // Inner: 100 + 200 + 10 = 310; outer: 1 + 2 + 310.
  EXPECT_EQ(output_, "313\n");
}

TEST_F(ReentrantTest, ErrorInNestedCallStaysInIt)
{
  ASSERT_EQ(run("Host.setHandler(Fn.new {|x| x.explode })\n"
                "System.print(Host.dispatchAndSum(1, 2))\n"
                "System.print(\"caller carried on\")\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(gNestedResult, WREN_RESULT_RUNTIME_ERROR);
  EXPECT_EQ(output_, "2\ncaller carried on\n");
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0].type, WREN_ERROR_RUNTIME);
  EXPECT_EQ(errors_[0].message, "Num does not implement 'explode'.");
}

TEST_F(ReentrantTest, EndlessReentryEndsTheInnermostCallWithAnError)
{
  // The handler calls back into the host for ever: far beyond the depth at
  // which the temporary roots of the nested calls once ran out. The
  // innermost call fails; every level above it returns normally.
  ASSERT_EQ(run("var depth = 0\n"
                "var deepest = 0\n"
                "Host.setHandler(Fn.new {|x|\n"
                "  depth = depth + 1\n"
                "  if (depth > deepest) deepest = depth\n"
                "  var result = Host.dispatchAndSum(1, 1)\n"
                "  depth = depth - 1\n"
                "  return result\n"
                "})\n"
                "System.print(Host.dispatchAndSum(0, 0))\n"
                "System.print(depth)\n"
                "System.print(deepest >= 50)\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  ASSERT_EQ(errors_.size(), 1u) << errorText();
  EXPECT_EQ(errors_[0].type, WREN_ERROR_RUNTIME);
  EXPECT_EQ(errors_[0].message, "Stack overflow.");
  // Each level adds 2 to what the level below gave; the failed call gave -1.
  const std::string lines = output_;
  EXPECT_NE(lines.find("\n0\ntrue\n"), std::string::npos) << lines;

  // The VM is usable afterwards, and the same again works.
  output_.clear();
  errors_.clear();
  ASSERT_EQ(run("depth = 0\nSystem.print(Host.dispatchAndSum(0, 0) > 0)\n"), WREN_RESULT_SUCCESS) << errorText();
  EXPECT_EQ(output_, "true\n");
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(ReentrantTest, NestedCallMayUseFibers)
{
  ASSERT_EQ(run("Host.setHandler(Fn.new {|x|\n"
                "  var f = Fiber.new {\n"
                "    Fiber.yield(x + 1)\n"
                "    return x + 2\n"
                "  }\n"
                "  return f.call() + f.call()\n"
                "})\n"
                "System.print(Host.dispatchAndSum(0, 0))\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "23\n");
}

TEST_F(ReentrantTest, CallWhoseFiberLeavesGivesNullNestedOrNot)
{
  // A call whose fiber yields, suspends or transfers away has no result:
  // null, whether the host calls from a foreign method or directly. A fiber
  // going on in itself still returns.
  struct Case
  {
    const char* body;
    const char* result;
  };
  const Case cases[] = {
      {"Fiber.yield(5)", "null"},
      {"Fiber.suspend()", "null"},
      {"Fiber.new { 7 }.transfer()", "null"},
      {"Fiber.new {|y| y }.transfer(7)", "null"},
      {"Fiber.current.transfer(3)", "3"},
      {"x + 4", "4"},
  };
  ASSERT_EQ(run("var Body = null"), WREN_RESULT_SUCCESS);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.body);
    output_.clear();
    ASSERT_EQ(run(std::string("Body = Fn.new {|x| ") + c.body + " }\nSystem.print(Host.nested(Body))\n"),
              WREN_RESULT_SUCCESS)
        << errorText();
    EXPECT_EQ(gNestedResult, WREN_RESULT_SUCCESS);
    EXPECT_EQ(output_, std::string(c.result) + "\n");

    wrenEnsureSlots(vm_, 2);
    wrenGetVariable(vm_, "main", "Body", 0);
    wrenSetSlotDouble(vm_, 1, 0);
    ASSERT_EQ(wrenCall(vm_, gCallHandle), WREN_RESULT_SUCCESS) << errorText();
    std::string direct = wrenGetSlotType(vm_, 0) == WREN_TYPE_NULL
                             ? "null"
                             : std::to_string(static_cast<int>(wrenGetSlotDouble(vm_, 0)));
    EXPECT_EQ(direct, c.result);
  }
  EXPECT_TRUE(errors_.empty()) << errorText();
}

TEST_F(ReentrantTest, ForeignMethodCalledFromAnotherFiber)
{
  ASSERT_EQ(run("Host.setHandler(Fn.new {|x| x * 3 })\n"
                "var f = Fiber.new {\n"
                "  var r = Host.dispatchAndSum(1, 2)\n"
                "  Fiber.yield(r)\n"
                "  return r + 1\n"
                "}\n"
                "System.print(f.call())\n"
                "System.print(f.call())\n"
                "System.print(f.isDone)\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "33\n34\ntrue\n");
}

TEST_F(ReentrantTest, NestedCallCannotResumeAFiberThatWaitsForIt)
{
  // [waiting] makes the host call; [top] called it; the main fiber either
  // called [top] (so it lies below [waiting] too) or transferred to it.
  // Resuming any of them from inside the host call fails there, the host
  // gets the error, and the outer script carries on after the call.
  struct Case
  {
    const char* start;
    const char* resume;
    const char* message;
    const char* output;
  };
  const Case cases[] = {
      {"top.try()", "main.transfer(1)", "Cannot transfer to a fiber that is waiting for a host call.",
       "2\ntop ends\nend\n"},
      {"top.try()", "main.transferError(\"e\")", "Cannot transfer to a fiber that is waiting for a host call.",
       "2\ntop ends\nend\n"},
      {"top.try()", "top.transfer()", "Cannot transfer to a fiber that is waiting for a host call.",
       "2\ntop ends\nend\n"},
      {"top.try()", "waiting.transfer()", "Cannot transfer to a fiber that is waiting for a host call.",
       "2\ntop ends\nend\n"},
      {"top.transfer()", "top.call()", "Cannot call a fiber that is waiting for a host call.", "2\ntop ends\n"},
      {"top.transfer()", "top.transferError(\"e\")", "Cannot transfer to a fiber that is waiting for a host call.",
       "2\ntop ends\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.start) + " / " + c.resume);
    output_.clear();
    errors_.clear();
    gNestedResult = WREN_RESULT_SUCCESS;
    // In a block, so that every case declares its own variables.
    ASSERT_EQ(run(std::string("{\n"
                              "var main = Fiber.current\n"
                              "var waiting = Fiber.new { System.print(Host.dispatchAndSum(1, 2)) }\n"
                              "var top = Fiber.new {\n"
                              "  waiting.try()\n"
                              "  System.print(\"top ends\")\n"
                              "}\n"
                              "Host.setHandler(Fn.new {|x| ") +
                      c.resume +
                      " })\n" + c.start +
                      "\n"
                      "System.print(\"end\")\n"
                      "}\n"),
              WREN_RESULT_SUCCESS)
        << errorText();
    EXPECT_EQ(gNestedResult, WREN_RESULT_RUNTIME_ERROR);
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(errors_[0].message, c.message);
    // The failed nested call gave -1: 1 + 2 - 1.
    EXPECT_EQ(output_, c.output);
  }
}

// ---------------------------------------------------------------------------
// Stress mode: a collection before every allocation.

class GcStressTest : public ForeignTest
{
protected:
  void SetUp() override
  {
    setenv("WREN_GC_STRESS", "1", 1);
    ForeignTest::SetUp();
    unsetenv("WREN_GC_STRESS");
  }
};

TEST_F(GcStressTest, ProgramsRunCorrectlyUnderStress)
{
  ASSERT_EQ(run(nativeAndVec() +
                "class Node {\n"
                "  construct new(l, r) {\n"
                "    _l = l\n"
                "    _r = r\n"
                "  }\n"
                "  check { _l == null ? 1 : 1 + _l.check + _r.check }\n"
                "}\n"
                "var make\n"
                "make = Fn.new {|d| d == 0 ? Node.new(null, null) :"
                " Node.new(make.call(d - 1), make.call(d - 1)) }\n"
                "System.print(make.call(6).check)\n"
                "var m = {}\n"
                "for (i in 1..200) m[\"k%(i)\"] = [i, \"v%(i)\", 1..i]\n"
                "System.print(m[\"k150\"][1])\n"
                "var s = \"\"\n"
                "for (i in 1..50) s = s + \"%(i),\"\n"
                "System.print(s.count)\n"
                "var f = Fiber.new {\n"
                "  for (i in 1..20) Fiber.yield(Vec.new(i, 0))\n"
                "}\n"
                "var total = 0\n"
                "for (i in 1..20) total = total + f.call().x\n"
                "System.print(total)\n"
                "var closures = (1..50).map {|i| Fn.new { i * 2 } }.toList\n"
                "System.print(closures[49].call())\n"
                "System.print(Native.list(5).map {|x| \"%(x)\" }.join())\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "127\nv150\n141\n210\n100\n01234\n");
}

TEST_F(GcStressTest, HandlesAndApiValuesSurviveStress)
{
  wrenEnsureSlots(vm_, 3);
  wrenSetSlotNewList(vm_, 0);
  for (int i = 0; i < 50; i++)
  {
    wrenSetSlotString(vm_, 1, ("item" + std::to_string(i)).c_str());
    wrenInsertInList(vm_, 0, -1, 1);
  }
  WrenHandle* list = wrenGetSlotHandle(vm_, 0);
  wrenSetSlotNewMap(vm_, 0);
  for (int i = 0; i < 50; i++)
  {
    wrenSetSlotString(vm_, 1, ("key" + std::to_string(i)).c_str());
    wrenSetSlotNewList(vm_, 2);
    wrenSetMapValue(vm_, 0, 1, 2);
  }
  EXPECT_EQ(wrenGetMapCount(vm_, 0), 50);
  ASSERT_EQ(run("var junk = (1..100).map {|i| \"junk%(i)\" }.toList"),
            WREN_RESULT_SUCCESS);
  wrenEnsureSlots(vm_, 2);
  wrenSetSlotHandle(vm_, 0, list);
  wrenGetListElement(vm_, 0, 49, 1);
  EXPECT_STREQ(wrenGetSlotString(vm_, 1), "item49");
  wrenReleaseHandle(vm_, list);
}

TEST_F(GcStressTest, ReentrantCallUnderStress)
{
  gCallHandle = wrenMakeCallHandle(vm_, "call(_)");
  bindMethod("main Host static dispatchAndSum(_,_)", dispatchAndSum);
  bindMethod("main Host static setHandler(_)", setHandler);
  gHandler = nullptr;
  ASSERT_EQ(run("class Host {\n"
                "  foreign static dispatchAndSum(a, b)\n"
                "  foreign static setHandler(fn)\n"
                "}\n"
                "Host.setHandler(Fn.new {|x| [x, x].reduce {|a, b| a + b } })\n"
                "System.print(Host.dispatchAndSum(1, 2))\n"
                // Thirty nested calls: every waiting fiber must survive the
                // collections the inner ones run.
                "var depth = 0\n"
                "Host.setHandler(Fn.new {|x|\n"
                "  depth = depth + 1\n"
                "  if (depth < 30) return Host.dispatchAndSum(depth, [x].count)\n"
                "  return x\n"
                "})\n"
                "System.print(Host.dispatchAndSum(0, 0))\n"),
            WREN_RESULT_SUCCESS)
      << errorText();
  // Level d (1..29) adds d + 1 to the level below; the last gives 10.
  EXPECT_EQ(output_, "23\n474\n");
  wrenReleaseHandle(vm_, gHandler);
  gHandler = nullptr;
  wrenReleaseHandle(vm_, gCallHandle);
  gCallHandle = nullptr;
}
