// The listing walk: every relative within the generation limit, each once
// at its closest. It climbs from the subject through the parents' families
// and descends from every family reached, in the order a walk by recursion
// would take, but keeps its places on a heap stack: a line of tens of
// thousands of generations must not overflow the thread's own stack.
#include "charts/RelativesWalk.h"

namespace kl {

namespace {

// One step of the walk under way: descending from a run of families (a
// person's spouse families, or one parents' family climbed into), or
// climbing from a person into each of its parents' families.
struct Step {
    enum Kind { Descend, Climb } kind;
    int32_t a = 0, d = 0;
    // Descend: the families, the child climbed from (-1 none), how the
    // climbed family stands to it (0 own, 1 the father's other, 2 the
    // mother's), and where the walk is in it.
    const int* families = nullptr;
    std::size_t count = 0;
    int skip = -1;
    int step = 0;
    std::size_t k = 0;
    std::size_t child = 0;
    enum Phase { Partners, Children, ClimbHusband, ClimbWife, Next } phase = Partners;
    bool climbH = false, climbW = false;
    // Climb: the person and its next parents' family.
    int person = -1;
    std::size_t parent = 0;
};

Step descend(const std::vector<int>& families, int32_t a, int32_t d, int skip, int step) {
    Step s{Step::Descend};
    s.families = families.data();
    s.count = families.size();
    s.a = a;
    s.d = d;
    s.skip = skip;
    s.step = step;
    return s;
}

Step climb(int person, int32_t a) {
    Step s{Step::Climb};
    s.person = person;
    s.a = a;
    return s;
}

}  // namespace

void RelativesWalk::listAll() {
    std::vector<Step> steps;
    const auto& own = graph_->person(subject_).families;
    if (own.empty())
        steps.push_back(climb(subject_, 0));
    else
        steps.push_back(descend(own, 0, 0, -1, 0));
    while (!steps.empty()) {
        Step& s = steps.back();
        if (s.kind == Step::Climb) {
            const auto& p = graph_->person(s.person);
            if (s.parent >= p.parents.size()) {
                steps.pop_back();
                continue;
            }
            const std::size_t i = s.parent++;
            const int step = p.step(i);
            Step up{Step::Descend};
            up.families = &p.parents[i];
            up.count = 1;
            up.a = s.a + 1;
            up.skip = s.person;
            up.step = step;
            steps.push_back(up);
            continue;
        }
        if (s.k >= s.count) {
            steps.pop_back();
            continue;
        }
        const auto& family = graph_->family(s.families[s.k]);
        const int h = family.husband, w = family.wife;
        switch (s.phase) {
        case Step::Partners:
            s.climbH = h >= 0;
            s.climbW = w >= 0;
            if (s.a > 0 && s.d == 0) {
                s.climbH = h >= 0 && listPartner(h, s.a, s.step == 2 ? -1 : 0);
                s.climbW = w >= 0 && listPartner(w, s.a, s.step == 1 ? -1 : 0);
            }
            s.child = 0;
            s.phase = Step::Children;
            break;
        case Step::Children: {
            if (s.child >= family.children.size()) {
                s.phase = Step::ClimbHusband;
                break;
            }
            const int child = family.children[s.child++];
            if (child == s.skip) break;
            const int32_t a = s.a, d = s.d + 1;
            const auto slot = slots_.find(child);
            if (slot == slots_.end()) {
                slots_.emplace(child, list_.size());
                list_.push_back(relative(child, a, d));
                if (onListed_) onListed_();
            } else if (!list_[slot->second].chooseAncest(a, d)) {
                break;
            }
            const auto& families = graph_->person(child).families;
            // `s` may move when the stack grows: nothing of it is read after.
            if (d < maxGen_ && !families.empty()) steps.push_back(descend(families, a, d, -1, 0));
            break;
        }
        case Step::ClimbHusband:
            s.phase = Step::ClimbWife;
            if (s.d != 0 || s.a >= maxGen_) break;
            if (s.a == 0) {
                if (s.k == 0) steps.push_back(climb(subject_, 0));
            } else if (s.step == 0 && s.climbH) {
                steps.push_back(climb(h, s.a));
            }
            break;
        case Step::ClimbWife:
            s.phase = Step::Next;
            if (s.d == 0 && s.a > 0 && s.a < maxGen_ && s.step == 0 && s.climbW) steps.push_back(climb(w, s.a));
            break;
        case Step::Next:
            ++s.k;
            s.phase = Step::Partners;
            break;
        }
    }
}

}  // namespace kl
