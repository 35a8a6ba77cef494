/*
 * Answers questions about dates given as text: display forms, numbers, calendar conversions, day
 * numbers and spans. Most calls parse the text afresh into a ParsedDate, ask its FullDate for the
 * answer and fall back to a value of their own when the parse fails, so a caller must know which
 * fallback its function uses. Nothing parsed is kept between calls. The setters at the end change
 * the shared DateSettings, which later parses pick up.
 */
#include "dates/DateBridge.h"

#include "dates/DateClock.h"
#include "dates/DateCodes.h"
#include "dates/DateSettings.h"
#include "dates/FullDate.h"
#include "dates/TimeSpan.h"
#include "foundation/AsciiText.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kl {

namespace {

// An unset display format shows dates in their stored form rather than as
// empty texts.
DateFormat displayFormat(const DateSettings& settings)
{
    // Just the pattern is replaced; the user's keyword style stays.
    if (settings.display.pattern.empty())
        return {DateFormat::normalized().pattern, settings.display.keywordStyle};
    return settings.display;
}

// One parse of a text with one snapshot of the settings, so that a
// preference changed meanwhile cannot mix into this call.
struct ParsedDate {
    // Declared first so that it is set before the constructor parses with it. The shared pointer
    // keeps this snapshot alive for the formatting that follows.
    std::shared_ptr<const DateSettings> settings = DateSettings::current();
    FullDate date;
    bool valid = false;

    // A parse result of 0 means success; on failure the date still holds the error text.
    explicit ParsedDate(std::string_view text) { valid = date.parse(text, 0, *settings) == 0; }

    DateFormat display() const { return displayFormat(*settings); }
    // Dates "as entered" come out in the normalized form, not as the typed characters, and without
    // the user's keyword style.
    DateFormat userFormat() const
    {
        return settings->showDatesAsEntered ? DateFormat::normalized() : display();
    }
};

// Formats are kept to 100 bytes, never cut inside a UTF-8 sequence.
std::string cutFormat(std::string_view format)
{
    constexpr std::size_t kMax = 100;
    if (format.size() <= kMax)
        return std::string(format);
    std::size_t end = kMax;
    // format[end] is the first byte left out. If it continues a character, the cut moves back to
    // that character's first byte: a two-byte character at bytes 99 and 100 is dropped whole,
    // leaving 99 bytes.
    while (end > 0 && (static_cast<unsigned char>(format[end]) & 0xC0) == 0x80)
        --end;
    return std::string(format.substr(0, end));
}

std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

} // namespace

// The answer is either the normalized date or the error message, and `valid` is what tells them
// apart.
std::string validateDateString(std::string_view text, bool& valid)
{
    ParsedDate parsed(text);
    valid = parsed.valid;
    return valid ? parsed.date.format(DateFormat::normalized()) : parsed.date.errorText();
}

std::string displayDateOrError(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.format(parsed.display()) : parsed.date.errorText();
}

// Unlike displayDateOrError, this hands unreadable text back unchanged, so free text in a date
// field still shows.
std::string userDisplayDate(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.format(parsed.userFormat()) : std::string(text);
}

// The given pattern is used with the user's keyword style; unreadable text comes back as it is.
std::string formatDateWithFormat(std::string_view text, std::string_view pattern)
{
    ParsedDate parsed(text);
    if (!parsed.valid)
        return std::string(text);
    return parsed.date.format({std::string(pattern), parsed.settings->display.keywordStyle});
}

// Five entries for a readable date, in the order prefix, first date, conjunction, second date,
// phrase; a single entry is the error text.
std::vector<std::string> datePartsArray(std::string_view text)
{
    ParsedDate parsed(text);
    if (!parsed.valid)
        return {parsed.date.errorText()};
    const DateFormat format = parsed.display();
    const FullDate& d = parsed.date;
    return {d.prefixText(format), d.firstDateText(format), d.conjunctionText(format), d.secondDateText(format),
            d.phraseText()};
}

namespace {

// "10 JAN" or "JAN 10": a day and a month without a year. Typed into a
// date field the number reads as a two-digit year (January 2010), which
// the field then shows for the user to see; a script asking for the
// numbers has no such look, so the number is the day and the year is
// missing. nullopt for any other text.
std::optional<std::vector<int>> dayAndMonthOnly(std::string_view text)
{
    std::vector<std::string_view> words;
    // The words are views into `text`, so they hold as long as it does. Blanks at the end give an
    // empty word, which is not added.
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && ascii::isSpace(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !ascii::isSpace(text[end]))
            ++end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.size() != 2)
        return std::nullopt;
    // The other word is taken as the day even when neither starts with a digit; the digit test
    // below then refuses it.
    const bool dayFirst = ascii::isDigit(words[0].front());
    const std::string_view day = words[dayFirst ? 0 : 1];
    // More than two digits is a year, so "JAN 2010" goes on to the full parse.
    if (day.size() > 2 || !std::all_of(day.begin(), day.end(), ascii::isDigit))
        return std::nullopt;
    FullDate reader;
    FullDate::Tokens tokens;
    // The whole word must read as one Western month name; months of the other calendars are left
    // to the full parse.
    if (reader.tokenizeWord(words[dayFirst ? 1 : 0], tokens) != 1 || !date_codes::isWesternMonth(tokens.values[0]))
        return std::nullopt;
    // For "7" the tens are 0 and back() is 7; for "10" it is 1 * 10 + 0.
    const int number = (day.size() == 2 ? (day[0] - '0') * 10 : 0) + (day.back() - '0');
    if (number < 1 || number > 31)
        return std::nullopt;
    // The 0 in third place stands for the missing year, which cannot be mistaken for a real one
    // because the Western calendars have no year 0.
    return std::vector<int>{number, tokens.values[0] - date_codes::kWesternMonthBase, 0};
}

}  // namespace

// Day, month and year in the Gregorian calendar: three numbers for one date, six when there is a
// second. Empty when the text is unreadable, has no first date or cannot be converted.
std::vector<int> extractDateNumbers(std::string_view text)
{
    // Has to come before the full parse, which would accept such a text and read the number as a
    // year.
    if (auto numbers = dayAndMonthOnly(text))
        return *numbers;
    ParsedDate parsed(text);
    // The conversion changes the parsed date in place, so the dates are fetched after it.
    if (!parsed.valid || !parsed.date.firstDate() || !parsed.date.convertCalendar(kCalendarGregorian))
        return {};
    std::vector<int> numbers;
    for (const ExactDate* date : {parsed.date.firstDate(), parsed.date.secondDate()}) {
        if (!date)
            continue;
        numbers.push_back(date->day());
        numbers.push_back(date->month());
        // The year is stored without its sign; BC years are answered as negative numbers.
        numbers.push_back(date->sign() < 0 ? -date->year() : date->year());
    }
    return numbers;
}

// nullopt covers both an unreadable text and a date that the asked calendar cannot express.
std::optional<std::string> convertDateToCalendar(std::string_view text, int calendar)
{
    ParsedDate parsed(text);
    if (!parsed.valid || !parsed.date.convertCalendar(calendar))
        return std::nullopt;
    return parsed.date.format(parsed.userFormat());
}

std::string yearFromDate(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.shortText() : "?";
}

int dayOfWeekForDate(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.dayOfWeek() : 0;
}

// As in the other day number functions here, 0 means that there is no valid date.
SDN earliestSdnForDate(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.sdnBound(FullDate::kEarliest) : 0;
}

SDN latestSdnForDate(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.sdnBound(FullDate::kLatest) : 0;
}

SDN midSdnForDate(std::string_view text)
{
    ParsedDate parsed(text);
    return parsed.valid ? parsed.date.sdnBound(FullDate::kMiddleOrFrom) : 0;
}

// A "between" date sorts by the middle of its range, other dates by their earliest day.
SDN sortSdnForDate(std::string_view text)
{
    ParsedDate parsed(text);
    if (!parsed.valid)
        return 0;
    const bool between = parsed.date.prefixCode() == date_codes::kBET;
    return parsed.date.sdnBound(between ? FullDate::kMiddle : FullDate::kEarliest);
}

// The answer is an error message, so nullopt means success. An empty text is no error either, but
// leaves both bounds at 0.
std::optional<std::string> sdnRangeForDate(std::string_view text, SDN& earliest, SDN& latest)
{
    earliest = 0;
    latest = 0;
    if (text.empty())
        return std::nullopt;
    ParsedDate parsed(text);
    if (!parsed.valid)
        return parsed.date.errorText();
    parsed.date.sdnRange(earliest, latest);
    return std::nullopt;
}

std::string dateFromSdnWithFormat(SDN sdn, std::string_view pattern)
{
    if (sdn <= 0)
        return "?";
    // Day numbers are shown as Gregorian dates, whatever calendar they came from.
    return ExactDate::initWithSdn(sdn, kCalendarGregorian, false).format(pattern);
}

std::string dateFromSdn(SDN sdn)
{
    // Passes on the pattern alone; the keyword style has no part in this form.
    return dateFromSdnWithFormat(sdn, displayFormat(*DateSettings::current()).pattern);
}

std::string todayDateString(std::string* time)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateClock::LocalTime now = DateClock::now();
    // Filled in before the checks below, so the caller gets the time even when the date is
    // answered as "?".
    if (time)
        *time = twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
    // Keeps the index into kMonths within its twelve names.
    if (now.month < 1 || now.month > 12)
        return "?";
    const std::string text = std::to_string(now.day) + " " + kMonths[now.month - 1] + " " + std::to_string(now.year);
    FullDate date;
    // Parsed with default settings, because the text built here has a fixed form that the user's
    // day order and century must not touch. The user's keyword style comes in when it is
    // formatted.
    if (date.parse(text, 0, DateSettings{}) != 0)
        return "?";
    return date.format({"%d %M %y", DateSettings::current()->display.keywordStyle});
}

// Goes through the text form, so today's number comes from the same parser as the dates it is
// compared with.
SDN todaySdn()
{
    return earliestSdnForDate(todayDateString());
}

std::int64_t yearsBetweenSdns(SDN first, SDN second)
{
    // The cast drops the fraction towards zero, so half a year gives 0 in either direction.
    return static_cast<std::int64_t>(static_cast<double>(second - first) / ExactTime::kDaysPerYear);
}

std::string spanTextBetweenSdns(std::int64_t minimum, std::int64_t maximum, int style)
{
    return TimeSpan::initWithDays(minimum, maximum).format(style);
}

// Gives the shortest and longest distance in days from the first date to the second. On failure,
// minimum is the largest 64-bit number and maximum says which date was at fault, 1 or 2; callers
// must test minimum before using either.
void daySpanBetweenDates(std::string_view first, std::string_view second, std::int64_t& minimum,
                         std::int64_t& maximum)
{
    constexpr std::int64_t kNoSpan = std::numeric_limits<std::int64_t>::max();
    // A date outside every calendar's range has day number 0; a span
    // measured from it would be nonsense, so it counts as invalid.
    auto bounds = [](std::string_view text, SDN& earliest, SDN& latest) {
        ParsedDate parsed(text);
        if (!parsed.valid)
            return false;
        parsed.date.sdnRange(earliest, latest);
        return earliest != 0 && latest != 0;
    };
    SDN firstEarliest = 0, firstLatest = 0, secondEarliest = 0, secondLatest = 0;
    // The first date is checked first, so when both are unusable the answer names 1.
    if (!bounds(first, firstEarliest, firstLatest)) {
        minimum = kNoSpan;
        maximum = 1;
        return;
    }
    if (!bounds(second, secondEarliest, secondLatest)) {
        minimum = kNoSpan;
        maximum = 2;
        return;
    }
    // Opposite ends are paired to get the extremes. With the first date on days 100 to 110 and the
    // second on 105 to 120, the span runs from -5 to 20; a negative minimum means the second may
    // come before the first.
    minimum = secondEarliest - firstLatest;
    maximum = secondLatest - firstEarliest;
}

void initDateDisplaySettings(std::string_view format, bool dayBeforeMonth, int centuryHundreds, int keywordStyle,
                             bool showAsEntered)
{
    std::string pattern = cutFormat(format);
    // One update sets all five values together, where the setters below change one each.
    DateSettings::update([&](DateSettings& s) {
        // The pattern is moved out of the local string, so this function can supply it just once.
        s.display.pattern = std::move(pattern);
        s.display.keywordStyle = keywordStyle;
        s.dayBeforeMonth = dayBeforeMonth;
        // The century is given in hundreds: 19 is stored as 1900.
        s.twoDigitYearCentury = centuryHundreds * 100;
        s.showDatesAsEntered = showAsEntered;
    });
}

// An empty format is accepted and makes displayFormat fall back to the normalized pattern.
void setDateDisplayFormat(std::string_view format)
{
    std::string pattern = cutFormat(format);
    DateSettings::update([&](DateSettings& s) { s.display.pattern = std::move(pattern); });
}

void setShowDatesAsEntered(bool flag)
{
    DateSettings::update([&](DateSettings& s) { s.showDatesAsEntered = flag; });
}

void setDateOptionFlag(bool dayBeforeMonth)
{
    DateSettings::update([&](DateSettings& s) { s.dayBeforeMonth = dayBeforeMonth; });
}

void setTwoDigitYearCentury(int centuryHundreds)
{
    DateSettings::update([&](DateSettings& s) { s.twoDigitYearCentury = centuryHundreds * 100; });
}

void setDateStyle(int keywordStyle)
{
    DateSettings::update([&](DateSettings& s) { s.display.keywordStyle = keywordStyle; });
}

} // namespace kl
