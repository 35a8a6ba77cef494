// What scripts read and change of the index window's focused text: the
// GEDCOM source pane or the find field.
#include "app/ui/FocusedText.h"
#include "index/ui/GEDCOMTextView.h"
#include "index/ui/IndexWindow.h"

namespace kl {

// No value means that no text editor has the focus, which a script can tell from an empty
// selection.
std::optional<std::string> IndexWindow::focusedSelectedText() {
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return std::nullopt;
    return focused_text::selectedText(*editor);
}

// False when no editor is focused; otherwise the answer of the replacement itself.
bool IndexWindow::replaceFocusedSelection(const std::string& text) {
    QWidget* editor = focused_text::editorIn(*this);
    return editor && focused_text::replaceSelection(*editor, text);
}

std::optional<std::array<long, 3>> IndexWindow::focusedSelection() {
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return std::nullopt;
    return focused_text::selection(*editor);
}

void IndexWindow::selectInFocusedText(long location, long length) {
    if (QWidget* editor = focused_text::editorIn(*this)) focused_text::select(*editor, location, length);
}

// Answers for the source pane alone: with the find field focused there is an editor, but it is not
// source_, so no value is returned.
std::optional<std::string> IndexWindow::focusedSourceLine() {
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor || editor != source_) return std::nullopt;
    return focused_text::currentLine(*editor);
}

}  // namespace kl
