// A field that refuses its entry on a window resize shows its alert; after
// "Try Again" the window keeps the size it had, and once the field is the
// user's again (or the entry is reverted) the window resizes as asked.
#include <gtest/gtest.h>

#include <QMessageBox>

#include <ostream>
#include <string>

#include "browser/ui/ValueFieldSupport.h"
#include "cells/EditPlaceCell.h"
#include "cells/ui/KLComboBox.h"
#include "document/PlaceIndex.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

struct Case {
    const char* name;
    const char* person;
    bool placeField;        // else the burial date
    const char* typed;
    const char* thenAnswer;  // to the alert on the next resize; nullptr when none comes
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"date", "@I1@", false, "5 Blorch 1850", "Revert"},
    {"place", "@I3@", true, "Ashwick Lea", nullptr},
};

class ResizeWhileAlert : public AlertingValueFields, public ::testing::WithParamInterface<Case> {
protected:
    static QLineEdit* placeLine(BrowserController& browser, const std::string& event) {
        std::string under;
        for (const auto& cell : browser.backgroundView().customCells()) {
            if (cell->editLevel() == 1 && cell->holdsDataCell()) under = cell->editTag();
            if (under != event || !dynamic_cast<EditPlaceCell*>(cell.get())) continue;
            if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
                if (auto* box = qobject_cast<KLComboBox*>(view->widget())) return box->lineEdit();
        }
        return nullptr;
    }
    // Types into the field and leaves the focus there.
    static void typeAndStay(QLineEdit* line, const QString& text) {
        QTest::mouseClick(line, Qt::LeftButton);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }
    void answer(const QString& button) {
        test::whenModal<QMessageBox>([this, button](QMessageBox& box) {
            ++alerts;
            for (QAbstractButton* shown : box.buttons())
                if (shown->text() == button) shown->click();
        });
    }
    // Widens the window as a user drags its edge; answers whether it kept
    // its size.
    bool widenKeepsSize(BrowserController& browser) {
        const QSize before = browser.size();
        browser.resize(before.width() + 160, before.height());
        // A refused size goes back on the next turn.
        settle();
        settle();
        return browser.size() == before;
    }
    int alerts = 0;
};

TEST_P(ResizeWhileAlert, TryAgainKeepsTheWindowSizeUntilTheFieldIsTheUsersAgain) {
    const Case& c = GetParam();
    UserDefaults::standard().setObject(Value(true), EditPlaceCell::kWarnKey);
    BrowserController* browser = openWithReturn(c.person, [&](GEDCOMRecord& person) {
        if (!c.placeField) return;
        person.addStructure(GEDCOMStructure::make(&person, 1, "RESI", ""), &person, nullptr, false);
        // A file of many places asks before making a new one.
        while (doc->gedcomModel().places().numberOfPlaces() < 26) doc->gedcomModel().createNewRecordOfType("_PLC");
    });
    ASSERT_NE(browser, nullptr);
    browser->resize(600, 640);
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    settle();
    QLineEdit* line = c.placeField ? placeLine(*browser, "RESI") : dateField(*browser, "BURI");
    ASSERT_NE(line, nullptr);
    typeAndStay(line, c.typed);

    answer("Try Again");
    EXPECT_TRUE(widenKeepsSize(*browser));
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(browser->resizeCancelled()) << "the field is the user's again";
    // The window is the active one again once the alert has gone.
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    settle();

    // While a field holds its alert, no resize gets through.
    browser->cancelResize(true);
    EXPECT_TRUE(widenKeepsSize(*browser));
    EXPECT_EQ(alerts, 1);
    browser->cancelResize(false);

    if (c.thenAnswer) answer(c.thenAnswer);
    EXPECT_FALSE(widenKeepsSize(*browser)) << "the window resizes again";
    EXPECT_EQ(alerts, c.thenAnswer ? 2 : 1);
    EXPECT_EQ(browser->width(), 760);
}

INSTANTIATE_TEST_SUITE_P(Fields, ResizeWhileAlert, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
