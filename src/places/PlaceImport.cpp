/*
 * Fetches a place's details, map information and points from the data service and writes a chosen
 * part of them into the document as a place record. collectData does the network part and touches
 * no model; copyPlaceNow then takes a Choice and adds note, facts, links, box and points in that
 * order. Before adding a note, fact, link or box, the helpers look for an equal one in the record,
 * so copying the same place again does not repeat these. Most new structures are built by
 * makeStructure from a flat list of tag and text pairs.
 */
#include "places/PlaceImport.h"

#include "document/GEDCOMModel.h"
#include "foundation/AsciiText.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "model/PlaceRecord.h"
#include "places/PlaceDataRequests.h"

namespace kl {

namespace {

// Null means that the key is absent or its value is no text; an empty text still gives a pointer.
// Callers use this to tell a field that was not sent from an empty one.
const std::string* textOf(const Dictionary& dictionary, std::string_view key) {
    const Value* value = dictionary.get(key);
    return value ? value->string() : nullptr;
}

std::string textOr(const Dictionary& dictionary, std::string_view key, std::string fallback = {}) {
    const std::string* text = textOf(dictionary, key);
    return text ? *text : fallback;
}

// Looks at direct children alone and compares the text exactly, so coordinates must be shortened
// the same way before they can match.
bool hasChild(const GEDCOMObject& parent, std::string_view tag, const std::string& contents) {
    for (const auto& child : parent.structures())
        if (child->gtag() == tag && child->contents() == contents) return true;
    return false;
}

// asList has to fit the script: collectData reads the result as a dictionary or an array straight
// away, without testing which it is.
std::optional<Value> fetch(const std::string& request, bool asList, PlaceDataError& error) {
    return MyHTTPRequest(request, PlaceImport::kTimeout).getJSONDictionaryOrError(&error, asList);
}

// A fact the record already has: same type, and the date and value the
// fact gives (those it gives) below it.
bool knownFact(const GEDCOMObject::StructureList& facts, const std::string& type, const std::string* date,
               const std::string* value) {
    // A null date or value is not compared: a fact that gives a value but no date matches a stored
    // fact of the same type and value, whatever its date.
    for (const auto& fact : facts)
        if (fact->contents() == type && (!date || hasChild(*fact, "DATE", *date)) &&
            (!value || hasChild(*fact, "_VALUE", *value)))
            return true;
    return false;
}

void addNote(GEDCOMModel& model, PlaceRecord& record, bool existed, const std::string& comment) {
    if (comment.empty()) return;
    // A record just created has no notes to compare with, so the search is left out for it.
    if (existed)
        for (const auto& link : record.structures()) {
            if (link->gtag() != "NOTE") continue;
            auto note = std::dynamic_pointer_cast<NOTERecord>(model.recordWithID(link->contents()));
            // The link's text is the ID of a note record; an ID that leads to no NOTERecord gives
            // null here and is passed over.
            if (note && note->notesText() == comment) return;
        }
    auto note = model.createNewRecordOfType("NOTE");
    if (!note) return;
    note->insertNewUserText(comment);
    record.attachRefedLink(note, "NOTE");
}

void addFacts(PlaceRecord& record, const Dictionary& details) {
    const Value* list = details.get("event_dict");
    if (!list || !list->array()) return;
    const auto facts = record.findChildren("_PFACT", false);
    for (const Value& item : *list->array()) {
        const Dictionary* fact = item.dictionary();
        // Facts whose level_of_origin is anything but "local", or is absent, are not copied.
        if (!fact || textOr(*fact, "level_of_origin") != "local") continue;
        const std::string type = textOr(*fact, "property_type");
        const std::string* date = textOf(*fact, "DATE");
        const std::string* value = textOf(*fact, "_VALUE");
        // A fact needs a type and at least one of date and value; a type alone is skipped.
        if (type.empty() || knownFact(facts, type, date, value) || (!date && !value)) continue;
        std::vector<std::string> pairs{"_PFACT", type};
        if (date) pairs.insert(pairs.end(), {"DATE", *date});
        if (value) pairs.insert(pairs.end(), {"_VALUE", *value});
        if (const std::string note = textOr(*fact, "_PNOTE"); !note.empty()) {
            pairs.insert(pairs.end(), {"_PNOTE", note});
            const std::string dist = asciiLower(textOr(*fact, "_DIST"));
            // _DIST must directly follow _PNOTE, because makeStructure hangs it below the
            // structure made just before. Case is ignored on input and written in one form, so
            // "OWNER" becomes "Owner"; other words write no _DIST.
            if (dist == "owner") pairs.insert(pairs.end(), {"_DIST", "Owner"});
            else if (dist == "family") pairs.insert(pairs.end(), {"_DIST", "Family"});
        }
        PlaceImport::makeStructure(pairs, record);
    }
}

void addLinks(PlaceRecord& record, const Dictionary& details) {
    const std::string wikipedia = textOr(details, "wikipedia_URL");
    if (!wikipedia.empty() && !hasChild(record, "_URL", wikipedia))
        PlaceImport::makeStructure({"_URL", wikipedia, "_LABEL", "Wikipedia"}, record);
    const Value* list = details.get("URL_dict");
    if (!list || !list->array()) return;
    for (const Value& item : *list->array()) {
        const Dictionary* link = item.dictionary();
        if (!link) continue;
        const std::string url = textOr(*link, "URL");
        // The record is searched as it stands now, so an address added earlier in this call, the
        // Wikipedia one included, is not added twice.
        if (url.empty() || hasChild(record, "_URL", url)) continue;
        std::vector<std::string> pairs{"_URL", url};
        if (const std::string type = textOr(*link, "URL_type"); !type.empty())
            pairs.insert(pairs.end(), {"_LABEL", type});
        PlaceImport::makeStructure(pairs, record);
    }
}

// The record's box named boxName with these bounds, added when there is none.
StructureRef boxFor(PlaceRecord& record, const std::string& boxName, const std::string& bounds) {
    for (const auto& box : record.structures())
        if (box->gtag() == "_BOX" && box->contents() == boxName && hasChild(*box, "_BNDS", bounds)) return box;
    // The points belong in the box just written, whose bounds are theirs,
    // not in an older box of the same name.
    return PlaceImport::makeStructure({"_BOX", boxName, "_BNDS", bounds}, record);
}

void addPoints(PlaceRecord& record, GEDCOMStructure& box, const PlaceImport::Choice& choice) {
    for (const Value& item : choice.pois) {
        const Dictionary* point = item.dictionary();
        if (!point) continue;
        const std::string* url = textOf(*point, "URL_descriptive");
        const std::string* latitude = textOf(*point, "POI_lat");
        const std::string* longitude = textOf(*point, "POI_lon");
        // A point with a descriptive URL follows includeWithURL, one without it includeWithoutURL.
        // Either way it needs both coordinates, since _GPS is written from the pair.
        if (!(url ? choice.includeWithURL : choice.includeWithoutURL) || !latitude || !longitude) continue;
        auto poi = GEDCOMStructure::make(&record, 2, "_POI", textOr(*point, "point_name", "POI Name"));
        auto child = [&](const char* tag, const std::string& contents) {
            poi->addStructure(GEDCOMStructure::make(&record, 3, tag, contents));
        };
        child("_GPS", "(" + PlaceImport::truncateLatLon(*latitude) + ", " + PlaceImport::truncateLatLon(*longitude) +
                          ")");
        if (url) child("_URL", *url);
        if (const std::string* code = textOf(*point, "feature_code")) child("_CODE", *code);
        if (const std::string* comments = textOf(*point, "public_comments")) child("_PNOTE", *comments);
        // The point goes in with its children already attached. The box's last structure is asked
        // for on each pass, since the point added before has changed the box's children.
        record.addStructure(poi, &box, box.lastStructure().get(), false);
    }
}

}  // namespace

// Three outcomes must be told apart: nullopt means the run was stopped, a Download with its error
// set means that a request failed, and otherwise the data is complete. After a failure the parts
// fetched before it are still in the Download, and later requests are not sent.
std::optional<PlaceImport::Download> PlaceImport::collectData(const std::string& requestBase,
                                                              const std::vector<std::string>& levels,
                                                              const std::atomic<bool>& continueThread) {
    Download download;
    const auto detailsRequest = PlaceDataRequests::details(levels);
    const auto mapInfoRequest = PlaceDataRequests::mapInfo(levels);
    const auto poisRequest = PlaceDataRequests::pois(levels);
    PlaceDataError error;
    auto failed = [&] {
        download.error = error;
        return download;
    };
    // The flag is read before each request and once at the end. A request already under way is not
    // broken off by it, so a stop takes effect when that request returns.
    if (!continueThread) return std::nullopt;
    if (detailsRequest) {
        auto details = fetch(requestBase + *detailsRequest, false, error);
        if (!details) return failed();
        download.details = *details->dictionary();
    }
    if (!continueThread) return std::nullopt;
    if (mapInfoRequest) {
        auto mapInfo = fetch(requestBase + *mapInfoRequest, false, error);
        if (!mapInfo) return failed();
        download.mapInfo = *mapInfo->dictionary();
    }
    if (!continueThread) return std::nullopt;
    // A country alone has no points request; its list stays empty and both counts keep their
    // initial values, which is no error.
    if (poisRequest) {
        auto pois = fetch(requestBase + *poisRequest, true, error);
        if (!pois) return failed();
        download.pois = *pois->array();
        for (const Value& point : download.pois) {
            const Dictionary* fields = point.dictionary();
            if (fields && fields->contains("URL_descriptive")) ++download.poisWithURL;
            else ++download.poisWithoutURL;
        }
    }
    if (!continueThread) return std::nullopt;
    return download;
}

// Returns the record found or made for the name, or nullptr when none could be created. It changes
// the model directly.
std::shared_ptr<PlaceRecord> PlaceImport::copyPlaceNow(GEDCOMModel& model, const Choice& choice) {
    auto record = std::dynamic_pointer_cast<PlaceRecord>(model.placeForName(choice.name));
    const bool existed = record != nullptr;
    if (!record) {
        // Named as it is made, so the place index files it at once.
        record = std::dynamic_pointer_cast<PlaceRecord>(model.createNewRecordOfType("_PLC", Value(choice.name)));
        if (!record) return nullptr;
    }
    addNote(model, *record, existed, textOr(choice.details, "comment"));
    addFacts(*record, choice.details);
    addLinks(*record, choice.details);
    // Without a complete set of corners neither box nor points are written, because the points are
    // stored inside the box.
    if (const auto corners = PlaceDataRequests::boundingBox(Value(choice.mapInfo))) {
        // The text has the form "(south, west), (north, east)". boxFor compares it as a whole, so
        // its spacing and the six-decimal cut decide whether an older box is found again.
        const std::string bounds = "(" + truncateLatLon((*corners)[0]) + ", " + truncateLatLon((*corners)[1]) +
                                   "), (" + truncateLatLon((*corners)[2]) + ", " + truncateLatLon((*corners)[3]) + ")";
        // "Lyon, Rhône, France" names the box "Lyon"; a name without a comma is used whole, since
        // find then gives npos.
        const std::string boxName = choice.name.substr(0, choice.name.find(','));
        auto box = boxFor(*record, boxName, bounds);
        if ((choice.includeWithURL || choice.includeWithoutURL) && !choice.pois.empty())
            addPoints(*record, *box, choice);
    }
    if (existed) record->setChangeDate();
    return record;
}

// The first pair becomes a level-1 structure of the place and the later pairs level-2 structures
// below it. {"_PFACT", "Population", "_PNOTE", "Census", "_DIST", "Owner"} gives _PFACT at level
// 1, _PNOTE at 2 and _DIST at 3. Fewer than two strings give nullptr, and a last tag without its
// text is ignored.
StructureRef PlaceImport::makeStructure(const std::vector<std::string>& pairs, GEDCOMRecord& place) {
    if (pairs.size() < 2) return nullptr;
    auto top = GEDCOMStructure::make(&place, 1, pairs[0], pairs[1]);
    StructureRef last;
    for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
        // last is left unchanged, so it goes on naming the level-2 structure. A _DIST with nothing
        // before it is made at level 2 like other tags.
        if (pairs[i] == "_DIST" && last) {
            last->addStructure(GEDCOMStructure::make(&place, 3, pairs[i], pairs[i + 1]));
            continue;
        }
        last = GEDCOMStructure::make(&place, 2, pairs[i], pairs[i + 1]);
        top->addStructure(last);
    }
    // The structure joins the place once its children are complete.
    place.addStructure(top, &place, place.lastStructure().get(), false);
    return top;
}

std::string PlaceImport::truncateLatLon(const std::string& number) {
    const std::size_t stop = number.find('.');
    // Digits are cut, not rounded: "45.7484602" has seven decimals and becomes "45.748460", while
    // "4.85" or a number without a point is returned unchanged.
    if (stop == std::string::npos || number.size() - stop - 1 <= 6) return number;
    return number.substr(0, stop + 7);
}

}  // namespace kl
