#pragma once
// The part of a top-level window that takes the user's clicks. A click on
// the rest of it goes to whatever lies under it, as if the window were not
// there: a panel that only tells of work under way lets a click meant for
// the field under it reach that field. On X11 this is the window's input
// shape; where the window system has none, the whole window takes clicks.
// The region is also kept on the window's handle under
// inputRegionProperty, where a stand-in for the window system finds it.
//
// Thread: main thread.
#include <QRegion>

class QWidget;

namespace kl {

inline constexpr const char* inputRegionProperty = "_kl_inputRegion";

// Readies a top-level window not yet shown to let clicks through. A window
// manager's frame would take them in its place (openbox's frame keeps no
// input shape of the window in it), so on X11 the window is left unframed
// and placed by the program alone; answers whether it is.
bool unframedToLetClicksThrough(QWidget& window);

// `region` is in the window's own coordinates; an empty one lets every
// click through. The window is made native first when it is not yet.
void setInputRegion(QWidget& window, const QRegion& region);

}  // namespace kl
