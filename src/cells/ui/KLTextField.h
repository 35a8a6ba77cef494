#pragma once
// KLTextField: the line edit of a value field, and its field editor. Typing
// marks its cell changed; the end of editing (Return, Tab, a click
// elsewhere) asks the cell to commit. Its window losing the keyboard to a
// question, a dialog or another program ends no editing: the typing waits
// as it is for the user to come back. Text pasted or dropped into it stays
// on one line: a paste first rewrites the clipboard's text with spaces for
// its line breaks, and a drag of text holding one is refused. Dragged
// records, files and web addresses are not typed in: they go on to the
// window around the field, which links them. Its menu has
// the cell's items above the editing ones, clicks and the loss of the focus
// are reported to the cell, and a structure with a quick comment shows the
// comment icon at the right edge. While spelling is checked, misspelt words
// of the field being edited are underlined and the menu offers guesses and
// "Learn Spelling"; automatic
// correction and the smart quotes and dashes of one-line fields (one
// setting for them all, as they share one field editor) apply as the user
// types.
//
// The cell is not owned: its view clears the pointer when the cell goes, as
// the widget may outlive it until the pane drops it.
//
// Thread: main thread.
#include <QLineEdit>

#include <utility>
#include <vector>

#include "foundation/NotificationCenter.h"

namespace kl {

class EditValueCell;

class KLTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit KLTextField(EditValueCell* cell);
    EditValueCell* parentCell() const { return cell_; }
    void setParentCell(EditValueCell* cell) { cell_ = cell; }

    // Paste with the clipboard's text made one line first.
    void pasteOneLine();
    // The menu a right-click at a character position shows (-1: none,
    // so no spelling guesses); the caller owns it.
    QMenu* makeContextMenu(int position = -1);
    // The underlined words, as (position, length); none while spelling is
    // not checked or the field is read-only.
    std::vector<std::pair<int, int>> misspelledRanges() const;

    // Smart quotes and dashes of every one-line field.
    static bool smartQuotes;
    static bool smartDashes;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A rebuild of the pane is pending: nothing dropped is taken (the keys
    // typed meanwhile wait at the window, see PaneTyping).
    bool editingHeld() const;
    bool checksSpelling() const;
    void addSpellingGuesses(QMenu* menu, int position);
    void paintMisspellings();

    EditValueCell* cell_;
    Observation spellObservation_;
};

// The quick-comment mark of a field whose structure has a comment, at this
// distance from the field's right edge.
void drawCommentIcon(QWidget& widget, int fromRight, double opacity);

}  // namespace kl
