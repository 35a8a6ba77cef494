#include "document/RecordSorter.h"

#include <algorithm>
#include <numeric>

#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/KLExpression.h"
#include "document/RecordsList.h"
#include "document/SortValue.h"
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
    numeric_ = sortExpr_->numericExpression();
    altNumeric_ = altSortExpr_ && altSortExpr_->numericExpression();

    auto& order = sortList_->mutableOrder();
    std::vector<FoldedKey> keys(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        keys[i].primary = valueOf(*sortExpr_, numeric_, *order[i]);
        if (altSortExpr_) keys[i].secondary = valueOf(*altSortExpr_, altNumeric_, *order[i]);
    }
    const long lastLine = lastNonBlank(keys);
    const std::vector<uint32_t> ranks = ranksOf(keys);
    keys.clear();
    keys.shrink_to_fit();
    shellSortByRank(order, ranks, true, lastLine);
    sortList_->setHowSorted(std::move(newSort), newSortOrder_);
}

RecordSorter::FoldedValue RecordSorter::valueOf(const KLExpression& expression, bool numeric,
                                                const GEDCOMRecord& record) const {
    const SortValue value = SortValue::of(expression, numeric, record, sortList_->model());
    FoldedValue out;
    out.blank = value.blank();
    if (numeric) {
        out.number = value.number;
        return out;
    }
    // The characters compareCaseless would compare, read once. They are
    // whole characters (a broken byte reads as U+FFFD), and UTF-8 bytes
    // order as their characters do, so a byte comparison suffices.
    out.folded.reserve(value.text.size());
    for (std::size_t at = 0; at < value.text.size();) utf8::append(out.folded, textcase::nextFolded(value.text, at));
    return out;
}

int RecordSorter::compareValues(const FoldedValue& a, const FoldedValue& b, bool numeric) const {
    if (a.blank || b.blank) return a.blank == b.blank ? 0 : (a.blank ? 1 : -1);  // last in both orders
    int c = 0;
    if (numeric)
        c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    else
        c = a.folded.compare(b.folded);
    if (c == 0) return 0;
    return (newSortOrder_ == -1) == (c < 0) ? -1 : 1;
}

int RecordSorter::compareKeys(const FoldedKey& a, const FoldedKey& b) const {
    const int c = compareValues(a.primary, b.primary, numeric_);
    if (c != 0 || !altSortExpr_) return c;
    return compareValues(a.secondary, b.secondary, altNumeric_);
}

std::vector<uint32_t> RecordSorter::ranksOf(const std::vector<FoldedKey>& keys) const {
    std::vector<uint32_t> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(),
              [&](uint32_t a, uint32_t b) { return compareKeys(keys[a], keys[b]) < 0; });
    std::vector<uint32_t> ranks(keys.size());
    for (std::size_t i = 1; i < byKey.size(); ++i)
        ranks[byKey[i]] = ranks[byKey[i - 1]] + (compareKeys(keys[byKey[i - 1]], keys[byKey[i]]) != 0 ? 1 : 0);
    return ranks;
}

long RecordSorter::lastNonBlank(const std::vector<FoldedKey>& keys) const {
    // The list's own answer reads the second value as the first is read
    // (as a number when the first is numeric); only then do the keys differ.
    if (altSortExpr_ && altNumeric_ != numeric_) return sortList_->lastNonBlank(*sortExpr_, altSortExpr_.get());
    for (long i = static_cast<long>(keys.size()) - 1; i >= 0; --i) {
        const FoldedKey& key = keys[static_cast<std::size_t>(i)];
        if (!key.primary.blank || (altSortExpr_ && !key.secondary.blank)) return i;
    }
    return -1;
}

void RecordsList::sortColumn(int column) {
    if (column < 0 || !indexStyle_) return;
    auto sort = indexStyle_->expressionForSort(column);
    if (!sort) return;
    RecordSorter(shared_from_this(), sort, indexStyle_->altExpressionForSort(column)).sort();
    NotificationCenter::defaultCenter().post(notification_names::ColumnOrderChanged, this);
}

}  // namespace kl
