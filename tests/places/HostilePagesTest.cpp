// Every page the program writes from a hostile file: the report writers,
// the record descriptions, the map page, stored report pages and their
// exports. Names, places, titles, IDs with a quote, a source's web address
// and a repository's mail address try to become markup or script; the
// pages are read with a tokenizer of this test's own and must hold no
// script element (but the map page's own), no event-handler attribute and
// no script or file address (but an image's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "browser/ReportExport.h"
#include "cells/CellKinds.h"
#include "cells/HTMLPage.h"
#include "charts/AhnentafelReport.h"
#include "charts/AllRelativesReport.h"
#include "charts/ChartsTestSupport.h"
#include "charts/DateCheckReport.h"
#include "charts/FamilyTreeReport.h"
#include "charts/FileInformationReport.h"
#include "charts/HTMLLinksReport.h"
#include "charts/MultimediaSummaryReport.h"
#include "charts/RelationshipChart.h"
#include "charts/RelationshipSearch.h"
#include "charts/RelativesTree.h"
#include "charts/ReportCommands.h"
#include "charts/ReportsTestSupport.h"
#include "charts/ValidateGEDCOMReport.h"
#include "document/IndexStyle.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/NOTERecord.h"
#include "model/PlaceRecord.h"
#include "model/ReportOptions.h"
#include "model/ReportRecord.h"
#include "places/Map_BOXCell.h"
#include "places/PlaceEventsReport.h"
#include "scripting/ScriptReportPage.h"

namespace kl {
namespace {

// ---- the page reader

std::string lower(std::string text) {
    // The cast to unsigned char matters, as std::tolower is undefined for the negative values that
    // UTF-8 bytes can have in a plain char. Bytes are replaced one for one, so an offset in the
    // result fits the original text too; dangers() relies on that.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Undoes character references in an attribute value, as a browser does before it reads the
// address. Without this step &#106;avascript:x would not be recognised: the name between & and ;
// is #106, which becomes j. References to names not listed here stay as they are written.
std::string decoded(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        // An & with no semicolon after it is plain text and is copied.
        const std::size_t semi = value.find(';', i);
        if (semi == std::string::npos) {
            out += '&';
            continue;
        }
        const std::string name = value.substr(i + 1, semi - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (!name.empty() && name[0] == '#')
            out += static_cast<char>(name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                                         ? std::stoi(name.substr(2), nullptr, 16)
                                         : std::stoi(name.substr(1)));
        else {
            out += '&';
            continue;
        }
        // Leaves i on the semicolon, and the loop's own step then moves past it. The branches that
        // keep the & skip this line, so the text after it is copied normally.
        i = semi;
    }
    return out;
}

// The scheme a browser would read: blanks and controls dropped.
std::string schemeOf(const std::string& address) {
    // Dropping every byte up to the blank also joins a word broken by a tab: the file's JaVa, tab,
    // ScRiPt becomes javascript.
    std::string squeezed;
    for (char c : address)
        if (static_cast<unsigned char>(c) > 0x20) squeezed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t colon = squeezed.find(':');
    // A colon that comes after a slash, question mark or hash belongs to a path, query or
    // fragment, so the address has no scheme. When none of the three occurs, find_first_of gives
    // npos, which is never below the colon's offset.
    if (colon == std::string::npos || squeezed.find_first_of("/?#") < colon) return {};
    return squeezed.substr(0, colon);
}

// What in the page could run or reach the machine.
std::vector<std::string> dangers(const std::string& page, bool ownScripts) {
    // One entry is added for each finding, not for each element, so a tag with two bad attributes
    // counts twice. The reader test at the end compares these counts.
    std::vector<std::string> found;
    // Used for searches that ignore case. It is as long as the page, so offsets can be used in
    // either.
    const std::string low = lower(page);
    std::size_t i = 0;
    while ((i = page.find('<', i)) != std::string::npos) {
        // Nothing inside a comment is markup. One that is never closed swallows the rest of the
        // page.
        if (low.compare(i, 4, "<!--") == 0) {
            const std::size_t end = low.find("-->", i + 4);
            i = end == std::string::npos ? page.size() : end + 3;
            continue;
        }
        std::size_t at = i + 1;
        if (at < page.size() && page[at] == '/') ++at;
        // A < counts as a tag only when a letter follows it, or a slash and a letter; otherwise it
        // is text and the search moves on by one.
        if (at >= page.size() || !std::isalpha(static_cast<unsigned char>(page[at]))) {
            ++i;
            continue;
        }
        std::string name;
        // A slash ends the name just as a blank does, so an attribute joined to the tag name by a
        // slash is still seen as an attribute.
        while (at < page.size() && !std::isspace(static_cast<unsigned char>(page[at])) && page[at] != '>' && page[at] != '/')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(page[at++])));
        const bool closing = page[i + 1] == '/';
        // Goes through the attributes up to the > that closes the tag. Quoted values are taken
        // whole further down, so a > inside quotes does not end the tag.
        while (at < page.size() && page[at] != '>') {
            if (std::isspace(static_cast<unsigned char>(page[at])) || page[at] == '/') {
                ++at;
                continue;
            }
            std::string attribute;
            // Quotes are no delimiters in a name. In a tag holding X" autofocus onfocus="x" the
            // stray X" is therefore read as an attribute of its own, and the two after it are
            // found.
            while (at < page.size() && !std::isspace(static_cast<unsigned char>(page[at])) && page[at] != '=' &&
                   page[at] != '>')
                attribute += static_cast<char>(std::tolower(static_cast<unsigned char>(page[at++])));
            std::string value;
            if (at < page.size() && page[at] == '=') {
                ++at;
                if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
                    const char quote = page[at++];
                    // A value runs to the next quote of the same kind. This is how an ID with an
                    // unescaped quote shows itself: for href='//@I'1@' the value stops at //@I,
                    // and what follows is read as further attributes. If no closing quote comes,
                    // the value takes the rest of the page.
                    const std::size_t close = page.find(quote, at);
                    value = page.substr(at, close - at);
                    at = close == std::string::npos ? page.size() : close + 1;
                } else {
                    while (at < page.size() && !std::isspace(static_cast<unsigned char>(page[at])) && page[at] != '>')
                        value += page[at++];
                }
            }
            // Attributes of a closing tag have no effect. They are still read, so that the end of
            // the tag is found correctly.
            if (closing) continue;
            // The prefix covers the event handlers without a list of their names. An autofocus is
            // reported by itself because it can set off an onfocus handler with no action by the
            // reader, and srcdoc because its value is a whole page.
            if (attribute.rfind("on", 0) == 0 || attribute == "autofocus" || attribute == "srcdoc")
                found.push_back("<" + name + " " + attribute + ">");
            // Decoding has to come before the scheme is taken, since the browser sees the decoded
            // address.
            const std::string scheme = schemeOf(decoded(value));
            if (scheme == "javascript" || scheme == "vbscript" || scheme == "data")
                found.push_back("<" + name + " " + attribute + "=" + value + ">");
            // File addresses may stand where a page loads a picture or a style sheet. A script may
            // come from a file just on pages that are allowed their own, such as the map page with
            // its OpenLayers path. A file address in an ordinary link is reported.
            if (scheme == "file" && !(name == "img" && attribute == "src") && !(name == "link" && attribute == "href") &&
                !(name == "script" && attribute == "src" && ownScripts))
                found.push_back("<" + name + " " + attribute + "=" + value + ">");
        }
        i = at;
        if (closing) continue;
        if (name == "iframe" || name == "object" || name == "embed" || name == "frame" || name == "base" ||
            (name == "meta" && low.find("refresh", i) < low.find('>', i)))
            found.push_back("<" + name + ">");
        // The contents of these elements are text to a browser, so the scan jumps to their closing
        // tag, and an img inside a style is no finding. A script is reported once, whatever it
        // holds.
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            if (name == "script" && !ownScripts) found.push_back("<script>");
            const std::size_t end = low.find("</" + name, i);
            i = end == std::string::npos ? page.size() : end;
        }
    }
    return found;
}

// ---- the hostile file

// Father Ivo and mother Ann' of Ros, whose ID holds a quote; every text a
// page shows tries something else.
const char* kHostile =
    "0 @I'1@ INDI\n1 NAME <script>alert(1)</script> /X\" autofocus onfocus=\"alert(2)/\n1 SEX F\n"
    "1 BIRT\n2 DATE <img src=x onerror=alert(3)>\n2 PLAC <div><script>alert(4)</script></div>\n"
    "1 DEAT\n2 PLAC <div onmouseover='alert(5)'>x</div>\n1 FAMC @F'1@\n1 NOTE @N1@\n1 SOUR @S1@\n"
    "1 EVEN\n2 TYPE <svg onload=alert(30)>\n2 DATE ABT <b onclick=alert(31)>\n2 PLAC <div><script>alert(4)</script></div>\n"
    "0 @I2@ INDI\n1 NAME <div><img src=x onerror=alert(6)></div> /Ivo/\n1 SEX M\n1 FAMS @F'1@\n"
    "0 @I3@ INDI\n1 NAME Ann' onclick='alert(7)\n1 SEX F\n1 FAMS @F'1@\n"
    "0 @F'1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I'1@\n"
    "1 MARR\n2 DATE </li><script>alert(8)</script>\n2 PLAC </li><script>alert(8)</script>\n"
    "0 @S1@ SOUR\n1 TITL <div><script>alert(9)</script></div>\n1 AUTH <iframe src=javascript:alert(10)>\n"
    "1 _TYPE web page\n1 _URL javascript:alert(11)\n1 _DATE <script>alert(12)</script>\n1 REPO @R1@\n"
    "0 @S2@ SOUR\n1 TITL Plain\n1 _TYPE web page\n1 _URL  JaVa\tScRiPt:alert(13)\n"
    "0 @R1@ REPO\n1 NAME <div><svg onload=alert(14)></div>\n1 _EMAIL javascript:alert(15)//\n"
    "1 ADDR <div><script>alert(16)</script></div>\n"
    "0 @R2@ REPO\n1 NAME Mail\n1 _EMAIL a@b.org' onmouseover='alert(17)\n"
    "0 @N1@ NOTE <div><p>kept</p><script>alert(18)</script><a href=\"javascript:alert(19)\">x</a>"
    "<img src=x onerror=alert(20)><a href='file:///etc/passwd'>p</a><iframe src='file:///etc/hostname'></iframe></div>\n"
    "1 REFN 1\n"
    "0 @O1@ OBJE\n1 FILE /nowhere/<script>alert(21)</script>.jpg\n2 FORM <b onclick=alert(22)>\n"
    "1 TITL <script>alert(23)</script>\n1 _DATE <script>alert(24)</script>\n"
    "0 @P1@ _PLC\n1 _PLACE <div><script>alert(4)</script></div>\n1 _BOX x\n2 _BNDS (54.1, 18.41), (54.14, 18.49)\n"
    "2 _STYLE X\" autofocus onfocus=\"alert(25)\n2 _POI </script><script>alert(26)</script>\n3 _GPS (54.12, 18.45)\n"
    "3 _CODE x'+alert(27)+'\n"
    "0 @L1@ _LOG\n1 _TITLE <script>alert(28)</script>\n1 _OBJECT <img src=x onerror=alert(29)>\n1 _INDI @I'1@\n"
    "0 @GR1@ _RPT\n1 _TITLE Stored\n1 _BODY <div><h1>Stored</h1><script>alert(32)</script>"
    "<a href='javascript:alert(33)' onclick='alert(34)'>x</a></div>\n";

// Turns on many details at once, so that descriptions show as many of the hostile texts as they
// can. The layout bit is left out, because descriptions() adds ReportList, ReportTable or none for
// each run.
constexpr std::uint32_t kAllDetails = 0xFF | ReportFM | ReportSex | ReportLinks | ReportMainLink | ReportHTML;

// Loads the hostile file through ReportFixture and offers one helper for each way of making a
// page. Each helper returns the finished page as a string, so the test can treat stored reports,
// charts, descriptions and maps alike.
class HostilePages : public ::testing::Test, public test::ReportFixture {
protected:
    // The commands and CellKinds look up report and cell makers in registries, so these have to be
    // filled before a helper runs.
    HostilePages() : ReportFixture(kHostile) {
        AhnentafelReport::registerReport();
        AllRelativesReport::registerReport();
        FamilyTreeReport::registerReport();
        Map_BOXCell::registerMaker();
    }
    // The registries and the map's settings source are reached through static calls and outlive
    // the fixture. Clearing them keeps this test's entries from leaking into later tests of the
    // same program.
    ~HostilePages() override {
        for (const char* kind : {RelativesReportRegistry::kAhnentafel, RelativesReportRegistry::kAllRelatives,
                                 RelativesReportRegistry::kFamilyTree})
            RelativesReportRegistry::registerMaker(kind, nullptr);
        Map_BOXCell::setSettingsSource(nullptr);
        CellKinds::setMaker("expressionfield", nullptr);
    }
    // The body of the report the commands or the run stored last.
    std::string stored() { return host.stored.empty() ? std::string("<nothing stored>") : host.stored.back()->body(); }
    template <class Report>
    std::string run(const std::function<void(Report&)>& setUp = nullptr) {
        // The report is set up before beginReport, because flags and a record set afterwards would
        // come too late for the page. The result is then taken from stored(), which gives the
        // newest report, so it must be read before another one runs.
        auto report = make<Report>();
        if (setUp) setUp(*report);
        report->beginReport();
        return stored();
    }
    // Builds the dictionary the relatives commands take. The style bits are added to the fixed
    // output flags, and the subject may be a record or, for the family tree, a FamilyTreeSubject.
    Value relativesOptions(int64_t style, const Value& subject) {
        return Value(Dictionary{{"outputFlags", Value(int64_t{0xFF} | style)},
                                {"maxGenerations", Value(10)},
                                {"theRecord", subject}});
    }
    std::string familyTree() {
        // The view is declared before the tree, which holds a pointer to it, so it is destroyed
        // after the tree.
        test::RecordingRelativesView view;
        RelativesTree tree(RelativesTree::Kind::Descendants, doc.gedcomModel(),
                           IndexStyle::defaultStyleForType("Descend"), &view);
        tree.setRootItemRecord(std::dynamic_pointer_cast<INDIRecord>(record("@I2@")));
        // The predicate accepts each item, so no row is left out. The subject gets its own copy of
        // the rows by capture and does not need the tree to produce them.
        const auto rows = tree.rowsWhere([](TreeItem&) { return true; });
        auto subject = std::make_shared<FamilyTreeSubject>(std::dynamic_pointer_cast<INDIRecord>(record("@I2@")),
                                                           tree.viewStyle(), [rows] { return rows; });
        ReportCommands(doc, host).familyTree(relativesOptions(0, Value(std::static_pointer_cast<Object>(subject))));
        return stored();
    }
    // The row is filled by hand instead of by a search, which lets a hostile name and the family
    // whose ID holds a quote reach the chart directly. chartPage returns the page itself, so
    // stored() is not involved.
    std::string relationshipChart() {
        RelationshipRow row;
        row.name = "<script>alert(40)</script>";
        row.ancestLine = {std::dynamic_pointer_cast<FAMRecord>(record("@F'1@"))};
        RelationshipChart chart(std::dynamic_pointer_cast<INDIRecord>(record("@I2@")),
                                std::dynamic_pointer_cast<INDIRecord>(record("@I'1@")), nullptr, &doc.gedcomModel(), {});
        return chart.chartPage(row);
    }
    // Joins the descriptions of the records into one page. The place and the stored report are not
    // in the list; they have writers of their own in the test.
    std::string descriptions(std::uint32_t form) {
        std::string all;
        for (const char* id : {"@I'1@", "@I2@", "@I3@", "@F'1@", "@S1@", "@S2@", "@R1@", "@R2@", "@N1@", "@O1@",
                               "@L1@"}) {
            const Value description = record(id)->reportDescription(kAllDetails | form);
            // A description is either an array of lines or a single value, and both are wrapped in
            // an element so that the reader meets them as part of a page.
            if (const Array* lines = description.array())
                for (const Value& line : *lines) all += "<li>" + line.toString() + "</li>\n";
            else
                all += "<p>" + description.toString() + "</p>\n";
        }
        return all;
    }
    // Makes the map page for the mapping service chosen by api. The settings source is in place
    // before the cell is made, and it captures api by value because it stays set after this
    // function returns.
    std::string mapPage(int api) {
        Map_BOXCell::setSettingsSource([api] {
            Map_BOXCell::Settings settings;
            settings.mappingAPI = api;
            settings.openLayers = "file:///opt/ol/ol.js";
            return settings;
        });
        auto cell = std::dynamic_pointer_cast<Map_BOXCell>(
            CellKinds::make(boxSeed(record("@P1@")->firstChildWithTag("_BOX"))));
        // The cast gives null when no maker is registered or the cell is of another kind. The
        // marker is shorter than the test's least page length, so that case fails there.
        if (!cell) return "<no map cell>";
        cell->paneDidFinish();
        return cell->text();
    }
    // The first field is the kind under which the maker is looked up, the same name the destructor
    // clears.
    static CellSeed boxSeed(const std::shared_ptr<GEDCOMObject>& box) {
        return CellSeed{"expressionfield", box, "_BOX", 1, "", {0, 0, 400, 220}, nullptr, "_PLC"};
    }
    // Prepares a body as a report page. If that fails, the error text takes the page's place, so
    // it can be read in the test's output.
    std::string storedPage(const std::string& body) {
        HTMLPage::Setting setting;
        setting.libraryCSS = "/nowhere/report.css";
        HTMLPage::Request request;
        request.isReport = true;
        std::string error;
        return HTMLPage::prepare(body, request, &error, setting).value_or("<no page> " + error);
    }
    // A report record (read from a file it is a plain record) with the
    // stored body.
    std::string storedBody() { return record("@GR1@")->dataWithTag("_BODY"); }
    // The export takes a ReportRecord, so one is added to the model from the same body on first
    // use; later calls return that same record instead of adding another.
    std::shared_ptr<ReportRecord> storedReport() {
        if (!report_) report_ = ReportCommands::addReport(doc.gedcomModel(), storedBody(), "Stored");
        return report_;
    }
    std::shared_ptr<ReportRecord> report_;
};

// Runs each writer on the same file and checks its page twice, with the tokenizer and with a plain
// text search.
TEST_F(HostilePages, NoPageTheProgramWritesRunsWhatTheFileHolds) {
    // Both assertions guard the premise. If the quoted ID were not read, or the stored body had
    // already lost its script element on reading, the pages could pass without the writers having
    // done anything.
    ASSERT_NE(record("@I'1@"), nullptr) << "an ID with a quote reads";
    ASSERT_NE(storedBody().find("<script>"), std::string::npos);
    const Value ros(record("@I'1@"));
    // The page is a callback and not a string because the writers share the list of stored
    // reports: each must run, and its result be read, before the next one starts. ownScripts is
    // true for the two map pages alone.
    struct Writer {
        const char* name;
        std::function<std::string()> page;
        bool ownScripts = false;
    };
    const Writer writers[] = {
        {"Ahnentafel prose", [&] { ReportCommands(doc, host).ahnentafel(relativesOptions(0, ros)); return stored(); }},
        {"Ahnentafel list",
         [&] { ReportCommands(doc, host).ahnentafel(relativesOptions(GenRelativesReport::kStyleColumn1, ros)); return stored(); }},
        {"Ahnentafel table",
         [&] { ReportCommands(doc, host).ahnentafel(relativesOptions(GenRelativesReport::kStyleColumn2, ros)); return stored(); }},
        {"all relatives prose",
         [&] { ReportCommands(doc, host).allRelatives(relativesOptions(0, Value(record("@I2@")))); return stored(); }},
        {"all relatives table",
         [&] {
             ReportCommands(doc, host).allRelatives(
                 relativesOptions(GenRelativesReport::kStyleColumn2, Value(record("@I2@"))));
             return stored();
         }},
        {"family tree", [&] { return familyTree(); }},
        {"relationship chart", [&] { return relationshipChart(); }},
        {"GEDCOM validation", [&] { return run<ValidateGEDCOMReport>([](auto& r) { r.setFlags(3); }); }},
        {"multimedia summary", [&] { return run<MultimediaSummaryReport>(); }},
        {"HTML links", [&] { return run<HTMLLinksReport>(); }},
        {"date check", [&] { return run<DateCheckReport>(); }},
        {"file information", [&] { return run<FileInformationReport>(); }},
        {"place events",
         [&] {
             // The place is handed over in the set-up step, which run() carries out before
             // beginReport.
             return run<PlaceEventsReport>(
                 [&](auto& r) { r.setRecord(std::dynamic_pointer_cast<PlaceRecord>(record("@P1@"))); });
         }},
        {"record descriptions, prose", [&] { return descriptions(0); }},
        {"record descriptions, lists", [&] { return descriptions(ReportList); }},
        {"record descriptions, table cells", [&] { return descriptions(ReportTable); }},
        {"map page, hosted service", [&] { return mapPage(0); }, true},
        {"map page, OpenLayers", [&] { return mapPage(1); }, true},
        {"stored report shown", [&] { return storedPage(storedBody()); }},
        {"note shown as a page",
         [&] { return storedPage(std::dynamic_pointer_cast<NOTERecord>(record("@N1@"))->notesText()); }},
        {"Report to HTML File", [&] { return ReportExport::exportText(*storedReport(), std::nullopt).value_or(""); }},
        {"script report page", [&] { return exportReportPage(storedBody(), std::nullopt); }},
    };
    for (const Writer& writer : writers) {
        const std::string page = writer.page();
        // Setting KL_DUMP_PAGES prints each page to standard error, for reading by eye what a
        // writer produced.
        if (std::getenv("KL_DUMP_PAGES")) std::cerr << "==== " << writer.name << "\n" << page << "\n";
        // An empty page would hold nothing dangerous and pass the checks below, so a minimum
        // length is asked for first.
        EXPECT_GT(page.size(), 40u) << writer.name << ": " << page;
        const auto found = dangers(page, writer.ownScripts);
        EXPECT_TRUE(found.empty()) << writer.name << ": " << ::testing::PrintToString(found) << "\n" << page;
        // These fragments of the file must not appear unescaped, whatever the tokenizer makes of
        // the page. The word alert(1) may well remain as visible text; it is the raw tag or quote
        // beside it that must be gone.
        for (const char* escaped : {"alert(1)</script>", "onfocus=\"alert(2)", "<img src=x onerror"})
            EXPECT_EQ(page.find(escaped), std::string::npos) << writer.name << " holds " << escaped << "\n" << page;
    }
}

// The reader above is what the test leans on: it must see each attack.
TEST(HostilePageReader, SeesEachKindOfAttack) {
    // Each number is how many findings the markup must give. The ID with its quote written as
    // &#39; gives 0, the same ID with a bare quote gives 1 for the onclick after it, and the stray
    // X" gives 2, for autofocus and onfocus. The rows with 0 matter as much, since they keep the
    // reader from reporting harmless markup.
    const std::pair<const char*, std::size_t> cases[] = {
        {"<p>plain &lt;script&gt;</p>", 0},
        {"<div><script>x</script></div>", 1},
        {"<a href='//@I&#39;1@' title='a>b'>n</a>", 0},
        {"<a href='//@I'1@' onclick='x'>n</a>", 1},
        {"<div X\" autofocus onfocus=\"x\">", 2},
        {"<a href=' JaVaScRiPt:x'>", 1},
        {"<a href='&#106;avascript:x'>", 1},
        {"<a href='file:///etc/passwd'>", 1},
        {"<img src='file:///m/a.jpg'>", 0},
        {"<iframe src=x></iframe>", 1},
        {"<style>a { } <img onerror=x></style>", 0},
    };
    // Runs without leave for own scripts, so a script element counts as a finding here.
    for (const auto& [page, count] : cases) EXPECT_EQ(dangers(page, false).size(), count) << page;
}

}  // namespace
}  // namespace kl
