#include "browser/ui/EditBackgroundWidget.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "cells/ui/WidgetCellView.h"

namespace kl {

EditBackgroundWidget::EditBackgroundWidget(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void EditBackgroundWidget::addCellView(CustomCell& cell, CustomCell* groupBox) {
    auto* view = dynamic_cast<WidgetCellView*>(cell.view());
    if (!view || !view->widget()) return;
    QWidget* into = this;
    if (groupBox)
        if (auto* box = dynamic_cast<WidgetCellView*>(groupBox->view()); box && box->contentWidget())
            into = box->contentWidget();
    view->widget()->setParent(into);
    view->setFrame(cell.viewFrame());
    view->widget()->show();
}

namespace {

// Drops the paints the pane's own widgets ask for, while it lives.
class ChildPaintsDropped : public QObject {
public:
    explicit ChildPaintsDropped(QWidget& pane) : pane_(pane) { QCoreApplication::instance()->installEventFilter(this); }
    ~ChildPaintsDropped() override { QCoreApplication::instance()->removeEventFilter(this); }
    ChildPaintsDropped(const ChildPaintsDropped&) = delete;
    ChildPaintsDropped& operator=(const ChildPaintsDropped&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::UpdateLater && watched->isWidgetType() &&
               pane_.isAncestorOf(static_cast<QWidget*>(watched));
    }

private:
    QWidget& pane_;
};

}  // namespace

EditBackgroundWidget::ShownWhole::ShownWhole(EditBackgroundWidget& pane) : pane_(pane), onScreen_(pane.isVisible()) {
    if (onScreen_) pane_.hide();
}

EditBackgroundWidget::ShownWhole::~ShownWhole() {
    if (!onScreen_) return;
    pane_.show();
    // Every widget shown asks to be painted on the next turn, each paint
    // then measured against all its siblings; the pane's own paint covers
    // them all.
    {
        const ChildPaintsDropped dropped(pane_);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
    pane_.update();
}

void EditBackgroundWidget::removeAllCellViews() {
    // The widgets of a build that failed before the event loop turned still
    // have their polish and deferred-update events posted, and deleting a
    // widget searches the thread's whole queue of posted events: square in
    // a pane of tens of thousands of cells. Delivered first, they leave
    // nothing to search for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

void EditBackgroundWidget::setBackgroundColor(const std::optional<Color>& color) {
    QPalette shade = palette();
    if (color)
        shade.setColor(QPalette::Window, QColor::fromRgbF(float(color->red), float(color->green), float(color->blue),
                                                          float(color->alpha)));
    else
        shade.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(shade);
}

void EditBackgroundWidget::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
}

void EditBackgroundWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    pressed_ = false;
    QMimeData* data = makeDragData();
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QString name = data->text();
    const QFontMetrics metrics(font());
    QPixmap image(std::max(1, metrics.horizontalAdvance(name) + 4), metrics.height() + 2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.drawText(image.rect(), Qt::AlignCenter, name);
    }
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height()));
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

void EditBackgroundWidget::heightChanged(double height) {
    resize(width(), int(std::ceil(std::max(height, 1.0))));
}

}  // namespace kl
