// The individual's relatives, reached only through its FAMS and FAMC links
// and the families they name. A link whose family or individual is missing
// is skipped; nothing here sorts.
#include <unordered_set>

#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/RecordLinkLists.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Gives null when the record belongs to no store, and also when the ID finds nothing or finds a
// record that is not a family. Callers must test the result before using it.
std::shared_ptr<FAMRecord> familyOf(const GEDCOMRecord& record, const GEDCOMStructure& link) {
    RecordStore* store = record.model();
    if (!store) return nullptr;
    return std::dynamic_pointer_cast<FAMRecord>(store->recordWithID(link.contents(), "FAM"));
}

// The families named by the level-1 links with the tag, in record order,
// each once: two links to one family that say different things (two
// pedigrees) are still one family.
std::vector<std::shared_ptr<FAMRecord>> familiesOf(const GEDCOMRecord& record, std::string_view tag) {
    std::vector<std::shared_ptr<FAMRecord>> families;
    std::unordered_set<const FAMRecord*> met;
    // The set holds plain addresses and decides only whether a family is new. The shared pointers
    // in the vector keep those records alive meanwhile. Links to F1, F2 and F1 again give F1, F2.
    for (const auto& link : record.structures())
        if (link->gtag() == tag)
            if (auto family = familyOf(record, *link); family && met.insert(family.get()).second)
                families.push_back(family);
    return families;
}

}  // namespace

// ---- the browser's lists

void INDIRecord::setUpLinkLists(RecordLinkLists& lists) {
    // Both readers append to the same families list, so the families where the person is a spouse
    // come before those where the person is a child.
    GEDCOMRecord::setUpLinkLists(lists);
    readSpouses(&lists.spouses, &lists.families, &lists.children, nullptr);
    readFather(&lists.fatherOrHusband, &lists.motherOrWife, &lists.families, &lists.siblings);
    readAllTags(lists.places, "PLAC");
}

// A null output pointer means that list is not wanted. The skip argument holds a family back from
// the families list only; its children and spouse are still added.
void INDIRecord::readSpouses(std::vector<std::string>* spouses, std::vector<std::string>* families,
                             std::vector<std::string>* children, const FAMRecord* skip) const {
    for (const auto& family : familiesOf(*this, "FAMS")) {
        if (families && family.get() != skip) families->push_back(family->grecordID());
        if (children) family->readChildren(*children, nullptr, nullptr);
        // A family without a known spouse adds no ID, so the spouses can be fewer than the
        // families and the two lists must not be paired by index.
        const std::string spouseID = family->spouseIDFor(grecordID());
        if (spouses && !spouseID.empty()) spouses->push_back(spouseID);
    }
}

// Goes through every parent family, unlike parentsFAM, which stops at the first link. Parents are
// picked by the family's HUSB and WIFE lines, not by their sex.
void INDIRecord::readFather(std::vector<std::string>* fathers, std::vector<std::string>* mothers,
                            std::vector<std::string>* families, std::vector<std::string>* siblings) const {
    for (const auto& family : familiesOf(*this, "FAMC")) {
        if (families) families->push_back(family->grecordID());
        if (fathers) family->readParent(*fathers, nullptr, "HUSB");
        if (mothers) family->readParent(*mothers, nullptr, "WIFE");
        if (siblings) family->readChildren(*siblings, nullptr, this);
    }
}

// ---- parents

std::shared_ptr<FAMRecord> INDIRecord::parentsFAM() const {
    // Only the first FAMC link counts. If its family cannot be found the result is null, and later
    // links are not tried.
    auto link = firstChildWithTag("FAMC");
    return link ? familyOf(*this, *link) : nullptr;
}

// An answer that is present is never empty: a missing family and a family without either parent
// both give nullopt. Callers may therefore take front() and back() without a size test.
std::optional<std::vector<std::shared_ptr<INDIRecord>>> INDIRecord::parents() const {
    auto family = parentsFAM();
    if (!family) return std::nullopt;
    std::vector<std::shared_ptr<INDIRecord>> found;
    // The husband's place is read first, so with two parents the father stands at index 0 and the
    // mother at index 1.
    if (auto father = family->husbandRecord()) found.push_back(father);
    if (auto mother = family->wifeRecord()) found.push_back(mother);
    if (found.empty()) return std::nullopt;
    return found;
}

// Turns the missing answer into an empty vector for callers that only loop.
std::vector<std::shared_ptr<INDIRecord>> INDIRecord::parentRecs() const { return parents().value_or(
    std::vector<std::shared_ptr<INDIRecord>>{}); }

std::shared_ptr<INDIRecord> INDIRecord::fatherRecord() const {
    auto family = parentsFAM();
    return family ? family->husbandRecord() : nullptr;
}

std::shared_ptr<INDIRecord> INDIRecord::motherRecord() const {
    auto family = parentsFAM();
    return family ? family->wifeRecord() : nullptr;
}

// An absent father becomes empty text instead of a null value; motherRec does the same.
Value INDIRecord::fatherRec() const {
    auto father = fatherRecord();
    return father ? Value(father) : Value("");
}

Value INDIRecord::motherRec() const {
    auto mother = motherRecord();
    return mother ? Value(mother) : Value("");
}

// ---- spouses and children

std::optional<std::vector<std::shared_ptr<FAMRecord>>> INDIRecord::spouses(const FAMRecord* leaveOut) const {
    std::vector<std::shared_ptr<FAMRecord>> found;
    // The loop moves pointers out of a temporary vector that nobody reads afterwards. A null
    // leaveOut matches no family, so all of them are kept.
    for (auto& family : familiesOf(*this, "FAMS"))
        if (family.get() != leaveOut) found.push_back(std::move(family));
    // Nullopt also covers the person whose only family was the one left out.
    if (found.empty()) return std::nullopt;
    return found;
}

std::vector<std::shared_ptr<FAMRecord>> INDIRecord::spouseFamsRecs() const {
    return spouses(nullptr).value_or(std::vector<std::shared_ptr<FAMRecord>>{});
}

// Adds one entry for each family with a spouse record, so a couple joined in two families yields
// the same spouse twice.
std::vector<std::shared_ptr<INDIRecord>> INDIRecord::spouseRecs() const {
    std::vector<std::shared_ptr<INDIRecord>> found;
    for (const auto& family : familiesOf(*this, "FAMS"))
        if (auto other = family->spouseRecordFor(grecordID())) found.push_back(other);
    return found;
}

std::vector<std::shared_ptr<INDIRecord>> INDIRecord::childrenRecs() const {
    std::vector<std::shared_ptr<INDIRecord>> found;
    for (const auto& family : familiesOf(*this, "FAMS")) family->childrenToArray(found);
    return found;
}

// The index counts from 1, and 0 also means the first. It counts FAMS links rather than distinct
// families, so two links to one family take two positions, unlike in familiesOf.
StructureRef INDIRecord::spouseLink(std::string& spouseID, std::size_t index) const {
    std::size_t wanted = index < 2 ? 1 : index;
    for (const auto& link : structures()) {
        // The tag is tested first, so only FAMS links lower the counter. With index 3 it goes 3,
        // 2, 1, 0 and stops at the third such link.
        if (link->gtag() != "FAMS" || --wanted != 0) continue;
        auto family = familyOf(*this, *link);
        // Once the wanted link is reached the search ends: a missing family or spouse gives null
        // instead of moving on to the next link.
        if (!family) return nullptr;
        spouseID = family->spouseIDFor(grecordID());
        return spouseID.empty() ? nullptr : link;
    }
    return nullptr;
}

// The caller's link, if given, is always overwritten, with null when no spouse link was found.
std::shared_ptr<GEDCOMRecord> INDIRecord::spouse(StructureRef* link, std::size_t atIndex) {
    std::string spouseID;
    auto found = spouseLink(spouseID, atIndex);
    if (link) *link = found;
    return found ? linkedRecord(spouseID, "INDI") : nullptr;
}

// ---- all parent families, stepped

std::vector<std::shared_ptr<FAMRecord>> INDIRecord::allParentsStartStep(ParentSteps* steps) const {
    std::vector<std::shared_ptr<FAMRecord>> own;
    std::vector<std::shared_ptr<FAMRecord>> fathers;
    std::vector<std::shared_ptr<FAMRecord>> mothers;
    // Adds the parent's other families. The family being visited is left out, since it already
    // stands in own.
    auto collect = [](std::vector<std::shared_ptr<FAMRecord>>& into, const std::shared_ptr<INDIRecord>& parent,
                      const FAMRecord* family) {
        if (!parent) return;
        if (auto others = parent->spouses(family)) into.insert(into.end(), others->begin(), others->end());
    };
    for (const auto& family : familiesOf(*this, "FAMC")) {
        own.push_back(family);
        collect(fathers, family->husbandRecord(), family.get());
        collect(mothers, family->wifeRecord(), family.get());
    }
    // The sizes must be taken before the inserts below, because own grows into the whole result.
    // One own family, two others of the father and one of the mother give sizes 1 and 2: index 0
    // is own, 1 and 2 are the father's, 3 is the mother's.
    if (steps) *steps = ParentSteps{own.size(), fathers.size()};
    own.insert(own.end(), fathers.begin(), fathers.end());
    own.insert(own.end(), mothers.begin(), mothers.end());
    return own;
}

// Filters by the recorded sex, whichever place the parent holds in the family. A parent found in
// several of the families appears once for each.
std::vector<std::shared_ptr<INDIRecord>> INDIRecord::allParentsWithSex(char16_t sex) const {
    std::vector<std::shared_ptr<INDIRecord>> found;
    for (const auto& family : allParents())
        for (auto parent : {family->husbandRecord(), family->wifeRecord()})
            if (parent && parent->sexChar() == sex) found.push_back(parent);
    return found;
}

}  // namespace kl
