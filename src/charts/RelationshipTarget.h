#pragma once
// RelationshipTarget: what a finding search of the relatives walk reports
// to (the relationship finder's search, a test's recorder).
//
// Thread: called on the walk's thread only.
#include <cstdint>
#include <vector>

#include "charts/Relative.h"

namespace kl {

class RelationshipTarget {
public:
    virtual ~RelationshipTarget() = default;
    // `descendLine`: people below the linking family on the way down, the
    // topmost first; `ancestLine`: families climbed through, the subject's
    // parents' family first, the linking family last; `climbedFrom`: for
    // each of those families, the person the line climbed into it from (the
    // subject first). Answers whether a relationship of that degree and
    // removal now stands among the results (kept now or before).
    virtual bool foundRelationship(const Relative& relative, const std::vector<int>& descendLine,
                                   const std::vector<int>& ancestLine, const std::vector<int>& climbedFrom) = 0;
    virtual bool stopLooking() = 0;
    virtual int32_t hits() = 0;
};

}  // namespace kl
