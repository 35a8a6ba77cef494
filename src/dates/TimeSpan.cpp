/*
 * Builds a span from two distances given in either order and writes it as text. Equal values
 * collapse into one, and an end out of reach is dropped, with the conjunction recording which side
 * is open. Formatting reads that state back: a second value makes a range, otherwise the
 * conjunction picks the leading word.
 */
#include "dates/TimeSpan.h"

#include "dates/DateCodes.h"

#include <algorithm>

namespace kl {

namespace {

// The same count of days in other units is another value: 30d and 1m are
// both 30 days, and from 1 MARCH reach 31 MARCH and 1 APRIL.
bool sameValue(const ExactTime& a, const ExactTime& b)
{
    if (a.days() != b.days() || a.units().has_value() != b.units().has_value())
        return false;
    if (!a.units())
        return true;
    const ExactTime::Units& x = *a.units();
    const ExactTime::Units& y = *b.units();
    // Years and months compare as one total: 1 year equals 12 months, as 1 * 12 + 0 == 0 * 12 +
    // 12.
    return x.years * 12 + x.months == y.years * 12 + y.months && x.days == y.days;
}

} // namespace

TimeSpan TimeSpan::initWithDays(std::int64_t a, std::int64_t b)
{
    return initWithTimes(ExactTime(a), ExactTime(b));
}

TimeSpan TimeSpan::initWithTimes(const ExactTime& a, const ExactTime& b)
{
    TimeSpan span;
    // On equal day counts a stays first and b second, so 30d and 1m keep the order given.
    const ExactTime& lo = b.days() < a.days() ? b : a;
    const ExactTime& hi = b.days() < a.days() ? a : b;
    if (sameValue(a, b)) {
        span.first_ = a;
    } else if (lo.days() > -kOpenEnd && hi.days() < kOpenEnd) {
        span.first_ = lo;
        span.second_ = hi;
    } else if (lo.days() > -kOpenEnd) {
        // Ends of 100 and 10000000 days keep only 100, written with FROM.
        span.first_ = lo;
        span.conjunction_ = date_codes::kBET;
    } else {
        span.first_ = hi;
        span.conjunction_ = date_codes::kAND;
    }
    return span;
}

std::string TimeSpan::format(int style) const
{
    std::string text;
    if (!second_ && conjunction_ == date_codes::kBET)
        text = "FROM ";
    else if (!second_ && conjunction_ == date_codes::kAND)
        text = "TO ";
    text += first_.format(style);
    if (second_) {
        text += " TO ";
        text += second_->format(style);
    }
    return text;
}

} // namespace kl
