#pragma once
// The keys that close a panel-like window (Preferences, Help, the place
// advisor): Escape and the desktop's Close Window shortcut (Ctrl+W). A
// field that uses Escape itself (a completion list, a menu) takes it first.
//
// Thread: main thread.
class QWidget;

namespace kl {

void closeOnEscapeAndCloseKey(QWidget& window);

}  // namespace kl
