// Copying a place from the place-data service: what is downloaded for a
// country and for a place, and what is written into the place record.
#include <gtest/gtest.h>

#include "document/StoreTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "model/PlaceRecord.h"
#include "places/PlaceDataFake.h"
#include "places/PlaceImport.h"

namespace kl {
namespace {

// Four facts that meet different rules. Population is complete, Area belongs to the parent level,
// Motto has no value, and Fairs has a _DIST but no note to hang it on. Population and Fairs alone
// reach the record. The second entry of URL_dict repeats the Wikipedia address, which must be
// written once.
const std::string kLyonDetails = R"({"comment": "On two rivers",
  "event_dict": {"0": {"level_of_origin": "local", "property_type": "Population", "DATE": "1990", "_VALUE": "415000",
                       "_PNOTE": "Census", "_DIST": "OWNER"},
                 "1": {"level_of_origin": "parent", "property_type": "Area", "_VALUE": "47"},
                 "2": {"level_of_origin": "local", "property_type": "Motto", "_DIST": "family"},
                 "3": {"level_of_origin": "local", "property_type": "Fairs", "_VALUE": "two", "_DIST": "Owner"}},
  "wikipedia_URL": "https://wiki.example/Lyon",
  "URL_dict": {"0": {"URL": "https://lyon.example/", "URL_type": "Town"}, "1": {"URL": "https://wiki.example/Lyon"}}})";
// Two corners, south-west and north-east. The first has seven decimals, so the written box shows
// the cut to six.
const std::string kLyonBox =
    R"({"level2": {"sw_bb_lat": "45.7073666", "sw_bb_lon": "4.7718134", "ne_bb_lat": "45.808", "ne_bb_lon": "4.898"}})";
// The first point has an address, the second has neither address nor name, and the third has no
// coordinates. The third is still counted after the download but is not written into a record.
const std::string kLyonPoints = R"({"0": {"POI_lat": "45.76", "POI_lon": "4.8271234567", "point_name": "Old Bridge",
  "URL_descriptive": "https://bridge.example/", "feature_code": "BDG"},
  "1": {"POI_lat": "45.75", "POI_lon": "4.82", "public_comments": "Closed on Sundays"},
  "2": {"point_name": "Nowhere"}})";

class PlaceImporting : public ::testing::Test, public test::StoreFixture {
protected:
    // The store starts with a bare header, so places and notes found later come from the import.
    // Replies are keyed by the request without its base address, with the ô of Rhône
    // percent-encoded as its two UTF-8 bytes, C3 B4. A request without a reply fails with Not
    // Found.
    void SetUp() override {
        read("0 HEAD\n1 CHAR UTF-8\n0 TRLR\n");
        service.replies = {{"fetchLevel2Details.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon", kLyonDetails},
                           {"fetchLevel2MapInfo.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon", kLyonBox},
                           {"fetchLevel2POIs.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon&bb_factor=0.0", kLyonPoints}};
    }
    PlaceImport::Download download(const std::vector<std::string>& levels) {
        // Set again on each call, so a test that cleared the flag can still download afterwards.
        continueThread = true;
        auto got = PlaceImport::collectData(test::FakePlaceService::kBase, levels, continueThread);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The empty Download below keeps the caller going.
        EXPECT_TRUE(got);
        return got ? *got : PlaceImport::Download{};
    }
    // Downloads Lyon afresh and packs it as the user's choice. The two flags select the points
    // with an address and those without one, independently of each other.
    PlaceImport::Choice lyon(bool withURL, bool withoutURL) {
        const auto got = download({"FR", "Rhône", "Lyon"});
        return {got.details, got.mapInfo, got.pois, "Lyon, Rhône, France", withURL, withoutURL};
    }
    // The record's lines without its creation and change dates.
    static std::string lines(const GEDCOMRecord& record) {
        std::string text = record.gedcomString(), kept;
        bool skipping = false;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t end = text.find('\n', from);
            // The piece keeps its newline, so kept lines can be joined unchanged. A last line
            // without a newline is taken to the end of the text.
            const std::string line = text.substr(from, end == std::string::npos ? end : end - from + 1);
            from = end == std::string::npos ? text.size() : end + 1;
            // The decision is made at level 0 and 1 lines and holds for the deeper lines below
            // them. After 1 CHAN, a 2 DATE line is dropped too, and the next level 1 line decides
            // anew. REFN lines go the same way.
            if (line[0] <= '1') skipping = line.rfind("1 CHAN", 0) == 0 || line.rfind("1 REFN", 0) == 0;
            if (!skipping) kept += line;
        }
        return kept;
    }

    test::FakePlaceService service;
    // Passed to collectData with each download; false means the download is cancelled.
    std::atomic<bool> continueThread{true};
};

TEST_F(PlaceImporting, ACountryAsksForItsDetailsAndBoxOnly) {
    // Replaces the whole reply table, so a request for points would fail and show up as an error.
    // The empty country box is accepted as an answer.
    service.replies = {{"fetchCountryDetails.py?country=FR", R"({"comment": "x"})"},
                       {"fetchCountryMapInfo.py?country=FR", R"({"country": {}})"}};
    const auto got = download({"FR"});
    EXPECT_EQ(service.asked, (std::vector<std::string>{"fetchCountryDetails.py?country=FR",
                                                       "fetchCountryMapInfo.py?country=FR"}));
    EXPECT_FALSE(got.error);
    EXPECT_EQ(got.poisWithURL + got.poisWithoutURL, 0);
}

TEST_F(PlaceImporting, APlaceCountsItsPointsWithAndWithoutAnAddress) {
    const auto got = download({"FR", "Rhône", "Lyon"});
    EXPECT_EQ(service.asked.size(), 3u);
    EXPECT_EQ(got.poisWithURL, 1);
    // Two, because the point without coordinates is counted here as well.
    EXPECT_EQ(got.poisWithoutURL, 2);
}

TEST_F(PlaceImporting, AFailedRequestEndsTheDownloadWithItsError) {
    // Leaves the details and points replies in place, so the failure falls on the second of three
    // requests.
    service.replies.erase("fetchLevel2MapInfo.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon");
    auto got = download({"FR", "Rhône", "Lyon"});
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->description, "Not Found");
    EXPECT_EQ(service.asked.size(), 2u) << "no points are asked for after the failure";

    // The map reply is still missing, but the details are asked for first, so this text, which is
    // not JSON, is what ends the download.
    service.replies["fetchLevel2Details.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon"] = "Service down";
    got = download({"FR", "Rhône", "Lyon"});
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->domain, "HTTP Request Process");

    // Calls collectData directly, because download would set the flag back to true and expect a
    // result.
    continueThread = false;
    EXPECT_FALSE(PlaceImport::collectData(test::FakePlaceService::kBase, {"FR"}, continueThread))
        << "a cancelled download reports nothing";
}

TEST_F(PlaceImporting, ANewPlaceGetsNoteFactsLinksBoxAndTheChosenPoints) {
    // Takes the point with an address and leaves out the others.
    auto record = PlaceImport::copyPlaceNow(model, lyon(true, false));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(model.placeForName("Lyon, Rhône, France"), record);
    const std::string id = record->grecordID();
    const auto note = record->firstChildWithTag("NOTE");
    ASSERT_NE(note, nullptr);
    // The comment goes into a NOTE record of its own. The place's NOTE line holds that record's
    // ID, so the text is looked up through it.
    EXPECT_NE(lines(*model.recordWithID(note->contents())).find("On two rivers"), std::string::npos);
    // Coordinates are cut and not rounded: 45.7073666 becomes 45.707366. The fact's _DIST moves
    // below its _PNOTE and OWNER is written as Owner. The Wikipedia link comes first, with a label
    // of its own.
    EXPECT_EQ(lines(*record), "0 " + id + " _PLC\n1 _PLACE Lyon, Rhône, France\n1 NOTE " + std::string(note->contents()) +
                                  "\n1 _PFACT Population\n2 DATE 1990\n2 _VALUE 415000\n2 _PNOTE Census\n3 _DIST Owner\n"
                                  "1 _PFACT Fairs\n2 _VALUE two\n"
                                  "1 _URL https://wiki.example/Lyon\n2 _LABEL Wikipedia\n"
                                  "1 _URL https://lyon.example/\n2 _LABEL Town\n"
                                  "1 _BOX Lyon\n2 _BNDS (45.707366, 4.771813), (45.808, 4.898)\n"
                                  "2 _POI Old Bridge\n3 _GPS (45.76, 4.827123)\n3 _URL https://bridge.example/\n"
                                  "3 _CODE BDG\n");
}

TEST_F(PlaceImporting, ImportingAgainAddsOnlyWhatIsNewButThePointsAgain) {
    // The opposite choice: points without an address. Of the two, the one with coordinates is
    // written.
    auto first = PlaceImport::copyPlaceNow(model, lyon(false, true));
    const std::string once = lines(*first);
    // A point without a name gets the text POI Name, and its public comment becomes a _PNOTE.
    EXPECT_NE(once.find("2 _POI POI Name\n3 _GPS (45.75, 4.82)\n3 _PNOTE Closed on Sundays\n"), std::string::npos)
        << once;
    EXPECT_EQ(once.find("Old Bridge"), std::string::npos) << "the point with an address was not chosen";
    const std::size_t notes = countOf("NOTE");

    auto second = PlaceImport::copyPlaceNow(model, lyon(false, true));
    // The same object comes back, so the second import found the place by its name instead of
    // making another.
    EXPECT_EQ(second, first);
    EXPECT_EQ(countOf("NOTE"), notes) << "the same comment is linked already";
    const std::string twice = lines(*second);
    // The first text must be an exact prefix of the second. That works because the box is the
    // record's last structure, so points added to it land at the very end.
    EXPECT_EQ(twice.substr(0, once.size()), once);
    EXPECT_EQ(twice.substr(once.size()), "2 _POI POI Name\n3 _GPS (45.75, 4.82)\n3 _PNOTE Closed on Sundays\n")
        << "same facts, links and box; the points again in the same box";

    // Other bounds make a second box, which takes the points.
    auto moved = lyon(false, true);
    // Nothing but the bounds differ from the earlier imports, so a new box can come from them
    // alone.
    moved.mapInfo = *MyHTTPRequest::stringToDictionary(
        R"({"level2": {"sw_bb_lat": "1", "sw_bb_lon": "2", "ne_bb_lat": "3", "ne_bb_lon": "4"}})", false, nullptr)
                        ->dictionary();
    PlaceImport::copyPlaceNow(model, moved);
    EXPECT_TRUE(lines(*first).ends_with("1 _BOX Lyon\n2 _BNDS (1, 2), (3, 4)\n2 _POI POI Name\n3 _GPS (45.75, 4.82)\n"
                                        "3 _PNOTE Closed on Sundays\n"))
        << lines(*first);
}

TEST_F(PlaceImporting, AnExistingFactWithTheSameDateAndValueIsNotAddedAgain) {
    // Population matches the service's fact in date and value. Fairs has the same name but the
    // value three where the service says two, so both must stand side by side.
    read("0 HEAD\n1 CHAR UTF-8\n0 @P1@ _PLC\n1 _PLACE Lyon, Rhône, France\n"
         "1 _PFACT Population\n2 DATE 1990\n2 _VALUE 415000\n1 _PFACT Fairs\n2 _VALUE three\n0 TRLR\n");
    auto choice = lyon(false, false);
    // Without map information there is no box to hold points, and both point flags are off as
    // well.
    choice.mapInfo.clear();
    auto record = PlaceImport::copyPlaceNow(model, choice);
    EXPECT_EQ(record->grecordID(), "@P1@");
    const std::string text = lines(*record);
    // The inner search finds the first Population fact, and the outer one starts one character
    // later, so a hit would be a second copy.
    EXPECT_EQ(text.find("1 _PFACT Population", text.find("1 _PFACT Population") + 1), std::string::npos) << text;
    EXPECT_NE(text.find("1 _PFACT Fairs\n2 _VALUE two\n"), std::string::npos) << "another value is another fact";
    EXPECT_EQ(text.find("_BOX"), std::string::npos) << "no box without map information";
}

TEST_F(PlaceImporting, TheWholeCopyUndoesAsOneStep) {
    const std::string before = lines(*model.recordWithID("HEAD", ""));
    // The copy creates a place and a note record and fills them in many edits. The group must be
    // closed before undo, which then takes them back together.
    document.undo.beginUndoGrouping();
    auto record = PlaceImport::copyPlaceNow(model, lyon(true, true));
    document.undo.endUndoGrouping();
    ASSERT_NE(record, nullptr);
    document.undo.undo();
    EXPECT_EQ(model.placeForName("Lyon, Rhône, France"), nullptr);
    EXPECT_EQ(countOf("NOTE"), 0u);
    document.undo.redo();
    auto again = model.placeForName("Lyon, Rhône, France");
    ASSERT_NE(again, nullptr);
    // This line sits three levels down, below a point in the box, so finding it shows that redo
    // restores the nested lines and not just the place.
    EXPECT_NE(lines(*again).find("3 _CODE BDG"), std::string::npos);
}

TEST(PlaceImportText, CoordinatesAreCutSixDigitsAfterTheStop) {
    // Rounding would turn 45.7073666 into 45.707367, so the first row proves the cut. Text without
    // a stop stays whole. With two stops, six characters are counted from the first one, so
    // 1.2.34567890 keeps 2.3456 after it.
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"45.7073666", "45.707366"}, {"-4.1234567891", "-4.123456"}, {"45.123456", "45.123456"},
             {"45", "45"}, {"1.2.34567890", "1.2.3456"}})
        EXPECT_EQ(PlaceImport::truncateLatLon(in), out) << in;
}

}  // namespace
}  // namespace kl
