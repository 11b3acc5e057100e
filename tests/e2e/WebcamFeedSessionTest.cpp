// Live webcam feeds in a page of the home site, in the running game (see
// webcam_feeds_session.sh): the garage and lab feeds show their timestamp
// with the date the script set, show the next date once the terminal has
// changed it, and the garage's cars vanish from the page when the script
// hides their group. Shown again after a while (feed_again_session.sh), the
// feeds' timestamps are fresh.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SessionSupport.h"
#include "state/GameClock.h"
#include "webcam/FramePostProcess.h"
#include "webcam/SceneData.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;

const char* kDayScript = R"wren(
import "game" for Game, Webcam, Terminal

Game.setClockRate(0)
Game.setClock(21, 30)
Game.setDate("1999-03-14")
Webcam.setProfile(true)
Terminal.register("camdate") {|args|
  Game.setDate(args[1])
  Game.log("date %(args[1])")
  return "ok"
}
Terminal.register("camhide") {|args|
  Webcam.hideGroup("parking_lot", "cars")
  Game.log("cars hidden")
  return "ok"
}
Game.log("feeds ready")
)wren";

constexpr std::uint32_t Overlay = 0xff00ccffu; // the timestamp's text colour
constexpr int FeedW = 480, FeedH = 360;        // the scenes' frame size
constexpr int ShownW = 320, ShownH = 240;      // as the page shows them

// Which pixels of a feed shown at 320 x 240 carry the timestamp's text:
// the overlay of a 480 x 360 frame, scaled as the page's painter scales.
struct OverlayMask {
    int top = 0, bottom = 0; // rows of the shown picture that hold the text (inclusive)
    std::vector<bool> text;  // ShownW x ShownH
    bool at(int x, int y) const { return text[std::size_t(y) * ShownW + std::size_t(x)]; }
};

OverlayMask overlayMask(const std::string& label, const std::string& date, int hour = 21, int minute = 30)
{
    GameClock clock;
    clock.hour = hour;
    clock.minute = minute;
    clock.date = date;
    SceneData scene;
    scene.label = label;
    scene.timestamp = true;
    scene.color_quantize = scene.jpeg_blocks = scene.scanlines = scene.noise = false;
    std::vector<std::uint32_t> frame(std::size_t(FeedW) * FeedH, 0u);
    postProcessFrame(clock, frame.data(), FeedW, FeedH, scene);
    OverlayMask m;
    m.text.resize(std::size_t(ShownW) * ShownH);
    m.top = ShownH;
    for (int y = 0; y < ShownH; ++y)
        for (int x = 0; x < ShownW; ++x) {
            const bool on = frame[std::size_t(y * FeedH / ShownH) * FeedW + std::size_t(x * FeedW / ShownW)] == Overlay;
            m.text[std::size_t(y) * ShownW + std::size_t(x)] = on;
            if (on) {
                m.top = std::min(m.top, y);
                m.bottom = std::max(m.bottom, y);
            }
        }
    return m;
}

struct Origin {
    int x = 0, y = 0;
};

// Whether the feed whose top-left corner lies at `o` shows the timestamp of
// the mask: every pixel of the text rows, one row above and below included,
// is in the overlay colour exactly where the mask says so (two may differ).
bool showsStamp(const Image& shot, Origin o, const OverlayMask& m)
{
    int wrong = 0;
    for (int y = m.top - 1; y <= m.bottom + 1 && wrong <= 2; ++y)
        for (int x = 0; x < ShownW; ++x)
            wrong += (e2e::pixelAt(shot, o.x + x, o.y + y) == Overlay) != m.at(x, y);
    return wrong <= 2;
}

// Where a feed with that timestamp lies in the shot (its top-left corner).
std::optional<Origin> findFeed(const Image& shot, const OverlayMask& m)
{
    int fx = -1, fy = -1;
    for (int y = m.top; y <= m.bottom && fx < 0; ++y)
        for (int x = 0; x < ShownW && fx < 0; ++x)
            if (m.at(x, y)) fx = x, fy = y;
    if (fx < 0) return std::nullopt;
    for (int sy = 0; sy < shot.h; ++sy)
        for (int sx = 0; sx < shot.w; ++sx) {
            if (e2e::pixelAt(shot, sx, sy) != Overlay) continue;
            const int ox = sx - fx, oy = sy - fy;
            if (ox < 0 || oy < 0 || ox + ShownW > shot.w || oy + ShownH > shot.h) continue;
            if (showsStamp(shot, Origin{ox, oy}, m)) return Origin{ox, oy};
        }
    return std::nullopt;
}

int channelDiff(std::uint32_t a, std::uint32_t b)
{
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int(a >> s & 0xff) - int(b >> s & 0xff)));
    return most;
}

// Pixels of the feed's picture above its timestamp that differ by more than
// `by` in some channel between two shots.
int changedPixels(const Image& a, const Image& b, Origin o, int rows, int by)
{
    int n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < ShownW; ++x)
            n += channelDiff(e2e::pixelAt(a, o.x + x, o.y + y), e2e::pixelAt(b, o.x + x, o.y + y)) > by;
    return n;
}

} // namespace

TEST(WebcamFeedSession, PageFeedsShowTheDateAndAHiddenGroupVanishes)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-webcam-feeds-session");
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", kDayScript}});

    const fs::path log = data / "game.log";
    const int status = e2e::runXvfbSession("e2e/webcam_feeds_session.sh", game.string(), data, log, 170);
    const std::string text = e2e::readFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text.substr(0, 4000);
    ASSERT_EQ(WEXITSTATUS(status), 0) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    auto shot = [&](int n) { return e2e::load(data / ("feeds-" + std::to_string(n) + ".png")); };

    const std::string garage = "CAM01 GARAGE B1  %YYYY-%MM-%DD %HH:%mm";
    const std::string lab = "CAM05 GLASS TEST  %YYYY-%MM-%DD %HH:%mm";
    const OverlayMask garageBefore = overlayMask(garage, "1999-03-14");
    const OverlayMask labBefore = overlayMask(lab, "1999-03-14");
    const OverlayMask garageAfter = overlayMask(garage, "1999-03-15");
    const OverlayMask labAfter = overlayMask(lab, "1999-03-15");

    const Image first = shot(1);
    const auto garageAt = findFeed(first, garageBefore);
    const auto labAt = findFeed(first, labBefore);
    ASSERT_TRUE(garageAt) << "no garage feed with the first date";
    ASSERT_TRUE(labAt) << "no lab feed with the first date";
    EXPECT_EQ(garageAt->y, labAt->y) << "side by side in one table row";
    EXPECT_GT(labAt->x, garageAt->x + ShownW);

    // The new date reaches both feeds in the page, in the same places.
    const Image second = shot(2);
    EXPECT_FALSE(findFeed(second, garageBefore));
    EXPECT_FALSE(findFeed(second, labBefore));
    const auto garageNext = findFeed(second, garageAfter);
    const auto labNext = findFeed(second, labAfter);
    ASSERT_TRUE(garageNext) << "the garage feed did not show the new date";
    ASSERT_TRUE(labNext) << "the lab feed did not show the new date";
    EXPECT_EQ(garageNext->x, garageAt->x);
    EXPECT_EQ(labNext->x, labAt->x);

    // Hiding the cars changes much of the garage's picture; the lab's is
    // rendered again unchanged. (The garage's noise moves every pixel a
    // little, so only large changes count.)
    const Image third = shot(3);
    ASSERT_TRUE(findFeed(third, garageAfter));
    ASSERT_TRUE(findFeed(third, labAfter));
    const int rows = garageAfter.top - 2;
    EXPECT_GT(changedPixels(second, third, *garageNext, rows, 40), ShownW * rows / 50) << "the cars did not vanish";
    EXPECT_LT(changedPixels(first, second, *garageAt, rows, 40), ShownW * rows / 200) << "new date, same garage";
    EXPECT_LT(changedPixels(second, third, *labNext, rows, 8), ShownW * rows / 200) << "the lab changed";

    if (!::testing::Test::HasFailure()) fs::remove_all(data);
}

// The first camera page of a fresh game (see camera_page_session.sh): a
// window dragged at once after the page is asked for has moved on the screen
// within a second, while the page's three feeds are still being rendered.
TEST(WebcamFeedSession, FirstCameraPageAnswersInputWhileItsFeedsRender)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-camera-page-session");
    const fs::path game = e2e::installShippedScripts(data / "install", [](const std::string& name, std::string text) {
        if (name == "days/day1.wren") {
            if (text.find("Webcam") == std::string::npos) text += "\nimport \"game\" for Webcam";
            text += "\nWebcam.setProfile(true)\n";
            // The handover counts as read: the night's pointer at MAIL opens
            // its window (minimised) a few seconds in, which ends a drag
            // still in progress, and this drag may well be.
            text += "Mail.markRead(\"day1_handover\")\n";
        }
        return text;
    });

    const fs::path log = data / "game.log";
    const int status = e2e::runXvfbSession("e2e/camera_page_session.sh", game.string(), data, log, 300);
    const std::string text = e2e::readFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text.substr(0, 4000);
    ASSERT_EQ(WEXITSTATUS(status), 0) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);

    const double seconds = std::stod(e2e::readFile(data / "answer.txt"));
    EXPECT_LE(seconds, 1.0) << "the drag was shown " << seconds << " s after it was made";

    // The second screenshot came before the last of the three feeds was done.
    const std::size_t shown = text.find("Screenshot saved", text.find("Screenshot saved") + 1);
    ASSERT_NE(shown, std::string::npos);
    std::size_t lastFeed = 0;
    for (const char* feed : {"(parking_lot) complete", "(server_room) complete", "(hallway) complete"}) {
        const std::size_t at = text.find(feed);
        ASSERT_NE(at, std::string::npos) << feed;
        lastFeed = std::max(lastFeed, at);
    }
    EXPECT_LT(shown, lastFeed) << "the feeds were all rendered before the drag";

    // The pointer dragged the caption tab from (21, 200) to (81, 240): the
    // toolbar's Home and Favs buttons lie 60 right and 40 down of where they
    // were.
    const Image before = e2e::load(data / "cams-1.png");
    const Image after = e2e::load(data / "cams-2.png");
    int differ = 0;
    for (int y = 23; y < 45; ++y)
        for (int x = 145; x < 246; ++x) differ += e2e::pixelAt(before, x, y) != e2e::pixelAt(after, x + 60, y + 40);
    EXPECT_EQ(differ, 0) << "the browser's toolbar is not 60 right and 40 down";
    EXPECT_NE(e2e::pixelAt(before, 150, 30), e2e::pixelAt(before, 150, 300)) << "no toolbar where it should be";

    if (!::testing::Test::HasFailure()) fs::remove_all(data);
}

namespace {

const char* kClockScript = R"wren(
import "game" for Game, Webcam

Game.setClock(21, 30)
Game.setDate("1999-03-14")
Game.setClockRate(60)
Webcam.setProfile(true)
class Tick {
  static run() {
    Game.log("clock %(Game.hour()) %(Game.minute())")
    Game.after(1) { Tick.run() }
  }
}
Tick.run()
Game.log("feeds ready")
)wren";

// The game's minute of the day at each of its log's lines: the last
// "clock H M" line at or before it (-1 before the first).
std::vector<int> clockByLine(const std::string& text)
{
    std::vector<int> minutes;
    std::istringstream in(text);
    std::string line;
    int now = -1;
    while (std::getline(in, line)) {
        int h = 0, m = 0;
        if (std::sscanf(line.c_str(), "[script] clock %d %d", &h, &m) == 2) now = h * 60 + m;
        minutes.push_back(now);
    }
    return minutes;
}

// The line index of the n-th (from 1) raw screenshot line.
std::size_t screenshotLine(const std::string& text, int n)
{
    std::istringstream in(text);
    std::string line;
    std::size_t index = 0;
    while (std::getline(in, line)) {
        if (line.find("Screenshot saved: ") != std::string::npos && line.find("_raw.png") != std::string::npos &&
            --n == 0)
            return index;
        ++index;
    }
    return std::string::npos;
}

// The minute of the day a feed's timestamp shows, trying the minutes from
// `latest` down to 21:30; the feed is looked for in the shot unless its
// corner is known.
int stampShown(const Image& shot, const std::string& label, int latest, std::optional<Origin>& at)
{
    for (int minute = latest; minute >= 21 * 60 + 30; --minute) {
        const OverlayMask m = overlayMask(label, "1999-03-14", minute / 60, minute % 60);
        if (!at) at = findFeed(shot, m);
        if (at && showsStamp(shot, *at, m)) return minute;
    }
    return -1;
}

} // namespace

// The home site's feeds left for some game minutes and shown again: the lab's
// (a still camera) is rendered again at once and shows a time after the page
// came back; the garage's (a refresh a minute, here an hour of game time)
// shows one within its refresh period of the clock.
TEST(WebcamFeedSession, FeedsShownAgainShowAFreshTimestamp)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-feed-again-session");
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", kClockScript}});

    const fs::path log = data / "game.log";
    const int status = e2e::runXvfbSession("e2e/feed_again_session.sh", game.string(), data, log, 170);
    const std::string text = e2e::readFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text.substr(0, 4000);
    ASSERT_EQ(WEXITSTATUS(status), 0) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);

    const std::vector<int> clock = clockByLine(text);
    const std::size_t again = std::stoul(e2e::readFile(data / "again.txt")) - 2;   // the last line before
    const std::size_t firstShot = screenshotLine(text, 1), secondShot = screenshotLine(text, 2);
    ASSERT_LT(again, clock.size());
    ASSERT_LT(secondShot, clock.size());
    ASSERT_LT(firstShot, again);
    const int shownAgain = clock[again], atFirst = clock[firstShot], atSecond = clock[secondShot];
    ASSERT_GE(atFirst, 0) << "no clock lines";

    const std::string garage = "CAM01 GARAGE B1  %YYYY-%MM-%DD %HH:%mm";
    const std::string lab = "CAM05 GLASS TEST  %YYYY-%MM-%DD %HH:%mm";
    std::optional<Origin> garageAt, labAt;
    const Image first = e2e::load(data / "again-1.png");
    const int labFirst = stampShown(first, lab, atFirst + 1, labAt);
    ASSERT_GE(stampShown(first, garage, atFirst + 1, garageAt), 0) << "no garage feed in the first shot";
    ASSERT_GE(labFirst, 0) << "no lab feed in the first shot";
    ASSERT_LT(labFirst, shownAgain) << "the clock did not move on while the feeds were away";

    const Image second = e2e::load(data / "again-2.png");
    const int labSecond = stampShown(second, lab, atSecond + 1, labAt);
    const int garageSecond = stampShown(second, garage, atSecond + 1, garageAt);
    const auto hhmm = [](int minute) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
        return std::string(text);
    };
    EXPECT_GE(labSecond, shownAgain) << "the lab's feed shows " << hhmm(labSecond)
                                     << ", from before the page came back at " << hhmm(shownAgain);
    EXPECT_GE(garageSecond, atSecond - 60) << "the garage's feed is older than its refresh period";

    if (!::testing::Test::HasFailure()) fs::remove_all(data);
}
