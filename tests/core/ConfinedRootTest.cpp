#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ConfinedRoot.h"

namespace fs = std::filesystem;

namespace {

struct TempTree {
    fs::path dir;
    TempTree()
    {
        char templ[] = "/tmp/vh_confined_XXXXXX";
        dir = mkdtemp(templ);
        fs::create_directories(dir / "root/sub");
        std::ofstream(dir / "root/sub/page.html") << "<p>hi</p>";
        std::ofstream(dir / "secret.txt") << "secret";
        fs::create_symlink(dir / "secret.txt", dir / "root/escape");
        fs::create_symlink(dir / "root/sub/page.html", dir / "root/inside");
    }
    ~TempTree() { fs::remove_all(dir); }
};

} // namespace

TEST(ConfinedRoot, MalformedRelativePaths)
{
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"a/b.html", true},   {"index.html", true}, {"", false},        {"/etc/passwd", false},
        {"C:/x", false},      {"a\\b", false},      {"a//b", false},    {"a/", false},
        {"./a", false},       {"a/./b", false},     {"../a", false},    {"a/../../b", false},
        {"..", false},        {"a/..", false},      {"...", true},      {"a.b/c..d", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfinedRoot::malformedReason(c.path) == nullptr, c.ok) << c.path;
    EXPECT_NE(ConfinedRoot::malformedReason(std::string_view("a\0b", 3)), nullptr);
}

TEST(ConfinedRoot, ResolvesInsideAndRefusesLinksThatLeave)
{
    TempTree t;
    ConfinedRoot root((t.dir / "root").string(), "test");
    const auto page = root.resolve("sub/page.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, fs::canonical(t.dir / "root/sub/page.html").string());
    EXPECT_TRUE(root.resolve("inside"));
    EXPECT_TRUE(root.resolve("sub/missing.html")); // not there yet, still inside

    testing::internal::CaptureStderr();
    EXPECT_FALSE(root.resolve("escape"));
    EXPECT_FALSE(root.resolve("../secret.txt"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "[test] Refused path \"escape\": outside its folder\n"
              "[test] Refused path \"../secret.txt\": dot segment\n");
}

TEST(ConfinedRoot, ReadFileBoundsTheSizeFirst)
{
    TempTree t;
    ConfinedRoot root((t.dir / "root").string(), "test");
    std::string out = "old";
    EXPECT_TRUE(root.readFile("sub/page.html", 100, out));
    EXPECT_EQ(out, "<p>hi</p>");
    EXPECT_TRUE(root.isFile("sub/page.html"));
    EXPECT_FALSE(root.isFile("sub"));

    testing::internal::CaptureStderr();
    out = "old";
    EXPECT_FALSE(root.readFile("sub/page.html", 8, out));
    EXPECT_FALSE(root.readFile("sub/none.html", 100, out));
    EXPECT_FALSE(root.readFile("sub", 100, out));
    EXPECT_FALSE(root.readFile("escape", 100, out));
    EXPECT_EQ(out, "old");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"sub/page.html\": too large"), std::string::npos);
    EXPECT_NE(err.find("\"sub/none.html\": cannot be opened"), std::string::npos);
    EXPECT_NE(err.find("\"sub\": not a regular file"), std::string::npos);
}
