// "Sort Data": children, spouse families, events and multimedia links put in
// date order in place, as one undoable replacement.
#include <algorithm>
#include <cctype>

#include "dates/DateBridge.h"
#include "foundation/AsciiText.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/ModelAlerts.h"

namespace kl {

namespace {

// Only the direct children are searched, in line order, so the first of several lines with the
// same tag decides. The result is null when there is none, and callers test for that.
StructureRef firstChild(const GEDCOMObject& node, std::string_view tag) {
    for (const auto& child : node.structures())
        if (child->gtag() == tag) return child;
    return nullptr;
}

// The lists are joined in the order named. A name without a list adds nothing, so the result can
// be empty.
std::vector<std::string> tagLists(std::initializer_list<const char*> names) {
    std::vector<std::string> tags;
    auto services = LibraryServices::current();
    for (const char* name : names)
        if (auto list = services->tagList(name)) tags.insert(tags.end(), list->begin(), list->end());
    return tags;
}

bool contains(const std::vector<std::string>& tags, const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The day number of the date one level below a node, 0 without one.
std::int64_t dateBelow(const GEDCOMObject& node, const std::string& dateTag, bool sortForm) {
    auto date = firstChild(node, dateTag);
    if (!date) return 0;
    // Both forms give numbers that grow with the date; the caller picks the form, and getSDNs asks
    // for the sort form for attributes of individuals only.
    return sortForm ? sortSdnForDate(date->contents()) : midSdnForDate(date->contents());
}

// Which level-1 lines a sort takes, and how their dates are found.
struct SortPlan {
    GEDCOMObject::StructureList entries;
    std::string dateTag = "DATE";
    // Event tags to try in the linked record, in order of preference. Unset means that the date
    // line stands directly below the linked record.
    std::optional<std::vector<std::string>> parents;
    // Set when the entries are links and the date has to be read from the record they name. Unset
    // means that the date is below the entry itself.
    std::optional<std::string> recordType;
};

// The record's own order is kept, because sortEntry compares the sorted list with it position by
// position.
GEDCOMObject::StructureList childrenWithTags(const GEDCOMRecord& record, const std::vector<std::string>& tags) {
    GEDCOMObject::StructureList out;
    for (const auto& child : record.structures())
        if (contains(tags, child->gtag())) out.push_back(child);
    return out;
}

std::optional<std::vector<std::string>> eventTagsOf(const GEDCOMRecord& record) {
    if (record.isType("INDI")) return tagLists({"INDIEvents", "INDIAttributes", "INDIOrdinances"});
    if (record.isType("FAM")) return tagLists({"FAMEvents", "FAMOrdinances"});
    if (record.isType("_PLC")) return std::vector<std::string>{"_PFACT"};
    return std::nullopt;
}

// Only a single y or Y counts; a longer word such as "Yes" leaves the portrait in force.
bool noPortraitSet(const GEDCOMRecord& record) {
    auto line = firstChild(record, "_NOPOR");
    return line && line->contents().size() == 1 && ascii::lower(line->contents()[0]) == 'y';
}

// nullopt when the kind cannot be sorted for this record.
std::optional<SortPlan> planFor(const GEDCOMRecord& record, int kind) {
    SortPlan plan;
    switch (kind) {
        case SortChildren:
            plan.entries = childrenWithTags(record, {"CHIL"});
            // A child whose birth has no usable date is placed by baptism, then by christening.
            plan.parents = std::vector<std::string>{"BIRT", "BAPM", "CHR"};
            plan.recordType = "INDI";
            return plan;
        case SortSpouseFamilies:
            plan.entries = childrenWithTags(record, {"FAMS"});
            plan.parents = std::vector<std::string>{"MARR"};
            plan.recordType = "FAM";
            return plan;
        case SortEvents: {
            auto tags = eventTagsOf(record);
            if (!tags) return std::nullopt;
            plan.entries = childrenWithTags(record, *tags);
            return plan;
        }
        case SortMultimediaLinks: {
            if (!record.isType("INDI") && !record.isType("FAM")) return std::nullopt;
            // With links A, B and C and no _NOPOR line, A is dropped from the plan and only B and
            // C can change places.
            plan.entries = childrenWithTags(record, {"OBJE"});
            // The portrait keeps its place.
            if (!plan.entries.empty() && !noPortraitSet(record)) plan.entries.erase(plan.entries.begin());
            plan.dateTag = "_DATE";
            plan.recordType = "OBJE";
            return plan;
        }
        // An unknown kind gives an empty plan instead of nullopt; sortEntry then finds fewer than
        // two entries and ends with the same beep.
        default: return SortPlan{};
    }
}

void beepUnless(bool silent) {
    if (!silent) ModelAlerts::current()->beep();
}

}  // namespace

// Returns one pair for each structure, in the order of the list, with 0 where no date was found.
// sortEntry needs undated entries here too, since they also hold places in the record.
std::vector<GEDCOMRecord::DatedStructure> GEDCOMRecord::getSDNs(
    const StructureList& list, const std::string& dateTag, const std::optional<std::vector<std::string>>& parents,
    const std::optional<std::string>& recordType) const {
    std::vector<DatedStructure> pairs;
    pairs.reserve(list.size());
    const std::vector<std::string> attributes =
        recordType ? std::vector<std::string>{} : tagLists({"INDIAttributes"});
    for (const auto& structure : list) {
        std::int64_t sdn = 0;
        if (recordType) {
            // A link that finds no record leaves the number at 0, so the entry sorts as undated.
            if (auto linked = linkedRecord(structure->contents(), *recordType)) {
                if (!parents) {
                    if (auto line = firstChild(*linked, dateTag)) sdn = midSdnForDate(line->contents());
                } else {
                    for (const auto& tag : *parents) {
                        auto event = firstChild(*linked, tag);
                        // The assignment inside the condition keeps the number and ends the search
                        // at the first one that isn't 0. With an undated BIRT and a BAPM that
                        // gives 500, the result is 500 and CHR is not looked at.
                        if (event && (sdn = dateBelow(*event, dateTag, false)) != 0) break;
                    }
                }
            }
        } else {
            sdn = dateBelow(*structure, dateTag, isType("INDI") && contains(attributes, structure->gtag()));
        }
        pairs.emplace_back(structure, sdn);
    }
    return pairs;
}

// Only the places already held by the chosen entries are refilled, so lines with other tags
// between them stay where they are. For A(0), B(20), C(10) the sorted order is C, B, A: B stays, C
// goes to A's index and A to C's.
void GEDCOMRecord::sortEntry(int kind, bool silent) {
    auto plan = planFor(*this, kind);
    if (!plan) return beepUnless(silent);
    const auto unsorted = getSDNs(plan->entries, plan->dateTag, plan->parents, plan->recordType);
    if (unsorted.size() < 2) return beepUnless(silent);
    auto sorted = unsorted;
    // Undated entries go after every dated one; equal dates keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const DatedStructure& a, const DatedStructure& b) {
        // Two undated entries must compare false both ways, or the ordering would be invalid for
        // the sort. With 0 and 5 the result is false, with 5 and 0 it is true.
        if (a.second == 0 || b.second == 0) return a.second != 0 && b.second == 0;
        return a.second < b.second;
    });
    std::vector<std::size_t> indexes;
    StructureList replacements;
    for (std::size_t i = 0; i < unsorted.size(); ++i) {
        if (unsorted[i].first == sorted[i].first) continue;
        // The indexes are all gathered before anything is replaced, so they refer to the unchanged
        // list.
        indexes.push_back(indexOfStructure(unsorted[i].first.get()));
        replacements.push_back(sorted[i].first);
    }
    // Entries already in order end here, before any replacement or undo name.
    if (indexes.empty()) return beepUnless(silent);
    replaceStructuresAtIndexes(indexes, replacements);
    if (UndoManager* um = undoManager()) um->setActionName("Sort Data");
}

}  // namespace kl
