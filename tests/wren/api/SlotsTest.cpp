// Slots, handles, variables, lists and maps through the C API.
#include "WrenFixture.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VH_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_TEST_ASAN 1
#endif
#endif
#ifdef VH_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using SlotsTest = WrenFixture;

TEST_F(SlotsTest, VersionNumber)
{
  EXPECT_EQ(wrenGetVersionNumber(), 4000);
  EXPECT_EQ(WREN_VERSION_NUMBER, 4000);
}

TEST_F(SlotsTest, EveryTypeRoundTrips)
{
  wrenEnsureSlots(vm_, 8);
  EXPECT_GE(wrenGetSlotCount(vm_), 8);

  wrenSetSlotBool(vm_, 0, true);
  wrenSetSlotDouble(vm_, 1, 3.25);
  wrenSetSlotString(vm_, 2, "héllo");
  const char bytes[] = {'a', '\0', 'b'};
  wrenSetSlotBytes(vm_, 3, bytes, sizeof bytes);
  wrenSetSlotNull(vm_, 4);
  wrenSetSlotNewList(vm_, 5);
  wrenSetSlotNewMap(vm_, 6);

  EXPECT_EQ(wrenGetSlotType(vm_, 0), WREN_TYPE_BOOL);
  EXPECT_EQ(wrenGetSlotType(vm_, 1), WREN_TYPE_NUM);
  EXPECT_EQ(wrenGetSlotType(vm_, 2), WREN_TYPE_STRING);
  EXPECT_EQ(wrenGetSlotType(vm_, 3), WREN_TYPE_STRING);
  EXPECT_EQ(wrenGetSlotType(vm_, 4), WREN_TYPE_NULL);
  EXPECT_EQ(wrenGetSlotType(vm_, 5), WREN_TYPE_LIST);
  EXPECT_EQ(wrenGetSlotType(vm_, 6), WREN_TYPE_MAP);

  EXPECT_TRUE(wrenGetSlotBool(vm_, 0));
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 1), 3.25);
  EXPECT_STREQ(wrenGetSlotString(vm_, 2), "héllo");
  int length = -1;
  const char* got = wrenGetSlotBytes(vm_, 3, &length);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(std::memcmp(got, bytes, 3), 0);

  // A function is none of the listed types.
  ASSERT_EQ(run("var F = Fn.new { 1 }"), WREN_RESULT_SUCCESS);
  wrenEnsureSlots(vm_, 1);
  wrenGetVariable(vm_, "main", "F", 0);
  EXPECT_EQ(wrenGetSlotType(vm_, 0), WREN_TYPE_UNKNOWN);
}

TEST_F(SlotsTest, VariablesAndModules)
{
  ASSERT_EQ(run("var Answer = 42\nvar Name = \"wren\""), WREN_RESULT_SUCCESS);
  EXPECT_TRUE(wrenHasModule(vm_, "main"));
  EXPECT_FALSE(wrenHasModule(vm_, "nowhere"));
  EXPECT_TRUE(wrenHasVariable(vm_, "main", "Answer"));
  EXPECT_FALSE(wrenHasVariable(vm_, "main", "Missing"));

  wrenEnsureSlots(vm_, 2);
  wrenGetVariable(vm_, "main", "Answer", 0);
  wrenGetVariable(vm_, "main", "Name", 1);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 42);
  EXPECT_STREQ(wrenGetSlotString(vm_, 1), "wren");

  // Modules are separate namespaces.
  ASSERT_EQ(run("var Answer = 7", "other"), WREN_RESULT_SUCCESS);
  wrenGetVariable(vm_, "other", "Answer", 0);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 7);
  wrenGetVariable(vm_, "main", "Answer", 0);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 0), 42);
}

TEST_F(SlotsTest, HandlesKeepValuesAlive)
{
  ASSERT_EQ(run("var Keep = [1, 2, 3]"), WREN_RESULT_SUCCESS);
  wrenEnsureSlots(vm_, 1);
  wrenSetSlotString(vm_, 0, "held by a handle");
  WrenHandle* text = wrenGetSlotHandle(vm_, 0);
  wrenGetVariable(vm_, "main", "Keep", 0);
  WrenHandle* list = wrenGetSlotHandle(vm_, 0);
  ASSERT_EQ(run("Keep = null"), WREN_RESULT_SUCCESS);

  // Churn the heap so anything unrooted would be collected.
  ASSERT_EQ(run("for (i in 1..2000) {\n  var s = \"garbage %(i)\"\n}"),
            WREN_RESULT_SUCCESS);
  wrenCollectGarbage(vm_);

  wrenEnsureSlots(vm_, 2);
  wrenSetSlotHandle(vm_, 0, text);
  wrenSetSlotHandle(vm_, 1, list);
  EXPECT_STREQ(wrenGetSlotString(vm_, 0), "held by a handle");
  EXPECT_EQ(wrenGetListCount(vm_, 1), 3);
  wrenReleaseHandle(vm_, text);
  wrenReleaseHandle(vm_, list);
}

TEST_F(SlotsTest, Lists)
{
  wrenEnsureSlots(vm_, 3);
  wrenSetSlotNewList(vm_, 0);
  for (int i = 0; i < 3; i++)
  {
    wrenSetSlotDouble(vm_, 1, i * 10);
    wrenInsertInList(vm_, 0, -1, 1);
  }
  wrenSetSlotString(vm_, 1, "first");
  wrenInsertInList(vm_, 0, 0, 1);
  ASSERT_EQ(wrenGetListCount(vm_, 0), 4);

  wrenGetListElement(vm_, 0, 0, 2);
  EXPECT_STREQ(wrenGetSlotString(vm_, 2), "first");
  wrenGetListElement(vm_, 0, -1, 2);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 2), 20);

  wrenSetSlotBool(vm_, 1, false);
  wrenSetListElement(vm_, 0, 1, 1);
  wrenGetListElement(vm_, 0, 1, 2);
  EXPECT_EQ(wrenGetSlotType(vm_, 2), WREN_TYPE_BOOL);

  // The list is a real Wren list.
  WrenHandle* list = wrenGetSlotHandle(vm_, 0);
  ASSERT_EQ(run("class Probe {\n"
                "  static show(l) { System.print(l) }\n"
                "}"),
            WREN_RESULT_SUCCESS);
  WrenHandle* show = wrenMakeCallHandle(vm_, "show(_)");
  wrenEnsureSlots(vm_, 2);
  wrenGetVariable(vm_, "main", "Probe", 0);
  wrenSetSlotHandle(vm_, 1, list);
  ASSERT_EQ(wrenCall(vm_, show), WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "[first, false, 10, 20]\n");
  wrenReleaseHandle(vm_, show);
  wrenReleaseHandle(vm_, list);
}

TEST_F(SlotsTest, Maps)
{
  wrenEnsureSlots(vm_, 4);
  wrenSetSlotNewMap(vm_, 0);
  wrenSetSlotString(vm_, 1, "key");
  wrenSetSlotDouble(vm_, 2, 5);
  wrenSetMapValue(vm_, 0, 1, 2);
  wrenSetSlotDouble(vm_, 1, 1);
  wrenSetSlotString(vm_, 2, "one");
  wrenSetMapValue(vm_, 0, 1, 2);
  EXPECT_EQ(wrenGetMapCount(vm_, 0), 2);

  wrenSetSlotString(vm_, 1, "key");
  EXPECT_TRUE(wrenGetMapContainsKey(vm_, 0, 1));
  wrenGetMapValue(vm_, 0, 1, 3);
  EXPECT_DOUBLE_EQ(wrenGetSlotDouble(vm_, 3), 5);

  wrenSetSlotString(vm_, 1, "absent");
  EXPECT_FALSE(wrenGetMapContainsKey(vm_, 0, 1));
  wrenGetMapValue(vm_, 0, 1, 3);
  EXPECT_EQ(wrenGetSlotType(vm_, 3), WREN_TYPE_NULL);

  wrenSetSlotDouble(vm_, 1, 1);
  wrenRemoveMapValue(vm_, 0, 1, 3);
  EXPECT_STREQ(wrenGetSlotString(vm_, 3), "one");
  EXPECT_EQ(wrenGetMapCount(vm_, 0), 1);
  wrenRemoveMapValue(vm_, 0, 1, 3);
  EXPECT_EQ(wrenGetSlotType(vm_, 3), WREN_TYPE_NULL);
}

TEST_F(SlotsTest, UserData)
{
  EXPECT_EQ(wrenGetUserData(vm_), this);
  int marker = 0;
  wrenSetUserData(vm_, &marker);
  EXPECT_EQ(wrenGetUserData(vm_), &marker);
  wrenSetUserData(vm_, this);
}

namespace {

struct AllocStats
{
  long live = 0;
  long calls = 0;
  std::map<void*, size_t> sizes;
};

AllocStats gAllocStats;

void* countingRealloc(void* memory, size_t newSize, void* userData)
{
  // The statistics live in a global so the function stays simple.
  (void)userData;
  gAllocStats.calls++;
  if (memory != nullptr)
  {
    gAllocStats.live -= static_cast<long>(gAllocStats.sizes[memory]);
    gAllocStats.sizes.erase(memory);
  }
  if (newSize == 0)
  {
    std::free(memory);
    return nullptr;
  }
  void* result = std::realloc(memory, newSize);
  gAllocStats.sizes[result] = newSize;
  gAllocStats.live += static_cast<long>(newSize);
  return result;
}

}  // namespace

TEST_F(SlotsTest, CustomAllocatorGetsEverythingBack)
{
  freeVM();
  gAllocStats = AllocStats{};
  wrenInitConfiguration(&config_);
  config_.reallocateFn = countingRealloc;
  makeVM(true);
  ASSERT_EQ(run("var l = []\n"
                "for (i in 1..1000) l.add(\"item %(i)\")\n"
                "var m = {}\n"
                "for (i in 1..100) m[i] = l[i]\n"),
            WREN_RESULT_SUCCESS);
  EXPECT_GT(gAllocStats.calls, 0);

  // Instances, strings, ranges, lists, maps and upvalues freed by a
  // collection are kept for the next objects of their size: each round
  // must see only its own values, and the host still gets every block back.
  ASSERT_EQ(run("class P {\n"
                "  construct new(a, b) {\n"
                "    _a = a\n"
                "    _b = b\n"
                "  }\n"
                "  sum { _a + _b }\n"
                "}\n"
                "var total = 0\n"
                "for (round in 1..3) {\n"
                "  for (i in 1..2000) {\n"
                "    var p = P.new(i, round)\n"
                "    var s = \"s%(i)\"\n"
                "    var r = i..(i + round)\n"
                "    var l = [i]\n"
                "    var m = {i: round}\n"
                "    var f = Fn.new { p.sum + i }\n"
                "    total = total + f.call() + s.count + r.to + l[0] + m[i]\n"
                "  }\n"
                "  System.gc()\n"
                "}\n"
                "System.print(total)\n"),
            WREN_RESULT_SUCCESS);
  long expected = 0;
  for (int round = 1; round <= 3; ++round)
    for (int i = 1; i <= 2000; ++i)
      expected += 4 * i + 3 * round + 1 + static_cast<long>(std::to_string(i).size());
  EXPECT_EQ(output_, std::to_string(expected) + "\n");
  freeVM();
  EXPECT_EQ(gAllocStats.live, 0);
  EXPECT_TRUE(gAllocStats.sizes.empty());
}

// Under the address sanitizer only the bytes an object asked for are in
// bounds, whether its block came new from the host or was kept from a
// collected object: the first byte past a string's terminator is poisoned.
TEST_F(SlotsTest, NothingPastAnObjectIsInBoundsNewOrKept)
{
#ifndef VH_TEST_ASAN
  GTEST_SKIP() << "needs the address sanitizer";
#else
  wrenEnsureSlots(vm_, 1);
  for (const char* round : {"new", "kept"})
  {
    for (size_t length = 0; length <= 120; length++)
    {
      const std::string text(length, 'a');
      wrenSetSlotString(vm_, 0, text.c_str());
      const char* chars = wrenGetSlotString(vm_, 0);
      EXPECT_EQ(__asan_region_is_poisoned(const_cast<char*>(chars), length + 1), nullptr)
          << round << " string of " << length;
      EXPECT_TRUE(__asan_address_is_poisoned(chars + length + 1)) << round << " string of " << length;
    }
    // The strings above are garbage now: the collection keeps their blocks
    // for the next round.
    wrenSetSlotNull(vm_, 0);
    wrenCollectGarbage(vm_);
  }
#endif
}

TEST_F(SlotsTest, ConfigurationDefaults)
{
  WrenConfiguration config;
  std::memset(&config, 0xAB, sizeof config);
  wrenInitConfiguration(&config);
  EXPECT_EQ(config.resolveModuleFn, nullptr);
  EXPECT_EQ(config.loadModuleFn, nullptr);
  EXPECT_EQ(config.bindForeignMethodFn, nullptr);
  EXPECT_EQ(config.bindForeignClassFn, nullptr);
  EXPECT_EQ(config.writeFn, nullptr);
  EXPECT_EQ(config.errorFn, nullptr);
  EXPECT_EQ(config.initialHeapSize, 10u * 1024 * 1024);
  EXPECT_EQ(config.minHeapSize, 1024u * 1024);
  EXPECT_EQ(config.heapGrowthPercent, 50);
  EXPECT_EQ(config.userData, nullptr);

  // A VM made from the defaults (no output function) runs code quietly.
  WrenVM* quiet = wrenNewVM(&config);
  EXPECT_EQ(wrenInterpret(quiet, "main", "System.print(\"unseen\")"),
            WREN_RESULT_SUCCESS);
  wrenFreeVM(quiet);
}

TEST_F(SlotsTest, SmallHeapSettingsStillWork)
{
  freeVM();
  wrenInitConfiguration(&config_);
  config_.initialHeapSize = 1024;
  config_.minHeapSize = 512;
  config_.heapGrowthPercent = 10;
  makeVM(true);
  ASSERT_EQ(run("var l = []\n"
                "for (i in 1..3000) l.add(\"s%(i)\")\n"
                "System.print(l[2999])\n"),
            WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "s3000\n");
}
