#include "document/RecordSorter.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/KLExpression.h"
#include "document/RecordsList.h"
#include "document/SortValue.h"
#include "foundation/Exception.h"
#include "foundation/Reclaimer.h"
#include "foundation/ShellSort.h"
#include "foundation/TextCase.h"
#include "foundation/Utf8.h"
#include "model/GEDCOMRecord.h"

namespace kl {

RecordSorter::RecordSorter(std::shared_ptr<RecordsList> list, std::shared_ptr<KLExpression> sortExpr,
                           std::shared_ptr<KLExpression> altSortExpr)
    : sortList_(std::move(list)), sortExpr_(std::move(sortExpr)), altSortExpr_(std::move(altSortExpr)) {}

void RecordSorter::sort() {
    if (!sortList_ || !sortExpr_) return;
    std::vector<std::string> newSort{sortExpr_->expressionString(true)};
    if (altSortExpr_) newSort.push_back(altSortExpr_->expressionString(true));
    newSortOrder_ = sortList_->sortOrder();
    if (IndexStyle::thisSort(newSort, sortList_->howSorted())) newSortOrder_ = newSortOrder_ == -1 ? 1 : -1;
    primary_.numeric = sortExpr_->numericExpression();
    secondary_.numeric = altSortExpr_ && altSortExpr_->numericExpression();

    auto& order = sortList_->mutableOrder();
    if (order.size() > UINT32_MAX) raise(exception_names::ArrayShellSortError, "Too many records to sort");
    primary_.resize(order.size());
    if (altSortExpr_) secondary_.resize(order.size());
    // Records are read in the order they lie in memory, not in the list's
    // order: after a sort the list jumps about memory, and reading the
    // values is mostly waiting for it.
    std::vector<std::pair<std::uintptr_t, uint32_t>> inMemory(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        inMemory[i] = {reinterpret_cast<std::uintptr_t>(order[i].get()), static_cast<uint32_t>(i)};
    std::sort(inMemory.begin(), inMemory.end());
    for (const auto& [address, i] : inMemory) {
        primary_.add(i, *sortExpr_, *order[i], *sortList_);
        if (altSortExpr_) secondary_.add(i, *altSortExpr_, *order[i], *sortList_);
    }
    const long lastLine = lastNonBlank();
    const std::vector<uint32_t> ranked = ranks();
    primary_ = FoldedColumn{};
    secondary_ = FoldedColumn{};
    shellSortByRank(order, ranked, true, lastLine);
    sortList_->setHowSorted(std::move(newSort), newSortOrder_);
}

void RecordSorter::FoldedColumn::resize(std::size_t count) {
    blank.resize(count);
    if (numeric)
        numbers.resize(count);
    else
        spans.resize(count);
}

void RecordSorter::FoldedColumn::add(uint32_t i, const KLExpression& expression, const GEDCOMRecord& record,
                                     RecordsList& list) {
    const SortValue value = SortValue::of(expression, numeric, record, list.model());
    blank[i] = value.blank() ? 1 : 0;
    if (numeric) {
        numbers[i] = value.number;
        return;
    }
    // The characters compareCaseless would compare, read once. They are
    // whole characters (a broken byte reads as U+FFFD), and UTF-8 bytes
    // order as their characters do, so comparing bytes suffices.
    const std::size_t start = texts.size();
    for (std::size_t at = 0; at < value.text.size();) utf8::append(texts, textcase::nextFolded(value.text, at));
    spans[i] = {start, texts.size() - start};
}

int RecordSorter::compareIn(const FoldedColumn& column, uint32_t a, uint32_t b) const {
    const bool aBlank = column.blank[a] != 0;
    const bool bBlank = column.blank[b] != 0;
    if (aBlank || bBlank) return aBlank == bBlank ? 0 : (aBlank ? 1 : -1);  // last in both orders
    int c = 0;
    if (column.numeric)
        c = column.numbers[a] < column.numbers[b] ? -1 : (column.numbers[a] > column.numbers[b] ? 1 : 0);
    else
        c = column.text(a).compare(column.text(b));
    if (c == 0) return 0;
    return (newSortOrder_ == -1) == (c < 0) ? -1 : 1;
}

int RecordSorter::compareRecords(uint32_t a, uint32_t b) const {
    const int c = compareIn(primary_, a, b);
    if (c != 0 || !altSortExpr_) return c;
    return compareIn(secondary_, a, b);
}

std::vector<uint32_t> RecordSorter::ranks() const {
    std::vector<uint32_t> byValue(primary_.blank.size());
    std::iota(byValue.begin(), byValue.end(), 0u);
    std::sort(byValue.begin(), byValue.end(), [this](uint32_t a, uint32_t b) { return compareRecords(a, b) < 0; });
    std::vector<uint32_t> ranked(byValue.size());
    for (std::size_t i = 1; i < byValue.size(); ++i)
        ranked[byValue[i]] = ranked[byValue[i - 1]] + (compareRecords(byValue[i - 1], byValue[i]) != 0 ? 1 : 0);
    return ranked;
}

long RecordSorter::lastNonBlank() const {
    // The list's own answer reads the second value as the first is read
    // (as a number when the first is numeric); only then do the two differ.
    if (altSortExpr_ && secondary_.numeric != primary_.numeric)
        return sortList_->lastNonBlank(*sortExpr_, altSortExpr_.get());
    for (long i = static_cast<long>(primary_.blank.size()) - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        if (!primary_.blank[at] || (altSortExpr_ && !secondary_.blank[at])) return i;
    }
    return -1;
}

namespace {
// Lists shorter than this leave too little behind to be worth a trim.
constexpr std::size_t kTrimAfterSorting = 10000;
}  // namespace

void RecordsList::sortColumn(int column) {
    if (column < 0 || !indexStyle_) return;
    auto sort = indexStyle_->expressionForSort(column);
    if (!sort) return;
    RecordSorter(shared_from_this(), sort, indexStyle_->altExpressionForSort(column)).sort();
    // The keys of a large list took many megabytes; freed, they would stay
    // with the process.
    if (order_.size() >= kTrimAfterSorting) Reclaimer::returnFreePages();
    NotificationCenter::defaultCenter().post(notification_names::ColumnOrderChanged, this);
}

}  // namespace kl
