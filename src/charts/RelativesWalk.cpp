/*
 * Sets up the walk's two modes and takes in their results. Finding runs a RelativesFinding and
 * copies back what it noted; listing seeds list_ and slots_ with the subject, then listAll grows
 * both together. A slot is an index into list_, so entries may be appended during a walk but not
 * moved or removed.
 */
#include "charts/RelativesWalk.h"

#include "charts/RelativesFinding.h"

namespace kl {

RelativesWalk::RelativesWalk(std::shared_ptr<const RelativesGraph> graph, int subject, int32_t maxGen)
    : graph_(std::move(graph)), subject_(subject), maxGen_(maxGen), room_(RelativesFinding::room()) {}

void RelativesWalk::findRelationships(int sought, RelationshipTarget& target) {
    RelativesFinding finding(*graph_, subject_, sought, maxGen_, target, room_);
    finding.run();
    looped_ = finding.loopedFamilies();
    cutShort_ = finding.cutShort();
}

std::vector<Relative> RelativesWalk::listRelatives() {
    slots_.clear();
    list_.clear();
    list_.push_back(relative(subject_, 0, 0));
    slots_.emplace(subject_, 0);
    if (onListed_) onListed_();
    if (maxGen_ > 0) listAll();
    // Leaves list_ moved from, which is why each call clears it and the slots first.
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
    // Reached before on the way down, or as a step-parent, and now as a
    // parent: an ancestor after all, whose own forebears are relatives too.
    if (met.descendNum() > 0 || (met.descendNum() < 0 && descend == 0)) {
        met.setAncest(a, 0);
        return true;
    }
    // Someone already listed as an ancestor (descent 0) ends here, so its forebears are not
    // climbed a second time.
    return false;
}

}  // namespace kl
