// Repairing the links inside record text once record IDs have changed: the
// "<!--CSS key -->" comments that name style sheets, and the record links
// of HTML notes, sources and research logs.
#include <algorithm>

#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// The kinds whose text may be HTML with record links.
constexpr const char* kHTMLTypes[] = {"NOTE", "SOUR", "_LOG"};

bool mayHoldHTML(const GEDCOMRecord& record) {
    for (const char* type : kHTMLTypes)
        if (record.isType(type)) return true;
    return false;
}

}  // namespace

void GEDCOMModel::checkCSSLinks() {
    if (cssRecords_.size() == 0) return;
    for (const auto& record : recordsIndex_->collectRecords(std::nullopt)) record->fixCSSLinksInRecord(cssRecords_);
    cssRecords_ = Dictionary();
}

void GEDCOMModel::repairLinksOf(GEDCOMRecord& record, bool fixCSS, const HREFIDMap& newIDs,
                                const HREFIDSet* mergeIDs) {
    if (fixCSS && cssRecords_.size() > 0) record.fixCSSLinksInRecord(cssRecords_);
    record.fixHREFLinksInRecord(&newIDs, mergeIDs);
}

void GEDCOMModel::checkCSS(bool fixCSS, const HREFIDMap& newIDs) {
    // A style sheet renumbered since the last repair may be named in any of
    // them: read them all, once, as the replacements are spent with it.
    if (fixCSS && cssRecords_.size() > 0) {
        for (const char* type : kHTMLTypes)
            if (auto list = recordsIndex_->listForType(type))
                for (const auto& record : RecordsList::Records(list->order()))
                    repairLinksOf(*record, fixCSS, newIDs, nullptr);
        cssRecords_ = Dictionary();
        return;
    }
    // Otherwise only the records whose HTML names an old ID: a merge asks
    // this for every pair it merges, and a walk of every note each time
    // would cost pairs times notes.
    std::vector<RecordPtr> holders;
    for (const auto& entry : newIDs) {
        auto found = linkHolders_.holdersOf(entry.first, LinkHolders::kHTMLLink, *recordsIndex_);
        holders.insert(holders.end(), found.begin(), found.end());
    }
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (const auto& record : holders)
        if (mayHoldHTML(*record) && holdsRecord(*record)) repairLinksOf(*record, false, newIDs, nullptr);
    cssRecords_ = Dictionary();
}

void GEDCOMModel::checkCSSandHREFLinksFor(const std::unordered_map<std::string, RecordPtr>& records,
                                          const HREFIDMap& newIDs) {
    HREFIDSet mergeIDs;
    for (const auto& entry : records) mergeIDs.insert(entry.first);
    const bool fixCSS = cssRecords_.size() > 0;
    // Only the HTML kinds are searched for record links: a merge of a large
    // database would otherwise walk every line of every person and family.
    for (const auto& entry : records) {
        GEDCOMRecord& record = *entry.second;
        if (fixCSS) record.fixCSSLinksInRecord(cssRecords_);
        if (mayHoldHTML(record)) record.fixHREFLinksInRecord(&newIDs, &mergeIDs);
    }
    cssRecords_ = Dictionary();
}

void GEDCOMModel::detachAllCSSLinksTo(const std::string& recordID) {
    // Only the records whose text names it: a deletion of many multimedia
    // records must not read every record for each. The stored reports were
    // never searched.
    for (const auto& record : linkHolders_.holdersOf(recordID, LinkHolders::kStyleSheetComment, *recordsIndex_))
        if (holdsRecord(*record) && !isUndoFreeType(record->recordType())) record->detachCSSLinkTo(recordID);
}

}  // namespace kl
