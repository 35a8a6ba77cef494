#include "model/GEDCOMObject.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/NotificationCenter.h"
#include "foundation/ProbeRun.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"

namespace kl {

std::atomic<std::uint64_t> GEDCOMObject::editEpoch_{0};

namespace {

// Beyond this many steps down the last-child chain, building keeps the chain
// so that each further line is placed in constant time.
constexpr std::size_t kDeepChain = 32;

std::atomic<int> lineEndingIndex{0};
constexpr std::string_view kLineEndings[] = {"\n", "\r", "\r\n", "\n\r"};

}  // namespace

// The last-child chain of the node that receives parsed lines, with the
// chain positions of each level, valid while no tree was edited otherwise.
// The chain keeps each node's level: a chain this deep has levels beyond a
// byte, which the nodes keep in their side blocks.
struct GEDCOMObject::BuildCursor {
    std::uint64_t epoch = 0;
    std::vector<GEDCOMObject*> chain;
    std::vector<long long> levels;  // of the chain's nodes
    std::unordered_map<long long, std::vector<std::size_t>> positionsOfLevel;

    void push(GEDCOMObject* node, long long level) {
        positionsOfLevel[level].push_back(chain.size());
        chain.push_back(node);
        levels.push_back(level);
    }
    void truncate(std::size_t size) {
        while (chain.size() > size) {
            positionsOfLevel[levels.back()].pop_back();
            chain.pop_back();
            levels.pop_back();
        }
    }
    // First chain position holding the level, or notFound.
    std::size_t firstOfLevel(long long level) const {
        auto it = positionsOfLevel.find(level);
        if (it == positionsOfLevel.end() || it->second.empty()) return notFound;
        return it->second.front();
    }
};

// What few nodes need, made on first use.
struct GEDCOMObject::Extras {
    Value returnValue;
    std::optional<std::string> quickComment;
    std::string ownedTag;
    std::uint32_t corruptHigh = 0;  // damage bits 8 to 31, shifted down
    int level = 0;                  // when it does not fit the node
    std::unique_ptr<BuildCursor> cursor;
};

GEDCOMObject::GEDCOMObject(int level, std::string tag, std::string_view contents)
    : contents_(contents), tagId_(TagTable::idFor(tag)) {
    if (tagId_ == kOwnTag) extras().ownedTag = std::move(tag);
    storeLevel(level);
}

// Freeing a deep subtree one node at a time: letting each shared_ptr free its
// children would recurse once per level. Nodes that only this subtree holds
// are freed in the order they were made in (file order, each before its own
// children): the pool hands freed blocks out last-in first-out, so the next
// tree read is then built on consecutive addresses instead of scattered ones.
// A child freed here gives its branch block to the walk, which frees the
// block (and its side block) once the child's own children are done.
GEDCOMObject::~GEDCOMObject() {
    releaseTree(RecordNumbers::kNone);
    if (hasExtras()) dropExtras();
}

// ---- side blocks, by node

namespace {

// The side blocks by node: an open-addressing table in each of 64 shards,
// so that reader threads making side blocks at once (long tags, damaged
// lines, deep chains) seldom wait on one another, and a damaged file with a
// side block on every line (levels beyond a byte) costs no allocation per
// entry.
class ExtrasShard {
public:
    static std::uint64_t hashOf(const GEDCOMObject* node) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node)) * 0x9E3779B97F4A7C15ull;
    }
    static ExtrasShard& of(std::uint64_t hash) {
        static auto* shards = new ExtrasShard[64];  // outlives every node, even those freed at exit
        return shards[hash >> 58];
    }

    std::mutex lock;

    // Under the lock.
    void* find(const GEDCOMObject* node, std::uint64_t hash) const {
        const std::size_t at = slotOf(node, hash);
        return at == kNone ? nullptr : entries_[at].block;
    }
    void insert(const GEDCOMObject* node, std::uint64_t hash, void* block) {
        if ((size_ + 1) * 2 > entries_.size()) grow();
        std::size_t at = home(hash);
        while (entries_[at].node) at = next(at);
        entries_[at] = {node, block};
        ++size_;
    }
    // The block filed for `node`, taken out; nullptr when none.
    void* take(const GEDCOMObject* node, std::uint64_t hash) {
        const std::size_t at = slotOf(node, hash);
        if (at == kNone) return nullptr;
        void* block = entries_[at].block;
        closeProbeGap(
            entries_.data(), entries_.size() - 1, at, [](const Entry& e) { return !e.node; },
            [](const Entry& e) { return hashOf(e.node) >> 16; });
        --size_;
        return block;
    }

private:
    struct Entry {
        const GEDCOMObject* node = nullptr;
        void* block = nullptr;
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t home(std::uint64_t hash) const { return (hash >> 16) & (entries_.size() - 1); }
    std::size_t next(std::size_t at) const { return (at + 1) & (entries_.size() - 1); }
    std::size_t slotOf(const GEDCOMObject* node, std::uint64_t hash) const {
        if (entries_.empty()) return kNone;
        for (std::size_t at = home(hash);; at = next(at)) {
            if (entries_[at].node == node) return at;
            if (!entries_[at].node) return kNone;
        }
    }
    void grow() {
        std::vector<Entry> old(std::max<std::size_t>(16, entries_.size() * 2));
        old.swap(entries_);
        size_ = 0;
        for (const Entry& e : old)
            if (e.node) insert(e.node, hashOf(e.node), e.block);
    }

    std::vector<Entry> entries_;  // a power of two long, at most half full
    std::size_t size_ = 0;
};

}  // namespace

GEDCOMObject::Extras* GEDCOMObject::findExtras() const {
    const std::uint64_t hash = ExtrasShard::hashOf(this);
    ExtrasShard& shard = ExtrasShard::of(hash);
    std::lock_guard guard(shard.lock);
    return static_cast<Extras*>(shard.find(this, hash));
}

GEDCOMObject::Extras& GEDCOMObject::extras() {
    if (Extras* found = extrasIfAny()) return *found;
    auto made = std::make_unique<Extras>();
    const std::uint64_t hash = ExtrasShard::hashOf(this);
    ExtrasShard& shard = ExtrasShard::of(hash);
    {
        std::lock_guard guard(shard.lock);
        shard.insert(this, hash, made.get());
    }
    refs_.fetch_or(kHasExtras, std::memory_order_release);
    return *made.release();
}

void GEDCOMObject::dropExtras() noexcept {
    const std::uint64_t hash = ExtrasShard::hashOf(this);
    ExtrasShard& shard = ExtrasShard::of(hash);
    void* block = nullptr;
    {
        std::lock_guard guard(shard.lock);
        block = shard.take(this, hash);
    }
    delete static_cast<Extras*>(block);
}

void GEDCOMObject::releaseTree(std::uint32_t forget) noexcept {
    Branch* own = std::exchange(branch_, nullptr);
    if (!own) return;
    struct Frame {
        Branch* branch;
        std::size_t next;
    };
    std::vector<Frame> stack{{own, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.branch->size) {
            freeBranch(top.branch);
            stack.pop_back();
            continue;
        }
        GEDCOMStructure* child = top.branch->items()[top.next++].detach();
        GEDCOMObject* node = child;
        // Only a child nobody else holds gives up its children here; one
        // still held elsewhere keeps its subtree, whose lines forget a
        // record that is going.
        if (claimLast(child)) {
            Branch* taken = std::exchange(node->branch_, nullptr);
            freeLine(child, node->refs_.load(std::memory_order_relaxed));
            if (taken) stack.push_back({taken, 0});
            continue;
        }
        if (forget != RecordNumbers::kNone)
            node->walk([forget](GEDCOMObject& line) {
                if (line.recordNumber_ == forget) line.recordNumber_ = RecordNumbers::kNone;
                return WalkStep::Continue;
            });
        releaseLine(child);
    }
}

// ---- a line's count

void GEDCOMObject::retainLine(const GEDCOMStructure* line) noexcept {
    static_cast<const GEDCOMObject*>(line)->refs_.fetch_add(1, std::memory_order_relaxed);
}

void GEDCOMObject::releaseLine(const GEDCOMStructure* line) noexcept {
    const std::uint32_t was = static_cast<const GEDCOMObject*>(line)->refs_.fetch_sub(1, std::memory_order_acq_rel);
    if ((was & kCountMask) == 1) freeLine(line, was - 1);
}

std::size_t GEDCOMObject::lineCount(const GEDCOMStructure* line) noexcept {
    return static_cast<const GEDCOMObject*>(line)->refs_.load(std::memory_order_relaxed) & kCountMask;
}

bool GEDCOMObject::retainIfLive(const GEDCOMStructure* line) noexcept {
    auto& refs = static_cast<const GEDCOMObject*>(line)->refs_;
    std::uint32_t was = refs.load(std::memory_order_relaxed);
    do {
        if ((was & kCountMask) == 0) return false;
    } while (!refs.compare_exchange_weak(was, was + 1, std::memory_order_relaxed));
    return true;
}

bool GEDCOMObject::claimLast(const GEDCOMStructure* line) noexcept {
    auto& refs = static_cast<const GEDCOMObject*>(line)->refs_;
    std::uint32_t was = refs.load(std::memory_order_acquire);
    do {
        if ((was & kCountMask) != 1) return false;
    } while (!refs.compare_exchange_weak(was, was - 1, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
}

void GEDCOMObject::markAnchored(const GEDCOMStructure* line) noexcept {
    static_cast<const GEDCOMObject*>(line)->refs_.fetch_or(kAnchored, std::memory_order_relaxed);
}

// `countWord` is the count as it stood once it reached 0: it tells whether
// weak references must first learn that the line is gone.
void GEDCOMObject::freeLine(const GEDCOMStructure* line, std::uint32_t countWord) noexcept {
    if (countWord & kAnchored) forgetAnchor(line);
    GEDCOMStructure::destroy(const_cast<GEDCOMStructure*>(line));
}

void GEDCOMObject::freeBranch(Branch* branch) noexcept {
    StructureRef* slots = branch->items();
    for (std::uint32_t i = 0; i < branch->size; ++i) slots[i].~StructureRef();
    NodePool::deallocate(branch, Branch::bytesFor(branch->capacity), alignof(Branch), NodePool::Kind::Part);
}

void GEDCOMObject::reshapeBranch(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("too many structures below one line");
    Branch* fresh =
        static_cast<Branch*>(NodePool::allocate(Branch::bytesFor(capacity), alignof(Branch), NodePool::Kind::Part));
    fresh->size = 0;
    fresh->capacity = static_cast<std::uint32_t>(capacity);
    if (Branch* old = branch_) {
        // A reference is its pointer: moving one is copying its bytes.
        std::memcpy(static_cast<void*>(fresh->items()), static_cast<const void*>(old->items()),
                    old->size * sizeof(StructureRef));
        fresh->size = std::exchange(old->size, 0);
        freeBranch(old);
    }
    branch_ = fresh;
}

const GEDCOMObject* GEDCOMObject::asNode(const GEDCOMStructure* s) { return s; }

std::shared_ptr<GEDCOMObject> GEDCOMObject::shared_from_this() {
    if (GEDCOMStructure* line = structure_count::asStructure(this)) return StructureRef(line);
    // Nothing for a record no shared_ptr holds (yet).
    return static_cast<GEDCOMRecord*>(this)->weakRecord().lock();
}

std::shared_ptr<const GEDCOMObject> GEDCOMObject::shared_from_this() const {
    return const_cast<GEDCOMObject*>(this)->shared_from_this();
}

GEDCOMObjectWeak::GEDCOMObjectWeak(GEDCOMObject* node) {
    if (GEDCOMStructure* line = structure_count::asStructure(node))
        line_ = StructureWeak(StructureRef(line));
    else if (node)
        record_ = static_cast<GEDCOMRecord*>(node)->weakRecord();
}

std::shared_ptr<GEDCOMObject> GEDCOMObjectWeak::lock() const {
    if (auto record = record_.lock()) return record;
    return line_.lock();
}

const GEDCOMObject::Children::value_type& GEDCOMObject::Children::at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("no structure at index " + std::to_string(i));
    return begin()[i];
}

const std::string& GEDCOMObject::ownedTag() const {
    static const std::string none;
    const Extras* e = extrasIfAny();
    return e ? e->ownedTag : none;
}

std::uint32_t GEDCOMObject::corruptWithExtras() const { return corruptLow_ | (extrasIfAny()->corruptHigh << 8); }

void GEDCOMObject::setCorrupt(std::uint32_t bits) {
    corruptLow_ = static_cast<std::uint8_t>(bits & 0xFF);
    if ((bits >> 8) != 0 || extrasIfAny()) extras().corruptHigh = bits >> 8;
}

int GEDCOMObject::levelElsewhere() const { return extrasIfAny()->level; }

void GEDCOMObject::storeLevel(int level) {
    if (level > INT8_MIN && level <= INT8_MAX) {
        level_ = static_cast<std::int8_t>(level);
        return;
    }
    extras().level = level;
    level_ = kLevelElsewhere;
}

const Value& GEDCOMObject::returnValue() const {
    static const Value none;
    const Extras* e = extrasIfAny();
    return e ? e->returnValue : none;
}

void GEDCOMObject::setReturnValue(Value v) {
    if (v.isNull() && !extrasIfAny()) return;
    extras().returnValue = std::move(v);
}

const std::string* GEDCOMObject::storedQuickComment() const {
    const Extras* e = extrasIfAny();
    return e && e->quickComment ? &*e->quickComment : nullptr;
}

void GEDCOMObject::storeQuickComment(std::optional<std::string> comment) {
    if (!comment && !extrasIfAny()) return;
    extras().quickComment = std::move(comment);
}

void GEDCOMObject::setGlevel(int level) {
    storeLevel(level);
    treeChanged();
}

void GEDCOMObject::setGtag(std::string tag) {
    tagId_ = TagTable::idFor(tag);
    if (tagId_ == kOwnTag)
        extras().ownedTag = std::move(tag);
    else if (extrasIfAny())
        extras().ownedTag.clear();
    treeChanged();
}

void GEDCOMObject::changeContentsField(std::string contents) {
    contents_ = std::string_view(contents);
    treeChanged();
}

void GEDCOMObject::setStructures(StructureList list) {
    ownStructures().assign(std::move(list));
    treeChanged();
}

GEDCOMObject::MutableChildren GEDCOMObject::mutableStructures() {
    treeChanged();
    return ownStructures();
}

GEDCOMObject::MutableChildren GEDCOMObject::ownStructures() { return MutableChildren(*this); }

// ---- the children's list

void GEDCOMObject::MutableChildren::reserve(std::size_t capacity) const {
    if (capacity > this->capacity()) node_->reshapeBranch(capacity);
}

// Past four children, lists grow by half rather than double: a record of
// five or six lines then wastes no slots, and a tree has one list per record
// and event.
void GEDCOMObject::MutableChildren::push_back(value_type structure) const {
    const std::size_t n = size();
    if (n == capacity()) reserve(n < 4 ? std::max<std::size_t>(1, n * 2) : n + n / 2);
    new (node_->branch_->items() + n) value_type(std::move(structure));
    ++node_->branch_->size;
}

GEDCOMObject::MutableChildren::iterator GEDCOMObject::MutableChildren::insert(const_iterator at,
                                                                              value_type structure) const {
    const auto index = static_cast<std::size_t>(at - begin());
    push_back(std::move(structure));
    std::rotate(begin() + index, end() - 1, end());
    return begin() + index;
}

GEDCOMObject::MutableChildren::iterator GEDCOMObject::MutableChildren::insertList(const_iterator at,
                                                                                  StructureList list) const {
    const auto index = static_cast<std::size_t>(at - begin());
    const std::size_t before = size();
    reserve(before + list.size());
    for (auto& structure : list) push_back(std::move(structure));
    std::rotate(begin() + index, begin() + before, end());
    return begin() + index;
}

GEDCOMObject::MutableChildren::iterator GEDCOMObject::MutableChildren::erase(const_iterator first,
                                                                             const_iterator last) const {
    iterator from = begin() + (first - begin());
    iterator to = begin() + (last - begin());
    if (from == to) return from;
    iterator kept = std::move(to, end(), from);
    for (iterator it = kept; it != end(); ++it) it->~value_type();
    node_->branch_->size = static_cast<std::uint32_t>(kept - begin());
    return from;
}

void GEDCOMObject::MutableChildren::clear() const {
    if (!empty()) erase(begin(), end());
}

void GEDCOMObject::MutableChildren::assign(StructureList list) const {
    clear();
    if (list.empty()) return;
    reserve(list.size());
    for (auto& structure : list) push_back(std::move(structure));
}

void GEDCOMObject::treeChanged() {
    noteTreeEdit();
    if (GEDCOMRecord* record = theRecord()) record->linesChanged();
}

UndoManager* GEDCOMObject::undoManager() const {
    const GEDCOMRecord* record = theRecord();
    return record ? record->undoManager() : nullptr;
}

std::string_view GEDCOMObject::lineEnding() {
    return kLineEndings[lineEndingIndex.load(std::memory_order_relaxed)];
}

void GEDCOMObject::setLineEnding(std::string_view ending) {
    int index = 0;
    for (int i = 0; i < 4; ++i)
        if (kLineEndings[i] == ending) index = i;
    lineEndingIndex.store(index, std::memory_order_relaxed);
}

// ---- building

StructureRef GEDCOMObject::addLevel(int level, std::string tag, std::string contents) {
    auto s = GEDCOMStructure::make(theRecord(), level, std::move(tag), std::move(contents));
    return placeAtLevel(std::move(s), true);
}

void GEDCOMObject::addStructureAtLevel(StructureRef structure) {
    if (structure) placeAtLevel(std::move(structure), false);
}

StructureRef GEDCOMObject::placeAtLevel(StructureRef s, bool markMisplaced) {
    const long long level = s->glevel();
    const std::uint64_t epoch = editEpoch_.load(std::memory_order_relaxed);
    Extras* side = extrasIfAny();
    std::unique_ptr<BuildCursor>* cursorSlot = side ? &side->cursor : nullptr;
    if (cursorSlot && *cursorSlot && (*cursorSlot)->epoch != epoch) cursorSlot->reset();
    BuildCursor* cursor = cursorSlot ? cursorSlot->get() : nullptr;

    GEDCOMObject* parent = nullptr;
    bool misplaced = false;
    if (cursor) {
        std::size_t at = cursor->firstOfLevel(level - 1);
        if (at == notFound) {
            parent = cursor->chain.back();
            misplaced = true;
        } else {
            cursor->truncate(at + 1);
            parent = cursor->chain[at];
        }
    } else {
        auto lastChild = [](GEDCOMObject* n) {
            return const_cast<GEDCOMObject*>(asNode(n->structures().back().get()));
        };
        GEDCOMObject* node = this;
        std::size_t steps = 0;
        while (static_cast<long long>(node->glevel()) + 1 != level) {
            if (node->structures().empty()) {
                misplaced = true;
                break;
            }
            node = lastChild(node);
            ++steps;
        }
        parent = node;
        if (steps > kDeepChain) {
            std::unique_ptr<BuildCursor>& made = extras().cursor;
            made = std::make_unique<BuildCursor>();
            cursor = made.get();
            for (GEDCOMObject* n = this;; n = lastChild(n)) {
                cursor->push(n, n->glevel());
                if (n == parent) break;
            }
        }
    }
    if (misplaced && markMisplaced) s->setCorruptBit(CorruptMisorderedLevels);
    parent->ownStructures().push_back(s);
    if (cursor) {
        cursor->push(s.get(), level);
        cursor->epoch = epoch;
    }
    return s;
}

void GEDCOMObject::appendWhileReading(StructureRef structure) {
    if (!structure) return;
    if (Extras* extras = extrasIfAny()) extras->cursor.reset();
    ownStructures().push_back(std::move(structure));
}

void GEDCOMObject::addStructure(StructureRef structure) {
    if (!structure) return;
    mutableStructures().push_back(std::move(structure));
}

void GEDCOMObject::insertChild(StructureRef structure, const GEDCOMObject* afterStructure) {
    if (!structure) return;
    auto list = mutableStructures();
    if (!afterStructure) {
        list.insert(list.begin(), std::move(structure));
        return;
    }
    std::size_t at = indexOfStructure(afterStructure);
    if (at == notFound)
        list.push_back(std::move(structure));
    else
        list.insert(list.begin() + static_cast<long>(at) + 1, std::move(structure));
}

void GEDCOMObject::removeChild(std::string_view tag, bool all) {
    auto list = mutableStructures();
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->gtag() != tag) {
            ++it;
            continue;
        }
        it = list.erase(it);
        if (!all) return;
    }
}

void GEDCOMObject::removeChildren() { mutableStructures().clear(); }

// ---- changing with undo and notification

void GEDCOMObject::moveStructure(const StructureRef& child, const GEDCOMObject* beforeStructure) {
    // Moving a structure that is not ours would leave it in two lists, and
    // moving it before itself means leaving it where it is.
    const std::size_t from = indexOfStructure(child.get());
    if (from == notFound || beforeStructure == child.get()) return;

    if (UndoManager* um = undoManager(); um && um->isUndoRegistrationEnabled()) {
        const Children list = structures();
        StructureRef next = from + 1 < list.size() ? list[from + 1] : nullptr;
        auto self = shared_from_this();
        GEDCOMObject* raw = this;
        um->registerUndo(this, [raw, self, child, next] { raw->moveStructure(child, next.get()); });
    }
    auto list = mutableStructures();
    list.erase(list.begin() + static_cast<long>(from));
    if (!beforeStructure) {
        list.push_back(child);
    } else {
        std::size_t at = indexOfStructure(beforeStructure);
        list.insert(at == notFound ? list.begin() : list.begin() + static_cast<long>(at), child);
    }
    NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(theRecord()));
}

void GEDCOMObject::clearUndoActions(UndoManager* undoManager) const {
    if (!undoManager) return;
    std::unordered_set<const void*> nodes;
    walk([&nodes](GEDCOMObject& n) {
        nodes.insert(&n);
        return WalkStep::Continue;
    });
    undoManager->removeAllActionsMatching([&nodes](const void* target) { return nodes.count(target) != 0; });
}

void GEDCOMObject::notifyOfRemoval() const {
    auto& center = NotificationCenter::defaultCenter();
    walk([&center](GEDCOMObject& n) {
        center.post(notification_names::RecordStructureWillRemove, &n);
        return WalkStep::Continue;
    });
}

}  // namespace kl
