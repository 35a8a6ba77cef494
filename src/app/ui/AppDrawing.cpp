/*
 * Renders a text into an image just large enough for it, and converts the program's Color and Font
 * values to Qt's and back.
 */
#include "app/ui/AppDrawing.h"

#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace kl {

QImage AppDrawing::imageWithString(const std::string& text) { return imageWithString(text, QApplication::font()); }

QImage AppDrawing::imageWithString(const std::string& text, const QFont& font) {
    const QString shown = QString::fromStdString(text);
    const QFontMetrics metrics(font);
    // An empty text measures 0 wide, and a QImage without width or height is null and cannot be
    // painted on.
    const QSize size = metrics.size(0, shown).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (shown.isEmpty()) return image;
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop, shown);
    return image;
}

QColor AppDrawing::qtColor(const Color& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

Color AppDrawing::color(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QFont AppDrawing::qtFont(const Font& font) {
    QFont made(QString::fromStdString(font.family));
    // Qt rejects a point size of zero or less, so such a font keeps Qt's default size.
    if (font.size > 0) made.setPointSizeF(font.size);
    made.setBold((font.traits & Font::Bold) != 0);
    made.setItalic((font.traits & Font::Italic) != 0);
    return made;
}

QFont AppDrawing::screenFont(const Font& font) {
    QFont made = qtFont(font);
    // Replaces the point size qtFont set. 12.5 rounds to 13 pixels; 0.4 would round to 0, which Qt
    // rejects, hence the floor of 1.
    if (font.size > 0) made.setPixelSize(std::max(1, int(std::lround(font.size))));
    return made;
}

Font AppDrawing::font(const QFont& font) {
    // A font sized in pixels, as screenFont makes, reports a point size of -1 and comes back as
    // 12.
    return {font.family().toStdString(), font.pointSizeF() > 0 ? font.pointSizeF() : 12,
            (font.bold() ? int(Font::Bold) : 0) | (font.italic() ? int(Font::Italic) : 0)};
}

}  // namespace kl
