// Offering a node's links to the detach-link picker.
#include <unordered_map>

#include "model/DetachLinkList.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Turns a node's direct children into entries for the detach-link picker. A child whose tag is in
// the table gets a label and the name of the record its contents point to, both worked out by
// getLinkName, and goes to the list together with this node as its parent. Children with other
// tags are offered to addEventLinks, and then only by a level-0 node. The store is reached through
// the node's record, so without one a link counts as unresolved.
struct LinkKind {
    const char* type;   // record type looked up; "" for any
    const char* label;  // nullptr: the type's singular name
    // True withholds the name when the linked record is found, so a CHIL, HUSB or WIFE line is
    // named only if its link is broken.
    bool onlyInvalid;
};

const std::unordered_map<std::string_view, LinkKind>& linkKinds() {
    static const std::unordered_map<std::string_view, LinkKind> kinds{
        {"SOUR", {"SOUR", nullptr, false}},
        {"REPO", {"REPO", nullptr, false}},
        {"SUBM", {"SUBM", nullptr, false}},
        {"_LOG", {"_LOG", nullptr, false}},
        {"OBJE", {"OBJE", nullptr, false}},
        {"NOTE", {"NOTE", nullptr, false}},
        {"ANCI", {"SUBM", "Ancestor Interest", false}},
        {"DESI", {"SUBM", "Descendant Interest", false}},
        {"ALIA", {"INDI", "Alias", false}},
        {"FAMC", {"FAM", "Child To Family Link", false}},
        {"FAMS", {"FAM", "Spouse To Family Link", false}},
        {"CHIL", {"INDI", "Family to Child Link", true}},
        {"HUSB", {"INDI", "Link to Husband", true}},
        {"WIFE", {"INDI", "Link to Wife", true}},
        {"_INDI", {"INDI", "Researched Individual Link", false}},
        {"_FAM", {"FAM", "Researched Family Link", false}},
        {"__PLC", {"_PLC", "Researched Place Link", false}},
        {"ASSO", {"", "Association", false}},
    };
    return kinds;
}

}  // namespace

void GEDCOMObject::addLinksToList(DetachLinkList& list, const std::optional<std::string>& inEvent) {
    auto services = LibraryServices::current();
    const GEDCOMRecord* record = theRecord();
    // The loop runs over its own copy of the child list, so a change to the node's list on the way
    // does not disturb the iteration.
    for (const auto& child : StructureList(structures())) {
        auto kind = linkKinds().find(child->gtag());
        if (kind == linkKinds().end()) {
            if (glevel() == 0) addEventLinks(list, child);
            continue;
        }
        const LinkKind& k = kind->second;
        std::optional<std::string> label;
        // This case must come before the table's label, which an _INDI line also has. If neither
        // applies, label stays empty and getLinkName uses the type's singular name.
        if (child->gtag() == "_INDI" && record && record->isType("_BOK"))
            label = services->localString("Source Individual for Book");
        else if (k.label)
            label = services->localString(k.label);
        // The result is empty for a CHIL, HUSB or WIFE line whose record exists. The child is
        // handed on even then, without a name.
        auto name = getLinkName(*child, k.type, label, k.onlyInvalid);
        list.addDetachLink(child, name, inEvent, this);
    }
}

void GEDCOMObject::addEventLinks(DetachLinkList&, const StructureRef&) {}

std::optional<std::array<std::string, 2>> GEDCOMObject::getLinkName(const GEDCOMObject& link, const std::string& type,
                                                                    const std::optional<std::string>& altName,
                                                                    bool onlyBad) const {
    const GEDCOMRecord* record = theRecord();
    RecordStore* store = record ? record->model() : nullptr;
    std::shared_ptr<GEDCOMRecord> linked = store ? store->recordWithID(link.contents(), type) : nullptr;
    std::string label;
    if (altName)
        label = *altName;
    else if (store)
        label = store->singularNameForType(type);
    else
        label = type;
    // The missing record is tested before onlyBad, so a broken link is named under either setting;
    // the test also guards the use of linked below.
    if (!linked) return std::array<std::string, 2>{label, LibraryServices::current()->localString("Invalid Link")};
    if (onlyBad) return std::nullopt;
    return std::array<std::string, 2>{label, linked->viewName()};
}

}  // namespace kl
