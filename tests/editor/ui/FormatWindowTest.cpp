// The document window driven the way a user drives it: through the File,
// Edit and Templates menus and the outline, on a copy of the shipped
// Default Format opened by the program's document controller.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QListWidget>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QFileDialog>
#include <QToolBar>
#include <QTreeView>

#include <functional>

#include <sys/stat.h>

#include "FormatWindowFixture.h"
#include <QSignalSpy>
#include <csignal>
#include <unistd.h>
#include "app/ui/TerminationSignal.h"
#include "editor/ui/OpenPanel.h"
#include "app/ui/MultimediaImages.h"
#include "app/ui/UiTestSupport.h"
#include "document/ImageCost.h"
#include "editor/ui/QtImagePort.h"
#include "foundation/PropertyList.h"
#include "support/ListDates.h"
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <map>
#include "../EditorTestSupport.h"
#include "editor/FormatDocument.h"
#include "editor/FormatToolbar.h"
#include "index/ui/ToolbarCustomizeDialog.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "editor/ui/PropertyTableView.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"

namespace kl {
namespace {



TEST_F(FormatWindowTest, OpensOnTheIndividualTemplateInColourAndWritesTheScreenshot) {
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(shownName(), "INDI Record Editing");
    EXPECT_EQ(window_->currentEditor(), window_->textView());
    EXPECT_FALSE(window_->textView()->isReadOnly());
    EXPECT_EQ(window_->toolbar()->objectName(), "indexToolBar");
    // Some text of the template has a colour of its own.
    bool coloured = false;
    for (int at = 0; at < text().size() && !coloured; ++at)
        coloured = window_->textView()->foregroundAt(at).isValid();
    EXPECT_TRUE(coloured);
    window_->resize(1000, 640);
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QString(KL_BINARY_DIR) + "/editor-window.png"));
}

TEST_F(FormatWindowTest, AnEditSavedIsThereAfterReopeningAndAnUndoneEditChangesNothing) {
    const std::string original = test::readFile(package_ / "NAME Editing.txt");
    select("Tag Editing", "NAME Editing");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "xyz");
    EXPECT_TRUE(window_->isWindowModified());
    choose("File", "Save");
    EXPECT_EQ(test::readFile(package_ / "NAME Editing.txt"), "xyz" + original);
    reopen();
    select("Tag Editing", "NAME Editing");
    EXPECT_TRUE(text().startsWith("xyz"));

    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "abc");
    undo();
    EXPECT_TRUE(text().startsWith("xyz" + QString::fromStdString(original.substr(0, 3))));
    choose("File", "Save");
    EXPECT_EQ(test::readFile(package_ / "NAME Editing.txt"), "xyz" + original);
}

TEST_F(FormatWindowTest, AnAppearanceChangeShowsTheItemInItsNewColours) {
    int coloured = -1;
    for (int at = 0; at < text().size() && coloured < 0; ++at)
        if (window_->textView()->foregroundAt(at).isValid()) coloured = at;
    ASSERT_GE(coloured, 0);
    const QColor light = window_->textView()->foregroundAt(coloured);
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    NotificationCenter::defaultCenter().post("KXLightDarkModeChange", nullptr);
    EXPECT_NE(window_->textView()->foregroundAt(coloured), light);
    QApplication::setPalette(saved);
}

TEST_F(FormatWindowTest, UndoKeysInTheTextRunTheDocumentsHistory) {
    select("Tag Editing", "NAME Editing");
    const QString before = text();
    window_->activateWindow();
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "abc");
    QApplication::processEvents();
    ASSERT_NE(text(), before);
    QTest::keyClick(window_->textView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(document_->undoManager().canRedo());
    QTest::keyClick(window_->textView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "abc" + before);
}

TEST_F(FormatWindowTest, TabInsertsFourBlanks) {
    select("Tag Editing", "NAME Editing");
    window_->textView()->setFocus();
    window_->textView()->moveCursor(QTextCursor::Start);
    QTest::keyClick(window_->textView(), Qt::Key_Tab);
    EXPECT_TRUE(text().startsWith("    "));
    EXPECT_FALSE(text().contains('\t'));
}

TEST_F(FormatWindowTest, NewItemsTakeTheirListsNamingRulesAndUndoAsNewTemplate) {
    struct Case {
        const char* menuItem;
        const char* typed;
        const char* list;
        const char* made;
        const char* prompt;
    };
    const Case cases[] = {
        {"New Record Editing...", "_ZZZ", "Record Editing", "_ZZZ Record Editing",
         "Enter tag for Record Editing template"},
        {"New Tag Editing...", "NAME", "Tag Editing", "NAME_1 Editing", "Enter tag for Tag Editing template"},
        {"New Subroutine/Script...", "Tally", "Subroutines", "Tally", "Enter one-word Subroutine name"},
        {"New Documentation File...", "notes.html", "Documentation", "notes.html",
         "Enter documentation file name (.html, .htm, or .css file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        typedName_ = QString(c.typed);
        choose("Templates", c.menuItem);
        EXPECT_EQ(prompts_.back(), c.prompt);
        EXPECT_EQ(shownName(), c.made);
        EXPECT_EQ(undoName(), "New Template");
        undo();
        EXPECT_EQ(document_->listForName(c.list)->objectNamed(c.made), nullptr);
    }
    typedName_.reset();
    const std::size_t before = document_->listForName("Record Editing")->count();
    choose("Templates", "New Record Editing...");
    EXPECT_EQ(document_->listForName("Record Editing")->count(), before);
}

TEST_F(FormatWindowTest, RenamingUpTheListSelectsTheNewRowAndATakenNameIsRefused) {
    select("Tag Editing", "WIFE Editing");
    // Typed into the outline's row, as a user renames.
    QTreeView* outline = window_->outline();
    ASSERT_TRUE(outline->model()->flags(outline->currentIndex()) & Qt::ItemIsEditable);
    outline->model()->setData(outline->currentIndex(), "AAAA Editing");
    QApplication::processEvents();
    EXPECT_EQ(shownName(), "AAAA Editing");
    EXPECT_EQ(window_->outline()->currentIndex().row(), 0);
    EXPECT_EQ(undoName(), "Template Name Change");
    undo();
    EXPECT_EQ(shownName(), "WIFE Editing");

    window_->changeTemplateName("HUSB Editing", window_->selectedTemplate());
    EXPECT_EQ(sheets(), std::vector<QString>{"The template name could not be changed / Names must be unique and "
                                             "the new name already exists."});
    EXPECT_EQ(shownName(), "WIFE Editing");
}

TEST_F(FormatWindowTest, DeletingTheShownItemEmptiesTheEditorAndUndoBringsItBackSelected) {
    select("Tag Editing", "WIFE Editing");
    choose("Edit", "Delete Template");
    EXPECT_EQ(document_->listForName("Tag Editing")->objectNamed("WIFE Editing"), nullptr);
    EXPECT_EQ(document_->currentTemplate(), nullptr) << document_->currentTemplate()->name();
    EXPECT_TRUE(text().isEmpty());
    EXPECT_TRUE(window_->textView()->isReadOnly());
    EXPECT_FALSE(menuItem("Edit", "Delete Template")->isEnabled());
    EXPECT_EQ(undoName(), "Delete Template");
    undo();
    EXPECT_EQ(shownName(), "WIFE Editing");
    EXPECT_FALSE(text().isEmpty());

    select("Tag Editing", "_Unknown_ Editing");
    EXPECT_FALSE(menuItem("Edit", "Delete Template")->isEnabled());
}

TEST_F(FormatWindowTest, IndentingIsOneUndoStepAndOptionKeepsGroupBoxes) {
    select("Tag Editing", "WIFE Editing");
    const QString body = "GroupBox \"Spouse\"\nif #x\nShow\nendif\nEndGroup\n";
    window_->textView()->setPlainText(body);
    QApplication::processEvents();
    choose("Edit", "Indent Template Commands");
    EXPECT_EQ(text(), "GroupBox \"Spouse\"\n  if #x\n    Show\n  endif\nEndGroup\n");
    EXPECT_EQ(undoName(), "Indent Template Commands");
    undo();
    EXPECT_EQ(text(), body);
    window_->indentTemplateCommands(true);
    EXPECT_EQ(text(), "GroupBox \"Spouse\"\nif #x\n  Show\nendif\nEndGroup\n");
}

TEST_F(FormatWindowTest, SelectingAListRowKeepsTheShownItem) {
    select("Tag Editing", "WIFE Editing");
    const QString shown = text();
    QTreeView* outline = window_->outline();
    outline->setCurrentIndex(outline->model()->index(1, 0));
    QApplication::processEvents();
    EXPECT_EQ(document_->currentTemplate()->name(), "WIFE Editing");
    EXPECT_EQ(text(), shown);
}

TEST_F(FormatWindowTest, SearchListsTheDocumentationFileAndSelectsTheFirstOccurrence) {
    searchFor_ = "ZEBRAFINCH";
    choose("Edit", "Search Templates...");
    QApplication::processEvents();
    QApplication::processEvents();
    const ItemList* results = document_->listForName("Search Results");
    ASSERT_EQ(results->count(), 1u);
    EXPECT_EQ(shownName(), "guide.html");
    EXPECT_EQ(window_->textView()->textCursor().selectedText(), "zebrafinch");

    searchFor_ = "zzz";
    choose("Edit", "Search Templates...");
    EXPECT_EQ(sheets(), std::vector<QString>{"No results found / The text 'zzz' was not found in any template."});
    EXPECT_EQ(results->count(), 0u);
}

TEST_F(FormatWindowTest, PropertyRowsAreAddedAndEditedUndoablyAndSaved) {
    select("Properties", "INDIEvents");
    PropertyTableView* table = window_->shownTable();
    ASSERT_EQ(table, window_->tableView(PropertyTable::Kind::Properties));
    EXPECT_FALSE(menuItem("Templates", "Delete Property")->isEnabled());
    choose("Templates", "Add Property");
    choose("Templates", "Add Property");
    const PropertyTable& rows = table->table();
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < rows.rows().size(); ++i) keys.push_back(rows.displayText(i, "key"));
    EXPECT_NE(std::find(keys.begin(), keys.end(), "New Property 1"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "New Property 2"), keys.end());
    EXPECT_EQ(undoName(), "Add Property");
    EXPECT_TRUE(menuItem("Templates", "Delete Property")->isEnabled());

    // A key already used is refused with a sheet; the row keeps its key.
    const auto row = *rows.indexOf(rows.rows()[0]);
    const QModelIndex key = table->model()->index(static_cast<int>(row), 0);
    const std::string before = rows.displayText(row, "key");
    EXPECT_FALSE(table->model()->setData(key, QString::fromStdString(rows.displayText(row + 1, "key"))));
    EXPECT_EQ(sheets(), std::vector<QString>{"All key names for properties must be different / The previous "
                                             "setting will be restored"});
    EXPECT_EQ(rows.displayText(row, "key"), before);

    choose("File", "Save");
    const Dictionary saved = test::readList(package_ / "INDIEvents.plist");
    EXPECT_TRUE(saved.contains("New Property 2"));

    // Showing another item drops the table's steps; item commands stay.
    select("Tag Editing", "WIFE Editing");
    choose("Edit", "Delete Template");
    select("Properties", "INDIEvents");
    undo();
    EXPECT_NE(document_->listForName("Tag Editing")->objectNamed("WIFE Editing"), nullptr);
    EXPECT_FALSE(document_->undoManager().canUndo());
}

// A value typed into a cell and left with Tab, as users move through a
// table: it is kept, and the next cell is being edited.
TEST_F(FormatWindowTest, AValueTypedIntoACellIsKeptWhenTabLeavesIt) {
    select("Properties", "INDIEvents");
    PropertyTableView* table = window_->shownTable();
    ASSERT_NE(table, nullptr);
    choose("Templates", "Add Property");
    const PropertyTable& rows = table->table();
    std::size_t row = 0;
    while (row < rows.rows().size() && rows.displayText(row, "key") != "New Property 1") ++row;
    ASSERT_LT(row, rows.rows().size());
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
    });
    window_->show();
    const QModelIndex key = table->model()->index(static_cast<int>(row), 0);
    table->setCurrentIndex(key);
    table->edit(key);
    QWidget* editor = table->indexWidget(key);
    if (!editor) editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Christening");
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    // The value's cell is edited next.
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, table) << "no cell is being edited after Tab";
    QTest::keyClick(next, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(next, "CHR");
    QTest::keyClick(next, Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qInstallMessageHandler(previous);
    std::optional<std::size_t> christening;
    for (std::size_t i = 0; i < rows.rows().size(); ++i)
        if (rows.displayText(i, "key") == "Christening") christening = i;
    ASSERT_TRUE(christening) << "the typed key was lost";
    EXPECT_EQ(rows.displayText(*christening, "value"), "CHR") << "the typed value was lost";
    for (const QString& warning : warnings) EXPECT_FALSE(warning.contains("commitData")) << warning.toStdString();
}

TEST_F(FormatWindowTest, ColoursChangeThroughTheirButtonsAndVariablesKeepProtectedNames) {
    select("Properties", "Editing Colors");
    PropertyTableView* colors = window_->shownTable();
    ASSERT_EQ(colors, window_->tableView(PropertyTable::Kind::Colors));
    ASSERT_FALSE(colors->table().rows().empty());
    colors->prompts().chooseColor = [](const Color&) { return std::optional<Color>(Color{0.25, 0.5, 0.75, 1}); };
    colors->clickCell(0, "value");
    EXPECT_EQ(colors->table().rows()[0]->at("value").objectAs<ColorCell>()->color, (Color{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(undoName(), "Change Color");
    EXPECT_FALSE(colors->model()->flags(colors->model()->index(0, 1)) & Qt::ItemIsEditable);

    select("Properties", "Editing Properties");
    PropertyTableView* variables = window_->shownTable();
    ASSERT_EQ(variables, window_->tableView(PropertyTable::Kind::Variables));
    const PropertyTable& rows = variables->table();
    for (std::size_t i = 0; i < rows.rows().size(); ++i) {
        EXPECT_EQ(rows.displayText(i, "order"), std::to_string(i + 1));
        const bool builtIn = rows.displayText(i, "variable").back() == '$';
        EXPECT_EQ(bool(variables->model()->flags(variables->model()->index(int(i), 1)) & Qt::ItemIsEditable),
                  !builtIn)
            << rows.displayText(i, "variable");
    }
}

TEST_F(FormatWindowTest, NewLanguagesCopyEnglishUnderTheirOwnName) {
    typedName_ = QString("Old Norse");
    choose("Languages", "New Language...");
    EXPECT_EQ(prompts_.back(), "Enter one-word Language name");
    EXPECT_EQ(shownName(), "Old_Norse");
    const auto made = document_->listForName("Properties")->objectNamed("Old_Norse");
    ASSERT_NE(made, nullptr);
    const Dictionary* strings = made->templateObject().dictionary();
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->get("<LANG>")->toString(), "Old Norse");
    EXPECT_GT(strings->size(), 100u);
    EXPECT_EQ(undoName(), "New Language");
}

TEST_F(FormatWindowTest, SynchronisingAddsMissingKeysUndoablyAndWritesTheReport) {
    select("Tag Editing", "NAME Editing");
    window_->textView()->setPlainText("Show NAME local(\"Unheard of\")\n");
    QApplication::processEvents();
    choose("Languages", "Synchronize Strings");
    const auto english = document_->listForName("Properties")->objectNamed("English");
    EXPECT_TRUE(english->templateObject().dictionary()->contains("Unheard of"));
    EXPECT_EQ(undoName(), "Language Strings Changed");
    ASSERT_FALSE(alerts_.empty());
    EXPECT_EQ(alerts_.back(), "Some keys were ignored due to their style, were not found, or were added to languages.");
    const std::string report = test::readFile(scratch("written.txt"));
    EXPECT_NE(report.find(std::string(83, '-') + "\nThe following keys were added to languages\n"), std::string::npos);
    EXPECT_NE(report.find("Added 'Unheard of' to 'English'"), std::string::npos);
    undo();
    EXPECT_FALSE(english->templateObject().dictionary()->contains("Unheard of"));
}

TEST_F(FormatWindowTest, ImportingAnUnknownLanguageMakesItFromEnglish) {
    test::writeFile(scratch("table.txt"), "Key\tContext\tFrench\nBirth\tevent\tNaissance\nZzz only\t\tSeulement\n");
    style_ = ImportStyle::Add;
    choose("Languages", "Import Languages...");
    EXPECT_EQ(prompts_.back(), "The selected file has 2 strings to import for the following languages: <French>");
    const auto french = document_->listForName("Properties")->objectNamed("French");
    ASSERT_NE(french, nullptr);
    const Dictionary& strings = *french->templateObject().dictionary();
    EXPECT_EQ(strings.get("Zzz only")->toString(), "Seulement");
    EXPECT_EQ(strings.get("<LANG>")->toString(), "French");
    // Add style keeps the text the copy of English already had.
    EXPECT_NE(strings.get("Birth")->toString(), "Naissance");
    EXPECT_EQ(window_->importStyle(), ImportStyle::Add);

    choose("Languages", "Export Languages...");
    const std::string table = test::readFile(scratch("written.txt"));
    EXPECT_EQ(table.substr(0, table.find('\n')), "Key\tEnglish\tFrench");
    EXPECT_NE(table.find("Zzz only\t\tSeulement\n"), std::string::npos);
}

TEST_F(FormatWindowTest, ImportRefusesTablesWithoutStringsAndTitlesThatLeaveThePackage) {
    struct Case {
        const char* table;
        const char* sheet;
    };
    const Case cases[] = {
        {"Key\tFrench", "The selected file does not have any content. / "},
        {"Word\tFrench\nBirth\tNaissance\n",
         "The file may not have strings because the first column is not labeled 'Key'. / "},
        {"Key\t../Evil\nBirth\tx\n",
         "The selected file could not be imported. / Names cannot contain '/' or be '.' or '..'"},
        {"Key\t..\nBirth\tx\n", "The selected file could not be imported. / Names cannot contain '/' or be '.' or '..'"},
    };
    const std::size_t before = document_->listForName("Properties")->count();
    for (const Case& c : cases) {
        test::writeFile(scratch("table.txt"), c.table);
        choose("Languages", "Import Languages...");
        EXPECT_EQ(sheets(), std::vector<QString>{c.sheet}) << c.table;
    }
    EXPECT_EQ(document_->listForName("Properties")->count(), before);
}

}  // namespace

// Receives the addresses the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

TEST_F(FormatWindowTest, ToolbarStartsInItsDefaultOrderAndKeepsACustomisedOne) {
    EXPECT_EQ(window_->toolbarItemIdentifiers(), FormatToolbar::toolbarDefaultItemIdentifiers());
    ASSERT_TRUE(window_->toolbarItem("SaveAndRun"));
    EXPECT_TRUE(window_->toolbarItem("SaveAndRun")->isEnabled());
    EXPECT_EQ(window_->toolbarItem("SaveAndRun")->toolTip(), "Save format and launch in Kinlore II");
    EXPECT_FALSE(window_->toolbarItem("AddProp")->isEnabled()) << "a template is shown, not a table";

    // The toolbar's items run their commands.
    typedName_ = QString("Tally");
    window_->toolbarItem("NewSub")->trigger();
    EXPECT_EQ(shownName(), "Tally");
    searchFor_ = "zzz";
    window_->toolbarItem("Search")->trigger();
    EXPECT_EQ(sheets().size(), 1u);

    choose("View", "Customize Toolbar...");
    QPointer<ToolbarCustomizeDialog> dialog = window_->findChild<ToolbarCustomizeDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->allowedList()->count(), 12);
    EXPECT_EQ(dialog->allowedList()->item(4)->text(), "Save and Run");
    // Save and Run leaves; the customise item goes in at the end.
    dialog->currentList()->setCurrentRow(0);
    dialog->removeItem();
    dialog->allowedList()->setCurrentRow(3);
    dialog->currentList()->setCurrentRow(dialog->currentList()->count() - 1);
    dialog->addItem();
    std::vector<std::string> expected(FormatToolbar::toolbarDefaultItemIdentifiers().begin() + 1,
                                      FormatToolbar::toolbarDefaultItemIdentifiers().end());
    expected.push_back(IndexToolbar::kCustomize);
    dialog->accept();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(window_->toolbarItemIdentifiers(), expected);
    EXPECT_FALSE(window_->toolbarItem("SaveAndRun"));
    EXPECT_TRUE(menuItem("File", "Save and Run")->isEnabled()) << "the menu item stays";

    reopen();
    EXPECT_EQ(window_->toolbarItemIdentifiers(), expected) << "the next window shows the chosen order";
    window_->toolbarItem(IndexToolbar::kCustomize)->trigger();
    dialog = window_->findChild<ToolbarCustomizeDialog*>();
    ASSERT_TRUE(dialog);
    dialog->useDefaultSet();
    dialog->accept();
    QApplication::processEvents();
    EXPECT_EQ(window_->toolbarItemIdentifiers(), FormatToolbar::toolbarDefaultItemIdentifiers());
}

TEST_F(FormatWindowTest, SaveAndRunSavesThenOpensTheFormatInKinloreTryingTwice) {
    const std::string original = test::readFile(package_ / "NAME Editing.txt");
    select("Tag Editing", "NAME Editing");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "xyz");
    launches_ = false;
    window_->toolbarItem("SaveAndRun")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(test::readFile(package_ / "NAME Editing.txt"), "xyz" + original) << "saved first";
    EXPECT_FALSE(window_->isWindowModified());
    EXPECT_EQ(launched_, (std::vector<path>{package_, package_}));
    EXPECT_EQ(sheets(), std::vector<QString>{"The application Kinlore II could not be launched / Running a format "
                                             "requires Kinlore II"});

    launched_.clear();
    launches_ = true;
    choose("File", "Save and Run");
    EXPECT_EQ(launched_, std::vector<path>{package_});
    EXPECT_TRUE(sheets().empty());
}

TEST_F(FormatWindowTest, ReplacingTheShownItemShowsTheNewContentAndUndoes) {
    select("Tag Editing", "WIFE Editing");
    const QString before = text();
    const auto item = window_->selectedTemplate();
    window_->replaceObject(Value(std::string("Cell static \"new\"\n")), item);
    EXPECT_EQ(text(), "Cell static \"new\"\n");
    EXPECT_EQ(shownName(), "WIFE Editing");
    EXPECT_EQ(undoName(), "Replace Template");
    EXPECT_TRUE(window_->isWindowModified());
    undo();
    EXPECT_EQ(text(), before);
    EXPECT_EQ(item->text(), before.toStdString());

    // An item not shown changes without taking the editor.
    const auto other = document_->listForName("Tag Editing")->objectNamed("NAME Editing");
    window_->replaceObject(Value(std::string("x\n")), other);
    EXPECT_EQ(other->text(), "x\n");
    EXPECT_EQ(text(), before);
}


TEST_F(ExtensionWindowTest, ClickingACarriedFileOpensItThroughTheDesktop) {
    openExtension();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    clickOtherFile("data.csv");
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(QString::fromStdString((extension_ / "data.csv").string())));
    EXPECT_TRUE(sheets().empty());

    test::fs::remove(extension_ / "data.csv");
    clickOtherFile("data.csv");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(sheets(), std::vector<QString>{"The file manager was not able to open the clicked other file. / "
                                             "Error opening othe file named 'data.csv'."});
}

TEST_F(ExtensionWindowTest, SaveAndRunHandsTheExtensionToKinloreAndReportsItsFailure) {
    openExtension();
    struct Case {
        std::optional<std::string> error;
        std::vector<QString> alerts;
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {std::string(), {"The script to run the selected script in Kinlore II failed. / Unspecified error"}},
        {std::string("No such service"),
         {"The script to run the selected script in Kinlore II failed. / No such service"}},
    };
    for (const Case& c : cases) {
        launched_.clear();
        alerts_.clear();
        scriptError_ = c.error;
        choose("File", "Save and Run");
        EXPECT_EQ(launched_, std::vector<path>{extension_});
        EXPECT_EQ(alerts_, c.alerts);
    }
}

// Another program changed a file of the open package: saving takes the
// file's text for an item this window left alone, and asks when the
// window changed it too; Cancel writes nothing.
TEST_F(ExtensionWindowTest, AFileChangedByAnotherProgramIsNotOverwrittenUnasked) {
    using Answer = KXDocController::SaveAnswer;
    const struct {
        const char* name;
        bool editedHere;
        Answer answer;
        const char* onDisk;  // run.py after the save
        bool asked;
    } cases[] = {
        {"left alone here", false, Answer::Cancel, "print('theirs')\n", false},
        {"changed here, Don't Save", true, Answer::DontSave, "print('theirs')\n", true},
        {"changed here, Save", true, Answer::Save, "mine print('x')\n", true},
        {"changed here, Cancel", true, Answer::Cancel, "print('theirs')\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller_.closeAllDocuments();
        QApplication::processEvents();
        test::fs::remove_all(scratch("Sample.kplug"));
        openExtension();
        test::writeFile(extension_ / "notes.txt", "notes\n");
        controller_.closeAllDocuments();
        open(extension_);
        alerts_.clear();
        overwrite_ = c.answer;
        select("Scripts", "run.py");
        if (c.editedHere) {
            window_->textView()->setFocus();
            window_->textView()->moveCursor(QTextCursor::Start);
            QTest::keyClicks(window_->textView(), "mine ");
        }
        select("Text Files", "notes.txt");
        window_->textView()->setFocus();
        QTest::keyClicks(window_->textView(), "more ");
        test::writeFile(extension_ / "run.py", "print('theirs')\n");
        choose("File", "Save");

        EXPECT_EQ(test::readFile(extension_ / "run.py"), c.onDisk);
        EXPECT_EQ(alerts_.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(alerts_[0].toStdString(),
                      "The file 'run.py' has been changed by another program since it was opened or saved here.");
        }
        const bool cancelled = c.editedHere && c.answer == Answer::Cancel;
        EXPECT_EQ(test::readFile(extension_ / "notes.txt"), cancelled ? "notes\n" : "more notes\n");
        select("Scripts", "run.py");
        EXPECT_EQ(text().toStdString(), c.editedHere && c.answer != Answer::DontSave ? "mine print('x')\n"
                                                                                     : "print('theirs')\n");
    }
}

// The same holds for a format's templates.
TEST_F(FormatWindowTest, ATemplateChangedByAnotherProgramIsReadAgainOnSave) {
    select("Tag Editing", "NAME Editing");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "xyz");
    test::writeFile(package_ / "INDI Record Editing.txt", "label \"theirs\"\n");
    choose("File", "Save");
    EXPECT_EQ(test::readFile(package_ / "INDI Record Editing.txt"), "label \"theirs\"\n");
    EXPECT_TRUE(alerts_.empty());
    select("Record Editing", "INDI Record Editing");
    EXPECT_EQ(text().toStdString(), "label \"theirs\"\n");
}

// What another program put in a template file's place is looked at only as
// the package reader would read it: a pipe does not hold the save, a link
// out of the package is not followed, a file past the template bound is not
// read. Nothing of them reaches the item; the save writes its own text.
TEST_F(FormatWindowTest, AFileReplacedByWhatTheReaderRefusesIsSavedOver) {
    namespace fs = test::fs;
    const path outside = scratch("private.txt");
    test::writeFile(outside, "label \"a file of the user's\"\n");
    const struct {
        const char* name;
        std::function<void(const path&)> replace;
    } cases[] = {
        {"a named pipe",
         [](const path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         }},
        {"a link out of the package",
         [&outside](const path& file) {
             fs::remove(file);
             fs::create_symlink(outside, file);
         }},
        {"a file past the template bound",
         [](const path& file) { test::writeFile(file, std::string((std::size_t{16} << 20) + 1, 'x')); }},
    };
    const path file = package_ / "INDI Record Editing.txt";
    const std::string own = test::readFile(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        select("Tag Editing", "NAME Editing");
        window_->textView()->setFocus();
        QTest::keyClicks(window_->textView(), "x");
        c.replace(file);
        choose("File", "Save");
        EXPECT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
        EXPECT_FALSE(document_->isDocumentEdited());
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(test::readFile(file), own);
        select("Record Editing", "INDI Record Editing");
        EXPECT_EQ(text().toStdString(), own);
    }
}

// A format of small pictures that each decode to 61 MB, and one that
// decodes to more than one picture may take, opened in the editor: what it
// keeps decoded stays within the bound of all the format's pictures, every
// other picture shows a placeholder that says why, and a save writes every
// picture as it came.
TEST_F(FormatWindowTest, PicturesBeyondTheDecodingBoundsShowWhyAndAreSavedAsTheyCame) {
    namespace fs = test::fs;
    const path package = scratch("Pictures.kfrmt");
    test::writeFile(package / "INDI Record Editing.txt", "");
    test::writeList(package / "formatVersion.plist", Value(Dictionary{{"KLFormatVersionID", 21.5}}));
    fs::create_directories(package / "images");
    QImage large(4000, 4000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    ASSERT_TRUE(large.save(QString::fromStdString((package / "images/Large00.png").string()), "PNG"));
    for (int i = 1; i < 12; ++i)
        fs::copy_file(package / "images/Large00.png", package / ("images/Large" + std::string(i < 10 ? "0" : "") +
                                                                 std::to_string(i) + ".png"));
    QImage huge(4200, 4200, QImage::Format_RGB32);
    huge.fill(Qt::darkRed);
    ASSERT_TRUE(huge.save(QString::fromStdString((package / "images/Huge.png").string()), "PNG"));
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(package / "images"))
        files[entry.path().filename().string()] = test::readFile(entry.path());
    open(package);

    const ItemList& images = *document_->listForName("Images");
    ASSERT_EQ(images.count(), 13u);
    std::uint64_t kept = 0;
    std::map<std::string, QString> shown;
    for (const auto& item : images.templates()) {
        select("Images", item->name());
        if (const QtImage* image = QtImagePort::shownImage(item->templateObject())) {
            kept += std::uint64_t(image->image.sizeInBytes());
            EXPECT_FALSE(window_->imageView()->pixmap().isNull()) << item->name();
            shown[item->name()] = "picture";
        } else {
            shown[item->name()] = window_->imageView()->text();
        }
    }
    EXPECT_LE(kept, image_cost::kMaxHeldBytes);
    EXPECT_EQ(shown["Huge"].toStdString(),
              "The picture \u201cHuge.png\u201d is not shown: the picture would take 68 MB once decoded, more than "
              "the 64 MB one picture may take.");
    for (const char* name : {"Large00", "Large01", "Large02", "Large03"}) EXPECT_EQ(shown[name], "picture") << name;
    for (const char* name : {"Large04", "Large11"})
        EXPECT_EQ(shown[name].toStdString(), "The picture \u201c" + std::string(name) +
                                                 ".png\u201d is not shown: the pictures would take more than 256 MB "
                                                 "together once decoded; this one is not decoded.");

    select("Record Editing", "INDI Record Editing");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "x");
    choose("File", "Save");
    ASSERT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    EXPECT_FALSE(document_->isDocumentEdited());
    std::map<std::string, std::string> saved;
    for (const auto& entry : fs::directory_iterator(package / "images"))
        saved[entry.path().filename().string()] = test::readFile(entry.path());
    EXPECT_TRUE(saved == files) << "the pictures were not saved as they came";
    EXPECT_EQ(saved.size(), files.size());
}

// A format whose pictures do not decode, whatever is wrong with them (a
// failed copy cuts them short or leaves them empty, a text was given a
// picture's name): the format opens, each such picture shows a placeholder
// naming it and saying why, and a save writes every one back as it came.
TEST_F(FormatWindowTest, PicturesThatDoNotDecodeShowWhyAndAreSavedAsTheyCame) {
    namespace fs = test::fs;
    const path package = scratch("Damaged.kfrmt");
    test::writeFile(package / "INDI Record Editing.txt", "");
    test::writeList(package / "formatVersion.plist", Value(Dictionary{{"KLFormatVersionID", 21.5}}));
    fs::create_directories(package / "images");
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    ASSERT_TRUE(picture.save(QString::fromStdString((package / "images/Whole.png").string()), "PNG"));
    const std::string png = test::readFile(package / "images/Whole.png");
    // One pixel (Qt writes no GIF).
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          43);
    const std::string damaged = "the picture is damaged or cut short and could not be decoded";
    const std::string unread = "the file holds no picture whose size can be read: it is damaged, cut short or not a picture";
    const struct {
        const char* file;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"Half.png", png.substr(0, png.size() / 2), damaged},
        {"Empty.png", "", "the file is empty"},
        {"Twenty.png", png.substr(0, 20), unread},
        {"Text.png", "A note, not a picture.\n", unread},
        {"Animation.gif", gif.substr(0, 20), unread},
    };
    for (const auto& c : cases) test::writeFile(package / "images" / c.file, c.bytes);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(package / "images"))
        files[entry.path().filename().string()] = test::readFile(entry.path());
    open(package);

    select("Images", "Whole");
    EXPECT_FALSE(window_->imageView()->pixmap().isNull());
    for (const auto& c : cases) {
        const std::string name = test::fs::path(c.file).stem().string();
        select("Images", name);
        EXPECT_EQ(window_->imageView()->text().toStdString(),
                  "The picture \u201c" + std::string(c.file) + "\u201d is not shown: " + c.reason + ".")
            << c.file;
    }

    select("Record Editing", "INDI Record Editing");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "x");
    choose("File", "Save");
    ASSERT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    EXPECT_EQ(test::readFile(package / "INDI Record Editing.txt"), "x");
    std::map<std::string, std::string> saved;
    for (const auto& entry : fs::directory_iterator(package / "images"))
        saved[entry.path().filename().string()] = test::readFile(entry.path());
    EXPECT_TRUE(saved == files) << "the pictures were not saved as they came";
}

// Pictures whose file names differ only in their kind ("Logo.png" and
// "Logo.gif"), whole or cut short, turned by their stored orientation, or
// beside folders, opened and saved with no edit: the format keeps as many
// pictures as it had, each a file of its own, written as PNG from the
// picture it decoded to or, when it did not decode, as it came; for every
// name, Kinlore II shows the picture it showed before; the folders are
// kept; and a second save writes the same files.
struct SameNamePicture {
    const char* file;
    const char* format;  // Qt's writer, or nullptr for the GIF made here
    bool cut;            // half of its bytes, as a failed copy leaves it
    // Stored in the file for the viewer to apply (TIFF).
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
};
struct SameNameCase {
    std::string name;
    std::vector<SameNamePicture> pictures;
    // The item each file is read as.
    std::map<std::string, std::string> items;
    // Folders beside the pictures, each holding a file.
    std::vector<std::string> folders = {};
};
void PrintTo(const SameNameCase& c, std::ostream* out) { *out << c.name; }

class FormatPicturesSharingAName : public FormatWindowTest, public ::testing::WithParamInterface<SameNameCase> {
protected:
    // Each picture of a case its own, so that one shown in another's place
    // is told apart; wider than high, so that one shown turned is too.
    static QImage sample(int variant) {
        QImage picture(64, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, (y * 4 + variant * 40) % 256, (x * y) % 256));
        return picture;
    }
    // Qt writes no GIF: 64x64 of 128 colours, each LZW code eight bits
    // wide (a clear code every 100 pixels keeps it so), uncompressed.
    static std::string gif() {
        std::string out = "GIF89a";
        const auto word = [&out](int v) {
            out += char(v & 0xFF);
            out += char(v >> 8);
        };
        word(64);
        word(64);
        out += '\xF6';
        out += std::string(2, '\0');
        for (int i = 0; i < 128; ++i) out += {char(i * 2), char(255 - i * 2), char(i)};
        out += '\x2C';
        for (int v : {0, 0, 64, 64}) word(v);
        out += '\0';
        out += '\x07';
        std::string codes;
        for (int p = 0; p < 64 * 64; ++p) {
            if (p % 100 == 0) codes += char(0x80);
            codes += char((p % 64 + p / 64) % 128);
        }
        codes += char(0x81);
        for (std::size_t at = 0; at < codes.size(); at += 255) {
            const std::string block = codes.substr(at, 255);
            out += char(block.size());
            out += block;
        }
        out += '\0';
        out += '\x3B';
        return out;
    }
    static std::optional<std::string> bytesOf(const SameNamePicture& picture, int variant) {
        std::string bytes;
        if (!picture.format) {
            bytes = gif();
        } else {
            QByteArray written;
            QBuffer buffer(&written);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, picture.format);
            writer.setTransformation(picture.orientation);
            if (!writer.write(sample(variant))) return std::nullopt;
            bytes = written.toStdString();
        }
        return picture.cut ? bytes.substr(0, bytes.size() / 2) : bytes;
    }
    static QImage decoded(const std::string& bytes) {
        return QImage::fromData(QByteArray::fromStdString(bytes)).convertToFormat(QImage::Format_ARGB32);
    }
    // What a button of Kinlore II shows for `name` ("Image Logo"), read as
    // it reads it: the picture of "images/<name>.png", else of
    // "images/<name>.tiff", of the first that is a file whose size reads;
    // nullopt for neither.
    static std::optional<QImage> shownFor(const path& package, const std::string& name) {
        for (const char* extension : {".png", ".tiff"}) {
            const std::string file = (package / "images" / (name + extension)).string();
            if (!test::fs::is_regular_file(file)) continue;
            const std::optional<QSize> size = MultimediaImages::imageSize(std::nullopt, file);
            if (!size) continue;
            return MultimediaImages::readImage(std::nullopt, file, *size).convertToFormat(QImage::Format_ARGB32);
        }
        return std::nullopt;
    }
};

TEST_P(FormatPicturesSharingAName, AreEveryOneKeptBySaveWhereKinloreShowsThem) {
    namespace fs = test::fs;
    const path package = scratch("Pictures.kfrmt");
    test::writeFile(package / "INDI Record Editing.txt", "");
    test::writeList(package / "formatVersion.plist", Value(Dictionary{{"KLFormatVersionID", 21.5}}));
    std::map<std::string, std::string> files;
    int variant = 0;
    for (const SameNamePicture& picture : GetParam().pictures) {
        const auto bytes = bytesOf(picture, variant++);
        if (!bytes) GTEST_SKIP() << "Qt writes no " << picture.format << " here";
        if (!picture.cut) {
            ASSERT_FALSE(decoded(*bytes).isNull()) << picture.file;
        }
        files[picture.file] = *bytes;
        test::writeFile(package / "images" / picture.file, *bytes);
    }
    for (const std::string& folder : GetParam().folders) test::writeFile(package / "images" / folder / "notes.txt", folder);
    std::map<std::string, std::optional<QImage>> shown;
    for (const auto& [file, bytes] : files) {
        const std::string name = fs::path(file).stem().string();
        shown[name] = shownFor(package, name);
    }
    // Kinlore II shows a picture turned as its file says.
    for (const SameNamePicture& picture : GetParam().pictures) {
        if (picture.orientation == QImageIOHandler::TransformationNone) continue;
        const std::optional<QImage>& before = shown.at(fs::path(picture.file).stem().string());
        ASSERT_TRUE(before);
        ASSERT_TRUE(*before != decoded(files.at(picture.file))) << "the picture is not shown turned";
    }
    ASSERT_NO_FATAL_FAILURE(open(package));

    // What each item must be saved as: the picture it decoded to, or the
    // bytes it came with.
    struct Expected {
        std::string item;
        std::optional<QImage> image;
        std::string bytes;
        std::string extension;
    };
    std::vector<Expected> expected;
    std::map<std::string, std::string> items;
    for (const auto& item : document_->listForName("Images")->templates()) {
        const auto picture = item->templateObject().objectAs<FormatPicture>();
        ASSERT_TRUE(picture) << item->name();
        items[picture->fileName] = item->name();
        const std::string& bytes = files.at(picture->fileName);
        // A cut picture decodes in part, the rest whatever the decoder
        // leaves: the saved one must be what this document holds. A PNG,
        // of either case, is kept as it came, under its own extension.
        const std::string extension = fs::path(picture->fileName).extension().string();
        const QtImage* image = QtImagePort::shownImage(item->templateObject());
        if (image && extension != ".png" && extension != ".PNG")
            expected.push_back({item->name(), image->image.convertToFormat(QImage::Format_ARGB32), {}, ".png"});
        else
            expected.push_back({item->name(), std::nullopt, bytes, extension});
    }
    ASSERT_EQ(expected.size(), files.size());
    EXPECT_EQ(items, GetParam().items);

    choose("File", "Save");
    ASSERT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    EXPECT_EQ(test::entryNames(package / "images").size(), files.size() + GetParam().folders.size());
    for (const Expected& e : expected) {
        const std::string saved = test::readFile(package / "images" / (e.item + e.extension));
        if (e.image)
            EXPECT_EQ(decoded(saved), *e.image) << e.item;
        else
            EXPECT_EQ(saved, e.bytes) << e.item;
    }
    for (const std::string& folder : GetParam().folders)
        EXPECT_EQ(test::readFile(package / "images" / folder / "notes.txt"), folder);
    // A name Kinlore II showed no picture for may show the one the editor
    // wrote as PNG; any other shows the same picture.
    for (const auto& [name, before] : shown) {
        if (!before) continue;
        const std::optional<QImage> now = shownFor(package, name);
        ASSERT_TRUE(now) << "Kinlore II shows no picture for " << name;
        EXPECT_TRUE(*now == *before) << "Kinlore II shows another picture for " << name;
    }
    const std::map<std::string, std::string> saved = test::folderContents(package / "images");
    ASSERT_TRUE(controller_.closeDocument(*document_));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(open(package));
    EXPECT_EQ(document_->listForName("Images")->count(), files.size());
    choose("File", "Save");
    ASSERT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    EXPECT_TRUE(test::folderContents(package / "images") == saved) << "a second save wrote other files";
}

std::vector<SameNameCase> sameNameCases() {
    std::vector<SameNameCase> cases{
        {"PngAndGif", {{"Logo.png", "PNG", false}, {"Logo.gif", nullptr, false}}, {{"Logo.gif", "Logo_1"}, {"Logo.png", "Logo"}}},
        {"PngAndBmp", {{"Crest.png", "PNG", false}, {"Crest.bmp", "BMP", false}}, {{"Crest.bmp", "Crest_1"}, {"Crest.png", "Crest"}}},
        {"PngAndDamagedBmp",
         {{"Crest.png", "PNG", false}, {"Crest.bmp", "BMP", true}},
         {{"Crest.bmp", "Crest_1"}, {"Crest.png", "Crest"}}},
        {"PngAndJpeg", {{"P.png", "PNG", false}, {"P.jpg", "JPEG", false}}, {{"P.jpg", "P_1"}, {"P.png", "P"}}},
        {"PngAndTiff", {{"T.png", "PNG", false}, {"T.tiff", "TIFF", false}}, {{"T.png", "T"}, {"T.tiff", "T_1"}}},
        {"PngAndWebp", {{"W.png", "PNG", false}, {"W.webp", "WEBP", false}}, {{"W.png", "W"}, {"W.webp", "W_1"}}},
        // The file system tells the cases apart, as Kinlore II does.
        {"PngAndUpperCasePng", {{"U.png", "PNG", false}, {"U.PNG", "PNG", false}}, {{"U.PNG", "U_1"}, {"U.png", "U"}}},
        {"TiffAndGifWithoutPng", {{"G.tiff", "TIFF", false}, {"G.gif", nullptr, false}}, {{"G.gif", "G_1"}, {"G.tiff", "G"}}},
        {"FiveKindsWithoutPng",
         {{"W.bmp", "BMP", false},
          {"W.gif", nullptr, false},
          {"W.jpg", "JPEG", false},
          {"W.tiff", "TIFF", false},
          {"W.webp", "WEBP", false}},
         {{"W.bmp", "W_1"}, {"W.gif", "W_2"}, {"W.jpg", "W_3"}, {"W.tiff", "W"}, {"W.webp", "W_4"}}},
        // None Kinlore II would show: the first keeps the name.
        {"CutShort",
         {{"H.bmp", "BMP", true}, {"H.gif", nullptr, true}, {"H.jpg", "JPEG", true}},
         {{"H.bmp", "H"}, {"H.gif", "H_1"}, {"H.jpg", "H_2"}}},
        // A name the counter would give is a file's own already.
        {"FirstCountTaken",
         {{"Logo.png", "PNG", false}, {"Logo.gif", nullptr, false}, {"Logo_1.png", "PNG", false}},
         {{"Logo.gif", "Logo_2"}, {"Logo.png", "Logo"}, {"Logo_1.png", "Logo_1"}}},
        {"CutPngAndFirstCountTaken",
         {{"M.png", "PNG", true}, {"M.gif", nullptr, false}, {"M_1.png", "PNG", false}},
         {{"M.gif", "M_2"}, {"M.png", "M"}, {"M_1.png", "M_1"}}},
        // A copy gone wrong, its name ending in a full stop: read as the
        // item "Logo.png", it is saved under its own name, never over the
        // file the picture "Logo" is saved as.
        {"DamagedNameEndingInAStopBesidePng",
         {{"Logo.png", "PNG", false}, {"Logo.png.", "PNG", true}},
         {{"Logo.png", "Logo"}, {"Logo.png.", "Logo.png"}}},
        {"DamagedNameEndingInAStopBesideGif",
         {{"Logo.gif", nullptr, false}, {"Logo.png.", "PNG", true}},
         {{"Logo.gif", "Logo"}, {"Logo.png.", "Logo.png"}}},
        {"DamagedNameEndingInAStopBesideFirstCount",
         {{"Logo.png.", "PNG", true}, {"Logo_1.png", "PNG", false}},
         {{"Logo.png.", "Logo.png"}, {"Logo_1.png", "Logo_1"}}},
        // Kinlore II shows a dot-named picture for its name (".hidden.png"
        // for "Image .hidden"), beside the one without the dot.
        {"DotNamedBesideUndotted",
         {{".hidden.png", "PNG", false}, {"hidden.png", "PNG", false}},
         {{".hidden.png", ".hidden"}, {"hidden.png", "hidden"}}},
        {"DotNamedPngAndTiff",
         {{".mark.png", "PNG", false}, {".mark.tiff", "TIFF", false}},
         {{".mark.png", ".mark"}, {".mark.tiff", ".mark_1"}}},
        // A folder is no picture, and is kept.
        {"Folder", {{"F.png", "PNG", false}, {"F.gif", nullptr, false}}, {{"F.gif", "F_1"}, {"F.png", "F"}}, {"sub"}},
        // The picture is saved as no folder's name.
        {"FolderNamedAsAPicture", {{"F.gif", nullptr, false}}, {{"F.gif", "F_1"}}, {"F.png"}},
    };
    // The eight orientations a TIFF stores, by the corner its first row
    // starts at.
    const struct {
        const char* name;
        QImageIOHandler::Transformations orientation;
    } orientations[] = {
        {"TopLeft", QImageIOHandler::TransformationNone},
        {"TopRight", QImageIOHandler::TransformationMirror},
        {"BottomRight", QImageIOHandler::TransformationRotate180},
        {"BottomLeft", QImageIOHandler::TransformationFlip},
        {"LeftTop", QImageIOHandler::TransformationFlipAndRotate90},
        {"RightTop", QImageIOHandler::TransformationRotate90},
        {"RightBottom", QImageIOHandler::TransformationMirrorAndRotate90},
        {"LeftBottom", QImageIOHandler::TransformationRotate270},
    };
    for (const auto& o : orientations) {
        const SameNamePicture tiff{"Rot.tiff", "TIFF", false, o.orientation};
        cases.push_back({std::string("Tiff") + o.name, {tiff}, {{"Rot.tiff", "Rot"}}});
        cases.push_back({std::string("Tiff") + o.name + "AndGif",
                         {tiff, {"Rot.gif", nullptr, false}},
                         {{"Rot.gif", "Rot_1"}, {"Rot.tiff", "Rot"}}});
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Formats, FormatPicturesSharingAName, ::testing::ValuesIn(sameNameCases()),
                         [](const auto& info) { return info.param.name; });

// An extension whose manifest holds dates of any year a list takes (as
// another tool or a hand may write them): it opens, an edit is saved, and
// the manifest keeps every date as it was written, to the microsecond.
TEST_F(ExtensionWindowTest, AManifestOfFarDatesIsSavedWithTheEdit) {
    std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>main</key><dict><key>run.py</key><string>Run</string></dict>";
    for (const char* date : test::kListDates) manifest += "<key>" + std::string(date) + "</key><date>" + date + "</date>";
    extensionWithManifest(manifest + "</dict></plist>\n");
    open(extension_);
    editScriptAndSave();
    EXPECT_FALSE(document_->isDocumentEdited());
    EXPECT_EQ(test::readFile(extension_ / "run.py"), "# kept print('x')\n");
    const std::string saved = test::readFile(extension_ / "manifest.plist");
    for (const char* date : test::kListDates)
        EXPECT_NE(saved.find("<date>" + std::string(date) + "</date>"), std::string::npos) << date << "\n" << saved;
}

// A manifest another program dumped in the binary form, its dates beyond
// the format library's 32-bit seconds and a name in Latin-1 escaped as this
// program writes it: it opens and is saved with the same values.
TEST_F(ExtensionWindowTest, AManifestWrittenBinaryByAnotherProgramIsSavedWithTheSameValues) {
    extensionWithManifest(test::readFile(test::binaryListsFolder() / "manifest.plist"));
    open(extension_);
    editScriptAndSave();
    std::string error;
    const auto saved = PropertyList::readFile(extension_ / "manifest.plist", &error);
    ASSERT_TRUE(saved) << error;
    const Value expected(Dictionary{{"main", Dictionary{{"run.py", "Run"}}},
                                    {"Author", "Jos\xE9 Mar\xEDn"},
                                    {"written", Date::fromSeconds(-2198664000)},   // 1931-05-01T12:00:00Z
                                    {"until", Date::fromSeconds(2177452800)},      // 2070-01-01T00:00:00Z
                                    {"first", Date::fromSeconds(-63113904000)},    // 0001-01-01T00:00:00Z
                                    {"last", Date::fromSeconds(252423993599)},     // 9999-12-31T23:59:59Z
                                    {"checked", Date::fromSeconds(10411200, 250000)}}); // 2001-05-01T12:00:00.25Z
    ASSERT_TRUE(saved->dictionary());
    for (const std::string& key : expected.dictionary()->keys()) {
        ASSERT_TRUE(saved->dictionary()->get(key)) << key;
        EXPECT_EQ(*saved->dictionary()->get(key), *expected.dictionary()->get(key)) << key;
    }
    const std::string text = test::readFile(extension_ / "manifest.plist");
    for (const char* date : {"1931-05-01T12:00:00Z", "2070-01-01T00:00:00Z", "0001-01-01T00:00:00Z",
                             "9999-12-31T23:59:59Z", "2001-05-01T12:00:00.25Z"})
        EXPECT_NE(text.find(date), std::string::npos) << date << "\n" << text;
}

// A manifest holding a date no list can hold again (another program's
// float of seconds beyond the year 9999) does not open, and the alert
// names the list and the item, rather than a save changing or dropping it.
TEST_F(ExtensionWindowTest, AManifestDateThatCannotBeSavedIsNamedWhenOpening) {
    extensionWithManifest(test::readFile(test::binaryListsFolder() / "manifest-beyond-9999.plist"));
    const std::string before = test::readFile(extension_ / "manifest.plist");
    alerts_.clear();
    EXPECT_EQ(controller_.openDocument(extension_), nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    const std::string alert = alerts_.front().toStdString();
    EXPECT_NE(alert.find("manifest.plist"), std::string::npos) << alert;
    EXPECT_NE(alert.find("A date lies outside the years 0 to 9999 that a property list can store at \"Created\""),
              std::string::npos)
        << alert;
    EXPECT_EQ(test::readFile(extension_ / "manifest.plist"), before);
}

// A logout, a shutdown, a closed terminal or `kill` quits as File > Quit
// does, through the program's handler of the end signals: the edited
// format is asked about, and the answer decides what the user keeps.
TEST_F(FormatWindowTest, AnEndSignalQuitsAsFileQuitAskingToSaveTheEditedFormat) {
    using Answer = KXDocController::SaveAnswer;
    Answer answer = Answer::Cancel;
    int asked = 0;
    askSave_ = [&](const QString&) {
        ++asked;
        // The same request again while it asks is not asked again.
        ::kill(::getpid(), SIGTERM);
        QApplication::processEvents();
        return answer;
    };
    QSignalSpy quits(&controller_, &KXDocController::quitRequested);
    TerminationSignal termination([this] { controller_.quit(); });
    const path file = package_ / "INDI Record Editing.txt";
    const std::string before = test::readFile(file);
    select("Record Editing", "INDI Record Editing");
    window_->textView()->setFocus();
    window_->textView()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(window_->textView(), "kept ");

    // A closed terminal, answered Cancel: the window stays with the edit.
    ::kill(::getpid(), SIGHUP);
    ASSERT_TRUE(test::spinUntil([&] { return asked > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(quits.count(), 0);
    ASSERT_EQ(controller_.documents().size(), 1u);
    EXPECT_TRUE(text().startsWith("kept "));
    EXPECT_EQ(test::readFile(file), before);

    // `kill`, answered Save: the format is saved and the program ends.
    asked = 0;
    answer = Answer::Save;
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(test::spinUntil([&] { return quits.count() == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(controller_.documents().empty());
    EXPECT_EQ(test::readFile(file), "kept " + before);
}

// The same request while a panel runs its own loop (File > Open...): the
// panel closes as its Cancel does, and only then, from the main loop and
// over no window, is the edited format asked about.
TEST_F(FormatWindowTest, AnEndSignalOverAPanelClosesThePanelBeforeItAsks) {
    int askedAtLevel = -1;
    QWidget* askedOver = nullptr;
    KXDocController::Prompts prompts;
    prompts.openPaths = [] { return OpenPanel::choose(nullptr); };
    prompts.askSaveChanges = [&](const QString&) {
        askedAtLevel = QThread::currentThread()->loopLevel();
        askedOver = QApplication::activeModalWidget();
        // A panel the end left up would wait for ever.
        if (auto* panel = qobject_cast<QDialog*>(askedOver)) QTimer::singleShot(0, panel, &QDialog::reject);
        return KXDocController::SaveAnswer::DontSave;
    };
    controller_.setPrompts(prompts);
    QSignalSpy quits(&controller_, &KXDocController::quitRequested);
    TerminationSignal termination([this] { controller_.quit(); });
    select("Record Editing", "INDI Record Editing");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "kept ");
    bool panelShown = false;
    test::whenModal<QFileDialog>([&](QFileDialog&) {
        panelShown = true;
        ::kill(::getpid(), SIGTERM);
    });
    choose("File", "Open...");
    ASSERT_TRUE(test::spinUntil([&] { return quits.count() == 1; }));
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(askedAtLevel, 0) << "asked inside the panel's loop";
    EXPECT_EQ(askedOver, nullptr);
    EXPECT_TRUE(controller_.documents().empty());
}

}  // namespace
}  // namespace kl

#include "FormatWindowTest.moc"
