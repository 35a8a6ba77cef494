/*
 * Builds one Qt widget for a cell, chosen by the cell's type, and keeps it in step with the cell.
 * make asks the registered makers first, then the link views, and falls back to this class. The
 * constructor sets widget_ and, except for a group box, one more pointer that tells its kind;
 * refresh, text and setEditable choose their branch by that pointer. User actions go back to the
 * cell through handlers, some of them bound to guard_, which Qt disconnects when the view is
 * destroyed.
 */
#include "cells/ui/QtCellView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

#include "cells/CustomCell.h"
#include "cells/ChoiceCells.h"
#include "cells/EditPlaceCell.h"
#include "cells/EditValueCell.h"
#include "cells/ExpressionCell.h"
#include "cells/ExpressionFieldCell.h"
#include "cells/CellPane.h"
#include "cells/LinkHost.h"
#include "cells/ui/WebPaneView.h"
#include "foundation/MainThread.h"
#include "cells/TextCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/KLTextField.h"
#include "document/PlaceIndex.h"
#include "cells/ui/LinkViews.h"
#include "model/GEDCOMObject.h"
#include "cells/ui/NoTabTextView.h"

namespace kl {

namespace {

// Colour channels run from 0 to 1 and are scaled to 255, while alpha is written as it is: red 1,
// green 0.5, blue 0, alpha 1 gives rgba(255,128,0,1).
QString css(const Color& color) {
    return QString("rgba(%1,%2,%3,%4)")
        .arg(int(std::lround(color.red * 255)))
        .arg(int(std::lround(color.green * 255)))
        .arg(int(std::lround(color.blue * 255)))
        .arg(color.alpha);
}

// Pane lengths are device-independent pixels, fonts included, so what
// the layout measured is what is drawn.
QFont qtFont(const std::optional<Font>& font, const QFont& fallback) {
    if (!font) return fallback;
    QFont made(QString::fromStdString(font->family));
    // Qt refuses a pixel size of zero or less, so a tiny size is raised to 1: 12.5 becomes 13 and
    // 0.3 becomes 1.
    made.setPixelSize(std::max(1, int(std::lround(font->size))));
    made.setBold((font->traits & Font::Bold) != 0);
    made.setItalic((font->traits & Font::Italic) != 0);
    return made;
}

}  // namespace

// The first matching test wins, so order matters: an ExpressionFieldCell in web mode becomes a
// page, and in any other mode it falls through to the later tests. The cell arrives const but its
// widget has to change it, hence the const_casts; they hold only for a cell that was not itself
// created const, such as the one make passes.
QtCellView::QtCellView(const CustomCell& cell) : guard_(std::make_unique<QObject>()) {
    if (auto* box = dynamic_cast<const CheckBoxEditValue*>(&cell)) {
        auto* target = const_cast<CheckBoxEditValue*>(box);
        checkBox_ = new QCheckBox;
        // clicked comes only from the user, unlike toggled, so setChecked in refresh does not call
        // buttonClick.
        QObject::connect(checkBox_, &QCheckBox::clicked, guard_.get(),
                         [target](bool checked) { target->buttonClick(checked); });
        widget_ = checkBox_;
    } else if (dynamic_cast<const PopupMenuEditValue*>(&cell)) {
        popup_ = new QPushButton;
        // The menu starts empty; refresh fills it from the cell's titles.
        popup_->setMenu(new QMenu(popup_));
        widget_ = popup_;
    } else if (auto* field = dynamic_cast<const ExpressionFieldCell*>(&cell);
               field && field->viewMode() == ExpressionFieldCell::kWebMode) {
        // An HTML block shows as its page; its record links open records
        // through the pane's browser while this view (and so its cell) lives.
        page_ = new WebPaneView;
        QPointer<QObject> alive(guard_.get());
        auto* shown = const_cast<CustomCell*>(&cell);
        // A cell that fits its contents takes the page's height once the
        // page has loaded and measured itself.
        page_->setSizeReport([alive, shown](double, double height) {
            auto* field = dynamic_cast<ExpressionFieldCell*>(shown);
            if (alive && field && field->frameNeedsResize()) field->finishLoadForFrame(height);
        });
        // Once the view is gone alive is null, and the answer is no model, without a look at the
        // cell.
        page_->setModel([alive, shown]() -> const GEDCOMModel* {
            return alive ? OtherRecordWatch::paneModel(shown->pane()) : nullptr;
        });
        page_->setRecordOpener([alive, shown](const std::shared_ptr<GEDCOMRecord>& record) {
            // A cell outside a pane, or a pane with no link host, leaves the click without effect.
            LinkHost* host = alive && shown->pane() ? shown->pane()->linkHost() : nullptr;
            if (host) host->openLinkedRecord(record, LinkHost::Open::NewWindow, host->browserPaneID());
        });
        widget_ = page_;
    } else if (cell.isBoxSubclass()) {
        auto* box = new QGroupBox;
        widget_ = box;
    } else if (auto* lines = dynamic_cast<const TextFieldCell*>(&cell)) {
        textView_ = new NoTabTextView(const_cast<TextFieldCell*>(lines));
        textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Text that cannot be edited needs no undo steps, so none are recorded for it.
        if (!lines->editable()) textView_->setUndoRedoEnabled(false);
        widget_ = textView_;
    } else if (auto* place = dynamic_cast<const EditPlaceCell*>(&cell)) {
        auto* target = const_cast<EditPlaceCell*>(place);
        auto* box = new KLComboBox(target);
        // Asked through the cell each time: the index is the store's now.
        box->setNames([box]() -> const std::vector<std::string>* {
            // The destructor clears the box's cell, after which this finds no places and the box
            // offers no names.
            auto* shown = dynamic_cast<EditPlaceCell*>(box->parentCell());
            const PlaceIndex* places = shown ? shown->places() : nullptr;
            return places ? &places->order() : nullptr;
        });
        // The line edit inside the combo box serves as field_, so refresh, text and setEditable
        // treat a place like a one-line field.
        field_ = box->lineEdit();
        widget_ = box;
    } else if (auto* value = dynamic_cast<const EditValueCell*>(&cell)) {
        field_ = new KLTextField(const_cast<EditValueCell*>(value));
        widget_ = field_;
    } else {
        label_ = new QLabel;
        // Otherwise QLabel guesses the format, and a text holding tags such as <b> would be drawn
        // as rich text instead of as written.
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(false);
        widget_ = label_;
    }
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
}

// Widgets that hold a pointer to the cell lose it here, before the cell goes. qobject_cast gives
// null for null, so a widget already deleted is passed over. One with a parent is left for that
// parent to delete.
QtCellView::~QtCellView() {
    // The field may outlive its cell until the pane drops the widgets.
    if (auto* field = qobject_cast<KLTextField*>(widget_.data())) field->setParentCell(nullptr);
    if (auto* box = qobject_cast<KLComboBox*>(widget_.data())) box->setParentCell(nullptr);
    if (auto* lines = qobject_cast<NoTabTextView*>(widget_.data())) lines->setParentCell(nullptr);
    // A widget that never reached a pane is still ours.
    if (widget_ && !widget_->parent()) delete widget_.data();
}

namespace {
std::vector<QtCellView::ViewMaker>& viewMakers() {
    // A static inside the function exists from the first call on, so a maker can be added even
    // while other globals are still being set up.
    static std::vector<QtCellView::ViewMaker> makers;
    return makers;
}
}  // namespace

void QtCellView::addViewMaker(ViewMaker maker) {
    // An empty maker is dropped because make calls each one without testing it.
    if (maker) viewMakers().push_back(std::move(maker));
}

// Makers are asked in the order they were added, and the first to return a view ends the search,
// so an earlier one takes precedence for a cell that two of them know.
std::unique_ptr<CellView> QtCellView::make(CustomCell& cell) {
    for (const ViewMaker& maker : viewMakers())
        if (auto made = maker(cell)) return made;
    if (auto linked = makeLinkView(cell)) return linked;
    return std::make_unique<QtCellView>(cell);
}

void QtCellView::setFrame(const CellRect& frame) {
    if (!widget_) return;
    // Position and size are rounded separately: x 10.5 with width 20.4 becomes 11 and 20.
    widget_->setGeometry(int(std::lround(frame.x)), int(std::lround(frame.y)), int(std::lround(frame.width)),
                         int(std::lround(frame.height)));
}

// The common look comes first: font, style sheet or palette, underline, tool tip. Then one branch
// per widget kind fills in the content and returns. The cell must be of the kind the view was made
// for, since the reference casts below throw std::bad_cast otherwise.
void QtCellView::refresh(const CustomCell& cell) {
    if (!widget_) return;
    const CellLook& look = cell.look();
    widget_->setFont(qtFont(look.font, QApplication::font()));
    // A style sheet costs a parse and a style of its own per widget, which
    // a pane of a hundred fields pays on every rebuild: only a cell with a
    // border gets one; fills and text colours go through the palette.
    QString style;
    if (look.borderWidth > 0) {
        if (look.backgroundColor) style += "background-color:" + css(*look.backgroundColor) + ";";
        style += QString("border:%1px solid %2;").arg(look.borderWidth).arg(css(look.borderColor.value_or(Color::black())));
        if (look.cornerRadius > 0) style += QString("border-radius:%1px;").arg(look.cornerRadius);
        if (look.textColor) style += "color:" + css(*look.textColor) + ";";
    }
    // A cell that has lost its border gives an empty string, which differs from the old sheet and
    // so removes it. An unchanged sheet is not set again, as Qt would restyle the widget.
    if (style != widget_->styleSheet()) widget_->setStyleSheet(style);
    if (style.isEmpty() && (look.textColor || look.backgroundColor)) {
        // Starts from the widget's present palette, so roles the cell says nothing about keep
        // their colours.
        QPalette shade = widget_->palette();
        auto qt = [](const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); };
        if (look.textColor) {
            // Labels draw their text in WindowText, fields in Text; setting both spares a test of
            // the widget's kind.
            shade.setColor(QPalette::WindowText, qt(*look.textColor));
            shade.setColor(QPalette::Text, qt(*look.textColor));
        }
        if (look.backgroundColor) {
            // Fields draw their Base, labels and boxes their Window.
            shade.setColor(QPalette::Base, qt(*look.backgroundColor));
            shade.setColor(QPalette::Window, qt(*look.backgroundColor));
            // A label does not paint its background by itself; without this the Window colour
            // would not show.
            widget_->setAutoFillBackground(true);
        }
        widget_->setPalette(shade);
    }
    // The font was set afresh at the top without an underline, so a cell that is no longer
    // underlined loses it without further work.
    if (look.underline) {
        QFont underlined = widget_->font();
        underlined.setUnderline(true);
        widget_->setFont(underlined);
    }
    widget_->setToolTip(QString::fromStdString(cell.toolTip()));
    if (auto* box = qobject_cast<QGroupBox*>(widget_.data())) {
        box->setTitle(QString::fromStdString(cell.text()));
        return;
    }
    if (page_) {
        auto& field = const_cast<ExpressionFieldCell&>(dynamic_cast<const ExpressionFieldCell&>(cell));
        // Loads only when the cell names another file than the page has, so a refresh for a
        // changed colour does not load the page again.
        if (!field.pageFile().empty() && field.pageFile() != page_->htmlDocURL()) page_->loadURLDocument(field.pageFile());
        return;
    }
    if (checkBox_) {
        const auto& box = dynamic_cast<const CheckBoxEditValue&>(cell);
        checkBox_->setText(QString::fromStdString(cell.text()));
        if (checkBox_->isChecked() != box.checked()) checkBox_->setChecked(box.checked());
        return;
    }
    if (popup_) {
        const auto& menu = dynamic_cast<const PopupMenuEditValue&>(cell);
        // The menu is rebuilt only when the titles differ. clear() deletes the old actions, which
        // belong to the menu, and their connections with them.
        if (shownItems_ != menu.titles()) {
            shownItems_ = menu.titles();
            popup_->menu()->clear();
            auto* target = const_cast<PopupMenuEditValue*>(&menu);
            for (std::size_t i = 0; i < shownItems_.size(); ++i) {
                QAction* item = popup_->menu()->addAction(QString::fromStdString(shownItems_[i]));
                // The position in the titles is what the cell gets: with "Yes" and "No", choosing
                // "No" calls buttonClick(1).
                QObject::connect(item, &QAction::triggered, guard_.get(), [target, i] { target->buttonClick(int(i)); });
            }
        }
        const int selected = menu.selectedItem();
        // A selection outside the titles, such as -1 or 2 when there are two, leaves the button's
        // text empty.
        const bool valid = selected >= 0 && selected < int(shownItems_.size());
        popup_->setText(valid ? QString::fromStdString(shownItems_[std::size_t(selected)]) : QString());
        popup_->setFlat(!menu.bordered());
        return;
    }
    // Indexed by the look's alignment number; each use clamps it to 0 to 3, so an odd number falls
    // to the nearest end.
    static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    if (textView_) {
        const auto& lines = dynamic_cast<const TextFieldCell&>(cell);
        // Goes through showText rather than setPlainText, so that a refresh does not mark the cell
        // as changed by the user.
        textView_->showText(QString::fromStdString(cell.text()));
        textView_->setReadOnly(!lines.editable());
        textView_->setFrameShape(lines.borderStyle() == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
        QTextOption option = textView_->document()->defaultTextOption();
        option.setAlignment(horizontal[std::clamp(look.alignment, 0, 3)]);
        textView_->document()->setDefaultTextOption(option);
        return;
    }
    if (field_) {
        field_->setAlignment(horizontal[std::clamp(look.alignment, 0, 3)] | Qt::AlignVCenter);
        const QString shown = QString::fromStdString(cell.text());
        // Rewriting the same text would lose the cursor and the selection.
        if (field_->text() != shown) field_->setText(shown);
        // Only an EditValueCell can say whether its field takes typing; for another kind the
        // field's state is left alone here.
        if (auto* value = dynamic_cast<const EditValueCell*>(&cell)) field_->setReadOnly(!value->fieldEditable());
        field_->update();
        return;
    }
    const auto* label = dynamic_cast<const LabelTextCell*>(&cell);
    // Only a LabelTextCell can ask for its text at the top; any other cell is centred vertically.
    const Qt::Alignment vertical = !label || label->centresText() ? Qt::AlignVCenter : Qt::AlignTop;
    label_->setAlignment(horizontal[std::clamp(look.alignment, 0, 3)] | vertical);
    label_->setText(QString::fromStdString(cell.text()));
}

double QtCellView::textWidth(const std::string& text) const {
    if (!widget_) return 0;
    // Measured in the widget's present font, which refresh sets, so a width asked for before the
    // first refresh is that of the widget's starting font.
    return QFontMetricsF(widget_->font()).horizontalAdvance(QString::fromStdString(text));
}

double QtCellView::textHeight() const {
    if (!widget_) return 0;
    const QFontMetricsF metrics(widget_->font());
    // One line plus 3 pixels of room: an ascent of 11 and a descent of 4 give 18.
    return metrics.ascent() + metrics.descent() + 3;
}

double QtCellView::textBlockHeight(const std::string& text, double width) const {
    if (!widget_) return 0;
    const QFontMetricsF metrics(widget_->font());
    // The text wraps within the width less 8, never under 1, and the huge height leaves room for
    // as many lines as it takes. At width 200 it wraps at 192, and a wrapped height of 45 returns
    // 53. Empty text still counts as one line.
    const QRectF room(0, 0, std::max(1.0, width - 8), 1e6);
    const QRectF used = metrics.boundingRect(room, Qt::TextWordWrap, QString::fromStdString(text));
    return std::max(used.height(), metrics.lineSpacing()) + 8;
}

// Check boxes, pop-up buttons, pages and group boxes have no text to read back and give an empty
// string.
std::string QtCellView::text() const {
    if (textView_) return textView_->toPlainText().toStdString();
    if (field_) return field_->text().toStdString();
    return label_ ? label_->text().toStdString() : std::string();
}

// The argument counts only where no cell can be asked. A text view or a KLTextField that still has
// its cell takes the cell's own answer instead.
void QtCellView::setEditable(bool editable) {
    if (textView_) {
        if (auto* lines = textView_->parentCell()) textView_->setReadOnly(!lines->editable());
        return;
    }
    // qobject_cast gives null when there is no field or it is of another class, and the later
    // branches then apply. Check boxes and pop-up buttons have no read-only state, so they are
    // disabled instead; labels stay as they are.
    auto* line = qobject_cast<KLTextField*>(field_);
    if (line && line->parentCell()) line->setReadOnly(!line->parentCell()->fieldEditable());
    else if (field_) field_->setReadOnly(!editable);
    else if (checkBox_ || popup_) widget_->setEnabled(editable);
}

bool QtCellView::hasFocus() const { return widget_ && widget_->hasFocus(); }

bool QtCellView::keepsKeyboard() const {
    if (!widget_) return false;
    if (widget_->hasFocus()) return true;
    // An alert in front, or the window on its way back to the front: the
    // window still names the widget its keys go to.
    QWidget* window = widget_->window();
    const QWidget* kept = window ? window->focusWidget() : nullptr;
    // The widget holding the keys may be a child of this one, as the line edit inside a place's
    // combo box is.
    return kept && (kept == widget_ || widget_->isAncestorOf(kept));
}

void QtCellView::takeFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

void QtCellView::beep() { QApplication::beep(); }

void QtCellView::setToolTip(const std::string& tip) {
    if (widget_) widget_->setToolTip(QString::fromStdString(tip));
}

void QtCellView::writeStringToPasteboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace kl
