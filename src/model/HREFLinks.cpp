/*
 * Finds the anchors in HTML text whose address is a record ID, and lists, re-points or cuts them.
 * Both text functions share one tag parser, which searches a lowercase copy for tag and attribute
 * names and reads the values from the original text. The record pass clears a class-wide HTML
 * mark, sends each top-level line through its own text and its descendants, and answers whether
 * the mark was set on the way. New text is either set on the line at once or, when the caller
 * passes an edit list, gathered there for later.
 */
#include "model/HREFLinks.h"

#include <atomic>

#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// One record link found inside an anchor's opening tag.
struct AnchorLink {
    // These are offsets into the text that was parsed, so they hold only until that text is
    // edited.
    std::size_t anchor;      // the "<a "
    std::size_t tagEnd;      // its ">"
    std::size_t valueStart;  // after the opening quote
    std::size_t valueEnd;    // the closing quote
    std::size_t idStart;     // the "@"
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The record link of the anchor opened at `anchor`, if it has one.
std::optional<AnchorLink> linkInAnchor(const std::string& text, const std::string& lower, std::size_t anchor) {
    // `lower` must be the lowercase form of `text` with the same length, because an offset found
    // in one is used in the other.
    const std::size_t tagEnd = text.find('>', anchor);
    if (tagEnd == std::string::npos) return std::nullopt;
    std::size_t at = lower.find("href", anchor + 3);
    // An "href" beyond this tag's ">" belongs to a later element, or to the visible text, and must
    // not be taken for this anchor's.
    if (at == std::string::npos || at > tagEnd) return std::nullopt;
    at += 4;
    while (at < tagEnd && isSpace(text[at])) ++at;
    if (at >= tagEnd || text[at] != '=') return std::nullopt;
    ++at;
    while (at < tagEnd && isSpace(text[at])) ++at;
    if (at >= tagEnd || (text[at] != '"' && text[at] != '\'')) return std::nullopt;
    const char quote = text[at];
    const std::size_t valueStart = at + 1;
    std::size_t idStart = valueStart;
    // The slashes are optional, so both "@I1@" and "//@I1@" are accepted. In <a href='//@I1@'> the
    // value starts at 9, the ID at 11 and the closing quote is at 15: the ID is read without the
    // slashes, while a rewrite replaces the value with them.
    if (text.compare(idStart, 2, "//") == 0) idStart += 2;
    if (idStart >= text.size() || text[idStart] != '@') return std::nullopt;
    // The value ends at the same kind of quote that opened it, and that quote must come before the
    // tag's end.
    const std::size_t valueEnd = text.find(quote, idStart);
    if (valueEnd == std::string::npos || valueEnd > tagEnd) return std::nullopt;
    return AnchorLink{anchor, tagEnd, valueStart, valueEnd, idStart};
}

}  // namespace

std::vector<std::string> hrefLinkIDs(std::string_view html) {
    std::vector<std::string> ids;
    const std::string text(html);
    const std::string lower = asciiLower(text);
    for (std::size_t from = 0; (from = lower.find("<a ", from)) != std::string::npos;) {
        const auto link = linkInAnchor(text, lower, from);
        if (!link) {
            // Only the "<a " is skipped, so the search goes on inside a tag that gave no link.
            from += 3;
            continue;
        }
        // The ID keeps its "@" signs, the form in which the rewrite looks it up in its map.
        ids.push_back(text.substr(link->idStart, link->valueEnd - link->idStart));
        from = link->tagEnd + 1;
    }
    return ids;
}

std::optional<std::string> rewriteHREFLinks(std::string_view html, const HREFIDMap* newIDs, const HREFIDSet* mergeIDs,
                                            const std::function<bool(const std::string&)>& recordExists,
                                            HREFCounts& counts) {
    std::string text(html);
    std::string lower = asciiLower(text);
    bool changed = false;
    std::size_t from = 0;
    while ((from = lower.find("<a ", from)) != std::string::npos) {
        const auto link = linkInAnchor(text, lower, from);
        if (!link) {
            from += 3;
            continue;
        }
        const std::string id = text.substr(link->idStart, link->valueEnd - link->idStart);
        std::optional<std::string> replacement;  // the new value; "" removes the link
        bool remove = false;
        // With a map, an ID it does not hold leaves the link as it is, and nothing is counted.
        // Counting, and the check that the record exists, happen only when neither map nor merge
        // set is given.
        if (newIDs) {
            if (auto found = newIDs->find(id); found != newIDs->end()) {
                if (found->second.empty())
                    remove = true;
                else
                    replacement = "//" + found->second;
            }
        } else if (!mergeIDs) {
            // With an empty `recordExists` function no link can be confirmed, so each one counts
            // as broken and is cut.
            if (recordExists && recordExists(id)) {
                ++counts.total;
            } else {
                ++counts.broken;
                remove = true;
            }
        }
        std::size_t resume = link->tagEnd + 1;
        if (replacement) {
            text.replace(link->valueStart, link->valueEnd - link->valueStart, *replacement);
            // The tag's end has moved if the new value differs in length, so the search resumes
            // from the edited value. When "//@I1@" at 9 becomes "//@I25@", it resumes at 16, the
            // closing quote.
            resume = link->valueStart + replacement->size();
            changed = true;
        } else if (remove) {
            const std::size_t close = lower.find("</a>", link->tagEnd);
            if (close != std::string::npos) {
                const std::string inner = text.substr(link->tagEnd + 1, close - link->tagEnd - 1);
                text.replace(link->anchor, close + 4 - link->anchor, inner);
                // The kept text is not searched again. <a href='//@I9@'>Ann</a> at 0 becomes "Ann"
                // and the search resumes at 3.
                resume = link->anchor + inner.size();
            } else {
                // Without a closing tag the extent of the link's text is unknown, so the tag stays
                // and only its value changes, inside the same quotes.
                text.replace(link->valueStart, link->valueEnd - link->valueStart, "#");
                resume = link->valueStart + 1;
            }
            changed = true;
        }
        // The next search takes its offsets from `lower`, so the copy must match the edited text
        // again.
        if (changed) lower = asciiLower(text);
        from = resume;
    }
    if (!changed) return std::nullopt;
    return text;
}

namespace {

// One line's links; with `edits` the new text is gathered under `held`, the
// line's owning pointer, instead of set.
void rewriteLineHREFs(GEDCOMStructure& line, const StructureRef& held, const HREFIDMap* newIDs,
                      const HREFIDSet* mergeIDs, ContentEdits* edits) {
    if (isHTMLText(line.contents()) == 0) return;
    // The mark is set for any HTML line, even one without links, because fixHREFLinksInRecord
    // reports HTML and not links.
    GEDCOMRecord::setRecordHasHTML(true);
    RecordStore* store = line.theRecord() ? line.theRecord()->model() : nullptr;
    HREFCounts counts;
    auto rewritten = rewriteHREFLinks(
        line.contents(), newIDs, mergeIDs,
        [store](const std::string& id) { return store && store->recordWithID(id, "") != nullptr; }, counts);
    for (int i = 0; i < counts.total; ++i) GEDCOMRecord::incrementTotalHREFLinks();
    for (int i = 0; i < counts.broken; ++i) GEDCOMRecord::incrementBrokenHREFLinks();
    if (!rewritten) return;
    if (edits) {
        // The edit holds the line's owning pointer, which keeps the line alive until the edit is
        // applied.
        if (held) edits->push_back({held, std::move(*rewritten)});
    } else
        line.setContents(std::move(*rewritten));
}

}  // namespace

void GEDCOMStructure::dereferenceHREFFromID(const HREFIDMap* newIDs, const HREFIDSet* mergeIDs, ContentEdits* edits) {
    // Only gathering needs this line's own pointer; its descendants' come
    // from their lists.
    StructureRef held;
    // The test matches the early return in rewriteLineHREFs, so a pointer is made only for a line
    // that can yield an edit.
    if (edits && isHTMLText(contents()) != 0) held = StructureRef(this);
    rewriteLineHREFs(*this, held, newIDs, mergeIDs, edits);
    walkHeld([&](const StructureRef& line) {
        rewriteLineHREFs(*line, line, newIDs, mergeIDs, edits);
        return WalkStep::Continue;
    });
}

bool GEDCOMRecord::fixHREFLinksInRecord(const HREFIDMap* newIDs, const HREFIDSet* mergeIDs, ContentEdits* edits) {
    // The lines only ever set the mark, so it must be cleared first for the answer to speak of
    // this record alone. As the mark is shared by the class, two records must not be scanned at
    // the same time.
    setRecordHasHTML(false);
    for (const auto& child : structures()) child->dereferenceHREFFromID(newIDs, mergeIDs, edits);
    return recordHasHTML();
}

}  // namespace kl
