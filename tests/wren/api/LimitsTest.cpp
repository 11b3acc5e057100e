// Self-referencing containers recurse once per level when printed; that is
// too slow to run with the collector's stress mode, so it is checked here.
#include "WrenFixture.h"

class LimitsTest : public WrenFixture
{
};

TEST_F(LimitsTest, PrintingContainersThatHoldThemselvesOverflowsTheStack)
{
  const char* cases[] = {
      "var m = {}\nm[1] = m\nSystem.print(m)\n",
      "var l = []\nl.add(l)\nSystem.print(l)\n",
  };
  for (const char* source : cases)
  {
    errors_.clear();
    EXPECT_EQ(run(source), WREN_RESULT_RUNTIME_ERROR) << source;
    ASSERT_FALSE(errors_.empty()) << source;
    EXPECT_EQ(errors_[0].type, WREN_ERROR_RUNTIME);
    EXPECT_EQ(errors_[0].message, "Stack overflow.") << source;
  }
  // The VM is still usable afterwards.
  output_.clear();
  EXPECT_EQ(run("System.print(\"still here\")"), WREN_RESULT_SUCCESS);
  EXPECT_EQ(output_, "still here\n");
}
