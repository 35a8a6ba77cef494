// Extensions and formats put into a library and taken out: the install
// methods, category folders, replacing an installed copy safely, the
// closing messages, and the removal list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/LibraryFolder.h"
#include "foundation/UserDefaults.h"
#include "scripting/ExtensionInstaller.h"
#include "support/CaseName.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Runs an extension installer against a throwaway library on disk and checks the folders, return
// counts and messages that result. The fixture points XDG_DATA_HOME at a temporary folder; its
// helpers write small source packages there and build installers whose prompts answer from fixture
// fields and record what they were told. A test makes a package, installs or removes it, then
// reads the library back with this helper and compares the recorded messages. Those records live
// as long as the fixture, so a test with several installs clears them where it needs only the
// latest. A missing file reads as an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds one temporary library and the state that the prompt callbacks share with the tests. The
// callbacks point back into the fixture, so an installer must not outlive the test that made it.
class Extensions : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test programs running side by side apart; the removal that follows
        // clears what a stopped run with the same ID may have left.
        root = fs::temp_directory_path() / ("kl-extensions-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data/Kinlore II/System");
        fs::create_directories(root / "packages");
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // no longer be valid once the variable changes.
        if (const char* saved = std::getenv("XDG_DATA_HOME")) savedData = saved;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        defaults = std::make_unique<UserDefaults>("Kinlore II", root / "config");
        library = std::make_unique<LibraryFolder>(*defaults);
    }
    void TearDown() override {
        // The library was built from the defaults object, so it is released first.
        library.reset();
        defaults.reset();
        // An empty optional means the variable was not set at all, which differs from set but
        // empty; that is why the other branch removes it.
        if (savedData)
            setenv("XDG_DATA_HOME", savedData->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }

    // Writes a source package and returns its path. Using a name again writes into the same
    // folder: main.klscpt is replaced, while other entries, an earlier manifest among them, stay
    // unless written anew.
    fs::path package(const std::string& name, const std::string& category, const std::string& command,
                     const std::string& body = "v1") {
        const fs::path path = root / "packages" / name;
        fs::create_directories(path);
        std::ofstream(path / "main.klscpt") << body;
        // With neither category nor command there is no manifest at all, so such packages also
        // cover an extension that lacks one. The two values go into the XML unescaped and must not
        // contain markup characters.
        if (!category.empty() || !command.empty()) {
            std::ofstream manifest(path / "manifest.plist");
            manifest << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
            if (!category.empty()) manifest << "<key>category</key><string>" << category << "</string>\n";
            if (!command.empty()) manifest << "<key>menu command</key><string>" << command << "</string>\n";
            manifest << "</dict>\n</plist>\n";
        }
        return path;
    }

    // Builds an installer wired to the fixture. The callbacks read overwrite and choice when they
    // are called, so a test may change those later, but currentFormat is handed over here and must
    // be set before this call.
    ExtensionInstaller installer() {
        ExtensionPrompts prompts;
        prompts.askOverwrite = [this](const std::string& message, const std::string&) {
            asked.push_back(message);
            return overwrite;
        };
        // Title and detail are joined with " | " so that one string comparison covers both; the
        // info alert below keeps the title alone.
        prompts.criticalAlert = [this](const std::string& m, const std::string& i) { critical.push_back(m + " | " + i); };
        prompts.infoAlert = [this](const std::string& m, const std::string&) { info.push_back(m); };
        // Records the names on offer, replacing those of an earlier call, and then gives the
        // prepared answer in place of a user.
        prompts.choose = [this](const Dictionary& arguments) {
            offered.clear();
            for (const Value& item : *arguments.get("listItems")->array()) offered.push_back(item.toString());
            return choice;
        };
        prompts.beep = [this] { ++beeps; };
        return ExtensionInstaller(*library, prompts, currentFormat);
    }
    fs::path userScripts() const { return library->libraryFile("Scripts"); }

    fs::path root;
    std::optional<std::string> savedData;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LibraryFolder> library;
    bool overwrite = true;
    Array choice;
    fs::path currentFormat;
    // The first three grow with each message until a test clears them; offered holds just the
    // latest list.
    std::vector<std::string> asked, critical, info, offered;
    int beeps = 0;
};

TEST_F(Extensions, NewCategoryFolderIsMadeWithLibraryPermissions) {
    const fs::path item = package("Ages.kplug", "Reports", "Ages Report");
    EXPECT_EQ(installer().installPlugIns({item}, ExtensionInstaller::UserLibrary, -1), 1);
    EXPECT_EQ(readAll(userScripts() / "Reports/Ages.kplug/main.klscpt"), "v1");
    // The trailing underscore keeps this apart from the fixture's list of info messages, which is
    // checked a few lines below.
    struct stat info_ {};
    ASSERT_EQ(::stat((userScripts() / "Reports").c_str(), &info_), 0);
    // The mask drops the file type bits, leaving the permissions: all for the owner, read and
    // enter for the others.
    EXPECT_EQ(info_.st_mode & 0777, 0755u);
    EXPECT_EQ(info, std::vector<std::string>{
                        "The installed extension is now available at Reports/Ages Report in the \"Extensions\" menu."});
    // The menu was rebuilt with it.
    ASSERT_EQ(library->menus().pluginList().size(), 1u);
}

// One install over an existing v1 copy: the method passed, the answer to a possible question, and
// what must then be on disk and on screen.
struct MethodCase {
    const char* name;
    int method;
    bool overwrite;
    const char* content;
    bool asked;
    const char* message;  // nullptr: no report
};

class InstallMethods : public Extensions, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(InstallMethods, AnInstalledCopyIsKeptAskedOrReplaced) {
    installer().installPlugIns({package("Tool.kplug", "", "", "v1")}, ExtensionInstaller::UserLibrary, 1);
    info.clear();
    overwrite = GetParam().overwrite;
    // The same name rewrites the source folder with v2. The installed copy is a separate one and
    // still holds v1 at this point.
    const fs::path newer = package("Tool.kplug", "", "", "v2");
    installer().installPlugIns({newer}, ExtensionInstaller::UserLibrary, GetParam().method);
    EXPECT_EQ(readAll(userScripts() / "Tool.kplug/main.klscpt"), GetParam().content);
    // The list was not cleared after the first install, so where no question is expected this also
    // shows that installing v1 asked nothing.
    EXPECT_EQ(!asked.empty(), GetParam().asked);
    if (GetParam().asked) {
        EXPECT_EQ(asked.front(), "The extension 'Tool.kplug' is already installed");
    }
    // A null message turns into an empty list, meaning no alert at all rather than an alert with
    // empty text.
    const std::vector<std::string> reported =
        GetParam().message ? std::vector<std::string>{GetParam().message} : std::vector<std::string>{};
    EXPECT_EQ(info, reported);
    // No leftovers of the copy beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(userScripts())) ++entries;
    EXPECT_EQ(entries, 1);
}

// Method 0 keeps v1 and 7 brings v2, both without a question or a report. With -1 the answer
// decides: yes gives v2 and the singular message, no leaves v1 and gives the plural one.
INSTANTIATE_TEST_SUITE_P(
    Methods, InstallMethods,
    ::testing::Values(
        MethodCase{"KeepSilently", 0, true, "v1", false, nullptr},
        MethodCase{"AskOverwrite", -1, true, "v2", true,
                   "The installed extension is now available in the \"Extensions\" menu."},
        MethodCase{"AskSkip", -1, false, "v1", true,
                   "The installed extensions are now available in the \"Extensions\" menu."},
        MethodCase{"ReplaceSilently", 7, false, "v2", false, nullptr}),
    test::CaseName());

TEST_F(Extensions, AFailedCopyKeepsTheOldVersion) {
    installer().installPlugIns({package("Tool.kplug", "", "", "v1")}, ExtensionInstaller::UserLibrary, 1);
    const fs::path newer = package("Tool.kplug", "", "", "v2");
    // A named pipe cannot be copied: the copy fails half-way.
    ASSERT_EQ(::mkfifo((newer / "zz-pipe").c_str(), 0600), 0);
    // The overwrite answer is yes by default, so replacement really is attempted and v1 has to
    // survive the failed copy.
    installer().installPlugIns({newer}, ExtensionInstaller::UserLibrary, -1);
    EXPECT_EQ(readAll(userScripts() / "Tool.kplug/main.klscpt"), "v1");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_TRUE(critical.front().starts_with("File error copying extension 'Tool.kplug' to it's requested location"));
    EXPECT_TRUE(info.empty()) << "no word of success after the failure";
}

// Install Extensions… of one script file: it is installed as it is, and
// the closing message follows; a file that cannot be read is a failure
// that no message of success follows.
TEST_F(Extensions, ALoneScriptFileInstallsAndAFailureIsNotCalledASuccess) {
    const fs::path script = root / "packages" / "born-before.klscpt";
    std::ofstream(script) << "out \"hello\"\n";
    // One installer serves both installs here, so the count of 0 further down shows that the
    // earlier success is not carried over.
    ExtensionInstaller one = installer();
    EXPECT_EQ(one.installPlugIns({script}, ExtensionInstaller::UserLibrary, -1), 1);
    EXPECT_EQ(readAll(userScripts() / "born-before.klscpt"), "out \"hello\"\n");
    EXPECT_TRUE(fs::is_regular_file(userScripts() / "born-before.klscpt"));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(critical.empty()) << critical.front();
    EXPECT_EQ(info, std::vector<std::string>{"The installed extension is now available in the \"Extensions\" menu."});

    info.clear();
    const fs::path unreadable = root / "packages" / "locked.klscpt";
    // A pipe stands in for an unreadable file. A plain blocking open for reading would wait for a
    // writer, so the installer has to turn it down without one.
    ASSERT_EQ(::mkfifo(unreadable.c_str(), 0600), 0);
    EXPECT_EQ(one.installPlugIns({unreadable}, ExtensionInstaller::UserLibrary, -1), 0);
    EXPECT_EQ(critical.size(), 1u);
    EXPECT_TRUE(info.empty()) << info.front();
    // A failed install must not leave a partial file under the final name.
    EXPECT_FALSE(fs::exists(userScripts() / "locked.klscpt"));
}

struct CategoryCase {
    const char* name;
    const char* category;
};

class UnsafeCategories : public Extensions, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(UnsafeCategories, ACategoryLeavingTheLibraryIsRefused) {
    const fs::path item = package("Bad.kplug", GetParam().category, "Bad");
    EXPECT_EQ(installer().installPlugIns({item}, ExtensionInstaller::UserLibrary, -1), 0);
    EXPECT_EQ(critical, std::vector<std::string>{
                            "The extension 'Bad.kplug' could not be installed at its requested location | "
                            "The extension's category must be a folder name inside the library"});
    EXPECT_FALSE(fs::exists(root / "data/Bad.kplug"));
    EXPECT_FALSE(fs::exists(root / "Bad.kplug"));
}

// "Reports/../../x" enters a folder and then climbs past the start, ending at "../x". An absolute
// path would replace the library path when joined with the / operator. "./Reports" stays inside
// and is refused all the same, so the rule is stricter than a check of where the path ends.
INSTANTIATE_TEST_SUITE_P(Categories, UnsafeCategories,
                         ::testing::Values(CategoryCase{"Parent", "../.."}, CategoryCase{"Inner", "Reports/../../x"},
                                           CategoryCase{"Absolute", "/tmp"}, CategoryCase{"Dot", "./Reports"}),
                         test::CaseName());

// An earlier extension brings a link to a folder outside the library; a
// later one names that link as its category.
TEST_F(Extensions, NoInstallWritesThroughALinkOutOfTheLibrary) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    const fs::path first = package("First.kplug", "", "");
    // Three kinds of link go into the package: to a folder outside, to a target that does not
    // exist, and to a neighbour by relative name, which resolves within the package.
    fs::create_directory_symlink(outside, first / "out");
    fs::create_symlink(outside / "nothing-yet", first / "dangling");
    fs::create_symlink("main.klscpt", first / "copy.klscpt");
    ASSERT_EQ(installer().installPlugIns({first}, ExtensionInstaller::UserLibrary, 1), 1);
    // Links are not installed as links; one to a file inside comes as the file.
    for (const auto& entry : fs::recursive_directory_iterator(userScripts()))
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
    EXPECT_EQ(readAll(userScripts() / "First.kplug/copy.klscpt"), "v1");

    // Even with the link in place by other means, the category is refused.
    fs::create_directory_symlink(outside, userScripts() / "First.kplug/out");
    // The second category names a folder that does not exist below the link, so looking at the
    // last path part alone would not find the link; the parts before it count too.
    for (const char* category : {"First.kplug/out", "First.kplug/out/deeper"}) {
        critical.clear();
        EXPECT_EQ(installer().installPlugIns({package("Second.kplug", category, "")}, ExtensionInstaller::UserLibrary,
                                             -1),
                  0)
            << category;
        EXPECT_EQ(critical, std::vector<std::string>{
                                "The extension 'Second.kplug' could not be installed at its requested location | "
                                "The extension's category must be a folder name inside the library"});
    }
    // Neither the extension nor the "deeper" folder may have been created through the link.
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(Extensions, AFileWhereTheCategoryBelongsIsReported) {
    fs::create_directories(userScripts());
    // A plain file takes the name the category folder needs. It has a message of its own,
    // different from that for a category outside the library.
    std::ofstream(userScripts() / "Reports") << "not a folder";
    EXPECT_EQ(installer().installPlugIns({package("Ages.kplug", "Reports", "")}, ExtensionInstaller::UserLibrary, 0), 0);
    EXPECT_EQ(critical, std::vector<std::string>{"The extension 'Ages.kplug' could not be installed at its requested "
                                                 "location | A non-directory file conflicts with this extension's "
                                                 "category"});
}

TEST_F(Extensions, AFormatOntoItselfCountsAsInstalled) {
    const fs::path formats = library->libraryFile("Formats");
    fs::create_directories(formats / "Plain.kfrmt");
    std::ofstream(formats / "Plain.kfrmt/English.html") << "x";
    // Source and destination are the same folder. Clearing the destination before copying would
    // destroy the only copy, so the file's content is checked afterwards.
    EXPECT_EQ(installer().installPlugIns({formats / "Plain.kfrmt"}, ExtensionInstaller::UserLibrary, -1), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(readAll(formats / "Plain.kfrmt/English.html"), "x");
}

TEST_F(Extensions, ClosingMessagesNameThePlace) {
    struct Case {
        const char* category;
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"Reports", "", "The installed extension is now in the \"Reports\" submenu in the \"Extensions\" menu."},
        {"", "Run Me", "The installed extension is now available at \"Run Me\" in the \"Extensions\" menu."},
    };
    int n = 0;
    for (const Case& c : cases) {
        info.clear();
        // The counter gives P1.kplug and P2.kplug, so the second case does not meet the first
        // one's package folder or manifest.
        installer().installPlugIns({package("P" + std::to_string(++n) + ".kplug", c.category, c.command)},
                                   ExtensionInstaller::UserLibrary, -1);
        EXPECT_EQ(info, std::vector<std::string>{c.message});
    }
}

TEST_F(Extensions, RemovalOffersNamesLeavesTheCurrentFormatAndHonoursCancel) {
    installer().installPlugIns({package("Ages.kplug", "Reports", "Ages Report"), package("Tool.kplug", "", ""),
                                package("Look.kfrmt", "", "")},
                               ExtensionInstaller::UserLibrary, 1);
    fs::create_directories(library->libraryFile("Formats/In Use.kfrmt"));
    // The folder above was made directly on disk, not by an installer, so the menus must be
    // rebuilt to learn of it.
    library->buildScriptsMenu();
    currentFormat = library->libraryFile("Formats/In Use.kfrmt");

    choice = Array{Value("Cancel"), Value(Array{}), Value(Array{})};
    installer().removePlugins(ExtensionInstaller::UserLibrary);
    // "In Use" is absent because it is the current format. A format is listed under "Browser
    // Styles", an extension in a category under that category's name.
    EXPECT_EQ(offered, (std::vector<std::string>{"Browser Styles - Look", "Tool", "Reports - Ages Report"}));
    EXPECT_TRUE(fs::exists(userScripts() / "Tool.kplug"));

    // The numbers count from 1 in the offered order: 1 is Look and 2 is Tool, so Ages Report, the
    // third, stays.
    choice = Array{Value("Remove"), Value(Array{}), Value(Array{Value(1), Value(2)})};
    installer().removePlugins(ExtensionInstaller::UserLibrary);
    EXPECT_FALSE(fs::exists(library->libraryFile("Formats/Look.kfrmt")));
    EXPECT_FALSE(fs::exists(userScripts() / "Tool.kplug"));
    EXPECT_TRUE(fs::exists(userScripts() / "Reports/Ages.kplug"));
    // Four items were in the library; with Look and Tool gone, Ages Report and the current format
    // remain.
    EXPECT_EQ(library->menus().numUserExtensions(), 2);
}

TEST_F(Extensions, RemovalWithNothingToRemoveBeeps) {
    installer().removePlugins(ExtensionInstaller::SystemLibrary);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(offered.empty());
}

}  // namespace
}  // namespace kl
