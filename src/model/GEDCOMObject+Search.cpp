// Searching and counting the subtree of a node.
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/RecordStore.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <limits>

namespace kl {

namespace {

// Finds, counts and takes out lines in the subtree of a node. One group of methods reads just the
// direct children and can remove what it finds; the other goes through the whole subtree depth
// first. Searches that are given a level, or derive one, skip branches too deep to hold a match,
// so they depend on levels that grow by one with each generation. Links are resolved by linkedRecs
// through the record's store, while linkedIDs only checks their form: "@I1@" passes, and "@@" is
// too short.
bool looksLikeRecordID(std::string_view s) {
    return utf8::countCharacters(s) >= 3 && s.front() == '@' && s.back() == '@';
}

}  // namespace

// Gives the first match below this node at whatever depth. Unlike the overloads with a level, it
// does not test the node itself.
StructureRef GEDCOMObject::findStructureWithTag(std::string_view tag) const {
    StructureRef found;
    walkHeld([&](const StructureRef& n) {
        if (n->gtag() == tag) {
            found = n;
            return WalkStep::Stop;
        }
        return WalkStep::Continue;
    });
    return found;
}

// The searches by level compare the node's own tag field, so a record (which
// keeps its type elsewhere) never matches itself.
std::shared_ptr<GEDCOMObject> GEDCOMObject::findByLevel(std::string_view tag, const std::string_view* contents,
                                                        int level) {
    auto step = [&](const GEDCOMObject& n) {
        // Levels grow downwards, so a branch is left as soon as it reaches the wanted level
        // without a match. For level 2, nodes at levels 0 and 1 are passed through, those at level
        // 2 are compared, and their children are not visited.
        if (n.glevel() > level) return WalkStep::SkipChildren;
        if (n.glevel() < level) return WalkStep::Continue;
        if (n.ownTag() == tag && (!contents || n.contents() == *contents)) return WalkStep::Stop;
        return WalkStep::SkipChildren;
    };
    // walkHeld starts with the children, so the node itself is tested first. If it is already at
    // the wanted level or deeper and does not match, nothing below it can.
    switch (step(*this)) {
        case WalkStep::Stop:
            return shared_from_this();
        case WalkStep::SkipChildren:
            return nullptr;
        case WalkStep::Continue:
            break;
    }
    std::shared_ptr<GEDCOMObject> found;
    walkHeld([&](const StructureRef& n) {
        const WalkStep next = step(*n);
        if (next == WalkStep::Stop) found = n;
        return next;
    });
    return found;
}

std::shared_ptr<GEDCOMObject> GEDCOMObject::findStructureWithTag(std::string_view tag, int level) {
    return findByLevel(tag, nullptr, level);
}

std::shared_ptr<GEDCOMObject> GEDCOMObject::findStructureWithTag(std::string_view tag, std::string_view contents,
                                                                 int level) {
    return findByLevel(tag, &contents, level);
}

std::string GEDCOMObject::findContentsWithTag(std::string_view tag, int level) {
    auto found = findStructureWithTag(tag, level);
    return found ? std::string(found->contents()) : std::string();
}

std::shared_ptr<GEDCOMObject> GEDCOMObject::hasLink(std::string_view tag, std::string_view toID) {
    // One more than the largest int would overflow, which is undefined for a signed type.
    if (glevel() == std::numeric_limits<int>::max()) return nullptr;
    return findStructureWithTag(tag, toID, glevel() + 1);
}

StructureRef GEDCOMObject::findAfterStructure(const std::vector<std::string>& tags) {
    if (glevel() != std::numeric_limits<int>::max()) {
        // The order of the tags is the order of preference: a child with the first tag wins even
        // if one with the second tag stands before it. If none is found, the last child is the
        // answer, or nullptr when there are no children.
        for (const auto& tag : tags)
            if (auto found = findStructureWithTag(tag, glevel() + 1)) return structureRefOf(found);
    }
    return lastStructure();
}

// The index must lie inside the list; findChild and findChildAtIndex see to that. The reference is
// copied before the erase, so the caller still holds the removed child.
StructureRef GEDCOMObject::takeChildAt(std::size_t index, bool remove) {
    StructureRef child = structures()[index];
    if (remove) {
        auto list = mutableStructures();
        list.erase(list.begin() + static_cast<long>(index));
    }
    return child;
}

StructureRef GEDCOMObject::firstChildWithTag(std::string_view tag) const {
    for (const auto& child : structures())
        if (child->gtag() == tag) return child;
    return nullptr;
}

StructureRef GEDCOMObject::findChild(std::string_view tag, bool remove) { return findChild(tag, remove, 1); }

StructureRef GEDCOMObject::findChild(std::string_view tag, bool remove, int atIndex) {
    // Matches are counted from 1, and zero or a negative number counts as 1. With 2, the first
    // match lowers the count to 1 and the second to 0, which selects it; children with other tags
    // do not lower it.
    int wanted = std::max(atIndex, 1);
    const Children list = structures();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->gtag() == tag && --wanted == 0) return takeChildAt(i, remove);
    return nullptr;
}

StructureRef GEDCOMObject::findChildAtIndex(std::size_t index, bool remove) {
    if (index >= structures().size()) return nullptr;
    return takeChildAt(index, remove);
}

GEDCOMObject::StructureList GEDCOMObject::findChildren(std::string_view tag, bool remove) {
    StructureList found;
    for (const auto& child : structures())
        if (child->gtag() == tag) found.push_back(child);
    // The matches are already held in `found`, so erasing them here does not lose them. The
    // editable list is asked for only when there is something to erase.
    if (remove && !found.empty()) {
        auto list = mutableStructures();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c->gtag() == tag; }),
                   list.end());
    }
    return found;
}

std::vector<std::shared_ptr<GEDCOMObject>> GEDCOMObject::findAllChildren(std::string_view tag) {
    std::vector<std::shared_ptr<GEDCOMObject>> found;
    // walkHeld leaves out the node itself, so it is tested here and comes first in the result.
    // Matches do not end the descent: a match inside a match is returned too.
    if (ownTag() == tag)
        if (auto held = shared_from_this()) found.push_back(std::move(held));
    walkHeld([&](const StructureRef& n) {
        if (n->ownTag() == tag) found.push_back(n);
        return WalkStep::Continue;
    });
    return found;
}

std::vector<StructureAndParent> GEDCOMObject::findAllStructuresWithTag(std::string_view tag,
                                                                       const std::optional<std::string>& contents) {
    return findAllStructuresWhere([&](const GEDCOMObject& line) {
        return line.gtag() == tag && (!contents || line.contents() == *contents);
    });
}

std::vector<StructureAndParent> GEDCOMObject::findAllStructuresNaming(std::string_view contents) {
    return findAllStructuresWhere([&](const GEDCOMObject& line) { return line.contents() == contents; });
}

// Keeps its own stack because each match is returned with its parent, which is the node of the top
// frame. A matching line is searched further, so nested matches are found as well.
template <class Match>
std::vector<StructureAndParent> GEDCOMObject::findAllStructuresWhere(Match&& match) {
    std::vector<StructureAndParent> found;
    struct Frame {
        GEDCOMObject* node;
        std::size_t next;
        std::shared_ptr<GEDCOMObject> held;  // the receiver's is looked up once, when first needed
    };
    std::vector<Frame> stack{{this, 0, nullptr}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->structures().size()) {
            stack.pop_back();
            continue;
        }
        GEDCOMObject* parent = top.node;
        const StructureRef child = parent->structures()[top.next++];
        // A line with a level below 1 is not offered to the match, but its children are still
        // searched.
        if (child->glevel() >= 1 && match(*child)) {
            if (!top.held && stack.size() == 1) top.held = shared_from_this();
            found.push_back({child, top.held});
        }
        GEDCOMObject* node = const_cast<GEDCOMObject*>(asNode(child.get()));
        // The push may move the frames, so `top` must not be used after it. The new frame holds
        // the child, ready to be returned as the parent of its own matches.
        if (!node->structures().empty()) stack.push_back({node, 0, child});
    }
    return found;
}

std::shared_ptr<GEDCOMObject> GEDCOMObject::findParentOfStructure(const GEDCOMObject* structure) {
    if (!structure) return nullptr;
    const long long wanted = structure->glevel();
    std::shared_ptr<GEDCOMObject> found;
    walk([&](GEDCOMObject& n) {
        // Computed in long long so that the largest int level does not overflow. For a structure
        // at level 3, nodes at levels 0 and 1 are passed through, and those at level 2 have their
        // child lists checked and are not descended into.
        const long long below = static_cast<long long>(n.glevel()) + 1;
        if (wanted == below) {
            if (n.indexOfStructure(structure) != notFound) {
                found = n.shared_from_this();
                return WalkStep::Stop;
            }
            return WalkStep::SkipChildren;
        }
        return wanted > below ? WalkStep::Continue : WalkStep::SkipChildren;
    });
    return found;
}

// Does not look at levels, so it also finds the parent of a structure whose level does not fit its
// place. The price is that it may visit the whole subtree.
std::shared_ptr<GEDCOMObject> GEDCOMObject::parentOfStructure(const GEDCOMObject* structure) {
    if (!structure) return nullptr;
    std::shared_ptr<GEDCOMObject> found;
    walk([&](GEDCOMObject& n) {
        if (n.indexOfStructure(structure) == notFound) return WalkStep::Continue;
        found = n.shared_from_this();
        return WalkStep::Stop;
    });
    return found;
}

// Turns a plain pointer into a shared reference if the node is this one or lies below it. The
// pointer is compared and not followed, and nullptr is returned when it is not found.
std::shared_ptr<GEDCOMObject> GEDCOMObject::findNode(const GEDCOMObject* node) {
    if (!node) return nullptr;
    std::shared_ptr<GEDCOMObject> found;
    walk([&](GEDCOMObject& n) {
        if (&n != node) return WalkStep::Continue;
        found = n.shared_from_this();
        return WalkStep::Stop;
    });
    return found;
}

// Compares identity, not contents: an equal line that is another object does not count. The result
// is notFound when the structure is not a direct child.
std::size_t GEDCOMObject::indexOfStructure(const GEDCOMObject* structure) const {
    const Children list = structures();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (asNode(list[i].get()) == structure) return i;
    return notFound;
}

StructureRef GEDCOMObject::lastStructure() const {
    const Children list = structures();
    return list.empty() ? nullptr : list.back();
}

std::vector<std::string> GEDCOMObject::linkedIDs(std::string_view tag) const {
    std::vector<std::string> ids;
    for (const auto& child : structures())
        if (child->gtag() == tag && looksLikeRecordID(child->contents())) ids.push_back(std::string(child->contents()));
    return ids;
}

std::vector<std::shared_ptr<GEDCOMRecord>> GEDCOMObject::linkedRecs(std::string_view tag) const {
    std::vector<std::shared_ptr<GEDCOMRecord>> records;
    const GEDCOMRecord* record = theRecord();
    RecordStore* store = record ? record->model() : nullptr;
    if (!store) return records;
    const std::string type(tag);
    for (const auto& child : structures()) {
        // Only the length is checked before the lookup, not the @ signs that linkedIDs asks for. A
        // line whose record is not found is left out, so positions in the result need not match
        // those of the lines.
        if (child->gtag() != tag || utf8::countCharacters(child->contents()) < 3) continue;
        if (auto linked = store->recordWithID(child->contents(), type)) records.push_back(std::move(linked));
    }
    return records;
}

// ---- counting

std::size_t GEDCOMObject::countChildren(std::string_view tagOrListName) const {
    // The name is tried as a tag list first and compared as a plain tag only if there is no such
    // list.
    auto list = LibraryServices::current()->tagList(tagOrListName);
    return static_cast<std::size_t>(std::count_if(structures().begin(), structures().end(), [&](const auto& c) {
        if (!list) return c->gtag() == tagOrListName;
        return std::find(list->begin(), list->end(), c->gtag()) != list->end();
    }));
}

std::size_t GEDCOMObject::countAllChildren(std::string_view tag) const {
    std::size_t count = 0;
    const GEDCOMObject* self = this;
    walk([&](GEDCOMObject& n) {
        // The node itself is not counted, and a match is not searched further: a NOTE inside
        // another NOTE adds nothing, so the pair counts as 1.
        if (&n == self || n.gtag() != tag) return WalkStep::Continue;
        ++count;
        return WalkStep::SkipChildren;
    });
    return count;
}

}  // namespace kl
