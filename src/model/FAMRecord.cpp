// The family's spouse and child links, kept on both sides, and the
// not-married mark.
#include "model/FAMRecord.h"

#include <unordered_set>

#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/RecordScriptHost.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Runs through all lines without stopping at the first match; null when the tag is missing.
// attachChild uses it to keep new children behind the present ones.
StructureRef lastLevelOne(const GEDCOMObject& record, std::string_view tag) {
    StructureRef last;
    for (const auto& child : record.structures())
        if (child->gtag() == tag) last = child;
    return last;
}

// Finds one side of a link by tag and exact record ID. The attach methods use it to avoid a second
// link, the detach methods to find the line to remove.
StructureRef levelOneWith(const GEDCOMObject& record, std::string_view tag, std::string_view contents) {
    for (const auto& child : record.structures())
        if (child->gtag() == tag && child->contents() == contents) return child;
    return nullptr;
}

// Birth and unknown codes give nullptr, and attachChild then writes no PEDI line.
const char* pedigreeText(int pedigree) {
    switch (pedigree) {
        case FAMRecord::PedigreeAdopted: return "Adopted";
        case FAMRecord::PedigreeFoster: return "Foster";
        case FAMRecord::PedigreeSealing: return "Sealing";
        default: return nullptr;
    }
}

}  // namespace

// ---- queries

std::shared_ptr<INDIRecord> FAMRecord::resolve(std::string_view recordID) const {
    // Null for an empty ID, for one that is not found and for a record that is no INDIRecord, so
    // callers need a single test.
    if (recordID.empty()) return nullptr;
    return std::dynamic_pointer_cast<INDIRecord>(linkedRecord(recordID, "INDI"));
}

// Only the first HUSB line counts, and likewise the first WIFE below; the ID and record queries
// build on these two.
StructureRef FAMRecord::husband() const { return firstChildWithTag("HUSB"); }
StructureRef FAMRecord::wife() const { return firstChildWithTag("WIFE"); }

std::string FAMRecord::husbandID() const {
    auto link = husband();
    return link ? std::string(link->contents()) : std::string();
}

std::string FAMRecord::wifeID() const {
    auto link = wife();
    return link ? std::string(link->contents()) : std::string();
}

// Null does not mean that the line is missing: a HUSB line whose ID does not resolve gives null
// too, while husbandID still answers that ID.
std::shared_ptr<INDIRecord> FAMRecord::husbandRecord() const { return resolve(husbandID()); }
std::shared_ptr<INDIRecord> FAMRecord::wifeRecord() const { return resolve(wifeID()); }

// Every ID other than the husband's gets the husband's ID, including one that has no place in the
// family. Callers must know that the person is a spouse here.
std::string FAMRecord::spouseIDFor(const std::string& recordID) const {
    return recordID == husbandID() ? wifeID() : husbandID();
}

std::shared_ptr<INDIRecord> FAMRecord::spouseRecordFor(const std::string& recordID) const {
    return resolve(spouseIDFor(recordID));
}

// Each child once: two lines naming one child that say different things
// (two relations to the father) are one child.
std::vector<std::shared_ptr<INDIRecord>> FAMRecord::children() const {
    std::vector<std::shared_ptr<INDIRecord>> found;
    // Compares record objects rather than IDs. The raw pointers stay valid because `found` holds
    // each record.
    std::unordered_set<const INDIRecord*> met;
    for (const auto& child : structures())
        if (child->gtag() == "CHIL")
            if (auto record = resolve(child->contents()); record && met.insert(record.get()).second)
                found.push_back(record);
    return found;
}

std::vector<std::shared_ptr<INDIRecord>> FAMRecord::members() const {
    std::vector<std::shared_ptr<INDIRecord>> found = children();
    // Both are inserted at the front, so the wife goes first for the husband to end up before her:
    // husband, wife, children.
    for (const auto& spouse : {wifeRecord(), husbandRecord()})
        if (spouse) found.insert(found.begin(), spouse);
    return found;
}

// The presence of the line decides; its contents are not read.
bool FAMRecord::isUnmarried() const { return firstChildWithTag("_UMR") != nullptr; }

bool FAMRecord::canLinkTo(std::string_view type) const {
    for (std::string_view allowed : {"SOUR", "NOTE", "OBJE", "_LOG", "INDI", "SUBM"})
        if (type == allowed) return true;
    return false;
}

bool FAMRecord::isConnected() {
    if (husband() && wife()) return true;
    // Counts lines, whether or not they resolve. A husband and one child make 2 and are connected;
    // a lone husband makes 1 and is not.
    return countChildren("CHIL") + countChildren("HUSB") + countChildren("WIFE") >= 2;
}

// ---- changes

StructureRef FAMRecord::line(int level, std::string tag, std::string contents) {
    return GEDCOMStructure::make(this, level, std::move(tag), std::move(contents));
}

// Returns the refusal text, or nullopt when the link was made. The refusal is asked for before the
// first change, so a refused call leaves both records as they were.
std::optional<std::string> FAMRecord::attachSpouse(const std::shared_ptr<INDIRecord>& individual,
                                                   const std::string& tag) {
    // A null individual or another tag changes nothing and also answers nullopt, so the result
    // alone does not prove that a link was made.
    if (!individual || (tag != "HUSB" && tag != "WIFE")) return std::nullopt;
    if (auto refusal = placeRefusal(*individual, tag)) return refusal;
    const std::string other = tag == "HUSB" ? "WIFE" : "HUSB";
    // A line naming a person the file does not hold is no spouse: the place
    // is free, and the person attached replaces that line.
    const auto heldBySomeone = [this](const std::string& place) {
        auto link = firstChildWithTag(place);
        return link && resolve(link->contents()) != nullptr;
    };
    std::string slot = tag;
    // Asked for HUSB with the husband's place held and the wife's free, the person becomes WIFE
    // and nobody is detached. With both places held, the requested one is cleared and its spouse
    // loses the link.
    if (heldBySomeone(tag) && !heldBySomeone(other)) slot = other;
    detachSpouse(slot);
    // Looked up after the detach, so that a HUSB line just removed cannot serve as the anchor.
    auto anchor = husband();
    addStructure(line(1, slot, individual->grecordID()), this, anchor.get(), true);
    setChangeDate();

    // A FAMS read without its HUSB or WIFE is the link completed now, not
    // a second one.
    if (!levelOneWith(*individual, "FAMS", grecordID())) {
        auto famsAnchor = individual->findAfterStructure({"FAMS", "SEX", "NAME"});
        individual->addStructure(GEDCOMStructure::make(individual.get(), 1, "FAMS", grecordID()), individual.get(),
                                 famsAnchor.get(), false);
        individual->setChangeDate();
    }

    // An individual made just now to be this spouse has nothing but its
    // placeholder name: its window opens to be filled in.
    const std::string name = individual->viewName();
    if (name == "New, Male" || name == "New, Female")
        if (RecordScriptHost* host = model() ? model()->scriptHost() : nullptr)
            host->openRecordBrowser(Value(std::static_pointer_cast<Object>(individual)));
    return std::nullopt;
}

// Removes both sides of the link, the individual's FAMS and then the family's line. Without a line
// of this tag nothing is changed or stamped.
void FAMRecord::detachSpouse(const std::string& tag) {
    auto link = firstChildWithTag(tag);
    if (!link) return;
    // The individual may be gone; the family's own line goes regardless.
    if (auto individual = resolve(link->contents())) {
        if (auto fams = levelOneWith(*individual, "FAMS", grecordID())) {
            individual->removeStructure(fams, individual.get(), nullptr);
            individual->setChangeDate();
        }
    }
    removeStructure(link, this, nullptr);
    setChangeDate();
}

void FAMRecord::detachSpouseByID(const std::string& recordID) {
    // The husband's line is tried first, then the wife's. An ID that matches neither leaves the
    // family unchanged and without a new change date.
    auto link = husbandID() == recordID ? husband() : nullptr;
    if (!link && wifeID() == recordID) link = wife();
    if (!link) return;
    removeStructure(link, this, nullptr);
    setChangeDate();
}

std::optional<std::string> FAMRecord::attachChild(const std::shared_ptr<INDIRecord>& child, int pedigree) {
    if (!child) return std::nullopt;
    if (auto refusal = placeRefusal(*child, "CHIL")) return refusal;
    // The last CHIL line keeps the children in the order they were attached; the family's other
    // lines serve only for the first child.
    auto anchor = lastLevelOne(*this, "CHIL");
    if (!anchor) anchor = findAfterStructure({"MARR", "WIFE", "HUSB"});
    addStructure(line(1, "CHIL", child->grecordID()), this, anchor.get(), true);
    setChangeDate();

    // A FAMC read without its CHIL is the link completed now, not a
    // second one.
    if (levelOneWith(*child, "FAMC", grecordID())) return std::nullopt;
    auto famc = GEDCOMStructure::make(child.get(), 1, "FAMC", grecordID());
    // Added before the line goes into the child, so it arrives complete: code 2 gives a level 2
    // PEDI with "Foster", code 0 gives none.
    if (const char* text = pedigreeText(pedigree)) famc->addLevel(2, "PEDI", text);
    auto famcAnchor = child->findAfterStructure({"FAMC", "FAMS", "SEX", "NAME"});
    child->addStructure(famc, child.get(), famcAnchor.get(), false);
    child->setChangeDate();
    return std::nullopt;
}

// The two sides are looked up independently, so a link held on one side only is removed as well.
// Only a record that lost a line is stamped.
void FAMRecord::detachChild(const std::shared_ptr<INDIRecord>& child) {
    if (!child) return;
    if (auto famc = levelOneWith(*child, "FAMC", grecordID())) {
        child->removeStructure(famc, child.get(), nullptr);
        child->setChangeDate();
    }
    if (auto link = levelOneWith(*this, "CHIL", child->grecordID())) {
        removeStructure(link, this, nullptr);
        setChangeDate();
    }
}

// The two directions are not mirror images: setting the mark also removes the first MARR with all
// it holds, while clearing the mark brings no marriage back.
void FAMRecord::toggleMaritalStatus() {
    if (auto mark = firstChildWithTag("_UMR")) {
        removeStructure(mark, this, nullptr);
    } else {
        auto anchor = findAfterStructure({"WIFE", "HUSB"});
        addStructure(line(1, "_UMR", "Y"), this, anchor.get(), true);
        if (auto marriage = firstChildWithTag("MARR")) removeStructure(marriage, this, nullptr);
    }
    setChangeDate();
}

}  // namespace kl
