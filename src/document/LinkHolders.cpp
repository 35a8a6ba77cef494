#include "document/LinkHolders.h"

#include <algorithm>
#include <unordered_set>

#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"

namespace kl {

namespace {

// The tags of the links a deletion removes from the records that hold them.
// A person's deletion asks for several in turn, and each tag learned alone
// would read every record again: asked for one, the index learns them all.
constexpr std::string_view kRecordLinkTags[] = {"ALIA", "ASSO", "_HME", "SUBM", "ANCI", "DESI", "REPO", "SUBN"};

}  // namespace

std::vector<LinkHolders::RecordPtr> LinkHolders::holdersOf(const std::string& recordID, std::string_view tag,
                                                           const RecordsIndices& index) {
    if (std::find(tags_.begin(), tags_.end(), tag) == tags_.end()) {
        tags_.emplace_back(tag);
        if (std::find(std::begin(kRecordLinkTags), std::end(kRecordLinkTags), tag) != std::end(kRecordLinkTags))
            for (std::string_view each : kRecordLinkTags)
                if (std::find(tags_.begin(), tags_.end(), each) == tags_.end()) tags_.emplace_back(each);
        readAll(index);
    } else {
        readChanged();
    }
    std::vector<RecordPtr> found;
    auto held = holders_.find(recordID);
    if (held == holders_.end()) return found;
    // Records freed since are dropped as they are met.
    auto& weak = held->second;
    std::erase_if(weak, [](const std::weak_ptr<GEDCOMRecord>& holder) { return holder.expired(); });
    for (const auto& holder : weak)
        if (RecordPtr record = holder.lock()) found.push_back(std::move(record));
    if (weak.empty()) holders_.erase(held);
    return found;
}

void LinkHolders::recordChanged(GEDCOMRecord& record) {
    // Never read yet: the first question reads every record anyway.
    if (tags_.empty()) return;
    const std::lock_guard lock(changedMutex_);
    changed_.push_back(record.weakRecord());
}

void LinkHolders::readAll(const RecordsIndices& index) {
    holders_.clear();
    const std::lock_guard lock(changedMutex_);
    changed_.clear();
    // Every list: a record reached only through "Corrupted" (a duplicate
    // ID) may be filed under its own type later.
    std::unordered_set<const GEDCOMRecord*> read;
    for (const auto& list : index.lists())
        for (const auto& record : list->order())
            if (record && read.insert(record.get()).second) readLines(*record);
}

void LinkHolders::readChanged() {
    std::vector<std::weak_ptr<GEDCOMRecord>> changed;
    {
        const std::lock_guard lock(changedMutex_);
        changed.swap(changed_);
    }
    for (const auto& weak : changed)
        if (RecordPtr record = weak.lock()) readLines(*record);
}

void LinkHolders::readLines(GEDCOMRecord& record) {
    record.setLinesRead();
    const std::weak_ptr<GEDCOMRecord> self = record.weakRecord();
    auto isSelf = [&](const std::weak_ptr<GEDCOMRecord>& w) { return !w.owner_before(self) && !self.owner_before(w); };
    const bool comments = std::find(tags_.begin(), tags_.end(), kStyleSheetComment) != tags_.end();
    auto hold = [&](std::string linked) {
        auto& holders = holders_[std::move(linked)];
        // Read again, a record is most often the last one filed.
        if (std::none_of(holders.rbegin(), holders.rend(), isSelf)) holders.push_back(self);
    };
    record.walkHeld([&](const StructureRef& line) {
        if (line->glevel() < 1) return GEDCOMObject::WalkStep::Continue;
        if (std::find(tags_.begin(), tags_.end(), line->gtag()) != tags_.end()) hold(std::string(line->contents()));
        if (comments)
            if (auto named = NOTERecord::findHTMLComment(kStyleSheetComment, line->contents(), nullptr))
                hold(std::move(*named));
        return GEDCOMObject::WalkStep::Continue;
    });
}

}  // namespace kl
