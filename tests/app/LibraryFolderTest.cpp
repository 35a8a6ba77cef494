// The library folder on an empty or older data folder, the System install
// workers, the current format's fallbacks, library data and menus; every
// test runs in a temporary home with a small bundle written by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "AppTestSupport.h"
#include "app/LibraryFolder.h"
#include "foundation/Exception.h"
#include "foundation/ResourceFolder.h"
#include "foundation/TildePath.h"
#include "model/LibraryServices.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Runs a LibraryFolder on a small bundle written by the test and checks what it leaves on disk, in
// the settings, in the loaded format and in the menus. SetUp points the global resource folder at
// the test's own and writes version 1 of the bundle. A test alters bundle or home first, then
// calls setUp(), which makes the folder and runs setupLibrary(), or library() when it passes
// prompts or wants no set-up yet. Questions and alerts go to asked_ and alerts_, and answer_
// replies to the install question. Update tests write version 2 afterwards and install again.
class LibraryTest : public testing::AppHomeTest {
protected:
    void SetUp() override {
        AppHomeTest::SetUp();
        // The resource folder is shared by the whole process, so it is kept here and put back in
        // TearDown; otherwise later tests would read from this one's bundle.
        savedBundle_ = ResourceFolder::folder();
        ResourceFolder::setFolder(resources());
        defaults_ = std::make_unique<UserDefaults>("Kinlore II", config());
        writeBundle(1);
        // Events and attributes are separate lists here; the library joins them when it reads this
        // file, which LibraryDataGetsItsJoinedLists checks.
        writeResource("KLLibraryData", Dictionary{{"INDIEvents", Array{Value("BIRT"), Value("DEAT")}},
                                                  {"INDIAttributes", Array{Value("OCCU")}},
                                                  {"FAMEvents", Array{Value("MARR")}}});
        writeResource("CountryCodes", Dictionary{{"NL", Value("Netherlands")}});
    }
    void TearDown() override {
        // The library was made from *defaults_, so it goes first, while the settings still exist.
        library_.reset();
        defaults_.reset();
        ResourceFolder::setFolder(savedBundle_);
        AppHomeTest::TearDown();
    }

    fs::path bundle() const { return resources() / "KinloreIIAppSupport"; }
    fs::path data() const { return root_ / ".local/share"; }
    // The expected place is spelled out by hand, so that a change in how the library finds its
    // folder shows up as a failure. Settings name the same folder as "~/.local/share/Kinlore II".
    fs::path libraryRoot() const { return data() / "Kinlore II"; }
    fs::path system() const { return libraryRoot() / "System"; }
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static void writeList(const fs::path& path, const Dictionary& list) {
        fs::create_directories(path.parent_path());
        // A failed ASSERT leaves just this helper, not the test that called it, so the test runs
        // on without the file.
        ASSERT_TRUE(PropertyList::writeFile(Value(list), path));
    }
    // A file that can't be opened reads as an empty string, the same as an empty file; tests that
    // need the difference ask fs::exists.
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A format package with one record template and an event list.
    static void writeFormat(const fs::path& format, const std::string& marker) {
        // An empty list is enough for the format to load. Removing this file is how the tests make
        // a format unloadable.
        writeList(format / "Editing.plist", Dictionary{});
        // The marker ends up in the source of the INDI template, where a test can see which of
        // several formats was loaded.
        write(format / "INDI Record Editing.txt", "newline\n! " + marker);
        // The event list names keys and this list translates them: BIRT leads to "Birth key" and
        // that to "Birth". "Event" has no entry here on purpose, to show a key standing for
        // itself.
        writeList(format / "English.plist", Dictionary{{"Birth key", Value("Birth")}, {"Hobby", Value("Pastime")}});
        writeList(format / "INDIEvents.plist", Dictionary{{"BIRT", Array{Value("Birth key")}},
                                                          {"FACT1", Array{Value("Hobby")}},
                                                          {"EVEN", Array{Value("Event")}}});
    }
    // The number goes into three places, the version file, the INDI template and the first script,
    // so a test can tell for each of them whether an update arrived. Writing version 2 goes over
    // version 1 and leaves other files of the bundle alone.
    void writeBundle(int version) {
        writeList(bundle() / "version.plist", Dictionary{{"System Version ID", Array{Value(version)}}});
        writeFormat(bundle() / "Formats/Default Format.kfrmt", "bundle " + std::to_string(version));
        write(bundle() / "Formats/report.css", "body {}");
        write(bundle() / "Scripts/First Run Tasks.klscpt", "v" + std::to_string(version));
        write(bundle() / "Scripts/Tools/Tool.py", "print()");
        write(bundle() / "Sample.gedpkg/Sample.ged", "0 HEAD");
    }
    LibraryFolder& library(LibraryPrompts prompts = {}) {
        // The alert is replaced even if the caller set one, so alerts_ sees them all; an install
        // question set by the caller is kept.
        prompts.criticalAlert = [this](const std::string& m, const std::string& i) { alerts_.push_back(m + " | " + i); };
        if (!prompts.askInstall)
            prompts.askInstall = [this](bool restore) {
                asked_.push_back(restore ? "restore" : "update");
                return answer_;
            };
        library_ = std::make_unique<LibraryFolder>(*defaults_, std::move(prompts));
        return *library_;
    }
    // Not gtest's SetUp, which has already run by now: a test calls this one itself, after
    // preparing its files.
    LibraryFolder& setUp() {
        library().setupLibrary();
        return *library_;
    }
    // No stored format and an empty one both read as "".
    std::string storedFormat() const { return defaults_->stringForKey(LibraryFolder::currentFormatKey).value_or(""); }

    fs::path savedBundle_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<LibraryFolder> library_;
    Texts alerts_;
    Texts asked_;
    // 0 cancels, 1 merges and 2 installs clean, as the Update cases show; merging is the default
    // here.
    int answer_ = 1;
};

TEST_F(LibraryTest, SetUpOnAnEmptyDataFolderInstallsSystemAndLoadsItsFormat) {
    LibraryFolder& lib = setUp();
    // The library hands its folders over as text ending in "/", as it does with the template
    // folder below.
    EXPECT_EQ(lib.libraryPath(), libraryRoot().string() + "/");
    EXPECT_EQ(lib.rootLibraryPath(), system().string() + "/");
    for (const char* folder : {"Formats", "Bookmarks", "Scripts", "Modules", "System"})
        EXPECT_TRUE(fs::is_directory(libraryRoot() / folder)) << folder;
    // The mask leaves out the special bits, so just read, write and execute are compared.
    EXPECT_EQ(fs::status(system()).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(fs::exists(system() / "version.plist"));
    EXPECT_TRUE(fs::exists(system() / "Scripts/Tools/Tool.py"));
    EXPECT_TRUE(fs::exists(system() / "Sample.gedpkg/Sample.ged"));
    EXPECT_TRUE(asked_.empty()) << "the first install asks nothing";

    // The path is stored with "~", so the setting doesn't contain the home folder's own path.
    EXPECT_EQ(storedFormat(), "~/.local/share/Kinlore II/System/Formats/Default Format.kfrmt");
    EXPECT_EQ(lib.templates().templateFolder(), (system() / "Formats/Default Format.kfrmt").string() + "/");
    EXPECT_TRUE(lib.templates().getTemplate("INDI", 0, std::nullopt, false, ""));

    Texts names;
    for (const auto& event : lib.individualEvents()) names.push_back(event.tag + "=" + event.name);
    // FACT1 loses its number and becomes FACT, "Hobby" is translated to "Pastime", and "Event"
    // stays as it is for want of a translation.
    EXPECT_EQ(names, (Texts{"BIRT=Birth", "EVEN=Event", "FACT=Pastime"}));
}

TEST_F(LibraryTest, OlderLibraryFolderIsMovedIntoPlace) {
    // The older folder's name has no blank: "KinloreII" against today's "Kinlore II".
    write(data() / "KinloreII/Scripts/mine.klscpt", "mine");
    setUp();
    EXPECT_EQ(read(libraryRoot() / "Scripts/mine.klscpt"), "mine");
    // The folder must be moved, not copied; otherwise two libraries would stand side by side.
    EXPECT_FALSE(fs::exists(data() / "KinloreII"));
}

TEST_F(LibraryTest, OlderLibraryFolderIsLeftAloneWhenTheLibraryExists) {
    write(data() / "KinloreII/Scripts/mine.klscpt", "mine");
    // Even an empty library folder is enough to stop the move, so nothing already there can be
    // overwritten or mixed with older files.
    fs::create_directories(libraryRoot());
    setUp();
    EXPECT_TRUE(fs::exists(data() / "KinloreII/Scripts/mine.klscpt"));
    EXPECT_FALSE(fs::exists(libraryRoot() / "Scripts/mine.klscpt"));
}

// One stored setting at launch, with the format that must then be loaded and the setting that must
// be left.
struct StoredFormatCase {
    const char* name;
    const char* stored;        // with "~" for the test's home
    bool userFormatReadable;   // the user's format at that path can be loaded
    const char* loadedMarker;  // which INDI template ends up loaded
    const char* storedAfter;
};

class StoredFormat : public LibraryTest, public ::testing::WithParamInterface<StoredFormatCase> {};

TEST_P(StoredFormat, OpensTheUsersFormatOrFallsBackToSystem) {
    const fs::path mine = libraryRoot() / "Formats/Mine.kfrmt";
    // The user's format is written in the MissingFolder case too, where the setting names
    // "Gone.kfrmt": the fallback must go to System and not to some other format that happens to be
    // there.
    writeFormat(mine, "mine");
    if (!GetParam().userFormatReadable) fs::remove(mine / "Editing.plist");
    // Stored before setUp(), because the set-up itself opens the current format.
    defaults_->setObject(Value(GetParam().stored), LibraryFolder::currentFormatKey);
    LibraryFolder& lib = setUp();
    const Value* source = lib.templates().templatesByName().get("INDI Record Editing.txt");
    ASSERT_TRUE(source);
    // The template's text decides, not the setting: "mine" or "bundle 1" can only come from the
    // format whose marker it is.
    EXPECT_NE(source->toString().find(GetParam().loadedMarker), std::string::npos) << source->toString();
    EXPECT_EQ(storedFormat(), GetParam().storedAfter);
}

// When the user's format opens, the setting stays as it was. In the two fallback cases it is
// rewritten to the System format, so the next launch starts from a path that works.
INSTANTIATE_TEST_SUITE_P(Cases, StoredFormat, ::testing::Values(
    StoredFormatCase{"TildePathOfAUserFormat", "~/.local/share/Kinlore II/Formats/Mine.kfrmt", true, "mine",
                     "~/.local/share/Kinlore II/Formats/Mine.kfrmt"},
    StoredFormatCase{"MissingFolder", "~/.local/share/Kinlore II/Formats/Gone.kfrmt", true, "bundle 1",
                     "~/.local/share/Kinlore II/System/Formats/Default Format.kfrmt"},
    StoredFormatCase{"UnloadableWithNothingLoaded", "~/.local/share/Kinlore II/Formats/Mine.kfrmt", false, "bundle 1",
                     "~/.local/share/Kinlore II/System/Formats/Default Format.kfrmt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryTest, UnloadableUserFormatKeepsTheFormatAlreadyLoaded) {
    LibraryFolder& lib = setUp();
    const fs::path mine = libraryRoot() / "Formats/Mine.kfrmt";
    writeFormat(mine, "mine");
    fs::remove(mine / "Editing.plist");
    // An absolute path this time; the setting is accepted with or without "~".
    defaults_->setObject(Value(mine.string()), LibraryFolder::currentFormatKey);
    lib.openCurrentFormat(std::nullopt);
    // With a format already in use, a failed change leaves it loaded and raises no alert. The
    // UnloadableWithNothingLoaded case starts from nothing and has to fall back instead.
    EXPECT_EQ(lib.templates().templateFolder(), (system() / "Formats/Default Format.kfrmt").string() + "/");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(LibraryTest, ChangedSettingsGoBackToTheFormatTheyCameFrom) {
    const fs::path mine = libraryRoot() / "Formats/Mine.kfrmt";
    writeFormat(mine, "mine");
    defaults_->setObject(Value(mine.string()), LibraryFolder::currentFormatKey);
    LibraryFolder& lib = setUp();
    // Changed while the user's format is the loaded one, so the change belongs to that package.
    lib.editingPrefs().setColor(Color::white(1), "Label Color");
    // Kept before the switch, to show that the user's colour isn't written into the System format
    // on the way.
    const std::string systemSettings = read(system() / "Formats/Default Format.kfrmt/Editing.plist");
    lib.switchToDefaultFormat();
    EXPECT_EQ(read(system() / "Formats/Default Format.kfrmt/Editing.plist"), systemSettings);
    EXPECT_NE(read(mine / "Editing.plist").find("Label Color"), std::string::npos);
}

// Kinlore Editor saves the same "Editing.plist": a setting changed in the
// Preferences is written as it is changed, so that a later change the
// editor saves stays through the next format and quit; only what is
// changed here again goes over it. Numbers typed stay numbers.
TEST_F(LibraryTest, ASettingIsWrittenAsItIsChangedAndNotAgain) {
    const fs::path mine = libraryRoot() / "Formats/Mine.kfrmt";
    writeFormat(mine, "mine");
    // A row is label, name, kind and value; the helpers below rely on the name at index 1 and the
    // value at index 3.
    const auto row = [](const char* label, const char* name, int value) {
        return Value(Array{Value(label), Value(name), Value("Number"), Value(value)});
    };
    writeList(mine / "Editing.plist", Dictionary{{"Variables", Value(Array{row("Label Width", "#labelWidth", 110),
                                                                           row("Notes Height", "#notesHeight", 64)})}});
    defaults_->setObject(Value(mine.string()), LibraryFolder::currentFormatKey);
    LibraryFolder& lib = setUp();
    ASSERT_EQ(lib.templates().templateFolder(), mine.string() + "/");
    const auto inFile = [&](const char* variable) {
        const auto list = PropertyList::readDictionaryFile(mine / "Editing.plist");
        for (const Value& entry : *list->get("Variables")->array())
            if ((*entry.array())[1] == Value(variable)) return (*entry.array())[3];
        // A missing variable gives a text no test expects, so the comparison fails with a readable
        // message.
        return Value("none");
    };
    // Goes through the groups and their rows as the Preferences would, until the name matches.
    // variableAtIndex gives null past a group's last row, which ends the inner loop. The value is
    // passed as typed text, and false comes back if no row has that name.
    const auto set = [&](const char* variable, const char* value) {
        EditingPrefs& prefs = lib.editingPrefs();
        for (std::size_t g = 0; g < prefs.formatVariables().size(); ++g)
            for (std::size_t i = 0; const Array* entry = prefs.formatVariables()[g]->variableAtIndex(i); ++i)
                if (EditingPrefs::variableText((*entry)[1]) == variable) return prefs.editVariable(g, i, value);
        return false;
    };
    // The editor saves a change of its own over the file as it is.
    const auto editorSaves = [&](const char* variable, int value) {
        // Reads the whole file, changes one value and writes everything back, so the other
        // variable keeps what the file had.
        Dictionary list = *PropertyList::readDictionaryFile(mine / "Editing.plist");
        for (Value& entry : *list.get("Variables")->array())
            if ((*entry.array())[1] == Value(variable)) (*entry.array())[3] = Value(value);
        writeList(mine / "Editing.plist", list);
    };

    ASSERT_TRUE(set("#labelWidth", "150"));
    // "150" was typed as text and must arrive as the number 150; a text value would not compare
    // equal.
    EXPECT_EQ(inFile("#labelWidth"), Value(150));
    EXPECT_FALSE(lib.editingPrefs().changed()) << "nothing left to write";
    editorSaves("#labelWidth", 200);
    lib.saveCurrentFormat();
    // Both the save and the quit must find nothing left to write. If either wrote its settings
    // again, 150 would go back over the editor's 200.
    lib.libTerminate();
    EXPECT_EQ(inFile("#labelWidth"), Value(200)) << "the editor's, the later";
    ASSERT_TRUE(set("#notesHeight", "80"));
    // Writing one variable must leave the file's other values alone. The Preferences last set the
    // label width to 150, so writing their whole list here would undo the editor's 200.
    EXPECT_EQ(inFile("#notesHeight"), Value(80));
    EXPECT_EQ(inFile("#labelWidth"), Value(200)) << "not changed here since it was written";
    ASSERT_TRUE(set("#labelWidth", "175"));
    EXPECT_EQ(inFile("#labelWidth"), Value(175)) << "changed here again, the later";
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(LibraryTest, MissingSystemFormatIsAnInternalFailure) {
    // The rest of the bundle stays, which sets this apart from
    // FailedFirstInstallRaisesTheCopyMessage, where all of it is gone and the message is a
    // different one.
    fs::remove_all(bundle() / "Formats");
    try {
        setUp();
        ADD_FAILURE() << "set up";
    } catch (const NamedException& e) {
        // Just the beginning is compared, since more text may follow it.
        EXPECT_TRUE(e.message().starts_with("Could not install format in Application Support folder. ")) << e.message();
    }
}

// The System format that cannot be read asks "Quit" or "Try Again"; the
// user may put it right before trying again.
TEST_F(LibraryTest, AnUnreadableSystemFormatOffersQuitOrTryAgain) {
    for (const bool tryAgain : {true, false}) {
        // Each round needs a first install. Without this, the second would find the format
        // repaired in the first.
        fs::remove_all(libraryRoot());
        // In the second round the file is already gone; fs::remove then returns false and throws
        // nothing.
        fs::remove(bundle() / "Formats/Default Format.kfrmt/Editing.plist");
        Texts asked;
        LibraryPrompts prompts;
        prompts.quitOrTryAgain = [&](const std::string& message, const std::string& information) {
            asked.push_back(message + " | " + information);
            // The repair comes before the answer, so the attempt that follows "Try Again" finds a
            // readable format. It goes into the installed copy, not the bundle.
            if (tryAgain) writeList(system() / "Formats/Default Format.kfrmt/Editing.plist", Dictionary{});
            return tryAgain;
        };
        bool thrown = false;
        try {
            library(std::move(prompts)).setupLibrary();
        } catch (const NamedException&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, !tryAgain);
        // One question in either round: after the repair the second attempt succeeds, and "Quit"
        // ends with the exception instead of asking again.
        EXPECT_EQ(asked, (Texts{"The system level 'Default Format.kfrmt' could not be opened and Kinlore II now "
                                "cannot continue. | The format file is missing required Editing properties "
                                "element.\n\nYou may need to reinstall Kinlore II."}))
            << tryAgain;
        if (tryAgain) {
            EXPECT_TRUE(library_->templates().getTemplate("INDI", 0, std::nullopt, false, ""));
        }
        // The list isn't emptied between the rounds, so it shows that neither of them raised an
        // alert beside the question.
        EXPECT_TRUE(alerts_.empty());
        // The old folder must go before the next is made. Left to the assignment in library(), the
        // new one would be built while the old still existed.
        library_.reset();
    }
}

TEST_F(LibraryTest, FailedFirstInstallRaisesTheCopyMessage) {
    fs::remove_all(bundle());
    try {
        setUp();
        ADD_FAILURE() << "set up";
    } catch (const NamedException& e) {
        // Callers can tell this failure by its name as well as by its text.
        EXPECT_EQ(e.name(), "KLInitializeError");
        EXPECT_EQ(e.message(), "Error copying required application resources to user library");
    }
}

// ---- Install workers ------------------------------------------------------

struct InstallCase {
    const char* name;
    int answer;  // of the install dialog
    // Whether a script the user put into the System folder itself is still there afterwards.
    bool userFileKept;
    bool updated;
};

class Update : public LibraryTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(Update, MergesOrCleansAsAnswered) {
    setUp();
    write(system() / "Scripts/Mine.klscpt", "user's own");
    // A leftover inside a format package, unlike the script above, which lies in a plain folder:
    // merging treats the two differently.
    write(system() / "Formats/Default Format.kfrmt/stale.txt", "left over");
    writeBundle(2);
    // Set after the first install, which asks nothing.
    answer_ = GetParam().answer;
    // True looks for an update and asks if the versions differ; false restores and asks in any
    // case, as RestoreAsksAsARestoreAndReportsFailureWithTheRealFolder shows.
    library_->installSystemResources(true);
    EXPECT_EQ(asked_, Texts{"update"});
    EXPECT_EQ(fs::exists(system() / "Scripts/Mine.klscpt"), GetParam().userFileKept);
    EXPECT_EQ(LibraryFolder::systemVersion(system() / "version.plist"), GetParam().updated ? 2 : 1);
    EXPECT_EQ(read(system() / "Scripts/First Run Tasks.klscpt"), GetParam().updated ? "v2" : "v1");
    EXPECT_EQ(fs::exists(system() / "Formats/Default Format.kfrmt/stale.txt"), !GetParam().updated)
        << "a format package is replaced whole";
    if (GetParam().updated) {
        // Files on disk are not enough: the System format is the one in use, so its templates must
        // be read again after the update.
        const Value* source = library_->templates().templatesByName().get("INDI Record Editing.txt");
        ASSERT_TRUE(source);
        EXPECT_NE(source->toString().find("bundle 2"), std::string::npos) << "the System format is reloaded";
    }
}

// Answer 1 brings version 2, keeps Mine.klscpt and drops stale.txt with the old package; 2 removes
// Mine.klscpt as well; 0 leaves both files and version 1 as they were.
INSTANTIATE_TEST_SUITE_P(Answers, Update, ::testing::Values(
    InstallCase{"Cancel", 0, true, false},
    InstallCase{"Merging", 1, true, true},
    InstallCase{"Clean", 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryTest, ProgressIsPolledUntilTheWorkerEnds) {
    LibraryPrompts prompts;
    double lastFraction = 0;
    // Takes the place of a progress window: it must not return before the worker has ended.
    prompts.waitForInstall = [&](LibraryFolder& lib) {
        while (lib.stillRunning()) {
            lastFraction = lib.fractionDone();
            std::this_thread::yield();
        }
        // Read once more after the loop. The worker may finish between the last reading and the
        // next stillRunning(), which would leave a fraction below 1 behind.
        lastFraction = lib.fractionDone();
    };
    library(std::move(prompts)).setupLibrary();
    EXPECT_FALSE(library_->stillRunning());
    EXPECT_GE(lastFraction, 1.0);
}

TEST_F(LibraryTest, EqualVersionsAskNothing) {
    setUp();
    // Version 1 is installed and version 1 is in the bundle, so there is nothing to offer.
    library_->installSystemResources(true);
    EXPECT_TRUE(asked_.empty());
    fs::remove(system() / "version.plist");
    library_->installSystemResources(true);
    EXPECT_EQ(asked_, Texts{"update"}) << "an unreadable installed version asks";
}

TEST_F(LibraryTest, RestoreAsksAsARestoreAndReportsFailureWithTheRealFolder) {
    setUp();
    // The versions are equal here, yet a restore asks, since it is meant to replace what is
    // already installed.
    library_->installSystemResources(false);
    EXPECT_EQ(asked_, Texts{"restore"});
    EXPECT_TRUE(alerts_.empty());
    // Removed after a good install, so the restore fails with a System folder in place. That ends
    // in an alert, whereas the same loss at the first install raises an exception.
    fs::remove_all(bundle());
    library_->installSystemResources(false);
    EXPECT_EQ(library_->installErrorMessage(),
              std::optional<std::string>("Error copying required application resources to user library"));
    // The stored message is the short one; the alert adds the bundle's folder and the System
    // folder to delete, the latter written with "~".
    EXPECT_EQ(alerts_, Texts{"An unexpected file error occurred while installing resources | Error copying required "
                             "application resources to user library: '" +
                             library_->bundleSupportFolder().string() +
                             "'. You should delete the folder '~/.local/share/Kinlore II/System' and try again"});
    // A failed worker must be seen as ended too, or a window that polls stillRunning() would wait
    // forever.
    EXPECT_FALSE(library_->stillRunning());
}

// After launch a System library that cannot be written is reported by name
// and the program goes on with what it has.
TEST_F(LibraryTest, AnUpdateThatCannotWriteNamesTheFileAndGoesOn) {
    setUp();
    writeBundle(2);
    // A file where a folder must go cannot be replaced by one.
    fs::remove_all(system() / "Scripts/Tools");
    // The bundle has "Tools" as a folder with Tool.py in it, so copying that script needs a folder
    // where this file now stands.
    write(system() / "Scripts/Tools", "in the way");
    // Merging is chosen because it keeps what the user put there; a clean install takes such files
    // out.
    answer_ = 1;
    EXPECT_NO_THROW(library_->installSystemResources(true));
    ASSERT_EQ(alerts_.size(), 1u);
    // The alert must give the full path, so the user can find what is in the way.
    EXPECT_NE(alerts_[0].find((system() / "Scripts/Tools").string()), std::string::npos) << alerts_[0];
    EXPECT_EQ(read(system() / "Scripts/Tools"), "in the way") << "the user's file is untouched";
}

TEST_F(LibraryTest, UnsavableFormatSettingsNameTheRealFormatsFolder) {
    LibraryFolder& lib = setUp();
    // With the package gone, "Editing.plist" has no folder to be written into, which makes each
    // save fail whatever rights the test runs with.
    fs::remove_all(system() / "Formats/Default Format.kfrmt");
    // Written as it is made, in vain: it is left to write later, quietly.
    lib.editingPrefs().setColor(Color::black(), "Label Color");
    // After a failed write the change still counts as unsaved; if it were cleared, the save below
    // would have nothing to do and the user would hear nothing.
    ASSERT_TRUE(lib.editingPrefs().changed());
    EXPECT_TRUE(alerts_.empty());
    lib.saveCurrentFormat();
    // The alert comes from the explicit save and not from the change itself, so a colour being
    // tried out doesn't raise one alert after another.
    EXPECT_EQ(alerts_, Texts{"The changes you made to the previous format's preferences were not saved because you "
                             "do not have sufficient file priviledges. | To save changes, copy the 'Default "
                             "Format.kfrmt' file and move it to the '~/.local/share/Kinlore II/Formats' folder."});
}

// ---- Library data -------------------------------------------------------------

TEST_F(LibraryTest, LibraryDataGetsItsJoinedLists) {
    LibraryFolder& lib = setUp();
    struct Case {
        const char* key;
        Texts items;  // empty: absent
    } cases[] = {{"INDIEvntsAttrs", {"BIRT", "DEAT", "OCCU"}},
                 {"INDIEvntsOrdns", {}},
                 {"INDIAttrsOrdns", {}},
                 {"FAMEvntsOrdns", {}},
                 {"FAMEvents", {"MARR"}}};
    for (const Case& c : cases) {
        const Value* list = lib.klDictionary(c.key);
        // SetUp writes no lists of ordinances, and the joined lists that need them must then be
        // absent rather than empty or half filled.
        if (c.items.empty()) {
            EXPECT_FALSE(list) << c.key;
            continue;
        }
        ASSERT_TRUE(list && list->array()) << c.key;
        Texts items;
        for (const Value& item : *list->array()) items.push_back(item.toString());
        EXPECT_EQ(items, c.items) << c.key;
    }
    EXPECT_EQ(lib.countryForCode("NL"), std::optional<std::string>("Netherlands"));
    // An unknown code gives no value, so a caller can tell it from a country's name.
    EXPECT_EQ(lib.countryForCode("XX"), std::nullopt);
}

// Records sort their events, scripts search tag lists and record windows
// name events through the tree's services, never the folder itself.
TEST_F(LibraryTest, TheTreeSeesTheLoadedLibraryUntilTheFolderGoes) {
    LibraryFolder& lib = setUp();
    // The user's strings go before the format's own: writeFormat translates "Birth key" as
    // "Birth", and "Geburt" must win.
    lib.setLocalStrings(Dictionary{{"Birth key", Value("Geburt")}});
    // Event names are made from the strings, so they have to be built again before the services
    // give the new one.
    lib.changeLanguage();
    auto services = LibraryServices::current();
    auto events = services->tagList("INDIEvntsAttrs");
    ASSERT_TRUE(events);
    EXPECT_EQ(*events, (Texts{"BIRT", "DEAT", "OCCU"}));
    EXPECT_FALSE(services->tagList("INDIEvntsOrdns"));
    EXPECT_EQ(services->eventName("INDI", "BIRT"), std::optional<std::string>("Geburt"));
    // The format has no list of family events, and the individual's BIRT isn't used in its place.
    EXPECT_EQ(services->eventName("FAM", "BIRT"), std::nullopt);
    EXPECT_EQ(services->localString("Birth key"), "Geburt");
    // A key without a translation is returned unchanged, so there is always some text to show.
    EXPECT_EQ(services->localString("No such key"), "No such key");

    library_.reset();
    // Asks current() anew instead of using the services held above: once the folder is gone there
    // are no tag lists, and strings fall back to their keys.
    EXPECT_FALSE(LibraryServices::current()->tagList("INDIEvntsAttrs"));
    EXPECT_EQ(LibraryServices::current()->localString("Birth key"), "Birth key");
}

// A format's language lists that link out of it are not the format's
// strings: neither at loading nor when the language is chosen.
TEST_F(LibraryTest, LanguageListsLinkedOutOfTheFormatAreNotRead) {
    LibraryFolder& lib = setUp();
    writeList(root_ / "elsewhere/strings.plist", Dictionary{{"Birth key", Value("SECRET")}});
    const fs::path format = libraryRoot() / "Formats/Linked.kfrmt";
    writeFormat(format, "linked");
    // writeFormat made a real file of this name, and a link can't be created over an existing one.
    fs::remove(format / "English.plist");
    fs::create_symlink(root_ / "elsewhere/strings.plist", format / "English.plist");
    // A relative link this time. Five steps up lead from Linked.kfrmt through Formats, "Kinlore
    // II", share and .local to root_, so it reaches the same file as the absolute one.
    fs::create_symlink("../../../../../elsewhere/strings.plist", format / "Deutsch.plist");
    lib.templates().readFormatAtPath(format.string());
    // The key comes back untranslated: the linked list was passed over and the format loaded
    // without it.
    EXPECT_EQ(lib.localString("Birth key"), "Birth key");
    lib.templates().changeLanguage("Deutsch");
    // A language whose list is refused isn't taken on either, so the format stays with English.
    EXPECT_EQ(lib.templates().language(), "English");
    EXPECT_EQ(lib.localString("Birth key"), "Birth key");
}

TEST_F(LibraryTest, MissingLibraryDataIsAnInternalFailure) {
    fs::remove(resources() / "KLLibraryData.plist");
    fs::remove(resources() / "CountryCodes.plist");
    // Made without set-up, because the two reading steps are called one by one below.
    LibraryFolder& lib = library();
    try {
        lib.readMergeKLLibrary();
        ADD_FAILURE();
    } catch (const NamedException& e) {
        EXPECT_EQ(e.message(), "Resource error opening library data file");
    }
    lib.readCountryCodes();
    // Missing country codes are tolerated, unlike the library data: each lookup just finds
    // nothing.
    EXPECT_EQ(lib.countryForCode("NL"), std::nullopt);
}

// ---- Menus ----------------------------------------------------------------------

std::string outline(const std::vector<LibraryMenuItem>& menu, const std::string& indent = "") {
    std::string text;
    for (const auto& item : menu) {
        text += indent + (item.separator ? "----" : item.title);
        // Writes a menu as text, two blanks deeper for each level: "#" and the tag for items with
        // a tag of 0 or more, "*" for the checked one. Headings and submenus have a negative tag
        // and show none.
        if (item.tag >= 0) text += " #" + std::to_string(item.tag);
        if (item.checked) text += " *";
        text += "\n" + outline(item.submenu, indent + "  ");
    }
    return text;
}

TEST_F(LibraryTest, ExtensionsMenuListsUserThenSystemItems) {
    writeFormat(libraryRoot() / "Formats/Mine.kfrmt", "mine");
    write(libraryRoot() / "Formats/Mine.kfrmt/English.html", "help");
    write(libraryRoot() / "Scripts/a.py", "");
    write(libraryRoot() / "Scripts/notes.txt", "");
    // A folder with nothing runnable in it must not appear as an empty submenu; "Empty" and
    // notes.txt are both missing from the outline below.
    write(libraryRoot() / "Scripts/Empty/readme.txt", "");
    write(libraryRoot() / "Scripts/Cat/b.klscpt", "");
    // Just the last extension is taken off, so this one is listed as "Old.map".
    write(libraryRoot() / "Bookmarks/Maps/Old.map.webloc", "");
    defaults_->setObject(Value("~/.local/share/Kinlore II/Formats/Mine.kfrmt"), LibraryFolder::currentFormatKey);
    LibraryFolder& lib = setUp();
    // The numbers run on from the user's part into the System part: 0 to 2 are the user's, 3 to 5
    // the System's. Headings, folders and the separator take none, so a number is also the index
    // plugInAtIndex expects.
    EXPECT_EQ(outline(lib.menus().scriptsMenu()),
              "--- User Extensions ---\n"
              "Browser Styles\n"
              "  Mine #0 *\n"
              "a #1\n"
              "Cat\n"
              "  b #2\n"
              "----\n"
              "--- System Extensions ---\n"
              "Browser Styles\n"
              "  Default Format #3\n"
              "First Run Tasks #4\n"
              "Tools\n"
              "  Tool #5\n");
    EXPECT_EQ(lib.menus().numUserExtensions(), 3);
    EXPECT_EQ(lib.menus().plugInAtIndex(2), libraryRoot() / "Scripts/Cat/b.klscpt");
    // Six items have the indexes 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(lib.menus().plugInAtIndex(6), std::nullopt);
    // Listed because Mine.kfrmt has an English.html; the System format was written without one.
    EXPECT_EQ(outline(lib.menus().documentationMenu()), "User: Browser Style - Mine #0\n");
    EXPECT_EQ(outline(lib.menus().bookmarksMenu()), "Maps\n  Old.map\n");

    // The check mark moves to the System format while every number stays the same.
    lib.switchToDefaultFormat();
    const std::string after = outline(lib.menus().scriptsMenu());
    EXPECT_NE(after.find("  Mine #0\n"), std::string::npos) << after;
    EXPECT_NE(after.find("  Default Format #3 *\n"), std::string::npos) << after;
}

// Library folders are anybody's to fill. Links back to a folder being read
// made the walk double at every level (two links to "." never ended); a
// loop is left out, a deep tree stops, and a link to a folder elsewhere is
// read once.
TEST_F(LibraryTest, LinksThatLoopBackAndDeepFoldersEndTheMenus) {
    write(libraryRoot() / "Bookmarks/Maps/Old.webloc", "");
    // "." is the Bookmarks folder itself, so both links lead back to the folder being read; "Up"
    // below does the same from one level down.
    fs::create_directory_symlink(".", libraryRoot() / "Bookmarks/Here");
    fs::create_directory_symlink(".", libraryRoot() / "Bookmarks/Again");
    fs::create_directory_symlink("..", libraryRoot() / "Bookmarks/Maps/Up");
    fs::path deep = libraryRoot() / "Scripts/Deep";
    // Twelve folders inside "Deep" put far.py below the depth at which the menu stops reading.
    for (int level = 0; level < 12; ++level) deep /= "D";
    write(deep / "far.py", "");
    fs::create_directory_symlink(libraryRoot() / "Scripts/Deep", libraryRoot() / "Scripts/Loop");
    fs::create_directory_symlink("Loop", libraryRoot() / "Scripts/Deep/Back");
    // An ordinary script beside the deep tree, to show that the rest of the menu is still built.
    write(libraryRoot() / "Scripts/a.py", "");
    LibraryFolder& lib = setUp();
    EXPECT_EQ(outline(lib.menus().bookmarksMenu()), "Maps\n  Old\n");
    const std::string scripts = outline(lib.menus().scriptsMenu());
    EXPECT_NE(scripts.find("a #"), std::string::npos) << scripts;
    EXPECT_EQ(scripts.find("far"), std::string::npos) << "deeper than any menu goes\n" << scripts;
    EXPECT_EQ(scripts.find("Back"), std::string::npos) << scripts;
}

TEST_F(LibraryTest, NoExtensionsLeavesTheMenuEmptyAndItsItemsDisabled) {
    // Gone before the set-up, so nothing from it is installed. The formats are removed afterwards
    // instead, as the set-up itself needs one to load.
    fs::remove_all(bundle() / "Scripts");
    LibraryFolder& lib = setUp();
    fs::remove_all(system() / "Formats");
    fs::remove_all(system() / "Scripts");
    // The menu was built during the set-up and has to be made again to notice the emptied folders.
    lib.buildScriptsMenu();
    EXPECT_TRUE(lib.menus().scriptsMenu().empty());
    // These two tags depend on there being extensions; another tag, such as 1, stays enabled with
    // the menu empty.
    EXPECT_FALSE(lib.menus().validateMenuTag(8005));
    EXPECT_FALSE(lib.menus().validateMenuTag(8003));
    EXPECT_TRUE(lib.menus().validateMenuTag(1));
}

// ---- The shipped resources ----------------------------------------------------------

TEST_F(LibraryTest, SetUpWithTheShippedResources) {
    const fs::path shipped = fs::path(KL_SOURCE_DIR) / "resources";
    // Checks the pieces the set-up can't do without, and skips instead of failing where they are
    // not in the source tree.
    if (!fs::exists(shipped / "KinloreIIAppSupport/version.plist") ||
        !fs::is_directory(shipped / "KinloreIIAppSupport/Formats/Default Format.kfrmt") ||
        !fs::exists(shipped / "KLLibraryData.plist"))
        GTEST_SKIP() << "the shipped System resources are not there yet";
    // Library and application each keep a resource folder of their own, so both must be pointed at
    // the shipped one before the set-up reads from them.
    ResourceFolder::setFolder(shipped);
    AppController::setResourcesFolder(shipped);
    LibraryFolder& lib = setUp();
    EXPECT_EQ(storedFormat(), "~/.local/share/Kinlore II/System/Formats/Default Format.kfrmt");
    // Any readable version will do, so this test needn't change when the shipped number goes up.
    EXPECT_TRUE(LibraryFolder::systemVersion(system() / "version.plist"));
    EXPECT_TRUE(lib.templates().templatesByName().contains(Templates::reportTemplate));
    EXPECT_TRUE(lib.templates().templatesByName().contains(Templates::reportBodyTemplate));
    // Each template that doesn't compile adds its own failure, so one run names them all instead
    // of stopping at the first.
    for (const auto& [name, error] : lib.templates().compileAllTemplates()) ADD_FAILURE() << name << ": " << error;
    EXPECT_FALSE(lib.individualEvents().empty());
    EXPECT_FALSE(lib.familyEvents().empty());
}

}  // namespace
}  // namespace kl
