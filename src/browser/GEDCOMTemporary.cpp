/*
 * Makes a frame node with its own tag, level and contents that shows the children of another
 * structure without owning that structure. The link is weak, so later calls must cope with it
 * having gone.
 */
#include "browser/GEDCOMTemporary.h"

#include "model/GEDCOMStructure.h"

namespace kl {

namespace {

GEDCOMObjectWeak weakOf(GEDCOMObject* node) { return GEDCOMObjectWeak(node); }

}  // namespace

std::shared_ptr<GEDCOMTemporary> GEDCOMTemporary::makeWithTag(const std::string& tag, int level,
                                                              const std::string& contents,
                                                              const std::shared_ptr<GEDCOMObject>& structure) {
    auto frame = std::make_shared<GEDCOMTemporary>(contents, tag);
    frame->setGlevel(level);
    frame->setStructure(structure);
    if (structure) {
        // The same child nodes, in a list of the frame's own: taking one out
        // here leaves the structure's list whole.
        frame->setStructures(GEDCOMObject::StructureList(structure->structures()));
        frame->setQuickComment(structure->quickComment());
    }
    return frame;
}

// Null once the structure is released, or when the frame was made without one.
std::shared_ptr<GEDCOMObject> GEDCOMTemporary::frameStructure() const { return structure_.lock(); }

// Both are held weakly, so remembering them keeps neither alive.
void GEDCOMTemporary::setLastStructure(GEDCOMObject* structure, GEDCOMObject* parent) {
    lastStructure_ = weakOf(structure);
    lastParent_ = weakOf(parent);
}

// The framed structure names the view, else the framed record does. The qualified call at the end
// uses the base class's naming and does not come back here.
std::string GEDCOMTemporary::viewName() const {
    if (auto shown = structureRefOf(structure())) return shown->viewName();
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(structure())) return record->viewName();
    return GEDCOMRecord::viewName();
}

std::string GEDCOMTemporary::description() const {
    return "Temporary Record/Structure: " + std::to_string(glevel()) + " " + gtag() + " " + std::string(contents());
}

}  // namespace kl
