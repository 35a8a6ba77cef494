// Object commands that reach a document's windows: a script closes the
// front child window or a window it holds, prints the front window,
// replaces its selected text, fills an album from it, asks the user to
// pick a record, and makes text safe for HTML with the document's links.
#include "ScriptTestSupport.h"
#include "DocumentScriptSupport.h"
#include "StoringForms.h"

#include <algorithm>
#include <map>
#include <set>

#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "index/DocumentScripting.h"
#include "index/IndexTestSupport.h"
#include "model/GEDCOMRecord.h"
#include "scripting/DocumentsApplication.h"

namespace kl::test {
namespace {

// The desktop side: titles of the test's windows, and what was printed or
// which window.
class DesktopDouble : public DocumentsApplication {
public:
    using DocumentsApplication::DocumentsApplication;
    // A window that no test entered in `titles` answers with an empty string, so a forgotten entry
    // shows up as an empty title and not as a failure.
    std::string windowTitle(const void* window) override {
        auto found = titles.find(window);
        return found == titles.end() ? std::string() : found->second;
    }
    // Notes the request and calls `ended` before returning, with no error, so a print is over by
    // the time the script's next line runs. Missing settings are stored as an empty dictionary; a
    // test can't tell the two apart afterwards.
    void printWindow(const void* window, bool showDialog, const std::optional<Dictionary>& settings,
                     PrintEnded ended) override {
        printed.push_back({window, showDialog, settings.value_or(Dictionary())});
        ended(std::nullopt);
    }
    struct Print {
        const void* window;
        bool showDialog;
        Dictionary settings;
    };
    // Keyed by the window's address, which is only compared here and never followed.
    std::map<const void*, std::string> titles;
    std::vector<Print> printed;
};

// A record window that leaves its document's windows when it closes.
struct ClosingBrowser : BrowserDouble {
    ClosingBrowser(std::shared_ptr<GEDCOMRecord> record, DocumentWindows& owner)
        : BrowserDouble(std::move(record), ""), windows(owner) {}
    // The count goes up before the controller leaves `windows`, since leaving may drop a reference
    // to this object. Tests keep the pointer from openInFront, which is why they can still read
    // `closes` afterwards. The fixture's `stack` is not touched: a closed window stays listed
    // there until a test changes it.
    void browserClose() override {
        ++closes;
        windows.removeWindowController(this);
    }
    // A focused field holding `text`, all of it selected; none without.
    std::optional<std::string> selectedText(bool) override { return text; }
    // Replaces text only where a field already holds some; with `text` unset it refuses and leaves
    // it unset. A test must therefore set `text` before a script can replace it.
    bool setSelectedText(const std::string& replacement) override {
        if (!text) return false;
        text = replacement;
        return true;
    }
    Array editingDetails() override { return text ? Array{Value(1L), Value("NAME")} : Array{}; }
    // Not owned: browserClose calls through this reference, so the DocumentWindows object must
    // still exist whenever the browser is closed.
    DocumentWindows& windows;
    std::optional<std::string> text;
    int closes = 0;
};

// Three people in a document whose index window has a picker, with record
// windows stacked as the test says; scripts get the document as "doc".
struct WindowedView : AskingView {
    // The view's own address serves as its window, which is enough for a double that only compares
    // window pointers.
    const void* platformWindow() const override { return this; }
};

// Member order matters, as members are destroyed in reverse: `windows` is built from the defaults
// inside `window` and so goes before it, and `asking` goes last. Two callbacks capture `this`, so
// a WindowScript has to stay where it was built and must not be copied or moved.
struct WindowScript {
    WindowedView asking;  // outlives the index window that shows through it
    IndexFixture window;
    // `stack` is declared after this member and does not exist yet when stackedPlatform() runs.
    // That works because its callback only captures `this` and reads `stack` when it is called,
    // which must not be before construction is done.
    DocumentWindows windows{*window.scratch.defaults, stackedPlatform()};
    std::vector<const void*> stack;  // front to back
    std::shared_ptr<DesktopDouble> desktop =
        std::make_shared<DesktopDouble>([this] { return std::vector<GEDCOMDocument*>{&window.doc}; });
    ScriptHarness harness{nullptr, desktop};

    WindowScript() {
        window.read(people({"Ann /Apple/", "Bea /Birch/", "Cid /Cedar/"}));
        window.index = std::make_unique<IndexController>(window.doc, window.styles, &asking);
        window.index->windowDidLoad();
        window.index->selectRecordType("INDI");
        // `window.index` remains the sole owner of the index controller. The shared pointer made
        // here has a deleter that does nothing, because an ordinary one would delete the
        // controller a second time.
        windows.makeWindowControllers(
            std::shared_ptr<DocumentWindowController>(window.index.get(), [](DocumentWindowController*) {}));
        window.index->setWindows(&windows);
        desktop->titles[window.index->window()] = "Untitled";
    }
    // `windows` is destroyed before `window`, so the index controller would otherwise be left
    // holding a pointer to a destroyed object while it is itself torn down.
    ~WindowScript() { window.index->setWindows(nullptr); }
    // Keeps what browserDoublePlatform sets up and replaces only the window order. The callback
    // returns the `stack` of the moment, so a test can reorder windows between two scripts just by
    // assigning to it.
    DocumentWindows::Platform stackedPlatform() {
        DocumentWindows::Platform platform = browserDoublePlatform();
        platform.windowsFrontToBack = [this] { return stack; };
        return platform;
    }
    // A record window in front of the others.
    std::shared_ptr<ClosingBrowser> openInFront(const std::string& id, const std::string& title) {
        // The newest window goes to the start of `stack`: opening @I1@ and then @I2@ leaves @I2@
        // in front. The index window is not entered, so `stack` is empty until a record window
        // opens or a test fills it.
        auto browser = std::make_shared<ClosingBrowser>(window.record(id), windows);
        windows.addWindowController(browser);
        stack.insert(stack.begin(), browser->window());
        desktop->titles[browser->window()] = title;
        return browser;
    }
    ScriptOutcome run(const std::string& script) { return harness.run(script, documentObjects(*window.index)); }
    std::vector<std::string> albumIDs(const std::string& name) { return albumRecordIDs(window.lists(), name); }
};

class WindowCommandRefusals : public ::testing::TestWithParam<ScriptCase> {};

// Every case gets a fixture of its own with no record window open, so the refusals depend on the
// target and the arguments and not on what an earlier case left behind.
TEST_P(WindowCommandRefusals, ReportWhatIsWrong) {
    WindowScript f;
    expectOutcome(f.run(GetParam().script), GetParam());
}

// The userselect cases separate four bad sources that each have their own text: a name that holds
// no object, an object that is no list, a list with no entries, and a list whose IDs match no
// record. They pass an empty type first, which is what makes the command look at its second
// argument.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowCommandRefusals,
    ::testing::Values(
        ScriptCase{"CloseChildOnAList", "createlist l\nl.closechild", "", "closeChild command only allowed for documents"},
        ScriptCase{"CloseChildIntoNoVariable", "doc.closechild title", "",
                   "First parameter to closeChild (if provided) must evaluate to a variable name starting in '#'."},
        ScriptCase{"PrintOnAList", "createlist l\nl.print", "", "The print command can only be used with documents"},
        ScriptCase{"PrintWithMissingSettings", "doc.print false, nosuch", "", "The print settings object is invalid."},
        ScriptCase{"PrintWithAListOfSettings", "createlist l\ndoc.print false, l", "",
                   "The print settings object mus ba a dictionary."},
        ScriptCase{"PopulateADocument", "doc.populate", "", "The populate command can only be used with albums"},
        ScriptCase{"UserSelectOnAList", "createlist l\nl.userselect INDI", "",
                   "UserSelect command only allowed for documents"},
        ScriptCase{"UserSelectOfAnUnknownType", "doc.userselect _XYZ", "",
                   "The command must specify valid 'by type' or 'from list' argument"},
        ScriptCase{"UserSelectFromNothing", "doc.userselect \"\", nosuch", "",
                   "Second parameter for UserSelect from list not a valid object."},
        ScriptCase{"UserSelectFromADictionary", "createdictionary d\ndoc.userselect \"\", d", "",
                   "Second parameter for UserSelect is not a list object."},
        ScriptCase{"UserSelectFromAnEmptyList", "createlist l\ndoc.userselect \"\", l", "",
                   "The provided list does not have any records"},
        ScriptCase{"UserSelectFromMissingIDs", "createlist l nobody none\ndoc.userselect \"\", l", "",
                   "The provided list does not have any records or the records are missing or corrupted"},
        ScriptCase{"SafeHtmlOnAList", "createlist l\nl.safehtml \"#h\", x", "", "SafeHtml command must target a document."},
        ScriptCase{"SafeHtmlLinksInAList", "createlist l\ndoc.safehtml \"#h\", x, \"\", l", "",
                   "Reformat links parameter in SafeHTML is not a dictionary object."},
        ScriptCase{"SelectedTextWithNothingFocused", "doc.set selectedText \"new\"", "",
                   "class DocumentScripting cannot set the requested property or value not valid"}),
    caseName);

TEST(WindowCommands, CloseChildClosesTheFrontRecordWindowButNeverTheIndexWindow) {
    WindowScript f;
    auto back = f.openInFront("@I1@", "Apple, Ann");
    auto front = f.openInFront("@I2@", "Birch, Bea");
    ScriptOutcome outcome = f.run("doc.closechild \"#t\"\nwrite #t");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "Birch, Bea");
    EXPECT_EQ(front->closes, 1);
    EXPECT_EQ(back->closes, 0);

    // With the index window in front nothing closes and the title is empty.
    f.stack = {f.window.index->window(), back->window()};
    // The other record window is still open but second in the stack, and it must survive: the
    // command looks at the front window alone and does not search further back. The brackets make
    // an empty title visible, and the last line covers the form without a variable.
    outcome = f.run("doc.closechild \"#t\"\nwrite \"[\"&#t&\"]\"\ndoc.closechild");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "[]");
    EXPECT_EQ(back->closes, 0);
}

TEST(WindowCommands, CloseOnAHeldWindowClosesItOnceEvenWhenAskedAgain) {
    WindowScript f;
    auto browser = f.openInFront("@I3@", "Cedar, Cid");
    // `ws` is fetched once, so the second close goes to the same entry although its controller has
    // left the document's windows by then. It must neither report an error nor reach browserClose
    // again.
    const ScriptOutcome outcome = f.run("getobject ws klapp.windows\nwrite @ws.count\nws.0.close\nws.0.close");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "2") << "the record window and the index window";
    EXPECT_EQ(browser->closes, 1) << "a closed window is not touched again";
}

TEST(WindowCommands, PrintHandsTheFrontWindowTheDialogChoiceAndSettings) {
    WindowScript f;
    // No record window is open yet, so this print falls to the index window. The later two go to
    // the browser opened in between.
    const ScriptOutcome first = f.run("doc.print");
    auto browser = f.openInFront("@I1@", "Apple, Ann");
    // setstringforkey takes the value first and the key second. `FALSE` in capitals counts as
    // false, while `no` is not recognised and leaves the dialog on.
    const ScriptOutcome second =
        f.run("createdictionary s\ns.setstringforkey 2, NSFirstPage\ndoc.print FALSE, s\ndoc.print no");
    EXPECT_EQ(first.report, "");
    EXPECT_EQ(second.report, "");
    // Stops the test here if a print is missing, since the lines below index into the vector.
    ASSERT_EQ(f.desktop->printed.size(), 3u);
    EXPECT_EQ(f.desktop->printed[0].window, f.window.index->window());
    EXPECT_TRUE(f.desktop->printed[0].showDialog);
    EXPECT_EQ(f.desktop->printed[1].window, browser->window());
    EXPECT_FALSE(f.desktop->printed[1].showDialog);
    EXPECT_EQ(f.desktop->printed[1].settings.get("NSFirstPage")->toString(), "2");
    EXPECT_TRUE(f.desktop->printed[2].showDialog) << "only \"false\" hides the dialog";
}

TEST(WindowCommands, SelectedTextGoesToTheFrontWindow) {
    WindowScript f;
    auto browser = f.openInFront("@I1@", "Apple, Ann");
    browser->text = "1900";
    const ScriptOutcome outcome = f.run("doc.set selectedText \"1 JAN 1900\"\nwrite @doc.selectedText");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "1 JAN 1900");
    EXPECT_EQ(browser->text, "1 JAN 1900");
}

TEST(WindowCommands, TheFrontWindowAnswersWhatItShowsAndEdits) {
    WindowScript f;
    // write joins its arguments with commas, so the empty selected text appears as two commas in a
    // row between the slashes.
    EXPECT_EQ(f.run("write @doc.windowType, \"/\", @doc.selectedText, \"/\", @doc.printing, @doc.saving").output,
              "IndexController,/,,/,false,false");
    auto browser = f.openInFront("@I2@", "Birch, Bea");
    browser->text = "Bea /Birch/";
    // The expected text splits as window type, selected text, the pair from the double's
    // editingDetails (1 and NAME), then one selected INDI named "Birch, Bea", whose comma is its
    // own, and 0 for FAM. The parent structure of that window is its record.
    const ScriptOutcome outcome = f.run(
        "getobject d doc.editingDetails\ngetobject i doc.selectedRecordsINDI\ngetobject n doc.selectedRecordsFAM\n"
        "getobject p doc.parentStructure\n"
        "write @doc.windowType, \"/\", @doc.selectedText, \"/\", @d.0, @d.1, \"/\", @i.count, @i.0.name, @n.count, "
        "\"/\", @p.class");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "BrowserController,/,Bea /Birch/,/,1,NAME,/,1,Birch, Bea,0,/,INDIRecord");
}

TEST(WindowCommands, RefusedHomeRecordAndSubmitterStopTheScriptWithTheirTexts) {
    WindowScript f;
    // No record has this ID. The empty output shows that the script ended at the refused line, as
    // the write after it did not run.
    ScriptOutcome outcome = f.run("doc.set homeRecord \"@X9@\"\nwrite \"after\"");
    EXPECT_TRUE(outcome.report.starts_with("invalid home record ID @X9@")) << outcome.report;
    EXPECT_EQ(outcome.output, "");
    // @I1@ does exist, but as an individual, so finding a record by that ID is not enough for a
    // submitter.
    outcome = f.run("doc.set mainSubmitter \"@I1@\"");
    EXPECT_TRUE(outcome.report.starts_with("invalid submitter record ID @I1@")) << outcome.report;
}

TEST(WindowCommands, PopulateTakesWhatTheFrontWindowHasSelected) {
    WindowScript f;
    ScriptOutcome outcome = f.run("doc.addalbum a, Picked");
    f.window.index->selectRecordType("INDI");
    f.window.index->selectByRecordIDs(std::vector<std::string>{"@I1@", "@I3@"});
    outcome = f.run("getobject all doc.albums\nall.0.populate");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.albumIDs("Picked"), (std::vector<std::string>{"@I1@", "@I3@"}));

    f.openInFront("@I2@", "Birch, Bea");
    // The second populate adds to the album and keeps what it held: @I1@ and @I3@ from the index
    // window's selection stay beside @I2@.
    outcome = f.run("getobject all doc.albums\nall.0.populate");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.albumIDs("Picked"), (std::vector<std::string>{"@I1@", "@I2@", "@I3@"})) << "the record window's record";
}

TEST(WindowCommands, UserSelectShowsThePickerAndThePickIsReadLater) {
    WindowScript f;
    // userselect does not wait for the user. The script runs on to its end with the picker still
    // open, which is why the pick is read by a later script.
    ScriptOutcome outcome = f.run("doc.userselect INDI, \"Whose?\"\ngetobject p doc.pickedRecord\nwrite @p.count");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "0") << "nothing while the picker shows";
    ASSERT_TRUE(f.asking.picked);
    EXPECT_EQ(f.asking.picked->order().size(), 3u);
    EXPECT_EQ(f.asking.pickerOptions.get("message")->toString(), "Whose?");
    // Answering with a record makes pickedRecord a list of two, "OK" and the record; without one
    // it holds "Cancel" alone.
    f.asking.answer(f.window.record("@I2@"), {});
    outcome = f.run("getobject p doc.pickedRecord\nwrite @p.0, @p.1.name");
    EXPECT_EQ(outcome.output, "OK,Birch, Bea");

    // From a list of IDs, with the default prompt; the new-record answer
    // counts as no pick.
    outcome = f.run("getobject p doc.individuals\ncreatelist l\nl.addstring @p.2.id\nl.addstring @p.0.id\n"
                    "doc.userselect \"\", l");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.asking.picked->order().size(), 2u);
    EXPECT_EQ(f.asking.pickerOptions.get("message")->toString(), "Select one record");
    f.asking.answer(nullptr, {});
    outcome = f.run("getobject p doc.pickedRecord\nwrite @p.count, @p.0");
    EXPECT_EQ(outcome.output, "1,Cancel");

    // A picker that goes without answering (Cancel) is no pick either.
    f.run("doc.userselect INDI");
    EXPECT_EQ(f.run("getobject p doc.pickedRecord\nwrite @p.count").output, "0") << "the replaced picker is no answer";
    // Dropping the callback without calling it is how the test plays a picker that goes away, and
    // the document then reads as cancelled and no longer as still waiting.
    f.asking.answer = nullptr;
    EXPECT_EQ(f.run("getobject p doc.pickedRecord\nwrite @p.0").output, "Cancel");
}

// The document's commands that store into a variable take its name as
// every storing command does.
TEST(WindowCommands, CloseChildAndSafeHtmlStoreIntoTheVariableNamed) {
    WindowScript f;
    // No record window is open here, so closechild stores an empty title, which the brackets turn
    // into "[]".
    const StoringCase cases[] = {
        {"CloseChild", "doc.closechild @", "write (\"[\" & $ & \"]\")", "[]"},
        {"SafeHtml", "doc.safehtml @, \"a<b\"", "write $", "a&lt;b"},
    };
    for (const StoringCase& c : cases)
        expectStoresIntoTheVariableNamed([&f](const std::string& script) { return f.run(script); }, c);
}

// userselect stores into nothing: its first argument is the record type, or
// an empty text before a list, worked out as any argument is.
TEST(WindowCommands, UserSelectTakesTheTypeOrTheListItsArgumentsGive) {
    // `offered` tells the two sources apart: 3 is everyone of type INDI, 2 is only the listed
    // people. The prompt is the second argument after a type but the third after a list.
    const struct {
        const char* name;
        const char* script;
        std::size_t offered;
    } cases[] = {
        {"TypeWritten", "doc.userselect INDI, \"Pick one\"", 3},
        {"TypeInAVariable", "#t = \"INDI\"\ndoc.userselect #t, \"Pick one\"", 3},
        {"EmptyTextInAVariable",
         "#empty = \"\"\ngetobject p doc.individuals\ncreatelist l\nl.addstring @p.2.id\nl.addstring @p.0.id\n"
         "doc.userselect #empty, l, \"Pick one\"",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so a picker shown by the previous one can't satisfy the
        // check on `picked`.
        WindowScript f;
        const ScriptOutcome outcome = f.run(c.script);
        EXPECT_EQ(outcome.report, "");
        ASSERT_TRUE(f.asking.picked);
        EXPECT_EQ(f.asking.picked->order().size(), c.offered);
        EXPECT_EQ(f.asking.pickerOptions.get("message")->toString(), "Pick one");
    }
}

TEST(WindowCommands, SafeHtmlRewritesRecordLinksForTheDocument) {
    WindowScript f;
    const std::string html = "<div><a href='//@I1@'>Ann</a> met <a href='@I9@'>someone</a></div>";
    // In the document's form the dictionary gives a link pattern per record type, and the ID goes
    // in without its @ signs: @I1@ with "p%@.html" becomes pI1.html. @I9@ is not in the document,
    // so its link is removed and its text kept. The plain command has no document to look in and
    // removes both links.
    const ScriptOutcome outcome = f.run("createdictionary d\nd.setstringforkey \"p%@.html\", INDI\n"
                                        "doc.safehtml \"#linked\", \"" + html + "\", \"\", d\n"
                                        "safehtml \"#plain\", \"" + html + "\"\n"
                                        "write #linked, #plain");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "<div><a href='pI1.html'>Ann</a> met someone</div>,<div>Ann met someone</div>");
}

}  // namespace
}  // namespace kl::test
