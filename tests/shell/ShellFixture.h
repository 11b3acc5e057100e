#pragma once

// A Shell over the real theme and UI fonts, with a per-user folder of its
// own (so that parallel tests never share a save), a replaced tick source
// and a panel that records what the shell asks of it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/TickSource.h"
#include "gui/WindowManager.h"
#include "shell/Panel.h"
#include "shell/Shell.h"
#include "state/GameClock.h"

namespace shelltest {

class RecordingPanel : public Panel {
public:
    std::int32_t height() const override { return 28; }
    void update(float) override { ++updates; }
    void markStartOpened() override { ++startOpened; }
    void showBalloon(const std::string& title, const std::string& message, std::int32_t timeoutMs) override {
        balloons.push_back({title, message, timeoutMs});
    }
    void hideBalloon() override { ++hides; }

    struct Balloon {
        std::string title, message;
        std::int32_t timeout;
    };
    int updates = 0, startOpened = 0, hides = 0;
    std::vector<Balloon> balloons;
};

// A waiting mail row with its gate and day window (0: no bound).
inline void addMail(SaveDatabase& db, const std::string& id, const std::string& gate = "", int minDay = 0,
                    int maxDay = 0)
{
    SaveDatabase::MailRow row;
    row.id = id;
    row.folder_id = "inbox";
    row.subject = "About " + id;
    row.date = "1999-11-08 09:00";
    row.gate = gate;
    row.min_day = minDay;
    row.max_day = maxDay;
    db.insertMail(row);
}

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime.
class UserFolder {
public:
    UserFolder() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("vh-shell-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    ~UserFolder() {
        if (hadOld_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string old_;
    bool hadOld_ = false;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        TickSource::set([this] { return ticks; });
        const ThemeFonts& f = theme.fonts();
        resources.loadUiFonts(f.regularPath.c_str(), f.size, f.boldPath.c_str(), f.size);
        wm = std::make_unique<WindowManager>(*resources.boldFont, *resources.regularFont, resources, theme);
        shell = std::make_unique<Shell>(*wm, resources, clock);
    }
    ~ShellTest() override {
        shell.reset();
        wm.reset();
        TickSource::reset();
    }

    // Routes the shell's taskbar calls to the recorder.
    void recordPanel() { shell->panel = &panel; }

    UserFolder folder;
    std::uint32_t ticks = 0;
    KorvelTheme theme;
    ResourceManager resources;
    GameClock clock;
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<Shell> shell;
    RecordingPanel panel;
};

}  // namespace shelltest
