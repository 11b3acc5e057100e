// Windows moved, resized, minimised, maximised, restored, given a menu
// command and closed with the real pointer in a real X window (Xvfb and
// xdotool, see wm_session.sh), checked by the window manager's state after
// every step and by the raw screenshot of the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "SessionSupport.h"
#include "core/KorvelPalette.h"

namespace fs = std::filesystem;

namespace {

// The harness's colours, as the framebuffer holds them; the resize outline
// (the theme's selection colour) and the drop-down's face.
constexpr std::uint32_t kDesktop = 0xff206060;
// The shell's status bar and taskbar in the rows a maximised window leaves free.
constexpr std::uint32_t kBarFill = 0xff1e0e13;
constexpr std::uint32_t kNotes = 0xff3060c0;
constexpr std::uint32_t kLedger = 0xff30a050;
constexpr std::uint32_t kViewer = 0xffc0a030;
constexpr std::uint32_t kOutline = KorvelPalette::Accent;
constexpr std::uint32_t kMenu = KorvelPalette::Surface;

using e2e::Image;
using e2e::load;
using e2e::pixelAt;
using e2e::readFile;

// Bounding box and number of the pixels of one colour.
struct Box {
    int x0 = 800, y0 = 600, x1 = -1, y1 = -1;
    long count = 0;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ") n" << b.count;
}

// The boxes of several colours, in one pass over the picture.
std::vector<Box> boxesOf(const Image& img, const std::vector<std::uint32_t>& colours)
{
    std::vector<Box> boxes(colours.size());
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const std::uint32_t p = img.pixels[std::size_t(y) * img.w + x];
            for (std::size_t c = 0; c < colours.size(); ++c) {
                if (p != colours[c]) continue;
                Box& b = boxes[c];
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
                ++b.count;
            }
        }
    return boxes;
}

struct WinState {
    int x = 0, y = 0, w = 0, h = 0;
    int visible = 0, minimized = 0, maximized = 0, active = 0;
    bool operator==(const WinState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const WinState& s)
{
    return os << "(" << s.x << "," << s.y << "," << s.w << "," << s.h << " v" << s.visible << " m"
              << s.minimized << " M" << s.maximized << " a" << s.active << ")";
}

using Snapshot = std::map<std::string, WinState>;

struct Output {
    std::vector<Snapshot> shots;
    std::vector<std::string> menuLines;
};

Output parse(const fs::path& p)
{
    Output out;
    std::ifstream in(p);
    std::string line;
    Snapshot current;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "shot") {
            current.clear();
        } else if (kind == "win") {
            std::string title;
            WinState w;
            s >> title >> w.x >> w.y >> w.w >> w.h >> w.visible >> w.minimized >> w.maximized >> w.active;
            current[title] = w;
        } else if (kind == "end") {
            out.shots.push_back(current);
        } else if (kind == "menu") {
            out.menuLines.push_back(line);
        }
    }
    return out;
}

WinState normal(int x, int y, int w, int h, int active) { return {x, y, w, h, 1, 0, 0, active}; }

// The work area a maximised window fills.
WinState maximised(int active) { return {0, 14, 800, 558, 1, 0, 1, active}; }

struct Probe {
    int x, y;
    std::uint32_t colour;
};

} // namespace

TEST(WindowSession, PointerDrivesWindowsEndToEnd)
{
    const char* sourceDir = std::getenv("VH_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const fs::path harness = VH_WM_HARNESS;
    ASSERT_TRUE(fs::exists(harness)) << harness;

    const fs::path data = e2e::freshDataFolder("vh-wm-e2e");
    const int status = e2e::runXvfbSession("e2e/wm_session.sh", harness.string(), data, data / "out.txt", 130);
    const std::string log = readFile(data / "harness.log");
    const std::string rawOut = readFile(data / "out.txt");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), 0) << log << rawOut;

    const Output out = parse(data / "out.txt");
    const WinState gone{-1, -1, -1, -1, -1, -1, -1, -1};
    const WinState ledgerMin{420, 60, 320, 240, 0, 1, 0, 0};
    // Notes, Ledger and Viewer after each step, the topmost window (drawn
    // whole) and pixels to look at.
    struct Step {
        const char* what;
        WinState notes, ledger, viewer;
        const char* top;
        std::vector<Probe> probes;
    };
    const std::vector<Step> steps = {
        {"opening",
         normal(60, 40, 300, 220, 0), normal(420, 60, 320, 240, 0), normal(240, 300, 280, 200, 1), "Viewer",
         {{200, 150, kNotes}, {580, 180, kLedger}, {200, 400, kDesktop}, {40, 560, kDesktop}}},
        {"caption drag moves Notes over Viewer",
         normal(160, 140, 300, 220, 1), normal(420, 60, 320, 240, 0), normal(240, 300, 280, 200, 0), "Notes",
         {{300, 340, kNotes}, {100, 100, kDesktop}, {380, 450, kViewer}}},
        // While the corner is held only the outline (three pixels wide, in
        // the selection colour, over everything) follows the pointer; the
        // window keeps its size.
        {"corner resize in progress",
         normal(160, 140, 300, 220, 1), normal(420, 60, 320, 240, 0), normal(240, 300, 280, 200, 0), "",
         {{519, 250, kOutline}, {517, 250, kOutline}, {516, 250, kLedger}, {300, 399, kOutline},
          {470, 250, kLedger}, {500, 380, kViewer}}},
        {"corner resize released",
         normal(160, 140, 360, 260, 1), normal(420, 60, 320, 240, 0), normal(240, 300, 280, 200, 0), "Notes",
         {{500, 380, kNotes}, {500, 420, kViewer}}},
        {"left edge resize",
         normal(120, 140, 400, 260, 1), normal(420, 60, 320, 240, 0), normal(240, 300, 280, 200, 0), "Notes",
         {{500, 420, kViewer}}},
        {"minimise button",
         normal(120, 140, 400, 260, 1), ledgerMin, normal(240, 300, 280, 200, 0), "Notes",
         {{650, 100, kDesktop}, {700, 250, kDesktop}}},
        {"click raises Viewer",
         normal(120, 140, 400, 260, 0), ledgerMin, normal(240, 300, 280, 200, 1), "Viewer",
         {{300, 250, kNotes}}},
        {"maximise button",
         normal(120, 140, 400, 260, 0), ledgerMin, maximised(1), "Viewer",
         {{400, 5, kBarFill}, {400, 590, kBarFill}}},
        {"caption double click restores",
         normal(120, 140, 400, 260, 0), ledgerMin, normal(240, 300, 280, 200, 1), "Viewer",
         {{700, 100, kDesktop}, {300, 250, kNotes}}},
        {"caption double click maximises",
         maximised(1), ledgerMin, normal(240, 300, 280, 200, 0), "Notes", {}},
        {"maximise button restores",
         normal(120, 140, 400, 260, 1), ledgerMin, normal(240, 300, 280, 200, 0), "Notes",
         {{700, 100, kDesktop}, {500, 450, kViewer}}},
        // The drop-down lies over Notes' client area below "File"; choosing
        // an item takes it away.
        {"menu opened",
         normal(120, 140, 400, 260, 1), ledgerMin, normal(240, 300, 280, 200, 0), "Notes",
         {{230, 165, kMenu}, {300, 250, kNotes}}},
        {"menu item chosen",
         normal(120, 140, 400, 260, 1), ledgerMin, normal(240, 300, 280, 200, 0), "Notes",
         {{230, 165, kNotes}}},
        // Closing activates no other window.
        {"close button",
         gone, ledgerMin, normal(240, 300, 280, 200, 0), "Viewer",
         {{150, 200, kDesktop}, {300, 250, kDesktop}}},
    };
    ASSERT_EQ(out.shots.size(), steps.size()) << rawOut << log;

    const char* const titles[] = {"Notes", "Ledger", "Viewer"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(std::string("step ") + std::to_string(i + 1) + ": " + step.what);
        const Snapshot& snap = out.shots[i];
        const Image img = load(data / ("step-" + std::to_string(i + 1) + ".png"));
        ASSERT_EQ(img.w, 800);
        ASSERT_EQ(img.h, 600);
        const std::vector<Box> boxes = boxesOf(img, {kNotes, kLedger, kViewer});

        const WinState expected[] = {step.notes, step.ledger, step.viewer};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string title = titles[k];
            const WinState& want = expected[k];
            const Box& box = boxes[k];
            const auto it = snap.find(title);
            if (want == gone) {
                EXPECT_EQ(it, snap.end()) << title << " still exists";
            } else {
                ASSERT_NE(it, snap.end()) << title;
                EXPECT_EQ(it->second, want) << title;
            }
            if (want == gone || !want.visible) {
                EXPECT_EQ(box.count, 0) << title << " is still drawn";
            } else if (title == step.top) {
                // The client colour reaches from the caption tab to the
                // frame, below the top frame line.
                const Box frame{want.x + 22, want.y + 1, want.x + want.w - 2, want.y + want.h - 2, box.count};
                EXPECT_EQ(box, frame) << title << " is drawn elsewhere";
            }
        }
        for (const Probe& p : step.probes)
            EXPECT_EQ(pixelAt(img, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    }
    ASSERT_EQ(out.menuLines.size(), 1u) << rawOut;
    EXPECT_EQ(out.menuLines[0], "menu Notes 0 1");

    fs::remove_all(data);
}
