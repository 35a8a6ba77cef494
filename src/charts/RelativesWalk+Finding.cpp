// The relationship finder's walk: every path from the subject up to a
// linking family and down to the sought individual.
#include <algorithm>

#include "charts/RelativesWalk.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

// Past this many families walked for each family of the database, one
// walked before is not walked again. Lines of a real database whose first
// ways were refused stand on later ones well within it (the royal92 file
// needs about a thousand at most); a graph made to collapse on itself ends
// in its size times this.
constexpr int64_t kWalksPerFamily = 2048;
constexpr int64_t kLeastWalks = int64_t{1} << 12;

}  // namespace

int64_t RelativesWalk::degreeKey(int32_t a, int32_t d) {
    // The cousin value and the removal, as Relative counts them.
    const int64_t cousin = std::min(a, d) - 1;
    const int64_t removal = a > d ? a - d : d - a;
    return (cousin + 4) << 32 | removal;
}

void RelativesWalk::report(int person, int32_t a, int32_t d) {
    if (!climbs_.empty()) climbs_.back().emplace(a, d);
    report(person, a, d, descendLine_, ancestLine_, climbedFrom_);
}

void RelativesWalk::report(int person, int32_t a, int32_t d, const std::vector<int>& descend,
                           const std::vector<int>& ancest, const std::vector<int>& climbed) {
    ++reached_;
    if (target_->foundRelationship(relative(person, a, d), descend, ancest, climbed)) kept_.insert(degreeKey(a, d));
}

bool RelativesWalk::allKept(const Pairs& pairs) const {
    return std::all_of(pairs.begin(), pairs.end(), [this](const auto& pair) { return kept(pair.first, pair.second); });
}

void RelativesWalk::reachedAgain(const Pairs& pairs) {
    ++reached_;
    if (!climbs_.empty()) climbs_.back().insert(pairs.begin(), pairs.end());
}

int64_t RelativesWalk::walkBudget() const {
    return kLeastWalks + kWalksPerFamily * static_cast<int64_t>(graph_->families().size());
}

bool RelativesWalk::mayWalkAgain() {
    if (visits_ < walkBudget()) return true;
    passedBy_ = true;
    return false;
}

bool RelativesWalk::findFromFams(const std::vector<int>* fams, int32_t a, int32_t d, int skip, int step) {
    if (!fams || fams->empty()) return a <= 0 && d <= 0 ? climbFrom(subject_, 0) : true;
    for (std::size_t k = 0; k < fams->size(); ++k) {
        ++visits_;
        const int f = (*fams)[k];
        const auto& family = graph_->family(f);
        const int h = family.husband, w = family.wife;
        const bool ancestors = a > 0 && d == 0;
        const std::array<int, 3> climb{f, a, skip};
        if (ancestors) {
            if (climbing_.contains(f)) {
                // Its partner's line leads back into it.
                Logger::log("Warning: Family {} descends from itself", family.id);
                looped_.push_back(f);
                continue;
            }
            // A second climb into it reaches what the first did; only a path
            // refused on the first way may stand on this one.
            if (const auto before = climbed_.find(climb); before != climbed_.end()) {
                if (allKept(before->second) || !mayWalkAgain()) {
                    if (!climbs_.empty()) climbs_.back().insert(before->second.begin(), before->second.end());
                    continue;
                }
            }
            climbing_.insert(f);
            climbs_.emplace_back();
            ancestLine_.push_back(f);
            climbedFrom_.push_back(skip);
            if (h >= 0 && h == sought_ && step != 1) report(h, a, step == 2 ? -1 : 0);
            if (w >= 0 && w == sought_ && step != 2) report(w, a, step == 1 ? -1 : 0);
        }
        if (a == 0 && d == 0 && ((h == sought_ && w == subject_) || (w == sought_ && h == subject_)))
            report(sought_, 0, 0);
        if (target_->stopLooking()) return false;
        if (d > 0) {
            if (const auto mark = marks_.find(f); mark != marks_.end()) {
                Below& below = mark->second;
                if (below.state == Below::Inside) {
                    Logger::log("Warning: Family {} descends from itself", family.id);
                    looped_.push_back(f);
                    continue;
                }
                if (below.state == Below::DeadEnd) continue;
                // Done: the same levels lie below it from here.
                Pairs pairs;
                for (const int32_t level : below.levels) pairs.emplace(a, d + level);
                if (allKept(pairs) || !mayWalkAgain()) {
                    reachedAgain(pairs);
                    continue;
                }
                below.state = Below::Inside;
                below.reached = reached_;
            } else {
                marks_.emplace(f, Below{Below::Inside, reached_, {}});
            }
        }
        for (const int child : family.children) {
            // The subject's own line was climbed; coming back down it is no
            // relationship.
            if (child == skip || child == subject_) continue;
            if (child == sought_) {
                report(child, a, d + 1);
                if (d > 0) marks_.at(f).levels.push_back(1);
                if (ancestors) links_.insert({f, a, 1});
                break;
            }
            if (d < maxGen_ - 1 && leadsToSought_[static_cast<std::size_t>(child)]) {
                descendLine_.push_back(child);
                const auto& own = graph_->person(child).families;
                if (!findFromFams(own.empty() ? nullptr : &own, a, d + 1, -1, 0)) return false;
                descendLine_.pop_back();
                if (d > 0 || ancestors)
                    for (const int next : own)
                        if (const auto below = marks_.find(next);
                            below != marks_.end() && below->second.state == Below::Done) {
                            for (const int32_t level : below->second.levels) {
                                if (d > 0)
                                    marks_.at(f).levels.push_back(level + 1);
                                else
                                    links_.insert({f, a, level + 1});
                            }
                        }
            }
        }
        if (d > 0) {
            Below& below = marks_.at(f);
            std::sort(below.levels.begin(), below.levels.end());
            below.levels.erase(std::unique(below.levels.begin(), below.levels.end()), below.levels.end());
            // Nothing was found below: later paths pass this family by.
            below.state = below.levels.empty() && below.reached == reached_ ? Below::DeadEnd : Below::Done;
        } else if (a < maxGen_) {
            if (a == 0) {
                if (k == 0 && !climbFrom(subject_, 0)) return false;
            } else if (step == 0) {
                // A line that climbs through the sought individual reaches
                // nobody but through that individual.
                if (h >= 0 && h != sought_ && !climbFrom(h, a)) return false;
                if (w >= 0 && w != sought_ && !climbFrom(w, a)) return false;
            }
        }
        if (ancestors) {
            ancestLine_.pop_back();
            climbedFrom_.pop_back();
            climbing_.erase(f);
            Pairs reached = std::move(climbs_.back());
            climbs_.pop_back();
            if (!climbs_.empty()) climbs_.back().insert(reached.begin(), reached.end());
            climbed_[climb].merge(reached);
        }
    }
    return true;
}

}  // namespace kl
