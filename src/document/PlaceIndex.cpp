/*
 * Maps each place name to the records that carry it and finds the events citing a name by scanning
 * individuals and families. A rename notification leads to updateRecordState(), which files the
 * record again and then has changePlace() rewrite the citing lines found by findPlace(). Adding or
 * removing a name only marks the sorted list stale, and order() rebuilds it when asked. No name is
 * kept with an empty record list, which placeForName() depends on.
 */
#include "document/PlaceIndex.h"

#include <algorithm>

#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/TextOrder.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/PlaceRecord.h"
#include "foundation/UndoManager.h"

namespace kl {

// Without a model nothing is observed and citation scans find nothing, but names can still be
// filed. The callback captures this, so the index must stay in place while it observes.
PlaceIndex::PlaceIndex(GEDCOMModel* model) : model_(model) {
    if (!model_) return;
    renames_ = NotificationCenter::defaultCenter().addObserver(
        notification_names::RecordMayNeedSorting, nullptr, [this](const Notification& note) {
            updateRecordState(dynamic_cast<const GEDCOMRecord*>(static_cast<const GEDCOMObject*>(note.object)));
        });
}

void PlaceIndex::stopObserving() {
    renames_.reset();
    model_ = nullptr;
}

const std::vector<std::string>& PlaceIndex::order() const {
    if (!orderStale_) return order_;
    order_.clear();
    order_.reserve(placeNames_.size());
    for (const auto& entry : placeNames_) order_.push_back(entry.first);
    // Names that differ only in case compare as equal at first, so the plain comparison decides:
    // "BONN" comes before "Bonn". This keeps the order the same on each rebuild.
    std::sort(order_.begin(), order_.end(), [](const std::string& a, const std::string& b) {
        const int c = compareCaseless(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    orderStale_ = false;
    return order_;
}

void PlaceIndex::addPlace(const std::string& name, const RecordPtr& record) {
    // Set before the early return, so that an emptied name is remembered too and the next
    // notification compares against it.
    if (auto place = std::dynamic_pointer_cast<PlaceRecord>(record)) place->setCurrentName(name);
    if (name.empty() || !record) return;
    auto& records = placeNames_[name];
    // A new name: the order is made again when next asked for, once for a
    // read or an Undo of thousands of places.
    if (records.empty()) orderStale_ = true;
    records.push_back(record);
}

void PlaceIndex::deletePlace(const RecordPtr& record, const std::string& name) {
    auto found = placeNames_.find(name);
    if (found == placeNames_.end()) return;
    auto& records = found->second;
    records.erase(std::remove(records.begin(), records.end(), record), records.end());
    if (!records.empty()) return;
    placeNames_.erase(found);
    orderStale_ = true;
}

PlaceIndex::RecordPtr PlaceIndex::placeForName(const std::string& name) const {
    auto found = placeNames_.find(name);
    return found == placeNames_.end() ? nullptr : found->second.front();
}

std::string PlaceIndex::uniquePlaceName(const std::string& base) const {
    // With "Farm1" and "Farm2" taken, the base "Farm" gives "Farm3". The name is not reserved
    // until addPlace() files it.
    for (long n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (!placeNames_.count(name)) return name;
    }
}

// ---- citations

template <typename Visit>
void PlaceIndex::eachCitation(const std::string* name, Visit visit) const {
    // A null name visits each level-2 PLAC, while an empty one matches nothing. A visit that
    // answers false ends the whole scan, not just the current record.
    if (!model_ || (name && name->empty())) return;
    for (const char* type : {"INDI", "FAM"}) {
        auto list = model_->recordsIndex().listForType(type);
        if (!list) continue;
        for (const auto& record : list->order())
            for (const auto& event : record->structures())
                for (const auto& line : event->structures())
                    if (line->gtag() == "PLAC" && (!name || line->contents() == *name) && !visit(record, line)) return;
    }
}

PlaceIndex::Places PlaceIndex::findDetachedPlaces() const {
    Places detached = placeNames_;
    eachCitation(nullptr, [&](const RecordPtr&, const StructureRef& line) {
        detached.erase(std::string(line->contents()));
        return true;
    });
    return detached;
}

std::vector<PlaceIndex::RecordPtr> PlaceIndex::findPlace(const std::string& name, Citations* citations) const {
    std::vector<RecordPtr> records;
    eachCitation(&name, [&](const RecordPtr& record, const StructureRef& line) {
        // The scan finishes one record before the next, so comparing with the last one is enough
        // to list a record once. The citations must come in empty, or their positions would not
        // match the records.
        if (records.empty() || records.back() != record) {
            records.push_back(record);
            if (citations) citations->emplace_back();
        }
        if (citations) citations->back().push_back(line);
        return true;
    });
    return records;
}

bool PlaceIndex::findAnyPlace(const std::string& name) const {
    bool found = false;
    eachCitation(&name, [&](const RecordPtr&, const StructureRef&) { return !(found = true); });
    return found;
}

bool PlaceIndex::findMultiplePlace(const std::string& name) const {
    int count = 0;
    // The first citation gives 1 < 2 and goes on; the second gives 2 < 2 and stops the scan.
    eachCitation(&name, [&](const RecordPtr&, const StructureRef&) { return ++count < 2; });
    return count >= 2;
}

void PlaceIndex::changePlace(const std::string& oldName, const std::string& newName) {
    Citations citations;
    const auto records = findPlace(oldName, &citations);
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const auto& line : citations[i]) line->setContents(newName);
        records[i]->setChangeDate();
    }
}

void PlaceIndex::updateRecordState(const GEDCOMRecord* edited) {
    auto* place = dynamic_cast<const PlaceRecord*>(edited);
    if (!place || !model_ || place->model() != model_) return;
    const std::string oldName = place->currentName();
    const std::string newName = place->placeName();
    if (oldName == newName) return;
    // A place record that the store does not hold under its ID, such as a separate copy, is left
    // alone.
    RecordPtr record = model_->recordWithID(place->grecordID());
    if (record.get() != edited) return;
    deletePlace(record, oldName);
    addPlace(newName, record);
    UndoManager* undo = model_->undoManager();
    // A place whose name was emptied leaves its events citing the old text:
    // emptying them would lose every event's place.
    if (newName.empty() || oldName.empty()) return;
    // Filling in a name that was empty rewrites nothing either, since there is no old text to
    // search for.
    if (!undo || !undo->isUndoing()) changePlace(oldName, newName);
}

}  // namespace kl
