#pragma once
// An index window over a small database made from GEDCOM text, in a
// temporary home, for the Qt tests of the index window and its panels.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <string>

#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/IndexWindow.h"

namespace kl::test {

class IndexWindowFixture : public AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        styles = std::make_shared<IndexStyleLibrary>(*defaults);
    }
    void TearDown() override {
        window.reset();
        doc.reset();
        styles.reset();
        AppHome::TearDown();
    }
    // A database and its index window; the window goes first.
    struct Opened {
        std::unique_ptr<GEDCOMDocument> doc;
        std::unique_ptr<IndexWindow> window;
    };
    // Opens the records (level-0 lines onwards) between a header and a
    // trailer, beside any database already open, with the same column
    // styles.
    Opened openBeside(const std::string& records) {
        Opened opened;
        opened.doc = std::make_unique<GEDCOMDocument>();
        opened.doc->undo().disableUndoRegistration();
        opened.doc->gedcomModel().setInputGed("0 HEAD\n1 CHAR UTF-8\n" + records + "0 TRLR\n");
        opened.doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        opened.doc->undo().enableUndoRegistration();
        opened.window = std::make_unique<IndexWindow>(*opened.doc, styles, *defaults);
        opened.window->show();
        settle();
        return opened;
    }
    // Opens the records as the fixture's database and window.
    void open(const std::string& records) {
        Opened opened = openBeside(records);
        doc = std::move(opened.doc);
        window = std::move(opened.window);
    }
    // Edit ▸ the item these keys choose (Undo: Ctrl+Z, Redo: Ctrl+Shift+Z),
    // picked from the menu as the user picks it.
    void pickEditItem(const QKeySequence& keys) {
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == "&Edit") {
                emit top->menu()->aboutToShow();
                for (QAction* item : top->menu()->actions())
                    if (item->shortcut() == keys) {
                        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
                        item->trigger();
                        emit top->menu()->aboutToHide();
                        return;
                    }
            }
        ADD_FAILURE() << "no Edit item " << keys.toString().toStdString();
    }
    // Lets the deferred reloads and queued header reports run.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<IndexStyleLibrary> styles;
    std::unique_ptr<GEDCOMDocument> doc;
    std::unique_ptr<IndexWindow> window;
};

}  // namespace kl::test
