#pragma once
// A page of HTML as a reader sees its text: the file read whole, its
// character entities read back, and the text of its <pre class="kind">
// elements one after the other.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace kl::test {

inline std::string readPageText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with the entities pages and tools write read back ("&amp;"
// last, so that an escaped entity stays text).
inline std::string unescapedHTML(std::string text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"},  {"&gt;", ">"},  {"&quot;", "\""}, {"&apos;", "'"},
        {"&#39;", "'"}, {"&#x27;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// The text of the next <pre class="kind"> element from `at`, with `at`
// moved to its end; nullopt when there is none.
inline std::optional<std::string> nextPre(const std::string& page, const std::string& kind, std::size_t& at) {
    const std::string open = "<pre class=\"" + kind + "\">";
    const std::size_t start = page.find(open, at);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = page.find("</pre>", start);
    if (end == std::string::npos) return std::nullopt;
    at = end;
    return unescapedHTML(page.substr(start + open.size(), end - start - open.size()));
}

}  // namespace kl::test
