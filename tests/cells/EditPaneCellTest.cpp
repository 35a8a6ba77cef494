// The large text pane's cell: the split it asks the window for, the hint it
// shows without storing it, the commit of what was typed (line ends and
// tabs made plain, one "Text Pane Change"), whether an HTML block shows as
// text or as a page, and the style-sheet marker; and where a link clicked
// in a rendered page goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "OnePane.h"
#include "cells/CellKinds.h"
#include "cells/EditPaneCell.h"
#include "cells/WebPaneLinks.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// A pane that remembers the HTML mode the cell set and the page write
// failures it was told of.
class HTMLPane : public test::OnePane {
public:
    using OnePane::OnePane;
    // The cell reads the window's mode here and writes back what it really shows, so a test must
    // set mode before it makes a cell and can read the outcome afterwards.
    int currentHtmlSourceMode() const override { return mode; }
    void setCurrentHtmlSourceMode(int m) override { mode = m; }
    void failedToSaveHTML(const std::string& error) override { failures.push_back(error); }
    // Under 2 an HTML block shows as a page; tests that want its text set 1 first.
    int mode = 2;
    std::vector<std::string> failures;
};

class EditPane : public ::testing::Test {
protected:
    void SetUp() override {
        note = std::make_shared<GEDCOMRecord>("@N1@", "NOTE");
        note->setUndoManager(&undo);
        pane = std::make_unique<HTMLPane>(note);
    }
    // A text of the note, as a structure of its own.
    std::shared_ptr<GEDCOMObject> text(const std::string& contents) { return note->addLevel(1, "TEXT", contents); }
    // An "editpane" cell over a structure, or over a missing one.
    std::shared_ptr<EditPaneCell> make(const std::shared_ptr<GEDCOMObject>& structure, const std::string& hint = {}) {
        // The seed carries the structure's contents as the cell's text, or an empty text when the
        // structure is missing.
        CellSeed seed{"editpane", structure, "TEXT", 1, structure ? std::string(structure->contents()) : std::string(), {}, nullptr,
                      "NOTE"};
        // Made by its kind word, as a cell of a layout is, so the cast also proves that "editpane"
        // yields an EditPaneCell.
        auto cell = std::dynamic_pointer_cast<EditPaneCell>(CellKinds::make(seed));
        EXPECT_NE(cell, nullptr);
        // EXPECT_NE reports a failure but does not stop, so the null cell must be turned away
        // before it is used.
        if (!cell) return nullptr;
        auto shown = std::make_unique<test::TypedView>();
        // Kept before ownership moves to the cell. It always points to the view of the cell made
        // last and is valid only as long as that view lives.
        view = shown.get();
        cell->setView(std::move(shown));
        if (!hint.empty()) cell->appendText(hint);
        cell->setPane(pane.get());
        return cell;
    }
    // Outlives the note, which holds its address, because members are destroyed in reverse order.
    UndoManager undo;
    std::shared_ptr<GEDCOMRecord> note;
    std::unique_ptr<HTMLPane> pane;
    test::TypedView* view = nullptr;
};

// A fraction that is refused becomes 0.5 and is not moved to the nearest allowed one: "0.05" gives
// 0.5, while "0.1" and "0.9" are kept. An unknown position such as "middle" gives the same split
// as "bottom". Even then takeProperty answers true, so its result does not tell whether the word
// was understood.
TEST_F(EditPane, PositionAndFractionGiveTheSplit) {
    struct Case {
        const char* position;
        const char* fraction;
        bool vertical;
        bool topOrLeft;
        double share;
    } cases[] = {{"Left", "0.3", true, true, 0.3},       {"right", "0.05", true, false, 0.5},
                 {"TOP", "0.1", false, true, 0.1},       {"bottom", "0.9", false, false, 0.9},
                 {"middle", "nonsense", false, false, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // A new cell for each case, so that no position or fraction is left over from the one
        // before.
        auto cell = make(text("x"));
        EXPECT_TRUE(cell->takeProperty("setPanePosition:", {c.position}));
        EXPECT_TRUE(cell->takeProperty("setFraction:", {c.fraction}));
        EXPECT_EQ(cell->isVerticalSplit(), c.vertical);
        EXPECT_EQ(cell->isTopOrLeftSplit(), c.topOrLeft);
        EXPECT_DOUBLE_EQ(cell->fraction(), c.share);
    }
}

TEST_F(EditPane, TheHintIsShownButNeverStored) {
    auto cell = make(nullptr, "Type the notes here");
    EXPECT_EQ(view->typed, "Type the notes here");
    // The hint stands in the view, yet the cell is not marked as changed, so ending the edit
    // creates no TEXT structure and leaves no undo step.
    EXPECT_EQ(cell->endStructureEditing(true), EditSet);
    EXPECT_TRUE(note->structures().empty());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(EditPane, ACommitStoresPlainLineEndsAndSpacesAsOneStep) {
    const auto body = text("before");
    auto cell = make(body);
    // The carriage return is stored as a newline and the tab as four spaces.
    view->typed = "first\r\tsecond";
    // Setting the view's text directly does not tell the cell of it, so the test marks the change
    // itself. Without the mark the commit would not store the text, as the second half of this
    // test shows.
    cell->setChanged(true);
    EXPECT_EQ(cell->endStructureEditing(true), EditSet);
    EXPECT_EQ(body->contents(), "first\n    second");
    EXPECT_EQ(undo.undoActionName(), EditPaneCell::kUndoName);
    // The commit clears the mark; that is why "other" below is not stored although it differs from
    // the structure.
    EXPECT_FALSE(cell->changed());
    // Nothing typed since: nothing to store.
    view->typed = "other";
    EXPECT_EQ(cell->endStructureEditing(true), EditSet);
    EXPECT_EQ(body->contents(), "first\n    second");
}

TEST_F(EditPane, AnHTMLBlockShowsAsAPageOnlyWhenTheWindowAsks) {
    // Blanks before the tag, mixed case and a newline at the end do not stop this from counting as
    // an HTML block. A line break inside the opening tag does, as the last case shows.
    const std::string block = "  <DIV class='x'>\n<p>Hello</p>\n</Div>\n";
    struct Case {
        std::string text;
        int windowMode;
        PaneViewType shown;
    } cases[] = {{block, 2, PaneShowsPage}, {block, 1, PaneShowsText}, {"plain words", 2, PaneShowsText},
                 {"<div\n>x</div>", 2, PaneShowsText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set afresh before each cell is made, because the cell before it may have changed the
        // mode: plain words under mode 2 bring it down to text.
        pane->mode = c.windowMode;
        pane->failures.clear();
        auto cell = make(text(c.text));
        EXPECT_EQ(cell->viewType(), c.shown);
        EXPECT_EQ(pane->mode, c.shown) << "the window's current mode follows the pane";
        // The view is given the source text in both modes, also while the page is shown.
        EXPECT_EQ(view->typed, c.text);
        EXPECT_EQ(!cell->pageFile().empty(), c.shown == PaneShowsPage) << "a page file only for the page";
        EXPECT_TRUE(pane->failures.empty());
    }
}

TEST_F(EditPane, AStyleSheetIsMarkedOnceAndOnlyInHTML) {
    // Plain text has no opening div to carry the marker, so the call is refused with one beep.
    auto plain = make(text("just text"));
    EXPECT_FALSE(plain->attachCSS("@O1@"));
    EXPECT_EQ(view->beeps, 1);

    const auto body = text("<div>\nbody\n</div>");
    // Mode 1 shows the block as text, where the marker can be seen in what the view holds.
    pane->mode = 1;
    auto cell = make(body);
    EXPECT_TRUE(cell->attachCSS("@O1@"));
    EXPECT_TRUE(cell->changed());
    // The marker goes straight after the opening tag, before the line break that follows it.
    EXPECT_EQ(view->typed, "<div><!--CSS @O1@ -->\nbody\n</div>");
    // Storing the text clears the changed mark, so the checks below speak for the second attachCSS
    // alone.
    cell->endStructureEditing(true);
    EXPECT_FALSE(cell->attachCSS("@O1@")) << "the same sheet again changes nothing";
    EXPECT_FALSE(cell->changed());
    // This counts the beeps of the second cell's view, because make moved the pointer on.
    // Attaching the same sheet again is refused silently, unlike the call on plain text.
    EXPECT_EQ(view->beeps, 0);
    EXPECT_EQ(body->contents(), "<div><!--CSS @O1@ -->\nbody\n</div>");
}

TEST_F(EditPane, MenuScriptTypesAndMessagesNeedAScript) {
    auto cell = make(text("x"));
    // Type and message belong to a script attached earlier, so both are refused until
    // setScriptLink has added one.
    EXPECT_FALSE(cell->takeProperty("setScriptLinkType:", {"user"}));
    EXPECT_FALSE(cell->takeProperty("setScriptMessage:", {"hello"}));
    EXPECT_TRUE(cell->takeProperty("setScriptLink:", {"Tidy"}));
    EXPECT_TRUE(cell->takeProperty("setScriptLinkType:", {"USER"}));
    // An unknown type word is refused and leaves the type at 1, which "USER" set in spite of its
    // capitals.
    EXPECT_FALSE(cell->takeProperty("setScriptLinkType:", {"other"}));
    EXPECT_TRUE(cell->takeProperty("setScriptMessage:", {"hello"}));
    ASSERT_EQ(cell->menuScripts().size(), 1u);
    EXPECT_EQ(cell->menuScripts()[0].type, 1);
    EXPECT_EQ(cell->menuScripts()[0].message, std::optional<std::string>("hello"));
}

TEST(WebPaneLinks, ClickedLinksStayOpenARecordOrGoToTheDesktop) {
    // A picture of the database, and a file beside it that is none of its.
    const auto folder = std::filesystem::temp_directory_path() / ("kl-links-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "mill pic.jpg") << "jpeg";
    std::ofstream(folder / "run.desktop") << "[Desktop Entry]\nExec=xterm\n";
    // The address has "%20" where the FILE line below has a blank, so the link matches the record
    // only once it is decoded.
    const std::string media = "file://" + (folder / "mill%20pic.jpg").string();
    const std::string desktop = "file://" + (folder / "run.desktop").string();
    GEDCOMModel model;
    // The OBJE record names the picture alone. No record names run.desktop, which is why its link
    // asks first although both files lie in one folder.
    model.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @I3@ INDI\n1 NAME Wren /Ashby/\n0 @O1@ OBJE\n1 FILE " +
                      (folder / "mill pic.jpg").string() + "\n0 TRLR\n");
    model.setRecordsFromStringVerifyIDs(true, false);
    using A = WebPaneLinks::Action;
    // For OpenRecord a null record stands for the header, which is compared by pointer. For the
    // other actions the record is not looked at.
    struct Case {
        const char* address;
        A action;
        const char* record;  // the ID opened
    } cases[] = {
        {"kinlore:@I3@", A::OpenRecord, "@I3@"},
        {"file://%40I3%40", A::OpenRecord, "@I3@"},
        {"//@I3@", A::OpenRecord, "@I3@"},
        {"kinlore:HEAD", A::OpenRecord, nullptr},
        {"mailto:someone@example.org", A::Desktop, nullptr},
        {"https://example.org/@I3@", A::Desktop, nullptr},
        {"HTTP://example.org/", A::Desktop, nullptr},
        {media.c_str(), A::Desktop, nullptr},
        // A record that is not in the database is no address for the desktop.
        {"kinlore:@I9@", A::MissingRecord, nullptr},
        {"//@I9@", A::MissingRecord, nullptr},
        {"file://%40I9%40", A::MissingRecord, nullptr},
        {"kinlore:nobody", A::MissingRecord, nullptr},
        // Whatever else the desktop would open or run asks first.
        {"javascript:alert(1)", A::Ask, nullptr},
        {"file:///etc/passwd", A::Ask, nullptr},
        {desktop.c_str(), A::Ask, nullptr},
        {"file://otherhost/share/x.jpg", A::Ask, nullptr},
        {"smb://server/share", A::Ask, nullptr},
        {"/usr/bin/xterm", A::Ask, nullptr},
        {"file:///work/web-1.html", A::Stay, nullptr},
        {"file:///work/web-1.html#part", A::Stay, nullptr},
        {"#part", A::Stay, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The second argument is the file of the page being shown. A link to that file, with or
        // without a "#part", stays in the pane, while other local files outside the database ask.
        const auto decision = WebPaneLinks::decide(c.address, "/work/web-1.html", &model);
        EXPECT_EQ(decision.action, c.action);
        if (c.action == A::OpenRecord) {
            // ASSERT ends the test here, because the next lines read through the pointer.
            ASSERT_NE(decision.record, nullptr);
            if (c.record) EXPECT_EQ(decision.record->grecordID(), c.record);
            else EXPECT_EQ(decision.record, model.header());
        }
    }
    EXPECT_NE(WebPaneLinks::askDetails("smb://server/share").find("“smb://server/share”"), std::string::npos);
    std::filesystem::remove_all(folder);
    // Only an address that starts with "//@" right after the opening quote gets the scheme, with
    // either kind of quote; "//x" is left alone.
    EXPECT_EQ(WebPaneLinks::schemeRecordLinks("<a href='//@I3@'>W</a> <a href=\"//@F1@\">F</a> <a href='//x'>"),
              "<a href='kinlore:@I3@'>W</a> <a href=\"kinlore:@F1@\">F</a> <a href='//x'>");
    // Links with nothing between them are both rewritten, and so is one where the text ends
    // directly after "//@".
    EXPECT_EQ(WebPaneLinks::schemeRecordLinks("href='//@I1@'href=\"//@I2@\" href=\"//@"),
              "href='kinlore:@I1@'href=\"kinlore:@I2@\" href=\"kinlore:@");
    // Text that ends before "//@" is complete comes back unchanged, without reading past its end.
    EXPECT_EQ(WebPaneLinks::schemeRecordLinks("no links href= href=' href=\"/@"), "no links href= href=' href=\"/@");
}

}  // namespace
}  // namespace kl
