// Text typed over a value of a list keeps the value's type wherever the
// text reads as one, under any locale, and stays text otherwise.
#include <gtest/gtest.h>

#include <locale.h>

#include "foundation/GermanLocale.h"
#include "foundation/TypedText.h"
#include "foundation/ValuePrinter.h"

namespace kl {
namespace {

// The old value picks which type is tried, and the whole text must read as that type: "80px" and "
// 80" stay text, though a strtod-style parse would accept the 80 in both. Twenty nines exceed a
// 64-bit integer, so they become the real 1e20. Over text or an empty value no number is tried.
TEST(TypedText, TextTypedOverAValueKeepsItsTypeWhereItReadsAsOne) {
    const struct {
        const char* name;
        Value was;
        const char* typed;
        Value expected;
    } cases[] = {
        {"a whole number over an integer", Value(64), "80", Value(80)},
        {"a negative one", Value(64), "-3", Value(-3)},
        {"a fraction over an integer", Value(64), "80.5", Value(80.5)},
        {"a number over a real", Value(10.5), "12", Value(12.0)},
        {"words over a number", Value(64), "wide", Value("wide")},
        {"a number and more over a number", Value(64), "80px", Value("80px")},
        {"blanks around a number", Value(64), " 80", Value(" 80")},
        {"nothing over a number", Value(64), "", Value("")},
        {"a number too large for an integer", Value(64), "99999999999999999999", Value(1e20)},
        {"yes over a boolean", Value(false), "YES", Value(true)},
        {"0 over a boolean", Value(true), "0", Value(false)},
        {"a word over a boolean", Value(true), "maybe", Value("maybe")},
        {"a number over text", Value("64"), "80", Value("80")},
        {"a number where there was none", Value(), "80", Value("80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typedLike(c.was, c.typed), c.expected);
    }
}

TEST(TypedText, ANumberReadsTheSameUnderAGermanLocale) {
    locale_t german = test::GermanLocale::get();
    // Passing a null locale to uselocale changes nothing, so without this skip the test would pass
    // without having tried German.
    if (!german) GTEST_SKIP() << "no German locale";
    const locale_t previous = uselocale(german);
    // German writes the decimal mark as a comma, so a parse that followed the locale would stop
    // "12.25" at 12 and take "12,25" as a number.
    const Value typed = typedLike(Value(1.5), "12.25");
    const Value comma = typedLike(Value(1.5), "12,25");
    // The thread's own locale comes back before the checks, so a failing one cannot leave German
    // set for later tests.
    uselocale(previous);
    EXPECT_EQ(typed, Value(12.25));
    EXPECT_EQ(comma, Value("12,25"));
}

}  // namespace
}  // namespace kl
