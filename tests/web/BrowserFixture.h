#pragma once

// A running shell with browsers over pages served from a map: the program's
// one WebResolver answers through a handler installed for the test, with
// the real page fonts and the probe UI font. The window system's clock is the
// test's: each step() is a frame of 16 ms.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "WebTestSupport.h"
#include "apps/FileAppsFixture.h"
#include "gui/ListViewWidget.h"
#include "gui/TickSource.h"
#include "apps/BrowserApp.h"
#include "web/BrowserPageWidget.h"
#include "web/WebResolver.h"

namespace webtest {

class BrowserFixture : public appstest::FileAppsFixture {
protected:
    BrowserFixture()
    {
        // A save of its own, so that settings are kept and visits recorded once.
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) oldDataHome_ = old;
        hadDataHome_ = old != nullptr;
        setenv("XDG_DATA_HOME", home_.str().c_str(), 1);
        EXPECT_TRUE(shell->initNewGame(0));
        WebResolver& web = WebResolver::instance();
        oldHandler_ = web.urlHandler;
        oldHome_ = web.homeUrl;
        web.homeUrl = "site/index.html";
        web.urlHandler = [this](const std::string& url) {
            ++fetches[url];
            const auto it = pages.find(url);
            return it == pages.end() ? std::string() : it->second;
        };
        BrowserApp::bookmarks().clear();
        TickSource::set([this] { return now; });
    }
    ~BrowserFixture() override
    {
        TickSource::reset();
        shell.reset(); // closes the save before its folder goes
        WebResolver& web = WebResolver::instance();
        web.urlHandler = oldHandler_;
        web.homeUrl = oldHome_;
        BrowserApp::bookmarks().clear();
        if (hadDataHome_)
            setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    std::shared_ptr<BrowserApp> open(const std::string& url = "")
    {
        auto b = BrowserApp::launch(apps(), resources, url);
        wm.render(fb); // the first paint places the widgets and lays the page out for its width
        return b;
    }
    // Frames and paints, as the main loop does.
    void step()
    {
        now += 16;
        frame();
        wm.render(fb);
    }
    // A page with a title and the given body.
    static std::string page(const std::string& title, const std::string& body)
    {
        return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }

    std::map<std::string, std::string> pages;
    std::map<std::string, int> fetches;
    std::uint32_t now = 1000; // the window system's clock, in ms

private:
    ScratchFolder home_;
    std::string oldDataHome_;
    bool hadDataHome_ = false;
    std::function<std::string(const std::string&)> oldHandler_;
    std::string oldHome_;
};

} // namespace webtest
