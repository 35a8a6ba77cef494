#pragma once
// The examples of the help book's script pages as a reader sees them: the
// text of each <pre class="script"> (internal scripts) or <pre
// class="python"> element, with the <pre class="output"> that follows it
// before any other example.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/HtmlPre.h"

namespace kl::test {

inline const std::filesystem::path& helpScriptingPages() {
    static const std::filesystem::path pages =
        std::filesystem::path(KL_SOURCE_DIR) / "resources" / "Kinlore_Help" / "Scripting";
    return pages;
}

// The database the tutorial and the script pages' examples are written for.
inline const std::filesystem::path& tutorialPackage() {
    static const std::filesystem::path package =
        std::filesystem::path(KL_SOURCE_DIR) / "resources" / "KinloreIIAppSupport" / "Tutorial" / "Ashby.gedpkg";
    return package;
}

struct PageExample {
    std::string page;
    std::string script;
    std::string output;  // "<no output shown>" when the page shows none
};

// The examples of one kind ("script" or "python") in a page's text, in order.
inline std::vector<PageExample> examplesInText(const std::string& page, const std::string& pageName,
                                               const std::string& kind) {
    std::vector<PageExample> found;
    std::size_t at = 0;
    while (auto script = nextPre(page, kind, at)) {
        // The output is its own when it is the next example-like element.
        const std::size_t next = page.find("<pre class=\"", at);
        std::size_t after = at;
        std::optional<std::string> output;
        if (next != std::string::npos && page.compare(next, 20, "<pre class=\"output\">") == 0)
            output = nextPre(page, "output", after);
        found.push_back({pageName, *script, output ? *output : "<no output shown>"});
        if (output) at = after;
    }
    return found;
}

inline std::vector<PageExample> pageExamples(const std::filesystem::path& file, const std::string& kind) {
    return examplesInText(readPageText(file), file.filename().string(), kind);
}

// The examples of a kind on every script page.
inline std::vector<PageExample> allPageExamples(const std::string& kind) {
    std::vector<PageExample> found;
    for (const auto& entry : std::filesystem::directory_iterator(helpScriptingPages())) {
        if (entry.path().extension() != ".html") continue;
        std::vector<PageExample> onPage = pageExamples(entry.path(), kind);
        found.insert(found.end(), onPage.begin(), onPage.end());
    }
    return found;
}

}  // namespace kl::test
