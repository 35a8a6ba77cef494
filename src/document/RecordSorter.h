#pragma once
// RecordSorter: sorts one records list by a primary and an optional
// secondary record-path expression with the shared shell sort. Each
// record's values are evaluated and folded once, before anything moves;
// blank values (empty text, or 0 for numeric expressions) go last in both
// orders. Sorting by the list's current expressions again reverses the
// order.
//
// The shell sort compares small ranks rather than the values themselves:
// records with equal values share a rank and a record that goes later has
// a higher one, so each step answers as a comparison of the values would,
// and equal records end in the same places, at the cost of one integer
// comparison per step.
//
// Ownership: lives for one sort; holds the list and expressions it uses.
// Thread: main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kl {

class GEDCOMRecord;
class KLExpression;
class RecordsList;

class RecordSorter {
public:
    RecordSorter(std::shared_ptr<RecordsList> list, std::shared_ptr<KLExpression> sortExpr,
                 std::shared_ptr<KLExpression> altSortExpr);

    // Raises "WXArrayShellSortError" when there is no memory for the sort.
    void sort();

    // One record's value under one expression, ready to compare: the number
    // of a numeric expression, else the text in folded characters, in UTF-8.
    struct FoldedValue {
        int64_t number = 0;
        std::string folded;
        bool blank = true;
    };
    struct FoldedKey {
        FoldedValue primary;
        FoldedValue secondary;
    };

private:
    FoldedValue valueOf(const KLExpression& expression, bool numeric, const GEDCOMRecord& record) const;
    // Negative when the record of `a` goes before that of `b` in the new order.
    int compareKeys(const FoldedKey& a, const FoldedKey& b) const;
    int compareValues(const FoldedValue& a, const FoldedValue& b, bool numeric) const;
    // Equal keys get equal ranks; a key that goes later a higher one.
    std::vector<uint32_t> ranksOf(const std::vector<FoldedKey>& keys) const;
    long lastNonBlank(const std::vector<FoldedKey>& keys) const;

    std::shared_ptr<RecordsList> sortList_;
    std::shared_ptr<KLExpression> sortExpr_;
    std::shared_ptr<KLExpression> altSortExpr_;
    int32_t newSortOrder_ = -1;
    bool numeric_ = false;
    bool altNumeric_ = false;
};

}  // namespace kl
