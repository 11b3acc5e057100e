#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "apps/MailApp.h"
#include "gui/AppManager.h"
#include "script/ForeignCall.h"
#include "script/ScriptBinder.h"
#include "script/ScriptFiles.h"
#include "state/GameClock.h"
#include "state/StoreTestSupport.h"
#include "webcam/SceneRenderer.h"
#include "wren_vm.h"

using scripttest::ScriptTest;

namespace {

// Every foreign method with the kinds of its arguments: s string, n number,
// b bool, f function, l list of strings. Getters and setters are marked by
// their signature.
struct ApiMethod {
    const char* cls;
    const char* signature;
    const char* kinds;
    // 'y' works; 'n' reports that its subsystem is not built yet.
    char state;
};

const ApiMethod kMethods[] = {
    {"Mail", "send(_,_,_,_)", "ssss", 'y'},
    {"Mail", "sendTo(_,_,_,_,_)", "sssss", 'y'},
    {"Mail", "sendFile(_)", "s", 'y'},
    {"Mail", "sendFile(_,_)", "ss", 'y'},
    {"Mail", "remove(_)", "s", 'y'},
    {"Mail", "clear(_)", "s", 'y'},
    {"Mail", "notify()", "", 'y'},
    {"Mail", "seed(_)", "s", 'y'},
    {"Mail", "add(_,_,_,_,_,_,_,_)", "ssssssss", 'y'},
    {"Mail", "isRead(_)", "s", 'y'},
    {"Mail", "onRead(_,_)", "sf", 'y'},
    {"Mail", "deliver(_)", "s", 'y'},
    {"Mail", "markRead(_)", "s", 'y'},
    {"Mail", "move(_,_)", "ss", 'y'},
    {"Mail", "archive(_,_)", "ss", 'y'},
    {"Forum", "seed(_)", "s", 'y'},
    {"Forum", "render(_)", "s", 'y'},
    {"Forum", "addThread(_,_,_,_,_,_)", "ssssss", 'y'},
    {"Forum", "addPost(_,_,_,_,_)", "sssss", 'y'},
    {"Forum", "addPost(_,_,_,_,_,_)", "sssssb", 'y'},
    {"Forum", "addReplyPrompt(_,_,_,_,_,_,_)", "sssssss", 'y'},
    {"Forum", "setPlayerUsername(_,_)", "ss", 'y'},
    {"Forum", "reply(_)", "s", 'y'},
    {"Forum", "threadExists(_)", "s", 'y'},
    {"Forum", "postCount(_)", "s", 'y'},
    {"Forum", "hasVisited(_)", "s", 'y'},
    {"Forum", "isThreadRead(_)", "s", 'y'},
    {"Forum", "markAllRead()", "", 'y'},
    {"Blog", "seed(_)", "s", 'y'},
    {"Blog", "render(_)", "s", 'y'},
    {"Blog", "addArticle(_,_,_,_,_,_,_,_)", "ssssssss", 'y'},
    {"Blog", "articleExists(_)", "s", 'y'},
    {"Web", "serve(_,_)", "sf", 'y'},
    {"Web", "load(_)", "s", 'y'},
    {"Web", "homeUrl", "", 'y'},
    {"Web", "homeUrl=(_)", "s", 'y'},
    {"Web", "addBookmark(_,_)", "ss", 'y'},
    {"Registry", "get(_,_)", "ss", 'y'},
    {"Registry", "get(_,_,_)", "sss", 'y'},
    {"Registry", "getInt(_,_)", "ss", 'y'},
    {"Registry", "getInt(_,_,_)", "ssn", 'y'},
    {"Registry", "set(_,_,_)", "sss", 'y'},
    {"Registry", "setInt(_,_,_)", "ssn", 'y'},
    {"Registry", "save()", "", 'y'},
    {"Registry", "onChange(_,_,_)", "ssf", 'y'},
    {"FS", "readFile(_)", "s", 'y'},
    {"FS", "writeFile(_,_)", "ss", 'y'},
    {"FS", "createFile(_)", "s", 'y'},
    {"FS", "createFolder(_)", "s", 'y'},
    {"FS", "remove(_)", "s", 'y'},
    {"FS", "rename(_,_)", "ss", 'y'},
    {"FS", "move(_,_)", "ss", 'y'},
    {"FS", "exists(_,_)", "ss", 'y'},
    {"FS", "list(_)", "s", 'y'},
    {"FS", "setDate(_,_)", "ss", 'y'},
    {"FS", "protect(_,_)", "sb", 'y'},
    {"Game", "after(_,_)", "nf", 'y'},
    {"Game", "atElapsed(_,_)", "nf", 'y'},
    {"Game", "afterFlag(_,_,_)", "snf", 'y'},
    {"Game", "log(_)", "s", 'y'},
    {"Game", "loadAsset(_)", "s", 'y'},
    {"Game", "launch(_)", "s", 'y'},
    {"Game", "date()", "", 'y'},
    {"Game", "dateOffset(_)", "n", 'y'},
    {"Game", "time()", "", 'y'},
    {"Game", "dayOfWeek()", "", 'y'},
    {"Game", "dayOfWeekFor(_)", "s", 'y'},
    {"Game", "hour()", "", 'y'},
    {"Game", "minute()", "", 'y'},
    {"Game", "setClock(_,_)", "nn", 'y'},
    {"Game", "setDate(_)", "s", 'y'},
    {"Game", "setClockRate(_)", "n", 'y'},
    {"Game", "clockRate()", "", 'y'},
    {"Game", "session()", "", 'y'},
    {"Game", "advanceSession(_,_,_)", "snn", 'y'},
    {"Game", "shutdown()", "", 'y'},
    {"Game", "onShutdown(_)", "f", 'y'},
    {"Game", "flashStart()", "", 'y'},
    {"Game", "stopFlashStart()", "", 'y'},
    {"Game", "resumed", "", 'y'},
    {"Game", "showDesktop()", "", 'y'},
    {"Game", "nightDone()", "", 'y'},
    {"Webcam", "showGroup(_,_)", "ss", 'y'},
    {"Webcam", "hideGroup(_,_)", "ss", 'y'},
    {"Webcam", "rotateGroup(_,_,_,_,_,_)", "ssnnnn", 'y'},
    {"Webcam", "translateGroup(_,_,_,_,_)", "ssnnn", 'y'},
    {"Webcam", "resetGroup(_,_)", "ss", 'y'},
    {"Webcam", "setCamera(_,_)", "ss", 'y'},
    {"Webcam", "setSSAA(_)", "n", 'y'},
    {"Webcam", "getSSAA()", "", 'y'},
    {"Webcam", "setProfile(_)", "b", 'y'},
    {"NightOwl", "enable()", "", 'y'},
    {"NightOwl", "disable()", "", 'y'},
    {"NightOwl", "enabled", "", 'y'},
    {"NightOwl", "setTimes(_)", "l", 'y'},
    {"NightOwl", "setMessage(_,_)", "ss", 'y'},
    {"NightOwl", "fire(_)", "s", 'y'},
    {"NightOwl", "hide(_)", "s", 'y'},
    {"NightOwl", "reset()", "", 'y'},
    {"NightOwl", "windDown", "", 'y'},
    {"NightOwl", "windDown=(_)", "b", 'y'},
    {"Terminal", "register(_,_)", "sf", 'y'},
    {"Terminal", "register(_,_,_)", "ssf", 'y'},
    {"Terminal", "pushContext(_,_)", "sf", 'y'},
    {"Terminal", "popContext()", "", 'y'},
    {"Terminal", "setStatus(_)", "s", 'y'},
    {"Terminal", "clearStatus()", "", 'y'},
    {"Terminal", "move(_,_)", "nn", 'y'},
    {"Terminal", "attrset(_,_)", "nn", 'y'},
    {"Terminal", "addch(_)", "n", 'y'},
    {"Terminal", "addstr(_)", "s", 'y'},
    {"Terminal", "clear()", "", 'y'},
    {"Terminal", "clrtoeol()", "", 'y'},
    {"Terminal", "cols", "", 'y'},
    {"Terminal", "rows", "", 'y'},
    {"Terminal", "enterTUI(_,_)", "ff", 'y'},
    {"Terminal", "exitTUI()", "", 'y'},
    {"Terminal", "showImage(_)", "s", 'y'},
    {"Steam", "setPresence(_)", "s", 'y'},
    {"Steam", "clearPresence()", "", 'y'},
    {"Steam", "timelineEvent(_,_)", "ss", 'y'},
};

std::string valueOf(char kind)
{
    switch (kind) {
    case 's': return "\"scratch/x\"";
    case 'n': return "1";
    case 'b': return "true";
    case 'f': return "Fn.new {}";
    default: return "[\"22:00\"]";
    }
}

// A value of another kind than the one asked for, and the kind's name.
std::string wrongValueOf(char kind)
{
    return kind == 's' ? "1" : (kind == 'l' ? "[1]" : "\"text\"");
}

const char* kindName(char kind)
{
    switch (kind) {
    case 's': return "a string";
    case 'n': return "a number";
    case 'b': return "a bool";
    case 'f': return "a function";
    default: return "a list of strings";
    }
}

// The script expression that calls the method; `wrong` puts a value of the
// wrong kind at that argument (1-based), 0 for none, and with `andLater` at
// every argument after it too.
std::string callOf(const ApiMethod& m, int wrong, bool andLater = false)
{
    const std::string sig = m.signature;
    const std::string name = sig.substr(0, sig.find_first_of("(="));
    std::vector<std::string> args;
    for (int i = 0; m.kinds[i]; ++i) {
        const bool bad = wrong > 0 && (i + 1 == wrong || (andLater && i + 1 > wrong));
        args.push_back(bad ? wrongValueOf(m.kinds[i]) : valueOf(m.kinds[i]));
    }
    std::string call = std::string(m.cls) + "." + name;
    if (sig.find('=') != std::string::npos) return call + " = " + args[0];
    if (sig.find('(') == std::string::npos) return call;
    call += "(";
    for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
    return call + ")";
}

std::string methodName(const ApiMethod& m)
{
    const std::string sig = m.signature;
    std::string name = sig.substr(0, sig.find('('));
    return std::string(m.cls) + "." + name;
}

} // namespace

TEST(ScriptBinder, TableHoldsEveryDeclaredMethodOnce)
{
    const auto& rows = gameForeignMethods();
    EXPECT_EQ(rows.size(), 121u);
    EXPECT_EQ(std::size(kMethods), 121u);
    std::set<std::string> seen;
    for (const ForeignMethodRow& row : rows) {
        EXPECT_TRUE(seen.insert(std::string(row.className) + "." + row.signature).second) << row.signature;
        EXPECT_EQ(bindForeignMethod(nullptr, "game", row.className, true, row.signature), row.fn);
        EXPECT_EQ(bindForeignMethod(nullptr, "game", row.className, false, row.signature), nullptr);
        EXPECT_EQ(bindForeignMethod(nullptr, "main", row.className, true, row.signature), nullptr);
    }
    for (const ApiMethod& m : kMethods) EXPECT_TRUE(seen.count(std::string(m.cls) + "." + m.signature)) << m.signature;
    // Same name, different class: different operations.
    EXPECT_NE(bindForeignMethod(nullptr, "game", "Mail", true, "move(_,_)"),
              bindForeignMethod(nullptr, "game", "FS", true, "move(_,_)"));
    EXPECT_EQ(bindForeignMethod(nullptr, "game", "Web", true, "homeUrl()"), nullptr);
}

TEST_F(ScriptTest, EverySignatureChecksTheKindsOfItsArguments)
{
    newGame();
    testing::internal::CaptureStderr();
    for (const ApiMethod& m : kMethods) {
        const std::string call = callOf(m, 0);
        const bool ok = run(call);
        if (m.state == 'y') {
            EXPECT_TRUE(ok) << call << "\n" << engine->errorText;
        } else {
            EXPECT_FALSE(ok) << call;
            EXPECT_NE(engine->errorText.find("[runtime error] " + methodName(m) + ": not available yet"),
                      std::string::npos)
                << call << "\n" << engine->errorText;
        }
        // One wrong argument, and it with every later one wrong as well:
        // the error names the first wrong argument.
        for (int i = 0; m.kinds[i]; ++i)
            for (const bool andLater : {false, true}) {
                const std::string bad = callOf(m, i + 1, andLater);
                EXPECT_FALSE(run(bad)) << bad;
                const std::string expected =
                    m.state != 'n' ? "[runtime error] " + methodName(m) + ": argument " + std::to_string(i + 1) +
                                         " must be " + kindName(m.kinds[i]) + ".\n"
                                   : "[runtime error] " + methodName(m) + ": not available yet";
                EXPECT_EQ(engine->errorText.rfind(expected, 0), 0u) << bad << "\n" << engine->errorText;
            }
    }
    testing::internal::GetCapturedStderr();
    // Refused calls left no handle behind: the 3 call handles, the
    // onChange and after-flag watchers of the valid calls once the plain
    // timers and the onRead function (its mail was delivered and marked
    // read by later calls) have fired, the page route, the two commands
    // (with and without a description), the context, the two functions of the text mode and the shut-down question.
    engine->update(1.f);
    EXPECT_EQ(engine->timers.size(), 0u);
    int handles = 0;
    for (WrenHandle* h = engine->vm->handles; h; h = h->next) ++handles;
    EXPECT_EQ(handles, 12);
}

TEST_F(ScriptTest, NumbersAreClampedBeforeTheyBecomeIntegers)
{
    EXPECT_EQ(ForeignCall::toInt(0.0 / 0.0), 0);
    EXPECT_EQ(ForeignCall::toInt(1e300), INT_MAX);
    EXPECT_EQ(ForeignCall::toInt(-1e300), INT_MIN);
    EXPECT_EQ(ForeignCall::toInt(-2.9), -2);
    EXPECT_EQ(ForeignCall::toFloat(1e300), FLT_MAX);

    ASSERT_TRUE(run("Game.setClock(23, 59.9)"));
    EXPECT_EQ(clock.timeText(), "23:59");
    ASSERT_TRUE(run("Game.setClock(0/0, 1e300)\nGame.setClockRate(1e300)\nGame.after(1/0) {}"));
}

TEST_F(ScriptTest, GameDatesAndWeekdays)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1999-11-08", "Monday"}, {"2000-02-29", "Tuesday"}, {"1999-1-3", "Sunday"},
        {"hello", ""},           {"2000-13-01", ""},        {"2000-0-01", ""},
    };
    for (const auto& [date, day] : cases) {
        ASSERT_TRUE(run(std::string("Registry.set(\"T\", \"d\", Game.dayOfWeekFor(\"") + date + "\"))"));
        // Registry without a save keeps nothing: read the weekday directly.
        EXPECT_EQ(GameClock::weekdayOf(date), day) << date;
    }
    // Years far out of range still give one of the seven names.
    EXPECT_FALSE(GameClock::weekdayOf("-99999999999-01-01").empty());
    newGame();
    ASSERT_TRUE(run("Game.setDate(\"1999-11-08\")\n"
                    "Registry.set(\"T\", \"d\", Game.date() + \" \" + Game.dayOfWeek() + \" \" + Game.dateOffset(-8.7))"));
    EXPECT_EQ(reg("T", "d"), "1999-11-08 Monday 1999-10-31");
}

TEST_F(ScriptTest, RegistryReadsWithDefaults)
{
    newGame();
    shell->registry.set("S", "word", "abc");
    ASSERT_TRUE(run("Registry.setInt(\"T\", \"a\", Registry.getInt(\"S\", \"word\"))\n"
                    "Registry.setInt(\"T\", \"b\", Registry.getInt(\"S\", \"word\", 7.8))\n"
                    "Registry.setInt(\"T\", \"c\", Registry.getInt(\"S\", \"none\", -3))\n"
                    "Registry.set(\"T\", \"d\", Registry.get(\"S\", \"none\", \"dflt\"))\n"
                    "Registry.save()"));
    EXPECT_EQ(reg("T", "a"), "0");
    EXPECT_EQ(reg("T", "b"), "7");
    EXPECT_EQ(reg("T", "c"), "-3");
    EXPECT_EQ(reg("T", "d"), "dflt");
}

TEST_F(ScriptTest, FileSystemThroughTheScripts)
{
    newGame();
    ASSERT_TRUE(run("var r = []\n"
                    "r.add(FS.writeFile(\"Docs/a.txt\", \"hello\"))\n"
                    "r.add(FS.createFolder(\"Docs\"))\n"      // exists already: still true
                    "r.add(FS.createFile(\"Docs/b.txt\"))\n"
                    "r.add(FS.list(\"Docs\").join(\",\"))\n"
                    "r.add(FS.list(\"Docs/a.txt\").count)\n"  // a file has no entries
                    "r.add(FS.exists(\"Docs\", \"a.txt\"))\n"
                    "FS.protect(\"Docs/a.txt\", true)\n"
                    "r.add(FS.remove(\"Docs/a.txt\"))\n"
                    "r.add(FS.rename(\"Docs/b.txt\", \"c.txt\"))\n"
                    "r.add(FS.move(\"Docs/c.txt\", \"\"))\n"
                    "r.add(FS.move(\"nothing\", \"Docs\"))\n"
                    "FS.setDate(\"c.txt\", \"1999-11-08\")\n"
                    "r.add(FS.readFile(\"Docs/a.txt\"))\n"
                    "Registry.set(\"T\", \"r\", r.join(\"|\"))"))
        << engine->errorText;
    EXPECT_EQ(reg("T", "r"), "true|true|true|a.txt,b.txt|0|true|false|true|c.txt||hello");
    EXPECT_EQ(shell->vfs.resolve("c.txt")->date, "1999-11-08");
}

TEST_F(ScriptTest, MailThroughTheScripts)
{
    newGame();
    int notices = 0;
    shell->mailStore.onNewMail = [&] { ++notices; };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run("Game.setDate(\"1999-11-08\")\n"
                    "Game.setClock(23, 4)\n"
                    "var a = Mail.send(\"f\", \"t\", \"s\", \"b\")\n"
                    "var b = Mail.sendFile(\"assets/mail/welcome.txt\", \"Work\")\n"
                    "var c = Mail.sendFile(\"assets/mail/missing.txt\")\n"
                    "Mail.add(\"g1\", \"Inbox\", \"f\", \"t\", \"gated\", \"\", \"b\", \"day>=9\")\n"
                    "Registry.set(\"T\", \"ids\", a + \"|\" + b + \"|\" + c)\n"
                    "Registry.set(\"T\", \"g\", \"%(Mail.isRead(\"g1\"))\")\n"
                    "Mail.add(\"n1\", \"Inbox\", \"f\", \"t\", \"now\", \"\", \"b\", \"\")\n"))
        << engine->errorText;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(notices, 1); // send never announces; add without a gate does
    EXPECT_EQ(reg("T", "g"), "false");
    EXPECT_EQ(shell->mailStore.findMessage("g1"), nullptr);
    const std::string ids = reg("T", "ids");
    const std::string fileId = ids.substr(ids.find('|') + 1, ids.rfind('|') - ids.find('|') - 1);
    const Email* m = shell->mailStore.findMessage(fileId);
    ASSERT_NE(m, nullptr) << ids;
    EXPECT_EQ(m->subject, "Welcome aboard");
    EXPECT_EQ(m->body, "Hello,\n\nyour account is ready.\n");
    EXPECT_EQ(ids.back(), '|'); // the missing file gave no mail
    // A sent mail carries the machine's date and time.
    const Email* sent = shell->mailStore.findMessage(ids.substr(0, ids.find('|')));
    ASSERT_NE(sent, nullptr) << ids;
    EXPECT_EQ(sent->date, "1999-11-08 23:04");
}

TEST(ScriptMailFile, ParsesHeaderAndBody)
{
    struct Case {
        const char* text;
        const char* from;
        const char* subject;
        const char* body;
    };
    const Case cases[] = {
        {"From: a\nSubject: s\n\nline1\nline2", "a", "s", "line1\nline2"},
        {"From: a\r\nSubject: s\r\n\r\nline1\r\nline2\r\n", "a", "s", "line1\nline2"},
        {"Subject: only\n\nbody", "", "only", "body"},
        {"just a body with no header", "", "", ""},
        {"From: a\n\n\n\nfirst\n\nsecond\n\n", "a", "", "first\n\nsecond\n"},
        {"From: a\nFrom: b\nFrom:c\n", "b", "", ""},
    };
    for (const Case& c : cases) {
        const Email m = ScriptFiles::parseMailText(c.text);
        EXPECT_EQ(m.from, c.from) << c.text;
        EXPECT_EQ(m.subject, c.subject) << c.text;
        EXPECT_EQ(m.body, c.body) << c.text;
    }
}

TEST_F(ScriptTest, NightOwlAndWindDown)
{
    newGame();
    ASSERT_TRUE(run("NightOwl.setTimes([\"22:00\", \"bad\", \"23:30\"])\n"
                    "NightOwl.setMessage(\"23:30\", \"Sleep.\")\n"
                    "NightOwl.disable()\n"
                    "NightOwl.windDown = true\n"
                    "Registry.set(\"T\", \"s\", \"%(NightOwl.enabled) %(NightOwl.windDown)\")\n"
                    "NightOwl.fire(\"now\")"));
    EXPECT_EQ(shell->nightOwl.reminders.size(), 2u);
    EXPECT_EQ(shell->nightOwl.messageFor("23:30"), "Sleep.");
    EXPECT_TRUE(shell->windingDown);
    EXPECT_EQ(reg("T", "s"), "false true");
    EXPECT_EQ(shell->nightOwl.pendingMessage, "now");
}

TEST_F(ScriptTest, AssetsLaunchAndPresence)
{
    newGame();
    shell->database->setGameState("current_day", "3");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run("Registry.set(\"T\", \"a\", Game.loadAsset(\"assets/mail/welcome.txt\"))\n"
                    "Registry.set(\"T\", \"m\", Game.loadAsset(\"assets/mail/none.txt\"))\n"
                    "Game.loadAsset(\"/etc/passwd\")\n"
                    "Game.launch(\"Mail\")\n"
                    "Steam.setPresence(\"Reading mail\")"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reg("T", "a").rfind("From: sysop@korvel.net\nTo:", 0), 0u);
    EXPECT_EQ(reg("T", "m"), "");
    EXPECT_NE(err.find("[script] Refused path \"/etc/passwd\": absolute"), std::string::npos);
    EXPECT_NE(err.find("[script] Game.launch: unknown app 'Mail'\n"), std::string::npos);
    EXPECT_NE(err.find("Day 3 - Reading mail"), std::string::npos) << err;
    EXPECT_EQ(err.find("none.txt"), std::string::npos); // a missing asset logs nothing

    ASSERT_TRUE(run("for (app in [\"mail\", \"calculator\", \"notepad\", \"terminal\", \"imageviewer\", \"mediaplayer\",\n"
                    "            \"browser\"]) {\n"
                    "  Game.launch(app)\n"
                    "}"))
        << engine->errorText;
    EXPECT_NE(MailApp::instance(), nullptr);
    EXPECT_EQ(shell->appManager().apps.size(), 7u);
}

TEST_F(ScriptTest, ContentWithoutASchedulerAnswersEmpty)
{
    ASSERT_TRUE(run("Registry.set(\"T\", \"r\", \"%(Forum.render(\"x\"))|%(Blog.render(\"x\"))|\" +\n"
                    "  \"%(Forum.reply(\"t\"))|%(Forum.postCount(\"t\"))|%(Blog.articleExists(\"a\"))\")"))
        << engine->errorText;
    newGame();
    engine->contentScheduler = nullptr;
    ASSERT_TRUE(run("Registry.set(\"T\", \"r\", \"%(Forum.render(\"x\"))|%(Blog.render(\"x\"))|\" +\n"
                    "  \"%(Forum.reply(\"t\"))|%(Forum.postCount(\"t\"))|%(Blog.articleExists(\"a\"))\")"));
    EXPECT_EQ(reg("T", "r"), "||false|0|false");
}

TEST_F(ScriptTest, BlogAddArticleSaysWhetherTheArticleWasStored)
{
    const std::string add = "Registry.set(\"T\", \"r\", \"%(Blog.addArticle(\"a1\", \"halogen\", \"T\", \"L.\", "
                            "\"1999-11-10\", \"s\", \"b\", \"\"))\")";
    newGame();
    ASSERT_TRUE(run(add)) << engine->errorText;
    EXPECT_EQ(reg("T", "r"), "true");
    engine->contentScheduler = nullptr;
    ASSERT_TRUE(run(add)) << engine->errorText;
    EXPECT_EQ(reg("T", "r"), "false") << "no content stores";
    engine->contentScheduler = scheduler.get();
    // A save whose table is gone: one line, and the call says it failed.
    ASSERT_TRUE(changeSaveByHand(shell->database->path(), "DROP TABLE blog_articles"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run(add)) << engine->errorText;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[save] Could not save: no such table: blog_articles\n");
    EXPECT_EQ(reg("T", "r"), "false");
}

TEST_F(ScriptTest, WebcamCallsReachTheRenderer)
{
    SceneRenderer renderer(clock);
    SceneData scene;
    scene.name = "lobby";
    scene.width = 4;
    scene.height = 4;
    SceneCamera cam;
    cam.name = "desk";
    scene.cameras = {SceneCamera{}, cam};
    ASSERT_EQ(renderer.addScene(scene), 0);
    renderer.renderedFlags[0] = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run("Webcam.hideGroup(\"lobby\", \"door\")\n"
                    "Webcam.setCamera(\"lobby\", \"desk\")\n"
                    "Webcam.translateGroup(\"lobby\", \"cart\", 1, 2, 3)\n"
                    "Webcam.hideGroup(\"nowhere\", \"door\")\n"
                    "Webcam.setSSAA(2.7)\n"
                    "if (Webcam.getSSAA() != 2) Fiber.abort(\"factor\")"));
    testing::internal::GetCapturedStderr();
    const SceneData& s = renderer.scenes[0];
    EXPECT_EQ(s.hidden_groups, std::set<std::string>{"door"});
    EXPECT_EQ(s.active_camera, 1);
    EXPECT_EQ(s.group_transforms.at("cart")[13], 2.f);
    EXPECT_EQ(renderer.ssaaFactor, 2);
    EXPECT_FALSE(renderer.renderedFlags[0]);
    renderer.renderedFlags[0] = true;
    ASSERT_TRUE(run("Game.setClock(9, 5)"));
    EXPECT_FALSE(renderer.renderedFlags[0]);
}
