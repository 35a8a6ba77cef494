// How a script's [first, last] range (counted from 1) becomes a selection
// in a window's focused text, and back.
#include <gtest/gtest.h>

#include "index/DocumentWindowController.h"

namespace kl {
namespace {

struct RangeCase {
    long first;
    long last;
    long location;
    long length;
};

class ScriptSelection : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ScriptSelection, SelectsInsideATenCharacterText) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(DocumentWindowController::selectionFor(c.first, c.last, 10), (std::array<long, 2>{c.location, c.length}))
        << c.first << ", " << c.last;
}

INSTANTIATE_TEST_SUITE_P(Ranges, ScriptSelection,
                         ::testing::Values(RangeCase{1, -1, 0, 10},   // to the end
                                           RangeCase{0, 3, 0, 3},     // first below 1 means 1
                                           RangeCase{2, 4, 1, 3},     //
                                           RangeCase{5, 4, 4, 0},     // an insertion point
                                           RangeCase{6, 2, 2, 3},     // given backwards
                                           RangeCase{4, 40, 3, 7},    // kept inside the text
                                           RangeCase{30, 40, 10, 0}));

TEST(ScriptSelectionRange, CountsFromOne) {
    EXPECT_EQ(DocumentWindowController::rangeOf(0, 3), (std::array<long, 2>{1, 3}));
    EXPECT_EQ(DocumentWindowController::rangeOf(4, 0), (std::array<long, 2>{5, 4}));
}

}  // namespace
}  // namespace kl
