#include "game/FramePacer.h"

#include <gtest/gtest.h>

// The wait after a frame: the rest of the display's period when the swap came
// back early (or nothing was swapped), nothing when it waited for the display.
TEST(FramePacer, WaitsOutTheRestOfTheRefreshPeriod)
{
    struct Case {
        int rate;
        double startMs;
        double endMs;
        double waitMs;
    };
    for (const Case& c : {
             Case{0, 100.0, 102.0, 1000.0 / 60 - 2.0},   // unknown rate: 60 Hz; a swap that returned at once
             Case{-5, 0.0, 0.0, 1000.0 / 60},            // nothing drawn, nothing swapped
             Case{60, 0.0, 16.0, 0.0},                    // within the slack: the swap waited for the display
             Case{60, 0.0, 15.5, 1000.0 / 60 - 15.5},
             Case{60, 0.0, 40.0, 0.0},                    // a long frame is not made longer
             Case{144, 10.0, 11.0, 1000.0 / 144 - 1.0},
             Case{60, 50.0, 20.0, 0.0},                   // a clock that went backwards
         }) {
        FramePacer pacer;
        pacer.setRefreshRate(c.rate);
        EXPECT_NEAR(pacer.waitMs(c.startMs, c.endMs), c.waitMs, 1e-9) << c.rate << " Hz, " << c.startMs << " to "
                                                                     << c.endMs;
    }
    FramePacer pacer;
    pacer.setRefreshRate(75);
    EXPECT_NEAR(pacer.periodMs(), 1000.0 / 75, 1e-9);
    pacer.setRefreshRate(0);
    EXPECT_NEAR(pacer.periodMs(), 1000.0 / 60, 1e-9);
}
