#include "index/FamilyPlaces.h"

#include "document/GEDCOMModel.h"
#include "foundation/FormatText.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

std::string local(const char* key) {
    auto library = LibraryServices::current();
    return library ? library->localString(key) : key;
}

// Who holds the place; nullptr while it is free. A line naming someone
// the file lacks holds no place: the one attached takes it.
std::shared_ptr<INDIRecord> holder(const FAMRecord& family, const std::string& place) {
    return place == "WIFE" ? family.wifeRecord() : family.husbandRecord();
}

// Why the family cannot take the pick as its husband or wife now, before
// anyone is made. A pick holding a place in it already gets the family's
// own words, which say more than that the place is taken.
std::optional<std::string> spouseRefusal(const FAMRecord& family, const PickedPerson& pick,
                                         const std::string& place) {
    if (pick.chosen)
        if (auto refused = family.placeRefusal(*pick.chosen, place)) return refused;
    const auto person = holder(family, place);
    if (!person) return std::nullopt;
    return formatText(local(place == "WIFE" ? FamilyPlaces::kHasWife : FamilyPlaces::kHasHusband),
                      {person->altViewName()});
}

std::shared_ptr<INDIRecord> personOf(GEDCOMModel& model, const PickedPerson& pick) {
    return pick.chosen ? pick.chosen : FamilyPlaces::newIndividual(model, pick.male, pick.typed);
}

}  // namespace

std::optional<std::string> FamilyPlaces::placeFor(const FAMRecord& family, const std::string& role) {
    if (role != "HUSB" && role != "WIFE") return std::nullopt;
    for (const std::string& place : {role, std::string(role == "HUSB" ? "WIFE" : "HUSB")})
        if (!holder(family, place)) return place;
    return std::nullopt;
}

std::optional<std::string> FamilyPlaces::attachSpouse(GEDCOMModel& model, FAMRecord& family, const std::string& place,
                                                      const PickedPerson& pick) {
    if (place != "HUSB" && place != "WIFE") return std::nullopt;
    if (auto refused = spouseRefusal(family, pick, place)) return refused;
    auto person = personOf(model, pick);
    return person ? family.attachSpouse(person, place) : std::nullopt;
}

std::optional<std::string> FamilyPlaces::attachChild(GEDCOMModel& model, FAMRecord& family, const PickedPerson& pick,
                                                     int pedigree) {
    // A child attached meanwhile, or a parent as his own child, is the
    // family's own refusal; a new child holds no place to be refused for.
    auto child = personOf(model, pick);
    return child ? family.attachChild(child, pedigree) : std::nullopt;
}

std::shared_ptr<INDIRecord> FamilyPlaces::newIndividual(GEDCOMModel& model, bool male, const std::string& typed) {
    auto person = std::dynamic_pointer_cast<INDIRecord>(model.createNewRecordOfType("INDI", Value(male)));
    if (person && !typed.empty()) person->insertNewUserText(typed);
    return person;
}

}  // namespace kl
