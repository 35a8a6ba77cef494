#pragma once
// FamilyPlaces: the person a picker answered with put in a family as its
// husband, wife or child, against the family as it is when the answer
// comes, not as it was when the picker opened.
//
// A picker leaves the other windows, the charts and the clients free to
// change the family while it is up. The family itself makes room for a
// spouse by moving him to the other place, or by detaching whoever holds
// his: right for a drop or a client that names the family as it is, wrong
// for a picker that asked for one place and finds it filled. Every door
// that asks for a husband, wife or child with a picker (the family's
// window, the tree chart's boxes) answers through here, so the place asked
// for is the one filled, or nothing changes.
//
// Values and borrowed records only; the caller holds the undo step.
// Thread: main thread.
#include <memory>
#include <optional>
#include <string>

namespace kl {

class FAMRecord;
class GEDCOMModel;
class INDIRecord;

// What a picker answered: the person chosen, or none when a new-record
// button was used, for a new person of that sex named from the find field.
struct PickedPerson {
    std::shared_ptr<INDIRecord> chosen;
    bool male = true;
    std::string typed;
};

class FamilyPlaces {
public:
    // A spouse's place filled since the picker asking for it opened.
    static constexpr const char* kHasHusband = "The family has a husband already: %@. No one else was attached.";
    static constexpr const char* kHasWife = "The family has a wife already: %@. No one else was attached.";

    // The place ("HUSB" or "WIFE") a picker for a spouse of `role` asks
    // for: the role's own while it is free, else the other one (a second
    // partner of that sex) while it is free; nullopt when both are held.
    static std::optional<std::string> placeFor(const FAMRecord& family, const std::string& role);

    // The pick as the family's spouse in `place`, or as its child with the
    // pedigree code. Refused, with nothing changed and no one made: a pick
    // that holds a place in the family already, in the family's own words;
    // a spouse's place held since (kHasHusband, kHasWife). A new person is
    // made only once the checks pass. nullopt when the pick was attached.
    static std::optional<std::string> attachSpouse(GEDCOMModel& model, FAMRecord& family, const std::string& place,
                                                   const PickedPerson& pick);
    static std::optional<std::string> attachChild(GEDCOMModel& model, FAMRecord& family, const PickedPerson& pick,
                                                  int pedigree);

    // A new individual of that sex, named from the typed text.
    static std::shared_ptr<INDIRecord> newIndividual(GEDCOMModel& model, bool male, const std::string& typed);
};

}  // namespace kl
