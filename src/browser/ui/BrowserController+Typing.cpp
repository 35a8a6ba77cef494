// Keys typed into a record window's pane: held while the pane is rebuilt
// and typed into the field that has the focus once it is back; Tab through
// the pane's text fields in reading order.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <utility>

#include "app/ui/AppAlerts.h"
#include "app/ui/FocusedText.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "browser/ui/KeysTypedAhead.h"
#include "cells/CellPane.h"
#include "cells/CustomCell.h"
#include "cells/EditPaneCell.h"
#include "cells/EditValueCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/WidgetCellView.h"
#include "foundation/MainThread.h"
#include "model/ModelAlerts.h"

namespace kl {

namespace {

// The alert that a value being typed was changed from elsewhere, with
// what became of it and of the typing.
int tellChangedValue(const std::string& informative) {
    return ModelAlerts::current()->runAlert(ModelAlerts::Style::Informational,
                                            "The value you are typing was changed while you typed it.", informative,
                                            {});
}

}  // namespace

bool BrowserController::holdTyping(QWidget& receiver, QKeyEvent& key) {
    if (replaying_ || closing_ || receiver.window() != this) return false;
    // A pause ends the run of keys: what was stored before it was seen.
    if (key.type() == QEvent::KeyPress && key.spontaneous() && key.timestamp() != 0) {
        if (lastKeyTime_ == 0 || static_cast<long long>(key.timestamp() - lastKeyTime_) >= KeysTypedAhead::kMoment)
            storedThisRun_.clear();
        lastKeyTime_ = key.timestamp();
    }
    // Keys wait while the pane is rebuilt, and after it as long as keys
    // typed before them still wait: each is typed in its turn.
    if (!needsReload_ && heldKeys_.empty()) return false;
    if (key.type() == QEvent::ShortcutOverride) {
        // Taken as typing, so the press comes here to wait too.
        key.accept();
        return true;
    }
    heldKeys_.emplace_back(static_cast<QKeyEvent*>(key.clone()));
    releaseHeldTypingSoon();
    return true;
}

void BrowserController::releaseHeldTypingSoon() {
    // After a rebuild the build's end types them.
    if (needsReload_ || heldKeys_.empty()) return;
    Dispatcher::current().postDeferred(this, [this] { releaseHeldTyping(); });
}

void BrowserController::releaseHeldTyping() {
    QPointer<BrowserController> alive(this);
    // Only into the window the user is at: behind an alert, or before the
    // window system has given the window back its focus, a Tab would move
    // no focus and leave no field.
    while (alive && !heldKeys_.empty() && !needsReload_ && !closing_ && isActiveWindow()) {
        std::unique_ptr<QKeyEvent> key = std::move(heldKeys_.front());
        heldKeys_.pop_front();
        QWidget* into = focusWidget();
        if (!into) into = this;
        QPointer<QWidget> target(into);
        ++replaying_;
        if (key->type() != QEvent::KeyPress || !actOnShortcut(*into, *key))
            if (target) QApplication::sendEvent(target, key.get());
        if (alive) --replaying_;
    }
}

bool BrowserController::actOnShortcut(QWidget& into, const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == 0 || key.key() == Qt::Key_unknown || key.key() == Qt::Key_Shift ||
        key.key() == Qt::Key_Control || key.key() == Qt::Key_Alt || key.key() == Qt::Key_Meta)
        return false;
    const QKeySequence typed(QKeyCombination(held, Qt::Key(key.key())));
    QAction* found = nullptr;
    for (QAction* action : findChildren<QAction*>())
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut &&
            action->shortcuts().contains(typed)) {
            found = action;
            break;
        }
    if (!found) return false;
    // As the window system asks first: a field that edits with the key
    // (a line's Select All) takes it as typing.
    QKeyEvent asked(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
    asked.setTimestamp(key.timestamp());
    asked.ignore();
    QApplication::sendEvent(&into, &asked);
    if (asked.isAccepted()) return false;
    found->trigger();
    return true;
}

int BrowserController::askOverTyping(const std::function<int()>& alert) {
    int answer = 0;
    {
        KeysTypedAhead ahead(*this);
        answer = alert();
        for (auto& key : ahead.take()) heldKeys_.push_back(std::move(key));
    }
    releaseHeldTypingSoon();
    return answer;
}

int BrowserController::askLeavingField(const std::function<int()>& alert) {
    // Asked now, the question would take the keyboard from the window the
    // user went to, and keep the keys they type there. It waits until they
    // are back and leave the field again.
    if (leftForAnother_ && !isActiveWindow()) return CellPane::kAskLater;
    return askOverTyping(alert);
}

void BrowserController::commitLeftField() {
    if (needsReload_ || closing_) return;
    // A click into another field of a window in the background moves its
    // focus without a word to the field it leaves; that field's typing is
    // stored as the window comes back, as any leaving stores it.
    for (const auto& cell : background_.customCells()) {
        auto* value = dynamic_cast<EditValueCell*>(cell.get());
        auto* text = dynamic_cast<EditTextCell*>(cell.get());
        const bool typed = value ? value->changed() : text && text->changed();
        if (!typed || !cell->view() || cell->view()->keepsKeyboard()) continue;
        // One field holds the typing; its commit may rebuild the pane.
        cell->endStructureEditing(true);
        return;
    }
}

void BrowserController::typedAheadRefused() {
    if (heldKeys_.empty()) return;
    heldKeys_.clear();
    QApplication::beep();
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
        const QPointer<QWidget> reached(next);
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (!reached) return true;
        if (backgroundWidget_->isAncestorOf(next)) scroller_->ensureWidgetVisible(next);
        // A one-line field comes with its text selected; a text of several
        // lines only while it still holds the record's starter text.
        selectStarterText(cellOfField(*next));
        // A question raised by leaving the field before took the keyboard
        // while the focus moved, and with it the focus-in that selects: the
        // keys typed on behind the Tab replace the text all the same.
        QWidget* now = focusWidget();
        if (now == next || next->isAncestorOf(now)) {
            auto* line = qobject_cast<QLineEdit*>(next);
            if (auto* box = qobject_cast<QComboBox*>(next); box && !line) line = box->lineEdit();
            if (line && !line->hasSelectedText()) line->selectAll();
        }
        return true;
    }
    return false;
}

CustomCell* BrowserController::cellOfField(const QWidget& field) const {
    if (const auto& pane = builder_.splitCell(); pane && &field == textPane_->textPane()) return pane.get();
    for (const auto& cell : background_.customCells())
        if (auto* view = dynamic_cast<WidgetCellView*>(cell->view()); view && view->widget() == &field)
            return cell.get();
    return nullptr;
}

void BrowserController::selectStarterText(CustomCell* cell) {
    if (!cell || !cell->showsStarterText()) return;
    // The editor of a place box is the box's line.
    if (QWidget* editor = focused_text::editorIn(*this))
        if (cellOfField(*editor) == cell || (editor->parentWidget() && cellOfField(*editor->parentWidget()) == cell))
            focused_text::select(*editor, 0, focused_text::selection(*editor)[2]);
}

std::shared_ptr<GEDCOMObject> BrowserController::anchorOf(const CustomCell& cell) const {
    const auto before = background_.dataCellsToCell(&cell);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        if (auto shown = (*it)->structure()) return shown;
    return nullptr;
}

CustomCell* BrowserController::typedFieldAgain(const SavedPlace& place) const {
    if (place.inTextPane)
        return builder_.splitCell() && textPane_->viewType() == 1 ? builder_.splitCell().get() : nullptr;
    const auto saved = place.structure.lock();
    // The structure typed over has gone with the change: so has the field.
    if (place.typedHadStructure && !saved) return nullptr;
    const auto anchor = place.typedAnchor.lock();
    for (CustomCell* cell : background_.respondingCells()) {
        if (saved) {
            if (cell->structure() == saved) return cell;
            continue;
        }
        // A field without a structure is the one of its tag and level, in
        // a line of the same tag, after the same structure: the change may
        // have given it one, or (deleting the line it was typed in) have
        // left the empty line that stands for the deleted one.
        if (cell->editTag() == place.typedTag && cell->editLevel() == place.typedLevel &&
            lineTagAbove(*cell) == place.typedUnder && anchorOf(*cell) == anchor)
            return cell;
    }
    return nullptr;
}

std::string BrowserController::lineTagAbove(const CustomCell& cell) const {
    const auto before = background_.dataCellsToCell(&cell);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        if ((*it)->editLevel() < cell.editLevel()) return (*it)->editLevel() == cell.editLevel() - 1 ? (*it)->editTag() : "";
    return "";
}

void BrowserController::noteTypingStored(const CustomCell& cell, const std::string& typed) {
    // Held for the run of keys only: stored before a pause, a value was
    // the user's to see go.
    storedThisRun_.push_back({cell.structure(), cell.editTag(), cell.editLevel(), lineTagAbove(cell), typed});
}

std::vector<BrowserController::StoredTyping> BrowserController::takeStoredTypingGone() {
    std::vector<StoredTyping> gone;
    std::vector<StoredTyping> held;
    for (StoredTyping& stored : storedThisRun_) {
        const auto structure = stored.structure.lock();
        bool inRecord = false;
        if (structure && record_)
            record_->walk([&](GEDCOMObject& node) {
                inRecord = inRecord || &node == structure.get();
                return inRecord ? GEDCOMObject::WalkStep::Stop : GEDCOMObject::WalkStep::Continue;
            });
        (inRecord ? held : gone).push_back(std::move(stored));
    }
    storedThisRun_ = std::move(held);
    return gone;
}

std::vector<std::string> BrowserController::typeStoredAgain(const SavedPlace& place, const CustomCell& typedInto) {
    // The fields of the line typed into, made empty by the deletion, come
    // after the same structure as that field.
    const auto anchor = place.typedAnchor.lock();
    std::vector<std::string> again;
    for (const StoredTyping& stored : place.storedBefore) {
        for (CustomCell* cell : background_.respondingCells()) {
            auto* value = dynamic_cast<EditValueCell*>(cell);
            if (!value || cell == &typedInto || cell->structure() || value->changed() ||
                cell->editTag() != stored.tag || cell->editLevel() != stored.level ||
                lineTagAbove(*cell) != stored.under || anchorOf(*cell) != anchor)
                continue;
            auto* view = dynamic_cast<WidgetCellView*>(cell->view());
            QWidget* field = view ? view->widget() : nullptr;
            if (auto* box = qobject_cast<QComboBox*>(field)) field = box->lineEdit();
            auto* line = qobject_cast<QLineEdit*>(field);
            if (!line || line->isReadOnly()) continue;
            line->setText(QString::fromStdString(stored.typed));
            // Stored again as the user leaves the field typed in (or the
            // window comes back to them), as typing left in a field is.
            value->setChanged(true);
            again.push_back(stored.typed);
            break;
        }
    }
    return again;
}

void BrowserController::tellChangedWhileTyped(const std::string& stored, const std::vector<std::string>& typedAgain) {
    // Not from within the change: the alert waits for the next turn.
    Dispatcher::current().postDeferred(this, [this, stored, typedAgain] {
        if (closing_) return;
        // The field keeps the focus and its typing while the alert is up.
        const bool asking = std::exchange(AppAlerts::askingOverTyping(), true);
        // Emptied, or deleted with its line: the field stands for a line
        // its typing makes again.
        std::string told =
            stored.empty() ? std::string("It is now empty, or its line was deleted. What you typed stays in the "
                                         "field and is stored when you leave the field.")
                           : "It is now stored as \u201C" + stored +
                                 "\u201D. What you typed stays in the field and replaces it when you leave the field.";
        if (!typedAgain.empty()) {
            told += " What you had just typed in its line is back in its field";
            told += typedAgain.size() == 1 ? " (" : "s (";
            for (std::size_t i = 0; i < typedAgain.size(); ++i)
                told += (i ? ", \u201C" : "\u201C") + typedAgain[i] + "\u201D";
            told += ") and is stored with it.";
        }
        // The keys typed on meanwhile go into the field after the answer.
        askOverTyping([&] { return tellChangedValue(told); });
        AppAlerts::askingOverTyping() = asking;
    });
}

void BrowserController::tellTypingOrphaned(const std::string& typed) {
    Dispatcher::current().postDeferred(this, [this, typed] {
        if (closing_) return;
        // What was typed is in the alert, to be copied and typed again;
        // the keys typed on for the field before the alert was read are
        // not typed into another.
        askOverTyping([&] {
            return tellChangedValue("Its line was deleted, and no field stands for it now. You had typed \u201C" +
                                    typed + "\u201D.");
        });
        typedAheadRefused();
    });
}

void BrowserController::tellTypingGoesWithRecord() {
    // Deleted, or merged into another record, from elsewhere (a client, a
    // script): the window goes with its record, and what was still typed
    // in it has no line to be stored in. It is quoted, to be typed again
    // where it belongs, rather than dropped without a word.
    if (!valueBeingTyped()) return;
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return;
    const std::string typed = focused_text::wholeText(*editor);
    const std::string name = record_ ? record_->viewName() : std::string();
    heldKeys_.clear();
    // Not from within the deletion, and not under this window, which goes.
    Dispatcher::current().post([typed, name] {
        ModelAlerts::current()->runAlert(
            ModelAlerts::Style::Informational, "The value you are typing was changed while you typed it.",
            "Its record " + (name.empty() ? std::string() : "\u201C" + name + "\u201D ") +
                "was deleted or merged into another record, and its window closed. You had typed \u201C" + typed +
                "\u201D.",
            {});
    });
}

bool BrowserController::event(QEvent* event) {
    // While the pane is rebuilt the field a key was typed for may be gone,
    // and the key reaches the window itself (or climbs to it from a widget
    // that takes no text): it is the user's typing all the same, and waits
    // for the rebuilt field. Tab too: taken here, before the window would
    // move the focus itself, so that it moves on from the field the keys
    // before it left the focus in.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride) &&
        holdTyping(*this, static_cast<QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    // Keys that waited for an alert's answer go on once the window is back.
    if (event->type() == QEvent::WindowActivate) {
        leftForAnother_ = false;
        commitLeftField();
        releaseHeldTypingSoon();
    }
    // The field that had the keys loses them right after this, to the
    // window the user went to; only that leaving is meant.
    if (event->type() == QEvent::WindowDeactivate && !closing_) {
        leftForAnother_ = true;
        Dispatcher::current().postDeferred(this, [this] { leftForAnother_ = false; });
    }
    return GEDCOMWindowController::event(event);
}

bool BrowserController::focusNextPrevChild(bool next) {
    if (QWidget* focus = focusWidget(); focus && tabToField(*focus, next)) return true;
    return GEDCOMWindowController::focusNextPrevChild(next);
}

}  // namespace kl
