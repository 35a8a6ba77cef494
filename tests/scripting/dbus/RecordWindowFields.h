// A record's window opened from its database's index window as the user
// opens one, and the field of a cell in it, for the tests that type there.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "AppOnTheBus.h"
#include "app/ui/UiTestSupport.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/CustomCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/QtCellView.h"
#include "document/GEDCOMDocument.h"
#include "index/DocumentWindows.h"
#include "foundation/UserDefaults.h"
#include "index/ui/IndexWindow.h"
#include "model/ModelAlerts.h"

namespace kl::test {

// The record's window, active, its pane built; nullptr when it did not come.
inline BrowserController* openRecordWindow(IndexWindow& index, GEDCOMDocument& document, const std::string& id) {
    index.documentWindows().openRecordBrowser(document.gedcomModel().recordWithID(id));
    BrowserController* shown = nullptr;
    spinUntil([&] {
        for (const auto& c : index.documentWindows().windowControllers())
            if (auto* handle = dynamic_cast<BrowserController::Handle*>(c.get()))
                if (handle->controller()->builds() > 0) shown = handle->controller();
        return shown != nullptr;
    });
    if (!shown) return nullptr;
    shown->activateWindow();
    spinUntil([&] { return shown->isActiveWindow(); });
    // What the build left queued (the field's focus) is done before the
    // user types.
    for (int turn = 0; turn < 6; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return shown;
}

// The value widget of the cell of type CellType under the level-1 line
// `event`.
template <class CellType>
QWidget* fieldUnder(BrowserController& browser, const std::string& event) {
    std::string under;
    for (const auto& cell : browser.backgroundView().customCells()) {
        if (cell->editLevel() == 1 && cell->holdsDataCell()) under = cell->editTag();
        if (under != event || !dynamic_cast<CellType*>(cell.get())) continue;
        if (auto* view = dynamic_cast<QtCellView*>(cell->view())) return view->widget();
    }
    return nullptr;
}

// The line the user types in, in that field (a place's box has one too).
template <class CellType>
QLineEdit* lineUnder(BrowserController& browser, const std::string& event) {
    QWidget* field = fieldUnder<CellType>(browser, event);
    if (auto* box = qobject_cast<KLComboBox*>(field)) return box->lineEdit();
    return qobject_cast<QLineEdit*>(field);
}

// Kinlore II on the bus as the user has it, with the standard settings,
// the program's alerts and record windows, and the sample open.
class RecordWindowsOnTheBus : public AppOnTheBus {
public:
    using AppOnTheBus::application;
    using AppOnTheBus::document;
    using AppOnTheBus::root;
    using AppOnTheBus::scripts;

    void SetUp() override {
        UserDefaults::configureStandard(UserDefaults::defaultDomain, root() / "standard");
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        ModelAlerts::install(std::make_shared<QtModelAlerts>());
        IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
        openSample();
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<BrowserController*>(window)) browser->hide();
        AppOnTheBus::TearDown();
        IndexWindow::installBrowserFactory(nullptr);
        ModelAlerts::install(nullptr);
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
    }

    IndexWindow* indexWindow() {
        return document ? dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document))
                        : nullptr;
    }
    // The first item of the index window's menu that `is` picks, the menu
    // brought up to date as it is when shown.
    QAction* menuItem(const QString& menu, const std::function<bool(QAction&)>& is) {
        IndexWindow* window = indexWindow();
        if (!window) return nullptr;
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == menu) {
                emit top->menu()->aboutToShow();
                for (QAction* item : top->menu()->actions())
                    if (is(*item)) return item;
            }
        return nullptr;
    }
};

// From start() on, every question that comes up modal (one an answer
// raises, the typing asked about again as a database closes) is answered
// with the button `pick` names, else its default, else closed; a question
// the test answers itself is marked so it is not answered twice.
class QuestionsAnsweredAsTheyCome {
public:
    using Pick = std::function<bool(QMessageBox&, QAbstractButton&)>;
    void start(Pick pick) {
        if (timer_.isActive()) return;
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, pick = std::move(pick)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last_) return;
            last_ = box;
            QAbstractButton* choice = box->defaultButton();
            for (QAbstractButton* button : box->buttons())
                if (pick(*box, *button)) choice = button;
            QTimer::singleShot(0, box, [box, choice] {
                if (choice) choice->click();
                else box->reject();
            });
        });
        timer_.start();
    }
    void answeredByTheTest(QMessageBox* box) { last_ = box; }
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
    QPointer<QMessageBox> last_;
};

}  // namespace kl::test
