#pragma once

#include <string>
#include <vector>

// The templates of the generated sites (forums and blogs): HTML files at
// "assets/www/<site id>/templates/<name>.html" whose placeholders ("{{KEY}}")
// the page generators replace with text from the save.
namespace SiteTemplate {

// The full path of a template, as written in diagnostics.
std::string path(const std::string& siteId, const std::string& name);

// Reads a template afresh (no cache). False when it is missing, unreadable,
// too large or its path is refused by the web root's confinement (that
// refusal writes its one "[web] Refused path" line); `out` is then empty.
bool read(const std::string& siteId, const std::string& name, std::string& out);

// Splits a site address: drops "http://" and then "https://", every "/" at
// the end, takes the longest of `siteIds` the rest begins with (exact bytes)
// and the text behind it without one leading "/". False when no id matches or
// only an empty id does.
bool splitAddress(const std::string& url, const std::vector<std::string>& siteIds, std::string& siteId,
                  std::string& rest);

} // namespace SiteTemplate

// Every occurrence of `key` in `text` replaced by `value`, left to right;
// text that a replacement inserted is not searched again. An empty key leaves
// the text unchanged.
std::string replacePlaceholder(const std::string& text, const std::string& key, const std::string& value);
