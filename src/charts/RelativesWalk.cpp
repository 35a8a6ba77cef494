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
    climbedFrom_.clear();
    markLinesToSought();
    const auto& own = graph_->person(subject_).families;
    if (findFromFams(own.empty() ? nullptr : &own, 0, 0, -1, 0) && passedBy_) reportPassedBy();
    target_ = nullptr;
    leadsToSought_.clear();
    climbReaches_.clear();
    childOf_.clear();
    partnersOf_.clear();
    marks_.clear();
    climbing_.clear();
    climbed_.clear();
    climbs_.clear();
    kept_.clear();
    reached_ = 0;
    visits_ = 0;
    passedBy_ = false;
    stopped_ = false;
    links_.clear();
}

void RelativesWalk::markLinesToSought() {
    // The way down goes from a child to its own families and on to their
    // children, so the way up here follows those same links backwards.
    const auto& people = graph_->people();
    const auto& families = graph_->families();
    childOf_.assign(people.size(), {});
    partnersOf_.assign(families.size(), {});
    for (std::size_t f = 0; f < families.size(); ++f)
        for (const int child : families[f].children) childOf_[static_cast<std::size_t>(child)].push_back(static_cast<int>(f));
    for (std::size_t p = 0; p < people.size(); ++p)
        for (const int family : people[p].families) partnersOf_[static_cast<std::size_t>(family)].push_back(static_cast<int>(p));
    leadsToSought_.assign(people.size(), false);
    std::vector<bool> familyLeads(families.size(), false);
    std::vector<int> open{sought_};
    leadsToSought_[static_cast<std::size_t>(sought_)] = true;
    while (!open.empty()) {
        const int person = open.back();
        open.pop_back();
        for (const int family : childOf_[static_cast<std::size_t>(person)]) {
            if (familyLeads[static_cast<std::size_t>(family)]) continue;
            familyLeads[static_cast<std::size_t>(family)] = true;
            for (const int partner : partnersOf_[static_cast<std::size_t>(family)])
                if (!leadsToSought_[static_cast<std::size_t>(partner)]) {
                    leadsToSought_[static_cast<std::size_t>(partner)] = true;
                    open.push_back(partner);
                }
        }
    }
    for (std::size_t f = 0; f < families.size(); ++f)
        if (families[f].husband == sought_ || families[f].wife == sought_) familyLeads[f] = true;

    // A climb from a person enters all of the person's parents' families
    // and climbs on from the partners of its own ones: walked backwards,
    // from each family that leads down to the sought individual.
    std::vector<std::vector<int>> climbedInto(families.size()), ownClimbedInto(families.size()), partnerIn(people.size());
    for (std::size_t f = 0; f < families.size(); ++f)
        for (const int partner : {families[f].husband, families[f].wife})
            if (partner >= 0) partnerIn[static_cast<std::size_t>(partner)].push_back(static_cast<int>(f));
    for (std::size_t p = 0; p < people.size(); ++p)
        for (std::size_t i = 0; i < people[p].parents.size(); ++i) {
            const auto family = static_cast<std::size_t>(people[p].parents[i]);
            climbedInto[family].push_back(static_cast<int>(p));
            if (i < people[p].own) ownClimbedInto[family].push_back(static_cast<int>(p));
        }
    climbReaches_.assign(people.size(), false);
    const auto reaches = [&](int person) {
        if (climbReaches_[static_cast<std::size_t>(person)]) return;
        climbReaches_[static_cast<std::size_t>(person)] = true;
        open.push_back(person);
    };
    for (std::size_t f = 0; f < families.size(); ++f)
        if (familyLeads[f])
            for (const int person : climbedInto[f]) reaches(person);
    while (!open.empty()) {
        const int person = open.back();
        open.pop_back();
        for (const int family : partnerIn[static_cast<std::size_t>(person)])
            for (const int child : ownClimbedInto[static_cast<std::size_t>(family)]) reaches(child);
    }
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
    if (target_ && !climbReaches_[static_cast<std::size_t>(person)]) return true;
    const auto& p = graph_->person(person);
    for (std::size_t i = 0; i < p.parents.size(); ++i) {
        const std::vector<int> one{p.parents[i]};
        const int step = i < p.own ? 0 : (i < p.own + p.father ? 1 : 2);
        if (!findFromFams(&one, a + 1, 0, person, step)) return false;
    }
    return true;
}

}  // namespace kl
