// The desktop under Xvfb, driven with the real pointer and keyboard over
// three runs of the game (see desktop_session.sh): a fresh game makes a
// folder from the desktop's menu; the test then seeds more of the file tree
// into the save; the next run shows the icons, opens the start menu and
// drags an icon; the last finds the icon where it was left, deletes a
// folder, renames a file from its menu and makes another folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "SessionSupport.h"
#include "core/KorvelPalette.h"
#include "state/Registry.h"
#include "state/SaveDatabase.h"
#include "state/VirtualFS.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;
using e2e::pixelAt;

constexpr std::uint32_t kBarFace = 0xff1e0e13;

// The icon of the cell at (x, y) of the desktop: its two picture colours.
int iconInk(const Image& img, int x, int y)
{
    const int sx = x + 29, sy = y + 16;
    return e2e::colourCount(img, sx, sy, sx + 31, sy + 31, KorvelPalette::Accent) +
           e2e::colourCount(img, sx, sy, sx + 31, sy + 31, KorvelPalette::Border);
}

// The file tree kept in a save.
struct SavedTree {
    explicit SavedTree(const std::string& path)
    {
        EXPECT_TRUE(db.open(path));
        tree.setDatabase(&db);
        tree.load();
    }
    SaveDatabase db;
    VirtualFS tree;
};

class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
        ASSERT_TRUE(fs::exists(e2e::gamePath()));
        data = e2e::freshDataFolder("vh-desktop-session");
        // Story scripts that put nothing on the desktop: the test seeds the
        // file tree itself.
        game = e2e::installWithScripts(data / "install",
                                       {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", ""}});
        wallpaper = e2e::load("assets/wallpapers/qbert.png");
        ASSERT_EQ(wallpaper.w, 800);
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(data);
    }

    // Plays one phase of the script; false (with the log) when it failed.
    void play(const std::string& phase)
    {
        std::ofstream(data / "phase") << phase;
        const fs::path log = data / ("game-" + phase + ".log");
        const int status = e2e::runXvfbSession("e2e/desktop_session.sh", game.string(), data, log, 150);
        const std::string text = e2e::readFile(log);
        ASSERT_TRUE(WIFEXITED(status)) << text;
        ASSERT_EQ(WEXITSTATUS(status), 0) << text;
    }
    Image shot(const std::string& name) { return e2e::load(data / (name + ".png")); }
    std::string savePath() const { return (data / "Vornhaven" / "saves" / "save_0.db").string(); }

    fs::path game, data;
    Image wallpaper;
};

TEST_F(DesktopSession, IconsStartMenuDragRenameAndFolders)
{
    play("fresh");
    {
        const Image s = shot("fresh-1");
        ASSERT_EQ(s.w, 800);
        // The wallpaper where nothing covers it, the status bar, the taskbar
        // with its top line, the start button's cube and the tray's box.
        for (auto [x, y] : {std::pair{400, 120}, {700, 500}, {200, 300}})
            EXPECT_EQ(pixelAt(s, x, y), pixelAt(wallpaper, x, y)) << x << "," << y;
        EXPECT_EQ(pixelAt(s, 300, 1), kBarFace);
        EXPECT_EQ(e2e::colourCount(s, 0, 572, 799, 572, KorvelPalette::Accent), 800);
        EXPECT_EQ(pixelAt(s, 300, 590), kBarFace);
        EXPECT_GT(e2e::colourCount(s, 20, 578, 35, 593, KorvelPalette::Accent), 10);
        EXPECT_EQ(e2e::colourCount(s, 796, 576, 796, 596, KorvelPalette::Border), 21);
        EXPECT_EQ(iconInk(s, 8, 8), 0);
        EXPECT_GT(iconInk(shot("fresh-2"), 8, 8), 300); // the new folder
    }
    {
        // The tree a day's seed would bring, written into the save.
        SavedTree saved(savePath());
        VirtualFS& tree = saved.tree;
        ASSERT_NE(tree.resolve("Projects"), nullptr);
        ASSERT_EQ(tree.resolve("Projects")->type, VirtualFS::Folder);
        ASSERT_TRUE(tree.writeFile("Readme.txt", "Read me first."));
        ASSERT_NE(tree.create("Old Folder", VirtualFS::Folder), nullptr);
        ASSERT_TRUE(tree.writeFile("Projects/plan.txt", "A plan."));
    }

    play("drag");
    {
        const Image s = shot("drag-1");
        EXPECT_GT(iconInk(s, 8, 8), 300);
        EXPECT_GT(iconInk(s, 8, 88), 150);
        EXPECT_GT(iconInk(s, 8, 168), 300);
        EXPECT_EQ(iconInk(s, 8, 248), 0);
        // The start menu over the desktop, its fifth row lit.
        const Image m = shot("drag-2");
        EXPECT_GT(e2e::colourCount(m, 2, 336, 146, 574, KorvelPalette::Surface), 3000);
        EXPECT_GT(e2e::colourCount(m, 8, 467, 140, 498, KorvelPalette::Accent), 2000);
        EXPECT_EQ(e2e::colourCount(s, 8, 467, 140, 498, KorvelPalette::Accent), 0);
        // Readme.txt left its cell for the place it was dropped.
        const Image d = shot("drag-3");
        EXPECT_EQ(iconInk(d, 8, 88), 0);
        EXPECT_GT(iconInk(d, 355, 268), 150);
    }

    play("rename");
    {
        const Image s = shot("rename-1");
        EXPECT_GT(iconInk(s, 355, 268), 150); // kept across the restart
        EXPECT_EQ(iconInk(s, 8, 88), 0);
        const Image e = shot("rename-2");
        EXPECT_GT(iconInk(e, 355, 268), 150); // Letter.txt
        EXPECT_GT(iconInk(e, 8, 168), 300);   // Archive, where Old Folder was
    }

    SavedTree saved(savePath());
    VirtualFS& tree = saved.tree;
    EXPECT_EQ(tree.resolve("Readme.txt"), nullptr);
    EXPECT_EQ(tree.readFile("Letter.txt"), "Read me first.");
    EXPECT_EQ(tree.resolve("Old Folder"), nullptr);
    ASSERT_NE(tree.resolve("Archive"), nullptr);
    EXPECT_EQ(tree.resolve("Archive")->type, VirtualFS::Folder);
    EXPECT_EQ(tree.readFile("Projects/plan.txt"), "A plan.");
    Registry registry;
    registry.database = &saved.db;
    EXPECT_EQ(registry.get("DesktopIcons", "pos_Letter.txt", ""), "355,268");
    EXPECT_EQ(registry.get("DesktopIcons", "pos_Readme.txt", "gone"), "");
    EXPECT_EQ(registry.get("DesktopIcons", "pos_Projects", ""), "8,8");
    EXPECT_EQ(registry.getInt("Taskbar", "StartEverOpened", 0), 1);
}

} // namespace
