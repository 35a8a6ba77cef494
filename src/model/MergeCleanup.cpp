/*
 * Finds lines of a record that repeat one another and removes them, first moving over what only
 * the repeated line says. Comparison rests on LineKeys, which gives equal subtrees equal numbers.
 * For links, foldLink looks for a line that says the same, and failing that has planFold work out
 * the additions and applyFold make them; removing the folded line is left to the caller, as
 * removeDuplicateLinks does. dropLinesMadeTwice works upwards from changed lines, and
 * removeDuplicateEvents relies on the structures' own matching instead of the numbers.
 */
#include "model/MergeCleanup.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "foundation/TextCase.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl::merge_cleanup {

namespace {

// A copy answers, so the line compared with is never completed from it.
bool sameLine(const GEDCOMStructure& line, GEDCOMStructure& earlier, GEDCOMRecord& record) {
    return line.structCopyForRecord(&record)->matches(earlier) == GEDCOMStructure::kMatchSame;
}

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks only ends here; going on would call substr with npos, which throws.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool equalFolded(std::string_view a, std::string_view b) { return textcase::compareFolded(a, b) == 0; }

// One number for each thing a subtree can say, so that two subtrees say
// the same exactly when their numbers are equal; sub-lines are compared as
// a set, each once. Worked out without recursion, in time about the lines.
class LineKeys {
public:
    // Each line is met twice on the stack: first to push its sub-lines, then, when they all have
    // numbers, to get its own. Numbers are remembered by address, so an instance must not be used
    // again for a subtree that has changed since.
    int keyOf(const GEDCOMStructure& root) {
        std::vector<std::pair<const GEDCOMStructure*, bool>> pending{{&root, false}};
        while (!pending.empty()) {
            auto& [line, opened] = pending.back();
            if (known_.contains(line)) {
                pending.pop_back();
                continue;
            }
            if (!opened) {
                opened = true;
                // Copied out because `line` refers into `pending`, and emplace_back may move the
                // vector's elements. `opened` is set before the pushes for the same reason.
                const GEDCOMStructure* parent = line;
                for (const auto& child : parent->structures())
                    if (!known_.contains(child.get())) pending.emplace_back(child.get(), false);
                continue;
            }
            const GEDCOMStructure* done = line;
            pending.pop_back();
            // A missing quick comment and an empty one count as equal. The tag is compared as
            // written, while value and comment are lowered.
            Shape shape{done->gtag(), textcase::lower(done->contents()),
                        textcase::lower(done->quickComment().value_or(std::string())), {}};
            for (const auto& child : done->structures()) shape.children.push_back(known_.at(child.get()));
            // Sorting makes the order of sub-lines irrelevant. Repeats are kept, so a line holding
            // the same sub-line twice differs from one holding it once.
            std::sort(shape.children.begin(), shape.children.end());
            const int next = static_cast<int>(ids_.size());
            // `next` is used only for a new shape. The first NOTE "Abc" gets 0, a NOTE "abc" finds
            // that shape and gets 0 as well, and the next different shape gets 1.
            known_[done] = ids_.try_emplace(std::move(shape), next).first->second;
        }
        return known_.at(&root);
    }

private:
    struct Shape {
        std::string tag, value, comment;
        std::vector<int> children;
        auto operator<=>(const Shape&) const = default;
    };
    std::map<Shape, int> ids_;
    std::unordered_map<const GEDCOMStructure*, int> known_;
};

// Sub-lines a line may hold many of; any other it holds once, and two
// values of it are two things said that one line cannot hold.
bool heldManyTimes(const std::string& tag) {
    return tag == "NOTE" || tag == "SOUR" || tag == "OBJE" || tag == "TEXT" || tag == "CALN";
}

// Links inside links (a citation under a family link) are completed as the
// line itself is, this deep at the most; deeper ones stand apart, whole.
constexpr int kDeepestFold = 16;

// What `kept` must take in to say all `other` says: sub-lines to add and
// quick comments to set, found before anything changes.
struct FoldPlan {
    std::vector<std::pair<GEDCOMStructure*, const GEDCOMStructure*>> additions;  // into, a copy of
    std::vector<std::pair<GEDCOMStructure*, std::string>> comments;
};

// Changes no line, only the plan. On false the plan may be partly filled and must be thrown away.
// The plan points into both lines, so neither may change before it is applied.
bool planFold(GEDCOMStructure& kept, const GEDCOMStructure& other, LineKeys& keys, FoldPlan& plan, int depth) {
    const auto mine = kept.quickComment();
    const auto theirs = other.quickComment();
    if (theirs && !theirs->empty() && (!mine || mine->empty())) {
        plan.comments.emplace_back(&kept, *theirs);
    } else if (theirs && !theirs->empty() && !equalFolded(*mine, *theirs)) {
        // Both comments have text and differ, so the other one is set into the joining text at its
        // "%@" and appended. That text must contain "%@", as replace throws on a position that was
        // not found.
        std::string joiner = GEDCOMStructure::matchTexts()[2];
        joiner.replace(joiner.find("%@"), 2, *theirs);
        plan.comments.emplace_back(&kept, *mine + joiner);
    }
    const GEDCOMObject::StructureList held(kept.structures());
    // Each held sub-line can answer for one sub-line of `other`. If `other` has the same NOTE
    // twice and `kept` has it once, the second is added.
    std::vector<bool> used(held.size(), false);
    for (const auto& child : other.structures()) {
        const int key = keys.keyOf(*child);
        bool placed = false;
        for (std::size_t i = 0; i < held.size() && !placed; ++i)
            if (!used[i] && keys.keyOf(*held[i]) == key) used[i] = placed = true;
        if (placed) continue;
        const std::string& tag = child->gtag();
        const bool once = !heldManyTimes(tag);
        // A sub-line without an exact equal may still be completed by one with the same tag and
        // value. Plain text under a tag that may repeat is not completed this way; it is added
        // whole.
        if (depth < kDeepestFold && (once || namesRecord(child->contents()))) {
            for (std::size_t i = 0; i < held.size() && !placed; ++i) {
                if (used[i] || held[i]->gtag() != tag || !equalFolded(held[i]->contents(), child->contents()))
                    continue;
                // A plan of its own, so that an attempt that fails halfway leaves nothing behind
                // in the outer plan.
                FoldPlan inner;
                if (!planFold(*held[i], *child, keys, inner, depth + 1)) continue;
                plan.additions.insert(plan.additions.end(), inner.additions.begin(), inner.additions.end());
                plan.comments.insert(plan.comments.end(), inner.comments.begin(), inner.comments.end());
                used[i] = placed = true;
            }
            if (placed) continue;
        }
        // A second value for a tag held once stops the whole fold: PAGE 12 in `kept` and PAGE 13
        // in `other` answer false, and foldLink goes on to the next candidate.
        if (once && std::any_of(held.begin(), held.end(), [&](const StructureRef& h) { return h->gtag() == tag; }))
            return false;
        plan.additions.emplace_back(&kept, child.get());
    }
    return true;
}

void applyFold(GEDCOMRecord& record, const FoldPlan& plan) {
    for (const auto& [into, from] : plan.additions) {
        // The copy leaves the source line untouched and takes the level below its new parent. The
        // last sub-line is asked for anew each time, so several additions to one line keep their
        // order.
        auto copy = from->structCopyForRecord(&record);
        copy->fixLevel(into->glevel() + 1, &record);
        record.addStructure(copy, into, into->lastStructure().get(), false);
    }
    for (const auto& [into, comment] : plan.comments) into->setQuickComment(comment);
}

}  // namespace

// Cuts at the first and last slash, trims the parts and joins them again: "Ann/Lee/" and "Ann
// /Lee/ " both give "ann/lee/". A single slash leaves the suffix empty, so "Ann/Lee" gives that
// key too, but "Ann Lee" without slashes gives "ann lee". Blanks inside a part are kept.
std::string nameKey(std::string_view whole) {
    const std::size_t first = whole.find('/');
    if (first == std::string_view::npos) return textcase::lower(trimBlanks(whole));
    const std::size_t last = whole.rfind('/');
    const std::string_view given = whole.substr(0, first);
    const std::string_view surname = last == first ? whole.substr(first + 1) : whole.substr(first + 1, last - first - 1);
    const std::string_view suffix = last == first ? std::string_view() : whole.substr(last + 1);
    std::string key(trimBlanks(given));
    key.append("/").append(trimBlanks(surname)).append("/").append(trimBlanks(suffix));
    return textcase::lower(key);
}

// The size test rules out "@" and "@@", which have no ID between the signs.
bool namesRecord(std::string_view value) { return value.size() > 2 && value.front() == '@' && value.back() == '@'; }

bool sayTheSame(const GEDCOMStructure& a, const GEDCOMStructure& b) {
    // Both lines must go through one LineKeys, since numbers from different instances cannot be
    // compared.
    LineKeys keys;
    return keys.keyOf(a) == keys.keyOf(b);
}

LineFold foldLink(GEDCOMRecord& record, const std::vector<StructureRef>& among, const GEDCOMStructure& line,
                  std::string_view target) {
    std::vector<GEDCOMStructure*> naming;
    for (const auto& each : among)
        if (each.get() != &line && each->gtag() == line.gtag() && each->glevel() == line.glevel() &&
            each->contents() == target)
            naming.push_back(each.get());
    if (naming.empty()) return LineFold::None;
    LineKeys keys;
    // The line's own value aside: what it names is `target` either way.
    const auto sayTheSameBelow = [&keys, &line](GEDCOMStructure& other) {
        if (!equalFolded(other.quickComment().value_or(std::string()), line.quickComment().value_or(std::string())))
            return false;
        if (other.structures().size() != line.structures().size()) return false;
        std::vector<int> mine, theirs;
        for (const auto& child : line.structures()) mine.push_back(keys.keyOf(*child));
        for (const auto& child : other.structures()) theirs.push_back(keys.keyOf(*child));
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        return mine == theirs;
    };
    // All candidates are tried for sameness before one is changed. If the first has no PAGE and
    // the second has the same PAGE 12 as `line`, the second answers and the first is not given a
    // PAGE it never had.
    for (GEDCOMStructure* other : naming)
        if (sayTheSameBelow(*other)) return LineFold::Same;
    for (GEDCOMStructure* other : naming) {
        FoldPlan plan;
        if (!planFold(*other, line, keys, plan, 0)) continue;
        applyFold(record, plan);
        return LineFold::Taken;
    }
    return LineFold::Apart;
}

void dropLinesMadeTwice(GEDCOMRecord& record, const std::vector<GEDCOMObject*>& changed) {
    if (changed.empty()) return;
    std::unordered_map<const GEDCOMObject*, GEDCOMObject*> parentOf;
    std::vector<GEDCOMObject*> pending{&record};
    while (!pending.empty()) {
        GEDCOMObject* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->structures()) {
            parentOf[child.get()] = node;
            pending.push_back(child.get());
        }
    }
    // Each line that may now say the same as a sibling, by its parent.
    std::unordered_map<GEDCOMObject*, std::unordered_set<const GEDCOMObject*>> suspects;
    for (GEDCOMObject* node : changed)
        for (GEDCOMObject* line = node; line != &record;) {
            const auto up = parentOf.find(line);
            // Stops at a line that is not in the record, or at one already marked, whose ancestors
            // were marked when it was.
            if (up == parentOf.end() || !suspects[up->second].insert(line).second) break;
            line = up->second;
        }
    // The deepest first: a line's sameness is known once its own
    // children are settled.
    std::vector<GEDCOMObject*> parents;
    for (const auto& entry : suspects) parents.push_back(entry.first);
    std::sort(parents.begin(), parents.end(), [&record](const GEDCOMObject* a, const GEDCOMObject* b) {
        // The record counts as level 0, so it comes last. Going deepest first also means that a
        // removed line has already had its own turn as a parent and is not visited afterwards. The
        // address only settles ties.
        const int la = a == &record ? 0 : a->glevel(), lb = b == &record ? 0 : b->glevel();
        return la != lb ? la > lb : a < b;
    });
    for (GEDCOMObject* parent : parents) {
        // New for each parent, because removals further down may have changed sub-lines whose
        // numbers an older instance would still remember.
        LineKeys keys;
        const GEDCOMObject::StructureList children(parent->structures());
        std::unordered_map<int, int> held;
        for (const auto& child : children) ++held[keys.keyOf(*child)];
        for (const auto& child : children) {
            // Only suspects go, so equal siblings that the change did not touch stay as they were.
            if (!suspects[parent].contains(child.get())) continue;
            int& count = held[keys.keyOf(*child)];
            // The count keeps one line of each kind: of three equal suspects the first two go, the
            // count falls from 3 to 1, and the last stays.
            if (count < 2) continue;
            --count;
            record.removeStructure(child, parent, nullptr);
        }
    }
}

std::int64_t removeDuplicateLinks(GEDCOMRecord& record, const std::string& tag) {
    std::unordered_map<std::string, std::vector<StructureRef>> earlier;
    std::int64_t removed = 0;
    for (const auto& line : record.findChildren(tag, false)) {
        const std::string target(line->contents());
        auto& same = earlier[target];
        const LineFold fold = foldLink(record, same, *line, target);
        if (fold == LineFold::Same || fold == LineFold::Taken) {
            record.removeStructure(line, &record, nullptr);
            ++removed;
            continue;
        }
        // Lines that stand apart are kept here too, so a later line naming the same record is
        // compared with each of them.
        same.push_back(line);
    }
    return removed;
}

std::int64_t removeDuplicateEvents(GEDCOMRecord& record, const std::string& tag) {
    const auto events = record.findChildren(tag, false);
    std::int64_t removed = 0;
    // Runs from the last event down to index 1, so the first is never removed and the earlier
    // events compared with are still in the record. With no events or one, the body does not run.
    for (std::size_t later = events.size(); later-- > 1;) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (!sameLine(*events[later], *events[earlier], record)) continue;
            record.removeStructure(events[later], &record, nullptr);
            ++removed;
            break;
        }
    }
    return removed;
}

}  // namespace kl::merge_cleanup
