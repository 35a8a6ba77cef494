#pragma once
// StructureRef: a counted reference to one line below a record. The count
// sits in the line's node itself, so holding a line costs the 8 bytes of the
// pointer and nothing beside the node: a large file has a line per 15 bytes
// of text, and a separate shared_ptr control block and 16-byte slot per line
// were a third of a read's memory.
//
// Ownership: every StructureRef holds the line alive, as a shared_ptr would;
// the last one to go frees it on its own thread. Lines are only ever made by
// GEDCOMStructure::make, so no line has a second, independent count. A
// StructureRef can be made from any pointer to a live line (the count is in
// the line), and converts to a std::shared_ptr of the line or of one of its
// bases for code that holds nodes of either kind (records are held by
// std::shared_ptr): that shared_ptr holds a StructureRef, so it too keeps
// the line alive, and it compares equal by address.
//
// StructureWeak does not hold the line; lock() answers it while some
// reference still does. GEDCOMObjectWeak takes a record or a line. Weak
// references are rare (a window's cell on a line), so they cost a shared
// anchor and a registry entry, not a field.
//
// Thread: the count is atomic; a reference may be copied and dropped on any
// thread, like a shared_ptr.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kl {

class GEDCOMObject;
class GEDCOMStructure;

namespace structure_count {
// Out of line: the count's field is in GEDCOMObject, and this header is
// read where GEDCOMStructure is not yet complete.
void retain(const GEDCOMStructure* line) noexcept;
void release(const GEDCOMStructure* line) noexcept;
std::size_t count(const GEDCOMStructure* line) noexcept;
GEDCOMObject* asObject(GEDCOMStructure* line) noexcept;
GEDCOMStructure* asStructure(GEDCOMObject* node) noexcept;  // nullptr for a record
}  // namespace structure_count

class StructureRef {
public:
    using element_type = GEDCOMStructure;

    constexpr StructureRef() noexcept = default;
    constexpr StructureRef(std::nullptr_t) noexcept {}
    explicit StructureRef(GEDCOMStructure* line) noexcept : line_(line) {
        if (line_) structure_count::retain(line_);
    }
    // Any shared_ptr of a line (a script value's): the count is the line's own.
    template <class U>
    requires std::is_convertible_v<U*, GEDCOMStructure*> StructureRef(const std::shared_ptr<U>& line)
    noexcept : StructureRef(static_cast<GEDCOMStructure*>(line.get())) {}
    StructureRef(const StructureRef& other) noexcept : StructureRef(other.line_) {}
    StructureRef(StructureRef&& other) noexcept : line_(std::exchange(other.line_, nullptr)) {}
    StructureRef& operator=(const StructureRef& other) noexcept {
        StructureRef(other).swap(*this);
        return *this;
    }
    StructureRef& operator=(StructureRef&& other) noexcept {
        StructureRef(std::move(other)).swap(*this);
        return *this;
    }
    StructureRef& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~StructureRef() {
        if (line_) structure_count::release(line_);
    }

    // A line made with its count already 1 (GEDCOMStructure::make).
    static StructureRef adopt(GEDCOMStructure* line) noexcept {
        StructureRef ref;
        ref.line_ = line;
        return ref;
    }
    // Hands the count to the caller, who gives it back with adopt().
    GEDCOMStructure* detach() noexcept { return std::exchange(line_, nullptr); }

    GEDCOMStructure* get() const noexcept { return line_; }
    GEDCOMStructure* operator->() const noexcept { return line_; }
    GEDCOMStructure& operator*() const noexcept { return *line_; }
    explicit operator bool() const noexcept { return line_ != nullptr; }
    void reset() noexcept { StructureRef().swap(*this); }
    void swap(StructureRef& other) noexcept { std::swap(line_, other.line_); }
    long use_count() const noexcept { return line_ ? static_cast<long>(structure_count::count(line_)) : 0; }

    // A shared_ptr for code that holds records and lines alike; it holds
    // this reference, so it answers the same line for as long as it lives.
    template <class U>
    requires std::is_convertible_v<GEDCOMStructure*, U*>
    operator std::shared_ptr<U>() const {
        if (!line_) return nullptr;
        return std::shared_ptr<U>(static_cast<U*>(line_), [held = *this](U*) mutable { held.reset(); });
    }

    friend bool operator==(const StructureRef& a, const StructureRef& b) noexcept { return a.line_ == b.line_; }
    friend bool operator==(const StructureRef& a, std::nullptr_t) noexcept { return !a.line_; }
    friend auto operator<=>(const StructureRef& a, const StructureRef& b) noexcept {
        return std::compare_three_way()(a.line_, b.line_);
    }

private:
    GEDCOMStructure* line_ = nullptr;
};

// By address, as between two shared_ptrs.
template <class U>
bool operator==(const std::shared_ptr<U>& a, const StructureRef& b) noexcept {
    const GEDCOMObject* node = a.get();
    return node == (b ? structure_count::asObject(b.get()) : nullptr);
}

// The line a node is, held; none for a record or nothing.
StructureRef structureRefOf(GEDCOMObject* node) noexcept;
template <class U>
StructureRef structureRefOf(const std::shared_ptr<U>& node) noexcept {
    return structureRefOf(static_cast<GEDCOMObject*>(node.get()));
}

// A weak reference to a line; see above.
class StructureWeak {
public:
    StructureWeak() noexcept = default;
    StructureWeak(const StructureRef& line);
    StructureRef lock() const;
    bool expired() const { return !lock(); }
    void reset() noexcept { anchor_.reset(); }

    struct Anchor;

private:
    std::shared_ptr<Anchor> anchor_;
};

// A weak reference to a record or a line, for a window that shows a node
// without keeping it.
class GEDCOMObjectWeak {
public:
    GEDCOMObjectWeak() noexcept = default;
    GEDCOMObjectWeak(GEDCOMObject* node);
    GEDCOMObjectWeak(const std::shared_ptr<GEDCOMObject>& node) : GEDCOMObjectWeak(node.get()) {}
    GEDCOMObjectWeak(const StructureRef& line) : line_(line) {}
    std::shared_ptr<GEDCOMObject> lock() const;
    bool expired() const { return !lock(); }
    void reset() noexcept {
        record_.reset();
        line_.reset();
    }

private:
    std::weak_ptr<GEDCOMObject> record_;
    StructureWeak line_;
};

}  // namespace kl

template <>
struct std::hash<kl::StructureRef> {
    std::size_t operator()(const kl::StructureRef& ref) const noexcept { return std::hash<const void*>()(ref.get()); }
};
