/*
 * Limits where a top-level window takes clicks by recording the region on its native handle and,
 * on X11, sending it to the server as the input shape. The recorded region doubles as a cache that
 * spares the server repeated requests.
 */
#include "app/ui/InputRegion.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <vector>

#if defined(KL_HAVE_XSHAPE)
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

namespace kl {

namespace {

#if defined(KL_HAVE_XSHAPE)
void shapeInput(QWindow& handle, const QRegion& region) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return;
    // The window system counts device pixels.
    const qreal ratio = handle.devicePixelRatio();
    // X11 shapes are in device pixels: at a ratio of 1.5, a width of 10 becomes 15 and an offset
    // of 5 becomes 8, as lround() rounds 7.5 away from zero.
    const auto scaled = [ratio](int value) { return static_cast<int>(std::lround(value * ratio)); };
    std::vector<XRectangle> rectangles;
    for (const QRect& r : region)
        rectangles.push_back({static_cast<short>(scaled(r.x())), static_cast<short>(scaled(r.y())),
                              static_cast<unsigned short>(scaled(r.width())),
                              static_cast<unsigned short>(scaled(r.height()))});
    // ShapeSet replaces the earlier input shape, so an empty list leaves no part that takes
    // clicks.
    XShapeCombineRectangles(display, static_cast<Window>(handle.winId()), ShapeInput, 0, 0, rectangles.data(),
                            static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
    XFlush(display);
}
#endif

}  // namespace

bool unframedToLetClicksThrough(QWidget& window) {
#if defined(KL_HAVE_XSHAPE)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    window.setWindowFlag(Qt::X11BypassWindowManagerHint);
    return true;
#else
    (void)window;
    return false;
#endif
}

void setInputRegion(QWidget& window, const QRegion& region) {
    if (!window.windowHandle()) window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    const QVariant kept = handle->property(inputRegionProperty);
    // The validity test matters for a first call with an empty region: an unset property would
    // also read as an empty region, and the shape would never be sent.
    if (kept.isValid() && kept.value<QRegion>() == region) return;
    handle->setProperty(inputRegionProperty, QVariant::fromValue(region));
#if defined(KL_HAVE_XSHAPE)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) shapeInput(*handle, region);
#endif
}

}  // namespace kl
