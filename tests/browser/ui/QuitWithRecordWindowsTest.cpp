// File > Quit with two edited databases whose record windows are open, one
// of them opened from another's link: the first's changes are discarded,
// and the second is still asked about; its Save writes it, its Cancel keeps
// it open with its windows and its changes.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/QtDocumentUI.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/LinkButton.h"
#include "dates/DateBridge.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class QuitWithRecordWindows : public AlertingValueFields {
protected:
    struct Database {
        std::string name;
        fs::path package;
        IndexWindow* window = nullptr;
        GEDCOMDocument* document = nullptr;
    };

    // A copy of the sample database with its person's window opened by
    // Return, his burial date typed there, and the source he cites opened
    // from that window's link in a child window.
    Database openEdited(const std::string& name, const QString& burial) {
        Database db{name, root() / (name + ".gedpkg")};
        fs::copy(shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", db.package,
                 fs::copy_options::recursive);
        db.window = open(db.package);
        db.document = doc;
        if (!db.window) return db;
        selectRecord(*db.window, "@I1@");
        QTest::keyClick(db.window->recordsTable(), Qt::Key_Return);
        EXPECT_TRUE(test::processUntil([&] { return shown(db, "@I1@"); }));
        BrowserController* person = shown(db, "@I1@");
        if (!person) return db;
        settle();
        typeInto(dateField(*person, "BURI"), burial);
        settle();
        EXPECT_TRUE(db.document->isDocumentEdited());
        LinkButton* source = linkOf(*person, "SOUR");
        QToolButton* button = source ? buttonOf(*source) : nullptr;
        EXPECT_NE(button, nullptr);
        if (!button) return db;
        emit button->customContextMenuRequested(QPoint(2, 2));
        settle();
        QMenu* menu = button->findChild<QMenu*>();
        EXPECT_NE(menu, nullptr);
        if (!menu) return db;
        menu->actions()[2]->trigger();  // in a child window
        EXPECT_TRUE(test::processUntil([&] { return shown(db, "@SR1@"); }));
        settle();
        BrowserController* cited = shown(db, "@SR1@");
        EXPECT_TRUE(cited && cited->linkedBrowser()) << "opened from the person's window";
        return db;
    }
    // The built record window of a record in the database, or nullptr.
    BrowserController* shown(const Database& db, const std::string& id) {
        for (BrowserController* b : browsers(*db.window))
            if (b->builds() > 0 && b->theRecord() && b->theRecord()->grecordID() == id) return b;
        return nullptr;
    }
    static std::string saved(const Database& db) {
        std::ifstream in(db.package / (db.name + ".ged"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A program started afresh, as the fixture starts it.
    void restart() {
        application.reset();
        application = std::make_unique<KinloreApplication>(*defaults);
        application->setAlertPresenter([](const std::string&, const std::string&) {});
        application->setInfoPresenter([](const std::string&, const std::string&) {});
        ASSERT_TRUE(application->launch());
        IndexWindow::installWindowFactory(application->docController(), *defaults);
    }
    // Answers the next save question with that button, noting whose it was.
    void answer(QMessageBox::StandardButton button, std::function<void()> then = nullptr) {
        test::whenModal<QMessageBox>([this, button, then](QMessageBox& box) {
            asked.push_back(box.text());
            if (then) then();
            ASSERT_NE(box.button(button), nullptr) << box.text().toStdString();
            box.button(button)->click();
        });
    }

    std::vector<QString> asked;
};

TEST_F(QuitWithRecordWindows, TheSecondDatabaseIsAskedAfterTheFirstIsDiscarded) {
    const struct Case {
        const char* name;
        QMessageBox::StandardButton second;
    } cases[] = {{"Save", QMessageBox::Save}, {"Cancel", QMessageBox::Cancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        asked.clear();
        const Database first = openEdited(std::string(c.name) + "First", "abt 5 mar 1850");
        const Database second = openEdited(std::string(c.name) + "Second", "bef 1852");
        ASSERT_TRUE(first.window && second.window);
        ASSERT_EQ(browsers(*second.window).size(), 2u);
        const std::string firstBefore = saved(first), secondBefore = saved(second);

        answer(QMessageBox::Discard, [this, c] { answer(c.second); });
        QAction* quit = fileItem(*shown(second, "@I1@"), "&Quit");
        ASSERT_NE(quit, nullptr);
        quit->trigger();
        // Save ends the program once the second database's save is over.
        ASSERT_TRUE(test::processUntil([&] {
            return asked.size() == 2 && !QApplication::activeModalWidget() &&
                   (c.second == QMessageBox::Save ? application->terminated()
                                                  : application->docController().documents().size() == 1);
        }));
        settle();
        EXPECT_TRUE(asked[0].contains(QString::fromStdString(first.name))) << asked[0].toStdString();
        EXPECT_TRUE(asked[1].contains(QString::fromStdString(second.name))) << asked[1].toStdString();
        EXPECT_EQ(saved(first), firstBefore) << "the discarded changes stay unsaved";
        if (c.second == QMessageBox::Save) {
            EXPECT_TRUE(application->terminated());
            EXPECT_TRUE(application->docController().documents().empty());
            EXPECT_NE(saved(second).find("2 DATE BEF 1852"), std::string::npos);
            continue;
        }
        // Cancel: the program runs on with the second database as it was.
        EXPECT_FALSE(application->terminated());
        ASSERT_EQ(application->docController().documents(), std::vector<GEDCOMDocument*>{second.document});
        EXPECT_EQ(saved(second), secondBefore);
        EXPECT_TRUE(second.document->isDocumentEdited());
        ASSERT_EQ(browsers(*second.window).size(), 2u);
        BrowserController* person = shown(second, "@I1@");
        ASSERT_NE(person, nullptr);
        EXPECT_TRUE(person->isVisible());
        EXPECT_EQ(dateField(*person, "BURI")->text().toStdString(), userDisplayDate("BEF 1852"));
    }
}

}  // namespace
}  // namespace kl
