// When two individuals may merge: the same primary name (ignoring case
// and the blanks around its slashes),
// the same sex, an unlocked kept record, and birth and death dates within
// five years of each other where both are known.
#include <algorithm>

#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/MergeCleanup.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

std::string primaryNameKey(const GEDCOMRecord& record) {
    auto name = record.firstChildWithTag("NAME");
    return name ? merge_cleanup::nameKey(name->contents()) : std::string();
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

// Every family either person is in, by its lines or by theirs: the merged
// person holds both persons' places in each.
std::optional<std::string> INDIRecord::mergeRefusal(GEDCOMRecord& other) {
    if (auto refused = selfLinkRefusal(other)) return refused;
    auto* person = dynamic_cast<INDIRecord*>(&other);
    if (!person) return std::nullopt;
    std::vector<std::shared_ptr<FAMRecord>> families;
    auto add = [&families](const std::shared_ptr<GEDCOMRecord>& record) {
        auto family = std::dynamic_pointer_cast<FAMRecord>(record);
        if (family && std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
    };
    for (INDIRecord* each : {this, person}) {
        for (const char* tag : {"FAMS", "FAMC"})
            for (const auto& link : each->findChildren(tag, false)) add(each->linkedRecord(link->contents(), "FAM"));
        if (RecordStore* store = model())
            for (const auto& record : store->recordsNaming(each->grecordID())) add(record);
    }
    for (const auto& family : families)
        if (auto clash = FAMRecord::placeClash(*this, family->placesOf(*this), family->placesOf(*person)))
            return clash;
    return std::nullopt;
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
