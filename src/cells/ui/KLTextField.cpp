/*
 * Runs the one-line edit field of a form and passes what the user does to the cell behind it,
 * which knows whether anything typed is still to be stored. Edits mark the cell changed, and
 * Return or really leaving the field has it commit; a focus change that is not the user leaving
 * keeps the typing pending. Spelling marks are not stored but worked out at each paint, and
 * corrections share their rules with the multi-line views. Line breaks are kept out at paste and
 * at drop. A field without a cell still edits text and has a shorter menu.
 */
#include "cells/ui/KLTextField.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

#include "cells/CellPane.h"
#include "cells/EditValueCell.h"
#include "cells/OneLineText.h"
#include "app/ui/FocusedText.h"
#include "cells/ui/KLSpellCheckField.h"
#include "cells/ui/PaneTyping.h"
#include "cells/ui/SpellChecker.h"
#include "document/RecordIdsDrag.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMObject.h"

namespace kl {

namespace {

// Only plain text of one line is typed in. Dragged records and files or
// web addresses (which carry their names or paths as text too) are left
// to the window, which links them, as is text with a line break.
bool refusedText(const QMimeData* data) {
    // Drag enter, move and drop all ask this, so the three agree on what the field takes.
    if (!data || !data->hasText()) return true;
    if (data->hasFormat(kRecordIdsMimeType) || data->hasUrls()) return true;
    return holdsLineBreak(data->text().toStdString());
}

// No cell, no structure, no comment and an empty comment all answer false.
bool hasComment(const EditValueCell* cell) {
    auto shown = cell ? cell->structure() : nullptr;
    return shown && shown->quickComment() && !shown->quickComment()->empty();
}

}  // namespace

// fromRight is the distance from the widget's right edge to the icon's left side. In a widget 200
// wide and 24 high, 20 puts the 14-point note at x 180 to 194 and y 4 to 18.
void drawCommentIcon(QWidget& widget, int fromRight, double opacity) {
    // A folded yellow note, 16 points square, centred vertically.
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QRectF note(widget.width() - fromRight, (widget.height() - 16) / 2.0, 14, 14);
    QPainterPath shape;
    shape.moveTo(note.topLeft());
    shape.lineTo(note.right() - 4, note.top());
    shape.lineTo(note.right(), note.top() + 4);
    shape.lineTo(note.bottomRight());
    shape.lineTo(note.bottomLeft());
    shape.closeSubpath();
    painter.setPen(QPen(QColor(120, 100, 0), 0.8));
    painter.setBrush(QColor(255, 230, 90));
    painter.drawPath(shape);
    for (int line = 0; line < 3; ++line) {
        const double y = note.top() + 5 + line * 3;
        painter.drawLine(QPointF(note.left() + 3, y), QPointF(note.right() - 3, y));
    }
}

// Shared by all one-line fields, where a multi-line view has a pair of its own.
bool KLTextField::smartQuotes = false;
bool KLTextField::smartDashes = false;

KLTextField::KLTextField(EditValueCell* cell) : cell_(cell) {
    setFrame(false);
    // A repaint is enough, because the field keeps no copy of the settings or marks.
    spellObservation_ = NotificationCenter::defaultCenter().addObserver(kContinuousSpellCheckingChanged, nullptr,
                                                                      [this](const Notification&) { update(); });
    setAcceptDrops(true);
    // setText does not send this signal, so filling the field from the record does not mark the
    // cell changed.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (cell_) cell_->setChanged(true);
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (cell_) cell_->endStructureEditing(true);
    });
}

// paste() reads the clipboard, so the joined line is put there first. It stays there: a later
// paste elsewhere gets the single line too.
void KLTextField::pasteOneLine() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (auto line = removeNewLines(clipboard->text().toStdString()))
        clipboard->setText(QString::fromStdString(*line));
    paste();
}

bool KLTextField::checksSpelling() const {
    // The dictionary is asked last, so it is not loaded for a read-only or masked field or with
    // checking off.
    return !isReadOnly() && echoMode() == QLineEdit::Normal &&
           UserDefaults::standard().boolForKey(kCheckSpellingAsYouType) && SpellChecker::shared().isAvailable();
}

std::vector<std::pair<int, int>> KLTextField::misspelledRanges() const {
    if (!checksSpelling()) return {};
    return SpellChecker::shared().misspelledRanges(text());
}

void KLTextField::addSpellingGuesses(QMenu* menu, int position) {
    if (position < 0) return;
    for (const auto& [start, length] : misspelledRanges()) {
        // A position just behind the last letter still counts as on the word.
        if (position < start || position > start + length) continue;
        KLSpellCheckField::insertGuessItems(menu, text().mid(start, length), this,
                                            [this, start = start, length = length](const QString& guess) {
                                                setSelection(start, length);
                                                insert(guess);
                                                if (cell_) cell_->setChanged(true);
                                            });
        return;
    }
}

// The caller owns the menu. From the top it holds the guesses, the cell's own items, Qt's standard
// ones, the spelling toggles and the substitutions.
QMenu* KLTextField::makeContextMenu(int position) {
    QMenu* menu = createStandardContextMenu();
    // The standard Paste would take the line breaks along.
    for (QAction* item : menu->actions())
        if (item->objectName() == "edit-paste") {
            // Qt's own connection has to go, or the text would be pasted twice, once with its line
            // breaks.
            disconnect(item, &QAction::triggered, nullptr, nullptr);
            connect(item, &QAction::triggered, this, [this] {
                if (!isReadOnly()) pasteOneLine();
            });
        }
    menu->addSeparator();
    KLSpellCheckField::addStoredSpellingActions(menu);
    QMenu* substitutions = menu->addMenu(tr("Substitutions"));
    for (bool* setting : {&smartQuotes, &smartDashes}) {
        QAction* item = substitutions->addAction(setting == &smartQuotes ? tr("Smart Quotes") : tr("Smart Dashes"));
        item->setCheckable(true);
        item->setChecked(*setting);
        // Capturing the pointer is fine after this loop, as both settings are static.
        connect(item, &QAction::triggered, menu, [setting](bool on) { *setting = on; });
    }
    if (!cell_) {
        addSpellingGuesses(menu, position);
        return menu;
    }
    // The cell's items all go before this one, which keeps them in the cell's order. The guesses
    // are added last and so end up above them.
    QAction* before = menu->actions().value(0);
    bool added = false;
    for (const auto& item : cell_->menuItems()) {
        auto* action = new QAction(QString::fromStdString(item.title), menu);
        action->setData(item.tag);
        action->setEnabled(item.enabled);
        // Tag and title are copied for the connections, which run after this loop. They test the
        // cell again when the item is chosen.
        const int tag = item.tag;
        const std::string title = item.title;
        if (item.script)
            connect(action, &QAction::triggered, this, [this, tag] { if (cell_) cell_->cellMenuScript(tag); });
        else if (item.enabled)
            connect(action, &QAction::triggered, this, [this, tag, title] { if (cell_) cell_->cellMenuAction(tag, title); });
        menu->insertAction(before, action);
        if (item.separatorAfter) menu->insertSeparator(before);
        added = true;
    }
    if (added && before) menu->insertSeparator(before);
    addSpellingGuesses(menu, position);
    return menu;
}

void KLTextField::contextMenuEvent(QContextMenuEvent* event) {
    // exec returns when the menu closes, and the menu is then deleted with its actions.
    std::unique_ptr<QMenu> menu(makeContextMenu(cursorPositionAt(event->pos())));
    menu->exec(event->globalPos());
}

bool KLTextField::event(QEvent* event) {
    if (PaneTyping::heldByWindow(*this, *event)) return true;
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool pending = cell_ && cell_->changed();
        // A line edit claims the undo and redo keys for itself. With nothing pending in the cell
        // the claim is declined, so the keys reach the program's shortcuts; while something is
        // pending they undo the typing.
        if (!pending && (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

bool KLTextField::editingHeld() const { return cell_ && cell_->pane() && cell_->pane()->reloadPending(); }

void KLTextField::keyPressEvent(QKeyEvent* event) {
    if (PaneTyping::isMenuLetter(*event)) {
        event->ignore();
        return;
    }
    // Caught here because the base class would paste without joining the lines.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteOneLine();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool plain = typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // A character typed over a selection simply replaces it, with neither correction nor smart
    // punctuation.
    if (!plain || isReadOnly() || hasSelectedText()) return QLineEdit::keyPressEvent(event);
    if (UserDefaults::standard().boolForKey(kAutomaticSpellCorrection) && SpellChecker::shared().isAvailable())
        if (auto fix = correctionBefore(text(), cursorPosition(), typed[0])) {
            // The insertion leaves the cursor behind the new word, so the smart step below sees
            // the corrected text. Typing a quote after "teh" gives "the" and a closing quote, if
            // "the" is the first guess and smart quotes are on.
            setSelection(fix->start, fix->length);
            insert(fix->replacement);
        }
    if (auto smart = smartReplacement(QStringView(text()).left(cursorPosition()), typed[0], smartQuotes, smartDashes)) {
        // Selects the hyphen before the cursor so that the em dash replaces it.
        if (smart->replacesBefore > 0) cursorBackward(true, smart->replacesBefore);
        insert(smart->text);
        if (cell_) cell_->setChanged(true);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void KLTextField::paintMisspellings() {
    // Only the field being edited, as with the one field editor of a
    // window: a form full of names would otherwise be all underlines.
    if (!hasFocus()) return;
    const auto wrong = misspelledRanges();
    if (wrong.empty()) return;
    // QLineEdit keeps its scroll offset to itself; the cursor's place gives it.
    const QString shown = text();
    const QFontMetricsF metrics(font());
    const QRect cursorBox = cursorRect();
    // Where the text's first character would be drawn. With the cursor at 150 and 210 points of
    // text before it, the origin is -60: the field is scrolled by 60.
    const double origin = cursorBox.center().x() - metrics.horizontalAdvance(shown.left(cursorPosition()));
    const double y = cursorBox.top() + metrics.ascent() + 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 1));
    // Words scrolled out of view have places outside the field.
    painter.setClipRect(contentsRect());
    for (const auto& [start, length] : wrong) {
        const double from = origin + metrics.horizontalAdvance(shown.left(start));
        const double to = origin + metrics.horizontalAdvance(shown.left(start + length));
        QPainterPath wave(QPointF(from, y));
        // A zigzag in steps of 2, the last one cut short at the word's end: a word 5 wide gets
        // points at 2, 4 and 5.
        for (double x = from; x < to; x += 2) wave.lineTo(QPointF(std::min(x + 2, to), int((x - from) / 2) % 2 ? y : y + 1.5));
        painter.drawPath(wave);
    }
}

void KLTextField::paintEvent(QPaintEvent* event) {
    // The base class paints first, since it would cover the underlines and the icon.
    QLineEdit::paintEvent(event);
    paintMisspellings();
    if (hasComment(cell_)) drawCommentIcon(*this, 20, 0.8);
}

void KLTextField::mousePressEvent(QMouseEvent* event) {
    // The cell hears of the press before the line edit handles it, and of the release after.
    if (cell_ && event->button() == Qt::LeftButton) cell_->beginMouseDown(event->modifiers() & Qt::AltModifier);
    QLineEdit::mousePressEvent(event);
}

void KLTextField::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // Asked after the base class has finished the selection: true for a plain click, false when
    // text is selected.
    if (cell_ && event->button() == Qt::LeftButton) cell_->endMouseDown(!hasSelectedText());
}

void KLTextField::focusOutEvent(QFocusEvent* event) {
    if (!focused_text::userLeft(*event)) {
        // The line edit's end of editing would store what is typed: a date
        // half-typed would be read as another (19 as 2019).
        const QSignalBlocker keep(this);
        QLineEdit::focusOutEvent(event);
        return;
    }
    QLineEdit::focusOutEvent(event);
    // The line edit ends editing on the way out only when its text changed
    // since it last did: typing kept while another window had the keyboard
    // (whose own focus-out it took for that end) would never be stored. The
    // cell knows whether anything is left to commit.
    if (cell_ && cell_->changed()) cell_->endStructureEditing(true);
    // Comes after the commit, so the cell is not told of the leaving while typed text is still
    // unstored.
    if (cell_) cell_->aboutToResignFirstResponder();
}

void KLTextField::dragEnterEvent(QDragEnterEvent* event) {
    // Asked at every move as well, since the line edit could otherwise accept a drag refused on
    // entering.
    if (refusedText(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void KLTextField::dragMoveEvent(QDragMoveEvent* event) {
    if (refusedText(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void KLTextField::dropEvent(QDropEvent* event) {
    // A drop is also refused while the pane has a reload pending.
    if (refusedText(event->mimeData()) || editingHeld()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

}  // namespace kl
