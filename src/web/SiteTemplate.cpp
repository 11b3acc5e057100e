/*
 * Site templates are read through one ConfinedRoot over "assets/www", shared by every call, at
 * "<site id>/templates/<name>.html" relative to it; path() writes the same file with the root in
 * front for messages. Site ids are matched against an address by prefix, and placeholder text is
 * substituted by a plain repeated search and replace.
 */
#include "web/SiteTemplate.h"

#include "core/ConfinedRoot.h"
#include "web/WebResolver.h"

namespace SiteTemplate {

namespace {

const ConfinedRoot& webRoot()
{
    // Built on the first call and kept for the program's life, so every read goes through the same
    // confinement.
    static const ConfinedRoot root("assets/www", "web");
    return root;
}

std::string relative(const std::string& siteId, const std::string& name)
{
    return siteId + "/templates/" + name + ".html";
}

} // namespace

std::string path(const std::string& siteId, const std::string& name)
{
    return "assets/www/" + relative(siteId, name);
}

bool read(const std::string& siteId, const std::string& name, std::string& out)
{
    out.clear();
    const std::string file = relative(siteId, name);
    // isFile reports refusals only, so a plainly missing template stays quiet here.
    if (!webRoot().isFile(file) || !webRoot().readFile(file, WebResolver::MaxPageBytes, out)) {
        out.clear();
        return false;
    }
    return true;
}

bool splitAddress(const std::string& url, const std::vector<std::string>& siteIds, std::string& siteId,
                  std::string& rest)
{
    std::string address = url;
    if (address.rfind("http://", 0) == 0) address.erase(0, 7);
    if (address.rfind("https://", 0) == 0) address.erase(0, 8);
    while (!address.empty() && address.back() == '/') address.pop_back();
    siteId.clear();
    rest.clear();
    // The longest id the address begins with, whatever the list's order; of
    // two as long, the first.
    for (const std::string& site : siteIds)
        if (site.size() > siteId.size() && address.rfind(site, 0) == 0) siteId = site;
    // Example: ids "shop" and "shopfront" with address "shopfront/page/" give "shopfront" and rest
    // "page".
    if (siteId.empty()) return false;
    rest = address.substr(siteId.size());
    if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return true;
}

} // namespace SiteTemplate

std::string replacePlaceholder(const std::string& text, const std::string& key, const std::string& value)
{
    if (key.empty()) return text;
    std::string out = text;
    std::size_t at = 0;
    while ((at = out.find(key, at)) != std::string::npos) {
        out.replace(at, key.size(), value);
        // Moving past the inserted value means a value that contains the key is not replaced
        // again: key "{{A}}" and value "x{{A}}" turn "{{A}}" into "x{{A}}" and stop.
        at += value.size();
    }
    return out;
}
