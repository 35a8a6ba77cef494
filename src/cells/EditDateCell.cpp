/*
 * Moves a date between its stored text and the form the user reads. Showing it goes through
 * userDisplayDate. Committing goes back through validateDateString in endStructureEditing, which
 * stores the result only if it differs from the structure's contents. Convert and copy menu items
 * carry their value inside their title, and cellMenuAction cuts it out again. A conversion is then
 * committed like typed text, so it is validated too.
 */
#include "cells/EditDateCell.h"

#include <cstdint>
#include <limits>

#include "cells/CellPane.h"
#include "cells/LinkHost.h"
#include "dates/DateBridge.h"
#include "foundation/MainThread.h"
#include "model/GEDCOMObject.h"
#include "model/INDIRecord.h"
#include "model/ModelAlerts.h"

namespace kl {

namespace {

std::string replaced(std::string text, const std::string& value) {
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

EditDateCell::EditDateCell(const CellSeed& seed) : EditValueCell(seed, "EditDateCell") {
    showText(userDisplayDate(structureContents()));
}

// Drops calls deferred under this cell's address, which would otherwise run on a destroyed object.
EditDateCell::~EditDateCell() { Dispatcher::current().cancelDeferred(this); }

void EditDateCell::showStructureText(const std::string& contents) {
    const std::string shown = userDisplayDate(contents);
    if (shown != fieldText()) showText(shown);
}

int EditDateCell::endStructureEditing(bool mayRetry) {
    if (!changed()) return EditSet;
    // Cleared before the alert opens, so a second commit arriving meanwhile returns at the test
    // above instead of asking twice.
    setChanged(false);
    const std::string typed = fieldText();
    std::string normalised;
    // An empty field skips validation and leaves normalised empty, which further down clears a
    // stored date.
    if (!typed.empty()) {
        bool valid = false;
        normalised = validateDateString(typed, valid);
        if (!valid) {
            // On failure the returned string is the message for the user, not a date.
            const std::string reason = normalised;
            bool revert = true;
            if (mayRetry) {
                // Raised as the user leaves the field: keys already typed on
                // for the next fields wait for the answer.
                const auto alert = [&] {
                    return ModelAlerts::current()->runAlert(ModelAlerts::Style::Critical, kInvalidDate, reason,
                                                            {kTryAgain, kRevert});
                };
                const int answer = pane() ? pane()->askOverTyping(alert) : alert();
                // No answer yet: the mark goes back on so that the next commit checks the same
                // text again.
                if (answer == CellPane::kAskLater) {
                    setChanged(true);
                    return EditRefused;
                }
                // Answers are button positions: 0 is Try Again, 1 is Revert, and anything but 1
                // keeps the typed text.
                revert = answer == 1;
                if (!revert && pane()) pane()->typedAheadRefused();
            } else {
                ModelAlerts::current()->runAlert(ModelAlerts::Style::Critical, kInvalidDate, reason + kRevertOnClose,
                                                 {kRevert});
            }
            if (!revert) return keepTypedText();
            showText(userDisplayDate(structureContents()));
            return EditSet;
        }
    }
    auto stored = structure();
    // Compared in normalised form, so another spelling of the stored date only redraws the field
    // and makes no undo step.
    if (stored && stored->contents() == normalised) {
        showText(userDisplayDate(normalised));
        return EditSet;
    }
    if (!stored && normalised.empty()) return EditSet;
    showText(userDisplayDate(normalised));
    return storeTyping(normalised, kUndoName);
}

std::vector<EditValueCell::MenuItem> EditDateCell::menuItems() const {
    std::vector<MenuItem> items;
    const std::string date = fieldText();
    SDN earliest = 0, latest = 0;
    if (!sdnRangeForDate(date, earliest, latest)) {
        static const char* const conversions[] = {"Convert to Gregorian -> %@", "Convert to Julian -> %@",
                                                  "Convert to Hebrew -> %@", "Convert to French Republic -> %@"};
        // Calendar numbers 1 to 4 follow the order of the table above, hence the index less one; a
        // calendar without a conversion gets no item.
        for (int calendar = 1; calendar <= 4; ++calendar)
            if (auto converted = convertDateToCalendar(date, calendar))
                items.push_back({replaced(conversions[calendar - 1], *converted), kConvertTag});
        static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
        // A weekday needs a single day, so a date spanning several gets none. Days count from 1
        // for Sunday: 3 picks days[2], "Tuesday".
        if (const int day = dayOfWeekForDate(date); earliest == latest && day >= 1 && day <= 7)
            items.push_back({std::string("Day of the Week -> ") + days[day - 1], 0, false, false});
        if (auto person = std::dynamic_pointer_cast<INDIRecord>(theRecord())) {
            const std::string born = person->birthDate();
            if (!born.empty()) {
                std::int64_t minimum = 0, maximum = 0;
                daySpanBetweenDates(born, date, minimum, maximum);
                // The largest 64-bit value as minimum means no span to show; a span of zero to
                // zero is left out as well.
                if (minimum != std::numeric_limits<std::int64_t>::max() && (minimum != 0 || maximum != 0))
                    items.push_back({replaced("Copy age -> %@", spanTextBetweenSdns(minimum, maximum, 2)), kCopyAgeTag});
            }
        }
        items.push_back({"Open Tempolin with This Date", kTempolinTag, false, true, true});
    }
    for (auto& item : EditValueCell::menuItems()) items.push_back(std::move(item));
    return items;
}

void EditDateCell::cellMenuAction(int tag, const std::string& title) {
    if (tag == kConvertTag || tag == kCopyAgeTag) {
        const auto arrow = title.find("->");
        if (arrow == std::string::npos) {
            beep();
            return;
        }
        // Skips the arrow and the space after it: in "Convert to Julian -> X" the arrow is at 18,
        // so the value starts at 21.
        const std::string value = title.size() > arrow + 3 ? title.substr(arrow + 3) : std::string();
        if (tag == kCopyAgeTag) {
            if (view()) view()->writeStringToPasteboard(value);
            return;
        }
        showText(value);
        // Without this mark endStructureEditing would return at once and the converted date would
        // not be stored.
        setChanged(true);
        endStructureEditing(true);
        return;
    }
    if (tag == kTempolinTag) {
        // Tempolin reads the stored form, whatever the display format.
        bool valid = false;
        const std::string typed = fieldText();
        const std::string normalised = typed.empty() ? typed : validateDateString(typed, valid);
        // When the check fails, normalised holds the error message, so the typed text is passed
        // instead.
        if (pane()) pane()->openTempolin(valid ? normalised : typed);
        return;
    }
    EditValueCell::cellMenuAction(tag, title);
}

}  // namespace kl
