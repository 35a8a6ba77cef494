// Renaming an album in place in the index window's lists table: the Edit
// menu names the step, and Undo and Redo bring each name back.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include "document/RecordsList.h"
#include "index/IndexController.h"
#include "index/IndexTestSupport.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/ListsTableModel.h"

namespace kl {
namespace {

class AlbumRenameTest : public test::IndexWindowFixture {
protected:
    // The menu as it opens: its items retitled for the moment.
    QMenu* openMenu(const QString& title) {
        // Titles may contain an ampersand marking the keyboard shortcut, so it is taken out before
        // comparing.
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title().remove('&') == title) {
                // Qt sends this signal when a menu is about to pop up. No menu pops up here, so it
                // is sent by hand; without it the items would keep the titles of an earlier
                // moment.
                emit top->menu()->aboutToShow();
                return top->menu();
            }
        return nullptr;
    }
    QAction* menuItem(const QString& menu, const QString& startingWith) {
        if (QMenu* shown = openMenu(menu))
            for (QAction* item : shown->actions())
                if (item->text().startsWith(startingWith)) return item;
        return nullptr;
    }
    // The Edit menu's first two items: Undo and Redo.
    std::pair<std::string, std::string> undoRedoTitles() {
        QMenu* edit = openMenu("Edit");
        // Two empty titles make the caller's comparison fail, where indexing a short menu would go
        // out of bounds.
        if (!edit || edit->actions().size() < 2) return {};
        return {edit->actions()[0]->text().toStdString(), edit->actions()[1]->text().toStdString()};
    }
    std::string albumName(int row) const {
        return window->listsModel()->data(window->listsModel()->index(row, 0)).toString().toStdString();
    }
};

TEST_F(AlbumRenameTest, TheEditMenuNamesTheRenameThroughUndoAndRedo) {
    open("0 @I1@ INDI\n1 NAME Anna /Berg/\n");
    QAction* add = menuItem("Albums", "Add Album");
    ASSERT_NE(add, nullptr);
    add->trigger();
    settle();
    ASSERT_TRUE(window->controller().isDisplayingAnAlbum());
    // Read once and used for each later check, so the album is also expected to stay on its row
    // through rename, undo and redo.
    const int row = window->listsTable()->currentIndex().row();
    ASSERT_EQ(albumName(row), "New Album");

    // F2 on the album's row, a new name, Return.
    QTableView* lists = window->listsTable();
    lists->setFocus();
    QTest::keyClick(lists, Qt::Key_F2);
    // The table creates its line edit when editing starts, so it can be looked up only after F2.
    auto* editor = lists->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Typing then replaces "New Album" instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "Trips");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_EQ(albumName(row), "Trips");

    struct Step {
        // Null for the first step, which checks the rename already made above.
        const char* command;
        const char* name;
        std::pair<std::string, std::string> titles;
    };
    const std::string change = "Records Album Name Change";
    // Undoing the rename leaves the album's creation as the next step to undo, so the Undo title
    // changes to that while Redo takes over the rename. Redoing must restore the first pair
    // exactly.
    const Step steps[] = {{nullptr, "Trips", {"Undo " + change, "Redo"}},
                          {"Undo", "New Album", {"Undo Create Album", "Redo " + change}},
                          {"Redo", "Trips", {"Undo " + change, "Redo"}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command ? step.command : "rename");
        if (step.command) {
            QAction* item = menuItem("Edit", step.command);
            ASSERT_NE(item, nullptr);
            item->trigger();
            settle();
        }
        EXPECT_EQ(albumName(row), step.name);
        EXPECT_EQ(undoRedoTitles(), step.titles);
    }
}

}  // namespace
}  // namespace kl
