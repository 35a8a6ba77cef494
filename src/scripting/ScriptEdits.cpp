/*
 * Carries out a script's changes to records on the main thread, where each change becomes one undo
 * step. Adding a family link and deleting a record both wrap their work in editOnMainThread, which
 * blocks the calling script thread until the edit has run. For a link, the two records are sorted
 * into a family and a person, the family's own attach operation does the work, and the resulting
 * line is then searched for in the record the script named. Refusals come back as text for the
 * script to report.
 */
#include "scripting/ScriptEdits.h"

#include <algorithm>

#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Only direct lines of the record are searched, and the contents must equal the ID with its "@"
// signs. The first match wins.
StructureRef levelOneLink(const GEDCOMRecord& record, const std::string& tag, const std::string& recordID) {
    for (const auto& line : record.structures())
        if (line->gtag() == tag && line->contents() == recordID) return line;
    return nullptr;
}

}  // namespace

// The tag must already have passed isFamilyLink for this record: it is not checked here, and one
// that no branch names would end at the wife's slot.
StructureRef attachFamilyLink(const std::shared_ptr<GEDCOMRecord>& record, const std::string& tag,
                              const std::string& linked, std::string& refusal) {
    RecordStore* store = record->model();
    if (!store) {
        refusal = "The record is not in a database";
        return nullptr;
    }
    // The record's own type fixes which type the other must have. For an individual with "FAMS"
    // and "F1", the lookup is for "@F1@" among the FAM records, and a wrong type or unknown ID
    // fails at the casts below.
    const bool fromFamily = record->isType("FAM");
    const std::string otherType = fromFamily ? "INDI" : "FAM";
    auto other = store->recordWithID(withSigns(linked), otherType);
    auto family = std::dynamic_pointer_cast<FAMRecord>(fromFamily ? record : other);
    auto person = std::dynamic_pointer_cast<INDIRecord>(fromFamily ? other : record);
    if (!family || !person) {
        refusal = "The " + tag + " link must name " + (fromFamily ? "an individual" : "a family") +
                  " of this database, not '" + linked + "'";
        return nullptr;
    }
    const bool asChild = tag == "CHIL" || tag == "FAMC";
    if (asChild) {
        // A date that looks unlikely is the user's to judge, as the menu's
        // attach lets it through; the family refuses a child attached twice
        // or a parent as its own child.
        if (auto refused = family->attachChild(person, FAMRecord::PedigreeBirth)) {
            refusal = *refused;
            return nullptr;
        }
    } else {
        std::string slot = tag;
        // FAMS does not say which spouse slot is meant, so the sex decides: "F" leads to WIFE and
        // setWifeRec. HUSB and WIFE name the slot themselves and need no known sex.
        if (tag == "FAMS") {
            const std::string sex = person->sex();
            if (sex != "M" && sex != "F") {
                refusal = "The individual has unknown sex and cannot be attached as a spouse.";
                return nullptr;
            }
            slot = sex == "M" ? "HUSB" : "WIFE";
        }
        if (auto refused = slot == "HUSB" ? family->setHusbandRec(Value(person)) : family->setWifeRec(Value(person))) {
            refusal = *refused;
            return nullptr;
        }
    }
    // The attach operations hand back only a refusal, so the new line is looked up afterwards, on
    // the side the script asked to change.
    if (!fromFamily) return levelOneLink(*person, tag, family->grecordID());
    if (asChild) return levelOneLink(*family, tag, person->grecordID());
    // A spouse slot already taken may have sent the individual to the other.
    if (auto line = levelOneLink(*family, "HUSB", person->grecordID())) return line;
    return levelOneLink(*family, "WIFE", person->grecordID());
}

std::string withSigns(const std::string& id) {
    // The length test keeps a lone "@" from counting as both signs. "I1" becomes "@I1@", while
    // "@I1@" stays as it is.
    if (id.size() >= 2 && id.front() == '@' && id.back() == '@') return id;
    return "@" + id + "@";
}

bool isFamilyLink(const GEDCOMObject& node, const std::string& tag) {
    const auto* record = dynamic_cast<const GEDCOMRecord*>(&node);
    // A node whose theRecord() is another object is not the record itself, so its tags are not
    // treated as family links.
    if (!record || record->theRecord() != record) return false;
    if (record->isType("FAM")) return tag == "HUSB" || tag == "WIFE" || tag == "CHIL";
    if (record->isType("INDI")) return tag == "FAMS" || tag == "FAMC";
    return false;
}

StructureRef addFamilyLink(const std::shared_ptr<GEDCOMObject>& node, const std::string& tag, const std::string& linked,
                           std::string& refusal) {
    auto record = std::dynamic_pointer_cast<GEDCOMRecord>(node);
    if (!record) return nullptr;
    StructureRef link;
    editOnMainThread(*node, "Add Structure", [&] { link = attachFamilyLink(record, tag, linked, refusal); });
    // Covers an attach that reported no refusal but left no matching line, so the script still
    // gets a reason.
    if (!link && refusal.empty()) refusal = "The " + tag + " link could not be added";
    return link;
}

void editOnMainThread(const GEDCOMObject& node, const std::string& action, const std::function<void()>& edit) {
    // The lambda captures by reference, which holds only because this call waits for it to finish.
    Dispatcher::current().postAndWait([&] {
        UndoManager* undo = node.undoManager();
        if (!undo) {
            edit();
            return;
        }
        undo->beginUndoGrouping();
        try {
            // The group is closed on both ways out. Left open after an exception, it would take
            // later, unrelated edits into the same undo step.
            edit();
        } catch (...) {
            undo->endUndoGrouping();
            throw;
        }
        undo->setActionName(action);
        undo->endUndoGrouping();
    });
}

std::optional<std::string> deleteRecordForScript(const std::shared_ptr<GEDCOMRecord>& record) {
    std::optional<std::string> refused;
    // Asked and deleted in one turn of the main thread, so that nothing
    // changes the answer in between.
    editOnMainThread(*record, "Delete Record", [&] {
        RecordStore* store = record->model();
        refused = store ? record->canBeDeleted(0) : std::optional<std::string>("it is not in a document");
        if (!refused) store->deleteRecord(record);
    });
    if (refused) return "Error deleting a record - " + *refused;
    return std::nullopt;
}

// Compares addresses, not contents: an equal line elsewhere does not count, nor does a grandchild.
bool isChildOf(const GEDCOMObject& parent, const GEDCOMObject* child) {
    const auto& children = parent.structures();
    return std::any_of(children.begin(), children.end(), [child](const auto& s) { return s.get() == child; });
}

}  // namespace kl
