// The prose a source gives reports: a list of labelled lines, a citation
// sentence, or a spoken description, each closed by who cites the source.
#include "foundation/HTMLText.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"
#include "model/SOURRecord.h"
#include "foundation/TextCase.h"

namespace kl {

namespace {

// Title, authors, details and date are stored ready for output, already escaped where the options
// ask for it. Kind and url stay raw: kind is compared with fixed words, and url must reach htmlURL
// unescaped.
struct SourceFacts {
    std::string title, authors, details, date, kind, url;
};

// The details' label, by kind of source.
std::string detailsLabel(const std::string& kind) {
    // The comparisons are exact and expect the lower-case kind that reportDescription stores.
    // Books, web pages and unknown kinds all fall through to "Publisher".
    if (kind == "article") return "Periodical";
    if (kind == "vital records") return "Location";
    if (kind == "unpublished") return "Comments";
    return "Publisher";
}

// The record's own kind text reaches the sentence only after matching "book" or "web page", so it
// needs no escaping here.
std::string kindSentence(const std::string& kind) {
    if (kind == "article") return "This source is an article. ";
    if (kind == "book" || kind == "web page") return report::fill("This source is a %@. ", {kind});
    if (kind == "in book") return "This source is part of a book. ";
    if (kind == "vital records") return "This source contains vital records data. ";
    if (kind == "unpublished") return "This source is not published. ";
    return "This source's type is not recorded. ";
}

// A web page can give two entries, its address and then its details. Details "City Press" of a
// book become "Publisher: City Press" in a list and "Publisher: City Press. " in prose, where the
// trailing space separates the next sentence.
void addDetails(report::Prose& out, const SourceFacts& facts, std::uint32_t options) {
    if (facts.kind == "web page" && !facts.url.empty()) {
        // Only a web address becomes a link; any other stays text.
        const std::string shown = report::text(facts.url, options);
        // An empty href, whether because links are off or because htmlURL gave none, falls back to
        // the plain address.
        const std::string href = (options & ReportLinks) ? htmlURL(facts.url, {"http", "https"}) : std::string();
        const std::string address = href.empty() ? shown : "<a href='" + href + "'>" + shown + "</a>";
        out.add(out.list ? "Web page: " + address : "The web page is " + address + ". ");
    }
    if (facts.details.empty()) return;
    const std::string label = detailsLabel(facts.kind);
    out.add(out.list ? label + ": " + facts.details : label + ": " + facts.details + ". ");
}

// Used for the non-list form, so the pieces run together and each must end in a space. The authors
// are spoken only when there is a date.
void addSpoken(report::Prose& out, const SourceFacts& facts) {
    if (!facts.date.empty())
        out.add(report::fill("The source titled \"%@\" was written", {facts.title}) + " by " + facts.authors + " in " +
                facts.date + ". ");
    else
        out.add(report::fill("The source title is \"%@.\" ", {facts.title}));
    out.add(kindSentence(facts.kind));
}

}  // namespace

// Gathers the facts first, then writes one of three forms, and ends each with the same citation
// clause. A list request wins over speech when both bits are set.
Value SOURRecord::reportDescription(std::uint32_t options) const {
    const bool escape = options & kReportEscapesText;
    SourceFacts facts;
    facts.title = formatForReport(sourceTitle(), escape);
    // The fallback is escaped here because viewName returns plain record text. The link is wrapped
    // around the title afterwards; escaping later would turn the link's own markup into visible
    // text.
    if (facts.title.empty()) facts.title = report::text(viewName(), options);
    if (options & ReportMainLink) facts.title = report::link(grecordID(), facts.title);
    facts.authors = formatForReport(sourceAuthors(), escape);
    if (facts.authors.empty()) facts.authors = "Unknown authors";
    facts.details = formatForReport(sourcePublisher(), escape);
    facts.date = report::text(sourceDate(), options);
    facts.kind = textcase::lower(sourceType());
    facts.url = sourceURL();

    report::Prose out{(options & ReportList) != 0, {}, {}};
    const bool spoken = !out.list && (options & ReportSay);
    const std::string kind = report::text(facts.kind, options);
    if (out.list) {
        out.add("Source Title: " + facts.title);
        if (!kind.empty()) out.add("Kind: " + kind);
        out.add("Authors: " + facts.authors);
        if (!facts.date.empty()) out.add("Date: " + facts.date);
        addDetails(out, facts, options);
    } else if (spoken) {
        addSpoken(out, facts);
    } else {
        // Without recorded authors, a source dated 1901 and titled "Town Rolls" reads: Unknown
        // authors (1901). "Town Rolls." With no date, a comma follows the authors instead.
        out.add(facts.authors + (facts.date.empty() ? ", " : " (" + facts.date + "). "));
        out.add("\"" + facts.title + ".\" ");
        addDetails(out, facts, options);
    }

    // This wording stands when there are no citing IDs, when the source is outside a store, and
    // when the first ID finds no record.
    std::string citedBy = "no records.";
    const auto& ids = crossRefIDs();
    // The emptiness test must come first, since front() on an empty vector is undefined. Just the
    // first citing record is looked up and named.
    if (auto cited = !ids.empty() && model() ? model()->recordWithID(ids.front(), "") : nullptr) {
        const bool links = options & ReportLinks;
        std::string first;
        if (cited->isType("NOTE"))
            first = links ? "a " + report::link(cited->grecordID(), "notes") + " record" : "a notes record";
        else
            first = "the " +
                    (links ? report::link(cited->grecordID(), report::text(cited->altViewName(), options))
                           : report::text(cited->altViewName(), options)) +
                    " record";
        // The count comes from the ID list, so one ID ends in "." and three give, for example, "a
        // notes record and other records."
        citedBy = first + (ids.size() == 1 ? "." : " and other records.");
    }
    out.add(out.list ? "Cited by: " + citedBy : (spoken ? "It is cited by " : "This source is cited by ") + citedBy);
    return out.value();
}

}  // namespace kl
