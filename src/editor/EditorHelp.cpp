/*
 * Maps Help menu tags to page files and anchors, and builds the documentation addresses and the
 * version text. pageForHelp chains pageForTag and pageToShow, both page paths starting at
 * helpFolder. Nothing here keeps state, opens a page or checks that its file exists.
 */
#include "editor/EditorHelp.h"

#include <algorithm>

#include "app/AppController.h"
#include "app/HelpTopics.h"
#include "foundation/UserDefaults.h"

namespace kl {

std::filesystem::path EditorHelp::helpFolder() {
    return AppController::resourcesFolder() / std::string(HelpTopics::kEditorHelpFolder);
}

std::optional<std::string> EditorHelp::pageForTag(int tag) {
    if (tag == kScriptingTag) return std::string(HelpTopics::kEditorScripting);
    if (tag == kGeneralTag) return std::string(HelpTopics::kEditorGeneral);
    return std::nullopt;
}

bool EditorHelp::helpInBrowser(const UserDefaults& defaults) {
    // On until the user says otherwise.
    return defaults.objectForKey(kHelpInBrowserKey).isNull() || defaults.boolForKey(kHelpInBrowserKey);
}

// Only the anchor is rewritten: page "a/b" gives the file "a/b.html" under the help folder, with
// anchor "a_bAnchor" when prefixed and "a/b" when not.
EditorHelp::Shown EditorHelp::pageToShow(const std::string& page, bool withPrefix) {
    std::string anchor = page;
    if (withPrefix) {
        std::replace(anchor.begin(), anchor.end(), '/', '_');
        anchor += "Anchor";
    }
    return {helpFolder() / (page + ".html"), anchor};
}

EditorHelp::Shown EditorHelp::pageForHelp(std::optional<int> tag) {
    // No tag and an unknown tag both fall through to the front page, with an empty anchor.
    if (const auto page = tag ? pageForTag(*tag) : std::nullopt) return pageToShow(*page, true);
    return {helpFolder() / "index.html", {}};
}

std::string EditorHelp::pythonDocsAddress(int tag) {
    return tag == 0 ? "https://docs.python.org/3/" : "https://developer.apple.com/library/archive/documentation/"
                                                     "AppleScript/Conceptual/AppleScriptLangGuide/";
}

std::string EditorHelp::rubyDocsAddress() { return "https://www.ruby-lang.org/en/documentation/"; }

std::string EditorHelp::versionLine(const std::string& shortVersion, const std::string& buildVersion) {
    // Compared as text: "1" and an empty build are left out, while "01" is shown.
    if (buildVersion.empty() || buildVersion == "1") return "Version " + shortVersion;
    return "Version " + shortVersion + "(" + buildVersion + ")";
}

}  // namespace kl
