#include "charts/RelativesWalk.h"

namespace kl {

RelativesWalk::RelativesWalk(std::shared_ptr<const RelativesGraph> graph, int subject, int32_t maxGen)
    : graph_(std::move(graph)), subject_(subject), maxGen_(maxGen) {
    descendLine_.reserve(50);
    ancestLine_.reserve(50);
}

void RelativesWalk::findRelationships(int sought, RelationshipTarget& target) {
    sought_ = sought;
    target_ = &target;
    descendLine_.clear();
    ancestLine_.clear();
    const auto& own = graph_->person(subject_).families;
    findFromFams(own.empty() ? nullptr : &own, 0, 0, -1, 0);
    target_ = nullptr;
    marks_.clear();
    climbing_.clear();
    climbed_.clear();
    climbs_.clear();
    kept_.clear();
    reached_ = 0;
    visits_ = 0;
}

std::vector<Relative> RelativesWalk::listRelatives() {
    slots_.clear();
    list_.clear();
    list_.push_back(relative(subject_, 0, 0));
    slots_.emplace(subject_, 0);
    if (onListed_) onListed_();
    if (maxGen_ > 0) listAll();
    return std::move(list_);
}

Relative RelativesWalk::relative(int person, int32_t a, int32_t d) const {
    const auto& p = graph_->person(person);
    return Relative(p.record, p.sex, a, d);
}

bool RelativesWalk::listPartner(int partner, int32_t a, int32_t descend) {
    const auto slot = slots_.find(partner);
    if (slot == slots_.end()) {
        slots_.emplace(partner, list_.size());
        list_.push_back(relative(partner, a, descend));
        if (onListed_) onListed_();
        return true;
    }
    Relative& met = list_[slot->second];
    // Reached before on the way down: it is an ancestor after all.
    if (met.descendNum() > 0) {
        met.setAncest(a, 0);
        return true;
    }
    return false;
}

bool RelativesWalk::climbFrom(int person, int32_t a) {
    const auto& p = graph_->person(person);
    for (std::size_t i = 0; i < p.parents.size(); ++i) {
        const std::vector<int> one{p.parents[i]};
        const int step = i < p.own ? 0 : (i < p.own + p.father ? 1 : 2);
        if (!findFromFams(&one, a + 1, 0, person, step)) return false;
    }
    return true;
}

}  // namespace kl
