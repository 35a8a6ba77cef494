// The record picker: what each closing button hands back, the record it
// starts on, typing in the list, and the question when a typed name does
// not match the chosen record; the column styles it shows, its sorting,
// its inline completion and the column moves it allows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <optional>

#include "app/ui/UiTestSupport.h"
#include "document/IndexStyle.h"
#include "document/KLExpression.h"
#include "document/RecordSorter.h"
#include "document/RecordsListForPanel.h"
#include "index/IndexStyleLibrary.h"
#include "index/IndexTestSupport.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

using test::processUntil;

// Fixture with three people and one picker that a test may open again and again with start(). What
// the picker hands back lands in answered, which stays empty until the callback runs. That keeps
// "nobody was called" apart from "called with no record", which is an Answer whose id is "".
class Picker : public ::testing::Test {
protected:
    // The records go in by id: Hollis Venn, Ilse Dorran, Ivo Dorran. That is not the name order,
    // so a test can tell a sorted list (@I2@, @I3@, @I1@) from one left as it was filled.
    void SetUp() override {
        f.read(test::people({"Hollis /Venn/", "Ilse /Dorran/", "Ivo /Dorran/"}));
        list = RecordsListForPanel::listWithType("INDI", &f.doc.gedcomModel());
        for (const char* id : {"@I1@", "@I2@", "@I3@"}) list->addRecord(f.record(id));
        window.resize(500, 400);
        window.show();
        picker = new SelectRecordController(&window);
    }
    // Clears the last answer, opens the picker and waits until it is visible and active. The
    // ASSERTs in here leave only this helper when they fail; the calling test runs on, so its
    // later checks may fail as well.
    void start(Dictionary options) {
        answered.reset();
        // A null record is a proper answer (a new record is wanted) and becomes the id "". The
        // dictionary is copied into answered, so it can be read after the callback has returned.
        picker->selectRecordFrom(list, options, &window, [this](const auto& record, const Dictionary& info) {
            answered = Answer{record ? record->grecordID() : "", info};
        });
        ASSERT_TRUE(processUntil([&] { return picker->isVisible(); }));
        // The field completes inline only while it has the keyboard.
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    }
    // Gives "(none)" both when nobody answered and when the answer lacks the key, so a missing key
    // can be compared like a value and differs from one that is present but empty.
    std::string text(const char* key) const {
        const Value* value = answered ? answered->info.get(key) : nullptr;
        return value ? value->toString() : "(none)";
    }
    // The row number in the table, or -1 with nothing selected. The callers that index the list
    // must rule out -1 first.
    int selectedRow() const {
        const auto rows = picker->table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    // Rests on table row n showing list->order()[n]. The picker sorts this same list, so the order
    // is read afresh on each call and not remembered.
    std::string selectedID() const {
        const int row = selectedRow();
        return row < 0 ? std::string() : list->order()[static_cast<std::size_t>(row)]->grecordID();
    }
    // The reverse of selectedID(): where a record stands now. Ask after start() or a header click,
    // since both can sort the list and make an earlier row number wrong. An id that is not in the
    // list gives -1.
    int rowOf(const std::string& id) const {
        const auto& order = list->order();
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i]->grecordID() == id) return static_cast<int>(i);
        return -1;
    }

    struct Answer {
        std::string id;
        Dictionary info;
    };
    // Members are destroyed in reverse order, so window goes before the list and before the
    // document in f that the records came from. Keep f first.
    test::IndexFixture f;
    std::shared_ptr<RecordsListForPanel> list;
    QWidget window;
    SelectRecordController* picker = nullptr;
    std::optional<Answer> answered;
};

// One picker is opened four times with the same options, so each round also shows that the text,
// the tick and the answer of the round before have not stayed behind.
TEST_F(Picker, EachButtonAnswersWhatItMeans) {
    // Keys the picker does not use, such as extra, come back untouched in the answer, while
    // assolink goes in as "x" and comes back as YES or NO from the check box.
    Dictionary options{{"newrecord", "New Person"}, {"recordaction", "Use"}, {"assolink", "x"}, {"extra", "kept"}};
    start(options);
    EXPECT_EQ(picker->message()->text(), "Select a record for viewing");
    EXPECT_TRUE(picker->reverseLink()->isVisible());
    EXPECT_FALSE(picker->helpButton()->isVisible());
    picker->reject();
    EXPECT_FALSE(answered) << "Cancel calls nobody";

    start(options);
    // Typing in the table goes on to the find field. Names are shown surname first, so "iv" begins
    // neither a Dorran nor a Venn and the field holds just the two typed letters, with no
    // completion after them.
    QTest::keyClicks(picker->table(), "iv");
    EXPECT_EQ(picker->findField()->text(), "iv");
    picker->newRecordButton()->click();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->id, "");
    EXPECT_EQ(text("RecordType"), "INDI");
    EXPECT_EQ(text("FindText"), "iv");
    EXPECT_EQ(text("extra"), "kept");

    start(options);
    picker->reverseLink()->setChecked(true);
    // The row is looked up after start(), as showing the list has sorted it. Nothing is typed in
    // this round, which is why FindText is expected to be absent further down.
    picker->table()->selectRow(rowOf("@I2@"));
    picker->recordActionButton()->click();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->id, "@I2@");
    EXPECT_EQ(text("RecordActionClick"), "YES");
    EXPECT_EQ(text("assolink"), "YES");
    EXPECT_EQ(text("FindText"), "(none)");

    start(options);
    // No row is touched here: the answer is the row the picker selected by itself. The tick set in
    // the round before must be gone too, hence the NO for assolink.
    picker->chooseButton()->click();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->id, "@I2@") << "the first row of the list sorted as it shows";
    EXPECT_EQ(text("assolink"), "NO");
    EXPECT_EQ(text("RecordActionClick"), "(none)");
}

TEST_F(Picker, StartsOnTheLastAttachedRecordOrTheFirst) {
    struct Case {
        const char* name;
        // Three states are needed: an option holding a record, an option holding an empty string,
        // and no option at all. The nullopt leaves the key out of the dictionary.
        std::optional<Value> lastAttached;
        const char* id;
    };
    // Shown sorted: Dorran, Ilse; Dorran, Ivo; Venn, Hollis.
    const Case cases[] = {{"nothing attached yet", Value(""), "@I2@"},
                          {"the last record", Value(std::static_pointer_cast<Object>(f.record("@I1@"))), "@I1@"},
                          {"no option", std::nullopt, "@I2@"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary options;
        if (c.lastAttached) options.set("lastAttached", *c.lastAttached);
        start(options);
        // @I1@ is the last of the three sorted rows, so the case with a last attached record
        // cannot pass just because the picker started on its first row, @I2@.
        EXPECT_EQ(selectedID(), c.id);
        picker->reject();
    }
}

TEST_F(Picker, TypingInTheListFindsAndReturnChooses) {
    start(Dictionary{});
    // A Tab only moves to the find field.
    picker->table()->setFocus();
    QTest::keyClick(picker->table(), Qt::Key_Tab);
    EXPECT_EQ(picker->focusWidget(), picker->findField());
    EXPECT_EQ(picker->findField()->text(), "");
    picker->table()->setFocus();
    // Names show surname first.
    QTest::keyClicks(picker->table(), "dorran, iv");
    // Both Dorrans fit up to "dorran, i"; the "v" decides for Ivo. The lower-case typing takes on
    // the record's own spelling. Ten characters were typed and the name has eleven, so only the
    // final "o" is selected as completed text.
    ASSERT_EQ(selectedID(), "@I3@");
    EXPECT_EQ(picker->findField()->text(), "Dorran, Ivo") << "completed inline";
    EXPECT_EQ(picker->findField()->selectedText(), "o");
    // The completed text equals the selected record's name, so Return chooses it at once. No
    // message box is expected here and none is provided for.
    QTest::keyClick(picker->findField(), Qt::Key_Return);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->id, "@I3@");

    // typeSelect fills the find field before the picker shows, and the row is found as if the text
    // had been typed.
    start(Dictionary{{"typeSelect", "Dorran, Il"}});
    EXPECT_EQ(selectedID(), "@I2@");
    picker->reject();
}

// A row the user clicked is kept by Return (OK is the default), also once
// the list has been sorted again by its header; a row the find only came
// near takes Cancel as the default, so no stranger is attached.
TEST_F(Picker, ATypedNameThatIsNotTheChoiceIsQuestioned) {
    // The default button depends on clicked alone, and whether a record is chosen depends on the
    // button pressed alone. The last row shows both: Cancel is the default, yet pressing OK still
    // attaches the record that was found.
    struct Case {
        bool clicked;  // the row picked by hand after typing
        bool sorted;   // the header clicked after that
        const char* defaultTitle;
        QMessageBox::StandardButton button;
        bool chooses;
    } cases[] = {
        {true, false, "OK", QMessageBox::Cancel, false}, {true, false, "OK", QMessageBox::Ok, true},
        {true, true, "OK", QMessageBox::Ok, true},       {false, false, "Cancel", QMessageBox::Cancel, false},
        {false, true, "Cancel", QMessageBox::Ok, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clicked ? "clicked" : "found") + (c.sorted ? ", sorted" : ""));
        start(Dictionary{});
        QTest::keyClicks(picker->table(), "zed");
        // "zed" begins no name, but the find still leaves a row selected: the near one. That
        // record is what OK would attach, so its id is kept in picked to compare with the answer.
        ASSERT_NE(selectedRow(), -1);
        std::string picked = selectedID();
        if (c.clicked) {
            // A real mouse click is sent, as from a user, to mark the row as picked by hand.
            // visualRect() speaks in viewport coordinates, so the click must go to the viewport
            // and not to the table itself.
            const QRect row = picker->table()->visualRect(picker->table()->model()->index(rowOf("@I2@"), 0));
            QTest::mouseClick(picker->table()->viewport(), Qt::LeftButton, {}, row.center());
            picked = "@I2@";
        }
        ASSERT_EQ(selectedID(), picked);
        if (c.sorted) {
            QHeaderView* header = picker->table()->horizontalHeader();
            // The middle of the first section, away from its edges, where a header takes the mouse
            // as a resize and not as a click.
            const QPoint at(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
            // A copy, not a reference: the click sorts the list in place, and a reference would
            // then compare the new order with itself.
            const std::vector<std::shared_ptr<GEDCOMRecord>> before = list->order();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            ASSERT_NE(list->order(), before) << "the header sorted the list again";
            ASSERT_EQ(selectedID(), picked) << "the row stays chosen in the new order";
        }
        std::string question, defaultTitle;
        // Set up before the button is clicked, because the box is modal and has to be answered
        // while it is up. If no box came, question would stay empty and the search for the typed
        // text below would fail.
        test::whenModal<QMessageBox>([&, button = c.button](QMessageBox& box) {
            question = box.text().toStdString();
            // The label may hold an "&" that marks its shortcut letter, depending on the platform,
            // so it is taken out before the titles are compared.
            if (box.defaultButton()) defaultTitle = box.defaultButton()->text().remove('&').toStdString();
            // A button is taken by its standard role or, failing that, by its label, so the test
            // works whether the box was given standard buttons or its own ones named OK and
            // Cancel.
            for (QAbstractButton* b : box.buttons())
                if (box.standardButton(b) == button || b->text() == (button == QMessageBox::Ok ? "OK" : "Cancel")) {
                    b->click();
                    return;
                }
        });
        picker->chooseButton()->click();
        EXPECT_NE(question.find("also typed 'zed'"), std::string::npos) << question;
        EXPECT_EQ(defaultTitle, c.defaultTitle);
        EXPECT_EQ(answered.has_value(), c.chooses);
        if (answered) {
            EXPECT_EQ(answered->id, picked);
        }
        // Cancel returns to the open picker and OK closes it. A picker still open is rejected, so
        // that the next case starts from a closed one.
        EXPECT_EQ(picker->isVisible(), !c.chooses);
        if (picker->isVisible()) picker->reject();
    }
}

// A list sorted by surname and then given names, as the index window's
// Name column sorts it, is handed to the picker: "Surname, Given" typed in
// the find field highlights that person, and the arrow keys in the field
// move the list.
TEST_F(Picker, TypedSurnameAndGivenNameHighlightThatPersonAndArrowsMoveTheList) {
    // Reads other people into the same document, with ids from @I1@ again, so the list made in
    // SetUp is replaced below and not filled further.
    f.read(test::people({"Mark /Phillips/", "Peter /Phillips/", "Zara Anne /Phillips/", "Geoffrey_V /Plantagenet/",
                         "Anne /Boleyn/"}));
    list = RecordsListForPanel::listWithType("INDI", &f.doc.gedcomModel());
    for (const char* id : {"@I1@", "@I2@", "@I3@", "@I4@", "@I5@"}) list->addRecord(f.record(id));
    // Sorted before the picker sees it, by two expressions and not by a column of the picker's.
    // The ASSERT on howSorted() makes sure both keys were recorded, since the test is about a list
    // that arrives in this state.
    RecordSorter(list, KLExpression::expressionFromString("NAME.surname"),
                 KLExpression::expressionFromString("NAME.firstname"))
        .sort();
    ASSERT_EQ(list->howSorted().size(), 2u);
    start(Dictionary{});
    struct Case {
        const char* typed;
        const char* id;
    };
    // The sorted rows are Boleyn, then Mark, Peter and Zara Anne Phillips, then Plantagenet. The
    // cases jump back and forth among them: a bare "Phillips" must give the first of the three,
    // Mark, although Peter was selected just before.
    for (const Case& c : {Case{"Phillips, Zara", "@I3@"}, Case{"phillips, pe", "@I2@"}, Case{"Phillips", "@I1@"},
                          Case{"Plantagenet, G", "@I4@"}}) {
        picker->findField()->setFocus();
        picker->findField()->clear();
        QTest::keyClicks(picker->findField(), c.typed);
        EXPECT_EQ(selectedID(), c.id) << c.typed;
    }

    picker->findField()->clear();
    QTest::keyClicks(picker->findField(), "Phillips, Pe");
    ASSERT_EQ(selectedID(), "@I2@");
    QTest::keyClick(picker->findField(), Qt::Key_Down);
    EXPECT_EQ(selectedID(), "@I3@");
    // From Peter, Down went to Zara Anne; two steps Up pass Peter again and end on Mark. The text
    // typed at the start no longer fits the selected row.
    QTest::keyClick(picker->findField(), Qt::Key_Up);
    QTest::keyClick(picker->findField(), Qt::Key_Up);
    EXPECT_EQ(selectedID(), "@I1@");
    EXPECT_EQ(picker->focusWidget(), picker->findField()) << "the keys stay in the field";
    // The row the arrows reached is the choice: no question about the
    // text typed before.
    picker->chooseButton()->click();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->id, "@I1@");
}

// The question shows the name and the typed text as they are, "%@" and all.
TEST_F(Picker, TheQuestionShowsANameHoldingAPlaceholderAsItIs) {
    // The name is shown as "Venn, Hollis %@". Were the name and the typed text put into the
    // message one after the other, the "%@" inside the name could swallow the typed text.
    f.record("@I1@")->setViewName("Hollis %@ /Venn/");
    start(Dictionary{});
    QTest::keyClicks(picker->table(), "zed");
    // Selecting a row after typing text that does not match it is what brings up the question.
    picker->table()->selectRow(rowOf("@I1@"));
    QString question, information;
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        information = box.informativeText();
        box.reject();
    });
    picker->chooseButton()->click();
    EXPECT_EQ(question.toStdString(), "You selected Venn, Hollis %@ and clicked 'OK' to use it, but also typed 'zed' "
                                      "meaning you might want to create a new record?");
    EXPECT_EQ(information.toStdString(), "Click 'OK' to use Venn, Hollis %@ or click 'Cancel' to return to record "
                                         "selector and click a button to create a new record instead.");
    if (picker->isVisible()) picker->reject();
}

// A record action that makes a record (the child picker's Daughter) needs
// no row; one that uses the row (Set As Portrait) does.
TEST_F(Picker, ARecordActionThatMakesARecordNeedsNoRow) {
    for (const bool makes : {false, true}) {
        SCOPED_TRACE(makes ? "makes a record" : "uses the row");
        // mustSelect turns off the choose button while no row is selected; recordactionnew frees
        // the action button from that rule. Both rounds use the same title, so the label plays no
        // part.
        Dictionary options{{"recordaction", "Daughter"}, {"mustSelect", "YES"}};
        if (makes) options.set("recordactionnew", "YES");
        start(options);
        picker->table()->clearSelection();
        // Lets the buttons catch up with the cleared selection before their state is read.
        QApplication::processEvents();
        EXPECT_FALSE(picker->chooseButton()->isEnabled());
        EXPECT_EQ(picker->recordActionButton()->isEnabled(), makes);
        if (!makes) {
            picker->reject();
            continue;
        }
        picker->recordActionButton()->click();
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->id, "") << "no record: one is to be made";
        EXPECT_EQ(text("RecordActionClick"), "YES");
        EXPECT_EQ(text("RecordType"), "INDI");
    }
}

// ---- the column style, sorting and completion

Dictionary column(const char* label, const char* expression, const char* alt = nullptr) {
    // Makes one column in the form the stored settings use. AltExpression is left out, not set to
    // an empty text, when there is no second expression. In the Name column it gives the second
    // sort key: the cell shows the surname alone, and equal surnames are ordered by given name.
    Dictionary d{{"Label", label}, {"Expression", expression}, {"Justification", "Left"}, {"Width", "90"}};
    if (alt) d.set("AltExpression", alt);
    return d;
}

// Four people with birth dates out of name order; the styles of the index
// window and of the pickers' event list stored as a user left them.
class StyledPicker : public ::testing::Test {
protected:
    // The settings must be in the defaults before the style library is built on them, and the
    // library must exist before the picker is given its address. That is why styles is an optional
    // filled in here and not a plain member.
    void SetUp() override {
        f.scratch.defaults->setObject(
            Value(Dictionary{{"INDI", Array{column("Name", "NAME.surname", "NAME.firstname"),
                                            column("Given", "NAME.firstname"), column("Birth", "BIRT.DATE.user"),
                                            column("ID", "id")}}}),
            IndexStyleLibrary::kIndexColumnSettings);
        f.scratch.defaults->setObject(Value(Dictionary{{"@EVT", Array{column("Event", "_NAM")}}}),
                                      IndexStyleLibrary::kPanelColumnSettings);
        styles.emplace(*f.scratch.defaults);
        // Each order tells which column sorted: by name @I4@ @I3@ @I1@ @I2@, by given name @I2@
        // @I4@ @I3@ @I1@, by birth @I1@ @I2@ @I3@ @I4@. The last is also the order in the file, so
        // tests of the birth sort check the marked column as well.
        f.read("0 @I1@ INDI\n1 NAME Victoria /Hanover/\n1 BIRT\n2 DATE 24 MAY 1819\n"
               "0 @I2@ INDI\n1 NAME Albert /Saxe/\n1 BIRT\n2 DATE 26 AUG 1819\n"
               "0 @I3@ INDI\n1 NAME Vicky /Hanover/\n1 BIRT\n2 DATE 21 NOV 1840\n"
               "0 @I4@ INDI\n1 NAME Edward /Hanover/\n1 BIRT\n2 DATE 9 NOV 1841\n");
        window.resize(600, 400);
        window.show();
        picker = new SelectRecordController(&window, &*styles);
    }
    // A new, unsorted list on every call. A count above four goes round the same four records
    // again (the fifth entry is @I1@), which makes a long list without a large document.
    std::shared_ptr<RecordsListForPanel> people(std::size_t count = 4) {
        auto made = RecordsListForPanel::listWithType("INDI", &f.doc.gedcomModel());
        const char* ids[] = {"@I1@", "@I2@", "@I3@", "@I4@"};
        for (std::size_t i = 0; i < count; ++i) made->addRecord(f.record(ids[i % 4]));
        return made;
    }
    // Keeps the list it hands to the picker, so shownIDs() and selectedID() read the very list the
    // picker sorts. An empty chosen means nobody answered; "" means an answer without a record.
    void start(std::shared_ptr<RecordsListForPanel> shown, Dictionary options = {}) {
        list = std::move(shown);
        chosen.reset();
        picker->selectRecordFrom(list, options, &window, [this](const auto& record, const Dictionary&) {
            chosen = record ? record->grecordID() : std::string();
        });
        ASSERT_TRUE(processUntil([&] { return picker->isVisible(); }));
        // The field completes inline only while it has the keyboard.
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        settle();
    }
    // Several rounds, because handling one event may post another that only a later round gets to.
    static void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    QHeaderView* header() const { return picker->table()->horizontalHeader(); }
    // The section is a logical index, as sectionViewportPosition() expects. A mouse click is used
    // so that the header's own click handling is tested along with the sort.
    void clickHeader(int section) {
        const QPoint at(header()->sectionViewportPosition(section) + header()->sectionSize(section) / 2,
                        header()->height() / 2);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // Reads the titles from left to right as they appear: logicalIndex() turns each place into the
    // model's column. The filler column has an empty title, so a correct result ends in "".
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        auto* model = picker->table()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out.push_back(model->headerData(header()->logicalIndex(c), Qt::Horizontal).toString().toStdString());
        return out;
    }
    std::vector<std::string> shownIDs() const {
        std::vector<std::string> ids;
        for (const auto& r : list->order()) ids.push_back(r->grecordID());
        return ids;
    }
    std::string selectedID() const {
        const auto rows = picker->table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? std::string() : list->order()[static_cast<std::size_t>(rows.front().row())]->grecordID();
    }

    test::IndexFixture f;
    // Declared before window and so destroyed after it: the picker made on that window holds the
    // address of this library.
    std::optional<IndexStyleLibrary> styles;
    std::shared_ptr<RecordsListForPanel> list;
    QWidget window;
    SelectRecordController* picker = nullptr;
    std::optional<std::string> chosen;
};

TEST_F(StyledPicker, ShowsTheIndexStyleOfItsTypeAsACopyAndThePickerStyleOfEventLists) {
    start(people());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Name", "Given", "Birth", "ID", ""})) << "the filler comes last";
    // Column 3 is the ID. The list came in unsorted and was sorted by surname and given name as it
    // showed, which puts Edward Hanover on top.
    EXPECT_EQ(picker->table()->model()->index(0, 3).data().toString(), "@I4@");
    // Widths and moves stay in the picker's copy.
    header()->resizeSection(1, 140);
    // The new width shows in the picker's style while the library's still says 90, so the people's
    // style is a copy. The event style below is compared for being the same one, and changes to it
    // are shared.
    EXPECT_EQ(picker->columnStyle()->widthForColumn(1), 140);
    EXPECT_EQ(styles->indexStyleForType("INDI", nullptr)->widthForColumn(1), 90);
    picker->reject();

    auto events = RecordsListForPanel::listWithType("@EVT", &f.doc.gedcomModel());
    // The event list is empty; the picker must open on it all the same and show its columns.
    start(events);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Event", ""}));
    EXPECT_EQ(picker->columnStyle(), styles->panelStyleForType("@EVT")) << "the pickers share their event style";
    picker->reject();
}

TEST_F(StyledPicker, AnUnsortedListIsSortedWhenItShowsUnlessItIsLong) {
    struct Case {
        const char* name;
        std::size_t count;
        bool canSort;
        bool sorted;
    };
    // The limit itself is already too long: one record fewer is still sorted, exactly
    // kSortOnShowLimit is not. An unsorted list keeps @I1@, the first one added, at the top.
    const Case cases[] = {{"a short list", 4, true, true},
                          {"one record short of the limit", SelectRecordController::kSortOnShowLimit - 1, true, true},
                          {"a list at the limit", SelectRecordController::kSortOnShowLimit, true, false},
                          {"a list that cannot sort", 4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = people(c.count);
        shown->setCanSort(c.canSort);
        start(shown);
        // By surname, then given name: Albert Saxe comes after the Hanovers.
        EXPECT_EQ(list->order().front()->grecordID(), c.sorted ? "@I4@" : "@I1@");
        // -1 means that no column is marked as sorted, in the picker and in the header alike.
        EXPECT_EQ(picker->sortColumn(), c.sorted ? 0 : -1);
        EXPECT_EQ(header()->sortIndicatorSection(), c.sorted ? 0 : -1);
        EXPECT_EQ(selectedID(), list->order().front()->grecordID()) << "the first row is selected";
        picker->reject();
    }
}

TEST_F(StyledPicker, ASortedListKeepsItsSortAndAPortraitFirstSortsBySecond) {
    auto sorted = people();
    // The list needs a style before sortColumn(2) can mean the birth column; the picker then has
    // to find this sort and mark it instead of sorting by name.
    sorted->setIndexStyle(styles->indexStyleForType("INDI", nullptr));
    sorted->sortColumn(2);  // by birth
    start(sorted);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I1@", "@I2@", "@I3@", "@I4@"}));
    EXPECT_EQ(picker->sortColumn(), 2) << "the header marks the sort it was given";
    picker->reject();

    // Changes the stored style between two openings: the next start() takes the new columns. A
    // portrait cannot be sorted by, so the sort on showing falls to column 1, the given name.
    styles->replaceIndexPreference(Array{column("Photo", "portrait"), column("Given", "NAME.firstname")}, "INDI");
    start(people());
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I2@", "@I4@", "@I3@", "@I1@"}));
    EXPECT_EQ(picker->sortColumn(), 1);
    clickHeader(0);
    EXPECT_EQ(picker->beeps(), 1) << "pictures do not sort";
    EXPECT_EQ(picker->sortColumn(), 1);
    picker->reject();
}

TEST_F(StyledPicker, HeaderClicksSortAndTheChoiceFollowsItsRecord) {
    start(people());
    // Albert is in row 3 by name and in row 1 by birth. The selection has to move with his record,
    // not stay on the row number.
    picker->table()->selectRow(3);  // Albert
    clickHeader(2);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I1@", "@I2@", "@I3@", "@I4@"}));
    EXPECT_EQ(header()->sortIndicatorSection(), 2);
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(selectedID(), "@I2@");
    clickHeader(2);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I4@", "@I3@", "@I2@", "@I1@"}));
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Section 4 is the filler after the four real columns. The beep counter runs on over later
    // openings of the same picker, so the refused click further down makes it 2.
    clickHeader(4);
    EXPECT_EQ(picker->beeps(), 1) << "the filler does not sort";
    picker->reject();

    auto fixed = people();
    fixed->setCanSort(false);
    start(fixed);
    clickHeader(0);
    EXPECT_EQ(picker->beeps(), 2);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I1@", "@I2@", "@I3@", "@I4@"}));
    picker->reject();
}

// Sorted the other way (Victoria, Vicky, Edward, Albert) the nearest value
// with the typed beginning stands before the typed text's own place.
TEST_F(StyledPicker, TypingCompletesInlineInADescendingSort) {
    start(people());
    // The first click sorts the given names upwards, the second turns them round.
    clickHeader(1);
    clickHeader(1);
    ASSERT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    picker->table()->setFocus();
    QTest::keyClicks(picker->table(), "Vic");
    EXPECT_EQ(picker->findField()->text(), "Vicky");
    EXPECT_EQ(picker->findField()->selectedText(), "ky");
    EXPECT_EQ(selectedID(), "@I3@");
    // The completed "ky" is selected, so the "t" replaces it. The field then holds "Vict", which
    // leads from Vicky to Victoria, one row further up.
    QTest::keyClicks(picker->findField(), "t");
    EXPECT_EQ(picker->findField()->text(), "Victoria");
    EXPECT_EQ(selectedID(), "@I1@");
    picker->findField()->clear();
    QTest::keyClicks(picker->findField(), "al");
    EXPECT_EQ(picker->findField()->text(), "Albert") << "the last row";
    EXPECT_EQ(picker->findField()->selectedText(), "bert");
    EXPECT_EQ(selectedID(), "@I2@");
    picker->reject();
}

TEST_F(StyledPicker, TypingCompletesInlineFromTheSortedColumn) {
    start(people());
    clickHeader(1);  // given names
    picker->table()->setFocus();
    // Upwards, Vicky stands before Victoria and is the first name that begins with "Vic".
    QTest::keyClicks(picker->table(), "Vic");
    EXPECT_EQ(picker->findField()->text(), "Vicky");
    EXPECT_EQ(picker->findField()->selectedText(), "ky");
    EXPECT_TRUE(picker->findField()->matchesRecord());
    EXPECT_EQ(selectedID(), "@I3@");
    QTest::keyClicks(picker->findField(), "t");
    EXPECT_EQ(picker->findField()->text(), "Victoria");
    EXPECT_EQ(selectedID(), "@I1@");
    // Return chooses the completed record without asking.
    QTest::keyClick(picker->findField(), Qt::Key_Return);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, "@I1@");
    EXPECT_EQ(picker->beeps(), 0);

    // A list that is not sorted cannot be searched: the field says so and
    // empties.
    auto fixed = people();
    fixed->setCanSort(false);
    start(fixed);
    picker->table()->setFocus();
    QTest::keyClick(picker->table(), 'v');
    // The key press returns with the message still open, so it is looked up among the picker's
    // children instead of being answered from a handler set up beforehand. It has to be accepted
    // before the field is checked.
    auto* told = picker->findChild<QMessageBox*>();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->text().contains("choose which column")) << told->text().toStdString();
    told->accept();
    EXPECT_EQ(picker->findField()->text(), "");
    picker->reject();
}

TEST_F(StyledPicker, TheFillerStaysLastWhateverIsDragged) {
    struct Case {
        const char* name;
        int from, to;
        std::vector<std::string> titles;
    };
    // from and to are places in the header, 4 being the filler's. Each case starts from the stored
    // order again, as an earlier move touched only the picker's copy. Given dropped on place 4
    // lands behind the filler, which then goes back to the end.
    const Case cases[] = {
        {"a column moved", 2, 0, {"Birth", "Name", "Given", "ID", ""}},
        {"the filler dragged", 4, 1, {"Name", "Given", "Birth", "ID", ""}},
        {"a column dropped last", 1, 4, {"Name", "Birth", "ID", "Given", ""}},
        {"the column before the filler dropped last", 3, 4, {"Name", "Given", "Birth", "ID", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(people());
        header()->moveSection(c.from, c.to);
        settle();
        EXPECT_EQ(titles(), c.titles);
        std::vector<std::string> styled;
        // The style knows nothing of the filler, so "" is added to its labels before they are
        // compared with the titles on screen.
        for (const auto& label : picker->columnStyle()->label()) styled.push_back(label);
        styled.push_back("");
        EXPECT_EQ(styled, c.titles) << "the style has the table's order";
        // After a move, place and logical index must agree again: the new order is taken into the
        // columns themselves and not left as a shift inside the header. Sorting and widths go by
        // column number and would otherwise hit the wrong column.
        for (int section = 0; section + 1 < header()->count(); ++section)
            EXPECT_EQ(header()->logicalIndex(section), section) << "columns are named by their places";
        picker->reject();
    }
}

TEST_F(StyledPicker, FollowsASortOfTheSameRecordsElsewhere) {
    auto& model = f.doc.gedcomModel();
    start(RecordsListForPanel::listOfType(model, "INDI"));
    EXPECT_EQ(picker->sortColumn(), 0);
    // Another list over the document's people, sorted by birth (as the
    // index window sorts).
    auto other = RecordsListForPanel::listOfType(model, "INDI");
    other->setIndexStyle(styles->indexStyleForType("INDI", nullptr));
    other->sortColumn(2);
    // shownIDs() reads the picker's own list, not other, so this shows that the new order was
    // carried across to it.
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I1@", "@I2@", "@I3@", "@I4@"}));
    EXPECT_EQ(picker->sortColumn(), 2);
    EXPECT_EQ(header()->sortIndicatorSection(), 2);
    // A list of other records is no concern of the picker's.
    auto few = people(2);
    // Holds just two of the four people, so its sort by given name must leave the picker's birth
    // sort alone.
    few->setIndexStyle(styles->indexStyleForType("INDI", nullptr));
    few->sortColumn(1);
    EXPECT_EQ(picker->sortColumn(), 2);
    picker->reject();
}

TEST_F(StyledPicker, APrefilledNameChoosesOnlyARecordItMatches) {
    // The first column shows surnames alone, so "Surname, " as a child's
    // picker fills it in stands for the surname.
    struct Case {
        const char* typed;
        const char* shown;
        const char* chosen;  // "" when nothing may be chosen
    };
    // "Hanover, " finds the first Hanover in name order, Edward. "Havel, " would stand between
    // Hanover and Saxe, and "Windsor, " after everyone; neither is a surname here, so the text
    // stays as given and no row is selected.
    for (const Case& c : {Case{"Hanover, ", "Hanover", "@I4@"}, Case{"Saxe", "Saxe", "@I2@"},
                          Case{"Havel, ", "Havel, ", ""}, Case{"Windsor, ", "Windsor, ", ""}}) {
        start(people(), Dictionary{{"typeSelect", c.typed}, {"mustSelect", "YES"}});
        EXPECT_EQ(picker->findField()->text().left(int(std::string(c.shown).size())).toStdString(), c.shown)
            << c.typed;
        EXPECT_EQ(selectedID(), c.chosen) << c.typed << ": the highlight agrees with the text";
        if (*c.chosen) {
            picker->reject();
            continue;
        }
        // Return twice attaches no one who was merely near the text: the
        // first asks, and the second answers the question with Cancel.
        bool asked = false;
        // Return goes to the box itself, so it presses whichever button is the default. That has
        // to be Cancel, which leaves chosen empty and the picker open.
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::keyClick(picker->findField(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(asked) << c.typed;
        EXPECT_FALSE(chosen) << c.typed;
        EXPECT_TRUE(picker->isVisible());
        picker->reject();
    }
}

TEST_F(StyledPicker, TheActionButtonStandsBesideTheNewRecordButtonOrInItsPlace) {
    start(people(), Dictionary{{"newrecord", "New Person"}, {"recordaction", "Use"}, {"pedigree", 2}});
    // Kept as a copy, because the second opening hides this button and the action button is then
    // expected at the same left edge.
    const QRect made = picker->newRecordButton()->geometry();
    // QRect::right() is the last pixel inside, so 1 leads to the first one outside and 4 is the
    // gap. A button from 20 to 119 puts the next one at 124.
    EXPECT_EQ(picker->recordActionButton()->geometry().left(), made.right() + 1 + 4);
    EXPECT_EQ(picker->selectPedigree()->currentIndex(), 2);
    picker->reject();
    start(people(), Dictionary{{"recordaction", "Use"}});
    settle();
    EXPECT_FALSE(picker->newRecordButton()->isVisible());
    EXPECT_EQ(picker->recordActionButton()->geometry().left(), made.left());
    EXPECT_FALSE(picker->selectPedigree()->isVisible());
    picker->reject();
}


// A name given in advance finds its record far down a long list: the row
// is in view once the picker shows, not below its visible rows.
TEST(PickerScrolling, APrefilledMatchIsScrolledIntoView) {
    test::IndexFixture f;
    std::string people;
    // Surnames run from Name1000 to Name1299. All have four digits, so sorting them as text gives
    // the order of their numbers, and Name1250 belongs to @I251@.
    for (int i = 0; i < 300; ++i)
        people += "0 @I" + std::to_string(i + 1) + "@ INDI\n1 NAME Ann /Name" + std::to_string(1000 + i) + "/\n";
    f.read(people);
    QWidget window;
    window.resize(500, 400);
    window.show();
    auto* picker = new SelectRecordController(&window);
    // The second name stands far above the first, so the same picker has to scroll down once and
    // up once.
    for (const char* typed : {"Name1250, ", "Name1120, "}) {
        auto list = RecordsListForPanel::listOfType(f.doc.gedcomModel(), "INDI");
        picker->selectRecordFrom(list, Dictionary{{"typeSelect", typed}}, &window, [](const auto&, const Dictionary&) {});
        ASSERT_TRUE(processUntil([&] { return picker->isVisible(); }));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        const auto rows = picker->table()->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1) << typed;
        // The digits are cut out of the typed text and turned back into the id: "Name1120, " gives
        // 1120, less 1000, plus 1, so @I121@.
        EXPECT_EQ(list->order()[std::size_t(rows.front().row())]->grecordID(),
                  "@I" + std::to_string(std::stoi(std::string(typed).substr(4, 4)) - 1000 + 1) + "@");
        // Both rectangles are in viewport coordinates. contains() asks for the whole row, so one
        // cut off at the edge counts as out of view.
        const QRect shown = picker->table()->visualRect(rows.front());
        EXPECT_TRUE(picker->table()->viewport()->rect().contains(shown))
            << typed << ": row at " << shown.y() << " of " << picker->table()->viewport()->height();
        picker->reject();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace kl
