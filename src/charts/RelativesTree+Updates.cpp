// How an open relatives window follows the edits of its document: family
// links added or removed insert or remove nodes in place, other edits of a
// shown record refresh its rows, deleting the root person closes the window.
#include "charts/AncestorItem.h"
#include "charts/DescendantItem.h"
#include "charts/RelativesTree.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/ModelNotifications.h"

namespace kl {

// The first two are registered without an object, so their handlers ask ownsRecord whether the
// edit belongs to this document; the deletion is registered for this model. The callbacks hold a
// bare `this`, so the registrations in observations_ must not outlast the tree.
void RelativesTree::observeEdits() {
    auto& center = NotificationCenter::defaultCenter();
    observations_.push_back(center.addObserver(notification_names::RecordStructuresChanged, nullptr,
                                               [this](const Notification& n) { recordChanged(n); }));
    observations_.push_back(center.addObserver(notification_names::RecordStructureContentsChanged, nullptr,
                                               [this](const Notification& n) { structureChanged(n); }));
    observations_.push_back(center.addObserver(notification_names::GEDCOMRecordDeleted, &model_,
                                               [this](const Notification& n) { recordDeleted(n); }));
}

bool RelativesTree::ownsRecord(const GEDCOMRecord* record) const {
    return record && record->model() == static_cast<const RecordStore*>(&model_);
}

// Tells the change stamp of a record from its real data. TIME counts wherever it stands, DATE only
// directly below CHAN: a DATE below BIRT is an ordinary edit and still refreshes the rows.
bool RelativesTree::isChangedTag(const std::string& tag, const GEDCOMStructure& structure) {
    if (tag == "CHAN" || tag == "TIME") return true;
    if (tag != "DATE") return false;
    auto parent = structure.parentStructure();
    return parent && parent->gtag() == "CHAN";
}

// To be called after nodes were removed, when the item may have nothing left to expand.
void RelativesTree::collapseIfLeaf(TreeItem& item) {
    if (view_ && !isItemExpandable(&item)) view_->collapseIfNotExpandable(item);
}

// Sorts one added or removed line to the handler for this kind of tree. "removing" counts by its
// presence alone; its value is not read. The handlers cast nodes to the item type of their kind,
// so they rely on this choice.
void RelativesTree::recordChanged(const Notification& note) {
    if (!root_ || !note.object) return;
    auto* record = const_cast<GEDCOMObject*>(static_cast<const GEDCOMObject*>(note.object))->theRecord();
    const Value* found = note.userInfo.get("structure");
    if (!found || !ownsRecord(record)) return;
    auto structure = structureRefOf(found->object());
    if (!structure || isChangedTag(structure->gtag(), *structure)) return;
    const bool removing = note.userInfo.contains("removing");
    if (kind_ == Kind::Ancestors)
        ancestorStructureChanged(*record, *structure, removing);
    else
        descendantStructureChanged(*record, *structure, removing);
}

// Parents can change from two sides: through a person's FAMC, or through HUSB and WIFE of a
// family. CHIL and FAMS point down the generations and change nothing in a tree that climbs.
void RelativesTree::ancestorStructureChanged(GEDCOMRecord& record, const GEDCOMStructure& structure, bool removing) {
    const std::string& tag = structure.gtag();
    if (tag == "CHIL" || tag == "FAMS") return;
    if (tag == "FAMC" && dynamic_cast<INDIRecord*>(&record)) {
        TreeItem* first = firstNode(record.grecordID());
        if (!first) return;
        if (!removing) {
            // Only the first FAMC names the parents shown.
            auto firstLink = record.findChild("FAMC", false);
            if (!firstLink || firstLink->contents() != structure.contents()) return;
            if (first->levelState() == TreeItem::LevelState::None) first->resetNextLevel();
            if (first->nextLevel()) reloadTreeAfterEdits();
            return;
        }
        // The line being removed still names its family, and the family names the parents to take
        // out. If the family is no longer in the model, the tree is reloaded all the same.
        if (auto family = std::dynamic_pointer_cast<FAMRecord>(model_.recordWithID(structure.contents()))) {
            if (auto husband = family->husbandRecord()) first->removeRecord(husband.get());
            if (auto wife = family->wifeRecord()) first->removeRecord(wife.get());
        }
        collapseIfLeaf(*first);
        reloadTreeAfterEdits();
        return;
    }
    auto* family = dynamic_cast<FAMRecord*>(&record);
    if ((tag == "HUSB" || tag == "WIFE") && family) {
        auto parent = std::dynamic_pointer_cast<INDIRecord>(model_.recordWithID(structure.contents()));
        if (!parent) return;
        // Gathered over the children so that a family with several of them shown costs one reload,
        // and one with none shown costs none.
        bool changed = false;
        for (const auto& child : family->children()) {
            auto* first = static_cast<AncestorItem*>(firstNode(child->grecordID()));
            if (!first) continue;
            if (removing) {
                first->removeRecord(parent.get());
                collapseIfLeaf(*first);
                changed = true;
            } else {
                // The call stands before `|| changed`: the other way round, the first success
                // would keep later children from getting their parent.
                changed = first->insertParent(parent, tag) || changed;
            }
        }
        if (changed) reloadTreeAfterEdits();
        return;
    }
    handleRecordEdits(record);
}

// A child's link is written twice, as CHIL in the family and as FAMC in the child. Each direction
// of the edit is taken from one of them, adding from CHIL and removing from FAMC, so no child is
// inserted or removed twice. Spouses are followed through HUSB and WIFE, which is why FAMS is
// passed over.
void RelativesTree::descendantStructureChanged(GEDCOMRecord& record, const GEDCOMStructure& structure,
                                               bool removing) {
    const std::string& tag = structure.gtag();
    auto* family = dynamic_cast<FAMRecord*>(&record);
    if (tag == "FAMS") return;
    if (tag == "FAMC" && dynamic_cast<INDIRecord*>(&record)) {
        // The family's CHIL link brings a new child.
        if (!removing) return;
        auto nodes = members_.find(record.grecordID());
        // The root stays: losing its parents' family takes nothing from a tree that begins with
        // it.
        if (nodes == members_.end() || &record == root_->individual().get()) return;
        const auto parentFamily = model_.recordWithID(structure.contents());
        // Walks a copy, since removing nodes may change the list in members_.
        for (TreeItem* node : std::vector<TreeItem*>(nodes->second)) {
            TreeItem* parent = node->parentCell();
            // Looks for the node that stands below this very family. A person shown under two
            // families loses only the place under the one whose link went.
            if (!parent || !parent->spouseRecord() || parent->itemRecord() != parentFamily) continue;
            parent->removeRecord(&record);
            collapseIfLeaf(*parent);
            break;
        }
        reloadTreeAfterEdits();
        return;
    }
    if (tag == "CHIL" && family) {
        // A removed child goes with its FAMC link.
        if (removing) return;
        auto nodes = famMembers_.find(family->grecordID());
        if (nodes == famMembers_.end()) return;
        auto child = std::dynamic_pointer_cast<INDIRecord>(model_.recordWithID(structure.contents()));
        auto held = std::dynamic_pointer_cast<FAMRecord>(model_.recordWithID(family->grecordID()));
        bool changed = false;
        for (TreeItem* node : std::vector<TreeItem*>(nodes->second))
            if (node->itemRecord().get() == family)
                changed = static_cast<DescendantItem*>(node)->insertChild(child, held) || changed;
        if (changed) reloadTreeAfterEdits();
        return;
    }
    if ((tag == "HUSB" || tag == "WIFE") && family) {
        auto familyNodes = famMembers_.find(family->grecordID());
        const bool shown = familyNodes != famMembers_.end() && !familyNodes->second.empty();
        const std::string spouseID(structure.contents());
        auto held = std::dynamic_pointer_cast<FAMRecord>(model_.recordWithID(family->grecordID()));
        if (!removing) {
            if (shown) {
                famMembers_[spouseID].push_back(familyNodes->second.front());
                handleRecordEdits(*family);
            }
            // A family new to the tree (just made for a shown person) shows
            // under its spouse's node at once.
            if (auto* first = static_cast<DescendantItem*>(firstNode(spouseID)); first && held)
                if (first->insertFamily(held)) reloadTreeAfterEdits();
            return;
        }
        if (!shown) return;
        if (auto* first = static_cast<DescendantItem*>(firstNode(spouseID))) {
            first->removeFamilyRecord(*family);
            reloadTreeAfterEdits();
            // The removal may have taken the family's last node out of the map, and then no row is
            // left to refresh.
            if (famMembers_.find(family->grecordID()) == famMembers_.end()) return;
        }
        auto spouseList = famMembers_.find(spouseID);
        if (spouseList == famMembers_.end()) return;
        // Looked up afresh, because the removal and reload above may have changed the map since
        // the first search.
        familyNodes = famMembers_.find(family->grecordID());
        if (familyNodes == famMembers_.end() || familyNodes->second.empty()) {
            Logger::log("Unable to remove spouse in {} from tree members list because family cell not found",
                        family->description());
        } else {
            std::erase(spouseList->second, familyNodes->second.front());
            // An empty list must not stay: handleRecordEdits and recordDeleted take the mere
            // presence of an id as a sign that it is shown.
            if (spouseList->second.empty()) famMembers_.erase(spouseList);
        }
        handleRecordEdits(*family);
        return;
    }
    handleRecordEdits(record);
}

// Changed contents refresh rows and neither insert nor remove nodes, unlike the lines handled by
// recordChanged. The notification's object may be a line or something else that belongs to a
// record; only a line is tested for the change stamp.
void RelativesTree::structureChanged(const Notification& note) {
    if (!note.object) return;
    auto* object = const_cast<GEDCOMObject*>(static_cast<const GEDCOMObject*>(note.object));
    GEDCOMRecord* record = object->theRecord();
    if (!ownsRecord(record)) return;
    if (auto* structure = dynamic_cast<GEDCOMStructure*>(object); structure && isChangedTag(structure->gtag(), *structure))
        return;
    handleRecordEdits(*record);
}

// A family is refreshed through its husband and wife, whose rows are the ones reloaded. The
// recursion ends after that one step, as they are individuals.
void RelativesTree::handleRecordEdits(const GEDCOMRecord& record) {
    if (const auto* family = dynamic_cast<const FAMRecord*>(&record)) {
        if (!famMembers_.count(family->grecordID())) return;
        if (auto husband = family->husbandRecord()) handleRecordEdits(*husband);
        if (auto wife = family->wifeRecord()) handleRecordEdits(*wife);
        return;
    }
    // A spouse may be known only through famMembers_, filed there under the person's own id, so
    // both maps are asked.
    if ((members_.count(record.grecordID()) || famMembers_.count(record.grecordID())) && view_)
        view_->reloadRowsOf(record);
}

// Deleting the root closes the window; any other shown person or family is taken out of the nodes
// and the outline redrawn. A spouse found only in famMembers_ has no node removed here, just a
// redraw.
void RelativesTree::recordDeleted(const Notification& note) {
    const Value* found = note.userInfo.get(user_info_keys::TheRecord);
    if (!root_ || !found) return;
    auto record = std::dynamic_pointer_cast<GEDCOMRecord>(found->object());
    if (!record) return;
    if (members_.count(record->grecordID())) {
        if (record == root_->individual()) {
            scheduleRedraw(true);
            return;
        }
        removeDirectRecord(root_.get(), *record);
        scheduleRedraw(false);
    } else if (famMembers_.count(record->grecordID())) {
        if (dynamic_cast<FAMRecord*>(record.get())) removeDirectRecord(root_.get(), *record);
        scheduleRedraw(false);
    }
}

// Takes the record out below this item, then goes down through the children, because the same
// person or family can be shown at several places. The number returned by removeRecord bounds the
// walk, and a child that is null is skipped.
void RelativesTree::removeDirectRecord(TreeItem* item, const GEDCOMRecord& record) {
    const int count = item->removeRecord(&record);
    for (int i = 0; i < count; ++i)
        if (TreeItem* below = child(i, item)) removeDirectRecord(below, record);
}

// redrawFlag_ is 0 with nothing pending, 1 for a reload and 2 for closing. Only the change from 0
// posts a call, so many deletions in a row end in one redraw. Closing wins in either order: 1 is
// raised to 2, and 2 is never lowered by a later reload.
void RelativesTree::scheduleRedraw(bool close) {
    if (redrawFlag_ == 0) {
        redrawFlag_ = close ? 2 : 1;
        Dispatcher::current().postDeferred(this, [this] { finishDynamicTree(); });
    } else if (close) {
        redrawFlag_ = 2;
    }
}

void RelativesTree::finishDynamicTree() {
    const int flag = redrawFlag_;
    // Cleared before the view is called, so that a deletion arriving during the reload posts a new
    // call instead of being lost.
    redrawFlag_ = 0;
    if (!view_) return;
    // Closing may drop this tree with its window: nothing may follow it.
    if (flag == 2)
        view_->closeWindow();
    else
        view_->reloadOutline();
}

}  // namespace kl
