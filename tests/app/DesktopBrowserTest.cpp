// Whether the desktop has a web browser to hand pages to, from the XDG
// lists and desktop entries of a made-up home and system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/DesktopBrowser.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// One made-up system: the files to lay down, the variables that differ from the test's standard
// three, and the answer expected.
struct BrowserCase {
    const char* label;
    std::map<std::string, std::string> files;  // below the root: path to text
    std::map<std::string, std::string> environment;
    bool registered;
    const char* device = nullptr;  // below the root: a link to /dev/zero
};

// This entry claims the http and https schemes; the next claims text types alone. Opening
// text/html is therefore not enough to count as a browser.
const char* kFirefoxEntry = "[Desktop Entry]\nName=Firefox\nExec=firefox %u\n"
                            "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";
const char* kEditorEntry = "[Desktop Entry]\nName=Editor\nExec=edit %f\nMimeType=text/plain;text/html;\n";

// The first part of a path picks the lookup place: home stands for HOME, config for
// XDG_CONFIG_DIRS and share for XDG_DATA_DIRS. An entry in a subfolder is listed with a dash, so
// kde/web.desktop answers to kde-web.desktop. The list for one desktop takes its prefix in lower
// case: GNOME in XDG_CURRENT_DESKTOP leads to gnome-mimeapps.list.
const BrowserCase kCases[] = {
    {"NothingAtAll", {}, {}, false},
    {"BrowserVariable", {}, {{"BROWSER", "lynx"}}, true},
    {"OnlyAnEditorForHTML",
     {{"share/applications/editor.desktop", kEditorEntry},
      {"config/mimeapps.list", "[Default Applications]\ntext/html=editor.desktop\n"}},
     {},
     false},
    {"DesktopEntryTakingWebAddresses", {{"share/applications/firefox.desktop", kFirefoxEntry}}, {}, true},
    {"HiddenEntryIsNone",
     {{"share/applications/firefox.desktop", std::string(kFirefoxEntry) + "Hidden=true\n"}},
     {},
     false},
    {"DefaultInTheUsersList",
     {{"home/.config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=web.desktop;\n"},
      {"home/.local/share/applications/web.desktop", "[Desktop Entry]\nName=Web\n"}},
     {},
     true},
    {"ListedEntryThatIsNotInstalled",
     {{"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=gone.desktop\n"}},
     {},
     false},
    {"RemovedAssociationIsNone",
     {{"config/mimeapps.list", "[Removed Associations]\nx-scheme-handler/http=web.desktop;\n"},
      {"share/applications/web.desktop", "[Desktop Entry]\nName=Web\n"}},
     {},
     false},
    {"CacheOfTheApplicationsFolder",
     {{"share/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/http=kde-web.desktop;\n"},
      {"share/applications/kde/web.desktop", "[Desktop Entry]\nName=Web\n"}},
     {},
     true},
    {"ListOfTheCurrentDesktop",
     {{"config/gnome-mimeapps.list", "[Added Associations]\nx-scheme-handler/http=web.desktop;\n"},
      {"share/applications/web.desktop", "[Desktop Entry]\nName=Web\n"}},
     {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
     true},
    {"ADeviceNamedLikeAListIsNotRead",
     {{"share/applications/web.desktop", "[Desktop Entry]\nName=Web\n"}},
     {},
     false,
     "config/mimeapps.list"},
};

class Browsers : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(Browsers, AreFoundWhereTheDesktopRegistersThem) {
    const fs::path root = test::scratchPath("kl-browsers");
    fs::remove_all(root);
    for (const auto& [path, text] : GetParam().files) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    // Made even when the row has no files there, because the link below needs its parent folder.
    fs::create_directories(root / "config");
    // Reading /dev/zero never reaches an end, so a lookup that opened it like an ordinary list
    // would hang instead of answering false.
    if (GetParam().device) fs::create_symlink("/dev/zero", root / GetParam().device);
    std::map<std::string, std::string> environment{{"HOME", (root / "home").string()},
                                                   {"XDG_CONFIG_DIRS", (root / "config").string()},
                                                   {"XDG_DATA_DIRS", (root / "share").string()}};
    // Applied after the standard three, so a row can add a variable such as BROWSER or replace one
    // of them.
    for (const auto& [name, value] : GetParam().environment) environment[name] = value;
    // Answers from the map alone; the variables of the machine running the test do not reach the
    // lookup through it.
    const auto lookUp = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    };
    EXPECT_EQ(DesktopBrowser::isRegistered(lookUp), GetParam().registered);
    fs::remove_all(root);
}

// The label becomes part of the test's name, so it must be unique and hold just letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Desktops, Browsers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DesktopBrowser, WebAddressesAndHTMLPagesWantABrowser) {
    // The scheme is matched in either letter case. For a file address the ending of the path
    // decides, once fragment and query are cut off: index.htm#top counts as a page, while
    // a.txt?x.html is still a.txt.
    const std::pair<const char*, bool> cases[] = {
        {"https://www.kinlore.org/", true},     {"HTTP://example.org", true},
        {"file:///help/index.html", true},      {"file:///help/index.htm#top", true},
        {"file:///home/me/Bookmarks", false},   {"mailto:support@kinlore.org", false},
        {"file:///notes/a.txt?x.html", false},
    };
    for (const auto& [address, wants] : cases) EXPECT_EQ(DesktopBrowser::wantsBrowser(address), wants) << address;
}

}  // namespace
}  // namespace kl
