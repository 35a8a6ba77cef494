/*
 * Runs the relationship search on a worker thread and gathers its finds as sorted rows. The
 * constructor takes the graph snapshot and looks up both people, start() launches the walk, and
 * the walk calls back into foundRelationship() for each find. Rows and looped families are shared
 * under one mutex, while the progress flags are atomics. searching_ serves both as the request to
 * stop and as the sign that the work is over.
 */
#include "charts/RelationshipSearch.h"

#include <algorithm>

#include "charts/RelativesFinding.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

std::string localized(const char* key) {
    const auto library = LibraryServices::current();
    return library ? library->localString(key) : key;
}

}  // namespace

RelationshipSearch::RelationshipSearch(GEDCOMModel& model, std::shared_ptr<INDIRecord> to,
                                       std::shared_ptr<INDIRecord> from)
    : to_(std::move(to)), from_(std::move(from)), room_(RelativesFinding::room()) {
    // For one and the same person no graph is built, and graph_ stays null; start() answers that
    // case before anything needs it.
    if (to_ != from_) {
        auto graph = std::make_shared<RelativesGraph>(model);
        toIndex_ = graph->personIndex(to_.get());
        fromIndex_ = graph->personIndex(from_.get());
        graph_ = std::move(graph);
    }
}

RelationshipSearch::~RelationshipSearch() {
    // The flag has to go down first, or the wait would last for the whole walk. Joining is
    // required, since destroying a joinable std::thread ends the program.
    stop();
    wait();
}

void RelationshipSearch::start() {
    if (to_ == from_) {
        std::lock_guard lock(mutex_);
        results_.push_back({localized("Self"), {}, {}, -1, 0});
        searching_.store(false);
        return;
    }
    // Someone outside the database has no relatives in it.
    if (toIndex_ < 0 || fromIndex_ < 0) {
        searching_.store(false);
        return;
    }
    // Call start() only once: assigning to a std::thread that is still joinable ends the program.
    worker_ = std::thread([this] { searchForRelationships(); });
}

void RelationshipSearch::wait() {
    if (worker_.joinable()) worker_.join();
}

void RelationshipSearch::searchForRelationships() {
    RelativesWalk walk(graph_, toIndex_, RelativesWalk::kFinderGenerations);
    walk.setRoom(room_);
    hits_.store(0);
    walk.findRelationships(fromIndex_, *this);
    {
        std::lock_guard lock(mutex_);
        for (const int family : walk.loopedFamilies()) looped_.push_back(graph_->family(family).id);
    }
    cutShort_.store(walk.cutShort());
    // Lowered last, so a reader who sees the walk finish by itself also finds the looped families
    // and cutShort_ set. After stop() the flag is down at once, and only wait() gives that
    // assurance.
    searching_.store(false);
}

bool RelationshipSearch::foundRelationship(const Relative& relative, const std::vector<int>& descendLine,
                                           const std::vector<int>& ancestLine, const std::vector<int>& climbedFrom) {
    // Counted before the check for duplicates, so hits can exceed the number of rows.
    hits_.fetch_add(1);
    const int32_t c = relative.cousin(), r = relative.removal();
    const auto sameDegree = [&](const RelationshipRow& row) { return row.cousin == c && row.removal == r; };
    {
        // Only the worker adds rows, so one found here stays.
        std::lock_guard lock(mutex_);
        if (std::any_of(results_.begin(), results_.end(), sameDegree)) return true;
    }
    std::string name = relative.relationship();
    // Zero steps up and down reads as "Self", which for another person means the subject's spouse.
    if (name == "Self" && relative.info() != to_) name = "Spouse";

    RelationshipRow row{std::move(name), {}, {}, c, r};
    for (const int person : descendLine) row.descendLine.push_back(graph_->person(person).record);
    for (const int family : ancestLine) row.ancestLine.push_back(graph_->family(family).record);
    for (const int person : climbedFrom) row.climbedFrom.push_back(graph_->person(person).record);

    std::lock_guard lock(mutex_);
    // Finds the first row that sorts after the new one: with (cousin, removal) rows (-1,2), (1,0),
    // (2,0), a new (1,1) goes before (2,0).
    auto at = results_.begin();
    while (at != results_.end() && !(at->cousin > c || (at->cousin == c && at->removal > r))) ++at;
    results_.insert(at, std::move(row));
    return true;
}

std::vector<RelationshipRow> RelationshipSearch::results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

std::size_t RelationshipSearch::resultCount() const {
    std::lock_guard lock(mutex_);
    return results_.size();
}

std::vector<std::string> RelationshipSearch::loopedFamilies() const {
    std::lock_guard lock(mutex_);
    return looped_;
}

}  // namespace kl
