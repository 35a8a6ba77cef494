// The individual's birth and death data, ages, life span and the texts
// handed to outside searches. Everything is read from the structures on
// each call: an edit in the browser shows at once without invalidation.
#include <array>

#include "dates/DateBridge.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"
#include "model/wex.h"

namespace kl {

namespace {

// Past this age an individual without a death-type event counts as dead.
constexpr std::int64_t kPresumedDeadYears = 111;

// Looks only at the first event with the tag: if a first BIRT has no DATE, a second BIRT that has
// one is not consulted. A missing event, a missing line and an empty line all give the same empty
// text.
std::string lineOf(const GEDCOMObject& record, std::string_view eventTag, std::string_view tag) {
    auto event = record.firstChildWithTag(eventTag);
    auto line = event ? event->firstChildWithTag(tag) : nullptr;
    return line ? std::string(line->contents()) : std::string();
}

// A missing date has no year; one that does not parse gives "?".
std::string shortYear(const std::string& date) { return date.empty() ? std::string() : yearFromDate(date); }

// The year of the first of the events that has one; `anyEvent` learns
// whether any of them exists at all.
std::string firstYear(const GEDCOMObject& record, std::initializer_list<std::string_view> events, bool* anyEvent) {
    std::string year;
    for (std::string_view tag : events) {
        // An event counts as existing even without a date, which is how lifeSpan tells an undated
        // death from no death at all.
        if (anyEvent && record.firstChildWithTag(tag)) *anyEvent = true;
        // The first year that is not empty wins. A BIRT without a DATE lets the CHR year through,
        // but a BIRT date that does not parse gives "?", which is not empty and so keeps the later
        // events out.
        if (year.empty()) year = shortYear(lineOf(record, tag, "DATE"));
    }
    return year;
}

bool presumedDead(const std::string& birthDate) {
    if (birthDate.empty()) return false;
    SDN earliest = 0;
    SDN latest = 0;
    // A date that gives no range, or no latest day, proves nothing about age, so the person is not
    // presumed dead.
    if (sdnRangeForDate(birthDate, earliest, latest) || latest == 0) return false;
    // The age is counted from the latest possible birth, the youngest the person can be. If the
    // range runs from 120 to 105 years ago, the answer is no. Exactly 111 years is enough for a
    // yes.
    return yearsBetweenSdns(latest, todaySdn()) >= kPresumedDeadYears;
}

// The year shown beside a name: no "?" and no leading mark.
std::string plainYear(const std::string& date) {
    std::string year = shortYear(date);
    if (year == "?") return {};
    // At most one leading mark is taken off: "<1850" gives "1850".
    if (!year.empty() && (year[0] == '<' || year[0] == '>' || year[0] == 'c')) year.erase(0, 1);
    return year;
}

std::string firstNonEmpty(std::initializer_list<std::string> texts) {
    // The candidates are strings that the caller has already worked out, so listing a costly one
    // here costs its work even when an earlier one is chosen.
    for (const auto& text : texts)
        if (!text.empty()) return text;
    return {};
}

std::string lastCommaPart(const std::string& place) {
    // The part after the last comma is taken, so "Boston, Suffolk, Massachusetts" passes on "
    // Massachusetts". A place without a comma is passed whole.
    const std::size_t comma = place.rfind(',');
    return wex::nonWhiteString(comma == std::string::npos ? std::string_view(place)
                                                          : std::string_view(place).substr(comma + 1));
}

std::string placeWithAddress(const GEDCOMRecord& record, std::string_view eventTag) {
    auto event = record.firstChildWithTag(eventTag);
    return event ? GEDCOMRecord::place(*event, true) : std::string();
}

}  // namespace

// ---- dates and places

std::string INDIRecord::birthDate() const { return lineOf(*this, "BIRT", "DATE"); }
std::string INDIRecord::deathDate() const { return lineOf(*this, "DEAT", "DATE"); }
std::string INDIRecord::birthPlace() const { return lineOf(*this, "BIRT", "PLAC"); }
std::string INDIRecord::deathPlace() const { return lineOf(*this, "DEAT", "PLAC"); }

void INDIRecord::setBirthDate(const std::string& date) { setGenericTag("DATE", std::string("BIRT"), date); }
void INDIRecord::setDeathDate(const std::string& date) { setGenericTag("DATE", std::string("DEAT"), date); }
void INDIRecord::setBirthPlace(const std::string& place) { setGenericTag("PLAC", std::string("BIRT"), place); }
void INDIRecord::setDeathPlace(const std::string& place) { setGenericTag("PLAC", std::string("DEAT"), place); }

std::string INDIRecord::birthPlaceWithAddress() const { return placeWithAddress(*this, "BIRT"); }
std::string INDIRecord::deathPlaceWithAddress() const { return placeWithAddress(*this, "DEAT"); }

std::string INDIRecord::birthDateUser() const {
    const std::string date = birthDate();
    return date.empty() ? date : userDisplayDate(date);
}

std::string INDIRecord::deathDateUser() const {
    const std::string date = deathDate();
    return date.empty() ? date : userDisplayDate(date);
}

// Tells three cases apart: no DEAT gives an empty text, a DEAT without a DATE line gives the
// fallback, and a DATE line gives its contents, even when they are empty.
std::string INDIRecord::deathDateUnknown(const std::string& fallback) const {
    auto death = firstChildWithTag("DEAT");
    if (!death) return {};
    auto date = death->firstChildWithTag("DATE");
    return date ? std::string(date->contents()) : fallback;
}

SDN INDIRecord::birthSDN() const { return earliestSdnForDate(birthDate()); }
SDN INDIRecord::birthSDNMax() const { return latestSdnForDate(birthDate()); }
SDN INDIRecord::deathSDN() const { return earliestSdnForDate(deathDate()); }
SDN INDIRecord::deathSDNMax() const { return latestSdnForDate(deathDate()); }

// Answers -1 when the birth date gives no day number, so callers must test for it before using the
// age. The count starts at the earliest possible birth and runs to today, even for a person with a
// death date.
std::int64_t INDIRecord::ageInYears() const {
    const SDN birth = birthSDN();
    return birth == 0 ? -1 : yearsBetweenSdns(birth, todaySdn());
}

// ---- life span and name with years

std::string INDIRecord::lifeSpan() const {
    const std::string birthDateText = birthDate();
    // Baptism and christening stand in for a missing birth year here, but the presumption of death
    // below rests on the BIRT date alone.
    const std::string birth = firstYear(*this, {"BIRT", "BAPM", "CHR"}, nullptr);
    bool deathEvent = false;
    std::string death = firstYear(*this, {"DEAT", "BURI", "CREM"}, &deathEvent);
    // A death, burial or cremation that is recorded without a date shows as "?", as in "1850-?".
    if (deathEvent && death.empty()) death = "?";
    // Applies only when no death-type event exists. A long-past birth gives "1850-?", while a
    // recent one leaves the end open, as in "1980-".
    if (!deathEvent && presumedDead(birthDateText)) death = "?";
    // Without this test a person with neither year would show a lone "-".
    if (birth.empty() && death.empty()) return {};
    return birth + "-" + death;
}

// The brackets and the dash are always written, so a person without years ends in " (-)". Only
// BIRT and DEAT are read, so a burial or baptism year that lifeSpan shows does not appear here.
std::string INDIRecord::ipnName() const {
    return viewName() + " (" + plainYear(birthDate()) + "-" + plainYear(deathDate()) + ")";
}

// ---- detach entries and search texts

std::optional<std::array<std::string, 2>> INDIRecord::nameForEventToDetach(const GEDCOMStructure& structure) const {
    auto services = LibraryServices::current();
    auto name = services->eventName("INDI", structure.gtag());
    // A tag for which the library has no individual event name is left to the base class.
    if (!name) return GEDCOMRecord::nameForEventToDetach(structure);
    return eventDetachEntry(structure, *name);
}

std::string INDIRecord::googleWords() const {
    const std::string place = firstNonEmpty({birthPlace(), deathPlace(), firstPlace().value_or("")});
    std::string date = firstNonEmpty({birthDate(), deathDate()});
    // Kept out of the list above so that it is called only when both birth and death dates are
    // empty.
    if (date.empty()) date = firstDateUnlessChanged();
    // The separating spaces are written even when a part is empty.
    return altViewName() + " " + place + " " + date;
}

std::array<std::string, 4> INDIRecord::searchTerms() const {
    // Place and year are chosen separately, so they can come from different events: with a birth
    // date but no birth place, the result pairs the death place with the birth year.
    std::string place = firstNonEmpty({birthPlace(), deathPlace(), lineOf(*this, "CHR", "PLAC"),
                                       lineOf(*this, "BAPM", "PLAC")});
    if (!place.empty()) place = lastCommaPart(place);
    std::string year = firstNonEmpty({birthDate(), deathDate(), lineOf(*this, "CHR", "DATE"),
                                      lineOf(*this, "BAPM", "DATE")});
    // Only a date that was found goes to searchYear; with none, the year stays empty.
    if (!year.empty()) year = searchYear(year);
    // The order is fixed: given name, surname, place, year. A term that was not found stays as an
    // empty text, so the positions hold.
    return {firstname(), surname(), place, year};
}

std::optional<Value> INDIRecord::familySearchTerms() const {
    Array terms;
    // The loop keeps the temporary array alive until it ends, so its strings can be moved out. The
    // result is always present and has four entries in the order of searchTerms.
    for (auto& term : searchTerms()) terms.push_back(Value(std::move(term)));
    return Value(std::move(terms));
}

}  // namespace kl
