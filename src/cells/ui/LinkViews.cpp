/*
 * Builds the Qt widgets behind link cells: buttons, group boxes, drawn palettes and pane bars.
 * makeLinkView picks a view by the cell's class; the view creates its widget, and each refresh
 * copies the cell's look into it, while clicks and menu choices go back to the cell. A widget can
 * end before its view or live on after it, so views reach it through a guarded pointer, tie their
 * signal connections to an object that ends with the view, and make widgets that paint from a cell
 * forget it. installLinkDesktop separately gives the cells their image measuring, the question
 * before an address is opened, and the opening of files and addresses.
 */
#include "cells/ui/LinkViews.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/ui/AppAlerts.h"
#include "app/ui/LibraryIcons.h"
#include "app/ui/MultimediaImages.h"
#include "app/ui/PictureWorker.h"
#include "cells/ButtonCell.h"
#include "cells/CreateLinkButton.h"
#include "cells/StructuresLink.h"
#include "cells/GroupBox.h"
#include "cells/MultimediaCell.h"
#include "cells/PaletteCell.h"
#include "cells/PaneBarCell.h"
#include "cells/WebPaneLinks.h"
#include "cells/ui/WidgetCellView.h"

namespace kl {

namespace {

// The components are fractions, as fromRgbF takes them: a red of 1.0 becomes 255 in an eight-bit
// colour.
QColor qtColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

// Without a font of its own the cell gets the application's font, and then the scale has no
// effect; the underline is applied in both cases.
QFont qtFont(const CustomCell& cell, double scale = 1.0) {
    QFont made = QApplication::font();
    if (const auto& font = cell.look().font) {
        made = QFont(QString::fromStdString(font->family));
        made.setBold((font->traits & Font::Bold) != 0);
        made.setItalic((font->traits & Font::Italic) != 0);
        // The size is set in pixels, not points, so text does not grow with the screen's
        // resolution setting. Size 13 at scale 0.85 is 11.05 and becomes 11. Qt refuses a pixel
        // size of zero or less, hence the floor of 1.
        made.setPixelSize(std::max(1, int(std::lround(font->size * scale))));
    }
    made.setUnderline(cell.look().underline != 0);
    return made;
}

QRect qtRect(const CellRect& frame) {
    return QRect(int(std::lround(frame.x)), int(std::lround(frame.y)), int(std::lround(frame.width)),
                 int(std::lround(frame.height)));
}

QIcon stockIcon(const std::string& name) { return LibraryIcons::iconForImageName(name); }

constexpr int kIconSide = 32;

// Views that are one widget, with text measured in its font.
class WidgetView : public WidgetCellView {
public:
    // Closing the widget must only hide it: its lifetime is decided by its parent or by the
    // destructor below.
    explicit WidgetView(QWidget* widget) : widget_(widget) { widget->setAttribute(Qt::WA_DeleteOnClose, false); }
    ~WidgetView() override {
        // A widget placed in a parent belongs to that parent and is left alone; one that was never
        // placed, or was taken out again, has no other owner and goes here. If the parent has
        // already deleted it, the guarded pointer is null.
        if (widget_ && !widget_->parent()) delete widget_.data();
    }
    QWidget* widget() const override { return widget_.data(); }
    void setFrame(const CellRect& frame) override {
        if (widget_) widget_->setGeometry(qtRect(frame));
    }
    double textWidth(const std::string& text) const override {
        // Measured with the widget's current font, so the result follows the last refresh; once
        // the widget is gone the width is 0.
        return widget_ ? QFontMetricsF(widget_->font()).horizontalAdvance(QString::fromStdString(text)) : 0;
    }
    double textHeight() const override {
        if (!widget_) return 0;
        const QFontMetricsF metrics(widget_->font());
        // Three pixels are added to the line itself: an ascent of 12 and a descent of 3 give 18.
        return metrics.ascent() + metrics.descent() + 3;
    }
    // Nothing is typed into these widgets, so there is no edited text to hand back.
    std::string text() const override { return {}; }
    bool hasFocus() const override { return widget_ && widget_->hasFocus(); }
    void beep() override { QApplication::beep(); }

protected:
    // Becomes null by itself when the widget is deleted, for instance along with its parent; code
    // that touches the widget tests this first.
    QPointer<QWidget> widget_;
    // Context of the widget's connections to the cell: the widget may
    // outlive the cell and this view, the connections must not.
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
};

// ---- buttons

class ButtonView : public WidgetView {
public:
    // The handlers hold a plain pointer to the cell. That holds only because guard_ is their
    // context: Qt drops the connections when the view goes, even if the button stays on screen.
    // The cell must therefore live at least as long as this view.
    explicit ButtonView(ButtonCell& cell) : WidgetView(new QToolButton), button_(static_cast<QToolButton*>(widget())) {
        ButtonCell* target = &cell;
        QObject::connect(button_, &QToolButton::clicked, guard_.get(), [target] {
            // Alt is read at the moment of the click and passed on, leaving its meaning to the
            // cell.
            target->buttonClick((QApplication::keyboardModifiers() & Qt::AltModifier) != 0);
        });
        // With this policy Qt emits the request signal instead of handling the right-click itself;
        // without it showMenu would not be called.
        button_->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(button_, &QWidget::customContextMenuRequested, guard_.get(),
                         [this, target](const QPoint& at) { showMenu(*target, at); });
    }
    void refresh(const CustomCell& cell) override {
        if (!widget_) return;
        const auto& button = static_cast<const ButtonCell&>(cell);
        // Font scale by control size: 0 is full size, 1 is 0.85 and 2 is 0.7. Values outside are
        // clamped, so a control size of 5 uses 0.7.
        static constexpr double sizes[] = {1.0, 0.85, 0.7};
        // A pane builds hundreds of buttons, each refreshed several times
        // as its properties arrive: unchanged looks are not set again.
        if (const QFont font = qtFont(cell, sizes[std::clamp(button.buttonControlSize(), 0, 2)]); font != button_->font())
            button_->setFont(font);
        button_->setText(QString::fromStdString(cell.text()));
        // The reason a picture is missing takes precedence over the help text, otherwise the next
        // refresh would wipe the message set when the read failed.
        button_->setToolTip(notShown_.isEmpty() ? QString::fromStdString(cell.look().help) : notShown_);
        // Style sheets cost a parse per widget, and a pane may hold
        // hundreds of links: the look goes through the palette. A bordered
        // button is a raised one; any other is flat until the pointer is on it.
        button_->setAutoRaise(!button.bordered() || button.bezelStyle() == 0);
        // Starting from the application's palette rather than the button's own lets a colour the
        // cell no longer has fall back to the default.
        QPalette shade = QApplication::palette();
        if (cell.look().textColor) {
            shade.setColor(QPalette::ButtonText, qtColor(*cell.look().textColor));
            shade.setColor(QPalette::WindowText, qtColor(*cell.look().textColor));
        }
        if (cell.look().backgroundColor) shade.setColor(QPalette::Button, qtColor(*cell.look().backgroundColor));
        // A flat button does not paint its background by itself, so the fill is switched on
        // exactly when the cell has a background colour.
        button_->setAutoFillBackground(cell.look().backgroundColor.has_value());
        if (shade != button_->palette()) button_->setPalette(shade);
        if (const auto* create = dynamic_cast<const CreateLinkButton*>(&cell)) button_->setEnabled(!create->locked());
        showImage(button);
    }
    QToolButton* button() const { return button_; }

private:
    void showImage(const ButtonCell& button) {
        // Indexed by the cell's image position, 0 to 6. Qt's tool button puts the icon only before
        // or above the text, so 2 and 3 share one style, as do 4 and 5.
        static constexpr Qt::ToolButtonStyle placements[] = {
            Qt::ToolButtonTextOnly,      Qt::ToolButtonIconOnly,      Qt::ToolButtonTextBesideIcon,
            Qt::ToolButtonTextBesideIcon, Qt::ToolButtonTextUnderIcon, Qt::ToolButtonTextUnderIcon,
            Qt::ToolButtonIconOnly};
        const auto& image = button.shownImage();
        if (!image) {
            if (!button_->icon().isNull()) button_->setIcon(QIcon());
            button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
            return;
        }
        // Rounded to whole pixels and kept to at least 1 by 1: a width of 0.4 rounds to 0 and is
        // raised to 1.
        const QSize side(std::max(1, int(std::lround(image->width))), std::max(1, int(std::lround(image->height))));
        // The size counts as well as the source, because a picture is read for the size it is
        // shown at: the same file at 32 and then at 64 pixels is read twice.
        const bool same = shown_ && shown_->path == image->path && shown_->data == image->data &&
                          shown_->icon == image->icon && button_->iconSize() == side;
        if (!same) {
            // Counted for stock icons too, so that a picture still being read cannot replace the
            // icon that took its place.
            ++reads_;
            if (image->icon) {
                button_->setIcon(stockIcon(*image->icon));
            } else {
                // The button is blank until its picture is read; a picture
                // asked for before it (the cell showed another) is dropped.
                // One that is not shown (too costly to decode, unreadable)
                // says why where the picture would be.
                button_->setIcon(QIcon());
                if (!notShown_.isEmpty()) button_->setToolTip(QString::fromStdString(button.look().help));
                notShown_.clear();
                PictureWorker::read(guard_.get(), {image->data, image->path, side, std::nullopt},
                                    [this, read = reads_](PictureWorker::Picture picture) {
                                        // The number captured with the request tells late answers
                                        // apart: if picture A was request 1 and the cell has since
                                        // moved on to request 2, A arrives with 1, differs from
                                        // reads_ and is dropped.
                                        if (read != reads_ || !widget_) return;
                                        if (picture.image.isNull()) {
                                            // Kept in the member as well as shown, because refresh
                                            // sets the tooltip anew each time.
                                            notShown_ = QObject::tr("The picture is not shown: %1")
                                                            .arg(QString::fromStdString(picture.why));
                                            button_->setIcon(LibraryIcons::mmIconForFileType("", false));
                                            button_->setToolTip(notShown_);
                                            return;
                                        }
                                        button_->setIcon(QIcon(QPixmap::fromImage(picture.image)));
                                    });
            }
            button_->setIconSize(side);
            shown_ = image;
        }
        const int position = std::clamp(button.imagePosition(), 0, 6);
        // A button without text shows its icon alone, except at position 0, which is text only.
        // Position 4 with a title puts the text under the icon, without one it is icon only;
        // position 9 is clamped to 6.
        button_->setToolButtonStyle(button.text().empty() && position != 0 ? Qt::ToolButtonIconOnly : placements[position]);
    }
    // The cell is asked for its items on each request, so the menu follows its present state; with
    // no items no menu appears.
    void showMenu(ButtonCell& cell, const QPoint& at) {
        const auto items = cell.contextMenu();
        if (items.empty() || !widget_) return;
        auto* menu = new QMenu(QStringLiteral("Menu"), button_);
        // popup returns at once, so the menu cannot be a local object: it deletes itself on
        // closing, or goes with the button that is its parent.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        ButtonCell* target = &cell;
        for (const auto& item : items) {
            QAction* action = menu->addAction(QString::fromStdString(item.title));
            action->setData(item.tag);
            // The tag is copied because the items are gone by the time the user chooses.
            const int tag = item.tag;
            QObject::connect(action, &QAction::triggered, guard_.get(), [target, tag] { target->cellMenuAction(tag); });
        }
        menu->popup(button_->mapToGlobal(at));
    }

    // The same object as widget_, with its own type but without the guard: test widget_ before
    // using it outside the constructor.
    QToolButton* button_;
    std::optional<CellImage> shown_;
    // Counts the pictures asked for; only the last one read is shown.
    unsigned reads_ = 0;
    // Why the shown picture could not be read: the button's tooltip.
    QString notShown_;
};

// ---- group boxes

class GroupContentView : public QWidget {
public:
    using QWidget::QWidget;
};

// The widget of a group box: it paints frame and title straight from the box and holds a child
// widget for the grouped content. It only borrows the box, so forget must be called before the box
// goes; from then on it neither paints nor moves its content.
class GroupBoxCell : public QWidget {
public:
    explicit GroupBoxCell(const GroupBox& box) : box_(&box) { content_ = new GroupContentView(this); }
    GroupContentView* content() const { return content_; }
    void forget() { box_ = nullptr; }
    void place() {
        if (!box_) return;
        // The left margin is used again as the bottom one. With a height of 100, a content top of
        // 20 and a left of 8, the content is 72 high. A box too low for its margins still gives it
        // a height of 1.
        content_->setGeometry(int(std::lround(box_->contentLeft())), int(std::lround(box_->contentTop())),
                              int(std::lround(box_->contentWidth())),
                              std::max(1, height() - int(std::lround(box_->contentTop() + box_->contentLeft()))));
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        if (!box_) return;
        QPainter painter(this);
        const CellLook& look = box_->look();
        QRectF area(0, 0, width(), height());
        const double titleHeight = box_->titleLineHeight();
        // A title above (2) or below (4) takes its line away from the frame; at other positions
        // the frame keeps the full height. With a height of 100 and a title line of 16, the frame
        // runs from 16 to 100 or from 0 to 84.
        if (box_->titlePosition() == 2) area.setTop(titleHeight);
        if (box_->titlePosition() == 4) area.setBottom(height() - titleHeight);
        if (box_->borderType() == 0) {
            const double w = look.borderWidth;
            QPainterPath path;
            path.addRect(area.adjusted(w / 2, w / 2, -w / 2, -w / 2));
            if (look.backgroundColor) painter.fillPath(path, qtColor(*look.backgroundColor));
            if (box_->frameTheBox() && look.borderColor && w > 0) {
                QPen pen(qtColor(*look.borderColor), w);
                pen.setCapStyle(Qt::SquareCap);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.drawPath(path);
            }
        } else {
            // The desktop's groove: a dark line with a light one inside.
            const QRectF groove = area.adjusted(0.5, 0.5, -1.5, -1.5);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(groove);
            painter.setPen(palette().color(QPalette::Light));
            painter.drawRect(groove.translated(1, 1));
        }
        if (box_->titlePosition() == 0 || box_->text().empty()) return;
        painter.setFont(font());
        painter.setPen(look.textColor ? qtColor(*look.textColor) : palette().color(QPalette::WindowText));
        // The title sits in the strip left free below or above the frame; at the other positions
        // it is drawn inside the frame, 2 pixels from the top.
        const double y = box_->titlePosition() == 4 ? height() - titleHeight : (box_->titlePosition() == 2 ? 0 : 2);
        painter.drawText(QRectF(GroupBox::kContentMargin + 2, y, width() - 2 * GroupBox::kContentMargin, titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(box_->text()));
    }

private:
    // Borrowed; null after forget.
    const GroupBox* box_;
    GroupContentView* content_;
};

// Ties a group box to its widget. The destructor makes the widget forget the box before the base
// class decides whether to delete it, since a widget that has a parent may still be asked to
// paint.
class GroupBoxView : public WidgetView {
public:
    explicit GroupBoxView(const GroupBox& box) : WidgetView(new GroupBoxCell(box)) {}
    ~GroupBoxView() override {
        if (auto* cell = boxCell()) cell->forget();
    }
    QWidget* contentWidget() const override {
        auto* cell = boxCell();
        return cell ? cell->content() : nullptr;
    }
    void refresh(const CustomCell& cell) override {
        if (!widget_) return;
        widget_->setFont(qtFont(cell));
        widget_->setToolTip(QString::fromStdString(cell.look().help));
        // A changed font or title can move the content without any change of the widget's size, so
        // no resize event would do this.
        boxCell()->place();
        widget_->update();
    }
    void setFrame(const CellRect& frame) override {
        WidgetView::setFrame(frame);
        // Qt sends no resize event when the size stays the same, and puts it off while the widget
        // is hidden; placing the content here makes it right at once.
        if (auto* cell = boxCell()) cell->place();
    }

private:
    // The cast holds because the constructor puts nothing but a GroupBoxCell into widget_.
    GroupBoxCell* boxCell() const { return static_cast<GroupBoxCell*>(widget_.data()); }
};

// ---- palettes

class QtPalettePainter : public PaletteCanvas::Painter {
public:
    // Turns the palette's drawing commands into calls on a painter it borrows for a single paint.
    // Colour and line width share one pen, so changing either rebuilds the pen from both.
    explicit QtPalettePainter(QPainter& painter) : painter_(painter) { apply(); }
    void setColor(const Color& color) override {
        color_ = qtColor(color);
        apply();
    }
    void setLineWidth(double width) override {
        width_ = width;
        apply();
    }
    void line(double x1, double y1, double x2, double y2) override { painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    void rect(double x, double y, double width, double height, bool fill) override {
        // A filled shape is painted in the current colour without an outline, so the line width
        // does not enlarge it; an outlined one uses the pen and stays empty.
        if (fill) painter_.fillRect(QRectF(x, y, width, height), color_);
        else painter_.drawRect(QRectF(x, y, width, height));
    }
    void oval(double x, double y, double width, double height, bool fill) override {
        if (!fill) {
            painter_.drawEllipse(QRectF(x, y, width, height));
            return;
        }
        QPainterPath path;
        // drawEllipse would add the pen's outline to a filled oval; filling a path leaves it out.
        path.addEllipse(QRectF(x, y, width, height));
        painter_.fillPath(path, color_);
    }

private:
    void apply() {
        QPen pen(color_, width_);
        // Flat caps end a line exactly at its end points; Qt's default square cap would lengthen
        // it by half the line width at each end.
        pen.setCapStyle(Qt::FlatCap);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
    }
    QPainter& painter_;
    QColor color_ = Qt::black;
    double width_ = 1.0;
};

// Keeps no picture of its own: each paint replays the cell's canvas from the start. After forget
// it paints nothing.
class PaletteCanvasView : public QWidget {
public:
    explicit PaletteCanvasView(const PaletteCell& cell) : cell_(&cell) {}
    void forget() { cell_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!cell_) return;
        // The painter, its pen width included, ends with this paint.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QtPalettePainter replay(painter);
        cell_->canvas().draw(replay);
    }

private:
    const PaletteCell* cell_;
};

class PaletteView : public WidgetView {
public:
    explicit PaletteView(const PaletteCell& cell) : WidgetView(new PaletteCanvasView(cell)) {}
    // The widget may belong to a pane and be painted again after this view is gone, so it must let
    // go of the cell first.
    ~PaletteView() override {
        if (widget_) static_cast<PaletteCanvasView*>(widget_.data())->forget();
    }
    // Only a repaint is needed, as the widget reads the canvas itself when it paints.
    void refresh(const CustomCell&) override {
        if (widget_) widget_->update();
    }
};

// ---- pane bars

class PaneBarView : public WidgetView {
public:
    explicit PaneBarView(PaneBarCell& cell) : WidgetView(new QTabBar), bar_(static_cast<QTabBar*>(widget())) {
        bar_->setExpanding(false);
        bar_->setDrawBase(false);
        PaneBarCell* target = &cell;
        // A click on the shown segment builds its pane again all the same.
        QObject::connect(bar_, &QTabBar::tabBarClicked, guard_.get(), [target](int index) {
            // Qt reports -1 for a click beside the tabs, which chooses no segment.
            if (index >= 0) target->buttonClick(index);
        });
    }
    void refresh(const CustomCell& cell) override {
        if (!widget_) return;
        const auto& bar = static_cast<const PaneBarCell&>(cell);
        // Removing, adding and selecting tabs can emit currentChanged; blocking the signals keeps
        // a refresh from looking like a choice made by the user.
        const QSignalBlocker quiet(bar_);
        bar_->setFont(qtFont(cell));
        while (bar_->count() > int(bar.labels().size())) bar_->removeTab(bar_->count() - 1);
        // Tabs are reused: the surplus ones have just been taken off the end, those left get their
        // new label, and missing ones are added. Going from three labels to two removes the last
        // tab and renames the others where needed.
        for (std::size_t i = 0; i < bar.labels().size(); ++i) {
            const QString label = QString::fromStdString(bar.labels()[i]);
            if (int(i) < bar_->count()) bar_->setTabText(int(i), label);
            else bar_->addTab(label);
        }
        bar_->setShape(bar.segmentStyle() == 4 || bar.segmentStyle() == 6 ? QTabBar::TriangularNorth
                                                                           : QTabBar::RoundedNorth);
        // A negative selection leaves the current tab as it is, as a tab bar with tabs keeps one
        // of them current.
        if (bar.selectedSegment() >= 0) bar_->setCurrentIndex(bar.selectedSegment());
    }
    QTabBar* bar() const { return bar_; }

private:
    QTabBar* bar_;
};

// Returns a copy of the image with its sizes filled in. A stock icon counts as 32 by 32; other
// images take their pixel size as their shown size, so 800 by 600 pixels gives a width of 800 and
// a height of 600. When the size cannot be found the result is empty.
std::optional<CellImage> measure(const CellImage& image) {
    CellImage measured = image;
    if (image.icon) {
        measured.width = measured.height = measured.pixelsWide = measured.pixelsHigh = kIconSide;
        return measured;
    }
    auto size = MultimediaImages::imageSize(image.data, image.path);
    if (!size) return std::nullopt;
    measured.width = measured.pixelsWide = size->width();
    measured.height = measured.pixelsHigh = size->height();
    return measured;
}

}  // namespace

// Returns null for a cell of any other class, so the caller must check. The view keeps using the
// cell it is given, and its look is set only by the first refresh, not here.
std::unique_ptr<CellView> makeLinkView(CustomCell& cell) {
    if (auto* button = dynamic_cast<LinkButton*>(&cell)) return std::make_unique<ButtonView>(*button);
    if (auto* group = dynamic_cast<StructuresLink*>(&cell)) return std::make_unique<ButtonView>(*group);
    if (auto* box = dynamic_cast<GroupBox*>(&cell)) return std::make_unique<GroupBoxView>(*box);
    if (auto* palette = dynamic_cast<PaletteCell*>(&cell)) return std::make_unique<PaletteView>(*palette);
    if (auto* bar = dynamic_cast<PaneBarCell*>(&cell)) return std::make_unique<PaneBarView>(*bar);
    return nullptr;
}

// May be called repeatedly: the image measurer is set the first time only, the asker is set again
// on each call, and a workspace that can already open files is kept whole.
void installLinkDesktop() {
    static bool measured = false;
    if (!measured) {
        measured = true;
        ButtonCell::setImageMeasurer(measure);
    }
    // A URL field's or a web object's address that is no web page or mail
    // address is opened only once the user agrees to its named target.
    WebPaneLinks::setAsker([](const std::string& address, std::function<void()> open) {
        AppAlerts::beginAlertSheet(QApplication::activeWindow(), AlertButtons::Critical, WebPaneLinks::kAskMessage,
                                   WebPaneLinks::askDetails(address), AlertButtons("Cancel", "Open", std::nullopt),
                                   [open = std::move(open)](int response) {
                                       // Responses follow the order of the buttons: index 0 is
                                       // Cancel and index 1 is Open. With any other answer the
                                       // address is not opened.
                                       if (response == AlertButtons::responseForIndex(1)) open();
                                   });
    });
    // openFile stands for the whole workspace: if it is set, none of the handlers below replaces
    // one already there.
    if (MultimediaCell::workspace().openFile) return;
    MultimediaCell::Workspace desk;
    desk.openFileWithApplication = [](const std::string& path, const std::string& application) {
        // An empty application name reports failure without starting anything. The path is passed
        // as an argument of its own, so spaces in it do not split it.
        return !application.empty() &&
               QProcess::startDetached(QString::fromStdString(application), {QString::fromStdString(path)});
    };
    desk.openFile = [](const std::string& path) {
        // fromLocalFile escapes characters such as # and %, which would otherwise be read as parts
        // of an address.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    desk.openURL = [](const std::string& address) {
        // fromUserInput completes what a person would type, such as a host name without a scheme.
        // Whether the desktop could open the address is not reported back.
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
    };
    desk.beep = [] { QApplication::beep(); };
    desk.criticalAlert = [](const std::string& message, const std::string& information) {
        AppAlerts::criticalAlert(message, information, nullptr);
    };
    MultimediaCell::setWorkspace(std::move(desk));
}

}  // namespace kl
