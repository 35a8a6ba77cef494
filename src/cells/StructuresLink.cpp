/*
 * A button that gathers structures and opens them as one group in a child window. The template
 * fills in the structures, template name and parameter; a click or a restore then goes through
 * openGroup, which builds a GroupedRecord from them and hands it to the link host. Each gathered
 * structure is watched for removal, so that it leaves both the button's list and the last group
 * opened.
 */
#include "cells/StructuresLink.h"

#include <algorithm>
#include <array>

#include "cells/CellPane.h"
#include "cells/LinkHost.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/GroupedRecord.h"
#include "model/ModelNotifications.h"

namespace kl {

namespace {

constexpr std::array<std::string_view, 4> kLinkSelectors{"setTemplate:", "setParameter:", "setTagLocation:",
                                                         "addStructures:"};

}  // namespace

StructuresLink::StructuresLink(std::string templateName, const std::shared_ptr<GEDCOMObject>& frameStructure,
                               std::string frameTag, int frameLevel, const CellRect& frame, const EditingPrefs* prefs)
    : ButtonCell("StructuresLink", frame, prefs), templateName_(std::move(templateName)) {
    setBezelStyle(2);
    setEditTag(std::move(frameTag));
    // One level below the frame; openGroup takes the 1 off again, so a frame at level 2 has edit
    // level 3 and its group gets 2.
    setEditLevel(frameLevel + 1);
    setStructure(frameStructure);
}

bool StructuresLink::respondsTo(std::string_view selector) const {
    return ButtonCell::respondsTo(selector) ||
           std::find(kLinkSelectors.begin(), kLinkSelectors.end(), selector) != kLinkSelectors.end();
}

bool StructuresLink::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    const std::string first = values.empty() ? std::string() : values.front();
    if (selector == "setTemplate:") templateName_ = first;
    else if (selector == "setParameter:") parameter_ = first;
    else if (selector == "setTagLocation:") tagLocation_ = first;
    else return ButtonCell::takeProperty(selector, values);
    return true;
}

void StructuresLink::addStructures(const std::vector<std::shared_ptr<GEDCOMObject>>& structures) {
    auto& center = NotificationCenter::defaultCenter();
    for (const auto& object : structures) {
        auto structure = structureRefOf(object);
        // Objects that yield no structure are passed over.
        if (!structure) continue;
        structures_.push_back(structure);
        const GEDCOMObject* node = structure.get();
        // The observer is tied to this one node, and its entry is kept under the node's address so
        // that structureLeaves can find it.
        removals_.emplace_back(node, center.addObserver(notification_names::RecordStructureWillRemove, node,
                                                         [this, node](const Notification&) { structureLeaves(node); }));
    }
}

void StructuresLink::structureLeaves(const GEDCOMObject* structure) {
    // The pointer is only compared, never dereferenced, so it does not matter if this erases the
    // last reference. A structure added twice loses both entries.
    std::erase_if(structures_, [structure](const auto& s) { return s.get() == structure; });
    if (groupRecord_) {
        GEDCOMObject::StructureList grouped(groupRecord_->structures());
        // The group is written back only if it really held the structure.
        if (std::erase_if(grouped, [structure](const auto& s) { return s.get() == structure; }) > 0)
            groupRecord_->setStructures(std::move(grouped));
    }
    // Done last, as this entry belongs to the observer whose callback is running.
    std::erase_if(removals_, [structure](const auto& entry) { return entry.first == structure; });
}

void StructuresLink::buttonClick(bool) { openGroup(false, nullptr); }

void StructuresLink::restoreChild(const std::shared_ptr<GEDCOMObject>& created) { openGroup(true, created); }

void StructuresLink::openGroup(bool restoring, const std::shared_ptr<GEDCOMObject>& created) {
    CellPane* shownIn = pane();
    // Typing in the active cell is finished first; if that is refused, no window opens.
    if (!shownIn || shownIn->endActiveCell(0) == EditRefused) return;
    LinkHost* host = shownIn->linkHost();
    if (!host) return;
    // The same group again: its window only comes forward.
    if (groupRecord_ && host->childGroupRecord() == groupRecord_) {
        host->bringChildWindowForward();
        return;
    }
    const std::shared_ptr<GEDCOMRecord> record = shownIn->paneRecord();
    auto group = std::make_shared<GroupedRecord>(structures_, editLevel() - 1, record ? record->model() : nullptr,
                                                 templateName_);
    group->setGrecordID(parameter_);
    group->setParentStructure(structure());
    // Remembered so that the next click can recognise this group and removals can reach it.
    groupRecord_ = group;
    host->showGroupInChildWindow(group, restoring, created);
}

}  // namespace kl
