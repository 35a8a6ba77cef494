#include "dates/TimeSpan.h"

#include "dates/DateCodes.h"

#include <algorithm>

namespace kl {

TimeSpan TimeSpan::initWithDays(std::int64_t a, std::int64_t b)
{
    return initWithTimes(ExactTime(a), ExactTime(b));
}

TimeSpan TimeSpan::initWithTimes(const ExactTime& a, const ExactTime& b)
{
    TimeSpan span;
    const ExactTime& lo = b.days() < a.days() ? b : a;
    const ExactTime& hi = b.days() < a.days() ? a : b;
    if (a.days() == b.days()) {
        span.first_ = a;
    } else if (lo.days() > -kOpenEnd && hi.days() < kOpenEnd) {
        span.first_ = lo;
        span.second_ = hi;
    } else if (lo.days() > -kOpenEnd) {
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
