/*
 * Copies what a table or tree view shows into a Content, then paints that onto a printer page by
 * page. ofTable() and ofOutline() gather titles, widths and cell texts, while pictures stay behind
 * a function that reads the model during drawing. print() lays the table out as one large view and
 * moves it under a page-sized clip. printWithPanel() sets up the printer, asks the panel, calls
 * the painting function and reports a failed start. The latest layout and the print panel are kept
 * in statics shared by the whole program.
 */
#include "index/ui/IndexPrintView.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QUrl>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "app/ui/AppAlerts.h"
#include "app/ui/PageLayoutSheet.h"
#include "app/ui/QtPrintOperation.h"
#include "index/IndexPrintLayout.h"

namespace kl {

namespace {

// Gives 0 for left, 1 for right and 2 for centre, the codes qtAlignment() turns back. A model
// without an alignment for the column gives 0.
int alignmentCode(const QVariant& alignment) {
    const int flags = alignment.isValid() ? alignment.toInt() : 0;
    if (flags & Qt::AlignRight) return 1;
    if (flags & Qt::AlignHCenter) return 2;
    return 0;
}

Qt::Alignment qtAlignment(int code) {
    return Qt::AlignVCenter | (code == 1 ? Qt::AlignRight : code == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

// The model's columns that print (those not hidden), in order.
std::vector<int> printedColumns(const QHeaderView& header, int count) {
    // Goes by the model's column numbers, so a section the user has moved in the header still
    // prints at its place in the model.
    std::vector<int> columns;
    for (int column = 0; column < count; ++column)
        if (!header.isSectionHidden(column)) columns.push_back(column);
    return columns;
}

void addColumns(IndexPrintView::Content& content, const QAbstractItemModel& model, const QHeaderView& header,
                const std::vector<int>& columns) {
    // The vectors grow together: entry i of titles, widths, alignments and pictureColumns is the
    // same printed column, and so is cell i of each row from rowTexts().
    for (const int column : columns) {
        content.titles.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
        content.widths.push_back(header.sectionSize(column));
        content.alignments.push_back(alignmentCode(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)));
        const bool pictures = model.headerData(column, Qt::Horizontal, IndexPrintView::kPictureColumnRole).toBool();
        content.pictureColumns.push_back(pictures);
        // On screen a row is as high as the picture column is wide.
        if (pictures) content.pictureRowHeight = std::max<double>(content.pictureRowHeight, header.sectionSize(column));
    }
}

QStringList rowTexts(const QAbstractItemModel& model, const QModelIndex& parent, int row,
                     const std::vector<int>& columns) {
    QStringList cells;
    for (const int column : columns) cells << model.index(row, column, parent).data().toString();
    return cells;
}

QImage pictureOf(const QVariant& decoration) {
    if (decoration.typeId() == QMetaType::QImage) return decoration.value<QImage>();
    if (decoration.typeId() == QMetaType::QPixmap) return decoration.value<QPixmap>().toImage();
    return {};
}

bool hasPictures(const IndexPrintView::Content& content) {
    return std::find(content.pictureColumns.begin(), content.pictureColumns.end(), true) !=
           content.pictureColumns.end();
}

// A row's picture in a printed column, read from the model as the page
// that shows it is drawn (a long list's pictures are never all held).
std::function<QImage(std::size_t, std::size_t)> picturesOf(std::vector<QModelIndex> rows, std::vector<int> columns) {
    // The function owns its copies of both lists, so it may outlive the gathering call. The
    // indexes in it are plain QModelIndex values, though: the model must live on and keep its rows
    // and columns unchanged until printing is done.
    return [rows = std::move(rows), columns = std::move(columns)](std::size_t row, std::size_t column) {
        if (row >= rows.size() || column >= columns.size()) return QImage();
        const QModelIndex cell = rows[row].siblingAtColumn(columns[column]);
        // The printing role comes first, and the decoration stands in only when the model has no
        // answer for it.
        const QVariant now = cell.data(IndexPrintView::kPrintedPictureRole);
        return pictureOf(now.isValid() ? now : cell.data(Qt::DecorationRole));
    };
}

}  // namespace

IndexPrintView::Content IndexPrintView::ofTable(const QAbstractItemView& view, const bool dropLastColumn) {
    Content content;
    const auto* table = qobject_cast<const QTableView*>(&view);
    const QAbstractItemModel* model = view.model();
    // Another kind of view, or one without a model, gives an empty Content.
    if (!table || !model) return content;
    // The last column is taken off before hidden ones are sorted out, so it is the model's last
    // column that goes, shown or not. The lower bound keeps a model without columns from giving
    // -1.
    const int count = std::max(0, model->columnCount() - (dropLastColumn ? 1 : 0));
    const std::vector<int> columns = printedColumns(*table->horizontalHeader(), count);
    addColumns(content, *model, *table->horizontalHeader(), columns);
    const bool pictures = hasPictures(content);
    std::vector<QModelIndex> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        content.rows.push_back(rowTexts(*model, {}, row, columns));
        // Column 0 only marks the row; picturesOf() moves to the wanted column with
        // siblingAtColumn(). The list must stay in step with content.rows, since both are asked by
        // the same row number.
        if (pictures) rows.push_back(model->index(row, 0));
    }
    if (pictures) content.picture = picturesOf(std::move(rows), columns);
    return content;
}

IndexPrintView::Content IndexPrintView::ofOutline(const QTreeView& outline) {
    Content content;
    content.headerLines8or7 = 7;
    const QAbstractItemModel* model = outline.model();
    if (!model) return content;
    const std::vector<int> columns = printedColumns(*outline.header(), model->columnCount());
    addColumns(content, *model, *outline.header(), columns);
    content.indentation = outline.indentation();
    std::vector<QModelIndex> rows;
    // Only what is open on screen prints, in outline order.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            content.rows.push_back(rowTexts(*model, parent, row, columns));
            // One level per row, 0 for top rows and 1 for their children; print() indexes levels
            // by row number.
            content.levels.push_back(level);
            const QModelIndex index = model->index(row, 0, parent);
            // Added before the children are walked, so that the order matches content.rows.
            rows.push_back(index);
            if (outline.isExpanded(index)) walk(index, level + 1);
        }
    };
    walk({}, 0);
    if (hasPictures(content)) content.picture = picturesOf(std::move(rows), columns);
    return content;
}

namespace {
// Held in a static so that lastLayout() can answer after print() has returned. The next print that
// starts replaces the layout, so a pointer from lastLayout() should not be kept across prints.
std::optional<IndexPrintLayout>& lastPrinted() {
    static std::optional<IndexPrintLayout> layout;
    return layout;
}
}  // namespace

const IndexPrintLayout* IndexPrintView::lastLayout() { return lastPrinted() ? &*lastPrinted() : nullptr; }

int IndexPrintView::print(QPrinter& printer, const Content& content, const QFont& font, bool fitToWidth) {
    // Full page mode puts the origin at the corner of the paper, margins included. The margins are
    // therefore added by hand below, which leaves room to draw the page number and repeated titles
    // inside them.
    printer.setFullPage(true);
    QPainter painter;
    // A failed start returns before the layout is made, so lastLayout() still tells of the print
    // before.
    if (!painter.begin(&printer)) return kNotStarted;
    const QRectF paperPoints = printer.paperRect(QPrinter::Point);
    const QMarginsF marginPoints = printer.pageLayout().margins(QPageLayout::Point);
    painter.setFont(QtPrintOperation::printedFont(font, printer));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QFontMetricsF metrics(font);

    IndexPrintLayout::Metrics m;
    m.pageWidth = paperPoints.width() - marginPoints.left() - marginPoints.right();
    m.pageHeight = paperPoints.height() - marginPoints.top() - marginPoints.bottom();
    // Text rows get the font height rounded up plus 2, so 15.3 gives 18. With a picture column 40
    // wide on screen the rows become 40 high instead.
    m.rowHeight = std::max(std::ceil(metrics.height()) + 2, content.pictureRowHeight);
    m.headerRowHeight = (metrics.ascent() + metrics.descent()) * 1.2;
    m.headerLines = content.headerLines8or7;
    m.fitToWidth = fitToWidth;
    std::vector<IndexPrintLayout::Column> columns;
    for (std::size_t i = 0; i < content.titles.size(); ++i)
        columns.push_back({content.titles[i], content.widths[i], content.alignments[i]});
    const IndexPrintLayout& layout =
        lastPrinted().emplace(columns, m, static_cast<int>(content.rows.size()));
    // From here on everything is in view units: a table scaled to the page
    // width draws as it would unscaled on a larger page.
    const double scale = layout.scale();
    // The painter starts in printer dots. At 600 dpi a point is 600 / 72 = 8.33 dots, and with a
    // scale of 0.5 a view unit is 4.17 dots.
    painter.scale(printer.resolution() / 72.0 * scale, printer.resolution() / 72.0 * scale);
    // Dividing by the scale brings the paper into view units as well: 612 points at a scale of 0.5
    // are 1224 units.
    const QRectF paper(paperPoints.topLeft() / scale, paperPoints.size() / scale);
    const QMarginsF margins = marginPoints / scale;
    const double pageWidth = layout.pageWidth();
    const double pageHeight = layout.pageHeight();
    const double h = m.headerRowHeight;
    const double pitch = layout.rowPitch();
    const QColor grid(Qt::darkGray);
    const auto measure = [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); };

    // Strip 0 is asked for when the titles are drawn as part of the whole view; strips from 1 on
    // serve the later page rows, whose titles are placed from the page's left margin.
    const auto drawLabels = [&](int strip, QPointF at) {
        for (const auto& label : layout.stripLabels(strip)) {
            const QString title = QString::fromStdString(IndexPrintLayout::fittedTitle(label.title, label.width, measure));
            painter.drawText(QRectF(at.x() + label.x, at.y(), label.width, h), qtAlignment(label.alignment), title);
        }
    };
    const auto drawPicture = [&](std::size_t row, std::size_t column, const QRectF& cell) {
        const QImage picture = content.picture(row, column);
        // Leaves the cell blank for a row without a picture, and for one whose width the
        // indentation has used up.
        if (picture.isNull() || cell.width() <= 0 || cell.height() <= 0) return;
        // Fits the picture into the cell in its own proportions, centred: 100 by 50 in a cell of
        // 40 by 40 becomes 40 by 20, with 10 free above and below. Small pictures are enlarged in
        // the same way.
        const QSizeF fitted = QSizeF(picture.size()).scaled(cell.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(cell.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), picture);
    };
    // The view in view units; each page draws only the rows and columns it
    // shows, so a long list costs each page its own rows, not the list's.
    const auto drawView = [&](const QRectF& shown) {
        double y = 0;
        for (const std::string& line : content.headerLines) {
            painter.drawText(QRectF(0, y, layout.viewWidth(), h), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(line));
            y += h;
        }
        // The titles take the last line of the header band, right above the table.
        drawLabels(0, QPointF(0, layout.headerSize() - h));
        const double top = layout.headerSize();
        const auto rowCount = static_cast<double>(content.rows.size());
        // With the table starting at 100 and a pitch of 20, a page showing 700 to 1400 draws rows
        // 30 up to but not including 65. On the first page the difference is negative and is
        // clamped to row 0; an empty list gives 0 for both ends.
        const double firstRow = std::clamp(std::floor((shown.top() - top) / pitch), 0.0, rowCount);
        const double endRow = std::clamp(std::ceil((shown.bottom() - top) / pitch), 0.0, rowCount);
        for (auto r = static_cast<std::size_t>(firstRow); r < static_cast<std::size_t>(endRow); ++r) {
            const double rowTop = top + static_cast<double>(r) * pitch;
            const QStringList& cells = content.rows[r];
            // The second bound covers a row that holds fewer cells than the layout has columns.
            for (std::size_t c = 0; c < layout.columns().size() && c < static_cast<std::size_t>(cells.size()); ++c) {
                const auto& column = layout.columns()[c];
                // The table stands 2 units in from the left edge of the view. A column lying
                // partly on the page is still drawn, and the clip cuts it.
                if (2 + column.x > shown.right() || 2 + column.x + column.width < shown.left()) continue;
                double x = 2 + column.x;
                double width = column.width;
                if (c == 0 && !content.levels.empty()) {
                    // Only the first printed column is indented, and it loses the same amount of
                    // width so that its right edge stays put. At level 2 with 20 per level, a
                    // column 150 wide starts 40 further right and keeps 110.
                    const double indent = content.indentation * content.levels[r];
                    x += indent;
                    width = std::max(0.0, width - indent);
                }
                if (content.picture && c < content.pictureColumns.size() && content.pictureColumns[c]) {
                    // One unit stays free above and below the picture. The cell's text is not
                    // drawn as well.
                    drawPicture(r, c, QRectF(x, rowTop + 1, width, pitch - 2));
                    continue;
                }
                painter.drawText(QRectF(x, rowTop, width, pitch), qtAlignment(column.alignment),
                                 metrics.elidedText(cells[static_cast<int>(c)], Qt::ElideRight, width));
            }
        }
        painter.setPen(QPen(grid, 1));
        // Measured over the whole list rather than the page's rows; the clip shortens the lines to
        // what the page shows.
        const double bottom = top + static_cast<double>(content.rows.size()) * pitch;
        // Starts at 1 because a line goes in the middle of the gap before its column, and the
        // frame below already closes the left side.
        for (std::size_t c = 1; c < layout.columns().size(); ++c) {
            const double x = 2 + layout.columns()[c].x - m.cellSpacing / 2;
            painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        }
        painter.setPen(QPen(grid, 1.5));
        painter.drawRect(QRectF(0, top - 2, layout.tableWidth() + 4, bottom - top + 4));
        painter.setPen(Qt::black);
    };

    const int pages = layout.pageCount();
    const int strips = layout.pagesForWidth();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) printer.newPage();
        // Pages run across all strips before going down. With 3 strips, page 5 is in page row 1,
        // counted from 0.
        const int pageRow = (page - 1) / strips;
        const int strip = layout.stripOfPage(page);
        // The matching restore() drops the clip and both shifts, so the page number and repeated
        // titles can be drawn outside the table area, measured from the corner of the paper.
        painter.save();
        painter.translate(margins.left(), margins.top());
        // Set between the two shifts, so that the clip stays on the page area while the view moves
        // beneath it. On strip 2 of page row 1, with pages 500 by 700, the view moves by -500 and
        // -700.
        painter.setClipRect(QRectF(0, 0, pageWidth, pageHeight));
        painter.translate(-(strip - 1) * pageWidth, -pageRow * pageHeight);
        drawView(QRectF((strip - 1) * pageWidth, pageRow * pageHeight, pageWidth, pageHeight));
        painter.restore();

        const QString label = QString::fromStdString(IndexPrintLayout::pageLabel(page, strips));
        // Centres the number in the bottom margin: on paper 800 high with a margin of 60 and a
        // line of 18 it starts at 761. Under a margin of 10 it would start at 786 and run off the
        // paper, so the limit below moves it up to 782.
        const double labelTop = paper.height() - (margins.bottom() + h) / 2;
        painter.drawText(QRectF(0, std::min(labelTop, paper.height() - h), paper.width(), h), Qt::AlignCenter, label);
        // drawView() puts titles only at the top of the view, so pages further down get theirs
        // here, in the top margin.
        if (pageRow > 0) {
            drawLabels(strip, QPointF(margins.left(), margins.top() - h));
            const double start = margins.left() + (strip == 1 ? 1 : 0);
            // On the last strip the rule ends with the table: a width of 1200 on pages of 500
            // leaves 1200 - 1000 + 2 = 202 on strip 3. Other strips are ruled across the page, the
            // first one drawn in by a unit at each end.
            const double length = strip == strips ? layout.tableWidth() - (strip - 1) * pageWidth + 2
                                                  : pageWidth - (strip == 1 ? 2 : 0);
            painter.setPen(QPen(grid, 1));
            painter.drawLine(QPointF(start, margins.top() - 0.5), QPointF(start + length, margins.top() - 0.5));
            // This pen is set outside save() and restore(), so without the reset the next page's
            // text would come out grey.
            painter.setPen(Qt::black);
        }
    }
    painter.end();
    return pages;
}

namespace {
IndexPrintView::PrintPanel& printPanel() {
    static IndexPrintView::PrintPanel panel;
    return panel;
}
}  // namespace

// The panel is shared by all windows and stays in use until another is set.
void IndexPrintView::setPrintPanel(PrintPanel panel) { printPanel() = std::move(panel); }

int IndexPrintView::printWithPanel(const Dictionary& printInfo, const Content& content, const QFont& font,
                                   bool showPanel, QWidget* window, UserDefaults* defaults, std::string* failure) {
    // The content overload only adds this setting and the painting function. Content is captured
    // by reference, which holds because the pages are painted before the call returns.
    const bool fitToWidth = PageLayoutSheet::fitsToPageWidth(printInfo);
    return printWithPanel(
        printInfo, showPanel, window, defaults,
        [&](QPrinter& printer) { return print(printer, content, font, fitToWidth); }, failure);
}

int IndexPrintView::printWithPanel(const Dictionary& printInfo, bool showPanel, QWidget* window, UserDefaults* defaults,
                                   const std::function<int(QPrinter&)>& pages, std::string* failure) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PageLayoutSheet::pageLayout(printInfo));
    // A script's job saved to a file goes there as PDF.
    const Value* disposition = printInfo.get("NSJobDisposition");
    const Value* target = printInfo.get("NSJobSavingURL");
    // Both entries are needed; a save job without a file name keeps the printer's normal output.
    if (disposition && disposition->toString() == "NSPrintSaveJob" && target && target->string()) {
        // The file may be named by its path or by its file address, as the
        // record windows take it.
        const QString text = QString::fromStdString(*target->string());
        const QUrl url(text);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(url.isLocalFile() ? url.toLocalFile() : text);
    }
    // Cancelling answers 0 and leaves `failure` untouched, so a caller that gave it can tell a
    // cancelled job from a failed one by the text.
    if (showPanel && !QtPrintOperation::runPrintPanel(printer, window, defaults, printPanel(), failure != nullptr))
        return 0;
    const int printed = pages(printer);
    // kNotStarted goes no further than this: callers get 0, with the reason in `failure` or in the
    // alert.
    if (printed != kNotStarted) return printed;
    const std::string why = QtPrintOperation::failureReason(printer);
    const std::string message = "The document could not be printed.";
    if (failure) *failure = message + " " + why;
    else AppAlerts::criticalAlert(message, why, window);
    return 0;
}

}  // namespace kl
