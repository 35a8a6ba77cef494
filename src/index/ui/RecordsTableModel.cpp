/*
 * Answers a table view's questions about a record list. setList and reload fix the row count
 * inside a model reset, and data then computes each asked cell through the style's expression for
 * that column. A picture cell goes further: portrait looks in the cache, else orders the picture
 * from a worker, whose answer is stored by keepPortrait and announced with dataChanged.
 * forgetPortraits raises a counter, so an answer ordered before a reset or resize is dropped. Rows
 * are dragged out by mimeData, and drops are left to the installed handler.
 */
#include "index/ui/RecordsTableModel.h"

#include <QMimeData>

#include <algorithm>
#include <set>

#include "document/RecordIdsDrag.h"
#include "index/ui/IndexPrintView.h"

#include <QImage>

#include <climits>

#include "app/ui/LibraryIcons.h"
#include "app/ui/PictureWorker.h"
#include "document/ModelDocument.h"
#include "app/ui/MultimediaImages.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/RecordsList.h"
#include "foundation/Utf8.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

Qt::Alignment alignmentOf(int32_t justify) {
    switch (justify) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Qt counts rows in int; a larger list is cut off at INT_MAX rather than wrapped to a negative
// count.
int clampedCount(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

}  // namespace

RecordsTableModel::RecordsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordsTableModel::~RecordsTableModel() = default;

// A null list is allowed: style_ becomes null with it and rows_ zero, and data tests both pointers
// before it reads. The image width falls back to the plan's, whatever setImageWidth had set.
void RecordsTableModel::setList(std::shared_ptr<RecordsList> list, const TableSetupPlan& plan, GEDCOMModel* model) {
    beginResetModel();
    list_ = std::move(list);
    style_ = list_ ? list_->indexStyle() : nullptr;
    plan_ = plan;
    model_ = model;
    rows_ = list_ ? clampedCount(list_->count()) : 0;
    imageWidth_ = 0;
    for (const PlannedColumn& column : plan_.columns)
        if (column.imageCell) imageWidth_ = static_cast<int>(column.width);
    forgetPortraits();
    endResetModel();
}

// Unlike setList this keeps imageWidth_, so a resized portrait column still gets pictures of its
// own size after a sort.
void RecordsTableModel::reload() {
    beginResetModel();
    rows_ = list_ ? clampedCount(list_->count()) : 0;
    forgetPortraits();
    endResetModel();
}

void RecordsTableModel::forgetPortraits() {
    portraits_.clear();
    // Pictures still being read were asked for the old rows or size.
    reading_.clear();
    // Each order carries the count it was made under: one made under 3 that comes back when the
    // count is 4 is ignored by readPortrait's callback.
    ++portraitReads_;
}

// An unchanged width returns early, since going on would throw away every fitted picture. With no
// rows there is no last row to name in dataChanged, hence the test on rows_.
void RecordsTableModel::setImageWidth(int width) {
    if (width == imageWidth_) return;
    imageWidth_ = width;
    forgetPortraits();
    const int section = sectionOfStyleColumn(plan_.portraitColumn);
    if (section >= 0 && rows_ > 0) emit dataChanged(index(0, section), index(rows_ - 1, section), {Qt::DecorationRole});
}

QVariant RecordsTableModel::portrait(const GEDCOMRecord& record, int styleColumn) const {
    if (!model_ || imageWidth_ <= 0) return {};
    // The column's expression names the multimedia record that holds the
    // picture (the record's own portrait, or a relative's).
    const std::string id = style_->dataForRecord(record, styleColumn, model_);
    if (id.empty()) return {};
    const QString key = QString::fromStdString(id);
    // The cache owns its pixmaps and may delete one at a later insert, so the cell gets a copy and
    // not the pointer.
    if (const QPixmap* known = portraits_.object(key)) return known->isNull() ? QVariant() : QVariant(*known);
    // Repaints while the picture is under way end here; otherwise each would order the same file
    // again.
    if (reading_.contains(key)) return {};
    QImage image;
    if (const auto obje = std::dynamic_pointer_cast<OBJERecord>(model_->recordWithID(id))) {
        const OBJERecord::Portrait found = obje->portraitImage(nullptr);
        if (found.thumbnail || found.imagePath) {
            readPortrait(key, found);
            return {};
        }
        if (found.iconName && LibraryIcons::klIcon(*found.iconName).isNull())
            // A found file that is no picture shows what it is: its type's
            // icon. A missing file or an address shows nothing.
            image = LibraryIcons::iconForPortrait(*found.iconName, found.canRead)
                        .pixmap(QSize(imageWidth_, imageWidth_))
                        .toImage();
    }
    return keepPortrait(key, image);
}

QVariant RecordsTableModel::keepPortrait(const QString& key, const QImage& image) const {
    auto* pixmap = new QPixmap;
    if (!image.isNull()) *pixmap = QPixmap::fromImage(image);
    // insert hands the pixmap to the cache. At the default cost of 1 against a limit of 400 it can
    // push out older entries but not the new one, so the pointer is still good in the return
    // below.
    portraits_.insert(key, pixmap);
    return pixmap->isNull() ? QVariant() : QVariant(*pixmap);
}

// The cell stays empty until its picture is read; then the column is
// drawn again. A file shown is made into its record's thumbnail on the way
// when the database keeps thumbnails.
void RecordsTableModel::readPortrait(const QString& key, const OBJERecord::Portrait& found) const {
    reading_.insert(key);
    PictureWorker::Order order{found.thumbnail, found.thumbnail ? std::nullopt : found.imagePath,
                               QSize(imageWidth_, imageWidth_), std::nullopt};
    if (!found.thumbnail && model_->document()) order.thumbnail = model_->document()->thumbnailRecipe();
    auto* self = const_cast<RecordsTableModel*>(this);
    PictureWorker::read(self, std::move(order), [self, key, read = portraitReads_](PictureWorker::Picture picture) {
        // A late answer must leave reading_ alone too: forgetPortraits has emptied it, and the
        // same key may stand there again for a newer order.
        if (read != self->portraitReads_) return;
        self->reading_.remove(key);
        if (picture.thumbnail && self->model_ && self->model_->document())
            self->model_->document()->setThumbnail(std::move(*picture.thumbnail), key.toStdString());
        // Stored before the signal: the repaint it causes asks portrait again, which would
        // otherwise find the key neither cached nor being read and order it anew. An empty image
        // is stored as well, so an unreadable file is not tried at every paint.
        self->keepPortrait(key, picture.image);
        const int section = self->sectionOfStyleColumn(self->plan_.portraitColumn);
        if (section >= 0 && self->rows_ > 0)
            emit self->dataChanged(self->index(0, section), self->index(self->rows_ - 1, section), {Qt::DecorationRole});
    });
}

// The filler comes right after the planned columns: with five of them, sections 0 to 4 are theirs,
// 5 is the filler, and -1 or 6 gives null.
const PlannedColumn* RecordsTableModel::columnAt(int section) const {
    if (section < 0) return nullptr;
    const auto place = static_cast<std::size_t>(section);
    if (place < plan_.columns.size()) return &plan_.columns[place];
    if (place == plan_.columns.size()) return &plan_.filler;
    return nullptr;
}

int RecordsTableModel::styleColumnAt(int section) const {
    const PlannedColumn* column = columnAt(section);
    return column ? column->styleColumn() : -1;
}

int RecordsTableModel::sectionOfStyleColumn(int styleColumn) const {
    // Refused before the search, as a planned column without a style column would answer a
    // negative number too and could match.
    if (styleColumn < 0) return -1;
    for (std::size_t i = 0; i < plan_.columns.size(); ++i)
        if (plan_.columns[i].styleColumn() == styleColumn) return static_cast<int>(i);
    return -1;
}

std::vector<int> RecordsTableModel::longestRows(int section, std::size_t count, int budget) const {
    const PlannedColumn* column = columnAt(section);
    if (!list_ || !style_ || !column || column->imageCell || column->styleColumn() < 0 || count == 0 || budget <= 0)
        return {};
    const auto& order = list_->order();
    const int rows = std::min(rows_, clampedCount(order.size()));
    // 1000 rows on a budget of 400 give a step of 2.5, which reads rows 0, 2, 5, 7, 10 and so on;
    // a list within the budget is read row by row.
    const double step = rows > budget ? static_cast<double>(rows) / budget : 1.0;
    // A heap whose front is the shortest of the longest so far.
    using Length = std::pair<std::size_t, int>;  // characters, row
    std::vector<Length> longest;
    // Greater-than turns the standard max-heap upside down, putting the shortest text at the
    // front. For a count of 2 and lengths 5, 9, 7, the 7 replaces the 5; an equal length replaces
    // nothing, so the earlier row stays.
    auto longer = [](const Length& a, const Length& b) { return a.first > b.first; };
    for (double at = 0; at < rows; at += step) {
        const int row = static_cast<int>(at);
        if (!order[static_cast<std::size_t>(row)]) continue;
        const Length found{
            utf8::countCharacters(style_->dataForRecord(*order[static_cast<std::size_t>(row)], column->styleColumn(), model_)),
            row};
        if (longest.size() < count) {
            longest.push_back(found);
            std::push_heap(longest.begin(), longest.end(), longer);
        } else if (found.first > longest.front().first) {
            std::pop_heap(longest.begin(), longest.end(), longer);
            longest.back() = found;
            std::push_heap(longest.begin(), longest.end(), longer);
        }
    }
    // The rows leave in heap order, not sorted by length.
    std::vector<int> found;
    for (const Length& each : longest) found.push_back(each.second);
    return found;
}

int RecordsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RecordsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !list_ ? 0 : static_cast<int>(plan_.columns.size()) + 1;
}

QVariant RecordsTableModel::data(const QModelIndex& index, int role) const {
    const PlannedColumn* column = columnAt(index.column());
    if (!index.isValid() || !list_ || !style_ || !column) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignmentOf(column->justify));
    const bool printed = role == IndexPrintView::kPrintedPictureRole && column->imageCell;
    const bool picture = (role == Qt::DecorationRole && column->imageCell) || printed;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && !picture) return {};
    // The filler shows nothing; the portrait column draws images, not text.
    const int styleColumn = column->styleColumn();
    if (styleColumn < 0 || (column->imageCell && !picture)) return {};
    const auto& order = list_->order();
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= order.size() || !order[row]) return {};
    // A printed page cannot be filled in later, so this picture is fetched within the call, past
    // the cache and the worker.
    if (printed) {
        if (!model_ || imageWidth_ <= 0) return {};
        const std::string id = style_->dataForRecord(*order[row], styleColumn, model_);
        if (id.empty()) return {};
        const QImage image = MultimediaImages::portraitPicture(*model_, id, imageWidth_);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (picture) return portrait(*order[row], styleColumn);
    return QString::fromStdString(style_->dataForRecord(*order[row], styleColumn, model_));
}

QVariant RecordsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    const PlannedColumn* column = columnAt(section);
    if (!column) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(column->title);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignmentOf(column->justify));
    if (role == IndexPrintView::kPictureColumnRole) return column->imageCell;
    return {};
}

Qt::ItemFlags RecordsTableModel::flags(const QModelIndex& index) const {
    // Rows open their record; nothing is edited in place. Multimedia files
    // may be dropped anywhere.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList RecordsTableModel::mimeTypes() const {
    return {kRecordIdsMimeType, "text/uri-list", "text/x-moz-url", "image/png", "image/jpeg"};
}

bool RecordsTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
    return dropHandler_ && data && dropHandler_(data, false);
}

bool RecordsTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) {
    // The handler is called twice for a drop, first to ask and then to act.
    return canDropMimeData(data, action, row, column, parent) && dropHandler_(data, true);
}

QMimeData* RecordsTableModel::mimeData(const QModelIndexList& indexes) const {
    if (!list_) return nullptr;
    // A selected row comes with one index per column. The set reduces them to one and sorts them,
    // so the IDs go out in table order.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && static_cast<std::size_t>(index.row()) < list_->count()) rows.insert(index.row());
    RecordIdsDrag drag{documentKey_, {}};
    for (int row : rows) drag.ids.push_back(list_->order()[static_cast<std::size_t>(row)]->grecordID());
    auto* data = new QMimeData;
    data->setData(kRecordIdsMimeType, QByteArray::fromStdString(encodeRecordIdsDrag(drag)));
    const std::string source = std::to_string(list_->listType()) + "\n" + documentKeyFor(list_.get());
    data->setData(kSourceListMimeType, QByteArray::fromStdString(source));
    return data;
}

}  // namespace kl
