#include "document/LinkHolders.h"

#include <algorithm>

#include "document/RecordIDTable.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/HTMLText.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/HREFLinks.h"
#include "model/NOTERecord.h"

namespace kl {

namespace {

bool namesAnID(std::string_view contents) {
    return contents.size() > 2 && contents.front() == '@' && contents.back() == '@';
}

bool holderBefore(const std::uint64_t hashA, const std::weak_ptr<GEDCOMRecord>& a, const std::uint64_t hashB,
            const std::weak_ptr<GEDCOMRecord>& b) {
    if (hashA != hashB) return hashA < hashB;
    return a.owner_before(b);
}

bool isSameHolder(const std::weak_ptr<GEDCOMRecord>& a, const std::weak_ptr<GEDCOMRecord>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// What a line names otherwise than by its whole text is filed under its
// kind and the name, apart from the IDs.
std::uint64_t hashOfNamed(std::string_view tag, std::string_view named) {
    std::string key;
    key.reserve(tag.size() + named.size() + 2);
    key.append("\x01").append(tag).append("\x01").append(named);
    return RecordIDTable::hashOf(key);
}

// A few hundred records read again cost less than sorting the whole list:
// it is sorted again only once the recent entries are a good part of it.
constexpr std::size_t kFewRecentHolders = 4096;

}  // namespace

std::vector<LinkHolders::RecordPtr> LinkHolders::holdersOf(std::string_view recordID, const RecordsIndices& index) {
    return holdersOfHash(RecordIDTable::hashOf(recordID), index);
}

std::vector<LinkHolders::RecordPtr> LinkHolders::holdersOf(std::string_view named, std::string_view tag,
                                                           const RecordsIndices& index) {
    return holdersOfHash(hashOfNamed(tag, named), index);
}

std::vector<LinkHolders::RecordPtr> LinkHolders::holdersOfHash(std::uint64_t hash, const RecordsIndices& index) {
    update(index);
    std::vector<RecordPtr> found;
    forEachHolder(hash, [&](const Holder& holder) {
        if (RecordPtr record = holder.lock()) found.push_back(std::move(record));
        return false;
    });
    // A record read again since it was settled is listed twice.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool LinkHolders::isNamed(std::string_view recordID, const RecordsIndices& index) {
    update(index);
    bool named = false;
    forEachHolder(RecordIDTable::hashOf(recordID), [&](const Holder& holder) { return named = !holder.expired(); });
    return named;
}

template <class Visit>
void LinkHolders::forEachHolder(std::uint64_t hash, Visit&& visit) const {
    auto first = std::lower_bound(settled_.begin(), settled_.end(), hash,
                                  [](const Entry& entry, std::uint64_t wanted) { return entry.hash < wanted; });
    for (; first != settled_.end() && first->hash == hash; ++first)
        if (visit(first->holder)) return;
    if (auto recent = recent_.find(hash); recent != recent_.end())
        for (const Holder& holder : recent->second)
            if (visit(holder)) return;
}

void LinkHolders::recordChanged(GEDCOMRecord& record) {
    // Never read yet: the first question reads every record anyway.
    if (!read_) return;
    const std::lock_guard lock(changedMutex_);
    changed_.push_back(record.weakRecord());
}

void LinkHolders::reset() {
    read_ = false;
    settled_ = {};
    recent_ = {};
    recentCount_ = 0;
    const std::lock_guard lock(changedMutex_);
    changed_ = {};
}

void LinkHolders::update(const RecordsIndices& index) {
    if (read_)
        readChanged();
    else
        readAll(index);
}

void LinkHolders::readAll(const RecordsIndices& index) {
    settled_.clear();
    recent_.clear();
    recentCount_ = 0;
    {
        const std::lock_guard lock(changedMutex_);
        changed_.clear();
    }
    // From now on a record read tells of its next change.
    read_ = true;
    // Each record once: albums hold records of the type lists, and so does
    // "Corrupted", but for a record whose ID an earlier one has (it may be
    // filed under its own type later).
    for (const auto& list : index.lists()) {
        if (list->listType() == ListUserAlbum) continue;
        const bool corrupted = list->listType() == ListCorrupted;
        for (const auto& record : list->order())
            if (record && (!corrupted || index.recordWithID(record->grecordID(), record->recordType()) != record))
                readLines(*record, settled_);
    }
    // One entry per record and ID already, none expired: sorted, they are
    // settled.
    std::sort(settled_.begin(), settled_.end(), [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
}

void LinkHolders::readChanged() {
    std::vector<Holder> changed;
    {
        const std::lock_guard lock(changedMutex_);
        changed.swap(changed_);
    }
    std::vector<Entry> entries;
    for (const auto& weak : changed) {
        RecordPtr record = weak.lock();
        if (!record) continue;
        entries.clear();
        readLines(*record, entries);
        for (Entry& entry : entries) {
            auto& holders = recent_[entry.hash];
            // Read again, a record is most often the last one filed.
            if (!holders.empty() && isSameHolder(holders.back(), entry.holder)) continue;
            holders.push_back(std::move(entry.holder));
            ++recentCount_;
        }
    }
    settle();
}

void LinkHolders::readLines(GEDCOMRecord& record, std::vector<Entry>& into) {
    record.setLinesRead();
    const Holder self = record.weakRecord();
    const std::size_t first = into.size();
    record.walkHeld([&](const StructureRef& line) {
        if (line->glevel() < 1) return GEDCOMObject::WalkStep::Continue;
        const std::string_view text = line->contents();
        if (namesAnID(text))
            into.push_back({RecordIDTable::hashOf(text), self});
        else if (line->gtag() == "PLAC" && !text.empty())
            into.push_back({hashOfNamed("PLAC", text), self});
        if (text.find("<!--") != std::string_view::npos)
            if (auto named = NOTERecord::findHTMLComment(kStyleSheetComment, text, nullptr))
                into.push_back({hashOfNamed(kStyleSheetComment, *named), self});
        if (text.find('<') != std::string_view::npos && isHTMLText(text) != 0)
            for (const std::string& id : hrefLinkIDs(text)) into.push_back({hashOfNamed(kHTMLLink, id), self});
        return GEDCOMObject::WalkStep::Continue;
    });
    if (into.size() - first < 2) return;
    // A record citing one source on every event names it once here.
    std::sort(into.begin() + static_cast<long>(first), into.end(),
              [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
    into.erase(std::unique(into.begin() + static_cast<long>(first), into.end(),
                           [](const Entry& a, const Entry& b) { return a.hash == b.hash; }),
               into.end());
}

void LinkHolders::settle() {
    if (recentCount_ <= std::max(kFewRecentHolders, settled_.size() / 4)) return;
    settled_.reserve(settled_.size() + recentCount_);
    for (auto& [hash, holders] : recent_)
        for (Holder& holder : holders) settled_.push_back({hash, std::move(holder)});
    recent_.clear();
    recentCount_ = 0;
    // Records freed since leave; a record read several times stays once.
    std::erase_if(settled_, [](const Entry& entry) { return entry.holder.expired(); });
    std::sort(settled_.begin(), settled_.end(),
              [](const Entry& a, const Entry& b) { return holderBefore(a.hash, a.holder, b.hash, b.holder); });
    settled_.erase(std::unique(settled_.begin(), settled_.end(),
                               [](const Entry& a, const Entry& b) {
                                   return a.hash == b.hash && isSameHolder(a.holder, b.holder);
                               }),
                   settled_.end());
    settled_.shrink_to_fit();
}

}  // namespace kl
