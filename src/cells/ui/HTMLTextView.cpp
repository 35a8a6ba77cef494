/*
 * Turns menu commands and record drops into edits of a note's text, worked out on its UTF-8 copy.
 * An insertion takes the selection as a byte range, lets HTMLTextEditing move it to where markup
 * may go and build the new text, and hands both to replaceRange, which rewrites the whole text,
 * marks the cell changed and ends the typing. Typed changes reach the same mark through
 * textChanged, unless quiet_ is set during a load. The cell and the host callbacks may be absent,
 * so each is tested before it is called.
 */
#include "cells/ui/HTMLTextView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include "app/ui/MainLoopRequest.h"
#include "cells/EditPaneCell.h"
#include "cells/ui/PaneTyping.h"
#include "document/RecordIdsDrag.h"
#include "foundation/HTMLText.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// The view counts UTF-16 positions, the editing rules UTF-8 bytes.
std::size_t bytesAt(const QString& text, int position) {
    // In "né!" position 2 gives 3 bytes, as "é" is one UTF-16 unit but two bytes.
    return std::size_t(text.left(position).toUtf8().size());
}

// The inverse of bytesAt for offsets on a character boundary: 3 bytes of "né!" give position 2. An
// offset past the end counts as the end.
int positionAt(const std::string& text, std::size_t bytes) {
    return int(QString::fromUtf8(text.data(), qsizetype(std::min(bytes, text.size()))).size());
}

}  // namespace

HTMLTextView::HTMLTextView(QWidget* parent) : NoTabTextView(nullptr) {
    setParent(parent);
    setAcceptDrops(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when code sets the text, so loadText raises quiet_ to keep a load
        // from counting as typing.
        if (!quiet_ && cell_) cell_->setChanged(true);
    });
    // A note's text is stored as a whole once the user leaves it: a client's
    // change that came meanwhile would be stored over by it, though the
    // client was told it was made. It waits for the text instead.
    MainLoopRequest::holdClientsWhileTyped(*this, [this] { return cell_ && cell_->changed() && isVisible(); });
}

void HTMLTextView::loadText(const QString& text) {
    // An equal text returns here, so reloading what is already shown leaves the cursor where the
    // user has it.
    if (toPlainText() == text) return;
    quiet_ = true;
    setPlainText(text);
    quiet_ = false;
}

// Judged afresh from the current text at each call, so the menu and drops follow a block typed or
// deleted by hand.
bool HTMLTextView::isHTMLTextContainer() const { return isHTMLText(utf8Text()) > 0; }

bool HTMLTextView::event(QEvent* event) {
    if (PaneTyping::heldByWindow(*this, *event)) return true;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go backward.
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // The QWidget version is named outright to bypass the text edit's own handling, which
            // can keep Tab as input. The key is consumed even when there is nowhere to go, so no
            // tab character gets into the text.
            if (!QWidget::focusNextPrevChild(forward)) QApplication::beep();
            return true;
        }
    }
    return NoTabTextView::event(event);
}

bool HTMLTextView::holdsTyping() const { return cell_ && cell_->changed(); }

void HTMLTextView::storeTyping() {
    if (cell_) cell_->endStructureEditing(true);
}

// ---- the menu

QMenu* HTMLTextView::menuForEvent(int position) {
    // The caller owns the returned menu; contextMenuEvent deletes it once it closes.
    QMenu* menu = createStandardContextMenu();
    // Everything inserted before this action keeps its order of insertion: the HTML submenu, the
    // cell's scripts, then a separator. With an empty standard menu it is null and the insertions
    // append instead.
    QAction* first = menu->actions().value(0);
    auto* html = new QMenu("HTML Editing", menu);
    addHTMLEditing(*html);
    menu->insertMenu(first, html);
    if (cell_) {
        const auto& scripts = cell_->menuScripts();
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            QAction* item = new QAction(QString::fromStdString(EditValueCell::scriptTitle(scripts[i])), menu);
            // The index is captured by value, and the cell is tested again because it may have
            // been cleared since the menu was built.
            connect(item, &QAction::triggered, this, [this, i] {
                if (cell_) cell_->cellMenuScript(int(i));
            });
            menu->insertAction(first, item);
        }
    }
    if (first) menu->insertSeparator(first);
    menu->addSeparator();
    addSpellingActions(menu);
    addSpellingGuesses(menu, position);
    return menu;
}

void HTMLTextView::addHTMLEditing(QMenu& menu) {
    const bool editable = !isReadOnly();
    auto add = [&](const char* title, auto action) {
        QAction* item = menu.addAction(title);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    if (!isHTMLTextContainer()) {
        add("Convert to HTML Text", [this] { makeHTMLText(false); })->setEnabled(editable);
        add("Convert to HTML Text with Paragraphs", [this] { makeHTMLText(true); })->setEnabled(editable);
        return;
    }
    // Gathers the actions that alter the note, so the loop at the end can disable them together in
    // a read-only view. Viewing the page stays out of it and depends on the host alone.
    std::vector<QAction*> editing;
    editing.push_back(add("Make Paragraph(s)", [this] { insertParagraph(); }));
    editing.push_back(add("Insert/Convert Table", [this] { insertTableText(); }));
    editing.push_back(add("Insert/Convert Ordered List", [this] { insertListText(true); }));
    editing.push_back(add("Insert/Convert Unordered List", [this] { insertListText(false); }));
    editing.push_back(add("Insert Hyperlink", [this] { insertTag(0); }));
    editing.push_back(add("Insert Hyperlink to Individual", [this] { insertTag(7); }));
    editing.push_back(add("Insert Hyperlink to Family", [this] { insertTag(8); }));
    editing.push_back(add("Attach CSS", [this] { insertTag(9); }));
    menu.addSeparator();
    editing.push_back(add("Section 1", [this] { insertTag(4); }));
    editing.push_back(add("Section 2", [this] { insertTag(5); }));
    editing.push_back(add("Section 3", [this] { insertTag(6); }));
    menu.addSeparator();
    editing.push_back(add("Bold", [this] { insertTag(1); }));
    editing.push_back(add("Italic", [this] { insertTag(2); }));
    editing.push_back(add("Underline", [this] { insertTag(3); }));
    menu.addSeparator();
    add("View HTML Content", [this] {
        if (host_.viewHTMLContent) host_.viewHTMLContent();
    })->setEnabled(!host_.canViewHTMLContent || host_.canViewHTMLContent());
    for (QAction* item : editing) item->setEnabled(editable);
}

void HTMLTextView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(menuForEvent(cursorForPosition(event->pos()).position()));
    menu->exec(event->globalPos());
}

// ---- the commands

HTMLTextEditing::Range HTMLTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    const QString text = toPlainText();
    // Cursor positions are first mapped to positions in the stored text, then to bytes; select
    // undoes the two steps in reverse. With "é" selected in "né!", positions 1 and 2 give start 1
    // and length 2.
    const std::size_t start = bytesAt(text, storedPosition(cursor.selectionStart()));
    return {start, bytesAt(text, storedPosition(cursor.selectionEnd())) - start};
}

void HTMLTextView::select(HTMLTextEditing::Range range) {
    const std::string text = utf8Text();
    QTextCursor cursor = textCursor();
    // Sets anchor and position together; the second call then moves only the position, which makes
    // the selection.
    cursor.setPosition(shownPosition(positionAt(text, range.location)));
    cursor.setPosition(shownPosition(positionAt(text, range.end())), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// Moves the selection but leaves the text alone, so callers may read the text before or after this
// call and the range still fits it.
HTMLTextEditing::Range HTMLTextView::insertTextRange() {
    const HTMLTextEditing::Range range = HTMLTextEditing::insertTextRange(utf8Text(), selectedRange());
    select(range);
    return range;
}

void HTMLTextView::replaceRange(HTMLTextEditing::Range range, const std::string& text) {
    std::string whole = utf8Text();
    // The location must be clamped first, or the unsigned subtraction for the length would wrap.
    // In a 10-byte text, {8, 5} becomes {8, 2}, and {12, 3} becomes {10, 0}, which appends.
    range.location = std::min(range.location, whole.size());
    range.length = std::min(range.length, whole.size() - range.location);
    whole.replace(range.location, range.length, text);
    setPlainText(QString::fromStdString(whole));
    // holdsTyping answers from this mark, so it is set before the typing is ended.
    if (cell_) cell_->setChanged(true);
    endTyping();
}

void HTMLTextView::makeHTMLText(bool paragraphs) {
    const std::string text = utf8Text();
    replaceRange({0, text.size()}, HTMLTextEditing::makeHTMLText(text, paragraphs));
}

void HTMLTextView::insertParagraph() {
    const std::string text = utf8Text();
    HTMLTextEditing::Range range = HTMLTextEditing::lineRange(text, insertTextRange());
    // Widening to whole lines can reach beyond what insertTextRange allowed, so the range goes
    // through the rule again.
    range = HTMLTextEditing::insertTextRange(text, range);
    replaceRange(range, HTMLTextEditing::paragraphText(std::string_view(text).substr(range.location, range.length)));
}

void HTMLTextView::insertListText(bool ordered) {
    const HTMLTextEditing::Range range = insertTextRange();
    const std::string text = utf8Text();
    replaceRange(range, HTMLTextEditing::listText(std::string_view(text).substr(range.location, range.length), ordered));
}

void HTMLTextView::insertTableText() {
    const HTMLTextEditing::Range range = insertTextRange();
    const std::string text = utf8Text();
    replaceRange(range, HTMLTextEditing::tableText(std::string_view(text).substr(range.location, range.length)));
}

void HTMLTextView::insertTag(int tag) {
    if (tag == 9) {
        if (host_.selectCSS) host_.selectCSS();
        return;
    }
    const HTMLTextEditing::Range range = insertTextRange();
    const std::string text = utf8Text();
    const std::string selected = text.substr(range.location, range.length);
    if (tag == 7 || tag == 8) {
        if (!host_.chooseRecord) return;
        const bool individual = tag == 7;
        // The answer may come after the view is gone, hence the guarded pointer. The link text is
        // copied now, but the range is not kept: insertRecordHyperLink takes it anew from the
        // selection at that time.
        QPointer<HTMLTextView> self(this);
        host_.chooseRecord(individual ? "INDI" : "FAM",
                           individual ? "Insert hyperlink to an existing individual record"
                                      : "Insert hyperlink to an existing family record",
                           [self, selected](const RecordPtr& record) {
                               if (self && record) self->insertRecordHyperLink(record, selected);
                           });
        return;
    }
    // Tags 7 to 9 have returned above; other numbers outside 0 to 6 change no text, though the
    // selection has already been moved.
    if (tag < 0 || tag > 6) return;
    replaceRange(range, HTMLTextEditing::tagText(selected, tag));
}

// The record must not be null. A link text of spaces alone counts as empty and gives way to the
// record's name.
void HTMLTextView::insertRecordHyperLink(const RecordPtr& record, const std::string& linkText) {
    std::string shown = QString::fromStdString(linkText).trimmed().toStdString();
    // The selection is the user's own markup; a record's name is only text.
    if (shown.empty()) shown = escapeHTML(record->altViewName());
    replaceRange(insertTextRange(), HTMLTextEditing::recordLinkText(record->grecordID(), shown));
}

// ---- record drops

void HTMLTextView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

// Drag enters come here too, so a drag is judged by the same test on entering and on each move.
void HTMLTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(kRecordIdsMimeType)) {
        NoTabTextView::dragMoveEvent(event);
        return;
    }
    // Records of another document are refused.
    if (host_.droppedRecords && host_.droppedRecords(*event->mimeData()) && !isReadOnly())
        event->acceptProposedAction();
    else
        event->ignore();
}

void HTMLTextView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kRecordIdsMimeType)) {
        NoTabTextView::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // A missing host callback counts as a drag from elsewhere: no records, and the text stays as
    // it is.
    const auto records = host_.droppedRecords ? host_.droppedRecords(*event->mimeData()) : std::nullopt;
    if (!records || isReadOnly()) return;
    const std::string links = HTMLTextEditing::droppedRecordsText(*records, isHTMLTextContainer());
    if (links.empty()) return;
    // The drop lands where it is let go, moved inside the block.
    setTextCursor(cursorForPosition(event->position().toPoint()));
    // insertTextRange reads the cursor, so the cursor had to be set to the drop point first.
    replaceRange(insertTextRange(), links);
}

}  // namespace kl
