// The map cell: the messages it shows instead of a map, the page it fills
// for each map interface, its points of interest, and redrawing when the
// box is edited.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "app/MapSettings.h"
#include "cells/CellKinds.h"
#include "charts/ReportController.h"
#include "foundation/GermanLocale.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "charts/ReportsTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "places/Map_BOXCell.h"

namespace kl {
namespace {

using test::ReportFixture;

// Each test reads a small family file through cellFor, which keeps the _BOX structure in boxLine
// and returns a cell whose pane has finished. A test then looks at cell->text(), changes the box,
// or passes boxLine to poisScript. The cell gets its settings through the source installed in
// SetUp, so a test that wants the other map interface sets settings.mappingAPI before it calls
// cellFor.
class MapCell : public ::testing::Test, public ReportFixture {
protected:
    void SetUp() override {
        Map_BOXCell::registerMaker();
        // The lambda copies the fixture's settings at the time it is called, so a change a test
        // makes after SetUp still reaches the cells it builds later.
        Map_BOXCell::setSettingsSource([this] { return settings; });
        settings.key = "KEY-123";
        settings.openLayers = "file:///opt/ol/ol.js";
        settings.iconBase = "https://icons.example/";
    }
    void TearDown() override {
        // The source holds a pointer to this fixture, which is destroyed after the test. Left
        // installed, it would read freed memory when a later test builds a map cell.
        Map_BOXCell::setSettingsSource(nullptr);
        CellKinds::setMaker("expressionfield", nullptr);
    }
    // The map cell of the first _BOX of place @P1@, laid out.
    std::shared_ptr<Map_BOXCell> cellFor(const std::string& box) {
        // The fixed lines end at level 1, so the caller's text must begin at level 2 and end each
        // line with a newline. An empty text leaves a _BOX without bounds.
        read("0 @P1@ _PLC\n1 _PLACE Radavizu\n1 _BOX Radavizu\n" + box);
        boxLine = record("@P1@")->firstChildWithTag("_BOX");
        auto cell = std::dynamic_pointer_cast<Map_BOXCell>(CellKinds::make(seed(boxLine, "_BOX")));
        // An ASSERT cannot be used in a function that returns a value, so a wrong cell kind is
        // only recorded here and a null pointer goes back to the test.
        EXPECT_NE(cell, nullptr);
        // The page is not built before this call, so without it the tests would see an empty text.
        if (cell) cell->paneDidFinish();
        return cell;
    }
    static CellSeed seed(const std::shared_ptr<GEDCOMObject>& structure, const std::string& tag) {
        // The hosted page made from this frame is expected to say "height: 200px", so a change to
        // 220.7 can break that test.
        return CellSeed{"expressionfield", structure, tag, 1, "", {0, 0, 400, 220.7}, nullptr, "_PLC"};
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    Map_BOXCell::Settings settings;
    StructureRef boxLine;
};

// The seed names the same "expressionfield" kind that map cells use, with the map maker
// registered. The kind alone therefore does not decide: a NOTE must still come out as the ordinary
// cell.
TEST_F(MapCell, OnlyBoxFramesMakeMapCells) {
    read("0 @I1@ INDI\n1 NOTE x\n");
    auto note = record("@I1@")->firstChildWithTag("NOTE");
    const auto cell = CellKinds::make(seed(note, "NOTE"));
    EXPECT_EQ(cell->className(), "ExpressionFieldCell");
    EXPECT_EQ(std::dynamic_pointer_cast<Map_BOXCell>(cell), nullptr);
}

TEST_F(MapCell, ShowsAMessageInsteadOfAMapWhenTheBoxCannotBeDrawn) {
    auto cell = cellFor("");
    EXPECT_EQ(cell->text(), Map_BOXCell::kNoBounds);
    EXPECT_FALSE(Map_BOXCell::isPage(cell->text()));

    // Latitudes end at 90, so 95 and 96 cannot be drawn although both longitudes are fine. The
    // wording of the message is left open: it must only be non-empty and not a page.
    cell = cellFor("2 _BNDS (95, 18.41), (96, 18.49)\n");
    EXPECT_FALSE(cell->text().empty());
    EXPECT_FALSE(Map_BOXCell::isPage(cell->text())) << cell->text();

    // The resource folder is shared by the whole program. It is put back right after the cell is
    // built, before the check, so that later tests find the real page templates again.
    const auto saved = ResourceFolder::folder();
    ResourceFolder::setFolder(std::filesystem::temp_directory_path() / "no-such-kinlore-resources");
    cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n");
    ResourceFolder::setFolder(saved);
    EXPECT_EQ(cell->text(), Map_BOXCell::kNoTemplate);
}

// The cell is constructed directly because cellFor would already have called paneDidFinish, and
// the empty state before that call could not be seen.
TEST_F(MapCell, WaitsForThePaneBeforeBuildingThePage) {
    read("0 @P1@ _PLC\n1 _BOX B\n2 _BNDS (54.1, 18.41), (54.14, 18.49)\n");
    Map_BOXCell cell(seed(record("@P1@")->firstChildWithTag("_BOX"), "_BOX"));
    EXPECT_EQ(cell.cellString(), "");
    cell.paneDidFinish();
    EXPECT_TRUE(Map_BOXCell::isPage(cell.text()));
}

TEST_F(MapCell, HostedServicePageCarriesBoundsKeyStyleAndColours) {
    // Bounds are written latitude first, with the south-west corner before the north-east one:
    // (54.1, 18.41) gives south and west, (54.14, 18.49) gives north and east. The style is
    // expected in capitals whatever its case in the file.
    auto cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n2 _STYLE satellite\n");
    const std::string& page = cell->text();
    for (const char* part : {"mapKey = \"KEY-123\"", "height: 200px", "north: 54.140000", "south: 54.100000",
                             "east: 18.490000", "west: 18.410000", "style: \"SATELLITE\"", "stroke: \"#FF0000\"",
                             "strokeOpacity: 0.80", "fillOpacity: 0.08"})
        EXPECT_TRUE(has(page, part)) << part << "\n" << page;
    // These are marks of the template. One left in the page would mean that its value was never
    // filled in.
    for (const char* mark : {"YOUR_API_KEY", "$HEIGHT$", "$POIS$", "$STYLE$", "$SOPAC$"})
        EXPECT_FALSE(has(page, mark)) << mark;
}

// This interface puts colour and opacity into one rgba value with three decimals, where the hosted
// page has a separate opacity with two. The box has no _STYLE line, so ROADMAP must come from the
// cell itself.
TEST_F(MapCell, OpenLayersPageUsesRgbaColoursAndTheDefaultStyle) {
    settings.mappingAPI = 1;
    auto cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n");
    const std::string& page = cell->text();
    EXPECT_TRUE(has(page, "<script src=\"file:///opt/ol/ol.js\">")) << page;
    EXPECT_TRUE(has(page, "style: \"ROADMAP\"")) << page;
    EXPECT_TRUE(has(page, "rgba(255,0,0,0.800)")) << page;
    // Without points the script never creates poiLayer, so naming it in the list of layers would
    // stop the script with an undefined variable.
    EXPECT_TRUE(has(page, "layers: [tiles, boxLayer]")) << "no points, no point layer";
    EXPECT_FALSE(has(page, "pois")) << page;
}

// The program runs in the user's locale: a decimal comma in the page's
// script ("north: 54,140000") is a syntax error and leaves the map blank.
TEST_F(MapCell, PagesWriteNumbersWithAPointInEveryLocale) {
    const locale_t german = test::GermanLocale::get();
    if (!german) GTEST_SKIP() << "no locale with a decimal comma here";
    // The scope lasts to the end of the test, so the pages of both interfaces are built while the
    // decimal comma is in force.
    test::ThreadLocaleScope inGerman(german);
    for (int api : {0, 1}) {
        SCOPED_TRACE(api);
        settings.mappingAPI = api;
        auto cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n2 _POI Mill\n3 _GPS (54.12, 18.45)\n");
        const std::string& page = cell->text();
        EXPECT_TRUE(has(page, "north: 54.140000")) << page;
        EXPECT_TRUE(has(page, api == 0 ? "strokeOpacity: 0.80" : "rgba(255,0,0,0.800)")) << page;
        // The two libraries take coordinates in opposite order. The point (54.12, 18.45) is
        // written latitude first for LatLng but longitude first for fromLonLat; swapped, it would
        // land in another part of the world.
        EXPECT_TRUE(has(page, api == 0 ? "LatLng(54.120000,18.450000)" : "fromLonLat([18.450000,54.120000])")) << page;
        // "54,1" would begin any of the latitudes 54.10, 54.12 and 54.14 if one were written with
        // a comma. The comma between two coordinates cannot match, since six decimals stand before
        // it.
        EXPECT_FALSE(has(page, "54,1")) << page;
    }
}

// A named point with a code, a hidden one, one without a position, one
// whose position does not read, and one without a code.
constexpr const char* kPoints =
    "2 _BNDS (54.1, 18.41), (54.14, 18.49)\n"
    "2 _POI The \"Old\" Mill\n3 _GPS (54.12, 18.45)\n3 _CODE MILL\n"
    "2 _POI Hidden\n3 _GPS (54.11, 18.44)\n3 _NOPOI Y\n"
    "2 _POI Nowhere\n"
    "2 _POI Astray\n3 _GPS (95, 18.44)\n"
    "2 _POI Chapel\n3 _GPS 54.13, 18.47\n";

// Of the five points, Hidden is dropped for its _NOPOI line, Nowhere for having no _GPS and Astray
// for latitude 95. Mill and Chapel become 0 and 1, without gaps for those left out. Chapel also
// shows that a position reads without its brackets.
TEST_F(MapCell, HostedServicePointsAreNumberedOverTheShownOnes) {
    auto cell = cellFor(kPoints);
    int written = 0;
    // Only a point with a code gets an image element and a content entry; Chapel has none, so its
    // marker carries just position and title. The count of points written comes back through the
    // last argument.
    EXPECT_EQ(Map_BOXCell::poisScript(*boxLine, 0, settings.iconBase, &written),
              "    poi0 = new google.maps.LatLng(54.120000,18.450000);\n"
              "    const poiImg0 = document.createElement('img');\n"
              "    poiImg0.src = \"https://icons.example/MILL.png\";\n"
              "    mark0 = new google.maps.marker.AdvancedMarkerElement({position: poi0, map: map, content: poiImg0, "
              "title: \"The \\\"Old\\\" Mill\"});\n"
              "    poi1 = new google.maps.LatLng(54.130000,18.470000);\n"
              "    mark1 = new google.maps.marker.AdvancedMarkerElement({position: poi1, map: map, title: \"Chapel\"});\n");
    EXPECT_EQ(written, 2);
    EXPECT_TRUE(has(cell->text(), "mark1 = new google")) << cell->text();
}

TEST_F(MapCell, OpenLayersPointsWithoutACodeUseTheOtherIcon) {
    settings.mappingAPI = 1;
    auto cell = cellFor(kPoints);
    // The count is optional: a null pointer is passed when the caller does not need it.
    const std::string script = Map_BOXCell::poisScript(*boxLine, 1, settings.iconBase, nullptr);
    // The array has to be declared before the first push, and the layer checked below is made
    // last, once the array holds its points.
    EXPECT_TRUE(script.starts_with("\nvar pois = [];\npois.push(new ol.Feature({\tgeometry: new "
                                   "ol.geom.Point(ol.proj.fromLonLat([18.450000,54.120000])),\n"))
        << script;
    // Chapel, the second point shown, has no code and gets other.png here, whereas the hosted page
    // gives such a point no picture at all.
    EXPECT_TRUE(has(script, "pois[1].setStyle(new ol.style.Style({\n\timage: new ol.style.Icon({ opacity: 0.95,\n"
                            "\tsrc: 'https://icons.example/other.png'\n\t})\n}));\n"))
        << script;
    EXPECT_FALSE(has(script, "pois[2]"));
    EXPECT_TRUE(script.ends_with("poiLayer = new ol.layer.Vector({source: new ol.source.Vector({features: pois})});\n"));
    EXPECT_TRUE(has(cell->text(), "layers: [tiles, boxLayer, poiLayer]")) << cell->text();
}

TEST(MapCellText, NamesCannotBreakOutOfTheScript) {
    struct Case {
        const char* name;
        const char* safe;
    };
    for (const Case& c : {Case{"Mill \"A\"", "Mill \\\"A\\\""}, Case{"C:\\users", "C:\\\\users"},
                          Case{"St. Ann's", "St. Ann\\'s"}, Case{"two\nlines", "two\\nlines"},
                          Case{"</script><b>", "\\u003c/script\\u003e\\u003cb\\u003e"}})
        EXPECT_EQ(Map_BOXCell::scriptText(c.name), c.safe) << c.name;
}

// A style or point name from a file that tries to end the attribute, the
// string or the script element goes in as data only.
TEST_F(MapCell, HostileStylesAndNamesStayData) {
    for (int api : {0, 1}) {
        settings.mappingAPI = api;
        auto cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n"
                            "2 _STYLE X\" autofocus onfocus=\"fetch('file:///etc/hostname')\n"
                            "2 _POI </script><script>alert(1)</script>\n3 _GPS (54.12, 18.45)\n"
                            "3 _CODE x'+alert(2)+'\n");
        const std::string& page = cell->text();
        EXPECT_FALSE(has(page, "autofocus onfocus")) << page;
        EXPECT_TRUE(has(page, "style: \"X\\\" AUTOFOCUS ONFOCUS=\\\"FETCH(\\u0027FILE:///ETC/HOSTNAME\\u0027)\",")) << page;
        EXPECT_FALSE(has(page, "<script>alert")) << page;
        // The point's code becomes part of the icon's address inside a quoted string, so an
        // apostrophe in it must not close that string.
        EXPECT_FALSE(has(page, "x'+alert")) << page;
        EXPECT_TRUE(has(page, "\"label\": \"\\u003c/script\\u003e")) << page;
    }
}

// A style or a point name that reads like a placeholder of the page stays
// text: the page still has its one plain map script and its points.
TEST_F(MapCell, StylesAndNamesThatLookLikePlaceholdersStayText) {
    // Counts matches that do not overlap by stepping past each one. The part must not be empty, or
    // the search would find the same place for ever.
    const auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    };
    for (int api : {0, 1}) {
        SCOPED_TRACE(api);
        settings.mappingAPI = api;
        auto cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n2 _STYLE $PLAINMAP$\n"
                            "2 _POI $POIDATA$\n3 _GPS (54.12, 18.45)\n2 _POI $STYLE$ $POIS$\n3 _GPS (54.13, 18.47)\n");
        const std::string& page = cell->text();
        EXPECT_TRUE(has(page, "style: \"$PLAINMAP$\",")) << page;
        EXPECT_TRUE(has(page, "\"label\": \"$POIDATA$\"")) << page;
        EXPECT_TRUE(has(page, "\"label\": \"$STYLE$ $POIS$\"")) << page;
        // If text already filled in were searched for marks again, the style $PLAINMAP$ would pull
        // in the script a second time and the count would be 2.
        EXPECT_EQ(count(page, "function drawPlainMap("), 1) << page;
        EXPECT_EQ(count(page, "$PLAINMAP$"), 1) << "only the style's";
    }
}

TEST_F(MapCell, EditingTheBoxRedrawsTheMap) {
    auto cell = cellFor("2 _BNDS (54.1, 18.41), (54.14, 18.49)\n");
    auto bounds = boxLine->firstChildWithTag("_BNDS");
    // The cell is not told of the edit by the test. Changing the structure alone must be enough to
    // make text() answer a new page.
    bounds->setContents("(50.5, 10.25), (51, 11)");
    EXPECT_TRUE(has(cell->text(), "north: 51.000000")) << cell->text();
    // An edit can also make a good box bad. The old map must then give way to a message, not stay
    // on show with outdated bounds.
    bounds->setContents("(95, 10.25), (96, 11)");
    EXPECT_FALSE(Map_BOXCell::isPage(cell->text())) << "an error in the bounds shows instead of the map";
    EXPECT_FALSE(cell->text().empty());
}

// ---- the program's settings and the shipped icons

namespace fs = std::filesystem;

// The width and height a PNG file's header gives; 0, 0 when it is none.
std::pair<int, int> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 24 bytes are the 8-byte signature, the chunk's length and type, and the width and height
    // of 4 bytes each. The size is tested first, so a missing or short file gives 0, 0 and
    // number() never reads past the end.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto number = [&](std::size_t at) {
        int value = 0;
        // PNG stores its numbers with the highest byte first, so 0, 0, 0, 24 gives 24. The cast
        // keeps bytes from 128 up from counting as negative where char is signed.
        for (std::size_t i = 0; i < 4; ++i) value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {number(16), number(20)};
}

TEST(MapCellSettings, IconsLieInTheResourcesAndTheLibraryIsTheMapSettingsOnceRead) {
    // The process id keeps test programs running at the same time out of each other's folders.
    const fs::path home = fs::temp_directory_path() / ("kl-map-settings-" + std::to_string(::getpid()));
    fs::create_directories(home / "resources");
    // The bundled library is looked for in an ol folder beside the resource folder, not inside it.
    fs::create_directories(home / "ol");
    std::ofstream(home / "ol" / "ol.js") << "// library\n";
    const fs::path saved = ResourceFolder::folder();
    ResourceFolder::setFolder(home / "resources");
    UserDefaults defaults("Kinlore II", home / "config");

    Map_BOXCell::Settings settings = Map_BOXCell::settingsFromDefaults(defaults);
    // The closing slash matters because an icon's file name is appended directly to this base.
    EXPECT_EQ(settings.iconBase, ReportController::fileAddress((home / "resources" / "MapIcons").string()) + "/");
    // The map settings are shared by the whole program, so this test depends on no earlier one
    // having read them. Otherwise the bundled address could not be observed.
    ASSERT_FALSE(MapSettings::shared().readMap()) << "nothing in this program reads the version list first";
    EXPECT_EQ(settings.openLayers, ReportController::fileAddress((home / "ol" / "ol.js").string()))
        << "before the map settings are read, the bundled copy";

    // The function passed in supplies the version list, so no network is needed. The result is
    // checked on the next lines, so the reading must be complete when the call returns.
    MapSettings::shared().readMapInfoThread([] {
        return std::optional<Dictionary>(Dictionary{{"OpenLayers", Value("https://maps.example/ol/ol.js")},
                                                    {"CurrentKey", Value(MapSettings::kBuiltInKey)}});
    });
    settings = Map_BOXCell::settingsFromDefaults(defaults);
    EXPECT_EQ(settings.openLayers, "https://maps.example/ol/ol.js");

    ResourceFolder::setFolder(saved);
    fs::remove_all(home);
}

TEST(MapCellSettings, EveryShippedIconIsAPictureAndPointsWithoutACodeHaveOne) {
    const fs::path icons = fs::path(KL_SOURCE_DIR) / "resources" / Map_BOXCell::kIconFolder;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(icons)) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        // pngSize answers 0, 0 for anything that is not a PNG, so this one comparison checks both
        // the format and the size.
        EXPECT_EQ(pngSize(entry.path()), (std::pair<int, int>{24, 24})) << entry.path();
        ++count;
    }
    // With an empty folder the loop would check nothing and the test would pass; this lower limit
    // rules that out.
    EXPECT_GT(count, 100u);
    // The codes the place-data service gives most, and the stand-in.
    for (const char* code : {"other", "BDG", "CH", "CSTL", "CMTY", "PPL", "PPLC", "ADM1", "LK", "STM", "MT", "PRK",
                             "MILL", "SCH", "RSTN", "MNMT", "HSTS"})
        EXPECT_TRUE(fs::exists(icons / (std::string(code) + ".png"))) << code;
}

}  // namespace
}  // namespace kl
