// Keeping a list in its sort: sorted insertion, re-placing an edited record,
// type-ahead and the column sort.
#include <algorithm>
#include <optional>

#include "dates/DateBridge.h"
#include "document/DocumentNotifications.h"
#include "document/KLExpression.h"
#include "document/SortValue.h"
#include "document/RecordsList.h"
#include "document/RecordsListWaiting.h"
#include "document/TextOrder.h"
#include "foundation/Exception.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// The sort of a list made into expressions, with the values of one record.
struct SortContext {
    std::shared_ptr<KLExpression> sort;
    std::shared_ptr<KLExpression> alt;
    bool numeric = false;
    bool altNumeric = false;

    explicit SortContext(const std::vector<std::string>& howSorted) {
        if (howSorted.empty()) return;
        sort = KLExpression::expressionFromString(howSorted[0]);
        numeric = sort->numericExpression();
        if (howSorted.size() > 1) {
            alt = KLExpression::expressionFromString(howSorted[1]);
            altNumeric = alt->numericExpression();
        }
    }
    SortKey keyOf(const GEDCOMRecord& record, GEDCOMModel* model) const {
        SortKey key{SortValue::of(*sort, numeric, record, model), std::nullopt};
        if (alt) key.secondary = SortValue::of(*alt, altNumeric, record, model);
        return key;
    }
};

// Negative when `value` belongs before `other` in the list's order; blanks
// go last in both orders.
int relation(const SortValue& value, const SortValue& other, int32_t sortOrder) {
    const int c = compareSortValues(value, other);
    if (value.blank() || other.blank()) return c;
    return sortOrder == -1 ? c : -c;
}

// Where a typed value stands among `count` sorted records: the first
// record it does not come after (`after(at)`: it comes after record `at`).
// Values that start with the typed text sort after it; in a descending list
// they therefore stand before that place, and the nearest one just before
// it is taken (`startsWith(at)`: record `at` starts with the typed text).
template <class After, class StartsWith>
long nearestSorted(long count, After&& after, StartsWith&& startsWith) {
    long low = 0, high = count;
    while (low < high) {
        const long mid = low + (high - low) / 2;
        if (after(mid))
            low = mid + 1;
        else
            high = mid;
    }
    if (high >= 1 && (high == count || !startsWith(high)) && startsWith(high - 1)) --high;
    return high;
}

int relation(const SortKey& value, const SortKey& other, int32_t sortOrder) {
    const int c = relation(value.primary, other.primary, sortOrder);
    if (c != 0 || !value.secondary || !other.secondary) return c;
    return relation(*value.secondary, *other.secondary, sortOrder);
}

}  // namespace

long RecordsList::lastNonBlank(const KLExpression& sort, const KLExpression* altSort) const {
    settle();
    return lastNonBlankIn(sort, altSort);
}

long RecordsList::lastNonBlankIn(const KLExpression& sort, const KLExpression* altSort) const {
    const bool numeric = sort.numericExpression();
    for (long i = static_cast<long>(order_.size()) - 1; i >= 0; --i) {
        const GEDCOMRecord& r = *order_[static_cast<size_t>(i)];
        if (!SortValue::of(sort, numeric, r, model_).blank()) return i;
        if (altSort && !SortValue::of(*altSort, numeric, r, model_).blank()) return i;
    }
    return -1;
}

namespace {

// A value as sorted insertion compares it: the text it was read as.
std::string insertionText(const SortValue& value) {
    return value.numeric ? std::to_string(value.number) : value.text;
}

bool blankKey(const SortKey& key) { return key.primary.blank() && (!key.secondary || key.secondary->blank()); }

}  // namespace

std::size_t RecordsList::insertLocationForRecord(const GEDCOMRecord& record) const {
    settle();
    const SortContext context(howSorted_);
    if (!context.sort) return order_.size();
    const SortKey key = context.keyOf(record, model_);
    if (blankKey(key)) return order_.size();
    return insertLocationIn(insertionText(key.primary), *context.sort, context.numeric,
                            key.secondary ? std::optional<std::string>(insertionText(*key.secondary)) : std::nullopt,
                            context.alt.get(), context.altNumeric,
                            lastNonBlankIn(*context.sort, context.alt.get()));
}

std::size_t RecordsList::insertLocationForString(const std::string& value, const KLExpression& sort, bool numeric,
                                                 const std::optional<std::string>& altValue,
                                                 const KLExpression* altSort, bool altNumeric) const {
    settle();
    return insertLocationIn(value, sort, numeric, altValue, altSort, altNumeric, lastNonBlankIn(sort, altSort));
}

std::size_t RecordsList::insertLocationIn(const std::string& value, const KLExpression& sort, bool numeric,
                                          const std::optional<std::string>& altValue, const KLExpression* altSort,
                                          bool altNumeric, long last) const {
    if (order_.empty()) return 0;
    SortKey key{SortValue::fromText(value, numeric), std::nullopt};
    if (altSort && altValue) key.secondary = SortValue::fromText(*altValue, altNumeric);
    auto relationTo = [&](size_t i) {
        const GEDCOMRecord& r = *order_[i];
        SortKey other{SortValue::of(sort, numeric, r, model_), std::nullopt};
        if (key.secondary) other.secondary = SortValue::of(*altSort, altNumeric, r, model_);
        return relation(key, other, sortOrder_);
    };
    if (relationTo(0) <= 0) return 0;
    if (last < 0) return 0;
    // After every non-blank record: before the blank tail, which stays last.
    if (relationTo(static_cast<size_t>(last)) >= 0) return static_cast<size_t>(last) + 1;
    // Record 0 is before the value and record `last` after it: find the first
    // record the value belongs before.
    size_t low = 1, high = static_cast<size_t>(last);
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (relationTo(mid) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

void RecordsList::placeSorted(Records records) const {
    if (records.empty()) return;
    const SortContext context(howSorted_);
    if (!context.sort) {
        order_.insert(order_.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
        return;
    }
    // Each record's place in the order as it stands, found as one sorted
    // insertion finds it; records bound for the same place go in their own
    // sorted order, and in the order they came among equals, as one at a
    // time would put them. Then one pass merges them in.
    struct Placing {
        RecordPtr record;
        std::size_t at;
        SortKey key;
    };
    const long last = lastNonBlankIn(*context.sort, context.alt.get());
    std::vector<Placing> placings;
    placings.reserve(records.size());
    for (RecordPtr& record : records) {
        SortKey key = context.keyOf(*record, model_);
        const std::size_t at =
            blankKey(key) ? order_.size()
                          : insertLocationIn(insertionText(key.primary), *context.sort, context.numeric,
                                             key.secondary ? std::optional<std::string>(insertionText(*key.secondary))
                                                           : std::nullopt,
                                             context.alt.get(), context.altNumeric, last);
        placings.push_back({std::move(record), std::min(at, order_.size()), std::move(key)});
    }
    std::stable_sort(placings.begin(), placings.end(), [this](const Placing& a, const Placing& b) {
        if (a.at != b.at) return a.at < b.at;
        return relation(a.key, b.key, sortOrder_) < 0;
    });
    Records merged;
    merged.reserve(order_.size() + placings.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i <= order_.size(); ++i) {
        while (next < placings.size() && placings[next].at == i) merged.push_back(std::move(placings[next++].record));
        if (i < order_.size()) merged.push_back(std::move(order_[i]));
    }
    order_ = std::move(merged);
}

RecordsList::Records RecordsList::takeOutOfPlace(const Waiting& waiting) const {
    Records out;
    const SortContext context(howSorted_);
    if (!context.sort) return out;
    // Each run of edited records against the records around it, which are
    // in their places: a record that still falls between them stays where
    // it is, as an edit's own check would leave it, as long as the run's
    // records that stay are in order among themselves; the others go to
    // their places anew.
    auto edited = [&](std::size_t at) { return waiting.edited.count(order_[at].get()) != 0; };
    std::vector<std::size_t> moved;
    for (std::size_t first = 0; first < order_.size(); ++first) {
        if (!edited(first)) continue;
        std::size_t end = first;
        while (end < order_.size() && edited(end)) ++end;
        std::optional<SortKey> before, after;
        if (first > 0) before = context.keyOf(*order_[first - 1], model_);
        if (end < order_.size()) after = context.keyOf(*order_[end], model_);
        std::vector<std::pair<std::size_t, SortKey>> staying;
        for (std::size_t at = first; at < end; ++at) {
            SortKey key = context.keyOf(*order_[at], model_);
            if ((before && relation(key, *before, sortOrder_) < 0) || (after && relation(key, *after, sortOrder_) > 0))
                moved.push_back(at);
            else
                staying.emplace_back(at, std::move(key));
        }
        for (std::size_t i = 1; i < staying.size(); ++i)
            if (relation(staying[i - 1].second, staying[i].second, sortOrder_) > 0) {
                for (const auto& each : staying) moved.push_back(each.first);
                break;
            }
        first = end;
    }
    if (moved.empty()) return out;
    // In list order, as they came.
    std::sort(moved.begin(), moved.end());
    out.reserve(moved.size());
    for (const std::size_t at : moved) out.push_back(std::move(order_[at]));
    std::erase_if(order_, [](const RecordPtr& record) { return !record; });
    return out;
}

long RecordsList::findSortedTwoKeys(const std::string& primary, const std::string& secondary,
                                    std::string* match) const {
    const SortContext context(howSorted_);
    const SortKey value{SortValue::fromText(primary, false), SortValue::fromText(secondary, false)};
    auto startsWithTyped = [&](long at) {
        const SortKey key = context.keyOf(*order_[static_cast<size_t>(at)], model_);
        return compareCaseless(key.primary.text, primary) == 0 && key.secondary &&
               hasCaselessPrefix(key.secondary->text, secondary);
    };
    const long pos = nearestSorted(
        static_cast<long>(order_.size()),
        [&](long at) { return relation(value, context.keyOf(*order_[static_cast<size_t>(at)], model_), sortOrder_) > 0; },
        startsWithTyped);
    if (pos == static_cast<long>(order_.size()) || !startsWithTyped(pos)) return -1;
    if (match) {
        const SortKey key = context.keyOf(*order_[static_cast<size_t>(pos)], model_);
        *match = key.primary.text + ", " + (key.secondary ? key.secondary->text : std::string());
    }
    return pos;
}

long RecordsList::findSortedString(const std::string& typed, std::string* match) const {
    settle();
    const SortContext context(howSorted_);
    if (!context.sort || order_.empty()) return -1;
    // "Surname, Given names" typed over a list sorted by two texts (the
    // surname, then the given names): the part before the comma is found
    // by the first, the rest by the second. Compared whole with the
    // surname alone, it came after every record of that surname.
    std::string text = typed;
    if (context.alt && !context.numeric && !context.altNumeric && !context.sort->sdnExpression()) {
        const auto comma = typed.find(',');
        const auto rest = comma == std::string::npos ? comma : typed.find_first_not_of(' ', comma + 1);
        if (comma != std::string::npos && comma > 0 && rest != std::string::npos) {
            const long found = findSortedTwoKeys(typed.substr(0, comma), typed.substr(rest), match);
            if (found >= 0) return found;
        } else if (comma != std::string::npos && comma > 0) {
            // "Surname," on its way to the given names stays on the surname.
            text = typed.substr(0, comma);
        }
    }
    if (context.sort->sdnExpression()) text = std::to_string(midSdnForDate(typed));
    const SortValue value = SortValue::fromText(text, context.numeric);
    // A number has no start to match.
    long pos = nearestSorted(
        static_cast<long>(order_.size()),
        [&](long at) {
            const auto& record = *order_[static_cast<size_t>(at)];
            return relation(value, SortValue::of(*context.sort, context.numeric, record, model_), sortOrder_) > 0;
        },
        [&](long at) {
            return !context.numeric &&
                   hasCaselessPrefix(SortValue::of(*context.sort, false, *order_[static_cast<size_t>(at)], model_).text,
                                     text);
        });
    pos = std::min(pos, static_cast<long>(order_.size()) - 1);
    if (context.numeric) return pos;
    if (match) *match = SortValue::of(*context.sort, false, *order_[static_cast<size_t>(pos)], model_).text;
    return pos;
}

void RecordsList::updateRecordState(const Notification& note) {
    const auto* record = dynamic_cast<const GEDCOMRecord*>(static_cast<const GEDCOMObject*>(note.object));
    if (!record) return;
    if (!holds(record)) return;
    // Put back in its place when the order is next read: an edit of many
    // records moves each out of place once, not the list for each.
    if (!howSorted_.empty() && !adding(record)) placeWhenRead(record);
    NotificationCenter::defaultCenter().post(notification_names::ListOrderOrTextChanged, this);
}

}  // namespace kl
