// A record's window opened from its database's index window as the user
// opens one, and the field of a cell in it, for the tests that type there.
#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

#include <string>

#include "app/ui/UiTestSupport.h"
#include "browser/ui/BrowserController.h"
#include "cells/CustomCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/QtCellView.h"
#include "document/GEDCOMDocument.h"
#include "index/DocumentWindows.h"
#include "index/ui/IndexWindow.h"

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

}  // namespace kl::test
