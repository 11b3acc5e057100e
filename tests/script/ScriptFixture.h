#pragma once

// A script engine over a real shell with a save of its own: the shell's
// per-user folder lives in a fresh temporary folder, and the working folder
// is the test fixture folder, whose assets/scripts holds the test scripts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/BrowserApp.h"
#include "core/Font.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/WindowManager.h"
#include "script/ScriptEngine.h"
#include "shell/Shell.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "wren.h"

namespace scripttest {

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() {
        namespace fs = std::filesystem;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = fs::temp_directory_path() /
                ("vh-script-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        const char* old = std::getenv("XDG_DATA_HOME");
        hadHome_ = old != nullptr;
        if (old) oldHome_ = old;
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        oldCwd_ = fs::current_path();
        fs::current_path(oldCwd_ / "tests/script/fixture");
        // The favorites list lives as long as the process: each test starts
        // with an empty one.
        BrowserApp::bookmarks().clear();

        wm = std::make_unique<WindowManager>(font, font, resources, theme);
        shell = std::make_unique<Shell>(*wm, resources, clock);
        engine = std::make_unique<ScriptEngine>(*shell);
        shell->scriptEngine = engine.get();
        scheduler = std::make_unique<ContentScheduler>(&shell->registry, &clock);
    }
    ~ScriptTest() override {
        engine.reset();
        scheduler.reset();
        shell.reset();
        wm.reset();
        BrowserApp::bookmarks().clear();
        std::filesystem::current_path(oldCwd_);
        if (hadHome_) setenv("XDG_DATA_HOME", oldHome_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    // A new game in slot 0 with the content stores attached to it.
    void newGame() {
        ASSERT_TRUE(shell->initNewGame(0));
        scheduler->setDatabase(shell->database.get());
        engine->contentScheduler = scheduler.get();
    }

    // Runs a script in module "main" with every class of module "game"
    // imported (once per VM: the module keeps its variables between runs).
    bool run(const std::string& body) {
        if (engine->vm && wrenHasVariable(engine->vm, "main", "Mail")) return engine->runSource(body);
        return engine->runSource("import \"game\" for Mail, Forum, Blog, Web, Registry, FS, Game, Webcam, "
                                 "NightOwl, Terminal, Steam\n" + body);
    }

    // One frame as the main loop gives it.
    void frame(float dt) {
        clock.advance(dt);
        engine->update(dt);
    }

    std::string reg(const std::string& section, const std::string& key) {
        return shell->registry.get(section, key, "");
    }

    std::filesystem::path home_, oldCwd_;
    std::string oldHome_;
    bool hadHome_ = false;
    Font font;
    KorvelTheme theme;
    ResourceManager resources;
    GameClock clock;
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<ContentScheduler> scheduler;
    std::unique_ptr<ScriptEngine> engine;
};

}  // namespace scripttest
