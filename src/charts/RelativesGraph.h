#pragma once
// RelativesGraph: who is whose spouse, child and parent in a database, taken
// from the records on the main thread. A relatives walk on a worker reads
// only this snapshot, so the main thread may go on editing the records
// meanwhile; the snapshot holds the records, which stay alive for it.
//
// People and families are numbered in the store's order; -1 is "none".
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kl {

class FAMRecord;
class GEDCOMModel;
class GEDCOMRecord;
class INDIRecord;

class RelativesGraph {
public:
    struct Person {
        std::shared_ptr<INDIRecord> record;
        char16_t sex = u'U';
        std::vector<int> families;  // spouse families, in record order
        // Own parents' families, then the father's other families, then
        // the mother's; `own` and `father` count the first two parts.
        std::vector<int> parents;
        std::size_t own = 0;
        std::size_t father = 0;
        // How the family at place `i` of `parents` stands to the person: 0
        // own, 1 a father's other family, 2 a mother's. A couple married
        // twice lists its other family once as each parent's: each place
        // counts, not only the first.
        int step(std::size_t i) const { return i < own ? 0 : (i < own + father ? 1 : 2); }
    };
    struct Family {
        std::shared_ptr<FAMRecord> record;
        std::string id;  // as taken, for messages from a worker
        int husband = -1;
        int wife = -1;
        std::vector<int> children;  // in CHIL order
    };

    // Main thread.
    explicit RelativesGraph(GEDCOMModel& model);

    const std::vector<Person>& people() const { return people_; }
    const std::vector<Family>& families() const { return families_; }
    const Person& person(int index) const { return people_[static_cast<std::size_t>(index)]; }
    const Family& family(int index) const { return families_[static_cast<std::size_t>(index)]; }
    int personIndex(const GEDCOMRecord* record) const;
    int familyIndex(const GEDCOMRecord* record) const;
    // Whether `family` is one of the person's own parents' families, the
    // only ones a line of descent climbs through.
    bool bornInto(int person, int family) const;

private:
    std::vector<Person> people_;
    std::vector<Family> families_;
    std::unordered_map<const GEDCOMRecord*, int> personIndex_;
    std::unordered_map<const GEDCOMRecord*, int> familyIndex_;
};

}  // namespace kl
