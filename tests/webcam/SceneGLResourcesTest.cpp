// Which GL versions and extensions give the renderer its timer queries.

#include <gtest/gtest.h>

#include "webcam/SceneGLResources.h"

TEST(SceneGLResources, TimerQueriesOnlyWhereTheGLHasThem)
{
    struct Case {
        int major, minor;
        bool extension;
        bool expected;
    };
    const Case cases[] = {
        {3, 2, false, false},  // the context asked for, without the extension
        {3, 2, true, true},    {3, 3, false, true}, {4, 0, false, true},
        {2, 1, false, false},  {2, 1, true, true},  {0, 0, false, false},  // unknown version
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneGLResources::timerQueriesAvailable(c.major, c.minor, c.extension), c.expected)
            << c.major << "." << c.minor << " extension " << c.extension;
}
