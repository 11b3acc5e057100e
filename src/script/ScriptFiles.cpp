#include "script/ScriptFiles.h"

#include <cstdio>

#include "core/ConfinedRoot.h"
#include "state/SaveDatabase.h"

namespace ScriptFiles {

const ConfinedRoot& installation()
{
    static const ConfinedRoot root("assets", "script");
    return root;
}

const ConfinedRoot& scripts()
{
    static const ConfinedRoot root("assets/scripts", "script");
    return root;
}

bool read(const ConfinedRoot& root, const std::string& path, std::uint64_t maxBytes, std::string& out)
{
    // isFile reports only refusals, so a plainly missing file stays quiet.
    return root.isFile(path) && root.readFile(path, maxBytes, out);
}

bool readInstalled(const std::string& path, std::uint64_t maxBytes, std::string& out)
{
    static constexpr char kPrefix[] = "assets/";
    if (path.compare(0, sizeof kPrefix - 1, kPrefix) != 0) {
        const char* reason = ConfinedRoot::malformedReason(path);
        std::fprintf(stderr, "[script] Refused path \"%s\": %s\n", path.c_str(),
                     reason ? reason : "outside the assets folder");
        return false;
    }
    return read(installation(), path.substr(sizeof kPrefix - 1), maxBytes, out);
}

bool runSeed(SaveDatabase& db, const std::string& path)
{
    std::string sql;
    if (!readInstalled(path, kMaxAssetBytes, sql)) return false;
    return db.exec(sql);
}

Email parseMailText(const std::string& text)
{
    Email mail;
    bool inHeader = true;
    bool bodyStarted = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        if (inHeader) {
            if (line.empty()) {
                inHeader = false;
                continue;
            }
            auto take = [&line](const char* prefix, std::size_t n, std::string& field) {
                if (line.compare(0, n, prefix) != 0) return false;
                field = line.substr(n);
                return true;
            };
            take("From: ", 6, mail.from) || take("To: ", 4, mail.to) || take("Subject: ", 9, mail.subject) ||
                take("Date: ", 6, mail.date);
            continue;
        }
        if (!bodyStarted) {
            if (line.empty()) continue;
            bodyStarted = true;
            mail.body = line;
            continue;
        }
        mail.body += '\n';
        mail.body += line;
    }
    return mail;
}

Email parseMailFile(const std::string& path)
{
    std::string text;
    if (!readInstalled(path, kMaxAssetBytes, text)) return Email{};
    return parseMailText(text);
}

} // namespace ScriptFiles
