// Loading interface formats and compiling their templates against the
// template command set, with small formats written by each test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "support/ScratchPath.h"
#include "foundation/Exception.h"
#include "foundation/PropertyList.h"
#include "foundation/ResourceFolder.h"
#include "script/CustomExpression.h"
#include "script/TemplateCommandSet.h"
#include "script/Templates.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Records what a format load asks of the library folder.
class RecordingLibrary : public TemplatesDelegate {
public:
    Texts calls;
    // Files for which createEditingStrings answers true. The load goes by that answer, not by
    // whether the file exists.
    std::set<std::string> readableLanguages{"English.plist"};
    Texts alerts;
    // Makes the preferences step throw before it is recorded, which ends a load partway.
    bool failPrefs = false;
    void saveCurrentFormat() override { calls.push_back("save"); }
    void createEditingPreferences(const fs::path& list) override {
        if (failPrefs) raise(exception_names::FileReadError, "The format file is missing editing preferences.");
        calls.push_back("prefs " + list.filename().string());
    }
    bool createEditingStrings(const fs::path& list) override {
        calls.push_back("strings " + list.filename().string());
        return readableLanguages.contains(list.filename().string());
    }
    void createIndiFamEvents(const fs::path& list, const std::string& type) override {
        calls.push_back("events " + type + " " + list.filename().string());
    }
    void checkCurrentFormat() override { calls.push_back("check"); }
    void infoAlert(const std::string& message, const std::string& information) override {
        alerts.push_back(message + " | " + information);
    }
};

// Gives each test its own scratch tree: the format package, a resources folder and a config folder
// for the preferences. Nothing is loaded until a test calls loaded() or loadError(), so files are
// written first.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::scratchPath("kl-formats");
        // Clears what an interrupted run may have left, since a stray file would count as part of
        // the format.
        fs::remove_all(root_);
        fs::create_directories(format());
        fs::create_directories(root_ / "resources");
        fs::create_directories(root_ / "config");
        // The resource folder is global to the process, so the old one is kept here and put back
        // in TearDown.
        savedResources_ = ResourceFolder::folder();
        ResourceFolder::setFolder(root_ / "resources");
        defaults_ = std::make_unique<UserDefaults>("Kinlore II", root_ / "config");
        // An empty file is enough, but it must exist: without it every load is refused.
        write("Editing.plist", "");
    }
    void TearDown() override {
        // The preferences go before the config folder they were opened on is removed.
        defaults_.reset();
        ResourceFolder::setFolder(savedResources_);
        fs::remove_all(root_);
    }
    fs::path format() const { return root_ / "Test.kfrmt"; }
    // An empty folder argument means the format package itself.
    void write(const std::string& name, const std::string& text, const fs::path& folder = {}) const {
        std::ofstream(folder.empty() ? format() / name : folder / name) << text;
    }
    void writeList(const std::string& name, const Dictionary& list) const {
        ASSERT_TRUE(PropertyList::writeFile(Value(list), format() / name));
    }
    // Reads the format again at every call and returns the same member, so a reference taken
    // earlier sees the newly loaded state.
    Templates& loaded() {
        templates_.readFormatAtPath(format().string());
        return templates_;
    }
    // Turns the outcome into one text, "name: message" for an exception or "loaded", so that
    // tables can compare it.
    std::string loadError() {
        try {
            templates_.readFormatAtPath(format().string());
        } catch (const NamedException& e) {
            return e.name() + ": " + e.message();
        }
        return "loaded";
    }

    fs::path root_;
    fs::path savedResources_;
    std::unique_ptr<UserDefaults> defaults_;
    // Declared before templates_, which keeps its address, and so destroyed after it.
    RecordingLibrary library_;
    Templates templates_{&library_, nullptr};

    // Call this before loaded(): it replaces the whole Templates object and with it anything
    // already loaded. Without it there are no preferences, as the pointer is null.
    void useDefaults() { templates_ = Templates(&library_, defaults_.get()); }
};

// The words of a compiled template: handler names and, for each command,
// its arguments' source texts.
Texts shape(const CompiledCommands& commands) {
    // Each command becomes one line, so a whole template can be compared as a list of strings.
    Texts out;
    for (const Command& command : commands) {
        std::string line = command[0].toString();
        // Element 0 is the handler name and element 1 is left out, so the words start at 2. An
        // assignment has an empty element 0, and its line therefore begins with a space, as in "
        // #a {=} {1+2}".
        for (std::size_t i = 2; i < command.size(); ++i) {
            // Braces mark the compiled expressions, which tells them from elements kept as plain
            // words, such as the == between {#a} and {1}.
            if (auto e = command[i].objectAs<CustomExpression>())
                line += " {" + e->string() + "}";
            else
                line += " " + command[i].toString();
        }
        out.push_back(line);
    }
    return out;
}

// ---- The command table --------------------------------------------------

TEST(TemplateCommandSet, HoldsEveryCommandOnceWithItsHandlerName) {
    // A set, so the count below is of distinct handler names: two words that shared a handler
    // would make it fall short of 108.
    std::set<std::string> handlers;
    for (const auto& info : TemplateCommandSet::commands()) {
        handlers.insert(TemplateCommandSet::handlerName(info.word));
        EXPECT_EQ(TemplateCommandSet::handlerName(info.word), std::string("do") + info.word + ":");
    }
    EXPECT_EQ(handlers.size(), 108u);
    EXPECT_EQ(TemplateCommandSet::cellKinds().size(), 21u);
}

TEST(TemplateCommandSet, MatchesWordsInAnyCase) {
    // The last entries are not template commands. In compiled output load is replaced by the
    // commands of its module, and sub stays as plain words without a handler.
    struct Case {
        const char* word;
        bool known;
    } cases[] = {{"VMOVETO", true}, {"vmoveto", true}, {"VmoveTo", true}, {"cell", true},
                 {"Repeatwith", true}, {"load", false}, {"sub", false}, {"", false}, {"do", false}};
    for (const Case& c : cases) EXPECT_EQ(TemplateCommandSet::isCommand(c.word), c.known) << c.word;
    EXPECT_TRUE(TemplateCommandSet::isCellKind("EditValue"));
    EXPECT_FALSE(TemplateCommandSet::isCellKind("editvalues"));
    TemplateCommandSet::Group group;
    // Takes the handler name, not the word. The ASSERT matters because group is uninitialised
    // until the call succeeds.
    ASSERT_TRUE(TemplateCommandSet::groupOf("doPalfilloval:", group));
    EXPECT_EQ(group, TemplateCommandSet::Group::PaletteDrawing);
}

// ---- Compiling ----------------------------------------------------------

struct CompileCase {
    const char* name;
    const char* source;
    // One string for each compiled command, in the notation of shape().
    Texts shape;
};

class Compiling : public FormatTest, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(Compiling, MakesHandlerCommands) {
    // A tag template is found under its name followed by " Editing.txt", so asking for "T" reads
    // this file.
    write("T Editing.txt", GetParam().source);
    // Written for every case, though only LoadedModule loads it; the other shapes show that its
    // mere presence adds nothing.
    write("Mod.txt", "sub modsub #a\nendsub\n");
    auto compiled = loaded().getTemplate("T", Templates::TagTemplate, std::nullopt, false, "");
    ASSERT_TRUE(compiled);
    EXPECT_EQ(shape(*compiled), GetParam().shape);
}

// Handler names keep one capital, whatever the source used: newLine gives doNewline:. A set is
// split into one command for each property and value, so Font Helvetica FontSize 12 makes two, and
// a property left without a value is dropped. A call to a known subroutine becomes doGosub: with
// the name as first argument, in each of its three spellings. An else if is compiled as another
// doIf:.
INSTANTIATE_TEST_SUITE_P(Rules, Compiling, ::testing::Values(
    CompileCase{"WordsInAnyCase", "CELL Label \"Born\"\nnewLine", {"doCell: {Label} {\"Born\"}", "doNewline:"}},
    CompileCase{"SetSplitsIntoPairs", "cell static\nset Font Helvetica FontSize 12",
                {"doCell: {static}", "doFont: {Helvetica}", "doFontsize: {12}"}},
    CompileCase{"SetWithOnePropertyAloneIsDropped", "set Font\nnewline", {"doNewline:"}},
    CompileCase{"SetTrailingPropertyIgnored", "set Width 10 Height", {"doWidth: {10}"}},
    CompileCase{"Assignment", "#a = 1+2", {" #a {=} {1+2}"}},
    CompileCase{"SubroutineWord", "sub mine #a\nnewline\nendsub\nmine 3",
                {"sub mine #a", "doNewline:", "endsub", "doGosub: {mine} {3}"}},
    CompileCase{"SubroutineWithParentheses", "sub mysub #a #b\nendsub\nmysub(1,2)",
                {"sub mysub #a #b", "endsub", "doGosub: {mysub} {1} {2}"}},
    CompileCase{"GosubWord", "sub s\nendsub\ngosub s", {"sub s", "endsub", "doGosub: {s}"}},
    CompileCase{"LoadedModule", "load Mod\nmodsub 1", {"sub modsub #a", "endsub", "doGosub: {modsub} {1}"}},
    CompileCase{"ConditionKeepsOperators", "if #a == 1 && #b\nelse if #c\nendif",
                {"doIf: {#a} == {1} && {#b}", "doIf: {#c}", "endif"}},
    CompileCase{"RepeatFamily", "repeat #i 1 3\nendrepeat\nrepeatwith #s from @NAME\nendrepeat",
                {"doRepeat: {#i} {1} {3}", "doEndrepeat:", "doRepeatwith: {#s} {from} {@NAME}", "doEndrepeat:"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    const char* source;
    const char* message;
};

class CompileFailure : public FormatTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CompileFailure, RaisesATemplateError) {
    write("T Editing.txt", GetParam().source);
    // Loading succeeds although the source is bad, because templates are compiled only when asked
    // for. Outside the try, a load error would not pass for the expected one.
    loaded();
    try {
        templates_.getTemplate("T", Templates::TagTemplate, std::nullopt, false, "");
        // ADD_FAILURE does not leave the test, so the check after the try still runs.
        ADD_FAILURE() << "compiled";
    } catch (const NamedException& e) {
        EXPECT_EQ(e.name(), "KLCustomEditError");
        EXPECT_EQ(e.message(), GetParam().message);
    }
    // A failed compile must leave nothing behind that a later request could take for a finished
    // template.
    EXPECT_FALSE(templates_.isCompiled("T Editing.txt"));
}

// A bad command is quoted in full together with the template's file name. A module that is not
// found stops the work at the preamble, so that message names the module and quotes no command.
INSTANTIATE_TEST_SUITE_P(Messages, CompileFailure, ::testing::Values(
    ErrorCase{"UnknownSetProperty", "set Font X Colour red",
              "Unrecognized property option in set command (command 'set Font X Colour red' in template 'T Editing.txt')"},
    ErrorCase{"UnknownWord", "newline\nfrobnicate 1 2",
              "Unrecognized command (command 'frobnicate 1 2' in template 'T Editing.txt')"},
    ErrorCase{"ParserError", "endif", "endif without matching if command: (command 'endif' in template 'T Editing.txt')"},
    ErrorCase{"MissingModule", "load Nowhere\nnewline",
              "Could not load preamble data in template 'T Editing.txt': Load subroutines in 'Nowhere' not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormatTest, BadExpressionNamesItsCommand) {
    // The parenthesis is never closed, so the expression cannot be parsed.
    write("T Editing.txt", "width (1+");
    loaded();
    try {
        templates_.getTemplate("T", Templates::TagTemplate, std::nullopt, false, "");
        ADD_FAILURE() << "compiled";
    } catch (const NamedException& e) {
        // Only the tail is compared: it shows that the expression's error was wrapped with the
        // place it came from, whatever its own wording is.
        EXPECT_NE(e.message().find("in template 'T Editing.txt')"), std::string::npos) << e.message();
    }
}

TEST_F(FormatTest, CompileAllReportsEachFailingTemplate) {
    write("Good Editing.txt", "newline");
    write("Bad Editing.txt", "frobnicate");
    write("Module.txt", "sub m\nendsub");
    // Failures come back as pairs of file name and message instead of being thrown, so one bad
    // template does not keep the others from being compiled.
    auto failures = loaded().compileAllTemplates();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "Bad Editing.txt");
    EXPECT_EQ(failures[0].second, "Unrecognized command (command 'frobnicate' in template 'Bad Editing.txt')");
    EXPECT_TRUE(templates_.isCompiled("Good Editing.txt"));
    // getTemplate pushes names on this stack, so compiling everything must leave it as empty as it
    // was.
    EXPECT_TRUE(templates_.templateStack().empty());
}

// ---- Finding templates ----------------------------------------------------

TEST_F(FormatTest, FindsTemplatesWithTheirFallbacks) {
    write("INDI Record Editing.txt", "newline");
    write("_Unknown_ Record Editing.txt", "tab");
    write("NAME Editing.txt", "hskip 5");
    // Named as a pane template for the tag, to show further down that the tag lookup passes it by.
    write("NAME_Extra Record Editing.txt", "hskip 9");
    Templates& t = loaded();

    // There is no record template for the Events pane, so the lookup falls back to the plain INDI
    // one, and the stack holds the name of the file really used.
    auto pane = t.getTemplate("INDI", Templates::RecordTemplate, std::string("Events"), false, "");
    ASSERT_TRUE(pane);
    EXPECT_EQ(t.templateStack(), Texts{"INDI Record Editing.txt"});
    EXPECT_EQ(shape(*pane), Texts{"doNewline:"});
    // Compares the pointers: the second request returns the same compiled commands, not an equal
    // copy.
    EXPECT_EQ(t.getTemplate("INDI", 0, std::nullopt, false, ""), pane) << "compiled once, shared";

    // Empties the stack, so the INDI entries of the requests above are gone from the next
    // comparison.
    t.startStack();
    EXPECT_TRUE(t.getTemplate("_Unknown_", 0, std::nullopt, false, ""));
    // A missing record template gives null. The _Unknown_ template is not put in its place, though
    // it exists here: the caller has to ask for it by name.
    EXPECT_FALSE(t.getTemplate("FAM", 0, std::nullopt, false, ""));
    // The name that was not found is on the stack as well, so a caller that gets null still has an
    // entry there.
    EXPECT_EQ(t.templateStack(), (Texts{"_Unknown_ Record Editing.txt", "FAM Record Editing.txt"}));
    auto tag = t.getTemplate("NAME", Templates::TagTemplate, std::string("Extra"), false, "");
    ASSERT_TRUE(tag);
    EXPECT_EQ(shape(*tag), Texts{"doHskip: {5}"}) << "a tag template is never looked up by pane";
    // A template type that is not known gives null and does not throw.
    EXPECT_FALSE(t.getTemplate("NAME", 7, std::nullopt, false, ""));
}

TEST_F(FormatTest, KeepsTheTagStack) {
    write("A Editing.txt", "newline");
    Templates& t = loaded();
    // The fourth argument decides whether the tag is pushed. The template is pushed either way, so
    // these three calls leave three templates but only the tags BIRT and DATE.
    t.getTemplate("A", 1, std::nullopt, true, "BIRT");
    t.getTemplate("A", 1, std::nullopt, true, "DATE");
    t.getTemplate("A", 1, std::nullopt, false, "IGNORED");
    EXPECT_EQ(t.currentTagPath(), "BIRT DATE");
    // The parent is the tag before the last one; with a single tag left it is empty.
    EXPECT_EQ(t.parentTag(), "BIRT");
    // Calls to removeLastTemplate must mirror the pushes: false takes off a template alone, true
    // takes a tag with it. After both, one template and the tag BIRT remain.
    t.removeLastTemplate(false);
    t.removeLastTemplate(true);
    EXPECT_EQ(t.currentTagPath(), "BIRT");
    EXPECT_EQ(t.parentTag(), "");
    EXPECT_EQ(t.currentTemplate(), std::optional<std::string>("A Editing.txt"));
}

TEST_F(FormatTest, TemplateUsingItselfIsStoppedAtTheNestingCap) {
    // Compiling does not follow the use command, so the loop below has to make the repeated
    // requests itself.
    write("Loop Editing.txt", "use Loop");
    Templates& t = loaded();
    try {
        // What the pane builder's Use does for a template that uses itself.
        for (std::size_t i = 0; i <= Templates::maxTemplateNesting; ++i)
            ASSERT_TRUE(t.getTemplate("Loop", 1, std::nullopt, false, ""));
        // Reached only if all maxTemplateNesting + 1 requests succeed; the last of them has to
        // throw.
        ADD_FAILURE() << "no cap";
    } catch (const NamedException& e) {
        EXPECT_EQ(e.name(), "KLCustomEditError");
        EXPECT_EQ(e.message(),
                  "Templates nested too deeply (a template that uses itself?) (command 'Loop Editing.txt' in "
                  "template 'Loop Editing.txt')");
    }
    // The refused request is not pushed, so the stack holds exactly the permitted number.
    EXPECT_EQ(t.templateStack().size(), Templates::maxTemplateNesting);
}

TEST_F(FormatTest, EditedTemplateIsCompiledAgainOnlyAfterALoad) {
    write("A Editing.txt", "newline");
    Templates& t = loaded();
    auto first = t.getTemplate("A", 1, std::nullopt, false, "");
    write("A Editing.txt", "tab");
    // The file now says tab, but the compiled commands are kept and the file is not looked at
    // again.
    EXPECT_EQ(shape(*t.getTemplate("A", 1, std::nullopt, false, "")), Texts{"doNewline:"});
    // The return value is not needed, since t refers to the same object and sees the fresh load.
    loaded();
    EXPECT_EQ(shape(*t.getTemplate("A", 1, std::nullopt, false, "")), Texts{"doTab:"});
}

// ---- Loading formats ------------------------------------------------------

TEST_F(FormatTest, LoadFailures) {
    // This was the only file, so the package is now empty, and that is reported before the missing
    // list.
    fs::remove(format() / "Editing.plist");
    EXPECT_EQ(loadError(), "KLFileReadError: The format file is missing or empty.");
    // With one file present the load gets past the first check and reports the missing
    // Editing.plist instead.
    write("A Editing.txt", "newline");
    EXPECT_EQ(loadError(), "KLFileReadError: The format file is missing required Editing properties element.");
    // A package that does not exist gives the same message as an empty one.
    fs::remove_all(format());
    EXPECT_EQ(loadError(), "KLFileReadError: The format file is missing or empty.");
}

TEST_F(FormatTest, FailedLoadLeavesThePreviousFormatWhole) {
    write("A Editing.txt", "newline");
    Templates& t = loaded();
    ASSERT_TRUE(t.getTemplate("A", 1, std::nullopt, false, ""));
    // The cases run in order on the same files, and the second switches off failPrefs so that the
    // load gets as far as reading templates. The byte 0xE9 with nothing after it is not valid
    // UTF-8.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* error;
    } cases[] = {
        {"unreadable settings", [&] { library_.failPrefs = true; },
         "KLFileReadError: The format file is missing editing preferences."},
        {"template not UTF-8", [&] { library_.failPrefs = false; write("C Editing.txt", "caf\xe9"); },
         "KLFileReadError: Error reading template 'C Editing.txt': the text is not UTF-8"},
    };
    // A good template that the loaded format lacks. If a failed load replaced even part of the
    // state, B would turn up among the keys.
    write("B Editing.txt", "tab");
    for (const Case& c : cases) {
        c.breakIt();
        EXPECT_EQ(loadError(), c.error) << c.name;
        EXPECT_EQ(t.templatesByName().keys(), Texts{"A Editing.txt"}) << c.name;
        EXPECT_TRUE(t.isCompiled("A Editing.txt")) << c.name;
    }
}

// A format is anybody's. A template that is a link to a device or a pipe
// was read until memory ran out, or waited for ever; one of gigabytes was
// read whole; a link out of the format read the user's own file. Each is
// refused at once, naming the file, and the loaded format stays.
TEST_F(FormatTest, HostileTemplateFilesAreRefusedByName) {
    write("A Editing.txt", "newline");
    Templates& t = loaded();
    write("secret.txt", "the user's own", root_);
    struct Case {
        const char* name;
        // Gets the path of B Editing.txt, which does not exist yet, and creates there the kind of
        // file under test.
        std::function<void(const fs::path&)> make;
        const char* says;
    } const cases[] = {
        {"a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, "leads out of"},
        {"a pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to a pipe inside",
         [this](const fs::path& file) {
             // The link stays within the package, so the check for leading out lets it through and
             // the refusal has to come from the kind of file it ends at.
             ASSERT_EQ(::mkfifo((format() / "pipe").c_str(), 0600), 0);
             fs::create_symlink("pipe", file);
         },
         "not a regular file"},
        {"a link out", [this](const fs::path& file) { fs::create_symlink(root_ / "secret.txt", file); }, "leads out of"},
        {"too large",
         [](const fs::path& file) {
             std::ofstream(file) << "newline";
             // Sets the length to one byte over the limit without writing out the content, so the
             // case stays quick.
             fs::resize_file(file, Templates::maxTemplateBytes + 1);
         },
         "too large (more than 16 MB)"},
    };
    for (const Case& c : cases) {
        const fs::path file = format() / "B Editing.txt";
        c.make(file);
        const std::string error = loadError();
        EXPECT_TRUE(error.starts_with("KLFileReadError: Error reading template 'B Editing.txt': ")) << c.name << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        // B must not appear, and A must still be there from the load before the loop.
        EXPECT_EQ(t.templatesByName().keys(), Texts{"A Editing.txt"}) << c.name;
        // The next case creates the same name again. Removing a pipe that was never made is no
        // error, so both lines fit every case.
        fs::remove(file);
        fs::remove(format() / "pipe");
    }
    // Property lists come under the same rule as templates.
    fs::create_symlink(root_ / "secret.txt", format() / "INDIEvents.plist");
    EXPECT_NE(loadError().find("'INDIEvents.plist'"), std::string::npos) << "a list leading out is refused too";
}

TEST_F(FormatTest, LoadAsksTheLibraryInOrderAndStoresThePath) {
    useDefaults();
    write("A Editing.txt", "newline");
    writeList("English.plist", {});
    writeList("Deutsch.plist", {});
    writeList("INDIEvents.plist", {});
    write("button.png", "x");
    // The same name is written twice with different contents. The one in the resources folder
    // wins, which is why the stored text below is "newline" and not "format copy".
    write("_RPT Record Editing.txt", "format copy");
    write("_RPT Record Editing.txt", "newline", root_ / "resources");
    // Set before the load, which tries this language first.
    defaults_->setObject(Value("Deutsch"), "Preferred format language");
    Templates& t = loaded();
    // The current format is saved before anything is read, and the check comes last. The answer
    // for Deutsch is false, so English is asked next. FAMEvents.plist is requested although the
    // package has none.
    EXPECT_EQ(library_.calls, (Texts{"save", "prefs Editing.plist", "strings Deutsch.plist", "strings English.plist",
                                     "events INDI INDIEvents.plist", "events FAM FAMEvents.plist", "check"}));
    EXPECT_EQ(t.language(), "English") << "the library could not read Deutsch";
    // Lists the language files in the package, so Deutsch is named even though it could not be
    // read; Editing.plist and INDIEvents.plist are not taken for languages.
    EXPECT_EQ(t.languages(), (Texts{"Deutsch", "English"}));
    EXPECT_EQ(t.templatesByName().keys(), (Texts{"A Editing.txt", "_RPT Record Editing.txt"}));
    EXPECT_EQ(t.templatesByName().get("_RPT Record Editing.txt")->toString(), "newline");
    // The folder is given with a trailing slash, unlike the path stored in the preferences.
    EXPECT_EQ(t.templateFolder(), format().string() + "/");
    EXPECT_EQ(t.templateFilePath("button.png"), format() / "button.png");
    EXPECT_EQ(defaults_->stringForKey("Path to current editing format"), format().string());
    EXPECT_TRUE(library_.alerts.empty()) << "no formatVersion.plist reads as version 0";
}

TEST_F(FormatTest, LanguageFallsBackToEnglish) {
    useDefaults();
    // No language file is written in this test: the fake library's answer alone decides which
    // language is taken.
    library_.readableLanguages.insert("Deutsch.plist");
    defaults_->setObject(Value("Deutsch"), "Preferred format language");
    EXPECT_EQ(loaded().language(), "Deutsch");
    // The library does not know this language, so the choice ends at English and does not stay on
    // Deutsch.
    templates_.changeLanguage("Klingon");
    EXPECT_EQ(templates_.language(), "English");
    templates_.changeLanguage("Deutsch");
    EXPECT_EQ(templates_.language(), "Deutsch");
}

TEST_F(FormatTest, NewerFormatVersionLoadsWithAWord) {
    // Only a version above the application's own gives an alert; an equal or older one is silent.
    // The third case is text, so "99.5" has to be read as a number.
    struct Case {
        Value version;
        bool alert;
    } cases[] = {{Value(Templates::applicationFormatVersion + 1), true},
                 {Value(Templates::applicationFormatVersion), false},
                 {Value("99.5"), true},
                 {Value(1), false}};
    for (const Case& c : cases) {
        // The library object outlives each load, so alerts of the case before would be counted
        // again.
        library_.alerts.clear();
        writeList("formatVersion.plist", {{"KLFormatVersionID", c.version}});
        loaded();
        ASSERT_EQ(library_.alerts.size(), c.alert ? 1u : 0u) << c.version.toString();
        if (c.alert) {
            // The name 'Test' is the folder Test.kfrmt without its extension, and " | " is put in
            // by the fake library between message and information.
            EXPECT_EQ(library_.alerts[0],
                      "The interface format 'Test' was created by a newer version of Kinlore II meaning some "
                      "features may not work. | Updating to the latest version of Kinlore II will solve this "
                      "problem.");
        }
    }
}

TEST_F(FormatTest, InstallFormatReplacesTheWholePackage) {
    write("A Editing.txt", "newline");
    const fs::path target = root_ / "System" / "Copy.kfrmt";
    fs::create_directories(target);
    // Present only in the target, so it would survive if the new files were merely copied over the
    // old package.
    write("stale.txt", "old", target);
    Templates::installFormat(format(), target, fs::perms(0755));
    EXPECT_TRUE(fs::exists(target / "A Editing.txt"));
    EXPECT_FALSE(fs::exists(target / "stale.txt"));
    // The mask leaves only the permission bits to compare with 0755.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    // A link in the package is copied only as a file of the package it
    // names: never the user's file it leads to.
    write("secret.txt", "the user's own", root_);
    fs::create_symlink(root_ / "secret.txt", format() / "B Editing.txt");
    Templates::installFormat(format(), target);
    EXPECT_TRUE(fs::exists(target / "A Editing.txt"));
    // symlink_status does not follow links, so this fails for a copied link as well as for a
    // copied file. The link is left out without stopping the install, as A has arrived.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "B Editing.txt")));
    try {
        Templates::installFormat(root_ / "missing.kfrmt", target);
        ADD_FAILURE();
    } catch (const NamedException& e) {
        // Only the start is compared, since the rest tells the cause of the failure.
        EXPECT_TRUE(e.message().starts_with("Could not install format in Application Support folder. ")) << e.message();
    }
}

}  // namespace
}  // namespace kl
