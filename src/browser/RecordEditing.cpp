/*
 * Carries out the detach, sex and marital-status changes on records, mostly by wrapping a record's
 * own method in RecordEditing::undoable so that it becomes one named undo step. DetachEntries
 * turns each detachable line into a pseudo record for a picker and finds the line again from the
 * picked record. For a picked link, orphanedByDetaching comes first, while the link still exists,
 * and its answer can then go to detachItem as the record to delete as well.
 */
#include "browser/RecordEditing.h"

#include "document/GEDCOMModel.h"
#include "document/RecordsListForPanel.h"
#include "foundation/UndoManager.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/EVENTRecord.h"
#include "model/INDIRecord.h"

namespace kl {

namespace {

// For these tags the link's tag is also the type of the record it names, which is why
// orphanedByDetaching can pass the tag to recordWithID as the type.
bool isLinkToRecordOfItsTag(const std::string& tag) {
    return tag == "NOTE" || tag == "OBJE" || tag == "_LOG" || tag == "SOUR";
}

}  // namespace

DetachEntries::DetachEntries(GEDCOMModel* model) : list_(RecordsListForPanel::listWithType("@IEV", model)) {}

void DetachEntries::addDetachLink(const StructureRef& link, const std::optional<LinkName>& name,
                                  const std::optional<std::string>& inEvent, GEDCOMObject* parent) {
    if (!name || !link || !parent) return;
    auto entry = std::make_shared<EVENTRecord>("@EVENT" + std::to_string(list_->count() + 1) + "@", "@IEV");
    entry->addLevel(1, "_TYP", (*name)[0]);
    entry->addLevel(1, "_NAM", (*name)[1]);
    entry->addLevel(1, "_EVT", inEvent ? ".." + *inEvent : std::string("Record"));
    // Keyed by the pseudo record's address, which entryFor compares but does not follow. The entry
    // shares ownership of the parent, so the parent outlives the picker's use of it.
    entries_[entry.get()] = {link, parent->shared_from_this()};
    list_->addRecord(entry);
}

std::optional<DetachEntries::Entry> DetachEntries::entryFor(const GEDCOMRecord* pseudo) const {
    const auto found = entries_.find(pseudo);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<GEDCOMRecord> RecordEditing::orphanedByDetaching(GEDCOMRecord& record, const GEDCOMStructure& item,
                                                                  GEDCOMModel& model) {
    const std::string& tag = item.gtag();
    if (!isLinkToRecordOfItsTag(tag)) return nullptr;
    auto linked = model.recordWithID(item.contents(), tag);
    if (!linked) return nullptr;
    // The item itself is among those found, so a count of 1 means it is the last link from this
    // record; at 2 or more the linked record stays linked after the detach.
    if (record.findAllStructuresWithTag(tag, std::string(item.contents())).size() > 1) return nullptr;
    return linked->isNotLinkedToRecordsBesides(record.grecordID()) ? linked : nullptr;
}

void RecordEditing::detachItem(GEDCOMRecord& record, GEDCOMObject& parent, const StructureRef& item, GEDCOMModel& model,
                               const std::shared_ptr<GEDCOMRecord>& alsoDelete) {
    const std::string& tag = item->gtag();
    // The family does the work when it can be found. A FAMC link to a family the model lacks, or a
    // FAMS link to one that names this person as neither husband nor wife, falls through to the
    // plain removal of the line below.
    if (item->glevel() == 1 && (tag == "FAMS" || tag == "FAMC") && record.isType("INDI")) {
        auto family = std::dynamic_pointer_cast<FAMRecord>(model.recordWithID(item->contents(), "FAM"));
        if (family && tag == "FAMC") {
            family->detachChild(std::static_pointer_cast<INDIRecord>(record.shared_from_this()));
            return;
        }
        if (family && family->husbandID() == record.grecordID()) {
            family->detachSpouse("HUSB");
            return;
        }
        if (family && family->wifeID() == record.grecordID()) {
            family->detachSpouse("WIFE");
            return;
        }
    }
    RecordEditing::undoable(record, kDetachItemAction, [&] {
        // The back-links are cleared while the line is still in place, and the other record is
        // deleted only once the line naming it is gone.
        item->clearCrossLinksTo(record);
        record.removeStructure(item, &parent, nullptr);
        record.setChangeDate();
        if (alsoDelete) model.deleteRecord(alsoDelete);
    });
}

bool RecordEditing::detachFromParent(GEDCOMRecord& record, GEDCOMRecord& parent) {
    const std::string& type = record.recordType();
    const auto links = parent.findAllStructuresWithTag(type, record.grecordID());
    if (links.empty() || !links.front().parent) return false;
    RecordEditing::undoable(record, "Detach Record Link", [&] {
        // Back-links go only with the last link. If the parent holds two links to the record, the
        // first line is removed and the back-link stays for the other.
        if (links.size() == 1) {
            if (type == "_LOG") {
                for (const char* backTag : {"_INDI", "_FAM", "__PLC"}) record.detachCrossRef(backTag, parent.grecordID());
            } else {
                record.detachCrossRefTo(parent.grecordID());
            }
        }
        parent.removeStructure(links.front().structure, links.front().parent.get(), nullptr);
        parent.setChangeDate();
    });
    return true;
}

RecordEditing::SexChange RecordEditing::sexChange(const INDIRecord& person) {
    SexChange change;
    // Without a family as spouse there is nothing to ask, and the empty value makes the change a
    // plain swap.
    if (!person.firstChildWithTag("FAMS")) return change;
    const std::string sex = person.sex();
    if (sex == "M" || sex == "F") {
        change.ask = true;
        change.newSex = sex == "M" ? "female" : "male";
        change.pronoun = sex == "M" ? "he" : "she";
        return change;
    }
    bool women = false;
    bool men = false;
    for (const auto& spouse : person.spouseRecs()) {
        const std::string spouseSex = spouse ? spouse->sex() : std::string();
        women = women || spouseSex == "F";
        men = men || spouseSex == "M";
    }
    // For a person of no known sex the spouses decide: only women give "M", only men give "F".
    // With both, or with none of known sex, value stays empty. A missing spouse record counts as
    // neither.
    if (women != men) change.value = women ? "M" : "F";
    return change;
}

void RecordEditing::changeSex(INDIRecord& person, const std::optional<std::string>& value) {
    RecordEditing::undoable(person, "Changed Sex", [&] { person.changeSex(value); });
}

void RecordEditing::toggleMaritalStatus(FAMRecord& family) {
    RecordEditing::undoable(family, "Changed Marital Status", [&] { family.toggleMaritalStatus(); });
}

void RecordEditing::detachSpouse(FAMRecord& family, const std::string& role) {
    RecordEditing::undoable(family, role == "HUSB" ? "Detach Husband" : "Detach Wife", [&] { family.detachSpouse(role); });
}

void RecordEditing::detachChild(FAMRecord& family, const std::shared_ptr<INDIRecord>& child) {
    RecordEditing::undoable(family, "Detach Child", [&] { family.detachChild(child); });
}

}  // namespace kl
