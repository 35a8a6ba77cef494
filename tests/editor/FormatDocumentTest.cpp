// Format and extension packages: where each file of a package goes, what a
// save writes back, old formats converted, safe saves, and the messages of
// packages that cannot be read. Packages are written by the tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "EditorTestSupport.h"
#include "app/AppController.h"
#include "editor/FormatDocument.h"
#include "foundation/Logger.h"
#include "script/Templates.h"

namespace kl {
namespace {

using namespace test;

constexpr const char* kFormat = FormatDocument::formatType;
constexpr const char* kPlugin = FormatDocument::pluginType;

// The content of a formatVersion.plist: one key with the version as a number.
Value version(double v) { return Value(Dictionary{{"KLFormatVersionID", v}}); }

// Writes minimal packages of both kinds and wraps reading and saving, so that a test states only
// what differs from a plain package.
class Packages : public EditorTest {
protected:
    // A format with one template and the current version.
    fs::path makeFormat(const std::string& name = "Test.kfrmt") {
        const fs::path package = scratch(name);
        writeFile(package / "INDI Record Editing.txt", "Cell static \"x\"\n");
        // From 21.5 on, reading leaves archived colours and fonts alone; with 21.4 they would be
        // converted, which only the conversion tests want.
        writeList(package / "formatVersion.plist", version(21.5));
        return package;
    }
    fs::path makePlugin(const std::string& name = "Test.kplug") {
        const fs::path package = scratch(name);
        writeFile(package / "run.py", "print('x')\n");
        // Here "main" is already a table from script file to title. The bare string form is tested
        // separately, because saving turns it into such a table.
        writeList(package / "manifest.plist", Value(Dictionary{{"main", Dictionary{{"run.py", "Run"}}}}));
        return package;
    }
    void read(FormatDocument& document, const fs::path& package, const std::string& type) {
        std::string error;
        // The assertion ends only this helper. The calling test still runs on after a failed read.
        ASSERT_TRUE(document.readFromURL(package, type, &error)) << error;
    }
    // The previous package is the folder from which a save copies what the document itself does
    // not hold, such as version control folders. Passing it by hand lets a test save to a new
    // place while copying from the old one, or from none.
    void save(FormatDocument& document, const fs::path& target, const std::optional<fs::path>& previous) {
        std::string error;
        ASSERT_TRUE(document.writeToURL(target, document.fileType(), previous, &error)) << error;
    }
    std::vector<std::string> logged_;
    void captureLog() {
        // The sink keeps a pointer to this fixture, so it must not outlive the test.
        Logger::setSink([this](const std::string& line) { logged_.push_back(line); });
    }
    void TearDown() override {
        // The sink goes first, before the fixture it points to is torn down.
        Logger::setSink({});
        EditorTest::TearDown();
    }
    bool wasLogged(const std::string& line) const {
        // Compares whole lines; part of a message does not count.
        return std::find(logged_.begin(), logged_.end(), line) != logged_.end();
    }
};

// The file name without ".txt" decides the list. "FAM Record Editing" ends in "Editing" as well,
// so the longer ending has to win over the shorter one. "Editing" alone is enough for a tag
// template, while "Record" alone is an ordinary subroutine.
TEST_F(Packages, TemplatesGoToTheListOfTheirLastWords) {
    const fs::path package = makeFormat();
    struct Case {
        const char* file;
        const char* item;
        const char* list;
    } cases[] = {{"Editing.txt", "Editing", "Tag Editing"},
                 {"FAM Record Editing.txt", "FAM Record Editing", "Record Editing"},
                 {"NOTE Editing.txt", "NOTE Editing", "Tag Editing"},
                 {"Sources.txt", "Sources", "Subroutines"},
                 {"Record.txt", "Record", "Subroutines"}};
    for (const Case& c : cases) writeFile(package / c.file, "! text\n");
    FormatDocument document;
    read(document, package, kFormat);
    for (const Case& c : cases) {
        const ItemList* list = document.listForName(c.list);
        ASSERT_TRUE(list) << c.list;
        const auto item = list->objectNamed(c.item);
        ASSERT_TRUE(item) << c.file << " not in " << c.list;
        EXPECT_EQ(item->text(), "! text\n");
        // The item takes its type from the list. That type later decides which names it may be
        // given and how its text is coloured.
        EXPECT_EQ(item->type(), list->type());
    }
}

TEST_F(Packages, ListsAreFoundByTypeAndName) {
    FormatDocument format;
    read(format, makeFormat(), kFormat);
    FormatDocument plugin;
    read(plugin, makePlugin(), kPlugin);
    struct Case {
        // One type number can stand for lists of different names: TagEditingType finds "Tag
        // Editing" in a format but "Text Files" in an extension. A nullptr means that this kind of
        // document has no list for the type. EditingFontsType and PropertyListType both lead to
        // "Properties", since the fonts are an item of that list.
        std::int32_t type;
        const char* inFormat;
        const char* inPlugin;
    } cases[] = {{RecordEditingType, "Record Editing", nullptr}, {TagEditingType, "Tag Editing", "Text Files"},
                 {SubroutinesType, "Subroutines", "Scripts"},    {DocumentationType, "Documentation", "Documentation"},
                 {WorkspaceScriptType, nullptr, nullptr},        {EditingFontsType, "Properties", nullptr},
                 {PropertyListType, "Properties", "Properties"}, {ImageType, "Images", nullptr},
                 {SearchResultsType, "Search Results", "Search Results"}, {5, nullptr, nullptr}};
    for (const Case& c : cases) {
        const ItemList* inFormat = format.listForType(c.type);
        const ItemList* inPlugin = plugin.listForType(c.type);
        // A missing list and an expected nullptr both become "-", so one comparison covers a wrong
        // name, a missing list and an unexpected one.
        EXPECT_EQ(inFormat ? inFormat->name() : "-", c.inFormat ? c.inFormat : "-") << c.type;
        EXPECT_EQ(inPlugin ? inPlugin->name() : "-", c.inPlugin ? c.inPlugin : "-") << c.type;
    }
    // The name must lead to the very list object that the root level holds in fifth place, not to
    // an equal copy. The lookup is exact about case, hence the nullptr for "images".
    EXPECT_EQ(format.listForName("Images"), format.rootLevel()[4].get());
    EXPECT_EQ(format.listForName("images"), nullptr);
    // The extension flag belongs to each list separately: the search results do not carry it even
    // inside an extension.
    EXPECT_TRUE(plugin.listForName("Scripts")->isPlugin());
    EXPECT_FALSE(plugin.listForName("Search Results")->isPlugin());
}

TEST_F(Packages, ReadingFillsInWhatTheEmptyFormatHasOnDisk) {
    const fs::path package = makeFormat();
    FormatDocument document;
    read(document, package, kFormat);
    // These files are looked for on disk, not in the document: reading alone has already added
    // them to the opened folder, before any save.
    EXPECT_TRUE(fs::exists(package / "Editing.plist"));
    EXPECT_TRUE(fs::exists(package / "_Unknown_ Editing.txt"));
    EXPECT_TRUE(document.listForName("Properties")->objectNamed("Editing Fonts"));
    // What the package had stays as it was.
    EXPECT_EQ(readFile(package / "INDI Record Editing.txt"), "Cell static \"x\"\n");
}

// Colours and fonts of an old format are archived again in today's form;
// archives that this program cannot read become the defaults.
struct ConversionCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* what;
    std::optional<double> version;  // nullopt: no formatVersion.plist
    bool converted;
};

class Conversion : public Packages, public ::testing::WithParamInterface<ConversionCase> {};

// The package holds one colour and two font entries, and the version alone decides whether reading
// touches them.
TEST_P(Conversion, DependsOnTheFormatVersion) {
    const ConversionCase& c = GetParam();
    const fs::path package = scratch("Old.kfrmt");
    writeFile(package / "INDI Record Editing.txt", "");
    if (c.version) writeList(package / "formatVersion.plist", version(*c.version));
    // Bytes that this program cannot read as an archive. They serve as a colour and as a font, to
    // show that each falls back to its own default.
    const Value foreign(Data{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2});
    // Made by today's code, so the conversion has to recognise it and keep it byte for byte.
    const Data ownFont = AppController::archive(Font{"Courier", 10, Font::Bold});
    // A font entry is an array of font, colour and underline flag, in that order. "Editing Text"
    // has only its first element, "Title Text" has all three.
    writeList(package / "Editing.plist",
              Value(Dictionary{{"Colors", Dictionary{{"Window Background", foreign}}},
                               {"Fonts", Dictionary{{"Editing Text", Array{foreign}},
                                                    {"Title Text", Array{Value(ownFont), foreign, Value(1)}}}}}));
    // The conversion runs while the package is read, so the sink must be in place before that.
    captureLog();
    FormatDocument document;
    read(document, package, kFormat);
    const ItemList& properties = *document.listForName("Properties");
    const Dictionary& colors = *properties.templateNamed("Editing Colors")->dictionary();
    const Dictionary& fonts = *properties.templateNamed("Editing Fonts")->dictionary();
    if (!c.converted) {
        // With a current version not even unreadable bytes are replaced, and no conversion is
        // logged.
        EXPECT_EQ(*colors.get("Window Background"), foreign);
        EXPECT_EQ(*fonts.get("Editing Text"), Value(Array{foreign}));
        EXPECT_FALSE(wasLogged("updated colors to keyed archiving"));
        return;
    }
    // The fallback depends on the place: an unreadable window background becomes gray, while an
    // unreadable text colour becomes black.
    EXPECT_EQ(*colors.get("Window Background"), Value(AppController::archive(Color::gray())));
    // The entry grows from one element to two: the unreadable font becomes the default font, and
    // the colour that was absent is added as black. No underline flag is made up for it.
    EXPECT_EQ(*fonts.get("Editing Text"),
              Value(Array{Value(AppController::archive(Font{})), Value(AppController::archive(Color::black()))}));
    // Our own archive survives, the unreadable colour becomes black, and
    // the underline flag stays third.
    EXPECT_EQ(*fonts.get("Title Text"),
              Value(Array{Value(ownFont), Value(AppController::archive(Color::black())), Value(1)}));
    for (const char* line : {"updated colors to keyed archiving", "updated fonts to keyed archive",
                             "NSUnarchiver error too!"})
        EXPECT_TRUE(wasLogged(line)) << line;
    // Converting on reading is not the user's change, so a document that was only opened must not
    // count as edited.
    EXPECT_FALSE(document.isDocumentEdited());
}

// 21.4 and 21.5 lie on either side of the limit. A package without a version list counts as old,
// and a version above today's is left alone like the current one.
INSTANTIATE_TEST_SUITE_P(Formats, Conversion,
                         ::testing::Values(ConversionCase{"NoVersionList", std::nullopt, true},
                                           ConversionCase{"Version21_4", 21.4, true},
                                           ConversionCase{"Version21_5", 21.5, false},
                                           ConversionCase{"NewerVersion", 30.0, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Packages, AFormatIsWrittenInTheLayoutKinloreIIReads) {
    const fs::path package = makeFormat();
    // The upper case extension must still lead to the documentation list, and the name must keep
    // its case through the save.
    writeFile(package / "Guide.HTML", "<p>caf\x8e</p>");  // Mac OS Roman e-acute
    writeList(package / "German.plist", Value(Dictionary{{"NAME", "Name"}}));
    // The last column holds the order number, as the text "10" for B and as the number 2 for A.
    // Compared as numbers, 2 comes before 10 and A moves to the front; compared as text, "10"
    // would come before "2" and B would stay first.
    writeList(package / "Editing.plist",
              Value(Dictionary{{"Variables", Array{Value(Array{"B", "#b", "Number", "2", "10"}),
                                                   Value(Array{"A", "#a", "Number", "1", Value(2)})}}}));
    FormatDocument document;
    read(document, package, kFormat);
    const auto guide = document.listForName("Documentation")->objectNamed("Guide.HTML");
    ASSERT_TRUE(guide);
    // In memory the text is UTF-8: the single byte 8e has become the two bytes c3 a9. The save
    // below has to turn them back into the one byte.
    EXPECT_EQ(guide->text(), "<p>caf\xc3\xa9</p>");
    const fs::path copy = scratch("Copy.kfrmt");
    save(document, copy, package);
    EXPECT_EQ(readFile(copy / "Guide.HTML"), "<p>caf\x8e</p>");
    EXPECT_EQ(readFile(copy / "INDI Record Editing.txt"), "Cell static \"x\"\n");
    EXPECT_EQ(readList(copy / "German.plist"), (Dictionary{{"NAME", "Name"}}));
    EXPECT_EQ(readList(copy / "formatVersion.plist"), (Dictionary{{"KLFormatVersionID", 21.5}}));
    // Rows in the order of their order numbers, whether number or text.
    const Dictionary editing = readList(copy / "Editing.plist");
    const Value* rows = editing.get("Variables");
    // Has to stop the test here, because the next line indexes the rows without a check.
    ASSERT_TRUE(rows && rows->array() && rows->array()->size() == 2);
    EXPECT_EQ((*rows->array())[0].array()->front(), Value("A"));
    // The format has no images, so the save makes no empty folder for them.
    EXPECT_FALSE(fs::exists(copy / "images"));
}

TEST_F(Packages, AnEmptyVariablesTableWritesNoVariables) {
    const fs::path package = makeFormat();
    // The list has colours but neither variables nor fonts.
    writeList(package / "Editing.plist", Value(Dictionary{{"Colors", Dictionary{}}}));
    FormatDocument document;
    read(document, package, kFormat);
    // The item is there even though the package has no variables; only its value is null. The save
    // must then leave the key out rather than write a null, which a property list cannot hold.
    EXPECT_TRUE(document.listForName("Properties")->templateNamed("Editing Properties")->isNull());
    save(document, package, package);
    const Dictionary editing = readList(package / "Editing.plist");
    EXPECT_FALSE(editing.contains("Variables"));
    EXPECT_TRUE(editing.contains("Colors"));
    // The package's list had no fonts. Reading supplied them, so the save writes them too.
    EXPECT_TRUE(editing.contains("Fonts"));
}

// The folders are copied from disk at each save, not kept in the document. The same document
// therefore writes them when given the previous package and leaves them out when given none.
TEST_F(Packages, VersionControlFoldersComeFromThePreviousPackageOnly) {
    const fs::path package = makeFormat();
    writeFile(package / ".svn/entries", "svn");
    writeFile(package / "CVS/Root", "cvs");
    FormatDocument document;
    read(document, package, kFormat);
    const fs::path saved = scratch("Saved.kfrmt");
    save(document, saved, package);
    EXPECT_EQ(readFile(saved / ".svn/entries"), "svn");
    EXPECT_EQ(readFile(saved / "CVS/Root"), "cvs");
    // A document never saved has no previous package to copy from.
    const fs::path fresh = scratch("Fresh.kfrmt");
    // Same document as before, now without a previous package.
    save(document, fresh, std::nullopt);
    EXPECT_FALSE(fs::exists(fresh / ".svn"));
    EXPECT_FALSE(fs::exists(fresh / "CVS"));
}

// A format's templates lie at the top of the package. What the program does not recognise there is
// remembered by name, a folder as one entry with all it holds, and copied on each save.
TEST_F(Packages, EntriesKinloreIIDoesNotReadAreCarriedIntoEverySave) {
    const fs::path package = makeFormat();
    writeFile(package / "README.md", "notes");
    writeFile(package / "drafts/Old Editing.txt", "draft");
    writeFile(package / ".DS_Store", "junk");
    FormatDocument document;
    read(document, package, kFormat);
    // "drafts" appears once and its file not at all. ".DS_Store" is missing because it is dropped
    // on purpose, not carried.
    EXPECT_EQ(document.carriedFormatFiles(), (std::vector<std::string>{"README.md", "drafts"}));
    // The file's name fits a tag template, but it lies in a subfolder, which is not searched for
    // templates.
    EXPECT_FALSE(document.listForName("Tag Editing")->objectNamed("Old Editing"));
    std::string error;
    // Saved twice because the second save copies from the folder the first one wrote. An entry
    // that the first save lost would be gone for good after it.
    ASSERT_TRUE(document.saveToURL(package, &error)) << error;
    ASSERT_TRUE(document.saveToURL(package, &error)) << error;
    EXPECT_EQ(readFile(package / "README.md"), "notes");
    EXPECT_EQ(readFile(package / "drafts/Old Editing.txt"), "draft");
    // The file was in the folder that was saved over, so saving must not leave leftovers of the
    // old package in place.
    EXPECT_FALSE(fs::exists(package / ".DS_Store"));
}

TEST_F(Packages, AFailedSaveLeavesTheOldPackageAsItWas) {
    const fs::path package = makeFormat();
    writeFile(package / ".svn/entries", "svn");
    FormatDocument document;
    read(document, package, kFormat);
    std::string error;
    // A good save first, so that the snapshot shows a package as a save leaves it and the failing
    // save starts from there.
    ASSERT_TRUE(document.saveToURL(package, &error)) << error;
    const auto before = folderContents(package);

    // Templates are written before this list, which cannot be written.
    document.listForName("Record Editing")->objectNamed("INDI Record Editing")->setTemplateObject(Value("changed"));
    // A property list has no null. The list can be added to the document, but writing it fails
    // with a message that names the file and the key.
    document.listForName("Properties")->addTemplate(Value(Dictionary{{"bad", Value()}}), "Broken");
    // The action does nothing; it only gives the undo manager something to lose, so that the test
    // can tell whether a save cleared the history.
    document.undoManager().registerUndo(&document, [] {});
    EXPECT_FALSE(document.saveToURL(package, &error));
    EXPECT_EQ(error,
              "Could not save a template \"Broken.plist\": A null value cannot be written to a property list at "
              "\"bad\".");
    // The snapshot includes the .svn folder and the template changed above: neither may differ,
    // although that template was written before the failure.
    EXPECT_EQ(folderContents(package), before);
    // No half-written or set-aside folder may stay beside the package.
    EXPECT_EQ(entryNames(scratch_), (std::vector<std::string>{"Test.kfrmt"}));
    // After a failed save the changes are still unsaved, so the user must be able to undo them.
    // Only the successful save below clears the history.
    EXPECT_TRUE(document.undoManager().canUndo());

    // Once the bad list is gone, the same document saves to the same place: the failure has not
    // left it in a state that blocks later saves.
    document.listForName("Properties")->deleteTemplate(document.listForName("Properties")->objectNamed("Broken"));
    ASSERT_TRUE(document.saveToURL(package, &error)) << error;
    EXPECT_EQ(readFile(package / "INDI Record Editing.txt"), "changed");
    EXPECT_FALSE(document.undoManager().canUndo());
}

TEST_F(Packages, AnExtensionCarriesItsOtherFilesAndWritesItsManifest) {
    const fs::path package = makePlugin();
    writeFile(package / "lib/helpers/util.py", "x = 1\n");
    writeFile(package / "icon.png", "png");
    writeFile(package / ".DS_Store", "junk");
    writeFile(package / "notes.TXT", "n");
    writeFile(package / "Guide.HTML", "<p>");
    // Replaces the manifest from makePlugin by one whose "main" is a bare script name instead of a
    // table.
    writeList(package / "manifest.plist",
              Value(Dictionary{{"main", "run.py"}, {"menu command", "Tally"}, {"minimum version", "2.0"}}));
    FormatDocument document;
    read(document, package, kPlugin);
    const ItemList& properties = *document.listForName("Properties");
    // The table maps each carried entry to its new name, where an empty text keeps the old one. A
    // folder is one entry whatever it holds, and ".DS_Store" is left out as in a format.
    EXPECT_EQ(*properties.templateNamed("other files"), Value(Dictionary{{"icon.png", ""}, {"lib", ""}}));
    // The manifest says nothing of these choices, yet the item exists with an empty table, which
    // the save writes as "main SD".
    EXPECT_EQ(*properties.templateNamed("main choices SD"), Value(Dictionary{}));
    EXPECT_TRUE(document.listForName("Text Files")->objectNamed("notes.TXT"));
    EXPECT_EQ(document.listForName("Scripts")->objectNamed("run.py")->type(), SubroutinesType);

    const fs::path copy = scratch("Copy.kplug");
    save(document, copy, package);
    EXPECT_EQ(readFile(copy / "lib/helpers/util.py"), "x = 1\n");
    EXPECT_EQ(readFile(copy / "icon.png"), "png");
    EXPECT_EQ(readFile(copy / "Guide.HTML"), "<p>");
    EXPECT_EQ(readFile(copy / "notes.TXT"), "n");
    EXPECT_FALSE(fs::exists(copy / ".DS_Store"));
    // The table of other files exists only in the document. It steers the copying and is not
    // itself written as a list.
    EXPECT_FALSE(fs::exists(copy / "other files.plist"));
    // A lone script name becomes the one-entry table Kinlore II runs
    // without asking, keyed by the script's file.
    EXPECT_EQ(readList(copy / "manifest.plist"),
              (Dictionary{{"menu command", "Tally"},
                          {"minimum version", "2.0"},
                          {"main", Dictionary{{"run.py", "run.py"}}},
                          {"main SD", Dictionary{}}}));
}

// Renaming takes effect when the save copies the files: the entry is read under its old name and
// written under the new one.
TEST_F(Packages, OtherFilesAreCopiedUnderTheirNewNames) {
    const fs::path package = makePlugin();
    writeFile(package / "data.bin", "data");
    writeFile(package / "gone.bin", "x");
    FormatDocument document;
    read(document, package, kPlugin);
    // The file disappears after reading but stays in the table. The save has to skip it and still
    // succeed.
    fs::remove(package / "gone.bin");
    ItemList& properties = *document.listForName("Properties");
    properties.objectNamed("other files")
        ->setTemplateObject(Value(Dictionary{{"data.bin", "renamed.bin"}, {"gone.bin", ""}}));
    const fs::path copy = scratch("Copy.kplug");
    save(document, copy, package);
    EXPECT_EQ(readFile(copy / "renamed.bin"), "data");
    EXPECT_FALSE(fs::exists(copy / "data.bin"));
    EXPECT_FALSE(fs::exists(copy / "gone.bin"));
}

// The names of other files come from the package and from typing; none
// may reach past the package, on reading or on saving.
TEST_F(Packages, OtherFilesNeverLeaveThePackage) {
    const fs::path package = makePlugin();
    const fs::path outside = scratch("outside");
    writeFile(outside / "secret", "secret");
    writeFile(package / "data.bin", "data");
    writeFile(package / "kept.bin", "kept");
    // The link lies inside the package, but following it would bring a file from outside into the
    // copy.
    fs::create_symlink(outside / "secret", package / "linked.bin");
    // A list claiming to be the table is only one more carried file.
    writeList(package / "other files.plist",
              Value(Dictionary{{"/etc/hostname", ""}, {"../outside/secret", "stolen"}, {"data.bin", "/tmp/x"}}));
    FormatDocument document;
    read(document, package, kPlugin);
    ItemList& properties = *document.listForName("Properties");
    // The table is built from the entries found in the folder, so the names claimed inside "other
    // files.plist" have no effect. The link is still listed here; it is held back only when
    // saving.
    EXPECT_EQ(*properties.templateNamed("other files"),
              Value(Dictionary{{"data.bin", ""}, {"kept.bin", ""}, {"linked.bin", ""}, {"other files.plist", ""}}));

    // Nothing may create this folder. An absolute new name below it would do so if the save used
    // it as it stands.
    const fs::path made = scratch_ / "made-outside";
    // Stands for names typed by the user. The first two entries have sources outside the package,
    // the third is the link, the next two have targets outside, and the last is harmless.
    properties.objectNamed("other files")
        ->setTemplateObject(Value(Dictionary{{"/etc/hostname", ""},
                                             {"../outside/secret", "stolen"},
                                             {"linked.bin", ""},
                                             {"data.bin", made.string() + "/sub/data.bin"},
                                             {"kept.bin", "../../escaped.bin"},
                                             {"other files.plist", ""}}));
    const fs::path copy = scratch("Copy.kplug");
    // Entries that lead outside do not make the save fail. A bad source is left out; a bad target
    // falls back to the old name, so the user's own file is not lost.
    save(document, copy, package);
    // Hostile new names keep the file's own name inside the package.
    EXPECT_EQ(readFile(copy / "data.bin"), "data");
    EXPECT_EQ(readFile(copy / "kept.bin"), "kept");
    EXPECT_TRUE(fs::exists(copy / "other files.plist"));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(scratch_ / "escaped.bin"));
    // From Copy.kplug, "../../escaped.bin" leads to the folder above the scratch folder. The check
    // before covers a path that climbs one level less.
    EXPECT_FALSE(fs::exists(scratch_.parent_path() / "escaped.bin"));
    EXPECT_FALSE(fs::exists(copy / "stolen"));
    EXPECT_FALSE(fs::exists(copy / "etc"));
    // Looks at the link itself. A plain exists follows links and would miss one whose target is
    // gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "linked.bin")));
    EXPECT_EQ(readFile(outside / "secret"), "secret");
}

struct BadPackageCase {
    const char* what;
    const char* type;
    const char* file;  // written into the package; nullptr: none
    // A string rather than a pointer, so that it can hold bytes that are not valid text.
    std::string bytes;
    // Only the beginning of the expected message; the program may add details after it.
    const char* message;
};

class BadPackages : public Packages, public ::testing::WithParamInterface<BadPackageCase> {};

TEST_P(BadPackages, AreRefusedWithTheirReason) {
    const BadPackageCase& c = GetParam();
    const fs::path package = scratch("Bad.pkg");
    // The folder is made even when the case writes no file, so the first two cases meet a package
    // that exists but is empty.
    fs::create_directories(package);
    if (c.file) writeFile(package / c.file, c.bytes);
    FormatDocument document;
    std::string error;
    EXPECT_FALSE(document.readFromURL(package, c.type, &error));
    EXPECT_TRUE(error.starts_with(c.message)) << error;
    // A refused package must not leave a half-filled document behind.
    EXPECT_TRUE(document.rootLevel().empty());
}

// A package is anybody's. A template that links to a file of the user's
// was read and saved into the package; one that links to /dev/zero or is a
// pipe never ended, and one of gigabytes was read whole. Each is refused,
// naming the file.
TEST_F(Packages, TemplatesThatAreNoPlainFileInsideAreRefusedByName) {
    const fs::path outside = scratch("outside");
    writeFile(outside / "secret", "secret");
    struct Case {
        const char* what;
        // Creates the faulty template at the path it is given, which must still be free: making a
        // link or a pipe fails where a file exists.
        std::function<void(const fs::path&)> make;
        const char* says;
    } const cases[] = {
        {"a link out", [&](const fs::path& file) { fs::create_symlink(outside / "secret", file); }, "leads out of"},
        {"a link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, "leads out of"},
        {"a pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
        {"too large",
         [](const fs::path& file) {
             writeFile(file, "x");
             // Lengthens the one-byte file to one byte over the limit, the smallest size that must
             // be refused.
             fs::resize_file(file, Templates::maxTemplateBytes + 1);
         },
         "too large"},
    };
    for (const Case& c : cases) {
        const fs::path package = makeFormat();
        const fs::path file = package / "NOTE Editing.txt";
        // Does nothing when the file is absent, which is no error.
        fs::remove(file);
        c.make(file);
        FormatDocument document;
        std::string error;
        EXPECT_FALSE(document.readFromURL(package, kFormat, &error)) << c.what;
        EXPECT_TRUE(error.starts_with("Error reading a template in a format file. ")) << c.what << ": " << error;
        // The user has to learn which file to look at, so the message must hold the file's name as
        // well as the reason.
        EXPECT_NE(error.find("NOTE Editing.txt"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // Each round builds the package under the same name, so the faulty file has to go before
        // the next one.
        fs::remove_all(package);
    }
}

// Templates and scripts must be UTF-8, unlike the documentation pages. "caf\xe9" ends in the first
// byte of a longer sequence that never comes, and \xff occurs nowhere in UTF-8. A well-formed list
// with an array at the top gets the same message as a damaged one, since a dictionary is required.
INSTANTIATE_TEST_SUITE_P(
    Reading, BadPackages,
    ::testing::Values(
        BadPackageCase{"EmptyFormat", kFormat, nullptr, "", "The format file is missing or empty."},
        BadPackageCase{"EmptyPlugin", kPlugin, nullptr, "", "The plug in file is missing or empty."},
        BadPackageCase{"TemplateNotUTF8", kFormat, "NOTE Editing.txt", "caf\xe9",
                       "Error reading a template in a format file."},
        BadPackageCase{"FormatListDamaged", kFormat, "English.plist", "<plist><dict><key>",
                       "Error reading a property list in a format file."},
        BadPackageCase{"FormatListNoDictionary", kFormat, "English.plist",
                       "<plist version=\"1.0\"><array/></plist>",
                       "Error reading a property list in a format file."},
        BadPackageCase{"ScriptNotUTF8", kPlugin, "run.py", "\xff\xfe", "Error reading a script or text file in an extension."},
        BadPackageCase{"ManifestDamaged", kPlugin, "manifest.plist", "not a list",
                       "Error reading a property list in an extension file."}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Packages, APathThatIsNoPackageIsMissing) {
    writeFile(scratch("file.kfrmt"), "x");
    // A plain file in the place of the folder gets the same message as a path where nothing is.
    for (const fs::path& path : {scratch("absent.kfrmt"), scratch("file.kfrmt")}) {
        FormatDocument document;
        std::string error;
        EXPECT_FALSE(document.readFromURL(path, kFormat, &error));
        EXPECT_EQ(error, "The format file is missing or empty.");
    }
    FormatDocument document;
    // An unknown type is refused even for a good package, and a caller that wants no message may
    // pass a null pointer.
    EXPECT_FALSE(document.readFromURL(makeFormat(), "Kinlore Database", nullptr));
}

TEST_F(Packages, NewDocumentsStartFromTheEmptyPackages) {
    FormatDocument format;
    std::string error;
    ASSERT_TRUE(format.initWithType(kFormat, &error)) << error;
    // A new document has no place on disk, although its contents were read from a shipped package.
    // Otherwise a plain save could write into the resources.
    EXPECT_FALSE(format.fileURL());
    EXPECT_TRUE(format.listForName("Record Editing")->objectNamed("_Unknown_ Record Editing"));
    EXPECT_TRUE(format.listForName("Documentation")->objectNamed("helpType.css"));
    const fs::path saved = scratch("New.kfrmt");
    ASSERT_TRUE(format.saveToURL(saved, &error)) << error;
    // Saving gives the document its place. Later saves use that folder as their previous package.
    EXPECT_EQ(format.fileURL(), saved);
    EXPECT_TRUE(fs::exists(saved / "Editing.plist"));

    FormatDocument plugin;
    ASSERT_TRUE(plugin.initWithType(kPlugin, &error)) << error;
    EXPECT_TRUE(plugin.listForName("Properties")->objectNamed("manifest"));
    ASSERT_TRUE(plugin.saveToURL(scratch("New.kplug"), &error)) << error;
    EXPECT_TRUE(fs::exists(scratch("New.kplug/manifest.plist")));
}

TEST_F(Packages, TheHelpStyleSheetIsKeptUpToDate) {
    const fs::path package = makeFormat();
    writeFile(package / "helpType.css", "old");
    FormatDocument document;
    read(document, package, kFormat);
    // The name is given without extension and picks a shipped style sheet. The sheet's text
    // differs from the old one, so the document counts as edited.
    document.replaceHelpType("helpType");
    const auto sheet = document.listForName("Documentation")->objectNamed("helpType.css");
    EXPECT_EQ(sheet->text(), readFile(shippedResources() / "KinloreEditor/helpType.css"));
    EXPECT_TRUE(document.isDocumentEdited());
    // Saving with the option puts the other style sheet in.
    document.setVirtualOption(true);
    save(document, package, package);
    // The content changes but not the name: the other sheet is also stored as helpType.css, the
    // name the item has in the list.
    EXPECT_EQ(readFile(package / "helpType.css"), readFile(shippedResources() / "KinloreEditor/helpAS.css"));
}

}  // namespace
}  // namespace kl
