// Links between records, kept on both sides: link structures in the record
// that cites, back links (IDs) in the citeable record that is cited.
#include <algorithm>
#include <unordered_set>

#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/MergeCleanup.h"
#include "model/ModelNotifications.h"
#include "model/RecordLinkLists.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Keeps citing lines and back links in step when records are attached, detached, merged or given a
// new ID. Many changes come in two forms: one that registers undo and stamps or announces the
// change, and a silent one for bulk work that at most clears the cached text. Attaching writes the
// line first and then the back link in the cited record. Whole-record operations let the store
// handle the lines naming this record, then follow this record's own lines to mend back links
// elsewhere. Loops that change records run over copied lists or pairs gathered beforehand.
const std::vector<std::string>& noIDs() {
    static const std::vector<std::string> none;
    return none;
}

bool holds(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The tags whose cited records have their back links moved by changeAllLinksFromID.
constexpr const char* kBaseLinkTags[] = {"NOTE", "SOUR", "OBJE"};

}  // namespace

// ---- back links

const std::vector<std::string>& GEDCOMRecord::crossRefIDs() const { return crossRefs_ ? crossRefs_->ids : noIDs(); }

std::vector<std::string> GEDCOMRecord::crossRefsOnTheFly() { return crossRefIDs(); }

// Appends without looking for a duplicate; callers that want each ID once check first, as
// attachCrossRef does.
void GEDCOMRecord::attachCrossRefTo(const std::string& recordID) { insertCrossRef(recordID, crossRefIDs().size()); }

// Undoing a detach puts the ID back where it was, so that the list reads as
// before the change.
void GEDCOMRecord::insertCrossRef(const std::string& recordID, std::size_t at) {
    if (!crossRefs_) crossRefs_ = std::make_unique<CrossRefs>();
    std::vector<std::string>& ids = crossRefs_->ids;
    // The list may have become shorter since the position was noted, so the position is capped: 3
    // in a list of two IDs becomes 2, the end.
    ids.insert(ids.begin() + static_cast<long>(std::min(at, ids.size())), recordID);
    // While the reading set exists it must know every ID in the list, or addCustom_REFTag would
    // add this one again.
    if (crossRefs_->readingKeys) crossRefs_->readingKeys->insert(recordID);
    // The closure holds a reference to the record, so the bare this in it stays valid for as long
    // as the undo entry exists.
    if (UndoManager* um = undoManager())
        um->registerUndo(this, [this, keep = holdRecord(), recordID] { detachCrossRefTo(recordID); });
    postStructuresChanged();
}

bool GEDCOMRecord::detachCrossRefTo(const std::string& recordID) {
    if (!crossRefs_) return false;
    std::vector<std::string>& ids = crossRefs_->ids;
    auto it = std::find(ids.begin(), ids.end(), recordID);
    if (it == ids.end()) return false;
    // The position is taken before the erase, because undo needs it to restore the order.
    const auto at = static_cast<std::size_t>(it - ids.begin());
    if (UndoManager* um = undoManager())
        um->registerUndo(this, [this, keep = holdRecord(), recordID, at] { insertCrossRef(recordID, at); });
    ids.erase(it);
    // attachCrossRefTo can list an ID twice, so the key goes only when no copy is left in the
    // list.
    if (crossRefs_->readingKeys && !holds(ids, recordID)) crossRefs_->readingKeys->erase(recordID);
    // An empty list is given up altogether, reading set included; crossRefIDs then answers the
    // shared empty list. The local reference to the IDs must not be used after this.
    if (ids.empty()) crossRefs_.reset();
    postStructuresChanged();
    return true;
}

void GEDCOMRecord::attachCrossRef(const GEDCOMRecord& record) {
    if (!holds(crossRefIDs(), record.grecordID())) attachCrossRefTo(record.grecordID());
}

void GEDCOMRecord::addCustom_REFTag(const std::string& recordID, int mode) {
    // Modes 1, 2 and 4 take the bulk path, which registers no undo and posts no news. Any other
    // mode is an ordinary attach with both.
    if (mode != 1 && mode != 2 && mode != 4) {
        if (!holds(crossRefIDs(), recordID)) attachCrossRefTo(recordID);
        return;
    }
    // Reading gathers links in bulk: a set keeps the lookup constant time,
    // and the vector keeps the order in which the links were met.
    if (!crossRefs_) crossRefs_ = std::make_unique<CrossRefs>();
    auto& keys = crossRefs_->readingKeys;
    // The set starts from the IDs already listed, so links made before the bulk run are not added
    // again.
    if (!keys) keys = std::make_unique<std::unordered_set<std::string>>(crossRefs_->ids.begin(), crossRefs_->ids.end());
    // Insertion reports whether the ID was new: A, B, A leaves A, B in the list.
    if (keys->insert(recordID).second) crossRefs_->ids.push_back(recordID);
}

// Ends the bulk phase by freeing the lookup set; the list itself stays. A later bulk add builds
// the set afresh.
void GEDCOMRecord::convert_REFToArray() {
    if (crossRefs_) crossRefs_->readingKeys.reset();
}

// Built from the detach and attach steps, so each registers its own undo. The new ID goes to the
// end, and if it is already listed just the old one leaves.
void GEDCOMRecord::changeCrossRefUndoTo(const std::string& oldID, const std::string& newID) {
    detachCrossRefTo(oldID);
    if (!holds(crossRefIDs(), newID)) attachCrossRefTo(newID);
}

// The silent counterpart of changeCrossRefUndoTo: no undo, no notification. A record without back
// links stays without, even though a new ID is given.
void GEDCOMRecord::changeCrossRefTo(const std::string& oldID, const std::string& newID) {
    if (!crossRefs_) return;
    std::vector<std::string>& ids = crossRefs_->ids;
    auto it = std::find(ids.begin(), ids.end(), oldID);
    if (it != ids.end()) ids.erase(it);
    // A record that cites this one twice asks twice; the list keeps each
    // ID once.
    if (!holds(ids, newID)) ids.push_back(newID);
    // The set has to follow the list, or a later bulk add would take the old ID for present and
    // the new one for missing.
    if (auto& keys = crossRefs_->readingKeys) {
        keys->erase(oldID);
        keys->insert(newID);
    }
}

// Removes the citing lines in the records listed here; it takes no ID out of this record's own
// list.
void GEDCOMRecord::detachCrossRefsFrom(const std::string& tag) {
    for (const std::string& id : std::vector<std::string>(crossRefIDs()))
        if (auto record = linkedRecord(id, "")) record->detachCrossRef(tag, grecordID());
}

// ---- link structures

void GEDCOMRecord::attachLink(const GEDCOMRecord& record, const std::string& linkTag) {
    // The new line goes after the last one with the same tag, so links of a kind stay together;
    // the first of its kind goes after the record's last line.
    auto sameTag = findChildren(linkTag, false);
    auto anchor = sameTag.empty() ? lastStructure() : sameTag.back();
    addStructure(newLine(1, linkTag, record.grecordID()), this, anchor.get(), true);
    setChangeDate();
}

void GEDCOMRecord::attachRefedLink(const std::shared_ptr<GEDCOMRecord>& record, const std::string& linkTag) {
    if (!record) return;
    attachLink(*record, linkTag);
    // attachCrossRef skips an ID already listed, so two lines citing the same record share one
    // back link.
    record->attachCrossRef(*this);
}

bool GEDCOMRecord::detachCrossRef(const std::string& tag, const std::string& recordID) {
    bool removed = false;
    // The pairs are gathered before the first removal, so taking lines out cannot disturb the
    // search.
    for (const auto& pair : findAllStructuresWithTag(tag, recordID)) {
        removeStructure(pair.structure, pair.parent.get(), nullptr);
        setChangeDate();
        removed = true;
    }
    return removed;
}

void GEDCOMRecord::changeCrossRefUndo(const std::string& tag, const std::string& oldID, const std::string& newID) {
    auto pairs = findAllStructuresWithTag(tag, oldID);
    if (pairs.empty()) return;
    // Repointing may also remove lines that would become duplicates, so the pairs should not be
    // taken as still in the tree afterwards.
    repointLines(pairs, newID, true);
    setChangeDate();
}

// The silent form changes the text of the lines in place: no duplicates are folded, no undo is
// registered and no change date is set.
void GEDCOMRecord::changeCrossRef(const std::string& tag, const std::string& oldID, const std::string& newID) {
    for (const auto& pair : findAllStructuresWithTag(tag, oldID)) pair.structure->changeContents(newID);
    clearGEDCOMCacheNoUndo();
}

void GEDCOMRecord::changeCrossRefsFrom(const std::string& tag, const std::string& oldID, const std::string& newID,
                                       bool withUndo) {
    // A copy is walked, so a change to the back links during the loop cannot invalidate it. IDs
    // that lead to no record are passed over.
    for (const std::string& id : std::vector<std::string>(crossRefIDs())) {
        auto record = linkedRecord(id, "");
        if (!record) continue;
        if (withUndo)
            record->changeCrossRefUndo(tag, oldID, newID);
        else
            record->changeCrossRef(tag, oldID, newID);
    }
}

// ---- lines naming a record

bool GEDCOMRecord::isFamilyLinkTag(std::string_view tag) {
    return tag == "FAMS" || tag == "FAMC" || tag == "HUSB" || tag == "WIFE" || tag == "CHIL";
}

bool GEDCOMRecord::namesRecord(std::string_view recordID) {
    bool found = false;
    walkHeld([&](const StructureRef& line) {
        // The whole contents must equal the ID, and the record's own level 0 line does not count.
        // The walk stops at the first match, so found keeps its value.
        found = line->glevel() >= 1 && line->contents() == recordID;
        return found ? WalkStep::Stop : WalkStep::Continue;
    });
    return found;
}

bool GEDCOMRecord::detachLinesNaming(const std::string& recordID) {
    bool removed = false;
    // A line below one removed just now went with it: removing it again
    // does nothing.
    for (const auto& pair : findAllStructuresNaming(recordID)) {
        removeStructure(pair.structure, pair.parent.get(), nullptr);
        removed = true;
    }
    // One stamp covers all the removals, and a record that lost nothing keeps its change date.
    if (removed) setChangeDate();
    return removed;
}

void GEDCOMRecord::changeLinesNaming(const std::string& oldID, const std::string& newID, bool withUndo) {
    const auto pairs = findAllStructuresNaming(oldID);
    if (pairs.empty()) return;
    // A record never links to itself (a drop refuses it): an association
    // with the record merged in goes with it.
    if (newID == grecordID())
        for (const auto& [line, parent] : pairs) removeStructure(line, parent.get(), nullptr);
    else
        repointLines(pairs, newID, withUndo);
    // With undo this counts as an edit and is stamped; without it, the cached text alone is
    // dropped so that it is built again from the changed lines.
    if (withUndo)
        setChangeDate();
    else
        clearGEDCOMCacheNoUndo();
}

// Each line is compared only with lines that named the new ID before: two
// lines that both named the old one differed already, and stay as they
// were. Then a line, or a line holding it, that has come to say the same as
// a sibling goes.
void GEDCOMRecord::repointLines(const std::vector<StructureAndParent>& pairs, const std::string& newID,
                                bool withUndo) {
    // Holds every line about to change, so that none of them is taken for one that named the new
    // ID before. With two lines on I1 and one on I2, moving I1 to I2 compares each of the two with
    // the I2 line, not with each other.
    std::unordered_set<const GEDCOMObject*> moving;
    for (const auto& pair : pairs) moving.insert(pair.structure.get());
    std::vector<GEDCOMObject*> changed;
    for (const auto& [line, parent] : pairs) {
        // Gathered anew for each line, because an earlier pass may have removed or altered
        // siblings.
        StructureList named;
        for (const auto& sibling : parent->structures())
            if (!moving.contains(sibling.get())) named.push_back(sibling);
        // Same and Taken mean the line is no longer needed and goes. Apart records a conflict but
        // still repoints the line, as None does, so no link is lost.
        switch (merge_cleanup::foldLink(*this, named, *line, newID)) {
            case merge_cleanup::LineFold::Same:
            case merge_cleanup::LineFold::Taken:
                removeStructure(line, parent.get(), nullptr);
                continue;
            case merge_cleanup::LineFold::Apart:
                noteMergeConflict();
                break;
            case merge_cleanup::LineFold::None:
                break;
        }
        if (withUndo)
            line->setContents(newID);
        else
            line->changeContents(newID);
        // Bare pointers are enough here: the pairs hold the lines until this method returns.
        changed.push_back(line.get());
    }
    // Runs once all lines carry the new ID, since duplicates among them show only then.
    merge_cleanup::dropLinesMadeTwice(*this, changed);
}

// ---- whole-record operations

void GEDCOMRecord::removeAllLinks() {
    // The two directions are separate: the store deals with lines elsewhere that name this record,
    // and the calls below take this record's ID out of the back links of those it cites. Its own
    // link lines stay. Only notes may be deleted along the way.
    if (RecordStore* store = model()) store->detachLinksTo(grecordID());
    detachCrossRefsIn("NOTE", std::nullopt, std::string("NOTE"), true);
    detachCrossRefsIn("SOUR", std::nullopt, std::string("SOUR"), false);
    detachCrossRefsIn("OBJE", std::nullopt, std::string("OBJE"), false);
}

void GEDCOMRecord::detachCrossRefsIn(const std::string& tagHere, const std::optional<std::string>& tagThere,
                                     const std::optional<std::string>& inType, bool removeRec) {
    for (const auto& pair : findAllStructuresWithTag(tagHere, std::nullopt)) {
        auto linked = linkedRecord(pair.structure->contents(), inType.value_or(""));
        // Contents that lead to no record have no other side to mend.
        if (!linked) continue;
        // With a tag given, the other side holds lines with that tag; without one it holds a back
        // link.
        const bool removed =
            tagThere ? linked->detachCrossRef(*tagThere, grecordID()) : linked->detachCrossRefTo(grecordID());
        // Deletion needs a link really removed just now and none left over. When two lines cite
        // one note, the second finds its back link already gone and does not ask for the deletion
        // again.
        if (removeRec && removed && linked->isNotLinkedToRecordsBesides(std::nullopt) && model())
            model()->deleteRecord(linked);
    }
}

void GEDCOMRecord::changeAllLinksFromID(const std::string& oldID, const std::string& newID, bool withUndo) {
    if (RecordStore* store = model()) store->changeLinksTo(oldID, newID, withUndo);
    for (const char* tag : kBaseLinkTags) changeCrossRefsIn(tag, std::nullopt, std::string(tag), oldID, newID, withUndo);
}

void GEDCOMRecord::changeCrossRefsIn(const std::string& tagHere, const std::optional<std::string>& tagThere,
                                     const std::optional<std::string>& inType, const std::string& oldID,
                                     const std::string& newID, bool withUndo) {
    for (const auto& pair : findAllStructuresWithTag(tagHere, std::nullopt)) {
        auto linked = linkedRecord(pair.structure->contents(), inType.value_or(""));
        if (!linked) continue;
        // Two choices make four cases: tagThere selects lines or back links on the other side, and
        // withUndo the recorded or the silent form.
        if (tagThere && withUndo)
            linked->changeCrossRefUndo(*tagThere, oldID, newID);
        else if (tagThere)
            linked->changeCrossRef(*tagThere, oldID, newID);
        else if (withUndo)
            linked->changeCrossRefUndoTo(oldID, newID);
        else
            linked->changeCrossRefTo(oldID, newID);
    }
}

void GEDCOMRecord::changeRecordIDToID(const std::string& newID) {
    // The old ID is copied before it is overwritten, since both the link change and the
    // notification need it. Listeners hear of the change after the links have moved.
    const std::string oldID = grecordID();
    setGrecordID(newID);
    changeAllLinksFromID(oldID, newID, false);
    postFromStore(notification_names::RecordIDChanged,
                  Dictionary{{"OldRecordID", Value(oldID)}, {"TheRecord", Value(holdRecord())}});
}

// ---- queries and lists

bool GEDCOMRecord::canLinkTo(std::string_view) const { return false; }

// This answer keeps detachCrossRefsIn from deleting the record when its last link goes.
bool GEDCOMRecord::isNotLinkedToRecordsBesides(const std::optional<std::string>&) { return false; }

bool GEDCOMRecord::backLinksHoldOnly(const std::optional<std::string>& recordID) const {
    const auto& ids = crossRefIDs();
    // Without an ID the list must be empty. With one, an empty list passes too, as does a list
    // that repeats that ID.
    if (!recordID) return ids.empty();
    return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return id == *recordID; });
}

void GEDCOMRecord::setUpLinkLists(RecordLinkLists& lists) {
    lists = RecordLinkLists{};
    lists.fatherOrHusband.reserve(1);
    lists.motherOrWife.reserve(1);
    lists.spouses.reserve(4);
    // A header gets empty lists; the reset above has already cleared what the caller passed in.
    if (isType("HEAD")) return;
    readAllTags(lists.sources, "SOUR");
    readAllTags(lists.multimedia, "OBJE");
}

void GEDCOMRecord::readAllTags(std::vector<std::string>& list, const std::string& tag) {
    const bool places = tag == "PLAC";
    std::unordered_set<std::string> placeIDs;
    for (const auto& pair : findAllStructuresWithTag(tag, std::nullopt)) {
        const std::string text(pair.structure->contents());
        if (places) {
            // Place lines hold names, so the store turns them into IDs. Two lines naming the same
            // place give one entry, and without a store there are none.
            auto id = model() ? model()->placeRecordIDForName(text) : std::nullopt;
            if (id && placeIDs.insert(*id).second) list.push_back(*id);
        } else if (linkedRecord(text, tag)) {
            // Other tags are listed once per line: two SOUR lines citing S1 put S1 in the list
            // twice.
            list.push_back(text);
        }
    }
}

// ---- style-sheet comments

void GEDCOMRecord::fixCSSLinksInRecord(const Dictionary& styleSheetIDs) {
    // Walks a copy of the list, so that a child may change the record's lines without breaking the
    // loop.
    for (const auto& child : StructureList(structures())) child->dereferenceCSSFromID(styleSheetIDs);
}

void GEDCOMRecord::detachCSSLinkTo(const std::string& recordID) {
    for (const auto& child : StructureList(structures())) child->detachCSSLinkTo(recordID);
}

}  // namespace kl
