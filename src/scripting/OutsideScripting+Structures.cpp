// A record's or structure's child structures changed from outside, each
// change one undo step, and an album's own records.
#include "scripting/OutsideScripting.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "foundation/MainThread.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"
#include "model/ScriptValueChecks.h"
#include "scripting/OutsideScriptingHelpers.h"
#include "scripting/ScriptEdits.h"

namespace kl {

using namespace outside;

namespace {

// Whether `node` is `structure` or lies below it.
bool isWithin(const GEDCOMObject& structure, const GEDCOMObject* node) {
    if (&structure == node) return true;
    for (const auto& child : structure.structures())
        if (isWithin(*child, node)) return true;
    return false;
}

// Names of the undo steps, as the internal script commands name theirs.
constexpr const char* kAddStructure = "Add Structure";
constexpr const char* kDeleteStructure = "Delete Structure";
constexpr const char* kMoveStructure = "Move Structure";
constexpr const char* kCopyStructure = "Copy Structure";
constexpr const char* kReplaceStructure = "Replace Structure";

constexpr const char* kLinkNotReplaced =
    "A link between a family and an individual cannot be replaced: detach the record and attach the other instead.";
constexpr const char* kLinkNotMoved =
    "A link between a family and an individual cannot be moved to another place: detach the record and attach it "
    "where it belongs instead.";

// Attaches the record `linked` names to `node` (a record) as `tag` says, on
// both sides, inside the caller's undo step; the new line, or nullptr with
// *refusal. Main thread.
StructureRef attachLinkHere(const std::shared_ptr<GEDCOMObject>& node, const std::string& tag,
                            const std::string& linked, std::optional<std::string>& refusal) {
    std::string refused;
    auto link = attachFamilyLink(std::dynamic_pointer_cast<GEDCOMRecord>(node), tag, linked, refused);
    if (!link) refusal = refused.empty() ? "The " + tag + " link could not be added" : refused;
    return link;
}

}  // namespace

std::shared_ptr<GEDCOMObject> OutsideScripting::nodeAt(const std::string& path) {
    auto node = std::dynamic_pointer_cast<GEDCOMObject>(objectAt(path));
    return node && node->theRecord() ? node : nullptr;
}

ScriptReply OutsideScripting::noStructures(const std::string& path) {
    auto object = objectAt(path);
    if (!object) return noObject(path);
    return failure("The " + className(object) + " has no structures", kNoSuchObject);
}

namespace {

// The new line the properties describe ("name" its tag, "contents"), one
// level below the node, checked as a typed one; the refusal otherwise.
std::optional<ScriptReply> newStructure(GEDCOMObject& node, const Dictionary& properties, StructureRef& made) {
    std::string refusal;
    const auto tag = optionalText(properties, "name", &refusal);
    const auto contents = optionalText(properties, "contents", &refusal);
    if (!refusal.empty()) return failure(refusal, ScriptReply::kWrongKind);
    if (!tag) {
        // The model's own refusal of a structure that was never named.
        if (auto refused = node.insertObjectInKlStructuresAtIndex(GEDCOMStructure::make(), 0))
            return failure(*refused);
    }
    if (auto refused = script_values::checkTag(tag.value_or(""))) return failure(*refused);
    if (contents && contents->find_first_of("\r\n") != std::string::npos)
        return failure("The contents of a structure must be one line");
    std::string text = contents.value_or("");
    // A new date is checked as a typed one.
    if (*tag == "DATE")
        if (auto refused = script_values::checkDate(text)) return failure(*refused);
    made = GEDCOMStructure::make(nullptr, node.glevel() + 1, *tag, text);
    return std::nullopt;
}

}  // namespace

ScriptReply OutsideScripting::makeStructure(const std::string& path, const Dictionary& properties,
                                            std::int64_t index) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    StructureRef structure;
    if (auto refused = newStructure(*node, properties, structure)) return *refused;
    // A link between a family and an individual is attached on both sides
    // (where the family keeps it, whatever the index).
    if (isFamilyLink(*node, structure->gtag())) {
        std::string refusal;
        auto link = addFamilyLink(node, structure->gtag(), std::string(structure->contents()), refusal);
        if (!link) return failure(refusal);
        return ScriptReply::answer(Value(link));
    }
    const Value position(index < 0 ? std::numeric_limits<std::int64_t>::max() : index);
    bool added = false;
    editOnMainThread(*node, kAddStructure, [&] {
        node->klis_insertObjectInKlStructures(Array{Value(structure), position});
        added = isChildOf(*node, structure.get());
    });
    if (!added) return failure("The structure could not be added to the " + className(node));
    return ScriptReply::answer(Value(structure));
}

ScriptReply OutsideScripting::replaceStructureAt(const std::string& path, const Dictionary& properties,
                                                 std::int64_t index) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    if (index < 0) return failure("The index " + std::to_string(index) + " names no structure", kNoSuchObject);
    StructureRef structure;
    if (auto refused = newStructure(*node, properties, structure)) return *refused;
    const std::string& tag = structure->gtag();
    std::optional<std::string> refusal;
    StructureRef link;
    bool placed = false;
    editOnMainThread(*node, kReplaceStructure, [&] {
        const auto& lines = node->structures();
        const auto at = static_cast<std::size_t>(index);
        if (at < lines.size()) {
            // Rewriting one side of a link would leave the other record
            // naming a family or individual that no longer names it back.
            if (isFamilyLink(*node, tag) || isFamilyLink(*node, lines[at]->gtag()))
                refusal = kLinkNotReplaced;
            else
                refusal = node->replaceObjectInKlStructuresAtIndex(at, structure);
            placed = isChildOf(*node, structure.get());
            return;
        }
        // Past the end the replacement is an addition, a link attached on
        // both sides as a made one is.
        if (isFamilyLink(*node, tag)) {
            link = attachLinkHere(node, tag, std::string(structure->contents()), refusal);
            return;
        }
        refusal = node->replaceObjectInKlStructuresAtIndex(at, structure);
        placed = isChildOf(*node, structure.get());
    });
    if (refusal) return failure(*refusal);
    if (link) return ScriptReply::answer(Value(link));
    if (!placed) return failure("The structure could not be put into the " + className(node));
    return ScriptReply::answer(Value(structure));
}

ScriptReply OutsideScripting::deleteStructureAt(const std::string& path, std::int64_t index) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    if (index < 0) return ScriptReply::answer();
    editOnMainThread(*node, kDeleteStructure,
              [&] { node->removeObjectFromKlStructuresAtIndex(static_cast<std::size_t>(index)); });
    return ScriptReply::answer();
}

ScriptReply OutsideScripting::deleteObject(const std::string& path) {
    auto object = objectAt(path);
    if (auto structure = std::dynamic_pointer_cast<GEDCOMStructure>(object)) {
        BusSender sender;
        editOnMainThread(*structure, kDeleteStructure, [&] { structure->klis_removeObjectFromKlStructures(&sender); });
        if (sender.returned.toString() != "") return failure("The structure could not be deleted");
        return ScriptReply::answer();
    }
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object)) {
        if (!record->model()) return noObject(path);
        if (auto refused = deleteRecordForScript(record)) return failure(*refused);
        return ScriptReply::answer();
    }
    if (!object) return noObject(path);
    return failure("The " + className(object) + " cannot be deleted this way");
}

ScriptReply OutsideScripting::moveStructure(const std::string& path, const std::string& structure,
                                            const std::string& before) {
    return placeStructure(path, structure, before, false);
}

ScriptReply OutsideScripting::copyStructure(const std::string& path, const std::string& structure,
                                            const std::string& before) {
    return placeStructure(path, structure, before, true);
}

ScriptReply OutsideScripting::placeStructure(const std::string& path, const std::string& structurePath,
                                             const std::string& beforePath, bool copy) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    auto object = objectAt(structurePath);
    if (!object) return noObject(structurePath);
    auto structure = std::dynamic_pointer_cast<GEDCOMStructure>(object);
    if (!structure) return failure("The " + className(object) + " to move or copy is not a structure", kWrongKind);
    std::shared_ptr<GEDCOMObject> before;
    if (beforePath != kNothing) {
        auto found = objectAt(beforePath);
        if (!found) return noObject(beforePath);
        before = std::dynamic_pointer_cast<GEDCOMObject>(found);
        if (!before || !isChildOf(*node, before.get()))
            return failure("The structure to move or copy before is not a child of the " + className(node));
    }
    GEDCOMRecord* from = structure->theRecord();
    auto parent = from ? from->findParentOfStructure(structure.get()) : nullptr;
    if (!parent) return failure("The structure is no longer in a record");
    // A link copied or moved into another database would name a record
    // that is not there.
    if (from->model() != node->theRecord()->model())
        return failure("Structures can only be moved or copied within their own document");
    if (!copy && isWithin(*structure, node.get())) return failure("A structure cannot be moved into itself");

    // Moved before itself: already in place.
    if (!copy && before == structure) return ScriptReply::answer();
    StructureRef placed = copy ? structure->structCopyForRecord(nullptr) : StructureRef(structure);
    bool moved = true;
    std::optional<std::string> refusal;
    editOnMainThread(*node, copy ? kCopyStructure : kMoveStructure, [&] {
        // The user may have changed the record since the checks above: a
        // line that left its place meanwhile is not inserted a second time.
        if (!copy && from->findParentOfStructure(structure.get()) != parent) {
            moved = false;
            return;
        }
        if (!copy && parent == node) {
            Array arguments{Value(structure)};
            if (before) arguments.emplace_back(before);
            node->klis_moveObjectInKlStructures(arguments);
            return;
        }
        // A link leaving its record would leave the other side naming it.
        if (!copy && isFamilyLink(*parent, structure->gtag())) {
            refusal = kLinkNotMoved;
            return;
        }
        // A line that becomes a link where it lands is attached on both
        // sides, where the family keeps it.
        if (isFamilyLink(*node, structure->gtag())) {
            placed = attachLinkHere(node, structure->gtag(), std::string(structure->contents()), refusal);
            if (placed && !copy) {
                from->removeStructure(structure, parent.get(), nullptr);
                from->setChangeDate();
            }
            return;
        }
        if (!copy) {
            from->removeStructure(structure, parent.get(), nullptr);
            from->setChangeDate();
        }
        const std::int64_t at = before ? static_cast<std::int64_t>(node->indexOfStructure(before.get()))
                                       : std::numeric_limits<std::int64_t>::max();
        node->klis_insertObjectInKlStructures(Array{Value(placed), Value(at)});
    });
    if (!moved) return failure("The structure is no longer in a record");
    if (refusal) return failure(*refusal);
    if (!copy) return ScriptReply::answer();
    return ScriptReply::answer(Value(placed));
}

// ---- an album's records -------------------------------------------------------------------

ScriptReply OutsideScripting::notAnAlbum(const std::string& path) {
    auto object = objectAt(path);
    if (!object) return noObject(path);
    return failure("The " + className(object) + " is not an album", kNoSuchObject);
}

ScriptReply OutsideScripting::albumRecord(const std::string& path, const AlbumLookup& find, const std::string& which) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    std::shared_ptr<GEDCOMRecord> record;
    // Read on the main thread, where albums change.
    Dispatcher::current().postAndWait([&] { record = find(*album); });
    if (!record) return failure("There is no record " + which + " in the album", kNoSuchObject);
    return ScriptReply::answer(Value(std::static_pointer_cast<Object>(record)));
}

// The lookup answers nothing for an index below 0.
ScriptReply OutsideScripting::albumRecordAt(const std::string& path, std::int64_t index) {
    return albumRecord(
        path, [&](const RecordsList& album) { return album.recordWithIndex(static_cast<long>(index)); },
        "at index " + std::to_string(index));
}

ScriptReply OutsideScripting::albumRecordNamed(const std::string& path, const std::string& name) {
    return albumRecord(
        path, [&](const RecordsList& album) { return album.recordWithViewName(name); }, "named '" + name + "'");
}

ScriptReply OutsideScripting::albumRecordWithID(const std::string& path, const std::string& id) {
    return albumRecord(
        path, [&](const RecordsList& album) { return album.recordWithIDIncludingAlbums(withSigns(id)); },
        "with the ID '" + id + "'");
}

ScriptReply OutsideScripting::albumAdd(const std::string& path, const Array& records) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    const std::string document = documentPathOfStore(album->model());
    if (document.empty()) return noObject(path);
    return move(document, records, path);
}

ScriptReply OutsideScripting::albumDeleteAt(const std::string& path, std::int64_t index) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    if (index < 0) return ScriptReply::answer();
    std::shared_ptr<GEDCOMRecord> record;
    Dispatcher::current().postAndWait([&] { record = album->recordWithIndex(static_cast<long>(index)); });
    if (!record) return ScriptReply::answer();
    editOnMainThread(*record, "Remove from Album", [&] { album->removeRecordFromAlbum(record); });
    return ScriptReply::answer();
}

}  // namespace kl
