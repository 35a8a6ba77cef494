#pragma once
// GEDCOMObject: one node of the in-memory GEDCOM tree (a line and its
// sub-lines). Records and structures derive from it.
//
// Ownership: a node owns its children through StructureRef, a count in the
// child's own node, so an undo action, a pasteboard or a worker that still
// holds a removed structure keeps it alive. Lines are made only by
// GEDCOMStructure::make, records with std::make_shared (or allocate_shared)
// and held by std::shared_ptr. A node does not know its parent; it knows its
// record by number (see RecordNumbers), and a record's going makes the lines
// still held elsewhere forget it, so no line ever reaches a freed record.
//
// shared_from_this() answers a record's own shared_ptr, and for a line a
// shared_ptr that holds a StructureRef to it (see StructureRef), so code
// that holds nodes of either kind holds them alike. Weak references to lines
// are StructureWeak, to records std::weak_ptr (GEDCOMRecord derives from
// enable_shared_from_this); GEDCOMObjectWeak takes either.
//
// Size: a large file makes a node per line, so the node carries only what
// nearly every line uses (its tag as an interned number, see TagTable, its
// text in 12 bytes, see CompactText, and its count) and one vtable pointer (the
// scripting interface is itself the Object base). Its children sit in a
// branch block that only nodes with children (about a third) have: an
// 8-byte head, then the child pointers, in one NodePool block of the list's
// exact size. The rarely used fields (a script's hand-back value, a quick
// comment, a tag too long to intern, damage bits above the 8 common ones, a
// level outside a byte, the building cursor) are in a side block made on
// first use, found by the node's address in a sharded table; a bit of the
// node's count word says whether it has one, so the common node never looks.
// Nodes built from a file come from NodePool, and so do branch blocks and
// long texts, in classes of their own.
//
// Every walk over a subtree (building, searching, counting, writing,
// destruction) uses an explicit stack, so arbitrarily deep nesting cannot
// overflow the call stack, and runs in time linear in the subtree.
//
// Thread: changed on the main thread, or on a worker that has the tree to
// itself (a large file's records are built on several reader threads, each
// record on one); read on the main thread or on a thread that holds it
// (foundation/MainThreadHold: bus requests, internal scripts, the search),
// never beside the main thread's own work. The last owner frees a node on its own thread: the records of a
// closed database go on the reclaimer's thread (foundation/Reclaimer), so a
// node's destruction never needs the main thread.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"
#include "model/CompactText.h"
#include "model/ISScripting.h"
#include "model/NodeAllocator.h"
#include "model/RecordNumbers.h"
#include "model/ScriptReply.h"
#include "model/StructureRef.h"
#include "model/TagTable.h"

namespace kl {

class DetachLinkList;
class GEDCOMObject;
class GEDCOMRecord;
class GEDCOMStructure;
class RecordScriptHost;
class UndoManager;

// Damage found while a node was read.
enum CorruptBit : std::uint32_t {
    CorruptMissingLevel = 1,
    CorruptInvalidTag = 2,
    CorruptMisorderedLevels = 4,
    CorruptDuplicateID = 8,
    CorruptInvalidID = 16,
    CorruptExtraRecord = 32,
    CorruptRecordLevelMask = 56,
};

// One node's text for the coloured source view: the GUI paints `text` in the
// warning colour when `marked`.
struct AttributedRun {
    std::string text;
    bool marked = false;
    bool operator==(const AttributedRun&) const = default;
};

struct StructureAndParent {
    StructureRef structure;
    std::shared_ptr<GEDCOMObject> parent;
};

// Where a script finds a node: a structure by its index among its parent's
// children ("klStructures"), a record by its ID among its document's records
// of the key's kind (the container is then left empty: the record's document).
struct ScriptSpecifier {
    std::shared_ptr<GEDCOMObject> container;
    std::string key;
    std::size_t index = 0;
    std::string uniqueID;
};

class GEDCOMObject : public ISScripting {
public:
    // A list of structures kept apart from any node.
    using StructureList = std::vector<StructureRef>;
    static constexpr std::size_t notFound = static_cast<std::size_t>(-1);

    // A node's children, read in place: a view that follows the node, so it sees
    // later changes, and whose iterators are invalidated as a vector's are.
    class Children {
    public:
        using value_type = StructureRef;
        using size_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using reference = const value_type&;
        using const_reference = const value_type&;
        using iterator = const value_type*;
        using const_iterator = const value_type*;
        using reverse_iterator = std::reverse_iterator<const_iterator>;
        using const_reverse_iterator = reverse_iterator;

        explicit Children(const GEDCOMObject& node) noexcept : node_(&node) {}

        const_iterator begin() const noexcept { return node_->branch_ ? node_->branch_->items() : nullptr; }
        const_iterator end() const noexcept { return begin() + size(); }
        reverse_iterator rbegin() const noexcept { return reverse_iterator(end()); }
        reverse_iterator rend() const noexcept { return reverse_iterator(begin()); }
        std::size_t size() const noexcept { return node_->branch_ ? node_->branch_->size : 0; }
        bool empty() const noexcept { return size() == 0; }
        const value_type& operator[](std::size_t i) const noexcept { return begin()[i]; }
        const value_type& at(std::size_t i) const;
        const value_type& front() const noexcept { return *begin(); }
        const value_type& back() const noexcept { return end()[-1]; }
        explicit operator StructureList() const { return StructureList(begin(), end()); }

    private:
        const GEDCOMObject* node_;
    };

    // A node's children for changing, with a vector's operations and
    // invalidation rules. Changes through it are not announced: callers go
    // through mutableStructures(), which drops the record's cached text first.

    ~GEDCOMObject() override;
    GEDCOMObject(const GEDCOMObject&) = delete;
    GEDCOMObject& operator=(const GEDCOMObject&) = delete;

    // The owning shared_ptr, as std::enable_shared_from_this answers it (see
    // the ownership note above for a structure's cost and limits).
    std::shared_ptr<GEDCOMObject> shared_from_this();
    std::shared_ptr<const GEDCOMObject> shared_from_this() const;

    // ---- fields
    int glevel() const { return level_ != kLevelElsewhere ? level_ : levelElsewhere(); }
    void setGlevel(int level);
    virtual const std::string& gtag() const { return ownTag(); }
    void setGtag(std::string tag);
    // The view lasts until the node's text changes or the node goes: copy
    // it to keep it past an edit.
    virtual std::string_view contents() const { return contents_.view(); }
    // The children in place (see Children); StructureList(structures())
    // copies them for a walk that changes the list.
    Children structures() const;
    void setStructures(StructureList list);
    std::uint32_t corrupt() const { return hasExtras() ? corruptWithExtras() : corruptLow_; }
    void setCorrupt(std::uint32_t bits);
    void setCorruptBit(std::uint32_t bits) { setCorrupt(corrupt() | bits); }
    bool isCorrupt(std::uint32_t mask) const { return (corrupt() & mask) != 0; }
    const Value& returnValue() const;
    void setReturnValue(Value v);

    // A record is its own record; a structure answers the record that holds it.
    virtual GEDCOMRecord* theRecord() { return nullptr; }
    virtual const GEDCOMRecord* theRecord() const { return nullptr; }
    virtual void setTheRecord(GEDCOMRecord*) {}
    // The number of the node's record (RecordNumbers), kNone without one.
    std::uint32_t recordNumber() const { return recordNumber_; }
    virtual std::optional<std::string> quickComment() const { return std::nullopt; }
    virtual void registerRecordNotifications() {}
    // The undo manager of the node's record, nullptr without one.
    virtual UndoManager* undoManager() const;

    // ---- building (no undo, no notification)
    // Places one parsed line below this node: at the first node of the
    // last-child chain whose level is one less, else below the deepest node
    // of that chain with the misordered-levels bit.
    StructureRef addLevel(int level, std::string tag, std::string contents);
    void addStructureAtLevel(StructureRef structure);
    void addStructure(StructureRef structure);
    // Inserts right after `afterStructure` when it is a child, first when it
    // is nullptr, last when it is not a child.
    void insertChild(StructureRef structure, const GEDCOMObject* afterStructure);
    void removeChild(std::string_view tag, bool all);
    void removeChildren();

    // ---- changing with undo and notification
    void moveStructure(const StructureRef& child, const GEDCOMObject* beforeStructure);
    void clearUndoActions(UndoManager* undoManager) const;
    void notifyOfRemoval() const;

    // ---- searching (results that may be the receiver itself need it to be
    // owned by a shared_ptr, as every node is)
    StructureRef findStructureWithTag(std::string_view tag) const;
    std::shared_ptr<GEDCOMObject> findStructureWithTag(std::string_view tag, int level);
    std::shared_ptr<GEDCOMObject> findStructureWithTag(std::string_view tag, std::string_view contents, int level);
    std::string findContentsWithTag(std::string_view tag, int level);
    std::shared_ptr<GEDCOMObject> hasLink(std::string_view tag, std::string_view toID);
    StructureRef findAfterStructure(const std::vector<std::string>& tags);
    StructureRef findChild(std::string_view tag, bool remove);
    // The first direct child with the tag, without taking it out.
    StructureRef firstChildWithTag(std::string_view tag) const;
    StructureRef findChild(std::string_view tag, bool remove, int atIndex);
    StructureRef findChildAtIndex(std::size_t index, bool remove);
    StructureList findChildren(std::string_view tag, bool remove);
    std::vector<std::shared_ptr<GEDCOMObject>> findAllChildren(std::string_view tag);
    std::vector<StructureAndParent> findAllStructuresWithTag(std::string_view tag,
                                                             const std::optional<std::string>& contents);
    // Every structure below (levels 1 and deeper) whose contents is the
    // text, whatever its tag: the lines naming a record ID.
    std::vector<StructureAndParent> findAllStructuresNaming(std::string_view contents);
    std::shared_ptr<GEDCOMObject> findParentOfStructure(const GEDCOMObject* structure);
    std::shared_ptr<GEDCOMObject> parentOfStructure(const GEDCOMObject* structure);
    std::size_t indexOfStructure(const GEDCOMObject* structure) const;
    virtual StructureRef lastStructure() const;
    bool empty() const { return contents().empty() && structures().empty(); }
    std::vector<std::string> linkedIDs(std::string_view tag) const;
    std::vector<std::string> sourceIDs() const { return linkedIDs("SOUR"); }
    std::vector<std::string> notesIDs() const { return linkedIDs("NOTE"); }
    std::vector<std::string> multimediaIDs() const { return linkedIDs("OBJE"); }
    std::vector<std::string> researchIDs() const { return linkedIDs("_LOG"); }
    std::vector<std::shared_ptr<GEDCOMRecord>> linkedRecs(std::string_view tag) const;

    // ---- counting
    std::size_t countChildren(std::string_view tagOrListName) const;
    std::size_t countAllChildren(std::string_view tag) const;

    // Whether `node` is this node or lies below it (by identity).
    std::shared_ptr<GEDCOMObject> findNode(const GEDCOMObject* node);

    // Pre-order walk of the subtree, the receiver first, children in order,
    // without recursion. `visit(node)` answers what to do next.
    enum class WalkStep { Continue, SkipChildren, Stop };
    template <class Visit>
    void walk(Visit&& visit) const;
    // The same walk below the receiver (without it), handing each node's
    // owning pointer from its parent's list: `visit(child)` with a
    // `const StructureRef&`.
    template <class Visit>
    void walkHeld(Visit&& visit) const;

    // ---- output
    // The node's own line or lines, with line endings.
    std::string structureLine() const;
    // Appends the node's own lines to `out`; what every writer builds on.
    virtual void appendStructureLine(std::string& out) const;
    void appendGEDCOM(std::string& out) const;
    // Stops before writing `until`; false when it was reached.
    bool appendGEDCOMUntil(std::string& out, const GEDCOMObject* until) const;
    virtual std::string gedcomString() const;
    virtual void appendGEDCOMArray(Array& rows) const;
    Array gedcomArray() const;
    // One row of gedcomArray: [level, first text, second text].
    static Array gedcomRow(int level, const std::string& first, const std::string& second);
    void appendAttributedGEDCOM(std::vector<AttributedRun>& runs) const;
    std::vector<AttributedRun> attributedGedcomString() const;
    // Whether the source view marks this node's line.
    bool isMarkedInSource() const;
    void logStructures(const std::optional<std::string>& prefix) const;
    virtual std::string description() const;

    // ---- links
    virtual void addLinksToList(DetachLinkList& list, const std::optional<std::string>& inEvent);
    virtual void addEventLinks(DetachLinkList& list, const StructureRef& inEvent);
    std::optional<std::array<std::string, 2>> getLinkName(const GEDCOMObject& link, const std::string& type,
                                                          const std::optional<std::string>& altName,
                                                          bool onlyBad) const;

    // ---- scripting (GEDCOMObject+Scripting.cpp). Getters run on the
    // script's thread and only read; the child-list operations, property
    // setters and commands run on the main thread.
    std::optional<std::string> klis_getAttribute(const std::string& name, ISInterpreter* sender) override;
    bool klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) override;
    std::shared_ptr<Object> klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) override;
    std::optional<Value> pasteboardPropertyList() const override { return Value(gedcomArray()); }
    std::string klis_evaluateExpression(const std::string& expression) const;
    // [new structure, position]: a number inserts at that index (the
    // largest number at the end), a structure inserts after it.
    void klis_insertObjectInKlStructures(const Array& arguments);
    // [structure] or [structure, structure to move it before].
    void klis_moveObjectInKlStructures(const Array& arguments);
    // Removes the receiver from its record; hands "" or "error" back.
    void klis_removeObjectFromKlStructures(ISInterpreter* server);
    // The KlStructures element; each answers the refusal text, or nullopt.
    Children klStructures() const;
    std::optional<std::string> insertInKlStructures(const StructureRef& structure);
    std::optional<std::string> insertObjectInKlStructuresAtIndex(const StructureRef& structure, std::size_t index);
    std::optional<std::string> insertObjectInKlStructuresAfterStructure(const StructureRef& structure,
                                                                        const GEDCOMObject* after);
    void removeObjectFromKlStructuresAtIndex(std::size_t index);
    std::optional<std::string> replaceObjectInKlStructuresAtIndex(std::size_t index, const StructureRef& structure);
    // Script properties of any node.
    int readLevel() const { return glevel(); }
    Value readLevelInt() const { return Value(glevel()); }
    virtual std::optional<ScriptSpecifier> objectSpecifier();
    // Commands every node handles: "scriptValueInRecord",
    // "scriptFindStructures", "scriptHTMLSafeText" and the application's
    // commands passed on unchanged.
    ScriptReply scriptValueInRecord(const Dictionary& arguments) const;
    ScriptReply scriptFindStructures(const Dictionary& arguments);
    virtual ScriptReply handleScriptCommand(const std::string& command, const Dictionary& arguments);
    static bool isApplicationCommand(std::string_view command);
    // "structure" for structures, the class name ("INDIRecord") otherwise.
    virtual std::string scriptClassName() const;
    // The host of the node's record's store, nullptr without one.
    RecordScriptHost* scriptHost() const;

    // ---- process-wide line ending of written text ("\n" unless an export
    // sets CR, CR LF or LF CR); safe to read from any thread.
    static std::string_view lineEnding();
    static void setLineEnding(std::string_view ending);

protected:
    GEDCOMObject(int level, std::string tag, std::string_view contents);

    // The keys every node answers, for the kinds to fall back on.
    std::optional<std::string> nodeAttribute(const std::string& name) const;
    std::shared_ptr<Object> nodeObjectAttribute(const std::string& name, ISInterpreter* sender) const;
    // The script's none value (nullptr without a sender).
    static std::shared_ptr<Object> noneValue(ISInterpreter* sender);
    static std::shared_ptr<Object> listValue(ISInterpreter* sender, Array items);
    // The placeholder refusal, else fixes the structure's level and record
    // below this node (undoably).
    std::optional<std::string> adoptNewStructure(const StructureRef& structure);

    // The quick comment a structure keeps in the side block; nullptr for none.
    const std::string* storedQuickComment() const;
    void storeQuickComment(std::optional<std::string> comment);

    class MutableChildren {
    public:
        using value_type = StructureRef;
        using iterator = value_type*;
        using const_iterator = const value_type*;

        explicit MutableChildren(GEDCOMObject& node) noexcept : node_(&node) {}

        iterator begin() const noexcept { return node_->branch_ ? node_->branch_->items() : nullptr; }
        iterator end() const noexcept { return begin() + size(); }
        std::size_t size() const noexcept { return node_->branch_ ? node_->branch_->size : 0; }
        std::size_t capacity() const noexcept { return node_->branch_ ? node_->branch_->capacity : 0; }
        bool empty() const noexcept { return size() == 0; }
        value_type& operator[](std::size_t i) const noexcept { return begin()[i]; }
        value_type& front() const noexcept { return *begin(); }
        value_type& back() const noexcept { return end()[-1]; }

        void reserve(std::size_t capacity) const;
        void push_back(value_type structure) const;
        iterator insert(const_iterator at, value_type structure) const;
        // Copies the range first, so it may come from this very list.
        template <class It>
        iterator insert(const_iterator at, It first, It last) const {
            return insertList(at, StructureList(first, last));
        }
        iterator erase(const_iterator at) const { return erase(at, at + 1); }
        iterator erase(const_iterator first, const_iterator last) const;
        void clear() const;
        void assign(StructureList list) const;

    private:
        iterator insertList(const_iterator at, StructureList list) const;
        GEDCOMObject* node_;
    };
    MutableChildren mutableStructures();
    // Appends a line to a node that only the calling reader thread knows of
    // yet (a record being tidied after its read): not an edit, so other
    // threads' building is not told (the shared edit count is one cache line
    // that every tidying thread would fight over); only this node's own
    // building shortcut is dropped.
    void appendWhileReading(StructureRef structure);
    void changeContentsField(std::string contents);
    // Every change of a node's line or child list goes through here: it
    // drops the cached text of the node's record, so that a fast save
    // never writes text that no longer matches the tree.
    void treeChanged();
    // Any change of a child list or level outside building invalidates the
    // fast path that building keeps for deep trees.
    static void noteTreeEdit() { editEpoch_.fetch_add(1, std::memory_order_relaxed); }

private:
    struct BuildCursor;
    struct Extras;
    // The head of a branch block; the child pointers follow it.
    struct Branch {
        std::uint32_t size;
        std::uint32_t capacity;
        StructureRef* items() noexcept { return reinterpret_cast<StructureRef*>(this + 1); }
        static std::size_t bytesFor(std::size_t capacity) noexcept {
            return sizeof(Branch) + capacity * sizeof(StructureRef);
        }
    };
    static_assert(sizeof(Branch) == 8);
    // Moves the children to a block of `capacity` slots, or makes the block.
    void reshapeBranch(std::size_t capacity);
    static void freeBranch(Branch* branch) noexcept;
    // The children for building: no tree-change bookkeeping.
    MutableChildren ownStructures();
    // The side block is found by the node's address in a table of its own
    // (see Extras); kHasExtras in the count word says whether there is one.
    bool hasExtras() const { return (refs_.load(std::memory_order_relaxed) & kHasExtras) != 0; }
    Extras* extrasIfAny() const { return hasExtras() ? findExtras() : nullptr; }
    Extras* findExtras() const;
    void dropExtras() noexcept;
    static const GEDCOMObject* asNode(const GEDCOMStructure* s);
    // The structures below whose line `match` accepts, each with its parent.
    template <class Match>
    std::vector<StructureAndParent> findAllStructuresWhere(Match&& match);
    // The tag field itself; a record keeps its type elsewhere.
    const std::string& ownTag() const {
        return tagId_ != kOwnTag ? TagTable::text(tagId_) : ownedTag();
    }
    const std::string& ownedTag() const;
    std::uint32_t corruptWithExtras() const;
    Extras& extras();
    StructureRef placeAtLevel(StructureRef s, bool markMisplaced);
    std::shared_ptr<GEDCOMObject> findByLevel(std::string_view tag, const std::string_view* contents, int level);
    StructureRef takeChildAt(std::size_t index, bool remove);

    static constexpr TagTable::Id kOwnTag = TagTable::kNotInterned;
    // Levels outside a byte (a damaged line's) are kept in the side block.
    static constexpr std::int8_t kLevelElsewhere = INT8_MIN;
    int levelElsewhere() const;
    void storeLevel(int level);

    // A line's references (see StructureRef); kAnchored marks a line that
    // weak references know, kHasExtras a node with a side block. A record's
    // count stays 0: records are held by std::shared_ptr.
    static constexpr std::uint32_t kAnchored = 0x80000000u;
    static constexpr std::uint32_t kHasExtras = 0x40000000u;
    static constexpr std::uint32_t kCountMask = ~(kAnchored | kHasExtras);
    friend void structure_count::retain(const GEDCOMStructure*) noexcept;
    friend void structure_count::release(const GEDCOMStructure*) noexcept;
    friend std::size_t structure_count::count(const GEDCOMStructure*) noexcept;
    friend class StructureWeak;
    friend class GEDCOMStructure;
    static void retainLine(const GEDCOMStructure* line) noexcept;
    static void releaseLine(const GEDCOMStructure* line) noexcept;
    static std::size_t lineCount(const GEDCOMStructure* line) noexcept;
    // Takes a reference unless the count has already reached 0.
    static bool retainIfLive(const GEDCOMStructure* line) noexcept;
    // Takes the last reference's place without freeing: true when `line`
    // had no other reference, which then is dead and its caller's to free.
    static bool claimLast(const GEDCOMStructure* line) noexcept;
    static void markAnchored(const GEDCOMStructure* line) noexcept;
    static void forgetAnchor(const GEDCOMObject* node) noexcept;
    static void freeLine(const GEDCOMStructure* line, std::uint32_t countWord) noexcept;

    CompactText contents_;
    mutable std::atomic<std::uint32_t> refs_{0};
    Branch* branch_ = nullptr;  // owned; freed with the node
    TagTable::Id tagId_ = kOwnTag;
    std::int8_t level_ = 0;        // kLevelElsewhere: the level is in the side block
    std::uint8_t corruptLow_ = 0;  // the higher bits, when any, are in the side block

protected:
    // Frees the subtree below this node as the destructor does; the lines
    // that are still held elsewhere and belong to record number `forget`
    // forget it.
    void releaseTree(std::uint32_t forget) noexcept;

    // A structure's record, a record's own (see RecordNumbers): with the
    // fields above it fills the 8 bytes after the branch pointer.
    std::uint32_t recordNumber_ = RecordNumbers::kNone;

private:
    static std::atomic<std::uint64_t> editEpoch_;
};

inline GEDCOMObject::Children GEDCOMObject::structures() const { return Children(*this); }
inline GEDCOMObject::Children GEDCOMObject::klStructures() const { return Children(*this); }

template <class Visit>
void GEDCOMObject::walk(Visit&& visit) const {
    if (visit(const_cast<GEDCOMObject&>(*this)) != WalkStep::Continue) return;
    walkHeld([&visit](const StructureRef& held) -> WalkStep {
        return visit(const_cast<GEDCOMObject&>(*asNode(held.get())));
    });
}

template <class Visit>
void GEDCOMObject::walkHeld(Visit&& visit) const {
    struct Frame {
        const GEDCOMObject* node;
        std::size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Children children = top.node->structures();
        if (top.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const StructureRef& held = children[top.next++];
        const GEDCOMObject* child = asNode(held.get());
        WalkStep step = visit(held);
        if (step == WalkStep::Stop) return;
        if (step == WalkStep::Continue && child->branch_ && child->branch_->size != 0) stack.push_back({child, 0});
    }
}

}  // namespace kl
