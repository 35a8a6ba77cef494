// When two families may merge: no two different known husbands or wives,
// and marriage dates within five years where both are known.
#include "model/FAMRecord.h"

#include <algorithm>

#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

bool sameOrUnknown(const std::string& first, const std::string& second) {
    return first.empty() || second.empty() || first == second;
}

}  // namespace

bool FAMRecord::canMergeWith(const GEDCOMRecord& other) {
    const auto* family = dynamic_cast<const FAMRecord*>(&other);
    if (!family) return false;
    if (!sameOrUnknown(husbandID(), family->husbandID()) || !sameOrUnknown(wifeID(), family->wifeID()))
        return false;
    return datesWithinMergeWindow(marriageDate(), family->marriageDate());
}

// Everyone either family names, and everyone naming either: a child's FAMC
// read without its CHIL gives him a place all the same.
std::optional<std::string> FAMRecord::mergeRefusal(GEDCOMRecord& other) {
    if (auto refused = selfLinkRefusal(other)) return refused;
    auto* family = dynamic_cast<FAMRecord*>(&other);
    if (!family) return std::nullopt;
    std::vector<std::shared_ptr<INDIRecord>> people;
    auto add = [&people](const std::shared_ptr<GEDCOMRecord>& record) {
        auto person = std::dynamic_pointer_cast<INDIRecord>(record);
        if (person && std::find(people.begin(), people.end(), person) == people.end()) people.push_back(person);
    };
    for (FAMRecord* each : {this, family}) {
        for (const auto& person : each->members()) add(person);
        if (RecordStore* store = model())
            for (const auto& record : store->recordsNaming(each->grecordID())) add(record);
    }
    for (const auto& person : people)
        if (auto clash = placeClash(*person, placesOf(*person), family->placesOf(*person))) return clash;
    return std::nullopt;
}

std::string FAMRecord::mergeRequirement() const {
    return "To merge families, they must have the same known spouses and have marriage dates (if known) within 5 "
           "years.";
}

bool FAMRecord::removeDuplicateLinksAfterMerge() {
    std::int64_t removed = 0;
    for (const char* tag : {"HUSB", "WIFE", "CHIL"}) removed += removeDuplicateLinks(tag);
    return removed >= contextInfo().toInteger(0);
}

}  // namespace kl
