// Keys typed into a record window's pane: held while the pane is rebuilt
// and typed into the field that has the focus once it is back; Tab through
// the pane's text fields in reading order.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

#include "browser/ui/BrowserController.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "cells/CustomCell.h"
#include "cells/EditPaneCell.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/WidgetCellView.h"

namespace kl {

bool BrowserController::holdTyping(QWidget& receiver, const QKeyEvent& key) {
    if (!needsReload_ || closing_ || receiver.window() != this) return false;
    heldKeys_.emplace_back(static_cast<QKeyEvent*>(key.clone()));
    return true;
}

void BrowserController::releaseHeldTyping() {
    QPointer<BrowserController> alive(this);
    while (alive && !heldKeys_.empty() && !needsReload_ && !closing_) {
        std::unique_ptr<QKeyEvent> key = std::move(heldKeys_.front());
        heldKeys_.pop_front();
        QWidget* into = focusWidget();
        if (!into) into = this;
        QApplication::sendEvent(into, key.get());
    }
}

std::vector<QWidget*> BrowserController::keyLoop() const {
    std::vector<QWidget*> loop;
    for (const auto& cell : background_.customCells()) {
        if (dynamic_cast<EditPaneCell*>(cell.get()) || !cell->respondingCell()) continue;
        auto* view = dynamic_cast<WidgetCellView*>(cell->view());
        QWidget* widget = view ? view->widget() : nullptr;
        // A field shown read-only takes no text.
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->isReadOnly()) continue;
        if (widget) loop.push_back(widget);
    }
    // The large text pane takes text while it shows its text, not a page.
    const auto& pane = builder_.splitCell();
    if (pane && textPane_->viewType() == 1 && !textPane_->textPane()->isReadOnly()) {
        QWidget* text = textPane_->textPane();
        loop.insert(pane->isTopOrLeftSplit() ? loop.begin() : loop.end(), text);
    }
    return loop;
}

bool BrowserController::tabToField(QWidget& from, bool forward) {
    const auto loop = keyLoop();
    const auto at = std::find_if(loop.begin(), loop.end(),
                                 [&](QWidget* field) { return field == &from || field->isAncestorOf(&from); });
    if (at == loop.end()) return false;
    const std::size_t count = loop.size();
    const std::size_t index = std::size_t(at - loop.begin());
    for (std::size_t step = 1; step < count; ++step) {
        QWidget* next = loop[(index + (forward ? step : count - step)) % count];
        if (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)) continue;
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (backgroundWidget_->isAncestorOf(next)) scroller_->ensureWidgetVisible(next);
        return true;
    }
    return false;
}

void BrowserController::keyPressEvent(QKeyEvent* event) {
    // While the pane is rebuilt the field a key was typed for may be gone,
    // and the key reaches the window itself (or climbs to it from a widget
    // that takes no text): it is the user's typing all the same, and waits
    // for the rebuilt field.
    if (holdTyping(*this, *event)) {
        event->accept();
        return;
    }
    GEDCOMWindowController::keyPressEvent(event);
}

bool BrowserController::focusNextPrevChild(bool next) {
    if (QWidget* focus = focusWidget(); focus && tabToField(*focus, next)) return true;
    return GEDCOMWindowController::focusNextPrevChild(next);
}

}  // namespace kl
