#pragma once
// MenuEscape: Escape in a menu of a window's menu bar closes the menu and
// gives the keyboard back to where the user types. Qt's menu bar would keep
// it instead, its title highlighted, and the keys typed next would go
// nowhere: a menu looked into is no leaving of the field, pane or comment
// being typed in.
//
// Ownership: the watcher lives as long as `owner`. Thread: main thread.
class QObject;

namespace kl::menu_escape {

void install(QObject& owner);

}  // namespace kl::menu_escape
