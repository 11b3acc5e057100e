/*
 * Pages are served in two layers: fetch() asks the installed urlHandler and falls back to
 * loadStaticPage(), which normalizes the address and tries a fixed list of files under the web
 * root through the ConfinedRoot. fetchPage() repeats fetch() while the answer is a redirect. An
 * empty string stands for "no page" at every level, so an empty file counts as missing. Image
 * sources are checked by the same root and returned with webRoot in front.
 */
#include "web/WebResolver.h"

#include <cctype>
#include <cstdio>

namespace {

const char* const DefaultHome = "home.korvel";

// The path with its empty segments dropped: runs of '/' become one and a
// leading or trailing '/' goes. Every other segment is kept as written, for
// the confinement check to judge.
std::string withoutEmptySegments(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // Example: "//a//b/" keeps 'a', one '/', 'b' and a final '/', which the next step drops,
        // giving "a/b".
        if (c == '/' && (out.empty() || out.back() == '/')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

} // namespace

WebResolver& WebResolver::instance()
{
    static WebResolver resolver("assets/www");
    return resolver;
}

WebResolver::WebResolver(const std::string& root) : webRoot(root), homeUrl(DefaultHome), root_(root, "web")
{
}

WebResolver::UrlParts WebResolver::normalizeUrl(const std::string& url)
{
    std::size_t begin = 0;
    std::size_t end = url.size();
    while (begin < end && url[begin] == ' ') ++begin;
    while (end > begin && url[end - 1] == ' ') --end;
    std::string s = url.substr(begin, end - begin);
    if (s.size() > 6 && s.compare(0, 7, "http://") == 0)
        s.erase(0, 7);
    else if (s.size() >= 8 && s.compare(0, 8, "https://") == 0)
        s.erase(0, 8);
    while (!s.empty() && s.back() == '/') s.pop_back();
    UrlParts parts;
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) {
        parts.host = s;
    } else {
        parts.host = s.substr(0, slash);
        parts.path = s.substr(slash + 1);
    }
    for (char& c : parts.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return parts;
}

std::string WebResolver::readFile(const std::string& relative) const
{
    std::string content;
    // readFile is tried only on a file isFile accepts; an empty file also yields an empty string,
    // which callers treat like a missing one.
    if (!root_.isFile(relative)) return {};
    if (!root_.readFile(relative, MaxPageBytes, content)) return {};
    return content;
}

std::string WebResolver::loadStaticPage(const std::string& url) const
{
    UrlParts parts = normalizeUrl(url);
    if (parts.host.empty()) return {};
    parts.path = withoutEmptySegments(parts.path);
    const std::string site = parts.host;
    // One check of the whole address, so a refused one is reported once.
    if (!root_.resolve(parts.path.empty() ? site : site + "/" + parts.path)) return {};
    if (parts.path.empty()) return readFile(site + "/index.html");
    const std::string base = site + "/" + parts.path;
    // Tried in order, the first nonempty one wins: path "items" on site "shop" tries "shop/items",
    // "shop/items.html", then "shop/items/index.html".
    for (const std::string& candidate : {base, base + ".html", base + "/index.html"}) {
        std::string content = readFile(candidate);
        if (!content.empty()) return content;
    }
    return {};
}

std::string WebResolver::fetch(const std::string& url)
{
    if (urlHandler) {
        std::string answer = urlHandler(url);
        // An empty answer means the handler has nothing for this address, so it cannot serve an
        // empty page; the static files are tried instead.
        if (!answer.empty()) return answer;
    }
    return loadStaticPage(url);
}

std::string WebResolver::resolveImageSource(const std::string& pageUrl, const std::string& src) const
{
    const std::string file = withoutEmptySegments(src);
    if (file.empty()) return {};
    const UrlParts parts = normalizeUrl(pageUrl);
    if (parts.host.empty()) return {};
    // The site root first, then the page's own folder; a source that begins
    // with '/' names a file from the site root only.
    std::string candidate = parts.host + "/" + file;
    if (root_.isFile(candidate)) return webRoot + "/" + candidate;
    if (src[0] == '/') return {};
    const std::string folder = withoutEmptySegments(parts.path);
    const std::size_t slash = folder.rfind('/');
    // Example: page "shop/items/7" and src "img/a.png" try "shop/img/a.png", then
    // "shop/items/img/a.png"; a page path without '/', such as "items", has only the site root as
    // its folder and stops after the first try.
    if (slash == std::string::npos) return {};
    candidate = parts.host + "/" + folder.substr(0, slash) + "/" + file;
    if (root_.isFile(candidate)) return webRoot + "/" + candidate;
    return {};
}

WebResolver::Page WebResolver::fetchPage(const std::string& url)
{
    Page page;
    page.url = url;
    for (int hop = 0;; ++hop) {
        std::string content = fetch(page.url);
        // An answer of exactly "redirect:" passes and leads to an empty address, which loads
        // nothing unless the handler answers it.
        if (content.size() > 8 && content.compare(0, 9, "redirect:") == 0) {
            std::string target = content.substr(9);
            // hop counts the redirects already followed: answers at hops 0 to 9 are followed, and
            // a redirect on the eleventh fetch gives the error page, named after the target it
            // would have loaded.
            if (hop == MaxRedirects) {
                std::fprintf(stderr, "[web] More than %d redirects from \"%.200s\"\n", MaxRedirects,
                             url.c_str());
                page.url = std::move(target);
                page.content = errorPage(page.url, homeUrl);
                page.error = true;
                return page;
            }
            page.url = std::move(target);
            continue;
        }
        // page.url holds the last address tried, so the error page names the end of the chain.
        if (content.empty()) {
            page.content = errorPage(page.url, homeUrl);
            page.error = true;
        } else {
            page.content = std::move(content);
        }
        return page;
    }
}

std::string WebResolver::errorPage(const std::string& url, const std::string& home)
{
    std::string shown;
    shown.reserve(url.size());
    // Each '<', '>' and '&' becomes its entity so the address shows as typed inside the <b>
    // element.
    for (char c : url) {
        if (c == '<')
            shown += "&lt;";
        else if (c == '>')
            shown += "&gt;";
        else if (c == '&')
            shown += "&amp;";
        else
            shown.push_back(c);
    }
    return "\n<html><head><title>The page cannot be displayed</title></head>\n"
           "<body bgcolor=\"#0a0a12\" text=\"#8888aa\">\n"
           "<h2><font color=\"#aaaacc\">The page cannot be displayed</font></h2>\n"
           "<hr>\n"
           "<p>The page you are looking for is currently unavailable. The Web site might\n"
           "be experiencing technical difficulties, or you may need to adjust your\n"
           "browser settings.</p>\n"
           "<p>Please try the following:</p>\n"
           "<ul>\n"
           "<li>Click the <b>Back</b> button to try another link.</li>\n"
           "<li>Check the address <b>" +
           shown +
           "</b> for typing errors.</li>\n"
           "</ul>\n"
           "<hr>\n"
           "<p><a href=\"" +
           home +
           "\">Go Home</a></p>\n"
           "</body></html>\n";
}
