// A family's record window where the user is typing over the marriage date,
// Tab not yet pressed, while a client on the session bus changes the same
// family: a line it adds rebuilds the pane, and what the user typed stays
// in its field and is stored by their Tab; a change to the very value being
// typed is told to the user and never put over the typing.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/ui/BrowserController.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "document/GEDCOMModel.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "scripting/dbus/AppOnTheBus.h"

namespace kl {
namespace {

using test::Ran;

constexpr const char* kMarriage = R"(0 HEAD
1 CHAR UTF-8
1 GEDC
2 VERS 5.5.1
0 @I1@ INDI
1 NAME Abel /Fenn/
1 SEX M
1 FAMS @F1@
0 @I2@ INDI
1 NAME Rose /Wade/
1 SEX F
1 FAMS @F1@
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 MARR
2 DATE 1 JAN 1850
0 @P1@ _PLC
1 _PLACE Oxford
0 TRLR
)";

class TypingWhileABusClientSets : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        UserDefaults::configureStandard(UserDefaults::defaultDomain, (root() / "standard").string());
        IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
        struct Told : ModelAlerts {
            std::vector<std::string>* into;
            int runAlert(Style, const std::string& message, const std::string&,
                         const std::vector<std::string>&) override {
                into->push_back(message);
                return 0;
            }
        };
        auto told = std::make_shared<Told>();
        told->into = &alerts;
        ModelAlerts::install(told);
        const auto file = root() / "Marriage.ged";
        std::ofstream(file) << kMarriage;
        std::string error;
        document = application->docController().openDocument(file, &error);
        ASSERT_NE(document, nullptr) << error;
        const Ran listed = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.Documents", {});
        const auto at = listed.out.find("/org/kinlore/KinloreII/documents/");
        ASSERT_NE(at, std::string::npos) << listed.out << listed.err;
        documentPath = listed.out.substr(at, listed.out.find('\'', at) - at);
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<BrowserController*>(window)) browser->close();
        settle();
        ModelAlerts::install(nullptr);
        IndexWindow::installBrowserFactory(nullptr);
        AppOnTheBus::TearDown();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
    }
    static Ran gdbus(const std::string& path, const std::string& method, const QStringList& arguments) {
        QStringList all{"call",          "--session",  "--dest", KinloreScriptingDBus::kService, "--object-path",
                        QString::fromStdString(path), "--method", QString::fromStdString(method)};
        all += arguments;
        return test::runTool("gdbus", all);
    }
    Ran set(const std::string& property, const std::string& value) {
        return gdbus(documentPath + "/records/F1", "org.kinlore.KinloreII.Object.Set",
                     {QString::fromStdString(property), QString::fromStdString("<'" + value + "'>")});
    }
    static void settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    BrowserController* openFamily() {
        auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
        if (!index) return nullptr;
        index->documentWindows().openRecordBrowser(document->gedcomModel().recordWithID("@F1@"));
        BrowserController* shown = nullptr;
        if (!test::processUntil([&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* browser = qobject_cast<BrowserController*>(window);
                        browser && browser->isVisible() && browser->builds() > 0 && !browser->needsReload())
                        shown = browser;
                return shown != nullptr;
            }))
            return nullptr;
        shown->activateWindow();
        if (!QTest::qWaitForWindowActive(shown)) return nullptr;
        settle();
        return shown;
    }
    // The marriage's date field as the pane shows it now.
    static QLineEdit* marriageDate(BrowserController& browser) {
        std::string under;
        for (const auto& cell : browser.backgroundView().customCells()) {
            if (cell->editLevel() == 1 && cell->holdsDataCell()) under = cell->editTag();
            auto* value = dynamic_cast<EditValueCell*>(cell.get());
            if (!value || under != "MARR" || value->editTag() != "DATE" || value->editLevel() != 2) continue;
            if (auto* view = dynamic_cast<QtCellView*>(value->view())) return qobject_cast<QLineEdit*>(view->widget());
        }
        return nullptr;
    }
    std::string marriage(const char* tag) {
        auto family = document->gedcomModel().recordWithID("@F1@");
        auto event = family ? family->findChild("MARR", false) : nullptr;
        auto line = event ? event->findChild(tag, false) : nullptr;
        return line ? std::string(line->contents()) : std::string("(none)");
    }

    std::string documentPath;
    std::vector<std::string> alerts;
};

TEST_F(TypingWhileABusClientSets, WhatTheUserTypesOutlivesTheClientsChange) {
    struct Case {
        const char* name;
        const char* property;
        const char* value;
        const char* place;  // the marriage's place afterwards
        bool told;
    } cases[] = {
        {"a place added, which rebuilds the pane", "marriagePlace", "Oxford", "Oxford", false},
        {"the date being typed", "marriageDate", "2 FEB 1860", "(none)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openFamily();
        ASSERT_NE(browser, nullptr);
        QLineEdit* date = marriageDate(*browser);
        ASSERT_NE(date, nullptr);
        ASSERT_EQ(date->text(), "1 JAN 1850");
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        for (QChar ch : QString("9 SEP 1891")) QTest::keyClick(static_cast<QWidget*>(nullptr), ch.toLatin1());
        const int builds = browser->builds();

        const Ran ran = set(c.property, c.value);
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        settle();
        if (std::string(c.property) == "marriagePlace") {
            EXPECT_GT(browser->builds(), builds) << "the new line rebuilt the pane";
        }
        ASSERT_NE(marriageDate(*browser), nullptr);
        EXPECT_EQ(marriageDate(*browser)->text(), "9 SEP 1891");
        EXPECT_EQ(alerts.size(), c.told ? 1u : 0u);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        settle();
        EXPECT_EQ(marriage("DATE"), "9 SEP 1891");
        EXPECT_EQ(marriage("PLAC"), c.place);
        alerts.clear();
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        settle();
        ASSERT_EQ(marriage("DATE"), "1 JAN 1850");
    }
}

}  // namespace
}  // namespace kl
