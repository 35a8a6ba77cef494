#pragma once
// EditBackgroundWidget: the widget a record pane is drawn on. It hosts the
// views of the pane's cells at the places the pane builder gave them (a
// cell in a group box inside the box's frame), fills itself with the
// pane's background colour, and lets the user drag the window's record away
// by the background: the drag carries the record's ID and its document's
// key, for the program's own windows only.
//
// Ownership: a child of the browser's scroll area; the cell widgets are its
// children (or its group boxes'). Thread: main thread.
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>

#include "browser/EditBackgroundView.h"

class QMimeData;

namespace kl {

class EditBackgroundWidget : public QWidget, public EditBackgroundView::Host {
    Q_OBJECT
public:
    explicit EditBackgroundWidget(QWidget* parent = nullptr);

    // What a drag of the background carries; nullptr when there is no record.
    void setDragData(std::function<QMimeData*()> dragData) { dragData_ = std::move(dragData); }
    QMimeData* makeDragData() const { return dragData_ ? dragData_() : nullptr; }

    // While it lives, a pane that was on screen is off it: the cells' views
    // added meanwhile show with it at its end, at once, and are painted
    // with it as one. Each widget shown into a pane on screen would have Qt
    // look for the widget under the pointer through all the pane's widgets
    // and would be painted on its own, each paint measured against all its
    // siblings: square in the cells of a pane rebuilt in a window the user
    // is working in.
    class ShownWhole {
    public:
        explicit ShownWhole(EditBackgroundWidget& pane);
        ~ShownWhole();
        ShownWhole(const ShownWhole&) = delete;
        ShownWhole& operator=(const ShownWhole&) = delete;

    private:
        EditBackgroundWidget& pane_;
        const bool onScreen_;
    };

    // ---- EditBackgroundView::Host
    void addCellView(CustomCell& cell, CustomCell* groupBox) override;
    void removeAllCellViews() override;
    void setBackgroundColor(const std::optional<Color>& color) override;
    void heightChanged(double height) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::function<QMimeData*()> dragData_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

}  // namespace kl
