/*
 * Ties a multi-line text widget to the cell whose text it shows. A text change that did not come
 * from showText marks an editable cell as changed, and leaving the widget for another place runs
 * endTyping, which stores the text and then drops the widget's undo steps. Key events are offered
 * to the record window first, then to the Undo and Tab handling, and reach the base class last.
 * The cell pointer can be cleared while the widget lives on, so handlers look the cell up again
 * when they run.
 */
#include "cells/ui/NoTabTextView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <memory>

#include "app/ui/FocusedText.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/PaneTyping.h"

namespace kl {

NoTabTextView::NoTabTextView(TextFieldCell* cell) : cell_(cell) {
    setTabChangesFocus(true);
    // A note may be one paragraph of a megabyte.
    setCutsLongParagraphs(true);
    // textChanged also fires when the program sets the text, which is why showText raises loading_
    // around its call.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_ || !cell_) return;
        if (auto* editing = dynamic_cast<EditTextCell*>(cell_)) editing->setChanged(true);
    });
}

void NoTabTextView::showText(const QString& text) {
    // setPlainText resets the cursor, the selection and the undo steps, so a refresh with the same
    // text must not reach it.
    if (toPlainText() == text) return;
    loading_ = true;
    setPlainText(text);
    loading_ = false;
}

// A PaneTyping window chooses the field by its own order. Only when it declines does the walk
// along Qt's focus chain below decide.
bool NoTabTextView::handleTabKey(bool forward) {
    if (PaneTyping::tabInWindow(*this, forward)) return true;
    // The pane's cells sit in the focus chain in their order; past the last
    // one the chain would leave the pane.
    QWidget* pane = parentWidget();
    QWidget* at = this;
    // The chain is a ring, so coming back to this widget means a full lap without a target. The
    // bound ends the walk should the chain never lead back here.
    for (int guard = 0; guard < 10000; ++guard) {
        at = forward ? at->nextInFocusChain() : at->previousInFocusChain();
        if (!at || at == this) return false;
        // The first widget outside the pane ends the search, so on this path Tab does not wrap
        // round to the pane's first cell.
        if (pane && !pane->isAncestorOf(at)) return false;
        if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)) {
            at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool NoTabTextView::event(QEvent* event) {
    if (PaneTyping::heldByWindow(*this, *event)) return true;
    if (event->type() == QEvent::ShortcutOverride) {
        // A text widget normally claims Undo and Redo here, which would keep the menu's shortcut
        // from firing. Ignoring the event, yet returning true so that the base class does not see
        // it, leaves the key to the menu.
        auto* key = static_cast<QKeyEvent*>(event);
        // Without typing of its own, Undo is the Edit menu's.
        if (!holdsTyping() && (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held; both go backward.
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (!handleTabKey(forward)) QApplication::beep();
            // The key counts as handled even when there was nowhere to go; otherwise the base
            // class would get it after the beep.
            return true;
        }
    }
    return KLSpellCheckField::event(event);
}

void NoTabTextView::keyPressEvent(QKeyEvent* event) { KLSpellCheckField::keyPressEvent(event); }

void NoTabTextView::focusOutEvent(QFocusEvent* event) {
    KLSpellCheckField::focusOutEvent(event);
    if (focused_text::userLeft(*event)) endTyping();
}

bool NoTabTextView::holdsTyping() const {
    auto* editing = dynamic_cast<EditTextCell*>(cell_);
    return editing && editing->changed();
}

void NoTabTextView::storeTyping() {
    if (auto* editing = dynamic_cast<EditTextCell*>(cell_)) editing->endStructureEditing(true);
}

void NoTabTextView::endTyping() {
    // holdsTyping and storeTyping are virtual, so a subclass can change what counts as typing and
    // where it goes while this order stays: store first, then drop the undo steps.
    if (!holdsTyping()) return;
    storeTyping();
    // The stored change is the undo step now, not the keystrokes.
    document()->clearUndoRedoStacks();
}

QMenu* NoTabTextView::makeContextMenu(int position) {
    QMenu* menu = createStandardContextMenu();
    menu->addSeparator();
    addSpellingActions(menu);
    auto* editing = dynamic_cast<EditTextCell*>(cell_);
    if (!editing) {
        addSpellingGuesses(menu, position);
        return menu;
    }
    // Taken before anything is inserted, as the fixed point for the cell's items. Inserting each
    // one before it keeps their order: items A and B with a standard Undo give A, B, separator,
    // Undo.
    QAction* before = menu->actions().value(0);
    for (const auto& item : editing->menuItems()) {
        auto* action = new QAction(QString::fromStdString(item.title), menu);
        // Copied because the handler runs long after the loop's item is gone.
        const int tag = item.tag;
        if (item.script)
            connect(action, &QAction::triggered, this, [this, tag] {
                if (auto* cell = dynamic_cast<EditTextCell*>(cell_)) cell->cellMenuScript(tag);
            });
        else
            connect(action, &QAction::triggered, this, [this, tag] {
                if (auto* cell = dynamic_cast<EditTextCell*>(cell_)) cell->cellMenuAction(tag);
            });
        menu->insertAction(before, action);
    }
    if (before) menu->insertSeparator(before);
    addSpellingGuesses(menu, position);
    return menu;
}

void NoTabTextView::contextMenuEvent(QContextMenuEvent* event) {
    // exec returns once the menu has closed, so the menu and its actions live until the choice has
    // been made.
    std::unique_ptr<QMenu> menu(makeContextMenu(cursorForPosition(event->pos()).position()));
    menu->exec(event->globalPos());
}

}  // namespace kl
