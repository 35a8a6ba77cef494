// The prose a note gives reports and the spoken description: who it is
// about, then its text (cut for speech) or a word on its web content.
#include "foundation/HTMLText.h"
#include "model/NOTERecord.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"
#include "foundation/Utf8.h"

namespace kl {

namespace {

constexpr std::size_t kSpokenLength = 160;
constexpr const char* kWebContent = "These notes contain web content and must be opened to view their display.";

// The text cut before the last blank at character positions 160 down to
// 11, or unchanged when there is no such blank.
std::string cutForSpeech(const std::string& text) {
    const std::size_t limit = utf8::advance(text, 0, kSpokenLength);
    const std::size_t lowest = utf8::advance(text, 0, 11);
    // Runs backwards over bytes, which works because a blank byte never occurs inside a multi-byte
    // UTF-8 character, so the cut falls between characters. The text must not be empty, or size()
    // - 1 wraps round; the one caller passes only text longer than 160 characters.
    for (std::size_t at = std::min(limit, text.size() - 1); at >= lowest && at > 0; --at)
        if (text[at] == ' ') return text.substr(0, at);
    return text;
}

}  // namespace

Value NOTERecord::reportDescription(std::uint32_t options) const {
    const bool links = options & ReportLinks;
    const bool html = options & kReportEscapesText;
    report::Prose prose{(options & ReportList) != 0, {}, {}};

    std::string subject;
    const auto& ids = crossRefIDs();
    // Only the first back link is looked up and named. The subject stays empty when there is no
    // back link, no store or no record under that ID, and the prose then speaks of unlinked notes.
    if (auto cited = !ids.empty() && model() ? model()->recordWithID(ids.front(), "") : nullptr) {
        if (cited->isType("NOTE"))
            subject = links ? "another " + report::link(cited->grecordID(), "notes") + " record"
                            : "another notes record";
        else
            subject = "the " +
                      (links ? report::link(cited->grecordID(), report::text(cited->altViewName(), options))
                             : report::text(cited->altViewName(), options)) +
                      " record";
        if (ids.size() >= 2) subject += " and other records";
    }
    if (prose.list)
        prose.add(subject.empty() ? "Notes about: not linked to any record" : "Notes about: " + subject);
    else
        prose.add(subject.empty() ? "These notes are not linked to any record." : "These notes are about " + subject + ". ");

    std::string text = notesText();
    if (isHTMLText(text)) {
        // A note meant as a page keeps its markup, never its scripts.
        text = sanitizeHTML(text);
        // Markup goes out only with kReportEscapesText set, and not in spoken prose outside a
        // list; the other cases get a sentence in its place.
        if (!prose.list && (options & ReportSay)) {
            prose.add(kWebContent);
        } else if (!html) {
            prose.add(prose.list ? "Notes: contain web content and must be opened to view the display" : kWebContent);
        } else if (prose.list) {
            prose.add("Notes:\n");
            prose.add(text);
        } else {
            prose.add("The notes are:\n" + text);
        }
        // Returns before escapeHTML, which would turn the page's markup into visible text, and
        // before the shortening, which could cut a tag in two.
        return prose.value();
    }

    // ReportPron shortens in both forms, ReportSay only outside a list.
    const bool shorten = (options & ReportPron) || (!prose.list && (options & ReportSay));
    bool complete = true;
    if (shorten && utf8::longerThan(text, kSpokenLength)) {
        // Cut before escaping, so the limit counts the note's own characters and no entity is
        // split. With 200 characters and the last blank up to position 160 at 157, characters 0 to
        // 156 are kept.
        text = cutForSpeech(text);
        complete = false;
    }
    if (html) text = escapeHTML(text);
    const bool mainLink = options & ReportMainLink;
    const std::string& id = grecordID();
    if (prose.list) {
        if (complete) {
            prose.add("Notes: " + text);
        } else {
            prose.add("Notes Start: " + text);
            if (mainLink) prose.add("Notes: " + report::link(id, "Open") + " to see remaining text");
        }
    } else if (complete) {
        prose.add(mainLink ? "The complete " + report::link(id, "notes") + " are: " + text
                           : "The complete notes are: " + text);
    } else if (mainLink) {
        prose.add("The " + report::link(id, "notes") + " begin with: " + text + " ... (Open the " +
                  report::link(id, "notes") + " to see the remaining text)");
    } else {
        prose.add("The notes begin with: " + text + " ... (Open the notes to see the remaining text)");
    }
    return prose.value();
}

}  // namespace kl
