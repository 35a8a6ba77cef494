#pragma once
// EditorHelp: what Kinlore Editor's Help menu opens. Its help pages lie in
// the help folder "Kinlore_Editor_Help" of the program's resources; with
// the user default "Open help in browser" (on unless the user turned it
// off) a page opens in the desktop's browser, otherwise in the help window
// at its anchor (with a prefix: the page with "/" made "_" and "Anchor"
// added, as Kinlore II's help does). Main thread.
#include <filesystem>
#include <optional>
#include <string>

namespace kl {

class UserDefaults;

class EditorHelp {
public:
    static constexpr const char* kHelpInBrowserKey = "Open help in browser";
    static constexpr int kScriptingTag = 1;
    static constexpr int kGeneralTag = 2;

    static std::filesystem::path helpFolder();
    // The page of a Help menu tag; nullopt for the front page.
    static std::optional<std::string> pageForTag(int tag);
    static bool helpInBrowser(const UserDefaults& defaults);
    // The page's file and the anchor the help window scrolls to.
    struct Shown {
        std::filesystem::path file;
        std::string anchor;
    };
    static Shown pageToShow(const std::string& page, bool withPrefix);
    static Shown pageForHelp(std::optional<int> tag);

    // Outside documentation: the Python documentation (tag 0) or the
    // AppleScript language guide (any other tag); the Ruby documentation.
    static std::string pythonDocsAddress(int tag);
    static std::string rubyDocsAddress();

    // "Version 1.0", or "Version 1.0(7)" when the build is not the first.
    static std::string versionLine(const std::string& shortVersion, const std::string& buildVersion);
};

}  // namespace kl
