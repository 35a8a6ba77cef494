// Keeping a list in its sort: sorted insertion, re-placing an edited record,
// type-ahead and the column sort.
#include <algorithm>

#include "dates/DateBridge.h"
#include "document/DocumentNotifications.h"
#include "document/KLExpression.h"
#include "document/SortValue.h"
#include "document/RecordsList.h"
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
    const bool numeric = sort.numericExpression();
    for (long i = static_cast<long>(order_.size()) - 1; i >= 0; --i) {
        const GEDCOMRecord& r = *order_[static_cast<size_t>(i)];
        if (!SortValue::of(sort, numeric, r, model_).blank()) return i;
        if (altSort && !SortValue::of(*altSort, numeric, r, model_).blank()) return i;
    }
    return -1;
}

std::size_t RecordsList::insertLocationForRecord(const GEDCOMRecord& record) const {
    const SortContext context(howSorted_);
    if (!context.sort) return order_.size();
    const SortKey key = context.keyOf(record, model_);
    if (key.primary.blank() && (!key.secondary || key.secondary->blank())) return order_.size();
    return insertLocationForString(key.primary.numeric ? std::to_string(key.primary.number) : key.primary.text,
                                   *context.sort, context.numeric,
                                   key.secondary ? std::optional<std::string>(key.secondary->numeric
                                                                                  ? std::to_string(key.secondary->number)
                                                                                  : key.secondary->text)
                                                 : std::nullopt,
                                   context.alt.get(), context.altNumeric);
}

std::size_t RecordsList::insertLocationForString(const std::string& value, const KLExpression& sort, bool numeric,
                                                 const std::optional<std::string>& altValue,
                                                 const KLExpression* altSort, bool altNumeric) const {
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
    const long last = lastNonBlank(sort, altSort);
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
    auto it = std::find_if(order_.begin(), order_.end(), [&note](const RecordPtr& r) {
        return static_cast<const void*>(static_cast<const GEDCOMObject*>(r.get())) == note.object;
    });
    if (it == order_.end()) return;
    const SortContext context(howSorted_);
    if (context.sort) {
        const size_t at = static_cast<size_t>(it - order_.begin());
        const SortKey key = context.keyOf(**it, model_);
        auto relationTo = [&](size_t i) { return relation(key, context.keyOf(*order_[i], model_), sortOrder_); };
        const bool outOfPlace =
            (at + 1 < order_.size() && relationTo(at + 1) > 0) || (at > 0 && relationTo(at - 1) < 0);
        if (outOfPlace) {
            RecordPtr record = *it;
            order_.erase(it);
            insertSorted(record);
        }
    }
    NotificationCenter::defaultCenter().post(notification_names::ListOrderOrTextChanged, this);
}

}  // namespace kl
