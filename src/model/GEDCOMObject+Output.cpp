// Writing a subtree as GEDCOM text, as rows for scripts, and as marked runs
// for the source view.
#include <array>
#include <charconv>
#include <iostream>

#include "model/GEDCOMObject.h"
#include "model/GEDCOMStructure.h"

namespace kl {

// Built element by element: an initializer list of Values trips a false
// maybe-uninitialized warning of GCC 12 in optimised builds.
Array GEDCOMObject::gedcomRow(int level, const std::string& first, const std::string& second) {
    Array row;
    row.reserve(3);
    row.emplace_back(level);
    row.emplace_back(first);
    row.emplace_back(second);
    return row;
}

std::string GEDCOMObject::structureLine() const {
    std::string out;
    appendStructureLine(out);
    return out;
}

// Writes nothing, so structureLine() gives "" for a node that uses this version, and
// appendAttributedGEDCOM adds no run for it.
void GEDCOMObject::appendStructureLine(std::string&) const {}

namespace {

// Writes the line of the node itself as well as those below it, so the caller must not have
// written that line already.
void appendSubtree(const GEDCOMObject& node, std::string& out) {
    node.walk([&out](GEDCOMObject& n) {
        n.appendStructureLine(out);
        return GEDCOMObject::WalkStep::Continue;
    });
}

}  // namespace

// Runs once per record on every save and export: the frames of the usual
// few levels live on the stack, and only a deeper branch pays for the heap
// stack of a walk.
void GEDCOMObject::appendGEDCOM(std::string& out) const {
    struct Frame {
        const GEDCOMObject* node;
        // Index of the child to write next. The node's own line is written before its frame is
        // pushed.
        std::size_t next;
    };
    // The start node takes one frame and the 23 generations below it can take the rest. A node of
    // generation 24 still has its line written by the loop, but finds no free frame, so its
    // children go to appendSubtree.
    constexpr std::size_t kInlineDepth = 24;
    std::array<Frame, kInlineDepth> frames;
    std::size_t depth = 0;
    appendStructureLine(out);
    frames[depth++] = {this, 0};
    while (depth > 0) {
        Frame& top = frames[depth - 1];
        const Children children = top.node->structures();
        if (top.next == children.size()) {
            --depth;
            continue;
        }
        // The index moves on before the child's frame is pushed, so the loop resumes with the next
        // sibling when that frame is popped. This keeps a branch together: a line, everything
        // below it, then its sibling.
        const GEDCOMObject& child = *children[top.next++];
        child.appendStructureLine(out);
        const Children grandchildren = child.structures();
        if (grandchildren.empty()) continue;
        if (depth < kInlineDepth)
            frames[depth++] = {&child, 0};
        else
            for (const auto& deeper : grandchildren) appendSubtree(*deeper, out);
    }
}

// Writes the lines that come before `until` and leaves out the line of `until` itself. The result
// is false when the walk stopped there, and true when the whole subtree was written, as happens
// for nullptr or a node outside the subtree.
bool GEDCOMObject::appendGEDCOMUntil(std::string& out, const GEDCOMObject* until) const {
    bool complete = true;
    walk([&](GEDCOMObject& n) {
        if (&n == until) {
            complete = false;
            return WalkStep::Stop;
        }
        n.appendStructureLine(out);
        return WalkStep::Continue;
    });
    return complete;
}

std::string GEDCOMObject::gedcomString() const {
    std::string out;
    appendGEDCOM(out);
    return out;
}

void GEDCOMObject::appendGEDCOMArray(Array& rows) const {
    walk([&rows](GEDCOMObject& n) {
        rows.emplace_back(gedcomRow(n.glevel(), n.gtag(), std::string(n.contents())));
        return WalkStep::Continue;
    });
}

Array GEDCOMObject::gedcomArray() const {
    Array rows;
    appendGEDCOMArray(rows);
    return rows;
}

bool GEDCOMObject::isMarkedInSource() const {
    // A level-0 line is marked for the bits of the record-level mask alone; a deeper line is
    // marked for any corruption bit.
    return glevel() == 0 ? isCorrupt(CorruptRecordLevelMask) : corrupt() != 0;
}

void GEDCOMObject::appendAttributedGEDCOM(std::vector<AttributedRun>& runs) const {
    walk([&runs](GEDCOMObject& n) {
        std::string line = n.structureLine();
        if (!line.empty()) runs.push_back({std::move(line), n.isMarkedInSource()});
        return WalkStep::Continue;
    });
}

std::vector<AttributedRun> GEDCOMObject::attributedGedcomString() const {
    std::vector<AttributedRun> runs;
    appendAttributedGEDCOM(runs);
    return runs;
}

std::string GEDCOMObject::description() const {
    return std::to_string(glevel()) + " " + gtag() + " " + std::string(contents());
}

// Indents by the distance from this node, two spaces a generation, and not by the stored level. A
// level that does not fit its place therefore shows up against the indentation.
void GEDCOMObject::logStructures(const std::optional<std::string>& prefix) const {
    const std::string start = prefix.value_or(std::string());
    struct Frame {
        const GEDCOMObject* node;
        std::size_t depth;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        // Copied before the pop, since a reference into the vector would not survive the pop and
        // the pushes below.
        Frame f = stack.back();
        stack.pop_back();
        std::clog << start << std::string(2 * f.depth, ' ') << f.node->description() << '\n';
        const auto& children = f.node->structures();
        // Pushed last to first, so that the stack hands the children back in their list order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({asNode(it->get()), f.depth + 1});
    }
}

}  // namespace kl
