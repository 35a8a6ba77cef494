/*
 * Draws a laid-out tree chart on screen, on paper and into PDF, and turns mouse, key and drop
 * events into selection, folding, zooming, drags and record drops. Boxes and connectors live in
 * the layout in unscaled chart points; the scale is applied when painting the screen and divided
 * out of mouse positions, so print and PDF share renderChart without it. Drawing feeds back into
 * layout: a box whose content does not fit stores a new height and asks for a retile, after which
 * chartTiled resizes the widget and informs the scroll view. The selected item is a plain pointer,
 * so items must be reported through nodeLeaving before they go.
 */
#include "charts/ui/TreeChartView.h"

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QUrl>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPrinter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

#include "app/ui/Localized.h"
#include "app/AppController.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/AppDrawing.h"
#include "app/ui/QtPrintOperation.h"
#include "app/ui/MultimediaImages.h"
#include "app/ui/PictureWorker.h"
#include "document/ModelDocument.h"
#include "charts/ChartDrop.h"
#include "charts/DescendantItem.h"
#include "charts/RelativesTree.h"
#include "charts/ui/RelativesController.h"
#include "charts/ui/RelativesOutlineModel.h"
#include "charts/ui/TreeChartScrollView.h"
#include "document/IndexStyle.h"
#include "index/ui/IndexPrintView.h"
#include "foundation/UserDefaults.h"
#include "model/LibraryServices.h"
#include "model/FAMRecord.h"
#include "model/OBJERecord.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"

namespace kl {

namespace {

// One starter shared by all charts, returned by reference so that setDragStarter can replace it.
// The default offers copy and link and prefers copy.
TreeChartView::DragStarter& dragStarter() {
    static TreeChartView::DragStarter starter = [](QDrag& drag) { drag.exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction); };
    return starter;
}

// The room a connector's stroke takes.
ChartRect boundsOf(const ChartSegment& s) {
    // A level or upright connector has no height or width of its own, so a point is added on each
    // side: (10, 20) to (50, 20) gives x 9, y 19, width 42, height 2. The ends may come in either
    // order.
    return {std::min(s.x1, s.x2) - 1, std::min(s.y1, s.y2) - 1, std::abs(s.x2 - s.x1) + 2, std::abs(s.y2 - s.y1) + 2};
}

QColor colorOf(const UserDefaults& defaults, const std::string& key, const Color& fallback) {
    const Color c = AppController::unarchive(defaults.dataForKey(key), fallback);
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.alpha));
}

QPointF point(double x, double y) { return {x, y}; }

}  // namespace

// Light and dark colours are stored under separate keys with separate fallbacks, so a colour
// chosen for one mode leaves the other as it was.
ChartColors ChartColors::fromDefaults(const UserDefaults& defaults, bool dark) {
    const auto pick = [&](const char* light, const char* darkKey, const Color& lightDefault, const Color& darkDefault) {
        return dark ? colorOf(defaults, darkKey, darkDefault) : colorOf(defaults, light, lightDefault);
    };
    const Color black = Color::black(), white = Color::white(1);
    ChartColors c;
    // The two cell keys end in "ColorDark" without a space, the other dark keys in " Dark". They
    // are lookup keys: respelling one would lose the colour a user has stored.
    c.maleCell = pick("Male Tree Chart Cell Color", "Male Tree Chart Cell ColorDark", {0.5, 0.75, 1.0, 1},
                      {0, 0, 0.72, 1});
    c.femaleCell = pick("Female Tree Chart Cell Color", "Female Tree Chart Cell ColorDark", {1.0, 0.5, 1.0, 1},
                        {0.68, 0, 0, 1});
    c.maleText = pick("Male Tree Chart Text Color", "Male Tree Chart Text Color Dark", black, white);
    c.femaleText = pick("Female Tree Chart Text Color", "Female Tree Chart Text Color Dark", black, white);
    c.background =
        pick("Tree Chart Background Color", "Tree Chart Background Color Dark", white, Color::white(0.13));
    c.border = pick("Tree Chart Cell Border Color", "Tree Chart Cell Border Color Dark", black, white);
    c.lines = pick("Tree Chart Line Color", "Tree Chart Line Color Dark", black, white);
    return c;
}

// The order matters: the poster and the tiled handler are set first, getFontFeatures then supplies
// settings and font metrics, and only after that does showInitial open the first generations.
TreeChartView::TreeChartView(RelativesController& window, UserDefaults& defaults, int initialGenerations,
                             QWidget* parent)
    : QWidget(parent), window_(window), defaults_(defaults) {
    setObjectName("TreeChart");
    // Qt no longer clears the widget before a paint, so renderChart has to fill the whole exposed
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    RelativesTree& tree = window_.tree();
    const int kind = tree.kind() == RelativesTree::Kind::Ancestors ? 0 : 1;
    layout_ = std::make_unique<TreeChartLayout>(tree, TreeChartSettings::fromDefaults(defaults_),
                                                ChartOrientation::defaultFor(kind));
    // A zero timer runs the call from the event loop, so a tiling asked for during a paint starts
    // after that paint. With this as context, Qt drops the call if the view is destroyed first.
    layout_->setPoster([this](std::function<void()> call) { QTimer::singleShot(0, this, std::move(call)); });
    layout_->setTiledHandler([this] { chartTiled(); });
    showPageLines_ = defaults_.boolForKey(kPageLinesKey);
    getFontFeatures();
    layout_->showInitial(initialGenerations);
}

TreeChartView::~TreeChartView() = default;

// Returns the family asked for if it is installed, otherwise an installed sans font of the same
// size. A size of 0 or less becomes 10.
QFont TreeChartView::resolveChartFont(const std::string& family, double size) {
    QFont font(QString::fromStdString(family));
    font.setPointSizeF(size > 0 ? size : 10);
    if (!family.empty() && QFontDatabase::hasFamily(QString::fromStdString(family))) return font;
    // Not installed: a sans font that is, never a font without glyphs.
    QFont sans;
    sans.setStyleHint(QFont::SansSerif);
    // QFontInfo names the family Qt really picks for "Sans Serif", which may be only an alias. If
    // even that is not listed as installed, the system's general font is used.
    sans.setFamily(QFontInfo(QFont(QStringLiteral("Sans Serif"))).family());
    if (!QFontDatabase::hasFamily(sans.family())) sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    sans.setPointSizeF(font.pointSizeF());
    return sans;
}

// Reads font, colours and settings again from the defaults and passes the results to the layout;
// call it after any of them change.
void TreeChartView::getFontFeatures() {
    const Font stored = AppController::unarchive(defaults_.dataForKey(kChartFontKey), Font{"Helvetica", 10, 0});
    font_ = resolveChartFont(stored.family, stored.size);
    font_.setBold((stored.traits & Font::Bold) != 0);
    font_.setItalic((stored.traits & Font::Italic) != 0);
    colors_ = ChartColors::fromDefaults(defaults_, AppAlerts::isDarkMode());
    // Portraits are read at a size derived from the portrait height setting, so images read under
    // the old settings are dropped.
    forgetPortraits();
    const QFontMetricsF metrics(font_);
    layout_->setSettings(TreeChartSettings::fromDefaults(defaults_));
    // The second value is the leading: a line spacing of 14 with ascent 9 and descent 3 leaves 2.
    layout_->setMetrics({metrics.lineSpacing(), metrics.lineSpacing() - metrics.ascent() - metrics.descent()});
    update();
}

// In chart points at 100 %; chartTiled multiplies by the scale, while print and PDF use it as it
// is.
QSizeF TreeChartView::chartSize() const {
    const ChartRect f = layout_->chartFrame();
    return {f.width, f.height};
}

// Mouse positions and exposed areas are divided by the scale, so zero or a negative value becomes
// 1.
void TreeChartView::setScale(double scale) {
    scale_ = scale > 0 ? scale : 1;
    chartTiled();
}

// Runs after a tiling and after a change of scale. Sizes are rounded up so the last fraction of a
// pixel is not cut off (300.2 points at 150 % are 450.3, so 451 pixels), and an empty chart keeps
// one pixel. The scroll view is told last, when the widget already has its new size.
void TreeChartView::chartTiled() {
    const QSizeF size = chartSize() * scale_;
    resize(std::max(1, static_cast<int>(std::ceil(size.width()))), std::max(1, static_cast<int>(std::ceil(size.height()))));
    update();
    if (auto* scroll = scrollView()) scroll->chartChanged();
}

// A scroll area puts its widget inside a viewport, so the direct parent is not the scroll view and
// the parents are climbed. Returns null for a chart outside one; callers check for that.
TreeChartScrollView* TreeChartView::scrollView() const {
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<TreeChartScrollView*>(up)) return scroll;
    return nullptr;
}

// Rounds outwards to whole pixels: x 10, width 30 at 125 % spans 12.5 to 50, which becomes 12 to
// 50.
QRect TreeChartView::widgetRect(const ChartRect& r) const {
    return QRectF(r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_).toAlignedRect();
}

// ---- selection

void TreeChartView::selectCell(TreeItem* item) {
    // Null is a valid argument and clears the selection; a press beside the boxes relies on it.
    if (item == selected_) return;
    selected_ = item;
    update();
}

void TreeChartView::deselectCell(const TreeItem* item) {
    // A call for an item that is not selected is ignored, so it cannot clear a newer selection.
    if (item != selected_) return;
    selected_ = nullptr;
    update();
}

void TreeChartView::scrollCellToVisible(TreeItem* item) {
    if (!item) return;
    if (auto* scroll = scrollView()) {
        const ChartRect f = item->chartBox().frame;
        // The middle of the box goes over in chart points, not multiplied by the scale.
        scroll->centreOn(QPointF(f.x + f.width / 2, f.y + f.height / 2));
    }
}

// Returns false, with scroll position and selection untouched, for null or an item the layout
// cannot reveal. Revealing comes first because scrolling reads the box's frame.
bool TreeChartView::revealItem(TreeItem* item, bool select) {
    if (!item || !layout_->revealItem(*item)) return false;
    scrollCellToVisible(item);
    if (select) selectCell(item);
    return true;
}

// Takes widget pixels and returns the first shown item hit, or null. At 200 % a click at (300,
// 120) is tested at (150, 60), as a tiny rectangle because boxes are compared by intersection.
// onButton is written only on a hit, so callers must set it to false beforehand.
TreeItem* TreeChartView::itemAt(QPoint at, bool* onButton) const {
    const double x = at.x() / scale_, y = at.y() / scale_;
    const ChartRect spot{x, y, 0.01, 0.01};
    for (TreeItem* item : layout_->shownNodes()) {
        const ChartBox& box = item->chartBox();
        if (box.hasButton && box.button.intersects(spot)) {
            if (onButton) *onButton = true;
            return item;
        }
        if (box.frame.intersects(spot)) {
            if (onButton) *onButton = false;
            return item;
        }
    }
    return nullptr;
}

// Folding needs only the layout, but unfolding goes through the window.
void TreeChartView::toggleItem(TreeItem& item, bool wholeBranch) {
    if (item.expanded())
        layout_->collapseItem(item, wholeBranch);
    else
        window_.chartExpandItem(item, wholeBranch);
    // No window has changed size here; the call makes a fitting zoom adapt to the branches just
    // opened or closed.
    if (auto* scroll = scrollView()) scroll->windowDidResize();
}

void TreeChartView::reloadFromTree() {
    forgetPortraits();
    // This reads through the selected pointer, so an item destroyed earlier must already have
    // passed through nodeLeaving.
    if (selected_ && !selected_->chartBox().shown) selected_ = nullptr;
    layout_->setNeedsRetile();
}

// Must be called while the item still exists; it takes the item out of the selection and lets the
// layout do its own part.
void TreeChartView::nodeLeaving(const TreeItem& item) {
    if (selected_ == &item) selected_ = nullptr;
    layout_->nodeLeaving(item);
}

// ---- mouse

void TreeChartView::mousePressEvent(QMouseEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Tested before the button, so a Ctrl-press zooms whichever button is used and leaves the
    // selection alone.
    if (mods & Qt::ControlModifier) {
        if (auto* scroll = scrollView())
            scroll->zoomClick(QPointF(event->position().x() / scale_, event->position().y() / scale_),
                              (mods & (Qt::AltModifier | Qt::ShiftModifier)) != 0);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    bool onButton = false;
    TreeItem* item = itemAt(event->position().toPoint(), &onButton);
    if (item && onButton) {
        // Alt or Shift folds or unfolds the whole branch instead of one box.
        toggleItem(*item, (mods & (Qt::AltModifier | Qt::ShiftModifier)) != 0);
        return;
    }
    // Kept in widget pixels; mouseMoveEvent measures the drag distance from here and looks up what
    // was pressed.
    pressPoint_ = event->position().toPoint();
    // A press beside the boxes while one is selected only deselects it.
    pressedWithSelection_ = selected_ != nullptr;
    // Comes after pressedWithSelection_ is taken, because this call changes the selection that
    // flag records.
    selectCell(item);
}

void TreeChartView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // The distance is horizontal plus vertical travel: with a drag distance of 10, a move of 6 and
    // 3 is still a click, while 6 and 4 starts a drag.
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    if (!selected_) {
        // The empty chart leaves whole, as a file other programs take.
        if (event->modifiers() == Qt::NoModifier && !pressedWithSelection_ && !itemAt(pressPoint_)) {
            pressedWithSelection_ = true;  // one drag per press
            startPDFDrag();
        }
        return;
    }
    // A tiling or zoom since the press may have put another box, or none, at the pressed point;
    // then nothing is dragged.
    if (itemAt(pressPoint_) != selected_) return;
    startDrag();
}

void TreeChartView::startDrag() {
    RelativesOutlineModel* model = window_.outlineModel();
    // Only a box with an individual gives a drag; the outline's rule.
    QMimeData* data = model->mimeData({model->indexOf(selected_)});
    if (!data) return;
    // Made with new because Qt disposes of the drag itself once it is over; the drag in turn takes
    // over the mime data.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The person's name travels with the pointer, centred on it, its top
    // at the pointer.
    if (const auto person = selected_->individual()) {
        const QImage name = AppDrawing::imageWithString(person->viewName());
        if (!name.isNull()) {
            const QPixmap image = QPixmap::fromImage(name);
            drag->setPixmap(image);
            // The hot spot is measured in device-independent pixels: an image 240 pixels wide at a
            // ratio of 2 is 120 wide, so its middle is 60.
            drag->setHotSpot(QPoint(qRound(image.deviceIndependentSize().width() / 2), 0));
        }
    }
    dragStarter()(*drag);
}

void TreeChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    bool onButton = false;
    TreeItem* item = itemAt(event->position().toPoint(), &onButton);
    // The second press of a quick pair arrives here instead of in mousePressEvent. Ignoring it on
    // a button or with Ctrl means the pair toggles or zooms once, by its first press.
    if (!item || onButton || (event->modifiers() & Qt::ControlModifier)) return;
    const bool family = (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) != 0;
    window_.openChartItem(*item, family);
}

// Each entry made here carries its command number as the action's data, which contextMenuEvent
// hands to performCommand. An entry added without data would send 0.
std::unique_ptr<QMenu> TreeChartView::boxMenu(TreeItem& item) {
    auto menu = std::make_unique<QMenu>(tr("Menu"));
    for (auto [title, tag] : {std::pair{"Show Ancestors", 4001}, std::pair{"Show Descendants", 4002}})
        menu->addAction(localized(title))->setData(tag);
    menu->addSeparator();
    menu->addAction(localized("Read To Me"))->setData(3014);
    // Offered only if a portrait image is at hand when the menu is built.
    if (!portraitFor(item).isNull()) menu->addAction(localized("Set No Portrait"))->setData(1);
    window_.addBoxCommands(*menu, item);
    return menu;
}

void TreeChartView::contextMenuEvent(QContextMenuEvent* event) {
    TreeItem* item = itemAt(event->pos());
    if (!item) return;
    // performCommand receives only a number and no item, so the box clicked is selected before the
    // menu opens.
    selectCell(item);
    const auto menu = boxMenu(*item);
    // exec returns null when the menu is closed without a choice.
    if (QAction* chosen = menu->exec(event->globalPos())) window_.performCommand(chosen->data().toInt());
}

// The zoom cursor follows the modifier keys while the pointer is over the
// chart.
void TreeChartView::keyPressEvent(QKeyEvent* event) {
    if (auto* scroll = scrollView()) scroll->showZoomCursor(event->modifiers());
    // The base class leaves the key unaccepted, so it can travel on to the parent widgets.
    QWidget::keyPressEvent(event);
}

void TreeChartView::keyReleaseEvent(QKeyEvent* event) {
    // On a release the event holds the modifiers left after the key went up, so letting go of Ctrl
    // brings back the arrow.
    if (auto* scroll = scrollView()) scroll->showZoomCursor(event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void TreeChartView::enterEvent(QEnterEvent* event) {
    // A modifier may have been pressed before the pointer came in, with no key event here, so the
    // current state is asked for.
    if (auto* scroll = scrollView()) scroll->showZoomCursor(QGuiApplication::keyboardModifiers());
    QWidget::enterEvent(event);
}

void TreeChartView::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

void TreeChartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // Only colours depend on the palette; box sizes do not, so a repaint is enough and no
        // tiling is needed.
        colors_ = ChartColors::fromDefaults(defaults_, AppAlerts::isDarkMode());
        update();
    }
}

// ---- drawing

void TreeChartView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale_, scale_);
    // Widened by 2 pixels on each side so that smoothed edges at the rim are drawn too, then
    // turned into chart points: at 200 % an exposed 100 by 50 becomes 104 by 54 pixels, then 52 by
    // 27 points.
    const QRectF exposed = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
    renderChart(painter, QRectF(exposed.x() / scale_, exposed.y() / scale_, exposed.width() / scale_,
                                exposed.height() / scale_),
                true);
}

// The painter must already be set so that one unit is one chart point. Without toScreen the page
// lines, fold buttons, selection ring and fitting of text heights are left out. Connectors are
// drawn before boxes, so boxes cover them where they meet.
void TreeChartView::renderChart(QPainter& painter, const QRectF& area, bool toScreen) {
    painter.fillRect(area, colors_.background);
    const ChartRect frame = layout_->chartFrame();
    if (toScreen && showPageLines_) {
        QPen pen(Qt::darkGray, 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        for (const ChartSegment& s : page_.pageLines(frame))
            painter.drawLine(point(s.x1, s.y1), point(s.x2, s.y2));
    }
    const double thickness = layout_->settings().generationLineThickness;
    QPen solid(colors_.lines, thickness);
    solid.setCapStyle(Qt::FlatCap);
    QPen dashed = solid;
    // Qt counts dashes in pen widths, so dividing by the thickness gives 2 points of line and 1 of
    // gap at any width: for 0.5 the pattern is 4 and 2.
    dashed.setDashPattern({2 / thickness, 1 / thickness});
    const ChartRect visible{area.x(), area.y(), area.width(), area.height()};
    for (const ChartSegment& s : layout_->connectors()) {
        if (!boundsOf(s).intersects(visible)) continue;
        painter.setPen(s.dashed ? dashed : solid);
        painter.drawLine(point(s.x1, s.y1), point(s.x2, s.y2));
    }
    // A copy: a box that fits itself asks for a tiling, which must not
    // change the list being walked.
    const std::vector<TreeItem*> shown = layout_->shownNodes();
    for (TreeItem* item : shown) {
        const ChartBox& box = item->chartBox();
        if (box.frame.intersects(visible)) drawBox(painter, *item, toScreen);
        if (toScreen && box.hasButton && box.button.intersects(visible)) drawButton(painter, *item);
    }
    if (toScreen && selected_) {
        // Folding a branch can hide the selected box; the selection is then dropped here instead
        // of ringing a frame no longer shown.
        if (!selected_->chartBox().shown) {
            selected_ = nullptr;
        } else {
            const ChartRect f = selected_->chartBox().frame;
            QPen ring(palette().color(QPalette::Highlight), 4);
            ring.setJoinStyle(Qt::RoundJoin);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            // The 4-point pen runs 2 points outside the frame, so it touches the box without
            // covering its border: for a left edge at 100 the ring covers 96 to 100.
            painter.drawRect(QRectF(f.x - 2, f.y - 2, f.width + 4, f.height + 4));
        }
    }
}

// Images are cached by record ID. A key in portraits_ is settled, even when its image is null; a
// key in reading_ is still being read and gives a null image for now. With now set the picture is
// read on the spot, whether or not a background read is pending.
QImage TreeChartView::portraitFor(TreeItem& item, bool now) {
    const auto& style = window_.tree().indexStyle();
    if (!style || !style->hasPortraitColumn()) return {};
    // The column names the multimedia record whose picture stands for the
    // person, found through the document's multimedia folders.
    const auto id = window_.tree().stringForItem(item, style->portraitColumn());
    if (!id || id->empty()) return {};
    const QString key = QString::fromStdString(*id);
    auto found = portraits_.find(key);
    if (found != portraits_.end()) return *found;
    if (reading_.contains(key) && !now) return {};
    GEDCOMModel& model = window_.tree().gedcomModel();
    const auto object = std::dynamic_pointer_cast<OBJERecord>(model.recordWithID(*id));
    const OBJERecord::Portrait portrait = object ? object->portraitImage(nullptr) : OBJERecord::Portrait{};
    // The null image is remembered, so a person without a picture is not looked up again at each
    // paint until forgetPortraits.
    if (!portrait.thumbnail && !portrait.imagePath) return *portraits_.insert(key, QImage());
    // Read at a few times the box's height, so zooming in stays sharp.
    const int side = static_cast<int>(std::ceil(layout_->settings().portraitHeight * 4));
    PictureWorker::Order order{portrait.thumbnail, portrait.thumbnail ? std::nullopt : portrait.imagePath,
                               QSize(side, side), std::nullopt};
    if (now) {
        // A page printed or written now cannot wait for the picture; its
        // cost is bounded all the same (image_cost).
        return *portraits_.insert(key, MultimediaImages::readImage(order.data, order.path, order.atMost));
    }
    // Without a stored thumbnail the worker is also asked to make one, which the callback below
    // hands to the document for later use.
    if (!portrait.thumbnail && model.document()) order.thumbnail = model.document()->thumbnailRecipe();
    // The box is drawn without its portrait until the picture is read.
    reading_.insert(key);
    // The callback keeps its own copy of portraitReads_ as it stood when the read began.
    PictureWorker::read(this, std::move(order), [this, key, read = portraitReads_](PictureWorker::Picture picture) {
        // forgetPortraits has run since, so the result is out of date. Return before touching
        // reading_: the same key may have been asked for again, and that newer read must stay
        // marked.
        if (read != portraitReads_) return;
        reading_.remove(key);
        if (picture.thumbnail)
            if (ModelDocument* document = window_.tree().gedcomModel().document())
                document->setThumbnail(std::move(*picture.thumbnail), key.toStdString());
        // Stored even if the image is null, so a picture that gave none is not read again at each
        // repaint.
        portraits_.insert(key, picture.image);
        update();
    });
    return {};
}

void TreeChartView::forgetPortraits() {
    portraits_.clear();
    reading_.clear();
    // Reads under way are not stopped; the new count makes their callbacks drop the result.
    // Clearing reading_ lets the same pictures be asked for again at once.
    ++portraitReads_;
}

// Draws the box and checks whether its content fits. A wrong height is stored in fittedHeight and
// a retile requested; the repaint that follows measures again, until no new height is called for.
void TreeChartView::drawBox(QPainter& painter, TreeItem& item, bool toScreen) {
    ChartBox& box = item.chartBox();
    const TreeChartSettings& s = layout_->settings();
    const double b = s.cellBorderThickness, pad = s.cellPadding;
    const QRectF frame(box.frame.x, box.frame.y, box.frame.width, box.frame.height);
    const char16_t sex = item.individualSex();
    // A stroke is centred on its path, so the rectangle is inset by half the border to keep the
    // whole border inside the frame.
    const QRectF back = frame.adjusted(b / 2, b / 2, -b / 2, -b / 2);
    if (sex == u'F') {
        painter.setBrush(colors_.femaleCell);
    } else if (sex == u'M') {
        painter.setBrush(colors_.maleCell);
    } else {
        // Any other sex value gets a blend from the male colour at the left to the female at the
        // right; its text uses the male colour.
        QLinearGradient gradient(back.topLeft(), back.topRight());
        gradient.setColorAt(0, colors_.maleCell);
        gradient.setColorAt(1, colors_.femaleCell);
        painter.setBrush(gradient);
    }
    painter.setPen(QPen(colors_.border, b));
    painter.drawRect(back);
    painter.setPen(sex == u'F' ? colors_.femaleText : colors_.maleText);
    // printFont_ is set only while printChart or drawPDF is running.
    painter.setFont(printFont_ ? *printFont_ : font_);

    double width = frame.width() - 2 * b, height = frame.height() - 2 * b;
    double textLeft = frame.x() + b, textTop = frame.y() + b;
    double least = s.rowMinimumHeight;
    const QImage portrait = portraitFor(item, !toScreen);
    const bool hasPortrait = !portrait.isNull();
    if (hasPortrait) {
        // The width follows the picture's proportions: 300 by 400 at a height of 40 is drawn 30
        // wide.
        const double ph = s.portraitHeight, pw = portrait.width() * ph / std::max(1, portrait.height());
        least = std::max<double>(s.portraitBoxHeight(), s.rowMinimumHeight);
        // The 0.3 is a tolerance: without it a frame short by a rounding error could ask for a
        // tiling at every paint.
        if (frame.height() + 0.3 < s.portraitBoxHeight()) {
            box.fittedHeight = s.portraitBoxHeight();
            layout_->setNeedsRetile();
        }
        const bool left = layout_->orientation().portraitLeft;
        const double px = left ? frame.x() + b + pad : frame.x() + b + (width - pw) / 2;
        // Beside the text the portrait is centred in height but stays at least the padding below
        // the border: inner height 60 and portrait 40 give 10.
        const double py = left ? frame.y() + b + std::max<double>(pad, (height - ph) / 2) : frame.y() + b + pad;
        painter.drawImage(QRectF(px, py, pw, ph), portrait);
        if (left) {
            // With a portrait 30 wide and padding 3, the text starts 34 further right and has 34
            // less room.
            textLeft += pw + pad + 1;
            width -= pw + pad + 1;
        } else {
            textTop += ph + pad;
        }
    }
    // The screen font's metrics serve for paper too, so lines keep their positions and are
    // shortened at the same letters as on screen.
    const QFontMetricsF metrics(font_);
    double y = textTop + pad;
    textLeft += pad;
    width -= 2 * pad;
    const auto lines = window_.tree().chartBoxLines(item, s.nameAlignment);
    for (const ChartBoxLine& line : lines) {
        const Qt::Alignment align =
            line.justify == 1 ? Qt::AlignRight : line.justify == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        const QString shown =
            metrics.elidedText(QString::fromStdString(line.text), Qt::ElideRight, std::max(1.0, width));
        painter.drawText(QRectF(textLeft, y, std::max(1.0, width), metrics.lineSpacing()), align | Qt::AlignTop, shown);
        y += metrics.lineSpacing();
    }
    const bool drewLine = !lines.empty();
    if (!toScreen) return;
    // Fitting: the room left under the last line, its leading not counted.
    const double textBottom = drewLine ? y - (metrics.lineSpacing() - metrics.height()) : y;
    // Negative when the text runs past the bottom padding.
    const double spaceLeft = frame.bottom() - b - pad - textBottom;
    if (auto fitted = TreeChartSettings::fittedHeight(frame.height(), spaceLeft, least, hasPortrait)) {
        box.fittedHeight = *fitted;
        layout_->setNeedsRetile();
    }
}

// Points down when expanded and right when folded. The corners are fixed offsets from the button's
// top left corner and do not follow its width or height, so a button of another size needs other
// numbers.
void TreeChartView::drawButton(QPainter& painter, const TreeItem& item) {
    const ChartRect r = item.chartBox().button;
    QPainterPath arrow;
    if (item.expanded()) {
        arrow.moveTo(r.x + 2, r.y + 4);
        arrow.lineTo(r.x + 11, r.y + 4);
        arrow.lineTo(r.x + 6.5, r.y + 10);
    } else {
        arrow.moveTo(r.x + 4, r.y + 2);
        arrow.lineTo(r.x + 10, r.y + 6.5);
        arrow.lineTo(r.x + 4, r.y + 11);
    }
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors_.lines);
    painter.drawPath(arrow);
}

// Affects this chart only; the stored default is not written.
void TreeChartView::setShowPageLines(bool show) {
    showPageLines_ = show;
    update();
}

bool TreeChartView::exportPDF(const QString& path) {
    // Written beside the target and renamed over it: a failed write leaves
    // no partial file.
    QSaveFile file(path);
    // Each step runs only if the one before succeeded, so commit, which replaces the target, is
    // not reached after a failed open or drawing.
    const bool written = file.open(QIODevice::WriteOnly) && drawPDF(file) && file.commit();
    if (!written) {
        const QString reason = file.errorString();
        AppAlerts::criticalAlert(localized("File Error").toStdString(),
                                 QString::fromStdString(localized("When saving file '%@': %s").toStdString())
                                     .replace("%@", path)
                                     .replace("%s", reason)
                                     .toStdString(),
                                 &window_);
        return false;
    }
    return true;
}

// Tells whether a sheet would show anything. The connectors are passed in because printChart
// fetches them once for all its sheets.
bool TreeChartView::marksIn(const QRectF& area, const std::vector<ChartSegment>& lines) const {
    const ChartRect part{area.x(), area.y(), area.width(), area.height()};
    if (std::any_of(lines.begin(), lines.end(), [&](const ChartSegment& s) { return boundsOf(s).intersects(part); }))
        return true;
    const auto& shown = layout_->shownNodes();
    return std::any_of(shown.begin(), shown.end(),
                       [&](const TreeItem* item) { return item->chartBox().frame.intersects(part); });
}

// Splits the chart into sheets row by row at 100 % and returns the number printed, or kNotStarted
// if the printer cannot be opened.
int TreeChartView::printChart(QPrinter& printer) {
    // With the full page on, the origin is the paper's corner, so the margins are added by hand
    // when each sheet is placed.
    printer.setFullPage(true);
    // The chart's margins are what the paper can be marked on.
    const QRectF marked = printer.pageLayout().paintRect(QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&printer)) return IndexPrintView::kNotStarted;
    painter.setRenderHint(QPainter::Antialiasing);
    // Makes one unit a point: at 600 dots per inch the factor is about 8.33.
    painter.scale(printer.resolution() / 72.0, printer.resolution() / 72.0);
    const QSizeF size = chartSize();
    const double width = std::max(1.0, marked.width());
    const double height = std::max(1.0, marked.height());
    // Rounded up so the remainder gets its own sheet: a chart 1000 wide on 540 of paper takes 2
    // across.
    const int across = std::max(1, static_cast<int>(std::ceil(size.width() / width)));
    const int down = std::max(1, static_cast<int>(std::ceil(size.height() / height)));
    int pages = 0;
    printFont_ = QtPrintOperation::printedFont(font_, printer);
    const auto lines = layout_->connectors();
    for (int row = 0; row < down; ++row)
        for (int column = 0; column < across; ++column) {
            // A part of the chart with neither a box nor a line would print
            // a blank sheet; a chart with nothing at all still prints one.
            const QRectF part(column * width, row * height, width, height);
            // An empty part is skipped unless it is the last one and nothing has been printed yet.
            if (!marksIn(part, lines) && (row + 1 < down || column + 1 < across || pages > 0)) continue;
            // The painter has already opened the first sheet, so a new one is needed only from the
            // second on.
            if (pages++ > 0) printer.newPage();
            painter.save();
            // The clip is set between the two shifts, while the origin is the corner of the
            // printable area; the second shift then brings this part of the chart under it, 540 to
            // the left for column 1 at width 540.
            painter.translate(marked.topLeft());
            painter.setClipRect(QRectF(0, 0, width, height));
            painter.translate(-column * width, -row * height);
            renderChart(painter, QRectF(column * width, row * height, width, height), false);
            painter.restore();
        }
    // Left set, it would make the screen draw with the printer's font.
    printFont_.reset();
    painter.end();
    return pages;
}

// ---- drag and drop

void TreeChartView::setDragStarter(DragStarter starter) {
    // An empty function puts the default starter back.
    dragStarter() = starter ? std::move(starter)
                            : [](QDrag& drag) { drag.exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction); };
}

QByteArray TreeChartView::pdfData() {
    // A tiling still waiting in the event loop would leave old frames in the file, so it is done
    // now.
    if (layout_->needsRetile()) layout_->tileTree();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    drawPDF(buffer);
    return bytes;
}

bool TreeChartView::drawPDF(QIODevice& device) {
    const QSizeF size = chartSize();
    QPdfWriter pdf(&device);
    // At 72 dots per inch one unit is one point, so the painter needs no scaling; the chart fills
    // a single page of its own size.
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(size, QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    painter.setRenderHint(QPainter::Antialiasing);
    printFont_ = QtPrintOperation::printedFont(font_, pdf);
    renderChart(painter, QRectF(QPointF(0, 0), size), false);
    printFont_.reset();
    // Ending the painter completes the document, so it has to happen before the caller commits the
    // file or uses the bytes.
    return painter.end();
}

// Returns the path of the written file, or nothing after two failed attempts and an alert. The PDF
// is made once and used for both attempts.
std::optional<QString> TreeChartView::writeDragPDF() {
    const QByteArray bytes = pdfData();
    const auto attempt = [&]() -> std::optional<QString> {
        const auto folder = AppController::workingDirectory();
        if (!folder) return std::nullopt;
        // No separator is added, so the folder's path has to end with one.
        const QString path = QString::fromStdString(*folder + "tree-" +
                                                    std::to_string(AppController::dragIndex(defaults_)) + ".pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return std::nullopt;
        return path;
    };
    if (auto path = attempt()) return path;
    // The folder may have been cleaned away under the running program.
    AppController::createWorkingDirectory();
    if (auto path = attempt()) return path;
    AppAlerts::runCriticalAlert(localized("A pdf version of the tree could not be dragged.").toStdString(),
                                localized("The temporary folder was not available and a new one could not be created.")
                                    .toStdString(),
                                std::nullopt);
    return std::nullopt;
}

void TreeChartView::startPDFDrag() {
    const auto path = writeDragPDF();
    if (!path) return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(*path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QIcon icon = QFileIconProvider().icon(QFileInfo(*path));
    drag->setPixmap(icon.pixmap(32, 32));
    drag->setHotSpot(QPoint(16, 16));
    dragStarter()(*drag);
}

// Gives the dragged IDs only if the drag comes from another widget, carries our format, can be
// decoded, belongs to this document and is not empty. Otherwise the result is empty and the drop
// is refused.
std::optional<std::vector<std::string>> TreeChartView::droppedIDs(const QDropEvent& event) const {
    const QMimeData* data = event.mimeData();
    if (event.source() == this || !data || !data->hasFormat(kRecordIdsMimeType)) return std::nullopt;
    const QByteArray bytes = data->data(kRecordIdsMimeType);
    auto drag = decodeRecordIdsDrag(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Another document's IDs name other records, or none.
    if (!drag || drag->documentKey != documentKeyFor(&window_.document()) || drag->ids.empty()) return std::nullopt;
    return std::move(drag->ids);
}

void TreeChartView::dragEnterEvent(QDragEnterEvent* event) {
    // Only the dragged data is checked here; whether a box lies under the pointer is settled in
    // performDrop.
    if (!droppedIDs(*event)) return event->ignore();
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void TreeChartView::dragMoveEvent(QDragMoveEvent* event) { dragEnterEvent(static_cast<QDragEnterEvent*>(event)); }

void TreeChartView::dropEvent(QDropEvent* event) {
    if (performDrop(*event)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool TreeChartView::performDrop(const QDropEvent& event) {
    const auto ids = droppedIDs(event);
    if (!ids) return false;
    GEDCOMModel& model = window_.document().gedcomModel();
    std::shared_ptr<GEDCOMRecord> dropped;
    // The first ID that names an individual or a family is used; the rest of the drag is ignored.
    for (const auto& id : *ids)
        if (auto record = model.recordWithID(id); record && (record->isType("INDI") || record->isType("FAM"))) {
            dropped = record;
            break;
        }
    if (!dropped) return false;
    bool onButton = false;
    TreeItem* item = itemAt(event.position().toPoint(), &onButton);
    // The chart's empty area and the fold buttons take no drops.
    if (!item || onButton) return false;
    ChartDrop::Box box = ChartDrop::Box::Ancestor;
    std::shared_ptr<GEDCOMRecord> boxRecord = item->individual();
    if (!layout_->isAncestors()) {
        auto* node = dynamic_cast<DescendantItem*>(item);
        if (!node) return false;
        // In a descendants chart a box with a spouse stands for the family, so the drop is aimed
        // at the family record, or null if there is none; without a spouse it is aimed at the
        // person.
        box = node->spouseRecord() ? ChartDrop::Box::DescendantFamily : ChartDrop::Box::DescendantPerson;
        if (node->spouseRecord()) boxRecord = node->family() ? model.recordWithID(node->family()->grecordID()) : nullptr;
        else boxRecord = node->theRecord();
    }
    // ChartDrop decides what the drop means and reaches the user only through these two callbacks.
    ChartDrop::Asking asking;
    asking.refuse = [](const std::string& message, const std::string& information) {
        QApplication::beep();
        AppAlerts::runCriticalAlert(localized(message.c_str()).toStdString(), information, std::nullopt);
    };
    asking.spouseOrChild = [](const std::string& question) {
        QApplication::beep();
        const int answer = AppAlerts::runInfoAlert(question, std::nullopt, localized("Spouse").toStdString(),
                                                   localized("Child").toStdString(), localized("Cancel").toStdString());
        // Whatever is not one of the first two buttons counts as Cancel.
        return answer == AlertButtons::responseForIndex(0)   ? ChartDrop::Answer::Spouse
               : answer == AlertButtons::responseForIndex(1) ? ChartDrop::Answer::Child
                                                             : ChartDrop::Answer::Cancel;
    };
    return ChartDrop::drop(box, boxRecord, dropped, model, asking);
}

}  // namespace kl
