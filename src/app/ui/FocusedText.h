#pragma once
// FocusedText: the text field or text pane that has the keyboard focus in a
// window, as scripts read and change it: its selected text, the selection
// as location and length, and typing over the selection. A combo box
// counts through its line field. Positions count characters from 0.
//
// Thread: main thread.
#include <array>
#include <optional>
#include <string>

class QFocusEvent;
class QWidget;

namespace kl::focused_text {

// The focused editor inside the window, nullptr when no text has the focus.
QWidget* editorIn(const QWidget& window);
// Whether the focused editor inside the window takes typing (is not
// read-only): the user types there.
bool typingIn(const QWidget& window);
// The editor's selected text ("" for an empty selection).
std::string selectedText(QWidget& editor);
std::string wholeText(QWidget& editor);
// Types the text over the selection; false when the editor is read-only.
bool replaceSelection(QWidget& editor, const std::string& text);
// Location and length of the selection, then the text's length.
std::array<long, 3> selection(QWidget& editor);
void select(QWidget& editor, long location, long length);
// The line of a text pane at its cursor ("" for a single-line field).
std::string currentLine(QWidget& editor);

// Whether an editor loses the focus only because its window lost the
// keyboard: to a question, a dialog or a panel that came up, to another of
// the program's windows or to another program, whoever raised it. That is no
// leaving of the editor: it stays its window's focus, what is typed in it
// stays as typed (a date half typed is no date yet), and the user goes on
// typing in it when back; it is stored when the user leaves it (Tab,
// Return, a click elsewhere in its window) or asks for a save, a close or a
// quit.
bool windowLeft(const QFocusEvent& event);
// Whether the editor loses the focus because the user left it for another
// place: not for a menu opened over it (its own, the menu bar's) and not
// because its window lost the keyboard (windowLeft). Only then is what is
// typed in it stored.
bool userLeft(const QFocusEvent& event);
// A click into a place that takes typing in one of the program's windows
// leaves the place typed in in another: the user takes their typing there.
// From the first such watch on, the editor left is told it lost the focus
// as when left within its window, and stores what is typed, keeping its
// text and caret; the window keeps it as its focus for the user's return.
// Merely going to another window, a menu or another program leaves it as
// it is (windowLeft).
void watchLeavingForAnotherWindow();
// True while the place typed in is told it is left that way: a question
// its store would raise (a new place name, a date it cannot read) waits for
// the user's return, and the typing stays in it until then.
bool leavingForAnotherWindow();

}  // namespace kl::focused_text
