// Misuse of the embedding API by the host: each case ends the program with
// a message naming the call instead of reading or writing out of bounds.
#include "WrenFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct MisuseCase
{
  const char* name;
  std::function<void(WrenVM*)> misuse;
  const char* message;  // a regular expression for standard error
};

WrenHandle* gCallOneHandle = nullptr;

// Host.callWithTooFewSlots(): a foreign method with only its receiver's slot
// that calls a method taking one argument.
void callWithTooFewSlots(WrenVM* vm) { wrenCall(vm, gCallOneHandle); }

}  // namespace

class MisuseTest : public WrenFixture
{
};

TEST_F(MisuseTest, EachMisuseEndsWithAMessageNamingTheCall)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(run("var Text = \"text\""), WREN_RESULT_SUCCESS);
  const std::vector<MisuseCase> cases = {
      {"slot past the end", [](WrenVM* vm) { wrenEnsureSlots(vm, 2); wrenGetSlotDouble(vm, 2); },
       "wrenGetSlotDouble: slot 2 does not exist \\(2 slots\\)"},
      {"negative slot", [](WrenVM* vm) { wrenEnsureSlots(vm, 2); wrenSetSlotDouble(vm, -1, 1); },
       "wrenSetSlotDouble: slot -1 does not exist"},
      {"far slot", [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenSetSlotNull(vm, 1000000); },
       "wrenSetSlotNull: slot 1000000 does not exist"},
      {"slot type of a missing slot", [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenGetSlotType(vm, 5); },
       "wrenGetSlotType: slot 5 does not exist"},
      {"handle of a missing slot", [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenGetSlotHandle(vm, 1); },
       "wrenGetSlotHandle: slot 1 does not exist"},
      {"string read as a number",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenSetSlotString(vm, 0, "x"); wrenGetSlotDouble(vm, 0); },
       "wrenGetSlotDouble: slot 0 does not hold a number"},
      {"number read as a string",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenSetSlotDouble(vm, 0, 1); wrenGetSlotString(vm, 0); },
       "wrenGetSlotString: slot 0 does not hold a string"},
      {"null read as bytes",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenGetSlotBytes(vm, 0, nullptr); },
       "wrenGetSlotBytes: slot 0 does not hold a string"},
      {"number read as a bool",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenSetSlotDouble(vm, 0, 1); wrenGetSlotBool(vm, 0); },
       "wrenGetSlotBool: slot 0 does not hold a bool"},
      {"string read as a foreign object",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenGetVariable(vm, "main", "Text", 0); wrenGetSlotForeign(vm, 0); },
       "wrenGetSlotForeign: slot 0 does not hold a foreign object"},
      {"map used as a list",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenSetSlotNewMap(vm, 0); wrenGetListCount(vm, 0); },
       "wrenGetListCount: slot 0 does not hold a list"},
      {"list element past the end",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 2); wrenSetSlotNewList(vm, 0); wrenGetListElement(vm, 0, 0, 1); },
       "wrenGetListElement: index 0 is out of bounds \\(0 elements\\)"},
      {"list insert past the end",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 2); wrenSetSlotNewList(vm, 0); wrenInsertInList(vm, 0, 2, 1); },
       "wrenInsertInList: index 2 is out of bounds"},
      {"list used as a map",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 3); wrenSetSlotNewList(vm, 0); wrenSetMapValue(vm, 0, 1, 2); },
       "wrenSetMapValue: slot 0 does not hold a map"},
      {"map value into a missing slot",
       [](WrenVM* vm) { wrenEnsureSlots(vm, 2); wrenSetSlotNewMap(vm, 0); wrenGetMapValue(vm, 0, 1, 9); },
       "wrenGetMapValue: slot 9 does not exist"},
      {"variable into a missing slot", [](WrenVM* vm) { wrenEnsureSlots(vm, 1); wrenGetVariable(vm, "main", "Text", 3); },
       "wrenGetVariable: slot 3 does not exist"},
      {"foreign object of a class that is not foreign",
       [](WrenVM* vm) {
         wrenEnsureSlots(vm, 2);
         wrenGetVariable(vm, "main", "Text", 0);
         wrenSetSlotNewForeign(vm, 1, 0, 8);
       },
       "wrenSetSlotNewForeign: slot 0 does not hold a class"},
      {"empty signature", [](WrenVM* vm) { wrenMakeCallHandle(vm, ""); },
       "wrenMakeCallHandle: the signature is empty"},
      {"huge slot count", [](WrenVM* vm) { wrenEnsureSlots(vm, 2147483647); },
       "wrenEnsureSlots: 2147483647 slots asked for"},
      {"negative slot count", [](WrenVM* vm) { wrenEnsureSlots(vm, -5); },
       "wrenEnsureSlots: -5 slots asked for"},
      {"call with fewer slots than the method takes",
       [](WrenVM* vm) {
         WrenHandle* handle = wrenMakeCallHandle(vm, "call(_,_)");
         wrenEnsureSlots(vm, 1);
         wrenGetVariable(vm, "main", "Text", 0);
         wrenCall(vm, handle);
       },
       "wrenCall: the method takes 3 slots \\(receiver and arguments\\), only 1 are set"},
      {"a handle that is not a call handle",
       [](WrenVM* vm) {
         wrenEnsureSlots(vm, 1);
         wrenGetVariable(vm, "main", "Text", 0);
         WrenHandle* handle = wrenGetSlotHandle(vm, 0);
         wrenCall(vm, handle);
       },
       "wrenCall: the handle is not a call handle"},
      {"release of a null handle", [](WrenVM* vm) { wrenReleaseHandle(vm, nullptr); },
       "wrenReleaseHandle: the handle is null"},
      {"interpret without a source", [](WrenVM* vm) { wrenInterpret(vm, "main", nullptr); },
       "wrenInterpret: the source is null"},
  };
  for (const MisuseCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    WrenVM* vm = vm_;
    EXPECT_DEATH(c.misuse(vm), c.message);
  }
}

TEST_F(MisuseTest, NestedCallWithFewerSlotsThanTheMethodTakes)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bindMethod("main Host static callWithTooFewSlots()", callWithTooFewSlots);
  gCallOneHandle = wrenMakeCallHandle(vm_, "call(_)");
  ASSERT_EQ(run("class Host {\n  foreign static callWithTooFewSlots()\n}\n"), WREN_RESULT_SUCCESS);
  EXPECT_DEATH(run("Host.callWithTooFewSlots()"), "wrenCall: the method takes 2 slots \\(receiver and arguments\\), only 1 are set");
  wrenReleaseHandle(vm_, gCallOneHandle);
  gCallOneHandle = nullptr;
}
