/*
 * Gives a place record its names, its links to the records that cite it, and its deletion,
 * merging, report text, script attributes, bounding box and exported lines. Other records cite a
 * place by its name, so the citing records are looked up in the store by current name, and the
 * merge code renames through a helper that also tells the store. The first `_PLACE` line holds the
 * primary name, and later ones are alternates. Box text runs from decodeBoundingBox through decode
 * to boundsToRect; firstBox picks the first box that parses, which both scripting and embedGedcom
 * then use.
 */
#include "model/PlaceRecord.h"

#include <cmath>
#include <cstdio>

#include "foundation/FormatText.h"
#include "foundation/Numbers.h"
#include "model/LibraryServices.h"
#include "model/ModelAlerts.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"
#include "model/GEDCOMStructure.h"
#include "model/GlobalCoordinate.h"
#include "model/INDIRecord.h"

namespace kl {

namespace {

// Text made only of blanks must return early: with no first character found, substr would be given
// npos as its start and throw.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// A place without name text still gets something to show, built from its record ID.
std::string PlaceRecord::viewName() const {
    std::string name = dataWithTag("_PLACE");
    return name.empty() ? "Place ID " + grecordID() : name;
}

// Turns the comma-separated parts around so that the largest area leads: "Paris, Ile-de-France,
// France" becomes "France, Ile-de-France, Paris". A name without a comma is returned as it is,
// untrimmed.
std::string PlaceRecord::altViewName() const {
    const std::string name = viewName();
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = name.find(',', start);
        parts.push_back(trimmed(name.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() < 2) return name;
    std::string reversed;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        // The separator depends on text already being there, so a trailing comma adds nothing:
        // "Paris," splits into "Paris" and an empty part, and comes back as "Paris". An empty part
        // in the middle does keep its separators.
        if (!reversed.empty()) reversed += ", ";
        reversed += *part;
    }
    return reversed;
}

// ---- names

std::string PlaceRecord::placeNameWithCONC() const {
    // Continuation lines count only while they directly follow one another at the head of the
    // `_PLACE` line's children. CONT adds a line break before its text and CONC joins without one;
    // the first child with another tag ends the name.
    StructureRef place = findStructureWithTag("_PLACE");
    if (!place) return viewName();
    std::string name(place->contents());
    for (const auto& line : place->structures()) {
        if (line->gtag() == "CONT")
            name.append("\n").append(line->contents());
        else if (line->gtag() == "CONC")
            name.append(line->contents());
        else
            break;
    }
    return name;
}

// Writes the primary name only, as a single line with its returns removed; alternates in later
// `_PLACE` lines stay untouched. It does not tell the store about the new name, which renamePlace
// does for the merge code.
void PlaceRecord::setPlaceName(const std::string& name) {
    // When the change is deferred, the lambda repeats this whole call later. It holds its own copy
    // of the name, because the caller's string may be gone by then.
    if (deferUntilInstalled([this, name] { setPlaceName(name); })) return;
    const std::string oneLine = removeReturns(name);
    if (auto line = firstChildWithTag("_PLACE")) {
        line->setContents(oneLine);
    } else {
        // A missing `_PLACE` is added at level 1 after the record's last structure, or with no
        // predecessor when the record is empty.
        const GEDCOMObject* last = structures().empty() ? nullptr : structures().back().get();
        addStructure(GEDCOMStructure::make(this, 1, "_PLACE", oneLine), this, last, false);
    }
    setChangeDate();
}

// ---- who cites it

std::vector<std::string> PlaceRecord::crossRefsOnTheFly() {
    // The IDs are worked out afresh from the store on every call, one for each citation entry.
    // Without a store the list is empty.
    std::vector<std::string> ids;
    if (RecordStore* store = model())
        for (const auto& citation : store->placeCitations(currentName())) ids.push_back(citation.first->grecordID());
    return ids;
}

bool PlaceRecord::isConnected() {
    RecordStore* store = model();
    return store && !store->placeCitations(currentName()).empty();
}

bool PlaceRecord::canLinkTo(std::string_view type) const {
    return type == "SOUR" || type == "NOTE" || type == "OBJE" || type == "_LOG";
}

// Gives a localized title and a descriptive text for a structure. The text is the line's own
// contents, else that of the label's detail child, else a fixed phrase: a `_BOX` line with no
// contents shows its `_BNDS` text. Tags outside the table go to the base class.
std::optional<std::array<std::string, 2>> PlaceRecord::nameForEventToDetach(const GEDCOMStructure& structure) const {
    struct Label {
        const char* tag;
        const char* title;
        const char* detail;
    };
    static constexpr Label labels[] = {{"_BOX", "Bounding Coordinates", "_BNDS"},
                                       {"_URL", "Place Web Site", "_LABEL"},
                                       {"_PLACE", "Place Name", "FORM"},
                                       {"_PFACT", "Place Fact", "DATE"}};
    for (const Label& label : labels) {
        if (structure.gtag() != label.tag) continue;
        std::string text(structure.contents());
        if (text.empty())
            if (auto detail = structure.firstChildWithTag(label.detail)) text = detail->contents();
        if (text.empty()) text = "No Subordinate Data";
        auto services = LibraryServices::current();
        return std::array<std::string, 2>{services->localString(label.title), text};
    }
    return GEDCOMRecord::nameForEventToDetach(structure);
}

// ---- deleting and relinking

std::optional<std::string> PlaceRecord::canBeDeleted(unsigned how) {
    // The base class may refuse first, and its answer is passed on before the user is asked
    // anything. An empty result from this method means the deletion may go ahead.
    if (auto refusal = GEDCOMRecord::canBeDeleted(how)) return refusal;
    RecordStore* store = model();
    // With `how` 0 the citations are neither counted nor removed, and no question is put. The
    // value 1 offers two buttons; other values offer Skip and Cancel besides Delete.
    if (how == 0 || !store) return std::nullopt;
    // This is a copy of the store's answer, so the list being walked further down stays intact
    // while the cited lines are removed from their records.
    const auto citations = store->placeCitations(currentName());
    if (citations.empty()) return std::nullopt;
    auto services = LibraryServices::current();
    const std::string message =
        formatText(services->localString("The place '%@' is currently in use by %ld individual or family record(s)."),
                   {viewName(), std::to_string(citations.size())});
    const std::string informative = services->localString(
        "Would you like to delete it anyway? (Deleting it will remove this place name from linked records as well)");
    std::vector<std::string> buttons{services->localString("Delete")};
    if (how == 1) {
        buttons.push_back(services->localString("Don't Delete"));
    } else {
        buttons.push_back(services->localString("Skip"));
        buttons.push_back(services->localString("Cancel"));
    }
    const int answer = ModelAlerts::current()->runAlert(ModelAlerts::Style::Critical, message, informative, buttons);
    // Answers are button positions: 0 is Delete and 1 is "Don't Delete" or "Skip". An unanswered
    // alert counts as a skip when `how` is 1 and as "Cancel" otherwise, so the citations are
    // removed only on an explicit Delete.
    if (answer == 1 || (answer == ModelAlerts::kUnanswered && how == 1)) return std::string(kSkip);
    if (answer != 0) return std::string("Cancel");
    // Each citing record loses its lines for this place and is stamped once, however many lines it
    // had. A line whose parent is not found is left alone.
    for (const auto& [record, lines] : citations) {
        for (const auto& line : lines)
            if (auto parent = record->parentOfStructure(line.get())) record->removeStructure(line, parent.get(), nullptr);
        record->setChangeDate();
    }
    return std::nullopt;
}

// ---- merging

namespace {

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, which have the form
// 10xxxxxx. "Zürich" takes 7 bytes but counts as 6, so accented letters do not make a name look
// longer when a merge compares lengths.
std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (const unsigned char byte : text)
        if ((byte & 0xC0) != 0x80) ++count;
    return count;
}

// Renames a place and has its store file it again, so that the events
// citing the old name cite the new one.
void renamePlace(PlaceRecord& place, const std::string& name) {
    // The name has to be set before the store is told, since the store is handed only the record
    // and not the new name.
    place.setPlaceName(name);
    if (RecordStore* store = place.model())
        store->placeRecordRenamed(place.weakRecord().lock());
}

}  // namespace

// The names need not agree, because mergeWith settles which one survives.
bool PlaceRecord::canMergeWith(const GEDCOMRecord& other) { return dynamic_cast<const PlaceRecord*>(&other) != nullptr; }

std::string PlaceRecord::mergeRequirement() const { return "Any two place records can be merged"; }

// Gives the other place this one's name without asking, which leaves a mergeWith that follows no
// difference to settle.
bool PlaceRecord::prepareToMergeWith(GEDCOMRecord& other) {
    auto* place = dynamic_cast<PlaceRecord*>(&other);
    if (!place) return false;
    if (place->placeName() != placeName()) renamePlace(*place, placeName());
    return true;
}

// Both places must carry the same name before the base class joins them. Returns -1 when the other
// record is no place, is this very record, or the user cancels; nothing has been renamed in these
// cases.
std::int64_t PlaceRecord::mergeWith(GEDCOMRecord& other, bool force) {
    auto* place = dynamic_cast<PlaceRecord*>(&other);
    if (!place || place == this) return -1;
    const std::string mine = placeName();
    const std::string theirs = place->placeName();
    StructureRef alternate;
    if (mine != theirs && force) {
        // A forced merge asks nothing and keeps the longer name, with a tie going to this record.
        // With "Paris" here and "Paris, France" there, 5 is less than 13, so this record is the
        // loser and takes the longer name.
        PlaceRecord& loser = characterCount(mine) >= characterCount(theirs) ? *place : *this;
        // The copy must be taken before the rename, which overwrites the contents of this same
        // line.
        if (auto name = loser.firstChildWithTag("_PLACE"))
            alternate = name->structCopyForRecord(this);
        renamePlace(loser, &loser == place ? mine : theirs);
    } else if (mine != theirs) {
        auto services = LibraryServices::current();
        const int answer = ModelAlerts::current()->runAlert(
            ModelAlerts::Style::Informational,
            services->localString("Please select the preferred place name for the merged place."),
            formatText(services->localString("Place 1: %@\nPlace 2: %@"), {mine, theirs}),
            {services->localString("Place 1"), services->localString("Cancel"), services->localString("Place 2")});
        // Buttons are numbered in the order given: 0 keeps this record's name, 1 cancels and 2
        // takes the other's. Whichever record holds the rejected name is renamed, and on this path
        // that name is not kept as an alternate.
        if (answer == 1 || answer == ModelAlerts::kUnanswered) return -1;
        if (answer == 0)
            renamePlace(*place, mine);
        else
            renamePlace(*this, theirs);
    }
    std::int64_t joined = GEDCOMRecord::mergeWith(other, force);
    // The losing name is added last, after the base merge, so it comes behind the primary `_PLACE`
    // and reads as an alternate. It counts as one more joined structure.
    if (alternate) {
        addStructure(alternate, this, lastStructure().get(), false);
        ++joined;
    }
    return joined;
}

// ---- report text

Value PlaceRecord::reportDescription(std::uint32_t options) const {
    // The text conversion comes before the link is wrapped around it, so only the name itself is
    // converted and not the link.
    std::string name = report::text(viewName(), options);
    if (options & ReportMainLink) name = report::link(grecordID(), name);
    std::vector<std::string> alternates;
    bool first = true;
    for (const auto& line : structures()) {
        if (line->gtag() != "_PLACE") continue;
        // The first `_PLACE` is skipped here because viewName has already supplied the primary
        // name.
        if (!first) alternates.push_back(report::text(line->contents(), options));
        first = false;
    }
    report::Prose prose{(options & ReportList) != 0, {}, {}};
    if (prose.list) {
        prose.add("Place Name: " + name);
        for (const std::string& alternate : alternates) prose.add("Alternate Name: " + alternate);
        return prose.value();
    }
    prose.add(report::fill("The %@place name is %@.", {alternates.empty() ? "" : "primary ", name}));
    if (alternates.size() == 1) {
        prose.add(report::fill(" An alternate name for this place is %@.", {alternates.front()}));
    } else if (alternates.size() > 1) {
        std::string joined;
        for (std::size_t i = 0; i < alternates.size(); ++i) {
            // Two names give "A and B". With three, the second gets ", " because 1 + 1 < 3, and
            // the last gets ", and ", giving "A, B, and C".
            if (i > 0) joined += i + 1 < alternates.size() ? ", " : alternates.size() == 2 ? " and " : ", and ";
            joined += alternates[i];
        }
        prose.add(" Some alternate names for this place are " + joined + ".");
    }
    return prose.value();
}

// ---- scripting

std::shared_ptr<Object> PlaceRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    if (name == "referencedBy") return recordsListValue(sender, crossRefsOnTheFly());
    // The four numbers come in the order west longitude, starting latitude, width and height, all
    // in degrees. A place without a usable box answers with the none value rather than an empty
    // list.
    if (name == "lonLatBounds") {
        const auto box = firstBox();
        if (!box) return noneValue(sender);
        Array texts;
        for (double number : {box->x, box->y, box->width, box->height}) texts.emplace_back(formatGeneral(number, 6));
        return listValue(sender, std::move(texts));
    }
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

// ---- boxes

std::vector<std::string> PlaceRecord::decodeBoundingBox(std::string_view text) {
    // Splits at brackets, colons, commas and semicolons, but not at blanks, so a coordinate may
    // contain spaces. Empty pieces are dropped: "(40.5, -75.2; 41)" gives "40.5", "-75.2" and
    // "41".
    std::vector<std::string> numbers;
    std::size_t start = 0;
    // The index runs one past the end so that the last piece is stored even without a closing
    // delimiter.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && std::string_view("():,;[]{}").find(text[i]) == std::string_view::npos) continue;
        std::string piece = trimmed(std::string(text.substr(start, i - start)));
        if (!piece.empty()) numbers.push_back(std::move(piece));
        start = i + 1;
    }
    return numbers;
}

// Returns degrees. A distance is turned into degrees of latitude by dividing by the kilometres in
// one such degree. On failure the result is 0, which is also a valid coordinate, so callers have
// to look at the error text to tell the two apart.
double PlaceRecord::decode(std::string_view text, int expecting, std::string* error) {
    GlobalCoordinate value;
    if (auto message = value.setFromString(text, expecting)) {
        if (error) *error = *message;
        return 0;
    }
    if (value.isDistance()) return value.coordinate() / GlobalCoordinate::kmPerLatitudeDegree();
    return value.coordinate();
}

PlaceRecord::Rect PlaceRecord::boundsToRect(std::string_view text, std::string* error) {
    const std::vector<std::string> numbers = decodeBoundingBox(text);
    auto failed = [error](std::string message) {
        if (error) *error = std::move(message);
        return Rect{};
    };
    if (numbers.size() < 2) return failed("Invalid latitude and longitude in the bounds");
    // One message serves all the decode calls: each is checked straight after its call, so the
    // next one starts with it empty.
    std::string message;
    const double lat1 = decode(numbers[0], GlobalCoordinate::Latitude, &message);
    if (!message.empty()) return failed("Error in first latitude: " + message);
    const double lon1 = decode(numbers[1], GlobalCoordinate::Longitude, &message);
    if (!message.empty()) return failed("Error in first longitude: " + message);
    Rect rect;
    if (numbers.size() >= 4) {
        const double lat2 = decode(numbers[2], GlobalCoordinate::Latitude, &message);
        if (!message.empty()) return failed("Error in second latitude: " + message);
        const double lon2 = decode(numbers[3], GlobalCoordinate::Longitude, &message);
        if (!message.empty()) return failed("Error in second longitude: " + message);
        // The first corner is the starting edge. Latitudes 80 then 70 give a height of 180 - 70 -
        // 80 = 30: 10 degrees up to the north pole and 20 down the far side. In the south, -80
        // then -85 give 180 - 85 - 80 = 15.
        rect.y = lat1;
        rect.x = lon1;
        // A box whose second corner lies south of the first passes over a
        // pole; one whose east edge lies west of its west edge crosses 180°.
        if (lat2 > lat1)
            rect.height = lat2 - lat1;
        else
            rect.height = lat1 > 0 ? 180 - lat2 - lat1 : 180 + lat2 + lat1;
        // Longitudes 170 then -170 give -170 + 360 - 170 = 20 degrees. Equal longitudes give the
        // full circle of 360.
        rect.width = lon1 < lon2 ? lon2 - lon1 : lon2 + 360 - lon1;
        return rect;
    }
    double span = 0.05;
    if (numbers.size() == 3) {
        span = decode(numbers[2], GlobalCoordinate::Either, &message);
        if (!message.empty()) return failed("Error in span (3rd coordinate): " + message);
    }
    // The span is measured in degrees of latitude, and degrees of longitude shrink towards the
    // poles, so the width is scaled to cover the same distance on the ground. At 60° latitude a
    // span of 0.05 becomes a width of about 0.1.
    rect.width = span * GlobalCoordinate::kmPerLatitudeDegree() / GlobalCoordinate::kmPerLongitudeDegree(lat1);
    rect.x = lon1 - rect.width / 2;
    if (rect.x < -180) rect.x += 360;
    rect.y = lat1 - span / 2;
    rect.height = span;
    // A box reaching below the south pole is stored from its other edge with a negative height.
    // For latitude -89.99 and span 0.05, y becomes -89.965 and the height -0.05, so y + height / 2
    // still gives the centre, as embedGedcom computes it.
    if (rect.y < -90) {
        rect.y = lat1 + span / 2;
        rect.height = -span;
    }
    return rect;
}

// A `_BOX` whose `_BNDS` is missing, empty or unreadable is passed over, so a later good box can
// still be used.
std::optional<PlaceRecord::Rect> PlaceRecord::firstBox() const {
    for (const auto& box : structures()) {
        if (box->gtag() != "_BOX") continue;
        auto bounds = box->firstChildWithTag("_BNDS");
        if (!bounds || bounds->contents().empty()) continue;
        std::string error;
        const Rect rect = boundsToRect(bounds->contents(), &error);
        if (error.empty()) return rect;
    }
    return std::nullopt;
}

// ---- standard GEDCOM

namespace {

// One line (with its CONT/CONC continuations) after a line ending, so a
// text holding line breaks cannot break the file's lines.
void appendLine(std::string& out, int level, std::string tag, std::string_view contents, std::string_view ending) {
    std::string own;
    GEDCOMStructure::appendLine(own, level, std::move(tag), contents);
    // The base routine's closing line ending is cut off because this helper puts the ending in
    // front instead. The text built this way starts with an ending and has none at its end, ready
    // to be appended to a line that is still open.
    if (own.size() >= ending.size() && own.compare(own.size() - ending.size(), ending.size(), ending) == 0)
        own.resize(own.size() - ending.size());
    out.append(ending).append(own);
}

// A citation's lines, `shift` levels deeper.
void appendShifted(std::string& out, const GEDCOMStructure& line, int shift, std::string_view ending) {
    appendLine(out, line.glevel() + shift, line.gtag(), line.contents(), ending);
    for (const auto& child : line.structures()) appendShifted(out, *child, shift, ending);
}

}  // namespace

// Builds the lines that go below a level-2 line, which is why they start at level 3. Flag 8
// selects a reduced form without the TRAN name variants and with one `_GPS` line in place of MAP.
// Returns nullopt when the place has nothing to add.
std::optional<std::string> PlaceRecord::embedGedcom(std::uint32_t exportFlags) const {
    const std::string ending(lineEnding());
    const bool reduced = (exportFlags & 8) != 0;
    std::string text;
    if (auto place = firstChildWithTag("_PLACE")) {
        if (auto form = place->findStructureWithTag("FORM")) appendLine(text, 3, "FORM", form->contents(), ending);
        if (auto lang = place->findStructureWithTag("LANG")) appendLine(text, 3, "_LANG", lang->contents(), ending);
        if (!reduced)
            for (const auto& tran : place->structures()) {
                if (tran->gtag() != "TRAN") continue;
                auto lang = tran->firstChildWithTag("LANG");
                auto tlit = tran->firstChildWithTag("_TLIT");
                bool phonetic = false;
                // convertTRAN turns the variant's language and transliteration into a TYPE text
                // and sets `phonetic`, which chooses between FONE and ROMN. It must therefore run
                // before the line is written.
                const std::string type =
                    INDIRecord::convertTRAN(phonetic, lang ? std::string(lang->contents()) : std::string(),
                                            tlit ? std::string(tlit->contents()) : std::string());
                appendLine(text, 3, phonetic ? "FONE" : "ROMN", tran->contents(), ending);
                if (!type.empty()) appendLine(text, 4, "TYPE", type, ending);
            }
    }
    if (auto box = firstBox()) {
        // Only the centre of the box is exported, not its extent: y 40 with height 2 gives
        // latitude 41.
        const double longitude = box->x + box->width / 2;
        const double latitude = box->y + box->height / 2;
        if (reduced) {
            text += ending + "3 _GPS " + formatFixed(latitude, 6) + "," + formatFixed(longitude, 6);
        } else {
            // The sign is written as a letter and the number as its absolute value, so a longitude
            // of -75.5 becomes "W75.500000".
            text += ending + "3 MAP" + ending + "4 LONG " + (longitude < 0 ? "W" : "E") +
                    formatFixed(std::abs(longitude), 6) + ending + "4 LATI " + (latitude < 0 ? "S" : "N") +
                    formatFixed(std::abs(latitude), 6);
        }
    }
    for (const auto& note : structures())
        if (note->gtag() == "NOTE") appendLine(text, 3, "NOTE", note->contents(), ending);
    // The shift moves the citation itself to level 3 and keeps the nesting below it: a level-1
    // SOUR shifts by 2, and its level-2 children land on level 4.
    for (const auto& citation : structures())
        if (citation->gtag() == "SOUR") appendShifted(text, *citation, 3 - citation->glevel(), ending);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace kl
