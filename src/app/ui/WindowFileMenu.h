#pragma once
// WindowFileMenu: the two items that end every document window's File menu,
// Close Window (Ctrl+W) and Quit (Ctrl+Q), so that the program can be left
// from whichever window is in front.
//
// Both run on the next turn of the event loop: each may delete the window
// whose menu is still being handled.
//
// Every window of a database (record, tree and search windows) also saves
// it: the key window's database is the one Ctrl+S is meant for, wherever
// the user is typing.
//
// Ownership: the items belong to the menu. Thread: main thread.
class QMenu;
class QWidget;

namespace kl {
class GEDCOMDocument;
}

namespace kl::WindowFileMenu {

// Appends Save (Ctrl+S) and Save As… of the window's database. Each finds
// the database again when it runs, so an item of a window that outlived
// its database does nothing.
void addSaveItems(QMenu& file, QWidget& window, GEDCOMDocument& document);

// Appends a separator (when the menu has items), Close Window and Quit.
void addCloseAndQuit(QMenu& file, QWidget& window);

}  // namespace kl::WindowFileMenu
