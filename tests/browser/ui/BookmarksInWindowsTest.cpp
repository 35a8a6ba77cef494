// The Bookmarks menu in every kind of document window of the running
// program: the window's own menu lists the library's bookmarks when it
// opens, once, and a bookmark chosen there opens its page.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "browser/ui/ChildBrowserController.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/StructuresLink.h"
#include "charts/ui/RelativesController.h"
#include "index/ui/SearchPanel.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Each value picks one branch of openWindow, so a new kind of window needs a case there and a row
// in kCases before the test covers it.
enum class Kind { Index, Record, Child, Ancestors, Descendants, Search };

struct Case {
    const char* name;
    Kind kind;
};

// GoogleTest finds this overload through the namespace of Case and uses it to describe the
// parameter of a failing test; without it the struct would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The name becomes the last part of the test's name, so GoogleTest needs it unique and made of
// letters, digits or underscores, with no blanks.
const Case kCases[] = {
    {"IndexWindow", Kind::Index},         {"RecordWindow", Kind::Record},
    {"ChildWindow", Kind::Child},         {"AncestorsWindow", Kind::Ancestors},
    {"DescendantsWindow", Kind::Descendants}, {"SearchWindow", Kind::Search},
};

// Gathers every match on the menu bar instead of stopping at the first, so the test can tell a
// menu that was added twice from one added once. The match is on the object name, not the visible
// title.
std::vector<QMenu*> bookmarksMenus(QMainWindow& window) {
    std::vector<QMenu*> found;
    for (QAction* item : window.menuBar()->actions())
        if (item->menu() && item->menu()->objectName() == "Bookmarks") found.push_back(item->menu());
    return found;
}

// Compares the whole title and looks at this one menu only; an item in a submenu takes a second
// call on that submenu, as the test does for "Archives" and then "Parish Registers".
QAction* itemTitled(const QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

class BookmarksInWindows : public ValueFields, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ValueFields::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a fixture that is half set up.
        if (HasFatalFailure()) return;
        // As the program wires itself: trees open from the index window,
        // then every document window takes the Bookmarks menu.
        RelativesController::install(*defaults);
        application->addBookmarksMenuToDocumentWindows();
        // The lambda holds a pointer to this fixture and writes into its vector, so it must be
        // taken out again in TearDown before the fixture is destroyed.
        AppController::setAddressOpener([this](const std::string& address) { opened.push_back(address); });
        // A person pane whose birth links to a window of its sources.
        useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nif BIRT is here\nShow BIRT\nendif\n"
                                               "Hideexcess\n");
        // The person template shows BIRT, and this one puts a structureslink cell into it;
        // openChild searches the finished pane for that cell and clicks it.
        useTemplate("BIRT Editing.txt", "Cell static \"Birth\"\nShow DATE\nNewline\n"
                                        "Cell structureslink \"Birth Sources\"\nLinkall SOUR _MEMO\nText \"Sources\"\n"
                                        "Newline\nHideexcess\n");
        useTemplate("Birth Sources Record Editing.txt", "Cell static \"Sources of the birth\"\nNewline\nShowall SOUR\n");
        LibraryFolder* library = AppController::sharedLibrary();
        // The folder and the file's name without its extension are the two titles the test looks
        // for: a submenu "Archives" holding "Parish Registers".
        const fs::path file = library->libraryFile("Bookmarks") / "Archives" / "Parish Registers.webloc";
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bookmark is
        // fully on disk before the menu is built from the library below.
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>URL</key><string>https://registers.example/</string></dict></plist>\n";
        library->buildBookmarksMenu();
    }
    void TearDown() override {
        // Both hooks are set through static functions and would outlive this fixture, leaving the
        // address opener with a pointer to a destroyed object.
        AppController::setAddressOpener(nullptr);
        IndexWindow::setTreeOpener(nullptr);
        ValueFields::TearDown();
    }

    // Returns null as long as no such window is open, which lets openTree use it as the condition
    // it waits on.
    static RelativesController* treeWindow(const char* name) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* tree = qobject_cast<RelativesController*>(widget); tree && tree->objectName() == name) return tree;
        return nullptr;
    }
    // The tag chooses the command and the name says which window to wait for, so the two must
    // belong together. The record is selected before the command is sent. Null comes back when the
    // sample does not open or the wait ends without the window.
    RelativesController* openTree(int tag, const char* name) {
        index = openSample();
        if (!index) return nullptr;
        selectRecord(*index, "@I1@");
        index->performCommand(tag);
        return test::processUntil([&] { return treeWindow(name) != nullptr; }) ? treeWindow(name) : nullptr;
    }
    // Opens the record window, clicks the structureslink cell in its pane and waits for a child
    // browser that has been built at least once. The result of the wait is not checked because
    // child simply stays null on failure, which the test's first assertion catches. The index
    // member must be set by the time the wait reads it.
    ChildBrowserController* openChild() {
        BrowserController* parent = openWithReturn("@I1@");
        if (!parent) return nullptr;
        StructuresLink* link = nullptr;
        for (const auto& cell : parent->backgroundView().customCells())
            if (auto* found = dynamic_cast<StructuresLink*>(cell.get())) link = found;
        if (!link) return nullptr;
        click(*link);
        ChildBrowserController* child = nullptr;
        test::processUntil([&] {
            for (BrowserController* browser : browsers(*index))
                if (auto* shown = dynamic_cast<ChildBrowserController*>(browser); shown && shown->builds() > 0)
                    child = shown;
            return child != nullptr;
        });
        return child;
    }
    // Goes through the menus of the menu bar for the item, whose title ends in the single ellipsis
    // character and not three dots. If no item matches, nothing is triggered and the caller gets
    // whatever the index window reports as its panel.
    SearchPanel* openSearch() {
        index = openSample();
        if (!index) return nullptr;
        for (QAction* top : index->menuBar()->actions())
            if (top->menu())
                if (QAction* search = itemTitled(*top->menu(), QString::fromUtf8("Search…"))) search->trigger();
        settle();
        return index->searchPanel();
    }
    // Every branch may return null, and the test checks that once for all kinds. With no default
    // label, a compiler can warn about a Kind that has no case; the final return serves only
    // values outside the enum.
    QMainWindow* openWindow(Kind kind) {
        switch (kind) {
        case Kind::Index: return index = openSample();
        case Kind::Record: return openWithReturn("@I1@");
        case Kind::Child: return openChild();
        case Kind::Ancestors: return openTree(4001, "AncestorsWindow");
        case Kind::Descendants: return openTree(4002, "DescendantsWindow");
        case Kind::Search: return openSearch();
        }
        return nullptr;
    }

    std::vector<std::string> opened;
};

TEST_P(BookmarksInWindows, TheWindowsOwnMenuOpensTheChosenBookmark) {
    QMainWindow* window = openWindow(GetParam().kind);
    ASSERT_NE(window, nullptr);
    const std::vector<QMenu*> menus = bookmarksMenus(*window);
    ASSERT_EQ(menus.size(), 1u);
    QMenu& menu = *menus.front();
    // The signal is sent by hand, so the menu is filled as if it were opening without being shown
    // on screen; the lookups below depend on it.
    emit menu.aboutToShow();
    QAction* archives = itemTitled(menu, "Archives");
    ASSERT_TRUE(archives && archives->menu());
    QAction* registers = itemTitled(*archives->menu(), "Parish Registers");
    ASSERT_NE(registers, nullptr);
    registers->trigger();
    // Comparing the whole vector also fails when the bookmark opens twice, not only when the
    // address is wrong.
    EXPECT_EQ(opened, std::vector<std::string>{"https://registers.example/"});
    EXPECT_NE(itemTitled(menu, "Refresh Bookmarks"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, BookmarksInWindows, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
