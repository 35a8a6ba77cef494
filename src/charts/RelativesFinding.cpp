#include "charts/RelativesFinding.h"

#include <algorithm>
#include <atomic>

#include "foundation/Logger.h"

namespace kl {

namespace {

std::atomic<std::size_t> findingRoom{RelativesFinding::kRoom};

// The cousin value and the removal, as Relative counts them: two
// relationships with the same are one row.
int64_t degreeAndRemoval(int32_t a, int32_t d) {
    const int64_t cousin = std::min(a, d) - 1;
    const int64_t removal = a > d ? a - d : d - a;
    return (cousin + 4) << 32 | removal;
}

bool allDifferent(std::vector<int> items) {
    std::sort(items.begin(), items.end());
    return std::adjacent_find(items.begin(), items.end()) == items.end();
}

}  // namespace

void RelativesFinding::setRoom(std::size_t room) { findingRoom.store(room); }

std::size_t RelativesFinding::room() { return findingRoom.load(); }

RelativesFinding::RelativesFinding(const RelativesGraph& graph, int subject, int sought, int32_t maxGen,
                                   RelationshipTarget& target, std::size_t room)
    : graph_(graph), subject_(subject), sought_(sought), maxGen_(maxGen), target_(target), room_(room) {}

void RelativesFinding::run() {
    if (subject_ == sought_) return;
    orderPeople();
    if (!climb(subjectSide_, true) || !climb(soughtSide_, false)) return;
    if (!reportSingleLines()) return;
    markMeetings();
    pairLines();
}

void RelativesFinding::orderPeople() {
    const auto& people = graph_.people();
    const auto& families = graph_.families();
    childOf_.assign(people.size(), {});
    partnersOf_.assign(families.size(), {});
    for (std::size_t f = 0; f < families.size(); ++f)
        for (const int child : families[f].children) childOf_[static_cast<std::size_t>(child)].push_back(static_cast<int>(f));
    for (std::size_t p = 0; p < people.size(); ++p)
        for (const int family : people[p].families) partnersOf_[static_cast<std::size_t>(family)].push_back(static_cast<int>(p));
    logged_.assign(families.size(), false);

    // Each person's people one step up, by either kind of line.
    std::vector<std::size_t> first(people.size() + 1);
    std::vector<int> above;
    for (std::size_t p = 0; p < people.size(); ++p) {
        first[p] = above.size();
        for (std::size_t i = 0; i < people[p].own; ++i) {
            const auto& family = graph_.family(people[p].parents[i]);
            for (const int parent : {family.husband, family.wife})
                if (parent >= 0) above.push_back(parent);
        }
        for (const int family : childOf_[p]) {
            const auto& partners = partnersOf_[static_cast<std::size_t>(family)];
            above.insert(above.end(), partners.begin(), partners.end());
        }
    }
    first[people.size()] = above.size();

    // Depth first upwards: a person is numbered once everyone above is.
    // Only a loop leaves a step up to someone numbered later; started from
    // the two people, the step left out is the one that comes back towards
    // them, as a walk from them would meet it.
    order_.assign(people.size(), -1);
    std::vector<bool> seen(people.size(), false);
    std::vector<std::pair<int, std::size_t>> stack;
    std::vector<int> roots{subject_, sought_};
    for (std::size_t p = 0; p < people.size(); ++p) roots.push_back(static_cast<int>(p));
    int next = 0;
    for (const int start : roots) {
        const auto root = static_cast<std::size_t>(start);
        if (seen[root]) continue;
        seen[root] = true;
        stack.emplace_back(static_cast<int>(root), first[root]);
        while (!stack.empty()) {
            const auto person = static_cast<std::size_t>(stack.back().first);
            std::size_t& at = stack.back().second;
            if (at == first[person + 1]) {
                order_[person] = next++;
                stack.pop_back();
                continue;
            }
            const auto parent = static_cast<std::size_t>(above[at++]);
            if (seen[parent]) continue;
            seen[parent] = true;
            stack.emplace_back(static_cast<int>(parent), first[parent]);
        }
    }
}

int RelativesFinding::placeAt(Side& side, int person, int32_t depth, int from, int family) {
    const int64_t key = int64_t{person} << 32 | static_cast<uint32_t>(depth);
    const auto [at, added] = side.index.try_emplace(key, static_cast<int>(side.places.size()));
    if (added) {
        side.places.push_back(Place{person, depth, from, family, {}});
        ++held_;
    }
    return at->second;
}

bool RelativesFinding::climb(Side& side, bool fromSubject) {
    const int start = fromSubject ? subject_ : sought_;
    // The other one ends a line there (an ancestor or a descendant): such
    // lines are looked at apart, and no line goes on through that person.
    const int other = fromSubject ? sought_ : subject_;
    placeAt(side, start, 0, -1, -1);
    for (std::size_t k = 0; k < side.places.size(); ++k) {
        if (halted() || !roomLeft()) return false;
        const int person = side.places[k].person;
        const int32_t depth = side.places[k].depth;
        if (depth + 1 > maxGen_ - 1) {
            // The families a step up lie at the limit and are looked at;
            // forebears of their partners lie beyond it and may link the two.
            beyondLimit_ = beyondLimit_ || hasForebears(person, fromSubject);
            continue;
        }
        const auto step = [&](int family, int parent) {
            if (parent < 0 || parent == other) return;
            if (order_[static_cast<std::size_t>(parent)] >= order_[static_cast<std::size_t>(person)]) {
                looped(family);
                return;
            }
            const int at = placeAt(side, parent, depth + 1, static_cast<int>(k), family);
            auto& up = side.places[k].up;
            if (std::find(up.begin(), up.end(), std::pair{at, family}) == up.end()) up.emplace_back(at, family);
        };
        if (fromSubject) {
            // A line up goes only through the person's own parents' families.
            const auto& p = graph_.person(person);
            for (std::size_t i = 0; i < p.own; ++i) {
                const auto& family = graph_.family(p.parents[i]);
                step(p.parents[i], family.husband);
                if (family.wife != family.husband) step(p.parents[i], family.wife);
            }
        } else {
            // The way down goes from a person to the families it lists as its
            // own and on to their children: this side follows those links back.
            for (const int family : childOf_[static_cast<std::size_t>(person)])
                for (const int parent : partnersOf_[static_cast<std::size_t>(family)]) step(family, parent);
        }
    }
    return true;
}

bool RelativesFinding::hasForebears(int person, bool fromSubject) const {
    const int other = fromSubject ? sought_ : subject_;
    const auto above = [&](int parent) {
        if (parent < 0 || parent == other) return false;
        return fromSubject ? graph_.person(parent).own > 0 : !childOf_[static_cast<std::size_t>(parent)].empty();
    };
    if (fromSubject) {
        const auto& p = graph_.person(person);
        for (std::size_t i = 0; i < p.own; ++i) {
            const auto& family = graph_.family(p.parents[i]);
            if (above(family.husband) || above(family.wife)) return true;
        }
        return false;
    }
    for (const int family : childOf_[static_cast<std::size_t>(person)])
        for (const int parent : partnersOf_[static_cast<std::size_t>(family)])
            if (above(parent)) return true;
    return false;
}

void RelativesFinding::looped(int family) {
    if (logged_[static_cast<std::size_t>(family)]) return;
    logged_[static_cast<std::size_t>(family)] = true;
    Logger::log("Warning: Family {} descends from itself", graph_.family(family).id);
    looped_.push_back(family);
}

bool RelativesFinding::halted() {
    // Once told to stop, the target is not asked again; what it was told
    // so far may be less than there is.
    stopped_ = stopped_ || target_.stopLooking();
    cutShort_ = cutShort_ || stopped_;
    return stopped_;
}

bool RelativesFinding::roomLeft() {
    if (held_ <= room_) return true;
    cutShort_ = true;
    return false;
}

bool RelativesFinding::otherFamily(int person, int family) const {
    const auto& p = graph_.person(person);
    return std::find(p.parents.begin() + static_cast<std::ptrdiff_t>(p.own), p.parents.end(), family) !=
           p.parents.end();
}

void RelativesFinding::chain(const Side& side, int place, std::vector<int>& people, std::vector<int>& families) {
    people.clear();
    families.clear();
    for (int at = place; at >= 0; at = side.places[static_cast<std::size_t>(at)].from) {
        people.push_back(side.places[static_cast<std::size_t>(at)].person);
        if (side.places[static_cast<std::size_t>(at)].from >= 0)
            families.push_back(side.places[static_cast<std::size_t>(at)].family);
    }
    std::reverse(people.begin(), people.end());
    std::reverse(families.begin(), families.end());
}

bool RelativesFinding::walkable(const Found& found) const {
    std::vector<int> people = found.climbed;
    people.insert(people.end(), found.descend.begin(), found.descend.end());
    people.push_back(sought_);
    if (!allDifferent(std::move(people)) || !allDifferent(found.below)) return false;
    if (found.ancest.empty()) return true;
    // A family climbed through twice, or the linking family among them as
    // the top person's own, runs round a loop of the links. As a parent's
    // other family it may stand among them: a man whose wife is also his
    // grandmother climbs through their family and links through it again
    // as her other family, which is her line to the sought individual.
    const std::vector<int> climbedInto(found.ancest.begin(), found.ancest.end() - 1);
    if (!allDifferent(climbedInto)) return false;
    const int top = found.ancest.back();
    return std::find(climbedInto.begin(), climbedInto.end(), top) == climbedInto.end() ||
           otherFamily(found.climbed.back(), top);
}

bool RelativesFinding::reportSingleLines() {
    std::vector<Found> found;
    const auto add = [&](Found&& line) {
        const bool again = std::any_of(found.begin(), found.end(),
                                       [&](const Found& f) { return f.a == line.a && f.d == line.d; });
        if (!again && walkable(line)) found.push_back(std::move(line));
    };
    for (const int f : graph_.person(subject_).families) {
        const auto& family = graph_.family(f);
        if ((family.husband == sought_ && family.wife == subject_) ||
            (family.wife == sought_ && family.husband == subject_)) {
            add(Found{});
            break;
        }
    }
    // Below the subject: the sought individual's line up reaches a family
    // the subject lists as its own.
    std::vector<int> people;
    for (std::size_t k = 0; k < soughtSide_.places.size(); ++k) {
        const Place& place = soughtSide_.places[k];
        for (const int family : childOf_[static_cast<std::size_t>(place.person)]) {
            const auto& partners = partnersOf_[static_cast<std::size_t>(family)];
            if (std::find(partners.begin(), partners.end(), subject_) == partners.end()) continue;
            Found line{0, place.depth + 1, {}, {}, {}, {}};
            chain(soughtSide_, static_cast<int>(k), people, line.below);
            line.descend.assign(people.rbegin(), people.rend() - 1);
            add(std::move(line));
            break;
        }
    }
    // Above the subject: a partner of a parents' family of its line up,
    // through a parent's other family a step-parent.
    for (std::size_t k = 0; k < subjectSide_.places.size(); ++k) {
        const Place& place = subjectSide_.places[k];
        if (place.depth + 1 > maxGen_) continue;
        const auto& person = graph_.person(place.person);
        for (std::size_t i = 0; i < person.parents.size(); ++i) {
            const int f = person.parents[i];
            const int step = person.step(i);
            const auto& family = graph_.family(f);
            for (const bool husband : {true, false}) {
                if ((husband ? family.husband : family.wife) != sought_ || step == (husband ? 1 : 2)) continue;
                Found line{place.depth + 1, step == (husband ? 2 : 1) ? -1 : 0, {}, {}, {}, {}};
                chain(subjectSide_, static_cast<int>(k), line.climbed, line.ancest);
                line.ancest.push_back(f);
                add(std::move(line));
            }
        }
    }
    return report(found);
}

bool RelativesFinding::report(std::vector<Found>& found) {
    // Of two relationships with one degree and removal (a great-aunt and a
    // great-niece), the one linked nearer the person who comes first in the
    // database is kept, so the two people's rows name each other alike from
    // either side.
    const bool subjectFirst = subject_ < sought_;
    std::stable_sort(found.begin(), found.end(), [subjectFirst](const Found& x, const Found& y) {
        const int64_t kx = degreeAndRemoval(x.a, x.d), ky = degreeAndRemoval(y.a, y.d);
        if (kx != ky) return kx < ky;
        return subjectFirst ? x.a < y.a : x.d < y.d;
    });
    const auto& sought = graph_.person(sought_);
    for (const Found& line : found) {
        if (halted()) return false;
        if (!reported_.insert(degreeAndRemoval(line.a, line.d)).second) continue;
        target_.foundRelationship(Relative(sought.record, sought.sex, line.a, line.d), line.descend, line.ancest,
                                  line.climbed);
    }
    return true;
}

void RelativesFinding::markMeetings() {
    const auto& families = graph_.families();
    std::vector<bool> aboveSubject(families.size(), false);
    for (const Place& place : subjectSide_.places)
        if (place.depth + 1 <= maxGen_)
            for (const int f : graph_.person(place.person).parents) aboveSubject[static_cast<std::size_t>(f)] = true;
    meets_.assign(families.size(), false);
    for (const Place& place : soughtSide_.places)
        if (place.depth + 1 <= maxGen_)
            for (const int f : childOf_[static_cast<std::size_t>(place.person)])
                if (aboveSubject[static_cast<std::size_t>(f)]) meets_[static_cast<std::size_t>(f)] = true;

    // Who can still reach such a family, the oldest first, so that the
    // people a step up are known before the person.
    const auto lead = [&](Side& side, const auto& direct) {
        side.leads.assign(graph_.people().size(), false);
        std::vector<int> places(side.places.size());
        for (std::size_t k = 0; k < places.size(); ++k) places[k] = static_cast<int>(k);
        std::sort(places.begin(), places.end(), [&](int x, int y) {
            return order_[static_cast<std::size_t>(side.places[static_cast<std::size_t>(x)].person)] <
                   order_[static_cast<std::size_t>(side.places[static_cast<std::size_t>(y)].person)];
        });
        for (const int k : places) {
            const Place& place = side.places[static_cast<std::size_t>(k)];
            const auto person = static_cast<std::size_t>(place.person);
            if (side.leads[person]) continue;
            bool found = direct(place.person);
            for (const auto& step : place.up)
                found = found || side.leads[static_cast<std::size_t>(side.places[static_cast<std::size_t>(step.first)].person)];
            side.leads[person] = found;
        }
    };
    const auto meetsAny = [&](const std::vector<int>& those) {
        return std::any_of(those.begin(), those.end(), [&](int f) { return meets_[static_cast<std::size_t>(f)]; });
    };
    lead(subjectSide_, [&](int person) { return meetsAny(graph_.person(person).parents); });
    lead(soughtSide_, [&](int person) { return meetsAny(childOf_[static_cast<std::size_t>(person)]); });
}

}  // namespace kl
