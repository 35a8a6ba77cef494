/*
 * Turns on-screen column widths into printed positions, page strips and a row grid, then answers
 * questions about pages and titles from the result. The constructor does the geometry in one pass:
 * an optional scale-down first, then the strip walk, then the row pitch and header size, each
 * using what the step before it set. Page count and strip labels are derived later from those
 * stored values, so nothing has to be called in a particular order. Title fitting and page labels
 * are static and use no layout state.
 */
#include "index/IndexPrintLayout.h"

#include <algorithm>
#include <cmath>

namespace kl {

namespace {

// Measures that equal the room left, after scaling, still fit.
constexpr double kSlack = 1e-6;

}  // namespace

// A negative row count is taken as zero, which leaves a view of header height plus the fixed
// margin.
IndexPrintLayout::IndexPrintLayout(const std::vector<Column>& given, const Metrics& metrics, int rows)
    : metrics_(metrics), rows_(std::max(0, rows)) {
    const double s = metrics.cellSpacing;
    std::vector<Column> columns = given;
    if (metrics.fitToWidth && metrics.pageWidth > 0) {
        // The room of one strip: the page less the table's edges.
        const double widest = std::max(0.0, metrics.pageWidth - 2 * s - 2);
        // The sum mirrors the strip walk below, which starts with the page width less s + 2 and
        // subtracts each width plus s. With the page width set to this sum, the room left ends at
        // about zero and one strip results. Page 100, spacing 3 and three columns of 40 need 5 + 3
        // * 43 = 134, so the scale is about 0.75. The page height grows by the same factor, so
        // more rows fit on a page.
        double needed = s + 2;
        for (Column& column : columns) {
            column.width = std::min(std::max(0.0, column.width), widest);
            needed += column.width + s;
        }
        if (needed > metrics.pageWidth) {
            scale_ = metrics.pageWidth / needed;
            metrics_.pageWidth = needed;
            metrics_.pageHeight = metrics.pageHeight / scale_;
        }
    }
    const double pageWidth = metrics_.pageWidth;
    double x = s;
    double room = pageWidth - s - 2;
    // While this is true the strip holds nothing yet, so a column that does not fit is narrowed
    // instead of closing the strip. It also guards placed_.back() below, which needs a column
    // already placed.
    bool narrowed = true;  // the first column, or the last one was narrowed
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        const bool last = i + 1 == columns.size();
        const double w = column.width + s;
        Placed placed{column.title, x, column.width, column.alignment};
        if (w <= room + kSlack) {
            room -= w;
            // Page 100, spacing 3, columns of 40: room runs 95, 52, 9, so the third column closes
            // the strip. The second widens to 49 and the third starts at x = 98 on strip two.
            narrowed = false;
        } else if (!narrowed) {
            // Close the strip: the previous column takes what is left of it.
            placed_.back().width += room;
            ++pagesForWidth_;
            x += room;
            placed.x = x;
            if (w <= pageWidth) {
                room = pageWidth - w;
            } else {
                // Wider than a page after other columns: it fills a strip of
                // its own, so later columns start on a page boundary.
                placed.width = pageWidth - s;
                narrowed = true;
                // The next strip is counted here in advance, since the column after a narrowed one
                // does not count it; a last column has none to follow.
                if (!last) ++pagesForWidth_;
                room = pageWidth;
            }
        } else {
            placed.width = std::max(0.0, room - s);
            if (!last) ++pagesForWidth_;
            room = pageWidth;
        }
        placed_.push_back(placed);
        x += placed.width + s;
    }
    tableWidth_ = x;

    const double pageHeight = metrics_.pageHeight;
    const double step = metrics.rowHeight + metrics.verticalSpacing;
    // A page 700 high with a step of 19 holds 36 rows, stretched to a pitch of about 19.44. A row
    // taller than the page still counts as one per page.
    rowsPerPage_ = step > 0 ? std::max(1, static_cast<int>(std::floor(pageHeight / step))) : 1;
    rowPitch_ = pageHeight > 0 ? pageHeight / rowsPerPage_ : step;
    const double header = metrics.headerLines * metrics.headerRowHeight;
    // Adding one after the floor gives the band spare room even when the lines fill whole rows
    // exactly.
    headerSize_ = rowPitch_ > 0 ? (std::floor(header / rowPitch_) + 1) * rowPitch_ : header;
}

int IndexPrintLayout::pageCount() const {
    const double height = viewHeight();
    // The tiny subtraction keeps rounding noise from adding an empty row of pages.
    const int pageRows =
        metrics_.pageHeight > 0 ? std::max(1, static_cast<int>(std::ceil(height / metrics_.pageHeight - 1e-9))) : 1;
    return pageRows * pagesForWidth_;
}

std::string IndexPrintLayout::pageLabel(int page, int pagesForWidth) {
    if (pagesForWidth <= 1) return std::to_string(page);
    // Pages run across the strips first, then down. With three strips, page 6 is "2 - 3" and page
    // 7 is "3 - 1".
    const int row = (page + pagesForWidth - 1) / pagesForWidth;
    const int strip = page % pagesForWidth == 0 ? pagesForWidth : page % pagesForWidth;
    return std::to_string(row) + " - " + std::to_string(strip);
}

int IndexPrintLayout::stripOfPage(int page) const {
    if (pagesForWidth_ <= 1) return 1;
    return page % pagesForWidth_ == 0 ? pagesForWidth_ : page % pagesForWidth_;
}

std::vector<IndexPrintLayout::Label> IndexPrintLayout::stripLabels(int k) const {
    const double s = metrics_.cellSpacing;
    const double pageWidth = metrics_.pageWidth;
    std::vector<Label> labels;
    double pen = k <= 1 ? 2 + s : 0;
    // Two positions advance together: `at` runs along the whole table and decides the strip, while
    // `pen` starts afresh in the strip asked for. A column belongs to the strip holding its right
    // edge, with half a unit of tolerance.
    double at = 2 + s;
    for (const Placed& column : placed_) {
        if (k != 0) {
            if (at + column.width > k * pageWidth + 0.5) break;
            if (at + column.width < (k - 1) * pageWidth) {
                at += column.width + s;
                continue;
            }
        }
        labels.push_back({column.title, pen, column.width, column.alignment});
        pen += column.width + s;
        at += column.width + s;
    }
    return labels;
}

std::string IndexPrintLayout::fittedTitle(const std::string& title, double width,
                                          const std::function<double(const std::string&)>& measure) {
    if (measure(title) <= width) return title;
    std::string kept = title;
    while (!kept.empty()) {
        // Drop a whole UTF-8 character.
        std::size_t end = kept.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) --end;
        kept.erase(end);
        if (measure(kept + "...") <= width) return kept + "...";
    }
    return measure("...") <= width ? "..." : std::string();
}

}  // namespace kl
