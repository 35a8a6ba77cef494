/*
 * Takes the family links out of the records once and keeps them as plain indices. The constructor
 * numbers people and families first, because a link can be resolved only when both id maps are
 * full; it then reads the families' lines, then the people's, and last works out the parents'
 * other families from the two. A link that leads to no known record becomes -1 as husband or wife
 * and is dropped from the lists, so an index found in a list can be used without a check. The
 * lookups below read the finished tables and change nothing.
 */
#include "charts/RelativesGraph.h"

#include <algorithm>
#include <string_view>

#include "document/GEDCOMModel.h"
#include "model/GEDCOMStructure.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {

RelativesGraph::RelativesGraph(GEDCOMModel& model) {
    const auto individuals = model.recordsOfType("INDI");
    const auto families = model.recordsOfType("FAM");
    people_.reserve(individuals.size());
    families_.reserve(families.size());
    // The links are read from the records' own lines through these maps,
    // which is several times quicker than asking the store for each one.
    std::unordered_map<std::string_view, int> personByID, familyByID;
    // The keys are views, so the ids they point at must stay put until the constructor ends.
    personByID.reserve(individuals.size());
    familyByID.reserve(families.size());
    for (const auto& record : individuals)
        if (auto person = std::dynamic_pointer_cast<INDIRecord>(record)) {
            // Counted from what is stored, not from the position in the record list: a record that
            // fails the cast leaves no gap in the numbers.
            const int index = static_cast<int>(people_.size());
            personIndex_.emplace(person.get(), index);
            // emplace keeps the entry already there, so when two people share an id, links by that
            // id lead to the first.
            personByID.emplace(person->grecordID(), index);
            people_.push_back(Person{person, person->sexChar(), {}, {}, 0, 0});
        }
    for (const auto& record : families)
        if (auto family = std::dynamic_pointer_cast<FAMRecord>(record)) {
            const int index = static_cast<int>(families_.size());
            familyIndex_.emplace(family.get(), index);
            familyByID.emplace(family->grecordID(), index);
            families_.push_back(Family{family, family->grecordID(), -1, -1, {}});
        }
    const auto lookUp = [](const std::unordered_map<std::string_view, int>& map, const std::string& id) {
        const auto found = map.find(id);
        return found == map.end() ? -1 : found->second;
    };
    for (Family& family : families_) {
        // Flags rather than a test for -1: the first HUSB or WIFE line decides even when it leads
        // to nobody, and a later one does not replace it.
        bool husband = false, wife = false;
        for (const auto& link : family.record->structures()) {
            const std::string& tag = link->gtag();
            if (tag == "HUSB" && !husband) {
                husband = true;
                family.husband = lookUp(personByID, std::string(link->contents()));
            } else if (tag == "WIFE" && !wife) {
                wife = true;
                family.wife = lookUp(personByID, std::string(link->contents()));
            } else if (tag == "CHIL") {
                if (const int child = lookUp(personByID, std::string(link->contents())); child >= 0)
                    family.children.push_back(child);
            }
        }
    }
    // Kept apart until everyone's spouse families are read, since a parent may be numbered after
    // the child.
    std::vector<std::vector<int>> own(people_.size());
    for (std::size_t i = 0; i < people_.size(); ++i)
        for (const auto& link : people_[i].record->structures()) {
            const std::string& tag = link->gtag();
            if (tag != "FAMS" && tag != "FAMC") continue;
            const int family = lookUp(familyByID, std::string(link->contents()));
            if (family < 0) continue;
            (tag == "FAMS" ? people_[i].families : own[i]).push_back(family);
        }
    // Own parents' families, then each father's other families, then each
    // mother's, as the individual lists them.
    for (std::size_t i = 0; i < people_.size(); ++i) {
        Person& person = people_[i];
        person.parents = own[i];
        person.own = own[i].size();
        // Born into 3, father's families {3, 5}, mother's {3, 7}: parents becomes {3, 5, 7} with
        // own 1 and father 1, so step(1) is 1 and step(2) is 2.
        for (const bool fathers : {true, false}) {
            for (const int family : own[i]) {
                const int parent = fathers ? families_[static_cast<std::size_t>(family)].husband
                                           : families_[static_cast<std::size_t>(family)].wife;
                if (parent < 0) continue;
                for (const int other : people_[static_cast<std::size_t>(parent)].families)
                    if (other != family) person.parents.push_back(other);
            }
            // Taken between the two passes, while the list ends with the fathers' part.
            if (fathers) person.father = person.parents.size() - person.own;
        }
    }
}

int RelativesGraph::personIndex(const GEDCOMRecord* record) const {
    const auto found = personIndex_.find(record);
    return found == personIndex_.end() ? -1 : found->second;
}

int RelativesGraph::familyIndex(const GEDCOMRecord* record) const {
    const auto found = familyIndex_.find(record);
    return found == familyIndex_.end() ? -1 : found->second;
}

// Searches the first `own` places only, because the same family can stand again further on as a
// parent's other family.
bool RelativesGraph::bornInto(int personIndex, int familyIndex) const {
    const Person& p = person(personIndex);
    const auto ownEnd = p.parents.begin() + static_cast<std::ptrdiff_t>(p.own);
    return std::find(p.parents.begin(), ownEnd, familyIndex) != ownEnd;
}

}  // namespace kl
