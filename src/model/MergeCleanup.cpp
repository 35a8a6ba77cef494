#include "model/MergeCleanup.h"

#include <unordered_map>

#include "foundation/TextCase.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl::merge_cleanup {

namespace {

// A copy answers, so the line compared with is never completed from it.
bool sameLine(const GEDCOMStructure& line, GEDCOMStructure& earlier, GEDCOMRecord& record) {
    return line.structCopyForRecord(&record)->matches(earlier) == GEDCOMStructure::kMatchSame;
}

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string nameKey(std::string_view whole) {
    const std::size_t first = whole.find('/');
    if (first == std::string_view::npos) return textcase::lower(trimBlanks(whole));
    const std::size_t last = whole.rfind('/');
    const std::string_view given = whole.substr(0, first);
    const std::string_view surname = last == first ? whole.substr(first + 1) : whole.substr(first + 1, last - first - 1);
    const std::string_view suffix = last == first ? std::string_view() : whole.substr(last + 1);
    std::string key(trimBlanks(given));
    key.append("/").append(trimBlanks(surname)).append("/").append(trimBlanks(suffix));
    return textcase::lower(key);
}

std::int64_t removeDuplicateLinks(GEDCOMRecord& record, const std::string& tag) {
    std::unordered_map<std::string, StructureRef> first;
    std::int64_t removed = 0;
    for (const auto& line : record.findChildren(tag, false)) {
        auto [at, isFirst] = first.emplace(line->contents(), line);
        if (isFirst) continue;
        GEDCOMStructure& earlier = *at->second;
        const bool bare = line->structures().empty() && earlier.structures().empty();
        if (!bare && !sameLine(*line, earlier, record)) continue;
        record.removeStructure(line, &record, nullptr);
        ++removed;
    }
    return removed;
}

std::int64_t removeDuplicateEvents(GEDCOMRecord& record, const std::string& tag) {
    const auto events = record.findChildren(tag, false);
    std::int64_t removed = 0;
    for (std::size_t later = events.size(); later-- > 1;) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (!sameLine(*events[later], *events[earlier], record)) continue;
            record.removeStructure(events[later], &record, nullptr);
            ++removed;
            break;
        }
    }
    return removed;
}

}  // namespace kl::merge_cleanup
