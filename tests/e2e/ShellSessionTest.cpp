// The game's desktop under Xvfb: `vornhaven --dev` continues a prepared save
// whose clock is about to pass 01:00, delivers its waiting mail, shows the
// status bar and the NightOwl reminder, and saves on the way out (see
// shell_session.sh).
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/KorvelPalette.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }
};

Image load(const fs::path& p)
{
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(p.c_str(), &img.w, &img.h, &n, 4);
    if (data) {
        img.pixels.resize(std::size_t(img.w) * img.h);
        std::memcpy(img.pixels.data(), data, img.pixels.size() * 4);
        stbi_image_free(data);
    }
    return img;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int countColour(const Image& img, int x0, int x1, int y0, int y1, std::uint32_t colour)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += img.at(x, y) == colour;
    return n;
}

} // namespace

TEST(ShellSession, DevStartShowsStatusBarDeliversMailAndRemindsAtNight)
{
    const char* buildDir = std::getenv("VH_BUILD_DIR");
    const char* sourceDir = std::getenv("VH_SOURCE_DIR");
    ASSERT_NE(buildDir, nullptr);
    ASSERT_NE(sourceDir, nullptr);
    const fs::path game = fs::path(buildDir) / "vornhaven";
    ASSERT_TRUE(fs::exists(game)) << game;

    const fs::path data = fs::temp_directory_path() / ("vh-shell-session-" + std::to_string(getpid()));
    fs::remove_all(data);
    const fs::path saves = data / "Vornhaven" / "saves";
    fs::create_directories(saves);
    const std::string savePath = (saves / "save_0.db").string();
    {
        // A game at 00:59 whose clock runs a minute per second, with one
        // letter waiting for day 1.
        SaveDatabase db;
        ASSERT_TRUE(db.open(savePath));
        db.setGameState("session", "1");
        db.setGameState("current_day", "1");
        db.setGameState("clock_hour", "0");
        db.setGameState("clock_minute", "59");
        db.setGameState("clock_rate", "60.000000");
        db.setGameState("clock_date", "2001-03-04");
        SaveDatabase::MailRow mail;
        mail.id = "welcome";
        mail.folder_id = "inbox";
        mail.subject = "Welcome aboard";
        mail.date = "2001-03-04 00:30";
        db.insertMail(mail);
    }

    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x960x24' bash '" + std::string(sourceDir) +
                            "/tests/e2e/shell_session.sh' '" + game.string() + "' '" + data.string() + "'";
    const int status = std::system(cmd.c_str());
    const std::string log = readFile(data / "game.log");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;

    EXPECT_NE(log.find("[save] Loaded save: " + savePath), std::string::npos) << log;
    EXPECT_NE(log.find("[dev] Skipped title/boot. save=continue"), std::string::npos) << log;
    EXPECT_NE(log.find("[mail] Gate passed [], delivered: welcome (Welcome aboard)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[nightowl] Fired reminder for 01:00\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[nightowl] Balloon: You set a bedtime of 12:00 AM. That was an hour ago.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[save] Game saved\n"), std::string::npos) << log;

    fs::path raw;
    for (const auto& e : fs::directory_iterator(data / "Vornhaven" / "screenshots"))
        if (e.path().filename().string().ends_with("_raw.png")) raw = e.path();
    ASSERT_FALSE(raw.empty());
    const Image shot = load(raw);
    ASSERT_EQ(shot.w, 800);
    ASSERT_EQ(shot.h, 600);
    // The status bar: its face, its bottom line, the system's name at the
    // left and the date in its own colour at the right.
    EXPECT_EQ(shot.at(300, 1), 0xff1e0e13u);
    EXPECT_EQ(countColour(shot, 0, 799, 13, 13, KorvelPalette::Accent), 800);
    EXPECT_GT(countColour(shot, 6, 110, 0, 12, KorvelPalette::Accent), 30);
    EXPECT_GT(countColour(shot, 680, 794, 0, 12, KorvelPalette::Border), 30);
    EXPECT_GT(countColour(shot, 560, 700, 0, 12, KorvelPalette::Accent), 30);  // ONLINE, time

    // The save left behind holds what happened.
    SaveDatabase db;
    ASSERT_TRUE(db.open(savePath));
    EXPECT_EQ(db.getGameState("nightowl_fired", ""), "01:00");
    EXPECT_EQ(db.getGameState("clock_date", ""), "2001-03-04");
    EXPECT_EQ(db.getGameState("clock_rate", ""), "60.000000");
    EXPECT_GE(std::atoi(db.getGameState("clock_hour", "0").c_str()), 1);
    EXPECT_EQ(db.getDeliveredMail().size(), 1u);
    db.close();

    fs::remove_all(data);
}
