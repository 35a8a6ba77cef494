/*
 * Passes keys from a pane's text widgets to their window when that window is a PaneTyping, and
 * answers false otherwise, so that the widget handles them itself.
 */
#include "cells/ui/PaneTyping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kl {

bool PaneTyping::heldByWindow(QWidget& receiver, QEvent& event) {
    // Only these three types are key events, which is what makes the static_cast below valid.
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease &&
        event.type() != QEvent::ShortcutOverride)
        return false;
    auto* window = dynamic_cast<PaneTyping*>(receiver.window());
    return window && window->holdTyping(receiver, static_cast<QKeyEvent&>(event));
}

bool PaneTyping::tabInWindow(QWidget& from, bool forward) {
    auto* window = dynamic_cast<PaneTyping*>(from.window());
    return window && window->tabToField(from, forward);
}

bool PaneTyping::isMenuLetter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers();
    // Ctrl with Alt is left out because AltGr, which types characters, can be reported as that
    // pair.
    if (!(held & Qt::AltModifier) || (held & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    if ((key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) || (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9))
        return true;
    // Catches letters beyond A to Z by the text they produce, for example é.
    const QString typed = key.text();
    return typed.size() == 1 && typed[0].isLetterOrNumber();
}

}  // namespace kl
