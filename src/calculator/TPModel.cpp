/*
 * Runs a calculator of dates and time spans on a stack of registers, where text is typed into a
 * and the other operand waits in b. A calculation first reads a's text, which leaves either a date
 * or a span held there beside its display text and labels. It then combines b with a, moves the
 * stack up and puts the answer in a. Editing a drops what it held, so the next command reads the
 * text anew. The enabled flags depend on what a and b hold, so they must be worked out again after
 * either changes.
 */
#include "calculator/TPModel.h"

#include "calculator/DateArithmetic.h"
#include "calculator/SpanArithmetic.h"

#include <algorithm>
#include <utility>

namespace kl {

const std::array<const char*, 4> TPModel::kCalendarTitles = {"Gregorian", "Julian", "Hebrew", "French R."};
const std::array<const char*, 7> TPModel::kDayNames = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: an en dash
// is three bytes but counts as one.
std::size_t characterCount(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

TPModel::TPModel()
{
    // Each title starts as its slot and a colon, such as "0:", so recalling a slot that was not
    // stored to gives empty text.
    for (int slot = 0; slot < kMemorySlots; ++slot)
        memories_.push_back(std::to_string(slot) + ":");
    enableButtons();
}

void TPModel::editText(std::string text)
{
    registers_[kA].text = std::move(text);
    clearCalDOW();
}

bool TPModel::tooLong(const std::string& text) const
{
    return text.size() > kMaxBytes || characterCount(text) > kMaxCharacters;
}

// Clears what a held before checking the length, so text that is too long leaves neither a date
// nor a span behind.
bool TPModel::startReading()
{
    clearCalDOW();
    if (!tooLong(registers_[kA].text))
        return true;
    beep();
    return false;
}

// A value already held is kept and its text is not read again; calendar then has no effect.
// Otherwise the text is tried as a date first, so text that reads both ways is a date.
bool TPModel::parceDateOrTime(int calendar)
{
    Register& a = registers_[kA];
    if (a.date || a.span)
        return true;
    if (!startReading())
        return false;
    FullDate date;
    bool isDate = engine_.parseDate(date, a.text, calendar) == 0;
    // Kept from the text as typed, since the alert below joins it with the span's error when both
    // readings fail.
    const std::string dateError = date.errorText();
    if (!isDate) {
        if (const auto today = CalcEngine::keyDate(a.text)) {
            FullDate todayDate;
            isDate = engine_.parseDate(todayDate, *today, calendar) == 0;
        }
    }
    // The trial dates are discarded; parceDate reads the text again and stores the result in a.
    if (isDate)
        return parceDate(calendar);
    TimeSpan span;
    if (calc::parseTimeSpan(span, a.text) == 0)
        return parceTime(0);
    alert("The entered text is neither a date nor a time.", dateError + " " + span.errorText());
    return false;
}

bool TPModel::parceDate(int calendar)
{
    Register& a = registers_[kA];
    if (!a.date) {
        if (!startReading())
            return false;
        const std::string text = CalcEngine::keyDate(a.text).value_or(a.text);
        FullDate date;
        if (engine_.parseDate(date, text, calendar) != 0) {
            alert("Error interpreting the entered date.", date.errorText());
            return false;
        }
        a.date = std::move(date);
    } else {
        a.calendarLabel.clear();
        a.dayLabel.clear();
    }
    // Becomes 0 when the two dates of a range are on different calendars, and showDate then leaves
    // the calendar label blank.
    int shown = calc::commonCalendar(*a.date);
    if (calendar != 0) {
        if (a.date->convertCalendar(calendar))
            shown = calendar;
        else {
            alert("The calendar conversion could not be completed.",
                  "All or some of the date was out of range for the requested calendar.");
            // Asked again after the failed conversion, so that the label matches the date as it
            // now stands. The date stays held and the method still returns true.
            shown = calc::commonCalendar(*a.date);
        }
    }
    showDate(a, shown);
    enableButtons();
    return true;
}

void TPModel::showDate(Register& a, int calendar)
{
    a.text = engine_.formatDate(*a.date);
    a.calendarLabel = calendar >= 1 && calendar <= 4 ? kCalendarTitles[calendar - 1] : "";
    const int day = a.date->dayOfWeek();
    a.dayLabel = day >= 1 && day <= 7 ? kDayNames[day - 1] : "";
}

bool TPModel::parceTime(int style)
{
    Register& a = registers_[kA];
    if (!a.span) {
        if (!startReading())
            return false;
        TimeSpan span;
        if (calc::parseTimeSpan(span, a.text) != 0) {
            alert("Error interpreting the entered time span.", span.errorText());
            return false;
        }
        a.spanAsMade = std::move(span);
    }
    // Styles are applied to the span as made, not as last shown, so changing from one style to
    // another does not add up losses.
    showSpan(a, *a.spanAsMade, style);
    enableButtons();
    return true;
}

// Keeps two spans: the one made, and the one its displayed text gives when read back. Does not
// clear a date or day label, so a caller replacing a date must do that first.
void TPModel::showSpan(Register& r, TimeSpan made, int style)
{
    const int shown = style == 0 ? engine_.timeDisplayStyle() : style;
    r.text = engine_.formatSpan(made, shown);
    r.span = calc::spanAsShown(made, shown);
    r.spanAsMade = std::move(made);
    // Stores the style asked for, not the one resolved: 0 stays 0 and follows the preference the
    // next time it is used.
    r.spanStyle = style;
    r.calendarLabel = kTimeLabel;
}

void TPModel::clearCalDOW()
{
    Register& a = registers_[kA];
    a.calendarLabel.clear();
    a.dayLabel.clear();
    a.date.reset();
    a.span.reset();
    a.spanAsMade.reset();
    a.spanStyle = 0;
    enableButtons();
}

// Text not yet read counts as neither date nor span, so it rules nothing out.
void TPModel::enableButtons()
{
    const Register& a = registers_[kA];
    const Register& b = registers_[kB];
    enabled_.calendars = a.date.has_value() || !a.span;
    enabled_.spanStyles = !a.date;
    enabled_.sign = !a.date;
    // These two conditions mirror the branches of SumDateTime and DiffDateTime: two dates cannot
    // be added, and a date cannot be subtracted from a span.
    enabled_.sum = (b.date || b.span) && !(a.date && b.date);
    enabled_.difference = b.date.has_value() || (b.span && !a.date);
}

void TPModel::EnterDateTime()
{
    if (!parceDateOrTime(0))
        return;
    Register& a = registers_[kA];
    // Must be taken before clearCalDOW drops the date; it lets the text be read again on the
    // calendar it was shown in.
    const int heldCalendar = a.date ? calc::commonCalendar(*a.date) : 0;
    for (int i = kE; i < kB; ++i)
        registers_[i] = std::move(registers_[i + 1]);
    registers_[kB] = a;
    // A span stays in a as a shows it, the same as b's: its text read
    // again would lose the style the user chose, and a bare number reads
    // as no span at all.
    if (a.span) {
        enableButtons();
        return;
    }
    clearCalDOW();
    parceDate(heldCalendar);
}

void TPModel::RegistersUp()
{
    for (int i = kE; i < kB; ++i)
        registers_[i] = std::move(registers_[i + 1]);
    registers_[kB] = std::move(registers_[kA]);
    // A moved-from optional still counts as holding a value, so a has to be replaced by a fresh
    // register.
    registers_[kA] = Register();
}

// Text in a must read as a date or span before it may move; an empty a moves as it is.
void TPModel::RegistersDown()
{
    if (!registers_[kA].text.empty() && !parceDateOrTime(0))
        return;
    std::rotate(registers_.begin(), registers_.begin() + kA, registers_.end());
    enableButtons();
}

void TPModel::SwapRegisters()
{
    if (!registers_[kA].text.empty() && !parceDateOrTime(0))
        return;
    std::swap(registers_[kA], registers_[kB]);
    enableButtons();
}

void TPModel::ClearRegA()
{
    editText({});
}

void TPModel::EnterRegA(const std::string& text)
{
    editText(text);
    EnterDateTime();
}

void TPModel::badCalculation(const std::string& message)
{
    alert("The date calculation could not be completed.", message);
}

// The span that a text typed into a gives is the one the user asked to
// calculate with, whichever style a then shows it in; a span a held
// already is taken as a shows it.
bool TPModel::readOperandA(std::optional<TimeSpan>& span)
{
    // Has to be noted before the reading below, which fills a.date or a.span. When a turns out to
    // hold a date, span comes back empty, and the callers tell the two cases apart by that.
    const bool typed = !registers_[kA].date && !registers_[kA].span;
    if (!parceDateOrTime(0))
        return false;
    const Register& a = registers_[kA];
    span = typed ? a.spanAsMade : a.span;
    return true;
}

// Computes b minus a. When the calculation fails, the registers do not move.
void TPModel::DiffDateTime()
{
    std::optional<TimeSpan> aSpan;
    if (!readOperandA(aSpan))
        return;
    const Register& a = registers_[kA];
    const Register& b = registers_[kB];
    if (b.date && aSpan) {
        // Works on a copy because addSpan changes the date in place and leaves it unusable when it
        // fails.
        FullDate date = *b.date;
        if (!calc::addSpan(date, *aSpan, -1))
            return badCalculation("The subtracted time gives a date out of range for its calendar or an indeterminate date.");
        insertNewDate(std::move(date));
    } else if (b.date && a.date) {
        auto span = calc::difference(*b.date, *a.date);
        if (!span)
            return badCalculation("Date in register a or b is out of range or time span is indeterminate.");
        insertNewTime(std::move(*span));
    } else if (b.span && aSpan) {
        auto span = calc::spanDifference(*b.span, *aSpan);
        if (!span)
            return badCalculation("Subtracting these time spans gives an indeterminate time span.");
        insertNewTime(std::move(*span));
    } else if (b.span) {
        badCalculation("Can not subtract a date from a time.");
    } else {
        badCalculation("No date or time in register b.");
    }
}

void TPModel::SumDateTime()
{
    std::optional<TimeSpan> aSpan;
    if (!readOperandA(aSpan))
        return;
    const Register& a = registers_[kA];
    const Register& b = registers_[kB];
    const char* outOfRange = "The added time gives a date out of range for its calendar or an indeterminate date.";
    if (b.date && aSpan) {
        FullDate date = *b.date;
        if (!calc::addSpan(date, *aSpan, +1))
            return badCalculation(outOfRange);
        insertNewDate(std::move(date));
    } else if (b.date && a.date) {
        badCalculation("Can not add two dates.");
    } else if (b.span && a.date) {
        // The order does not matter for a sum, so a date in a takes the span from b.
        FullDate date = *a.date;
        if (!calc::addSpan(date, *b.span, +1))
            return badCalculation(outOfRange);
        insertNewDate(std::move(date));
    } else if (b.span && aSpan) {
        auto span = calc::spanSum(*b.span, *aSpan);
        if (!span)
            return badCalculation("Adding these time spans gives an indeterminate time span.");
        insertNewTime(std::move(*span));
    } else {
        badCalculation("No date or time in register b.");
    }
}

void TPModel::insertNewDate(FullDate date)
{
    // Moves the operands up before a is overwritten: what was in a is now in b, and the answer
    // takes its place.
    RegistersUp();
    clearCalDOW();
    Register& a = registers_[kA];
    a.date = std::move(date);
    showDate(a, calc::commonCalendar(*a.date));
    enableButtons();
}

void TPModel::insertNewTime(TimeSpan span)
{
    // Read before RegistersUp empties a. An answer keeps the style of the span in a, while the
    // difference of two dates gets style 0, the preferred one.
    const int style = registers_[kA].span ? registers_[kA].spanStyle : 0;
    RegistersUp();
    clearCalDOW();
    showSpan(registers_[kA], std::move(span), style);
    enableButtons();
}

void TPModel::ChangeTimeSign()
{
    if (!parceTime(0))
        return;
    Register& a = registers_[kA];
    // Negates a copy of the span as made, so nothing lost in display enters the result. The answer
    // replaces a without moving the stack.
    TimeSpan negated = *a.spanAsMade;
    calc::negate(negated);
    showSpan(a, std::move(negated), 0);
    enableButtons();
}

void TPModel::StoreMemory(int slot)
{
    if (slot < 0 || slot >= kMemorySlots)
        return;
    // A date is stored as its text alone and is read again after recall; a span is also kept as a
    // whole register.
    memories_[slot] = std::to_string(slot) + ":" + registers_[kA].text;
    // Recalled, a span is the one shown again, in every form it had, also
    // when its text reads as no span (a bare number of days).
    storedSpans_[slot] = registers_[kA].span ? std::optional(registers_[kA]) : std::nullopt;
}

void TPModel::RecallMemory(int slot)
{
    if (slot < 0 || slot >= kMemorySlots)
        return;
    // The title is "<slot>:<text>"; slots above 9 have two digits.
    const std::string& title = memories_[slot];
    // The first colon ends the slot number, so later ones stay in the text: "12:2y 3m" gives "2y
    // 3m".
    const std::size_t colon = title.find(':');
    editText(colon == std::string::npos ? title : title.substr(colon + 1));
    // Comes after editText, which would otherwise clear the restored span.
    if (storedSpans_[slot]) {
        registers_[kA] = *storedSpans_[slot];
        enableButtons();
    }
}

// Rewrites the text of a date held in a; the other registers keep the text they have.
void TPModel::formatChanged(const std::string& pattern)
{
    engine_.setDisplayFormat(pattern);
    Register& a = registers_[kA];
    if (a.date)
        a.text = engine_.formatDate(*a.date);
}

// Changes the engine's settings without touching the registers, so a new style appears when a span
// is next shown with style 0.
void TPModel::prefsChanged(int century, int monthDayOrder, int timeStyle)
{
    engine_.setAssumedCentury(century);
    engine_.setMonthDayOrder(monthDayOrder);
    engine_.setTimeDisplayStyle(timeStyle);
}

} // namespace kl
