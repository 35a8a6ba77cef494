/*
 * Turns a span of days into short text such as "2y 2m 10d". ExactTime::format settles the style
 * and takes the sign off. Styles 2 to 4 then go to calendarUnits when the span carries units, else
 * to years or months, which divide the day count by average lengths. The sign is put back last.
 */
#include "dates/ExactTime.h"

#include "dates/DateSettings.h"

namespace kl {

namespace {

using Count = std::int64_t;

// The cast drops the fraction: 800 days are about 2.19 average years, so 2.
Count wholeUnits(Count days, double unit)
{
    return static_cast<Count>(static_cast<double>(days) / unit);
}

// Cut to whole days as well: 2 years are 730.485 days, so 730.
Count unitsAsDays(Count units, double unit)
{
    return static_cast<Count>(static_cast<double>(units) * unit);
}

std::string years(Count n, bool withMonths)
{
    const Count y = wholeUnits(n, ExactTime::kDaysPerYear);
    const Count rest = n - unitsAsDays(y, ExactTime::kDaysPerYear);
    if (!withMonths)
        return std::to_string(y) + "y " + std::to_string(rest) + "d";
    // For 800 days the rest is 70: 2 months take 60 of them, giving "2y 2m 10d".
    const Count m = wholeUnits(rest, ExactTime::kDaysPerMonth);
    const Count d = rest - unitsAsDays(m, ExactTime::kDaysPerMonth);
    return std::to_string(y) + "y " + std::to_string(m) + "m " + std::to_string(d) + "d";
}

// Divides the whole count at once, so 800 days give "26m 9d" although years() leaves 10 days over.
std::string months(Count n)
{
    const Count m = wholeUnits(n, ExactTime::kDaysPerMonth);
    const Count d = n - unitsAsDays(m, ExactTime::kDaysPerMonth);
    return std::to_string(m) + "m " + std::to_string(d) + "d";
}

std::string calendarUnits(const ExactTime::Units& u, int style)
{
    // Twelve or more months carry over: 1 year and 14 months become 2 years and 2 months.
    const Count y = u.years + u.months / 12;
    const Count m = u.months % 12;
    switch (style) {
    case 2: return std::to_string(y) + "y " + std::to_string(m) + "m " + std::to_string(u.days) + "d";
    case 3: {
        // Without a counted remainder, 3 months stand for 91 days.
        const Count rest = u.daysAfterYears ? *u.daysAfterYears : unitsAsDays(m, ExactTime::kDaysPerMonth) + u.days;
        return std::to_string(y) + "y " + std::to_string(rest) + "d";
    }
    default: return std::to_string(y * 12 + m) + "m " + std::to_string(u.days) + "d";
    }
}

} // namespace

std::string ExactTime::format(int style) const
{
    if (style == 0)
        style = DateSettings::current()->spanStyle;
    const bool negative = days_ < 0;
    // Spans are far below the 64-bit limit (open ends start at 10,000,000
    // days), but a negated minimum must not overflow.
    const Count n = negative ? (days_ == INT64_MIN ? INT64_MAX : -days_) : days_;
    std::string body;
    switch (style) {
    case 1: body = std::to_string(n) + "d"; break;
    case 2: body = units_ ? calendarUnits(*units_, 2) : years(n, true); break;
    case 3: body = units_ ? calendarUnits(*units_, 3) : years(n, false); break;
    case 4: body = units_ ? calendarUnits(*units_, 4) : months(n); break;
    // Returns early because this style takes a bare minus, without parentheses.
    case 5: return negative ? "-" + std::to_string(n) : std::to_string(n);
    default: return "unknown time format";
    }
    return negative ? "-(" + body + ")" : body;
}

} // namespace kl
