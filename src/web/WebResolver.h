#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ConfinedRoot.h"

// Turns an in-game web address into page text: the page handler installed by
// the script engine is asked first, and only when it gives no answer is a
// static file under the web root served. Also maps an image tag's src to a
// file under the web root. Every file it names is checked by a ConfinedRoot
// over the web root: a host, path or src with "." or ".." segments,
// backslashes or drive forms, or one that leads outside the web root, gives
// no page (and one "[web] Refused path" line). Empty segments of a path or
// src ("a//b") are dropped before that check, and a src that begins with '/'
// names a file from the site's root.
class WebResolver {
public:
    struct UrlParts {
        std::string host; // lower case, no scheme
        std::string path; // behind the first '/', case kept; may be empty
    };

    // The result of following "redirect:" answers.
    struct Page {
        std::string url;     // the address that was finally loaded
        std::string content; // its text, or the error page
        bool error = false;  // content is the error page
    };

    static constexpr int MaxRedirects = 10;
    static constexpr std::uint64_t MaxPageBytes = 8u << 20;

    // The program's one resolver over "assets/www".
    static WebResolver& instance();

    explicit WebResolver(const std::string& webRoot);

    // The handler's answer when it has one, else the static page.
    std::string fetch(const std::string& url);
    // The static page only, or an empty string.
    std::string loadStaticPage(const std::string& url) const;
    static UrlParts normalizeUrl(const std::string& url);
    // The content of a file below the web root (a path relative to it), or an
    // empty string when it is missing, refused or too large.
    std::string readFile(const std::string& relative) const;
    // The file path (web root + "/" + host + "/" + ...) of an image, or an
    // empty string.
    std::string resolveImageSource(const std::string& pageUrl, const std::string& src) const;

    // fetch() that follows answers of the form "redirect:" + address, at most
    // MaxRedirects times; an empty answer or a longer chain gives the error
    // page.
    Page fetchPage(const std::string& url);
    // The browser's error page for an address; "<", ">" and "&" of the
    // address are written as references.
    static std::string errorPage(const std::string& url, const std::string& homeUrl);

    std::string webRoot;
    std::string homeUrl;
    std::function<std::string(const std::string&)> urlHandler;

private:
    ConfinedRoot root_;
};
