/*
 * Turns a _BOX structure into the text of a web page that maps its bounds and points, or into a
 * short message when that cannot be done. The path runs through cellString: it reads bounds and
 * style, takes the settings from the installed source or the user defaults, picks a template by
 * mapping interface and fills its placeholders in one pass. The points go in twice, as map library
 * calls from poisScript and as plain data from poisData for a drawing that needs no library. The
 * text stays empty until paneDidFinish has set doUpdate_. The settings source is shared by the
 * cells of the whole process.
 */
#include "places/Map_BOXCell.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "app/MapSettings.h"
#include "app/AppController.h"
#include "cells/CellKinds.h"
#include "charts/RelationshipChart.h"
#include "charts/ReportController.h"
#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMStructure.h"
#include "model/GlobalCoordinate.h"
#include "model/PlaceRecord.h"
#include "foundation/Numbers.h"

namespace kl {

namespace {

// A static inside the function is built on first use, so a source can be installed from other
// start-up code without depending on initialisation order. It is returned by reference because
// setSettingsSource assigns through it. There is no lock here, so installing and reading belong on
// the same thread.
Map_BOXCell::SettingsSource& settingsSource() {
    static Map_BOXCell::SettingsSource source;
    return source;
}

}  // namespace

// The closing "/" matters: poisData and poisScript append the code and ".png" directly, so the
// code "mill" gives ".../MapIcons/mill.png".
std::string Map_BOXCell::iconBaseOf(const std::filesystem::path& resources) {
    return ReportController::fileAddress((resources / kIconFolder).string()) + "/";
}

Map_BOXCell::Settings Map_BOXCell::settingsFromDefaults(UserDefaults& defaults) {
    Settings settings;
    settings.mappingAPI = static_cast<int>(defaults.integerForKey("Select Mapping API"));
    settings.stroke = AppController::unarchive(defaults.dataForKey("Map Bounding Box Stroke Color"), settings.stroke);
    settings.fill = AppController::unarchive(defaults.dataForKey("Map Bounding Box Fill Color"), settings.fill);
    // The key and library address read from the version list at start-up,
    // else the built-in ones; a page never waits for the web.
    MapSettings& map = MapSettings::shared();
    // Element 0 serves as the service key, and element 1 is the library address of last resort in
    // the choice below.
    const auto info = map.readMapInfo(nullptr);
    settings.key = info[0];
    // The library the map settings name once they were read; until then
    // the copy in "ol" beside the program's resources, when there is one.
    const auto library = ResourceFolder::folder().parent_path() / "ol" / "ol.js";
    // Passing an error code keeps exists from throwing: a path that cannot be examined counts as
    // absent, and the choice falls through to info[1]. The branches go from the address the map
    // settings name, to the local copy, to the built-in entry.
    std::error_code error;
    if (map.readMap() && !map.olPath().empty())
        settings.openLayers = map.olPath();
    else if (std::filesystem::exists(library, error))
        settings.openLayers = ReportController::fileAddress(library.string());
    else
        settings.openLayers = info[1];
    settings.iconBase = iconBaseOf(ResourceFolder::folder());
    return settings;
}

namespace {

// Numbers go into the page's script: a German locale's "54,14" would be a
// syntax error there, so the text never follows the locale.
std::string number(double value, int decimals = 6) { return formatFixed(value, decimals); }

// The template with each placeholder replaced by its value, in one pass:
// what a value brings in is never searched for placeholders.
std::string fillTemplate(std::string_view page, const std::vector<std::pair<std::string_view, std::string>>& marks) {
    // The position `at` marks the start of the template text not yet copied. Each round finds the
    // nearest placeholder from there, copies the text before it and then its value. A name
    // occurring several times is replaced each time, and one that does not occur has no effect.
    // Names must not be empty, since an empty one would match at `at` without moving it forward.
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    for (;;) {
        std::size_t next = std::string_view::npos;
        const std::pair<std::string_view, std::string>* found = nullptr;
        for (const auto& mark : marks) {
            const std::size_t where = page.find(mark.first, at);
            // The nearest match wins, and at the same position the longer name wins, so a name
            // that begins another cannot cut it short. "$POIS$" and "$POISL$" never compete in
            // this way because they differ before either ends. The test of found keeps two failed
            // searches, both npos, from counting as a tie.
            if (where < next || (where == next && found && mark.first.size() > found->first.size())) {
                next = where;
                found = &mark;
            }
        }
        if (!found) break;
        out.append(page.substr(at, next - at)).append(found->second);
        // The position advances in the template and not in the output, which is why inserted
        // values are never scanned.
        at = next + found->first.size();
    }
    out.append(page.substr(at));
    return out;
}

// A missing child and an empty one both read as "", so callers handle the two alike. Only the
// first child with the tag counts.
std::string childText(const GEDCOMObject& node, std::string_view tag) {
    const auto child = node.firstChildWithTag(tag);
    return child ? std::string(child->contents()) : std::string();
}

// The point's latitude and longitude, when its _GPS reads as both.
bool pointPosition(const GEDCOMObject& poi, double& latitude, double& longitude) {
    // The _GPS text is split like a bounding box, latitude first; anything after the second number
    // is ignored. The latitude may already be written when the longitude fails, so callers may use
    // the results only after true.
    const auto numbers = PlaceRecord::decodeBoundingBox(childText(poi, "_GPS"));
    if (numbers.size() < 2) return false;
    std::string error;
    latitude = PlaceRecord::decode(numbers[0], GlobalCoordinate::Latitude, &error);
    if (!error.empty()) return false;
    longitude = PlaceRecord::decode(numbers[1], GlobalCoordinate::Longitude, &error);
    return error.empty();
}

// Draws the box and its points on a plain ground when no map library can
// be had (no network for the hosted service, no bundled OpenLayers), with
// zoom buttons and the line that says why the background is missing.
// Record data reaches it as JSON and goes into the page as text only.
constexpr const char* kPlainMapScript = R"(function drawPlainMap(place, showOffline) {
    var holder = document.getElementById('map');
    showOffline();
    if (document.getElementById('plain')) return;
    var ns = 'http://www.w3.org/2000/svg';
    var width = Math.max(place.east - place.west, 1e-6), height = Math.max(place.north - place.south, 1e-6);
    var pad = Math.max(width, height) * 0.15;
    var view = { x: place.west - pad, y: -place.north - pad, w: width + 2 * pad, h: height + 2 * pad };
    var svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('id', 'plain');
    svg.setAttribute('preserveAspectRatio', 'xMidYMid meet');
    function setView() { svg.setAttribute('viewBox', [view.x, view.y, view.w, view.h].join(' ')); }
    var rect = document.createElementNS(ns, 'rect');
    rect.setAttribute('id', 'plain-box');
    rect.setAttribute('x', place.west);
    rect.setAttribute('y', -place.north);
    rect.setAttribute('width', width);
    rect.setAttribute('height', height);
    rect.setAttribute('fill', place.fill);
    rect.setAttribute('stroke', place.stroke);
    // The hosted service's colours come without their alpha, which the
    // page passes beside them; OpenLayers colours carry it.
    if (typeof place.fillOpacity === 'number') rect.setAttribute('fill-opacity', place.fillOpacity);
    if (typeof place.strokeOpacity === 'number') rect.setAttribute('stroke-opacity', place.strokeOpacity);
    rect.setAttribute('stroke-width', 2);
    rect.setAttribute('vector-effect', 'non-scaling-stroke');
    svg.appendChild(rect);
    var radius = Math.max(width, height) * 0.02;
    place.points.forEach(function (point) {
        var dot;
        if (point.icon) {
            // The point's icon, drawn the size it has on a full map.
            dot = document.createElementNS(ns, 'image');
            dot.setAttribute('href', point.icon);
            dot.setAttribute('x', point.lon - radius * 2);
            dot.setAttribute('y', -point.lat - radius * 2);
            dot.setAttribute('width', radius * 4);
            dot.setAttribute('height', radius * 4);
        } else {
            dot = document.createElementNS(ns, 'circle');
            dot.setAttribute('cx', point.lon);
            dot.setAttribute('cy', -point.lat);
            dot.setAttribute('r', radius);
            dot.setAttribute('fill', place.stroke);
        }
        dot.setAttribute('class', 'plain-point');
        var title = document.createElementNS(ns, 'title');
        title.textContent = point.label;
        dot.appendChild(title);
        svg.appendChild(dot);
    });
    setView();
    holder.appendChild(svg);
    var zoom = document.createElement('div');
    zoom.className = 'plain-zoom';
    [['+', 'Zoom in', 0.5], ['−', 'Zoom out', 2]].forEach(function (spec) {
        var button = document.createElement('button');
        button.textContent = spec[0];
        button.title = spec[1];
        button.addEventListener('click', function () {
            var cx = view.x + view.w / 2, cy = view.y + view.h / 2;
            view.w *= spec[2];
            view.h *= spec[2];
            view.x = cx - view.w / 2;
            view.y = cy - view.h / 2;
            setView();
        });
        zoom.appendChild(button);
    });
    holder.appendChild(zoom);
}
)";

}  // namespace

// A new source takes effect when a page is next built; cells already showing a page are not
// refreshed from here.
void Map_BOXCell::setSettingsSource(SettingsSource source) { settingsSource() = std::move(source); }

// An empty function object tests false, which is how an empty source leads back to the defaults.
// The settings are fetched again at each call, so a changed preference reaches the next page.
Map_BOXCell::Settings Map_BOXCell::currentSettings() {
    return settingsSource() ? settingsSource()() : settingsFromDefaults(UserDefaults::standard());
}

// The frame is set first because the page's height is later taken from it. The updateStructure
// call runs this class's version, and with doUpdate_ still false cellString returns "", which
// clears the text left by the base.
Map_BOXCell::Map_BOXCell(const CellSeed& seed) : ExpressionFieldCell(seed, "Map_BOXCell") {
    setViewFrame(seed.frame);
    watchBox();
    // The base showed the box's contents; the map waits for the layout.
    updateStructure();
}

void Map_BOXCell::registerMaker() {
    // One maker serves the whole "expressionfield" kind, so it must also build the plain cell for
    // tags other than _BOX.
    CellKinds::setMaker("expressionfield", [](const CellSeed& seed) -> std::shared_ptr<CustomCell> {
        if (seed.tag == "_BOX") return std::make_shared<Map_BOXCell>(seed);
        return std::make_shared<ExpressionFieldCell>(seed);
    });
}

void Map_BOXCell::watchBox() {
    const auto box = structure();
    if (!box) return;
    std::vector<std::shared_ptr<GEDCOMObject>> watched;
    // Only the first line of each tag is watched, matching cellString, which reads only the first.
    for (const char* tag : {"_BNDS", "_STYLE"})
        if (auto first = box->firstChildWithTag(tag)) watched.push_back(first);
    // Everything of a point the page draws: its name, position, icon and
    // whether it is shown. A pane that is not rebuilt after an edit still
    // gets a page with the new value.
    for (const auto& child : box->structures()) {
        // Points hidden by _NOPOI are watched as well; otherwise showing one again would not bring
        // it back onto the page.
        if (child->gtag() != "_POI") continue;
        watched.push_back(child);
        for (const char* tag : {"_GPS", "_CODE", "_NOPOI"})
            if (auto line = child->firstChildWithTag(tag)) watched.push_back(line);
    }
    if (!watched.empty()) addWatchStructures(watched);
}

void Map_BOXCell::paneDidFinish() {
    // The flag must be set before the update, or cellString would return "" once more. Nothing in
    // this class clears it, so later calls simply rebuild the page.
    doUpdate_ = true;
    updateStructure();
}

void Map_BOXCell::updateStructure() { setText(cellString()); }

// Judges by the first character that is not blank: a template starting with a line break and then
// "<" is a page, while "No bounds have been entered" is a message. Empty or blank text is not a
// page.
bool Map_BOXCell::isPage(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text[start] == '<';
}

std::string Map_BOXCell::scriptText(const std::string& text) { return scriptString(text); }

// Applies the same filter as poisScript, so the plain drawing shows the same points as the full
// map. A box without usable points gives "[]", which is still a valid list.
std::string Map_BOXCell::poisData(const GEDCOMObject& box, const std::string& iconBase) {
    std::string data = "[";
    for (const auto& poi : box.structures()) {
        if (poi->gtag() != "_POI" || childText(*poi, "_NOPOI") == "Y") continue;
        double latitude = 0, longitude = 0;
        if (!pointPosition(*poi, latitude, longitude)) continue;
        // The size is 1 while only "[" has been written, so a comma goes in only after a point was
        // really added, however many were skipped before it.
        if (data.size() > 1) data += ", ";
        data += "{\"lat\": " + number(latitude) + ", \"lon\": " + number(longitude) +
                ", \"label\": " + jsonString(poi->contents());
        if (!iconBase.empty()) {
            std::string code = childText(*poi, "_CODE");
            if (code.empty()) code = "other";
            data += ", \"icon\": " + jsonString(iconBase + code + ".png");
        }
        data += "}";
    }
    return data + "]";
}

std::string Map_BOXCell::poisScript(const GEDCOMObject& box, int api, const std::string& iconBase, int* written) {
    std::string script;
    // Counts the points written, not those seen, and numbers their script names. With three points
    // of which the second is hidden, the indexes are 0 and 1. In the OpenLayers branch the index
    // must equal the position just pushed to, because the style is set through pois[index].
    int n = 0;
    for (const auto& poi : box.structures()) {
        if (poi->gtag() != "_POI" || childText(*poi, "_NOPOI") == "Y") continue;
        double latitude = 0, longitude = 0;
        if (!pointPosition(*poi, latitude, longitude)) continue;
        // Label and code land inside string literals of the generated script, so both are escaped
        // first; a quote in a point's name would otherwise end the literal and break the whole
        // page.
        const std::string label = scriptText(std::string(poi->contents()));
        std::string code = scriptText(childText(*poi, "_CODE"));
        const std::string index = std::to_string(n);
        if (api == 1) {
            if (code.empty()) code = "other";
            // The array is declared by the first point that is written, so a box without shown
            // points gives an empty script with neither pois nor poiLayer.
            if (n == 0) script += "\nvar pois = [];\n";
            // The projection call of OpenLayers takes longitude before latitude, the reverse of
            // LatLng in the other branch.
            script += "pois.push(new ol.Feature({\tgeometry: new ol.geom.Point(ol.proj.fromLonLat([" +
                      number(longitude) + "," + number(latitude) + "])),\n";
            script += "\tlabel: \"" + label + "\"\n}));";
            script += "pois[" + index + "].setStyle(new ol.style.Style({\n";
            script += "\timage: new ol.style.Icon({ opacity: 0.95,\n\tsrc: '" + scriptText(iconBase) + code +
                      ".png'\n\t})\n}));\n";
        } else {
            // Without a code the content option is left out and the marker keeps the library's own
            // pin. With one, the image element is written ahead of the marker, since a script
            // constant cannot be used before its declaration.
            std::string image, option;
            if (!code.empty()) {
                image = "    const poiImg" + index + " = document.createElement('img');\n    poiImg" + index +
                        ".src = \"" + scriptText(iconBase) + code + ".png\";\n";
                option = ", content: poiImg" + index;
            }
            script += "    poi" + index + " = new google.maps.LatLng(" + number(latitude) + "," +
                      number(longitude) + ");\n" + image;
            script += "    mark" + index + " = new google.maps.marker.AdvancedMarkerElement({position: poi" + index +
                      ", map: map" + option + ", title: \"" + label + "\"});\n";
        }
        ++n;
    }
    // The layer is made once, after the loop, when the array holds all its features.
    if (api == 1 && n > 0)
        script += "poiLayer = new ol.layer.Vector({source: new ol.source.Vector({features: pois})});\n";
    if (written) *written = n;
    return script;
}

std::string Map_BOXCell::cellString() const {
    const auto box = structure();
    // Before the pane is laid out the text is empty rather than a message, so nothing is reported
    // too early. The checks that follow each return text meant for display, including the
    // decoder's own error for bounds it cannot read.
    if (!box || !doUpdate_) return {};
    const auto boundsLine = box->firstChildWithTag("_BNDS");
    const std::string bounds(boundsLine ? boundsLine->contents() : std::string());
    if (bounds.empty()) return kNoBounds;
    std::string error;
    const PlaceRecord::Rect rect = PlaceRecord::boundsToRect(bounds, &error);
    if (!error.empty()) return error;
    // The style is upper-cased, so "satellite" is passed as "SATELLITE"; a missing or empty _STYLE
    // becomes "ROADMAP".
    std::string style = asciiUpper(childText(*box, "_STYLE"));
    if (style.empty()) style = "ROADMAP";

    const Settings settings = currentSettings();
    const int api = settings.mappingAPI;
    auto page = ResourceFolder::readResource(api == 0 ? "MapJavascript" : "MapJavascriptOL", "txt");
    if (!page) return kNoTemplate;
    // Every value goes in escaped for where it lands: an attribute, or a
    // JSON value of the page's script. All go in in one pass over the
    // template, so a value that holds a placeholder (a point named
    // "$PLAINMAP$") stays text and is never filled in itself.
    std::vector<std::pair<std::string_view, std::string>> marks;
    // The names are views of string literals, which live as long as the program; a name put
    // together at run time would dangle. A placeholder without an entry here stays in the page as
    // it stands.
    if (api == 0) {
        marks.emplace_back("YOUR_API_KEY", jsonString(settings.key));
    } else {
        // The style sheet is expected beside the script under the same name: ".../ol/ol.js" gives
        // ".../ol/ol.css". An address with another ending is left unchanged.
        std::string sheet = settings.openLayers;
        if (sheet.ends_with(".js")) sheet.replace(sheet.size() - 3, 3, ".css");
        marks.emplace_back("$OLSTYLESHEET$", escapeHTML(sheet));
        marks.emplace_back("$OPENLAYERS$", escapeHTML(settings.openLayers));
    }
    // The page is kept 20 units lower than the cell and cut to a whole number: a frame 300.7 high
    // gives 280.
    const double height = std::trunc(viewFrame().height - 20);
    marks.emplace_back("$HEIGHT$", std::to_string(static_cast<long long>(height)));
    // The rectangle's origin is its south-west corner, so north and east are sums: y 54 with
    // height 0.5 gives south 54 and north 54.5.
    marks.emplace_back("$SOUTH$", number(rect.y));
    marks.emplace_back("$NORTH$", number(rect.y + rect.height));
    marks.emplace_back("$WEST$", number(rect.x));
    marks.emplace_back("$EAST$", number(rect.x + rect.width));
    marks.emplace_back("$STYLE$", jsonString(style));
    // Both alphas are filled by translateColor, so each opacity entry must follow its colour
    // entry; the other way round it would pass on the starting 1. Two decimals are needed because
    // the default fill opacity is 0.08, which one decimal would turn into 0.1.
    double strokeAlpha = 1, fillAlpha = 1;
    const bool rgba = api != 0;
    marks.emplace_back("$SCOLOR$", jsonString(RelationshipChart::translateColor(settings.stroke, &strokeAlpha, rgba)));
    if (api == 0) marks.emplace_back("$SOPAC$", number(strokeAlpha, 2));
    marks.emplace_back("$FCOLOR$", jsonString(RelationshipChart::translateColor(settings.fill, &fillAlpha, rgba)));
    if (api == 0) marks.emplace_back("$FOPAC$", number(fillAlpha, 2));
    int written = 0;
    // This must come before the $POISL$ entry, which depends on the count stored in written.
    marks.emplace_back("$POIS$", poisScript(*box, api, settings.iconBase, &written));
    // The value brings its own leading comma so that it can extend a list, and is empty without
    // points because poiLayer is then never created.
    if (api != 0) marks.emplace_back("$POISL$", written > 0 ? ", poiLayer" : "");
    marks.emplace_back("$POIDATA$", poisData(*box, settings.iconBase));
    marks.emplace_back("$PLAINMAP$", kPlainMapScript);
    return fillTemplate(*page, marks);
}

}  // namespace kl
