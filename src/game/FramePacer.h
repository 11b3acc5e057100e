#pragma once

// Paces the main loop where the buffer swap does not. A swap that waits for
// the display (vsync) makes every frame one refresh period long by itself;
// where it returns at once (no vsync, as under Xvfb or on a software GL), or
// when a frame swapped nothing because its picture had not changed, the loop
// waits out the rest of the period before the next frame, instead of
// running frames as fast as the machine allows.
class FramePacer {
public:
    static constexpr int kDefaultRate = 60;
    // A frame this close to the period counts as a full one: a swap that
    // waited for the display comes back that near it.
    static constexpr double kSlackMs = 1.0;

    // The display's refresh rate in Hz; unknown (0 or less) is 60.
    void setRefreshRate(int hz);
    double periodMs() const { return periodMs_; }

    // Milliseconds to wait after a frame that started at startMs and ended
    // (its swap returned, or it swapped nothing) at endMs: the rest of the
    // refresh period, or 0 when the frame took the period, or all of it but
    // the slack. A clock that went backwards asks for no wait.
    double waitMs(double startMs, double endMs) const;

private:
    double periodMs_ = 1000.0 / kDefaultRate;
};
