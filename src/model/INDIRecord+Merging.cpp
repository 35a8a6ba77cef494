// When two individuals may merge: the same primary name (ignoring case
// and the blanks around its slashes),
// the same sex, an unlocked kept record, and birth and death dates within
// five years of each other where both are known.
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "foundation/TextCase.h"

namespace kl {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name as GEDCOM reads it: blanks around the slashes and at the ends
// mean nothing, so "Ann/Lee/" and "Ann /Lee/ " are one name. Case does
// not count either.
std::string primaryNameKey(const GEDCOMRecord& record) {
    auto name = record.firstChildWithTag("NAME");
    if (!name) return {};
    // A copy: the key is built from parts of it.
    const std::string text(name->contents());
    const std::string_view whole(text);
    const std::size_t first = whole.find('/');
    if (first == std::string_view::npos) return textcase::lower(trimBlanks(whole));
    const std::size_t last = whole.rfind('/');
    const std::string_view given = whole.substr(0, first);
    const std::string_view surname = last == first ? whole.substr(first + 1) : whole.substr(first + 1, last - first - 1);
    const std::string_view suffix = last == first ? std::string_view() : whole.substr(last + 1);
    std::string key(trimBlanks(given));
    key.append("/").append(trimBlanks(surname)).append("/").append(trimBlanks(suffix));
    return textcase::lower(key);
}

}  // namespace

bool INDIRecord::canMergeWith(const GEDCOMRecord& other) {
    const auto* person = dynamic_cast<const INDIRecord*>(&other);
    if (!person) return false;
    if (primaryNameKey(*this) != primaryNameKey(other)) return false;
    if (sex() != person->sex() || isLocked()) return false;
    return datesWithinMergeWindow(birthDate(), person->birthDate()) &&
           datesWithinMergeWindow(deathDate(), person->deathDate());
}

std::string INDIRecord::mergeRequirement() const {
    return "To merge individuals, they must have the same name and sex, be unlocked, and have birth and death "
           "dates (if known) within 5 years.";
}

bool INDIRecord::removeDuplicateLinksAfterMerge() {
    std::int64_t removed = 0;
    for (const char* tag : {"FAMC", "FAMS", "ASSO", "ALIA"}) removed += removeDuplicateLinks(tag);
    for (const char* tag : {"ADOP", "BIRT", "CHR", "SLGC"}) removed += removeDuplicateEvents(tag);
    return removed >= contextInfo().toInteger(0);
}

}  // namespace kl
