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
#include <string_view>
#include <utility>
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

private:
    // Every record's value under one expression, ready to compare: the
    // numbers of a numeric expression, else the texts in folded characters
    // (UTF-8) in one buffer.
    struct FoldedColumn {
        bool numeric = false;
        std::vector<int64_t> numbers;
        std::string texts;
        std::vector<std::pair<std::size_t, std::size_t>> spans;  // start and length in texts
        std::vector<char> blank;

        // Room for the values of `count` records.
        void resize(std::size_t count);
        // The value of the record at position i of the list.
        void add(uint32_t i, const KLExpression& expression, const GEDCOMRecord& record, RecordsList& list);
        std::string_view text(std::size_t i) const {
            return std::string_view(texts).substr(spans[i].first, spans[i].second);
        }
    };

    // Negative when record a goes before record b in the new order.
    int compareRecords(uint32_t a, uint32_t b) const;
    int compareIn(const FoldedColumn& column, uint32_t a, uint32_t b) const;
    // Equal values get equal ranks; a record that goes later a higher one.
    std::vector<uint32_t> ranks() const;
    long lastNonBlank() const;

    std::shared_ptr<RecordsList> sortList_;
    std::shared_ptr<KLExpression> sortExpr_;
    std::shared_ptr<KLExpression> altSortExpr_;
    int32_t newSortOrder_ = -1;
    FoldedColumn primary_;
    FoldedColumn secondary_;
};

}  // namespace kl
