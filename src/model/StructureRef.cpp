/*
 * Implements the counting hooks and the weak references to lines. A weak reference holds a small
 * shared anchor instead of the line, and a registry under one mutex maps each line to its anchor.
 * Forgetting a line empties its anchor, so later locks answer null.
 */
#include "model/StructureRef.h"

#include <mutex>
#include <unordered_map>

#include "model/GEDCOMStructure.h"

namespace kl {

struct StructureWeak::Anchor {
    GEDCOMStructure* line = nullptr;  // cleared, under the registry's lock, before the line is freed
};

namespace {

// The anchors of lines that have weak references, by line.
struct AnchorRegistry {
    std::mutex lock;
    std::unordered_map<const GEDCOMObject*, std::shared_ptr<StructureWeak::Anchor>> anchors;
};

AnchorRegistry& registry() {
    static auto* shared = new AnchorRegistry();  // outlives every line, even those freed at exit
    return *shared;
}

}  // namespace

namespace structure_count {

GEDCOMObject* asObject(GEDCOMStructure* line) noexcept { return line; }

GEDCOMStructure* asStructure(GEDCOMObject* node) noexcept { return dynamic_cast<GEDCOMStructure*>(node); }

void retain(const GEDCOMStructure* line) noexcept { GEDCOMObject::retainLine(line); }
void release(const GEDCOMStructure* line) noexcept { GEDCOMObject::releaseLine(line); }
std::size_t count(const GEDCOMStructure* line) noexcept { return GEDCOMObject::lineCount(line); }

}  // namespace structure_count

// The anchor is emptied for the weak references that still share it, and the entry is erased so
// that a new line at the same address cannot inherit it.
void GEDCOMObject::forgetAnchor(const GEDCOMObject* node) noexcept {
    AnchorRegistry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.anchors.find(node);
    if (it == r.anchors.end()) return;
    it->second->line = nullptr;
    r.anchors.erase(it);
}

StructureRef structureRefOf(GEDCOMObject* node) noexcept { return StructureRef(structure_count::asStructure(node)); }

StructureWeak::StructureWeak(const StructureRef& line) {
    if (!line) return;
    AnchorRegistry& r = registry();
    std::lock_guard guard(r.lock);
    // A first weak reference inserts an empty slot, filled below; later ones to the same line
    // share that anchor.
    auto& anchor = r.anchors[line.get()];
    if (!anchor) {
        anchor = std::make_shared<Anchor>();
        anchor->line = line.get();
        GEDCOMObject::markAnchored(line.get());
    }
    anchor_ = anchor;
}

StructureRef StructureWeak::lock() const {
    if (!anchor_) return nullptr;
    // Held until the count is taken, so that forgetAnchor cannot clear the anchor between reading
    // the line and retaining it.
    std::lock_guard guard(registry().lock);
    GEDCOMStructure* line = anchor_->line;
    if (!line || !GEDCOMObject::retainIfLive(line)) return nullptr;
    // The count was already raised by retainIfLive; constructing from the pointer would raise it
    // twice and leak the line.
    return StructureRef::adopt(line);
}

}  // namespace kl
