// Reads every #include of the game's sources and checks that no folder
// includes one that stands above it. The order is the build's own list of
// subsystem folders, bottom first, with the Wren VM below them all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> floors()
{
    std::vector<std::string> order{"wren"};
    std::stringstream list(VH_FLOORS);
    for (std::string name; std::getline(list, name, ',');)
        order.push_back(name);
    return order;
}

int floorOf(const std::vector<std::string>& order, const std::string& folder)
{
    const auto it = std::find(order.begin(), order.end(), folder);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

struct Include {
    std::string file;
    int line = 0;
    std::string target;
};

// The folder an include line names: "folder/..." names that folder; a bare
// name is the including folder's own file, or the Wren VM's public headers.
std::string includedFolder(const fs::path& src, const std::string& folder, const std::string& target)
{
    const auto slash = target.find('/');
    if (slash != std::string::npos)
        return target.substr(0, slash);
    if (fs::exists(src / folder / target))
        return folder;
    if (fs::exists(src / "wren" / target))
        return "wren";
    return std::string();
}

} // namespace

TEST(IncludeOrder, NoFolderIncludesOneAboveIt)
{
    const fs::path src = fs::path(VH_SOURCE_ROOT) / "src";
    const std::vector<std::string> order = floors();
    const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> faults;
    int filesRead = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c"))
            continue;
        const fs::path rel = fs::relative(entry.path(), src);
        const std::string folder = rel.begin()->string();
        const int own = floorOf(order, folder);
        if (own < 0 || rel.begin() == --rel.end()) {
            faults.push_back(rel.string() + ": not in a folder of the build order");
            continue;
        }
        ++filesRead;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (!std::regex_search(text, m, includeLine))
                continue;
            const std::string target = m[1].str();
            const std::string to = includedFolder(src, folder, target);
            const int theirs = floorOf(order, to);
            if (theirs < 0)
                faults.push_back(rel.string() + ":" + std::to_string(line) + ": \"" + target +
                                 "\" is in no folder of the build order");
            else if (theirs > own)
                faults.push_back(rel.string() + ":" + std::to_string(line) + ": " + folder + " includes \"" +
                                 target + "\" from " + to + ", which stands above it");
        }
    }
    EXPECT_GT(filesRead, 100);
    std::string report;
    for (const std::string& f : faults)
        report += f + "\n";
    EXPECT_TRUE(faults.empty()) << report;
}
