#include "calculator/DateArithmetic.h"

#include "calculator/SpanArithmetic.h"
#include "dates/Calendars.h"
#include "dates/DateCodes.h"

#include <algorithm>
#include <cstdlib>

namespace kl::calc {

namespace {

using namespace date_codes;

bool thirteenMonths(int calendar)
{
    return calendar == kCalendarHebrew || calendar == kCalendarFrench;
}

// The engine writes calendar 0 as Gregorian but cannot make a date in it.
ExactDate dateFromSdn(SDN sdn, int calendar, bool doubleYear)
{
    ExactDate date = ExactDate::initWithSdn(sdn, calendar == kCalendarUnset ? kCalendarGregorian : calendar, doubleYear);
    date.setCalendar(calendar);
    return date;
}

// ---- Calendar units: whole years, months and days on one calendar.

// Years and months are counted on the Julian calendar for Julian dates and
// on the Gregorian calendar for all others.
int countingCalendar(int calendar)
{
    return calendar == kCalendarJulian ? kCalendarJulian : kCalendarGregorian;
}

// A calendar date with years counted through 0 (1 B.C. is 0).
struct Ymd {
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
};

// Far beyond any date a span can reach (open ends start 10,000,000 days on).
constexpr std::int64_t kYearReach = 100000;

Ymd ymdOf(SDN sdn, int calendar)
{
    int year = 0, month = 0, day = 0;
    sdnToDateInCalendar(calendar, sdn, year, month, day);
    return {year < 0 ? year + 1 : year, month, day};
}

SDN sdnOf(int calendar, std::int64_t year, int month, int day)
{
    if (year > kYearReach || year < -kYearReach)
        return 0;
    return dateInCalendarToSdn(calendar, static_cast<int>(year <= 0 ? year - 1 : year), month, day);
}

int monthDays(int calendar, std::int64_t year, int month)
{
    const SDN first = sdnOf(calendar, year, month, 1);
    const SDN next = month == 12 ? sdnOf(calendar, year + 1, 1, 1) : sdnOf(calendar, year, month + 1, 1);
    return first == 0 || next == 0 ? 30 : static_cast<int>(next - first);
}

// The day `months` calendar months and then `days` days after `sdn`; a day
// past the end of the month reached becomes its last. 0 out of reach.
SDN addUnits(SDN sdn, std::int64_t months, std::int64_t days, int calendar)
{
    const Ymd from = ymdOf(sdn, calendar);
    if (months < -kYearReach * 12 || months > kYearReach * 12)
        return 0;
    const std::int64_t total = from.year * 12 + (from.month - 1) + months;
    const std::int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int month = static_cast<int>(total - year * 12) + 1;
    const SDN first = sdnOf(calendar, year, month, 1);
    if (first == 0)
        return 0;
    return first + std::min(from.day, monthDays(calendar, year, month)) - 1 + days;
}

// From one day to another in whole years, then whole months, then days,
// borrowing the days of the month before the later date's month.
ExactTime calendarSpan(SDN from, SDN to, int calendar)
{
    const bool negative = to < from;
    if (negative)
        std::swap(from, to);
    const Ymd a = ymdOf(from, calendar);
    const Ymd b = ymdOf(to, calendar);
    std::int64_t years = b.year - a.year;
    std::int64_t months = b.month - a.month;
    std::int64_t days = b.day - a.day;
    if (days < 0) {
        --months;
        const int borrowed = b.month == 1 ? monthDays(calendar, b.year - 1, 12) : monthDays(calendar, b.year, b.month - 1);
        // From the 31st, a month of 30 days ends on its 30th.
        days = a.day > borrowed ? b.day : borrowed - a.day + b.day;
    }
    if (months < 0) {
        --years;
        months += 12;
    }
    const SDN anniversary = addUnits(from, years * 12, 0, calendar);
    ExactTime::Units units{years, months, days, {}};
    if (anniversary != 0)
        units.daysAfterYears = to - anniversary;
    const std::int64_t count = to - from;
    return ExactTime(negative ? -count : count, units);
}

// An end of a span as signed months and days, when it has calendar units.
struct Shift {
    std::int64_t months = 0;
    std::int64_t days = 0;
};

std::optional<Shift> shiftOf(const ExactTime& time, int sign)
{
    const auto& units = time.units();
    if (!units)
        return std::nullopt;
    const std::int64_t s = time.negative() ? -sign : sign;
    return Shift{s * (units->years * 12 + units->months), s * units->days};
}

// Moves one calendar date by whole years, months and days, keeping what it
// leaves out: a year stays a year, a month a month. False when the shift
// needs a part the date lacks or the date cannot be moved so.
bool shiftKeepingPrecision(ExactDate& date, const Shift& shift)
{
    const int calendar = date.calendar();
    if (date.sign() < 0 || date.year() < 1 || calendar < kCalendarUnset || calendar > kCalendarFrench)
        return false;
    const bool months = shift.months % 12 != 0;
    if (date.month() == 0) {
        if (months || shift.days != 0)
            return false;
        const std::int64_t year = date.year() + shift.months / 12;
        if (year < 1 || year > kYearReach)
            return false;
        date.setYear(static_cast<int>(year));
        return true;
    }
    // The Hebrew and French years do not all have the same months.
    if (calendar == kCalendarHebrew || calendar == kCalendarFrench)
        return false;
    const int counting = countingCalendar(calendar);
    if (date.day() == 0) {
        if (shift.days != 0)
            return false;
        const std::int64_t total = static_cast<std::int64_t>(date.year()) * 12 + (date.month() - 1) + shift.months;
        const std::int64_t year = total / 12;
        if (total < 12 || year > kYearReach)
            return false;
        date.setYear(static_cast<int>(year));
        date.setMonth(static_cast<int>(total % 12) + 1);
        return true;
    }
    const SDN sdn = sdnOf(counting, date.year(), date.month(), date.day());
    const SDN moved = sdn == 0 ? 0 : addUnits(sdn, shift.months, shift.days, counting);
    if (moved < 1)
        return false;
    const Ymd to = ymdOf(moved, counting);
    if (to.year < 1)
        return false;
    date.setYear(static_cast<int>(to.year));
    date.setMonth(to.month);
    date.setDay(to.day);
    return true;
}

struct Ends {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool lowerOpen = false;
    bool upperOpen = false;
};

// Step 4 to 5 of adding: the new ends of the date, or none when both are
// open or a closed end falls before the first day number. An end of the
// span in calendar units moves its end of the date on the calendar.
std::optional<Ends> shiftedEnds(const FullDate& date, const TimeSpan& span, int sign)
{
    ExactTime lowerTime, upperTime;
    spanEnds(span, lowerTime, upperTime);
    if (sign < 0)
        std::swap(lowerTime, upperTime);
    const std::int64_t lower = sign < 0 ? -lowerTime.days() : lowerTime.days();
    const std::int64_t upper = sign < 0 ? -upperTime.days() : upperTime.days();
    const SDN earliest = sdnBound(date, FullDate::kEarliest);
    const SDN latest = sdnBound(date, FullDate::kLatest);
    if (earliest == 0 || latest == 0)
        return std::nullopt;
    Ends ends;
    ends.lowerOpen = earliest < -9999999 || lower <= kOpenSpanLow;
    ends.upperOpen = upper >= kOpenSpanHigh || latest >= 10000000;
    const int counting = countingCalendar(date.firstDate() ? date.firstDate()->calendar() : 0);
    const auto moved = [&](SDN day, const ExactTime& time, std::int64_t count) -> std::int64_t {
        const auto shift = shiftOf(time, sign);
        return shift ? addUnits(day, shift->months, shift->days, counting) : day + count;
    };
    ends.lower = ends.lowerOpen ? 0 : moved(earliest, lowerTime, lower);
    ends.upper = ends.upperOpen ? 0 : moved(latest, upperTime, upper);
    if (ends.lowerOpen && ends.upperOpen)
        return std::nullopt;
    if ((!ends.lowerOpen && ends.lower < 1) || (!ends.upperOpen && ends.upper < 1))
        return std::nullopt;
    return ends;
}

bool isApproximate(int prefix)
{
    return prefix == kABT || prefix == kEST || prefix == kCAL || prefix == kINT;
}

// The answer put in order, its phrase kept only by an INT date. False when
// a calendar date of it is no day of its calendar: the French Republican
// calendar has none before its first day or after its fourteenth year.
bool finished(FullDate& date)
{
    date.normalizeRange();
    if (date.prefixCode() != kINT)
        date.clearPhrase();
    return sdnBound(date, FullDate::kEarliest) != 0 && sdnBound(date, FullDate::kLatest) != 0;
}

} // namespace

SDN toSdn(const ExactDate& date, int mode)
{
    const int calendar = date.calendar();
    if (calendar < 0 || calendar > kCalendarFrench)
        return 0;
    int day = date.day();
    int month = date.month();
    if (month == 0)
        month = mode == ExactDate::kEarliest ? 1 : (mode == ExactDate::kLatest ? (thirteenMonths(calendar) ? 13 : 12) : 6);
    if (day == 0) {
        const int latest = date.month() != 0 ? date.daysInMonth() : 30;
        day = mode == ExactDate::kEarliest ? 1 : (mode == ExactDate::kLatest ? latest : (latest + 1) / 2);
    }
    const int year = date.sign() < 0 ? -date.year() : date.year();
    return dateInCalendarToSdn(calendar, year, month, day);
}

SDN sdnBound(const FullDate& date, int mode)
{
    const ExactDate* first = date.firstDate();
    const ExactDate* second = date.secondDate();
    const int prefix = date.prefixCode();
    switch (mode) {
    case FullDate::kEarliest: {
        if (prefix == kBEF || (prefix == kTO && !second))
            return kOpenDateLow;
        if (!first)
            return 0;
        const SDN a = toSdn(*first, ExactDate::kEarliest);
        // Only a range has a second date to count.
        const SDN b = second ? toSdn(*second, ExactDate::kEarliest) : a;
        return (a == 0 || b == 0) ? 0 : std::min(a, b);
    }
    case FullDate::kLatest: {
        if (prefix == kAFT || (prefix == kFROM && !second))
            return kOpenDateHigh;
        if (!first)
            return 0;
        const SDN a = toSdn(*first, ExactDate::kLatest);
        const SDN b = second ? toSdn(*second, ExactDate::kLatest) : a;
        return (a == 0 || b == 0) ? 0 : std::max(a, b);
    }
    case FullDate::kMiddle: {
        const SDN earliest = sdnBound(date, FullDate::kEarliest);
        const SDN latest = sdnBound(date, FullDate::kLatest);
        if (earliest == kOpenDateLow)
            return kOpenDateLow;
        if (latest == kOpenDateHigh)
            return kOpenDateHigh;
        return (earliest + latest) / 2;
    }
    default: return 0;
    }
}

int commonCalendar(const FullDate& date)
{
    const ExactDate* first = date.firstDate();
    if (!first)
        return 0;
    const ExactDate* second = date.secondDate();
    return (!second || second->calendar() == first->calendar()) ? first->calendar() : 0;
}

std::optional<TimeSpan> difference(const FullDate& x, const FullDate& y)
{
    const SDN xEarliest = sdnBound(x, FullDate::kEarliest);
    const SDN xLatest = sdnBound(x, FullDate::kLatest);
    const SDN yEarliest = sdnBound(y, FullDate::kEarliest);
    const SDN yLatest = sdnBound(y, FullDate::kLatest);
    if (xEarliest == 0 || xLatest == 0 || yEarliest == 0 || yLatest == 0)
        return std::nullopt;
    const std::int64_t lowest = xEarliest - yLatest;
    const std::int64_t highest = xLatest - yEarliest;
    if (lowest < kOpenSpanLow && highest > kOpenSpanHigh)
        return std::nullopt;
    // Each closed end counts the calendar's years, months and days between
    // the two days that give it.
    const int xCalendar = commonCalendar(x);
    const int counting = countingCalendar(xCalendar == commonCalendar(y) ? xCalendar : 0);
    const auto end = [&](SDN from, SDN to) {
        const std::int64_t count = to - from;
        if (count <= kOpenSpanLow || count >= kOpenSpanHigh || from == kOpenDateLow || from == kOpenDateHigh ||
            to == kOpenDateLow || to == kOpenDateHigh)
            return ExactTime(count);
        return calendarSpan(from, to, counting);
    };
    return TimeSpan::initWithTimes(end(yLatest, xEarliest), end(yEarliest, xLatest));
}

bool addSpan(FullDate& date, const TimeSpan& span, int sign)
{
    const ExactDate* first = date.firstDate();
    if (!first)
        return false;
    const int firstCalendar = first->calendar();
    const bool firstDouble = first->isDoubleYear();
    // A span of whole years and months (and days, for a full date) moves
    // each calendar date of the date and keeps its form: 1800 plus 40y is
    // 1840, ABT 1800 plus 40y ABT 1840.
    if (!span.second() && span.conjunction() == 0) {
        if (const auto shift = shiftOf(span.first(), sign)) {
            ExactDate movedFirst = *first;
            std::optional<ExactDate> movedSecond;
            if (date.secondDate())
                movedSecond = *date.secondDate();
            if (shiftKeepingPrecision(movedFirst, *shift) && (!movedSecond || shiftKeepingPrecision(*movedSecond, *shift))) {
                date.assign(date.prefixCode(), date.conjunctionCode(), movedFirst, movedSecond);
                return finished(date);
            }
        }
    }
    const std::optional<Ends> shifted = shiftedEnds(date, span, sign);
    if (!shifted)
        return false;
    Ends ends = *shifted;
    int prefix = date.prefixCode();
    bool middleWithoutDay = false;
    bool middleWithoutMonth = false;
    if (isApproximate(prefix) && !ends.lowerOpen && !ends.upperOpen) {
        ends.lower = ends.upper = (ends.lower + ends.upper) / 2;
        // The middle is told no finer than the date was: ABT 1800 plus
        // 40y 3m is ABT 1840, not a month of it.
        middleWithoutDay = first->day() == 0;
        middleWithoutMonth = first->month() == 0;
    }
    const ExactDate* second = date.secondDate();
    const int secondCalendar = second ? second->calendar() : firstCalendar;
    const bool secondDouble = second ? second->isDoubleYear() : firstDouble;

    if (!ends.lowerOpen && !ends.upperOpen && ends.lower == ends.upper) {
        if (prefix == kBET || prefix == kFROM)
            prefix = 0;
        ExactDate single = dateFromSdn(ends.lower, firstCalendar, firstDouble);
        if (middleWithoutDay)
            single.setDay(0);
        if (middleWithoutMonth)
            single.setMonth(0);
        date.assign(prefix, 0, single, std::nullopt);
    } else if (!ends.lowerOpen && !ends.upperOpen) {
        int conjunction = date.conjunctionCode();
        if (prefix != kFROM && prefix != kBET) {
            prefix = kBET;
            conjunction = kAND;
        }
        date.assign(prefix, conjunction, dateFromSdn(ends.lower, firstCalendar, firstDouble),
                    dateFromSdn(ends.upper, secondCalendar, secondDouble));
    } else if (!ends.lowerOpen) {
        if (prefix != kFROM)
            prefix = kAFT;
        date.assign(prefix, 0, dateFromSdn(ends.lower, firstCalendar, firstDouble), std::nullopt);
    } else {
        if (prefix != kTO)
            prefix = kBEF;
        date.assign(prefix, 0, dateFromSdn(ends.upper, firstCalendar, firstDouble), std::nullopt);
    }
    return finished(date);
}

} // namespace kl::calc
