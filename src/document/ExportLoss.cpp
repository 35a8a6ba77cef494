/*
 * Builds the sentences that tell the user and a script which characters an export's set cannot
 * hold; report joins its own count to the text of whereFound, while question gives the count
 * alone.
 */
#include "document/ExportLoss.h"

namespace kl {

namespace {

std::string characterCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " character" : " characters");
}

}  // namespace

std::string ExportLoss::question() const {
    return characterCount(characters) + " cannot be written in the " + characterSet + " character set.";
}

std::string ExportLoss::whereFound() const {
    if (records.empty()) return {};
    std::string text = characters == 1 ? "It is in " : "They are in ";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The last name takes " and " only when the list is complete: "A, B and C.", but "A, B, C
        // and other records." with moreRecords set.
        if (i > 0) text += i + 1 == records.size() && !moreRecords ? " and " : ", ";
        text += records[i];
    }
    text += moreRecords ? " and other records." : ".";
    return text;
}

std::string ExportLoss::report() const {
    if (empty()) return {};
    std::string text = characterCount(characters) + " could not be written in the " + characterSet +
                       (characters == 1 ? " character set and was replaced." : " character set and were replaced.");
    if (const std::string where = whereFound(); !where.empty()) text += " " + where;
    return text;
}

}  // namespace kl
