// wrenInterrupt: a script stops at its next backward jump or call and the
// interrupt function decides whether it goes on.
#include "WrenFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

extern "C" {
#include "wren_vm.h"
}

namespace {

int gStopAtTick = 0;
int gLastTick = 0;

// Asks for the next interrupt at once, so that every backward jump or call
// is a tick, and stops the script at tick gStopAtTick.
const char* stopAtTick(WrenVM* vm, int ticks)
{
  gLastTick = ticks;
  if (ticks >= gStopAtTick) return "Script took too long.";
  wrenInterrupt(vm);
  return nullptr;
}

void poke(WrenVM* vm) { wrenInterrupt(vm); }

}  // namespace

class InterruptTest : public WrenFixture
{
protected:
  void SetUp() override
  {
    WrenFixture::SetUp();
    bindMethod("main Host static poke()", poke);
    wrenSetInterruptFn(vm_, stopAtTick);
    gStopAtTick = 5;
    gLastTick = 0;
    ASSERT_EQ(run("class Host {\n  foreign static poke()\n}\n"), WREN_RESULT_SUCCESS);
  }
};

TEST_F(InterruptTest, EndlessScriptsEndWithTheInterruptError)
{
  const char* cases[] = {
      "Host.poke()\nwhile (true) {}\n",
      "Host.poke()\nfor (i in 1..1e300) {}\n",
      // Recursion that would run long stops at a call.
      "var f\nf = Fn.new {|n| n == 0 ? 0 : f.call(n - 1) + 1 }\nHost.poke()\nf.call(10000)\n",
      "class R {\n  static f(n) { n == 0 ? 0 : f(n - 1) + 1 }\n}\nHost.poke()\nR.f(10000)\n",
      // try() cannot catch the stop, however deeply nested.
      "Host.poke()\nwhile (true) {\n  Fiber.new {\n    Fiber.new {\n      while (true) {}\n    }.try()\n  }.try()\n}\n",
      // Nor can a fiber reached by transfer carry on.
      "var other = Fiber.new {\n  while (true) {}\n}\nHost.poke()\nother.transfer()\n",
  };
  for (const char* source : cases)
  {
    SCOPED_TRACE(source);
    errors_.clear();
    gLastTick = 0;
    EXPECT_EQ(run(source), WREN_RESULT_RUNTIME_ERROR);
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(errors_[0].type, WREN_ERROR_RUNTIME);
    EXPECT_EQ(errors_[0].message, "Script took too long.");
    EXPECT_EQ(gLastTick, 5) << errorText();
  }
  // The next host call starts afresh.
  output_.clear();
  EXPECT_EQ(run("var n = 0\nfor (i in 1..1000) n = n + i\nSystem.print(n)\n"), WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "500500\n");
}

TEST_F(InterruptTest, AnInterruptFunctionThatLetsTheScriptGoOnChangesNothing)
{
  gStopAtTick = 1000000;
  EXPECT_EQ(run("Host.poke()\nvar n = 0\nfor (i in 1..5000) n = n + i\nSystem.print(n)\n"), WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "12502500\n");
  EXPECT_GT(gLastTick, 5000);
}

TEST_F(InterruptTest, InterruptsFromAnotherThreadStopAHungScript)
{
  wrenSetInterruptFn(vm_, [](WrenVM*, int ticks) -> const char* {
    gLastTick = ticks;
    return ticks >= 3 ? "Script took too long." : nullptr;
  });
  std::atomic<bool> done{false};
  WrenVM* vm = vm_;
  std::thread ticker([&] {
    while (!done) {
      wrenInterrupt(vm);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const WrenInterpretResult result = run("var list = []\nwhile (true) { list.add(list.count) }\n");
  done = true;
  ticker.join();
  EXPECT_EQ(result, WREN_RESULT_RUNTIME_ERROR);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0].message, "Script took too long.");
  EXPECT_EQ(gLastTick, 3);
}
