/*
 * Builds, edits and reads the lines of a record's tree. Lines are created in pooled memory and
 * shared through counted references; each stores its record's number, and both the undo manager
 * and the parent are reached through that record. An edit that can be undone registers its inverse
 * first, then changes the field, then posts a notification, so the old value must be captured
 * before the change. A line without a record can still be edited, but it gets no undo and finds no
 * parent or siblings. The date and place readers at the end look one level below the line and pass
 * what they find to the date and place helpers.
 */
#include "model/GEDCOMStructure.h"

#include <algorithm>
#include <limits>
#include <new>

#include "dates/DateBridge.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/Utf8.h"
#include "model/GEDCOMRecord.h"
#include "model/ModelNotifications.h"
#include "model/NodePool.h"

namespace kl {

// Shared by all lines and read by the writing code for each value it may have to cut, so a change
// applies from the next such value on.
std::atomic<int> GEDCOMStructure::maximumLineLength_{240};

namespace {

constexpr std::size_t kLongTag = 32;

// Reports one problem at most, the level first: level -1 with an empty tag gives only
// CorruptMissingLevel. A tag of 31 characters passes, one of 32 is marked invalid.
std::uint32_t bitsForNewLine(int level, const std::string& tag) {
    if (level < 0) return CorruptMissingLevel;
    if (tag.empty() || utf8::longerThan(tag, kLongTag - 1)) return CorruptInvalidTag;
    return 0;
}

// An undo action must keep alive what it names, yet a node that is not owned
// by a shared_ptr (never the case in a real tree) is still reachable.
template <class T>
std::shared_ptr<GEDCOMObject> holdOf(T* node) {
    // Null is let through because fixLevel passes the old record, which a line may not have had.
    return node ? node->shared_from_this() : nullptr;
}

}  // namespace

GEDCOMStructure::GEDCOMStructure(Key) : GEDCOMObject(1, "@@@@", "") {}

GEDCOMStructure::GEDCOMStructure(Key, GEDCOMRecord* record, int level, std::string tag, std::string_view contents)
    : GEDCOMObject(level, std::move(tag), contents) {
    setTheRecord(record);
    // The tag parameter has been moved into the base by now, so the check must read gtag().
    setCorruptBit(bitsForNewLine(level, gtag()));
}

// Constructs the line in a pool block and returns the first reference to it. Size and alignment
// must match those in destroy, which hands the block back.
template <class... Args>
StructureRef GEDCOMStructure::makeFrom(Args&&... args) {
    void* block = NodePool::allocate(sizeof(GEDCOMStructure), alignof(GEDCOMStructure));
    GEDCOMStructure* line;
    try {
        line = new (block) GEDCOMStructure(Key{}, std::forward<Args>(args)...);
    } catch (...) {
        // A constructor that throws leaves no object to destroy, so only the raw block goes back
        // to the pool.
        NodePool::deallocate(block, sizeof(GEDCOMStructure), alignof(GEDCOMStructure));
        throw;
    }
    // Adding one keeps the flag bits that share this word with the count; storing 1 would wipe
    // them.
    line->refs_.fetch_add(1, std::memory_order_relaxed);  // the constructor may have set flags
    return StructureRef::adopt(line);
}

StructureRef GEDCOMStructure::make() { return makeFrom(); }

StructureRef GEDCOMStructure::make(GEDCOMRecord* record, int level, std::string tag, std::string_view contents) {
    return makeFrom(record, level, std::move(tag), contents);
}

// The counterpart of makeFrom: the destructor is called by hand because a plain delete would give
// pool memory to the general heap.
void GEDCOMStructure::destroy(GEDCOMStructure* line) noexcept {
    line->~GEDCOMStructure();
    NodePool::deallocate(line, sizeof(GEDCOMStructure), alignof(GEDCOMStructure));
}

// A large file makes one of these per line: every byte here is a megabyte
// of a million-line file.
static_assert(sizeof(GEDCOMStructure) <= 40);

void GEDCOMStructure::setTheRecord(GEDCOMRecord* record) {
    recordNumber_ = record ? record->recordNumber() : RecordNumbers::kNone;
}

int GEDCOMStructure::maximumGEDCOMLineLength() { return maximumLineLength_.load(std::memory_order_relaxed); }

// Any value is stored as given. The writing code raises its windows to at least one character: a
// length of 5 less the seven of a CONC prefix gives -2, which becomes 1.
void GEDCOMStructure::setMaximumGEDCOMLineLength(int length) {
    maximumLineLength_.store(length, std::memory_order_relaxed);
}

const std::vector<std::string>& GEDCOMStructure::matchTexts() {
    static const std::vector<std::string> texts{"DATE", "_DATE", " / %@"};
    return texts;
}

std::optional<std::string> GEDCOMStructure::quickComment() const {
    const std::string* comment = storedQuickComment();
    return comment ? std::optional<std::string>(*comment) : std::nullopt;
}

UndoManager* GEDCOMStructure::undoManager() const { return record() ? record()->undoManager() : nullptr; }

void GEDCOMStructure::contentsChanged() const {
    NotificationCenter::defaultCenter().post(notification_names::RecordStructureContentsChanged,
                                             static_cast<const GEDCOMObject*>(this));
}

// ---- changing

void GEDCOMStructure::setContents(std::string contents) {
    // Undo calls this same method, so undoing a change from "A" to "B" registers "B" in turn when
    // registration is enabled.
    UndoManager* um = undoManager();
    const bool registering = um && um->isUndoRegistrationEnabled();
    if (registering) {
        auto hold = holdOf(this);
        um->registerUndo(this, [this, hold, old = std::string(this->contents())] { setContents(old); });
    }
    changeContentsField(std::move(contents));
    // Uses the state read before the change: without an undo manager, or with registration
    // disabled, the contents change without a notification.
    if (registering) contentsChanged();
}

void GEDCOMStructure::appendContents(std::string_view text) {
    // The text may be a view into this line's own contents, so the result is completed in a
    // separate string before setContents replaces them.
    std::string joined;
    joined.reserve(contents().size() + text.size());
    joined.append(contents()).append(text);
    setContents(std::move(joined));
}

// The undo action registered here calls setContents, so undoing does not come back through this
// method's date update.
void GEDCOMStructure::setReadContents(std::string contents) {
    setContents(std::move(contents));
    if (record()) record()->setChangeDate();
}

void GEDCOMStructure::setQuickComment(std::optional<std::string> comment) {
    UndoManager* um = undoManager();
    const bool registering = um && um->isUndoRegistrationEnabled();
    if (registering) {
        auto hold = holdOf(this);
        // The old value is kept as an optional, so undo can bring back the absence of a comment as
        // well as a text.
        um->registerUndo(this, [this, hold, old = quickComment()] { setQuickComment(old); });
    }
    storeQuickComment(std::move(comment));
    // Runs for every change of the comment, while the contents notification below depends on undo
    // registration.
    treeChanged();
    if (registering) contentsChanged();
}

void GEDCOMStructure::setQuickMemo(std::string memo) {
    // Clearing the text removes the comment altogether, so no _MEMO line is written for it.
    if (memo.empty())
        setQuickComment(std::nullopt);
    else
        setQuickComment(std::move(memo));
}

void GEDCOMStructure::setReadTag(std::string tag) {
    if (UndoManager* um = undoManager()) {
        auto hold = holdOf(this);
        um->registerUndo(this, [this, hold, old = gtag()] { setReadTag(old); });
    }
    setGtag(std::move(tag));
    NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(record()));
    if (record()) record()->setChangeDate();
}

// Updates the child found under this tag or adds a new one after the last child. If the child
// already has these contents, it returns before the change date is touched.
void GEDCOMStructure::setGenericTag(const std::string& tag, const std::string& contents) {
    if (auto child = findChild(tag, false)) {
        if (child->contents() == contents) return;
        child->setContents(contents);
    } else {
        // A child sits one level down, so level 1 gives 2; at the largest int the level stays put,
        // as adding one would overflow.
        const int level = glevel() == std::numeric_limits<int>::max() ? glevel() : glevel() + 1;
        auto line = GEDCOMStructure::make(record(), level, tag, contents);
        if (record())
            record()->addStructure(line, this, lastStructure().get(), false);
        else
            addStructure(std::move(line));
    }
    if (record()) record()->setChangeDate();
}

bool GEDCOMStructure::addStructure(const StructureRef& structure, GEDCOMObject* inStructure,
                                   const GEDCOMObject* afterStructure, const Dictionary& userInfo) {
    auto parent = findNode(inStructure);
    // The result says whether the parent was found in this tree: a null structure changes nothing
    // yet still returns true when it was.
    if (!parent || !structure) return static_cast<bool>(parent);
    UndoManager* um = undoManager();
    if (um && um->isUndoRegistrationEnabled()) {
        // Not null here, since undoManager() returns a manager only through a record. The action
        // goes through the record and holds record, line and parent, so it does not depend on this
        // object.
        GEDCOMRecord* record = this->record();
        um->registerUndo(record, [record, keep = holdOf(record), structure, parent] {
            record->removeStructure(structure, parent.get(), nullptr);
        });
    }
    parent->insertChild(structure, afterStructure);
    NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(record()), userInfo);
    return true;
}

// Inserts only: this overload registers no undo and posts no notification itself, which leaves
// both to the caller.
bool GEDCOMStructure::addStructure(const StructureRef& structure, GEDCOMObject* inStructure,
                                   const GEDCOMObject* afterStructure) {
    auto parent = findNode(inStructure);
    if (!parent) return false;
    parent->insertChild(structure, afterStructure);
    return true;
}

bool GEDCOMStructure::removeStructure(const StructureRef& structure, GEDCOMObject* inStructure,
                                      const Dictionary& userInfo) {
    auto parent = findNode(inStructure);
    if (!parent) return false;
    const std::size_t at = parent->indexOfStructure(structure.get());
    // A line that is already gone counts as removed; false is returned only when the parent is not
    // found.
    if (at == notFound) return true;
    if (UndoManager* um = undoManager(); um && record()) {
        // Must be read before the removal. With children A, B, C, removing B at index 1 remembers
        // A, and undo puts B back after A; for the first child it stays null.
        StructureRef previous = at > 0 ? parent->structures()[at - 1] : nullptr;
        GEDCOMRecord* record = this->record();
        um->registerUndo(record, [record, keep = holdOf(record), structure, parent, previous] {
            record->addStructure(structure, parent.get(), previous.get(), false);
        });
    }
    parent->findChildAtIndex(at, true);
    NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(record()), userInfo);
    return true;
}

void GEDCOMStructure::fixLevel(int level, GEDCOMRecord* record) {
    if (level != glevel() || record != this->record()) {
        if (UndoManager* um = undoManager()) {
            GEDCOMRecord* oldRecord = this->record();
            // One action covers the whole subtree, because undo runs fixLevel again and renumbers
            // everything below from the old level. The old levels of the descendants are not saved
            // one by one.
            um->registerUndo(this, [this, hold = holdOf(this), oldLevel = glevel(), oldRecord,
                                    keepRecord = holdOf(oldRecord)] { fixLevel(oldLevel, oldRecord); });
        }
    }
    changeLevel(level, record);
}

// Gives the line the new level and each descendant one more than its parent: moved to 2, its
// children get 3 and their children 4. An explicit stack keeps deep trees from using up the call
// stack.
void GEDCOMStructure::changeLevel(int level, GEDCOMRecord* record) {
    struct Frame {
        GEDCOMStructure* node;
        // Wider than int so that adding one per generation cannot overflow; the value is capped
        // only when it is stored.
        long long level;
    };
    std::vector<Frame> stack{{this, level}};
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        f.node->setGlevel(static_cast<int>(std::min<long long>(f.level, std::numeric_limits<int>::max())));
        f.node->setTheRecord(record);
        for (const auto& child : f.node->structures()) stack.push_back({child.get(), f.level + 1});
    }
}

// ---- reading

std::shared_ptr<GEDCOMObject> GEDCOMStructure::parentStructure() const {
    return record() ? record()->parentOfStructure(this) : nullptr;
}

StructureRef GEDCOMStructure::nextStructure() const {
    auto parent = parentStructure();
    if (!parent) return nullptr;
    const std::size_t at = parent->indexOfStructure(this);
    if (at == notFound || at + 1 >= parent->structures().size()) return nullptr;
    return parent->structures()[at + 1];
}

StructureRef GEDCOMStructure::prevStructure() const {
    auto parent = parentStructure();
    if (!parent) return nullptr;
    const std::size_t at = parent->indexOfStructure(this);
    // Index 0 has to be ruled out first, as subtracting one from an unsigned zero would wrap
    // around.
    if (at == notFound || at == 0) return nullptr;
    return parent->structures()[at - 1];
}

std::string GEDCOMStructure::viewName() const {
    // A name that cannot be formatted is shown as its raw contents.
    if (gtag() == "NAME") return GEDCOMRecord::formatName(contents(), 0).value_or(std::string(contents()));
    if (gtag() == "DATE") return userDisplayDate(contents());
    return std::string(contents());
}

std::string GEDCOMStructure::altViewName() const {
    if (gtag() == "NAME") return GEDCOMRecord::formatName(contents(), 1).value_or(std::string(contents()));
    return viewName();
}

std::string GEDCOMStructure::description() const {
    // The blank after the tag is there even without contents, giving "1 BIRT " where
    // appendStructureLine would write no trailing blank.
    return std::to_string(glevel()) + " " + gtag() + " " + std::string(contents());
}

std::string GEDCOMStructure::eventDate() {
    // There is no level below the largest int, and computing it would overflow, so the date counts
    // as absent. For an event at level 1 the search asks for a DATE at level 2.
    if (glevel() == std::numeric_limits<int>::max()) return {};
    return findContentsWithTag("DATE", glevel() + 1);
}

std::string GEDCOMStructure::eventPlace() {
    if (glevel() == std::numeric_limits<int>::max()) return {};
    return findContentsWithTag("PLAC", glevel() + 1);
}

}  // namespace kl

namespace kl {

std::string GEDCOMStructure::subordinateDate() {
    std::string date = eventDate();
    return date.empty() ? date : userDisplayDate(date);
}

// Returns 0 when the event has no date. Together with eventSDNMax it gives the earliest and latest
// day the date text allows.
std::int64_t GEDCOMStructure::eventSDN() {
    std::string date = eventDate();
    return date.empty() ? 0 : earliestSdnForDate(date);
}

std::int64_t GEDCOMStructure::eventSDNMax() {
    std::string date = eventDate();
    return date.empty() ? 0 : latestSdnForDate(date);
}

std::string GEDCOMStructure::eventPlaceWithAddress() { return GEDCOMRecord::place(*this, true); }

}  // namespace kl
