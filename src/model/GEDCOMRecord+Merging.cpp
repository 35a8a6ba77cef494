// The base merge rules: two records of a kind may merge when their keys
// (their view names, unless a kind says otherwise) agree ignoring case.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "dates/DateBridge.h"
#include "foundation/FormatText.h"
#include "foundation/TextCase.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/MergeCleanup.h"
#include "model/NOTERecord.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Five years, leap days included.
constexpr std::int64_t kMergeWindowDays = 1827;

// The other record's lines that a merge never takes: its change date, its
// UUID when the kept record has one, and its creation stamp.
bool skippedInMerge(const GEDCOMStructure& line, bool keptHasUUID) {
    const auto& tags = GEDCOMRecord::baseTags();
    if (line.gtag() == tags[0]) return true;
    if (line.gtag() == tags[1]) return keptHasUUID;
    if (line.gtag() != tags[2]) return false;
    auto type = line.firstChildWithTag(tags[3]);
    return type && type->contents() == tags[4];
}

}  // namespace

std::int64_t GEDCOMRecord::mergeWith(GEDCOMRecord& other, bool) {
    const StructureList before(structures());
    // The lines compared with are found by tag, and links by what they
    // name, so that two records of thousands of lines merge in about their
    // lines.
    std::unordered_map<std::string, StructureList> beforeByTag;
    std::unordered_map<std::string, StructureList> linksByTarget;
    for (const auto& kept : before) {
        beforeByTag[kept->gtag()].push_back(kept);
        if (merge_cleanup::namesRecord(kept->contents()))
            linksByTarget[kept->gtag() + '\n' + std::string(kept->contents())].push_back(kept);
    }
    const bool hasUUID = !recordUUID().empty();
    const std::string& textTag = baseTags()[5];
    std::int64_t joined = 0;
    bool changed = false;
    for (const auto& line : StructureList(other.structures())) {
        if (skippedInMerge(*line, hasUUID)) continue;
        // The other's link to this record would be this record's link to
        // itself.
        if (!grecordID().empty() && line->contents() == grecordID()) continue;
        if (line->gtag() == textTag) {
            if (auto text = findStructureWithTag(textTag)) {
                if (textcase::compareFolded(text->contents(), line->contents()) != 0) {
                    text->setContents(std::string(text->contents()) + NOTERecord::kMergeSeparator +
                                      std::string(line->contents()));
                    ++joined;
                    changed = true;
                }
                continue;
            }
        }
        const std::string target(line->contents());
        if (merge_cleanup::namesRecord(target)) {
            const auto found = linksByTarget.find(line->gtag() + '\n' + target);
            const auto fold = found == linksByTarget.end()
                                  ? merge_cleanup::LineFold::None
                                  : merge_cleanup::foldLink(*this, found->second, *line, target);
            if (fold == merge_cleanup::LineFold::Same) continue;
            changed = true;
            if (fold == merge_cleanup::LineFold::Taken) continue;
            // Both lines stay, each with all it says.
            if (fold == merge_cleanup::LineFold::Apart) noteMergeConflict();
            addStructure(line->structCopyForRecord(this), this, lastStructure().get(), false);
            continue;
        }
        int answer = GEDCOMStructure::kMatchNone;
        if (const auto sameTag = beforeByTag.find(line->gtag()); sameTag != beforeByTag.end())
            for (const auto& kept : sameTag->second)
                if ((answer = kept->matches(*line)) != GEDCOMStructure::kMatchNone) break;
        if (answer == GEDCOMStructure::kMatchNone)
            addStructure(line->structCopyForRecord(this), this, lastStructure().get(), false);
        if (answer != GEDCOMStructure::kMatchSame) changed = true;
    }
    if (hasCrossRefs())
        for (const auto& recordID : std::vector<std::string>(other.crossRefIDs()))
            if (std::find(crossRefIDs().begin(), crossRefIDs().end(), recordID) == crossRefIDs().end())
                attachCrossRefTo(recordID);
    if (changed) setChangeDate();
    return joined;
}

void GEDCOMRecord::noteMergeConflict() {
    if (RecordStore* store = model()) store->noteMergeConflict(*this);
}

std::int64_t GEDCOMRecord::removeDuplicateLinks(const std::string& tag) {
    return merge_cleanup::removeDuplicateLinks(*this, tag);
}

std::int64_t GEDCOMRecord::removeDuplicateEvents(const std::string& tag) {
    return merge_cleanup::removeDuplicateEvents(*this, tag);
}

bool GEDCOMRecord::canMergeWith(const GEDCOMRecord& other) {
    return textcase::lower(mergeKey()) == textcase::lower(other.mergeKey());
}

std::string GEDCOMRecord::mergeRequirement() const {
    return "To merge records, they must have the same 'view' name in the index window.";
}

bool GEDCOMRecord::prepareToMergeWith(GEDCOMRecord&) { return true; }

std::optional<std::string> GEDCOMRecord::mergeRefusal(GEDCOMRecord& other) { return selfLinkRefusal(other); }

// A line of either record naming the other would name the merged record
// itself, and goes with the merge; what the user wrote under it (a note, a
// citation) is not dropped without a word: the merge is refused instead.
// A bare link, or one saying only the relation, goes.
std::optional<std::string> GEDCOMRecord::selfLinkRefusal(GEDCOMRecord& other) {
    for (const auto& [holder, named] : {std::pair<GEDCOMRecord*, GEDCOMRecord*>{this, &other}, {&other, this}}) {
        if (named->grecordID().empty()) continue;
        for (const auto& pair : holder->findAllStructuresNaming(named->grecordID())) {
            const auto& below = pair.structure->structures();
            if (std::all_of(below.begin(), below.end(), [](const StructureRef& line) { return line->gtag() == "RELA"; }))
                continue;
            return formatText(LibraryServices::current()->localString(
                                  "%@ (%@) names %@ (%@) in a line with details of its own (%@): merged, the record "
                                  "would name itself. Remove that line, or move what it says, first."),
                              {holder->viewName(), holder->grecordID(), named->viewName(), named->grecordID(),
                               pair.structure->gtag()});
        }
    }
    return std::nullopt;
}

bool GEDCOMRecord::datesWithinMergeWindow(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return true;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    daySpanBetweenDates(first, second, minimum, maximum);
    // An invalid date reports the largest minimum: it passes, like a
    // missing one.
    if (minimum == INT64_MAX) return true;
    return minimum <= kMergeWindowDays && maximum >= -kMergeWindowDays;
}

}  // namespace kl
