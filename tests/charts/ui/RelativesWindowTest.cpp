// The relatives windows on screen: the index window's toolbar opens them
// for the selected person, a second click brings the open one forward, the
// outline follows edits of the document and closes with its person, and
// Refresh builds the tree again.
#include <QAbstractButton>
#include <QMenu>
#include <QListWidget>
#include <QSignalSpy>

#include "app/ui/DocumentSteps.h"
#include "index/ui/AddColumnToolButton.h"
#include "index/ui/ToolbarCustomizeDialog.h"

#include "RelativesWindowFixture.h"

namespace kl {
namespace {

using test::RelativesWindowTest;
using test::kThreeGenerations;
using test::descendantsOf;

TEST_F(RelativesWindowTest, ToolbarOpensTheSampleDescendantsAndAncestorsComeForwardOnce) {
    DocController controller(*defaults);
    // The factory has to be in place before the document opens, as the window looked up below must
    // be an IndexWindow.
    IndexWindow::installWindowFactory(controller, *defaults);
    std::string error;
    GEDCOMDocument* opened =
        test::openedDocument(controller, shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", &error);
    ASSERT_NE(opened, nullptr) << error;
    auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*opened));
    ASSERT_NE(shown, nullptr);
    settle();

    std::shared_ptr<INDIRecord> person;
    int most = 0;
    // Picks the person with the most descendants within three generations, the depth SetUp() sets
    // for new trees. The strict comparison keeps the first of equals, and if no one has children
    // `person` stays null and the assertion below stops the test.
    for (const auto& record : opened->gedcomModel().recordsOfType("INDI"))
        if (auto individual = std::dynamic_pointer_cast<INDIRecord>(record))
            if (const int count = descendantsOf(*individual, 3); count > most) {
                most = count;
                person = individual;
            }
    ASSERT_TRUE(person);
    select(*shown, person->grecordID());
    ASSERT_EQ(shown->controller().selectedRecord(), person);
    click(*shown, "Descendants");
    RelativesController* descendants = treeWindow(*shown, person->grecordID(), "Descend");
    ASSERT_NE(descendants, nullptr);
    EXPECT_TRUE(descendants->isVisible());
    EXPECT_TRUE(descendants->windowTitle().endsWith(QString::fromStdString(" - Descendants of " + person->description())))
        << descendants->windowTitle().toStdString();
    // Three generations open: every person down to great-grandchildren.
    int people = 0;
    // Counts rows the way descendantsOf() counts people: spouse rows are left out, and so is level
    // 0, where the person stands. In the small family of the fixture that would leave Cal and
    // Ilse, 2 of the 5 rows.
    for (const auto& row : descendants->shownRows()) people += !row.item->spouseRecord() && row.level > 0;
    EXPECT_GE(people, most);

    descendants->resize(720, 480);
    settle();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "descendants-window.png";
    EXPECT_TRUE(descendants->grab().save(QString::fromStdString(path.string())));

    // The count already includes the descendants window, so two clicks on Ancestors may raise it
    // by one only: the second click has to find the window the first one opened.
    const int before = treeWindows(*shown);
    click(*shown, "Ancestors");
    click(*shown, "Ancestors");
    EXPECT_EQ(treeWindows(*shown), before + 1);
    RelativesController* ancestors = treeWindow(*shown, person->grecordID(), "Ancest");
    ASSERT_NE(ancestors, nullptr);
    EXPECT_TRUE(ancestors->isVisible());
    // This document was opened through the local controller, and the fixture's `doc` and `window`
    // stay empty, so TearDown() would not close it.
    test::closedAll(controller);
    settle();
}

TEST_F(RelativesWindowTest, NothingSelectedOrAFamilyWithoutSpousesBeeps) {
    open(std::string(kThreeGenerations) + "0 @F7@ FAM\n1 CHIL @I8@\n");
    // The document's validation may disable the toolbar item first; the
    // command behind it and the Trees menu still refuses with a beep.
    const int before = window->beeps();
    // Called directly because a disabled QAction ignores trigger(): going through click() could
    // then end without the beep that is counted here.
    window->openAncestorsOrDescendants(4002);
    settle();
    EXPECT_EQ(window->beeps(), before + 1);
    EXPECT_EQ(treeWindows(*window), 0);
}

TEST_F(RelativesWindowTest, OutlineFollowsEditsAndClosesOnceWithItsPerson) {
    open(kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    // A spouse's row has the same level as the partner's, so Bea is not indented and Gia stands
    // level with Cal. Their child comes one level deeper.
    EXPECT_EQ(rowTexts(*tree), (std::vector<std::string>{"Arno Velk", "...Bea Orm", "  Cal Velk", "  ...Gia Tarn",
                                                         "    Ilse Velk"}));
    // Deleting Ilse takes her row; the rest stays open.
    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@I8@"));
    settle();
    EXPECT_EQ(rowTexts(*tree), (std::vector<std::string>{"Arno Velk", "...Bea Orm", "  Cal Velk", "  ...Gia Tarn"}));

    // A reload asked for in the same turn does not keep the window open.
    QPointer<RelativesController> watched(tree);
    // No events run between the reload request and the deletion, so both are pending together when
    // the flag is read. The tree object still exists at that point; only the event loop below lets
    // it go.
    tree->tree().reloadTreeAfterEdits();
    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@I1@"));
    EXPECT_EQ(tree->tree().redrawFlag(), 2);
    // The QPointer turns null when the widget is destroyed. From here on `tree` dangles and must
    // not be used, so the last check asks the index window instead.
    ASSERT_TRUE(test::processUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(treeWindows(*window), 0);
}

TEST_F(RelativesWindowTest, RefreshBuildsTheTreeAgainToTheInitialGenerations) {
    open(kThreeGenerations);
    // Set after open() but before the tree exists, which is when the value counts. One generation
    // below Arno shows Cal and Gia and leaves Ilse folded away: 4 rows of 5.
    defaults->setObject(Value(1), RelativesController::kInitialGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(rowTexts(*tree), (std::vector<std::string>{"Arno Velk", "...Bea Orm", "  Cal Velk", "  ...Gia Tarn"}));
    tree->relatives()->expandAll();
    EXPECT_EQ(tree->shownRows().size(), 5u);
    // A mark no built node carries: a root made anew has none, whatever
    // address the allocator gives it (the old root's, freed, often).
    tree->tree().rootItem()->setCrossRefNum(-1);
    QAction* refresh = tree->toolbar()->actionForIdentifier("Refresh");
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    settle();
    EXPECT_EQ(tree->tree().rootItem()->crossRefNum(), 0) << "the tree is built again";
    // Expanding by hand had brought the fifth row, Ilse's, into view. Refresh goes back to the
    // single generation of the default and does not keep that expansion.
    EXPECT_EQ(tree->shownRows().size(), 4u);
}

TEST_F(RelativesWindowTest, ExportWritesTheShownRowsAndDragsCarryOnlyPeople) {
    // Adds a family in which Ilse is the one spouse and which has no children. The text ends in a
    // newline, as open() needs.
    open(kThreeGenerations + std::string("0 @F5@ FAM\n1 HUSB @I8@\n") );
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    const auto path = root() / "tree.txt";
    ASSERT_TRUE(tree->exportWindowDataTo(path.string()));
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    // The heading names the kind of tree and its person, and comes before the rows.
    EXPECT_EQ(first, "Descendants of Arno Velk");

    auto* model = tree->outlineModel();
    const QModelIndex root = model->index(0, 0);
    // Qt leaves the object returned by mimeData() to the caller, hence the unique_ptr. The
    // person's id is the last thing in the data, on a line of its own with no newline after it.
    std::unique_ptr<QMimeData> data(model->mimeData({root}));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->data(kRecordIdsMimeType).endsWith("\n@I1@"));
}

// A tree window reaches Close and Quit from its own File menu, so the
// program can be left from whichever window is in front.
TEST_F(RelativesWindowTest, FileMenuClosesTheWindowAndQuitsTheProgram) {
    // Declared in the test body, so the controller is destroyed before TearDown() closes the
    // fixture's window. The Quit command is expected to reach this very object, which the check on
    // the shared controller below confirms first.
    DocController controller(*defaults);
    open(kThreeGenerations);
    auto fileItem = [](QMainWindow& owner, const QString& title) { return test::menuItem(owner, "&File", title); };
    // A QPointer, because Close destroys the window it points to; the variable is then used again
    // for the second tree.
    QPointer<RelativesController> tree = showRelatives("@I1@", "Descendants");
    ASSERT_FALSE(tree.isNull());
    QAction* close = fileItem(*tree, "&Close Window");
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_TRUE(test::processUntil([&] { return treeWindows(*window) == 0; }));
    EXPECT_TRUE(window->isVisible()) << "closing a tree window leaves its database open";

    tree = showRelatives("@I1@", "Ancestors");
    ASSERT_FALSE(tree.isNull());
    ASSERT_EQ(DocController::sharedDocumentController(), &controller);
    // The spy only counts the signal, so the test program keeps running after Quit and can check
    // that it was asked for exactly once.
    QSignalSpy quits(&controller, &DocController::quitRequested);
    QAction* quit = fileItem(*tree, "&Quit");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_TRUE(test::processUntil([&] { return quits.count() == 1; }));
}


// Adds nothing to the fixture. The separate class gives the column tests a suite name of their
// own, which googletest takes from the class.
class RelativesColumnsTest : public RelativesWindowTest {};

TEST_F(RelativesColumnsTest, AFailedExportAlertsWithTheSystemsReasonAndLeavesNoFile) {
    open(kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    // A file stands where the folder should be: no one can write there.
    const auto notAFolder = root() / "plain";
    // A path below a plain file cannot be created by any user, whereas a folder with its write
    // permission removed would still let an administrator in.
    std::ofstream(notAFolder) << "x";
    const auto target = notAFolder / "tree.txt";
    QString told;
    // The handler must be waiting before the export starts, since the alert opens in answer to the
    // failure. It keeps the text and dismisses the alert, which would otherwise wait for a user.
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        told = alert.informativeText();
        alert.accept();
    });
    EXPECT_FALSE(tree->exportWindowDataTo(target.string()));
    EXPECT_TRUE(test::processUntil([&] { return !told.isEmpty(); }));
    // exists() answers false, without throwing, for a path whose parent is a plain file. The size
    // check then shows that the single "x" was not overwritten.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(notAFolder), 1u);
}

TEST_F(RelativesColumnsTest, TheOutlineColumnStaysFirstAndOtherMovesAreStored) {
    open(kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    const auto style = tree->tree().indexStyle();
    // The moves below use section 2, so there must be at least three columns.
    ASSERT_GE(style->numberOfColumns(), 3u);
    const auto labels = style->label();
    int posts = 0;
    // Counts style change posts for the whole test. The count tells a move that was stored from
    // one that was merely shown and taken back.
    Observation watch = NotificationCenter::defaultCenter().addObserver(
        RelativesController::kTreeStyleChanged, nullptr, [&](const Notification&) { ++posts; });
    QHeaderView* header = tree->relatives()->header();
    struct Case {
        int from, to;
    };
    // Two ways to displace the outline column: dragging it away, and dropping another column in
    // front of it. Both must be undone in the header with nothing stored and nothing posted.
    for (const Case& c : std::vector<Case>{{0, 2}, {1, 0}}) {
        header->moveSection(c.from, c.to);
        settle();
        EXPECT_EQ(style->label(), labels) << c.from << " to " << c.to;
        EXPECT_EQ(header->logicalIndex(0), 0);
        EXPECT_EQ(posts, 0);
    }
    // With labels A, B, C this gives A, C, B in the style.
    header->moveSection(2, 1);
    settle();
    EXPECT_EQ(style->label()[1], labels[2]);
    EXPECT_EQ(posts, 1);
    // The new order lives in the style, and the header goes back to its plain numbering. If the
    // header kept its own move as well, the columns would be swapped twice and look unchanged.
    EXPECT_EQ(header->logicalIndex(1), 1) << "the view's columns follow the style";

    tree->treeColumnResized(1, header->sectionSize(1));
    EXPECT_EQ(posts, 1) << "the same width stores nothing";

    // A second window of the kind shows the new order too.
    RelativesController* other = showRelatives("@I3@", "Descendants");
    ASSERT_NE(other, nullptr);
    // Both windows use the same kind's style, already A, C, B, so the same move turns it back into
    // A, B, C. That is why the first window must show labels[1] in column 1 again, though nothing
    // was done to it directly.
    other->relatives()->header()->moveSection(2, 1);
    settle();
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(tree->outlineModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              labels[1]);
}

// A wide ancestors window shares its width among the columns, so names and
// dates show whole; a narrow one keeps the stored widths and scrolls.
TEST_F(RelativesColumnsTest, TheColumnsShareAWideWindowsWidth) {
    open(kThreeGenerations);
    RelativesController* tree = showRelatives("@I3@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    const auto style = tree->tree().indexStyle();
    const int columns = static_cast<int>(style->numberOfColumns());
    ASSERT_GE(columns, 2);
    int stored = 0;
    for (int c = 0; c < columns; ++c) stored += style->widthForColumn(c);
    QHeaderView* header = tree->relatives()->header();
    auto shown = [&] {
        int sum = 0;
        for (int c = 0; c < columns; ++c) sum += header->sectionSize(c);
        return sum;
    };

    // The 600 extra points leave room for the frame and scroll bar, so the viewport is still wider
    // than the stored widths. The sum is compared with the viewport, not the window, and must
    // match to the point, with no remainder lost in rounding.
    tree->resize(stored + 600, tree->height());
    settle();
    const int available = tree->relatives()->viewport()->width();
    ASSERT_GT(available, stored);
    EXPECT_EQ(shown(), available);
    for (int c = 0; c < columns; ++c)
        EXPECT_GT(header->sectionSize(c), style->widthForColumn(c)) << "column " << c;
    // Sharing out the width changes only what the header shows. Were the widened values stored,
    // the columns would grow with every enlargement of the window.
    int afterWide = 0;
    for (int c = 0; c < columns; ++c) afterWide += style->widthForColumn(c);
    EXPECT_EQ(afterWide, stored) << "the stored widths stay";

    // A column the user widens here is stored as it would be in a window
    // just wide enough: the 90 points dragged, shared out as the window
    // shares its width.
    const int first = style->widthForColumn(0);
    // Part of the 90 points is due to the window's extra width, so the stored width must grow by
    // more than 0 and less than 90.
    header->resizeSection(0, header->sectionSize(0) + 90);
    settle();
    EXPECT_GT(style->widthForColumn(0), first);
    EXPECT_LT(style->widthForColumn(0), first + 90);

    // Now the window is narrower than its columns, so nothing is shared out and the header must
    // show the stored widths exactly, including the one just changed for column 0.
    tree->resize(std::max(200, stored / 2), tree->height());
    settle();
    for (int c = 0; c < columns; ++c) EXPECT_EQ(header->sectionSize(c), style->widthForColumn(c)) << "column " << c;
}

TEST_F(RelativesColumnsTest, ExpandBranchShowsEveryRowBelow) {
    open(kThreeGenerations);
    // With no generations open, only the two top-level rows show, Arno and Bea.
    defaults->setObject(Value(0), RelativesController::kInitialGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->shownRows().size(), 2u);
    // Expand Branch works from the current row. Row 1 at the top level is Bea's, and expanding it
    // must bring in Cal, Gia and Ilse, making 5 rows.
    tree->relatives()->setCurrentIndex(tree->outlineModel()->index(1, 0));
    QAction* branch = nullptr;
    for (QAction* action : tree->findChildren<QAction*>())
        if (action->text() == "Expand Branch") branch = action;
    ASSERT_NE(branch, nullptr);
    branch->trigger();
    settle();
    EXPECT_EQ(tree->shownRows().size(), 5u);
}


TEST_F(RelativesWindowTest, RevertToDefaultColumnsAsksThenEveryWindowOfTheKindTakesTheBundledStyle) {
    open(kThreeGenerations);
    select(*window, "@I1@");
    click(*window, "Descendants");
    select(*window, "@I3@");
    click(*window, "Descendants");
    RelativesController* tree = treeWindow(*window, "@I1@", "Descend");
    RelativesController* other = treeWindow(*window, "@I3@", "Descend");
    ASSERT_TRUE(tree && other);
    // Taken before the move, as the order to which the revert must lead back. The check after the
    // move makes sure there is something to revert.
    const auto bundled = tree->tree().indexStyle()->label();
    tree->relatives()->header()->moveSection(2, 1);
    settle();
    ASSERT_NE(tree->tree().indexStyle()->label(), bundled);

    // Cancel has to come first: it must leave the moved order in place, which the second round
    // then reverts with OK.
    for (const bool ok : {false, true}) {
        QString asked;
        test::whenModal<QMessageBox>([&](QMessageBox& alert) {
            asked = alert.text();
            for (QAbstractButton* button : alert.buttons())
                if (button->text() == (ok ? "OK" : "Cancel")) button->click();
        });
        tree->revertToDefaultColumns();
        ASSERT_TRUE(test::processUntil([&] { return !asked.isEmpty(); }));
        settle();
        EXPECT_EQ(asked, "Are you sure you want to revert to the default columns for Descendants family trees?");
        // The comparison must equal `ok`: after Cancel the labels differ from the bundled ones in
        // both windows, after OK they match in both, although only `tree` was told to revert.
        for (RelativesController* shown : {tree, other})
            EXPECT_EQ(shown->tree().indexStyle()->label() == bundled, ok) << ok;
    }
    EXPECT_EQ(other->outlineModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              bundled[1]);
}


TEST_F(RelativesWindowTest, ColumnItemsActOnTheHighlightedColumnInOutlineModeOnly) {
    open(kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    // Its own pop-up of columns to add, unlike the index window's.
    ASSERT_NE(tree->toolbar()->addColumnButton(), nullptr);
    EXPECT_EQ(tree->toolbar()->addColumnButton()->addColumnMenu()->title(), "Add Tree Column");
    QAction* modify = tree->toolbar()->actionForIdentifier("EditColumn");
    QAction* remove = tree->toolbar()->actionForIdentifier("DeleteColumn");
    QAction* portrait = tree->toolbar()->actionForIdentifier("PortraitColumn");
    ASSERT_TRUE(modify && remove && portrait);
    // With no column highlighted there is nothing to modify or delete. The portrait item does not
    // depend on a highlighted column and stays enabled.
    EXPECT_FALSE(modify->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(portrait->isEnabled());

    // The outline column can be highlighted but not changed.
    tree->relatives()->header()->sectionClicked(0);
    EXPECT_FALSE(remove->isEnabled());
    // Calling the header's signal stands in for a click of the mouse on that column title.
    tree->relatives()->header()->sectionClicked(2);
    EXPECT_EQ(tree->highlightedColumn(), 2);
    EXPECT_TRUE(modify->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    // Chart mode disables the item but keeps the highlight, so going back to the outline enables
    // it again without another click. The menu titles name what the command would switch to, so
    // they change with the mode.
    tree->toggleDisplayMode();
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(tree->titleForTag(4003), "Outline Mode");
    EXPECT_EQ(tree->titleForTag(1102), "Tree Chart...");
    tree->toggleDisplayMode();
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(tree->titleForTag(1102), "Tree Data...");

    const auto style = tree->tree().indexStyle();
    // A copy made before the deletion: the question is checked against the deleted column's name,
    // and the new count against the old one.
    const auto labels = style->label();
    QString asked;
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        asked = alert.text();
        // The alert's first button is the one that confirms, as the column count below shows.
        alert.buttons().front()->click();
    });
    remove->trigger();
    ASSERT_TRUE(test::processUntil([&] { return !asked.isEmpty(); }));
    settle();
    EXPECT_EQ(asked.toStdString(), "Are you sure you want to delete the '" + labels[2] + "' column?");
    EXPECT_EQ(style->numberOfColumns(), labels.size() - 1);
    EXPECT_EQ(tree->outlineModel()->columnCount(), static_cast<int>(labels.size() - 1));

    EXPECT_EQ(tree->titleForTag(3304), "Show Portrait Column");
    portrait->trigger();
    settle();
    EXPECT_TRUE(style->hasPortraitColumn());
    EXPECT_EQ(tree->titleForTag(3304), "Hide Portrait Column");
    const int before = tree->beeps();
    // A click on the portrait column's title is refused with one beep.
    tree->relatives()->header()->sectionClicked(style->portraitColumn());
    EXPECT_EQ(tree->beeps(), before + 1);
}


TEST_F(RelativesWindowTest, ACustomisedToolbarIsKeptForEveryRelativesWindowButNotTheIndexWindow) {
    open(kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->toolbar()->actionForIdentifier("Refresh"), nullptr);
    const auto indexItems = window->toolbar()->itemIdentifiers();

    QPointer<ToolbarCustomizeDialog> dialog;
    // The handler only notes the dialog and leaves it open, so the steps below can work in it once
    // the event loop has shown it.
    test::whenModal<ToolbarCustomizeDialog>([&](ToolbarCustomizeDialog& shown) { dialog = &shown; });
    QAction* customize = tree->findChild<QAction*>("CustomizeToolbar");
    ASSERT_NE(customize, nullptr);
    customize->trigger();
    ASSERT_TRUE(test::processUntil([&] { return !dialog.isNull(); }));
    QListWidget* current = dialog->currentList();
    // The dialog lists items by their visible label, "Refresh Tree", while the toolbar knows the
    // same item as "Refresh".
    for (int row = 0; row < current->count(); ++row)
        if (current->item(row)->text() == "Refresh Tree") current->setCurrentRow(row);
    dialog->removeItem();
    dialog->accept();
    settle();

    EXPECT_EQ(tree->toolbar()->actionForIdentifier("Refresh"), nullptr);
    // A tree of the other kind, opened after the change, must start without the removed item too.
    // ToggleView is still there, so the saved layout was applied and the toolbar is not just
    // empty.
    RelativesController* other = showRelatives("@I3@", "Ancestors");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->toolbar()->actionForIdentifier("Refresh"), nullptr);
    EXPECT_NE(other->toolbar()->actionForIdentifier("ToggleView"), nullptr);
    EXPECT_EQ(window->toolbar()->itemIdentifiers(), indexItems);
    EXPECT_TRUE(defaults->dictionaryForKey("NSToolbar Configuration relativesToolBar").has_value());
}

}  // namespace
}  // namespace kl
