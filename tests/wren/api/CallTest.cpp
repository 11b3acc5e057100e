// Call handles, wrenCall, output and error reporting.
#include "WrenFixture.h"

#include <cstdlib>
#include <cstring>

using CallTest = WrenFixture;

TEST_F(CallTest, WriteFnReceivesSystemOutput)
{
  ASSERT_EQ(run("System.print(\"hi\")\nSystem.write(1 + 2)"),
            WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "hi\n3");
}

TEST_F(CallTest, CallsEveryKindOfMethod)
{
  ASSERT_EQ(run("class Calc {\n"
                "  construct new(v) { _v = v }\n"
                "  static make(v) { Calc.new(v) }\n"
                "  value { _v }\n"
                "  value=(v) { _v = v }\n"
                "  add(a, b) { _v + a + b }\n"
                "  [i] { _v * i }\n"
                "  +(o) { _v + o }\n"
                "  - { -_v }\n"
                "}\n"),
            WREN_RESULT_SUCCESS);

  WrenHandle* make = wrenMakeCallHandle(vm_, "make(_)");
  WrenHandle* value = wrenMakeCallHandle(vm_, "value");
  WrenHandle* setValue = wrenMakeCallHandle(vm_, "value=(_)");
  WrenHandle* add = wrenMakeCallHandle(vm_, "add(_,_)");
  WrenHandle* subscript = wrenMakeCallHandle(vm_, "[_]");
  WrenHandle* plus = wrenMakeCallHandle(vm_, "+(_)");
  WrenHandle* negate = wrenMakeCallHandle(vm_, "-");

  wrenEnsureSlots(vm_, 3);
  wrenGetVariable(vm_, "main", "Calc", 0);
  wrenSetSlotDouble(vm_, 1, 10);
  ASSERT_EQ(wrenCall(vm_, make), WREN_RESULT_SUCCESS);
  WrenHandle* calc = wrenGetSlotHandle(vm_, 0);

  wrenSetSlotHandle(vm_, 0, calc);
  ASSERT_EQ(wrenCall(vm_, value), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 10);

  // A call leaves one slot, its result: more are asked for again.
  wrenEnsureSlots(vm_, 2);
  wrenSetSlotHandle(vm_, 0, calc);
  wrenSetSlotDouble(vm_, 1, 4);
  ASSERT_EQ(wrenCall(vm_, setValue), WREN_RESULT_SUCCESS);

  wrenEnsureSlots(vm_, 3);
  wrenSetSlotHandle(vm_, 0, calc);
  wrenSetSlotDouble(vm_, 1, 1);
  wrenSetSlotDouble(vm_, 2, 2);
  ASSERT_EQ(wrenCall(vm_, add), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 7);

  wrenEnsureSlots(vm_, 2);
  wrenSetSlotHandle(vm_, 0, calc);
  wrenSetSlotDouble(vm_, 1, 3);
  ASSERT_EQ(wrenCall(vm_, subscript), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 12);

  wrenEnsureSlots(vm_, 2);
  wrenSetSlotHandle(vm_, 0, calc);
  wrenSetSlotDouble(vm_, 1, 100);
  ASSERT_EQ(wrenCall(vm_, plus), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 104);

  wrenSetSlotHandle(vm_, 0, calc);
  ASSERT_EQ(wrenCall(vm_, negate), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), -4);

  // Built-in classes work as receivers too.
  wrenSetSlotString(vm_, 0, "abc");
  WrenHandle* count = wrenMakeCallHandle(vm_, "count");
  ASSERT_EQ(wrenCall(vm_, count), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 3);

  for (WrenHandle* h : {make, value, setValue, add, subscript, plus, negate,
                        count, calc})
  {
    wrenReleaseHandle(vm_, h);
  }
}

TEST_F(CallTest, CallingAFunctionObject)
{
  ASSERT_EQ(run("var Twice = Fn.new {|x| x * 2 }"), WREN_RESULT_SUCCESS);
  WrenHandle* call = wrenMakeCallHandle(vm_, "call(_)");
  wrenEnsureSlots(vm_, 2);
  wrenGetVariable(vm_, "main", "Twice", 0);
  wrenSetSlotDouble(vm_, 1, 21);
  ASSERT_EQ(wrenCall(vm_, call), WREN_RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 42);
  wrenReleaseHandle(vm_, call);
}

TEST_F(CallTest, RuntimeErrorInCallIsReported)
{
  ASSERT_EQ(run("class Bad {\n"
                "  static fail() {\n"
                "    return null.nothing\n"
                "  }\n"
                "}\n"),
            WREN_RESULT_SUCCESS);
  WrenHandle* fail = wrenMakeCallHandle(vm_, "fail()");
  wrenEnsureSlots(vm_, 1);
  wrenGetVariable(vm_, "main", "Bad", 0);
  EXPECT_EQ(wrenCall(vm_, fail), WREN_RESULT_RUNTIME_ERROR);
  ASSERT_GE(errors_.size(), 2u);
  EXPECT_EQ(errors_[0].type, WREN_ERROR_RUNTIME);
  EXPECT_EQ(errors_[0].message, "Null does not implement 'nothing'.");
  EXPECT_EQ(errors_[1].type, WREN_ERROR_STACK_TRACE);
  EXPECT_EQ(errors_[1].module, "main");
  EXPECT_EQ(errors_[1].line, 3);

  // The VM stays usable.
  errors_.clear();
  ASSERT_EQ(run("System.print(\"still fine\")"), WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "still fine\n");
  wrenReleaseHandle(vm_, fail);
}

TEST_F(CallTest, CompileErrorsAreReportedWithModuleAndLine)
{
  EXPECT_EQ(run("var ok = 1\nbreak\nbreak",
                "errmod"),
            WREN_RESULT_COMPILE_ERROR);
  ASSERT_EQ(errors_.size(), 2u) << errorText();
  EXPECT_EQ(errors_[0].type, WREN_ERROR_COMPILE);
  EXPECT_EQ(errors_[0].module, "errmod");
  EXPECT_EQ(errors_[0].line, 2);
  EXPECT_EQ(errors_[0].message,
            "Error at 'break': Cannot use 'break' outside of a loop.");
  EXPECT_EQ(errors_[1].line, 3);
  EXPECT_EQ(output_, "");
}

TEST_F(CallTest, RuntimeErrorInInterpretGivesTrace)
{
  EXPECT_EQ(run("System.print(1)\nFiber.abort(\"stop\")"),
            WREN_RESULT_RUNTIME_ERROR);
  EXPECT_EQ(output_, "1\n");
  ASSERT_GE(errors_.size(), 2u);
  EXPECT_EQ(errors_[0].type, WREN_ERROR_RUNTIME);
  EXPECT_EQ(errors_[0].message, "stop");
  EXPECT_EQ(errors_[0].module, "");  // reported with a null module
  EXPECT_EQ(errors_[0].line, -1);
  EXPECT_EQ(errors_[1].type, WREN_ERROR_STACK_TRACE);
  EXPECT_EQ(errors_[1].line, 2);
  EXPECT_EQ(errors_[1].message, "(script)");
}

TEST_F(CallTest, ModulesLoadThroughTheConfiguration)
{
  struct Loader
  {
    static const char* resolve(WrenVM*, const char* importer,
                               const char* name)
    {
      // Prefix every import with the importer's name to show the
      // resolved name is the one used afterwards.
      std::string resolved = std::string(importer) + "/" + name;
      char* copy = static_cast<char*>(std::malloc(resolved.size() + 1));
      std::memcpy(copy, resolved.c_str(), resolved.size() + 1);
      return copy;
    }
    static void done(WrenVM* vm, const char* name, WrenLoadModuleResult r)
    {
      self(vm)->output_ += std::string("[done ") + name + "]";
      (void)r;
    }
    static WrenLoadModuleResult load(WrenVM*, const char* name)
    {
      WrenLoadModuleResult result{nullptr, nullptr, nullptr};
      if (std::string(name) == "main/lib")
      {
        result.source = "var Lib = \"from lib\"";
        result.onComplete = done;
      }
      return result;
    }
  };
  freeVM();
  wrenInitConfiguration(&config_);
  config_.resolveModuleFn = Loader::resolve;
  config_.loadModuleFn = Loader::load;
  makeVM(true);

  ASSERT_EQ(run("import \"lib\" for Lib\nSystem.print(Lib)"),
            WREN_RESULT_SUCCESS)
      << errorText();
  EXPECT_EQ(output_, "[done main/lib]from lib\n");
  EXPECT_TRUE(wrenHasModule(vm_, "main/lib"));

  EXPECT_EQ(run("import \"absent\""), WREN_RESULT_RUNTIME_ERROR);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0].message, "Could not load module 'main/absent'.");
}
