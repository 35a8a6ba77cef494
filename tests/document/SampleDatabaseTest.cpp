// The sample database that ships in the System library: it reads without a
// damaged line, its links resolve both ways, its dates are valid in every
// calendar they use and its places and multimedia file are there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "StoreTestSupport.h"
#include "dates/DateBridge.h"
#include "foundation/PropertyList.h"
#include "document/GEDCOMModel.h"
#include "document/PlaceIndex.h"
#include "document/RecordsIndices.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Built from the source directory set at compile time, so the result doesn't depend on where the
// tests are started. The package is a folder: the GEDCOM text lies inside it, the multimedia file
// is looked up from its parent.
fs::path samplePackage() {
    return fs::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Radavizu/Brennow.gedpkg";
}

// The length test comes first because front and back may not be called on empty text, and it also
// rules out "@" and "@@". A date such as "@#DJULIAN@ 1 JAN 1700" starts with the sign but doesn't
// end with it, so it isn't taken for a link.
bool isLink(const std::string& text) { return text.size() > 2 && text.front() == '@' && text.back() == '@'; }

class SampleDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading is not an edit, so undo registration is off while the file is read and on again
        // afterwards.
        store.document.undo.disableUndoRegistration();
        store.model.setGedcomFromFile((samplePackage() / "Brennow.ged").string());
        store.document.undo.enableUndoRegistration();
    }

    // Every structure of every record, depth first.
    void eachStructure(const std::function<void(const GEDCOMRecord&, const GEDCOMObject&)>& visit) const {
        // Held in a std::function because a lambda can't call itself by name. Each child is
        // visited before its own children, with the record it belongs to passed along unchanged
        // for the failure messages.
        std::function<void(const GEDCOMRecord&, const GEDCOMObject&)> walk = [&](const GEDCOMRecord& record,
                                                                                  const GEDCOMObject& node) {
            for (const auto& child : node.structures()) {
                visit(record, *child);
                walk(record, *child);
            }
        };
        // The record serves as the first node, so the visit starts with the lines beneath it; the
        // level 0 line itself is not passed to the visitor.
        for (const auto& list : store.model.recordsIndex().lists())
            for (const auto& record : list->order()) walk(*record, *record);
    }

    test::StoreFixture store;
};

TEST_F(SampleDatabase, HoldsEveryRecordKindUndamaged) {
    const std::map<std::string, std::size_t> expected{
        {"INDI", 41}, {"FAM", 13}, {"SOUR", 5}, {"REPO", 3}, {"NOTE", 6}, {"OBJE", 1},
        {"SUBM", 1},  {"_LOG", 1}, {"_PLC", 7}, {"_BOK", 1}, {"HEAD", 1}};
    for (const auto& [type, count] : expected) EXPECT_EQ(store.countOf(type), count) << type;
    EXPECT_EQ(store.countOf(RecordsIndices::kCorrupted), 0u);
    for (const auto& list : store.model.recordsIndex().lists())
        for (const auto& record : list->order()) EXPECT_EQ(record->corrupt(), 0u) << record->grecordID();
    // Damage is kept per line as well as per record, so the lines are checked separately from the
    // records above.
    eachStructure([](const GEDCOMRecord& record, const GEDCOMObject& node) {
        EXPECT_EQ(node.corrupt(), 0u) << record.grecordID() << " " << node.gtag();
    });
}

// Links name existing records, and every link the system keeps both ways
// has its partner line.
TEST_F(SampleDatabase, LinksResolveAndPair) {
    std::set<std::string> lines;  // "from tag to"
    eachStructure([&](const GEDCOMRecord& record, const GEDCOMObject& node) {
        if (!isLink(std::string(node.contents()))) return;
        EXPECT_TRUE(store.model.recordWithID(node.contents())) << record.grecordID() << " " << node.gtag();
        // Links are gathered in full before any pair is checked, because the partner line may sit
        // in a record that is visited later.
        lines.insert(record.grecordID() + " " + node.gtag() + " " + std::string(node.contents()));
    });
    struct Pair {
        const char* tag;
        const char* partner;
    };
    const Pair pairs[] = {{"FAMC", "CHIL"}};
    for (const std::string& line : lines) {
        // IDs and tags contain no spaces, so the first and last space enclose the tag. In "@I1@
        // FAMC @F1@" they are at 4 and 9, which gives the tag FAMC; its partner line is then "@F1@
        // CHIL @I1@".
        const auto first = line.find(' '), second = line.rfind(' ');
        const std::string from = line.substr(0, first), tag = line.substr(first + 1, second - first - 1),
                          to = line.substr(second + 1);
        for (const Pair& pair : pairs) {
            if (tag == pair.tag && from.rfind("@I", 0) == 0) {
                EXPECT_TRUE(lines.count(to + " " + pair.partner + " " + from)) << line;
            }
        }
        // Kept out of the table because a spouse has two possible partner tags, and either one
        // will do.
        if (tag == "FAMS") {
            EXPECT_TRUE(lines.count(to + " HUSB " + from) || lines.count(to + " WIFE " + from)) << line;
        }
        if (tag == "_LOG") {
            // The tag leading back from a log depends on who points to it, read from the start of
            // the ID: @F gives _FAM, @P gives __PLC, and anything else _INDI.
            const std::string back = from.rfind("@F", 0) == 0 ? "_FAM" : from.rfind("@P", 0) == 0 ? "__PLC" : "_INDI";
            EXPECT_TRUE(lines.count(to + " " + back + " " + from)) << line;
        }
    }
}

TEST_F(SampleDatabase, DatesAreValidInFourCalendars) {
    std::map<std::string, int> calendars;
    eachStructure([&](const GEDCOMRecord& record, const GEDCOMObject& node) {
        if (node.gtag() != "DATE" && node.gtag() != "_DATE") return;
        bool valid = false;
        validateDateString(node.contents(), valid);
        EXPECT_TRUE(valid) << record.grecordID() << ": " << node.contents();
        for (const char* escape : {"@#DJULIAN@", "@#DHEBREW@", "@#DFRENCH R@"})
            if (node.contents().find(escape) != std::string::npos) ++calendars[escape];
        // A slash marks a dual year, such as 1700/01. It is counted apart from the escapes, so one
        // date may add to more than one count.
        if (node.contents().find('/') != std::string::npos) ++calendars["dual year"];
    });
    // Guards the test's own reach: if the sample lost its dates of one kind, the checks above
    // would pass without trying it. Indexing the map gives 0 for a kind never met.
    for (const char* kind : {"@#DJULIAN@", "@#DHEBREW@", "@#DFRENCH R@", "dual year"})
        EXPECT_GT(calendars[kind], 0) << kind;
}

TEST_F(SampleDatabase, PlacesAreRecordsWithMapBoxes) {
    eachStructure([&](const GEDCOMRecord& record, const GEDCOMObject& node) {
        // Limited to level 2, which is a place directly under an event of a record, and to lines
        // that name a place at all.
        if (node.gtag() == "PLAC" && node.glevel() == 2 && !node.contents().empty()) {
            EXPECT_TRUE(store.model.places().placeForName(std::string(node.contents())))
                << record.grecordID() << ": " << node.contents();
        }
    });
    auto places = store.list("_PLC");
    ASSERT_TRUE(places);
    for (const auto& place : places->order()) {
        auto box = place->findChild("_BOX", false);
        // Stops the test here, because the next line follows the pointer.
        ASSERT_TRUE(box) << place->grecordID();
        auto bounds = box->findChild("_BNDS", false);
        ASSERT_TRUE(bounds) << place->grecordID();
        EXPECT_EQ(bounds->contents().front(), '(');
    }
}

TEST_F(SampleDatabase, MultimediaFileLiesBesideThePackage) {
    auto objects = store.list("OBJE");
    // The null check stands first, so a missing list fails the assertion instead of being
    // dereferenced.
    ASSERT_TRUE(objects && objects->count() == 1);
    auto file = objects->order().front()->findChild("FILE", false);
    ASSERT_TRUE(file);
    // The FILE line is resolved against the folder that holds the package, not the package itself.
    EXPECT_TRUE(fs::is_regular_file(samplePackage().parent_path() / file->contents())) << file->contents();
}

// Structures without a template of their own are labelled with their
// tag's name from the Default Format's strings; the sample uses none that
// would show as a bare tag.
TEST_F(SampleDatabase, EveryTagHasANameInTheDefaultFormat) {
    const auto english = PropertyList::readDictionaryFile(
        fs::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Formats/Default Format.kfrmt/English.plist");
    ASSERT_TRUE(english);
    eachStructure([&](const GEDCOMRecord& record, const GEDCOMObject& node) {
        // Tags are looked up exactly as they stand in the file, custom ones with their underscore
        // included.
        EXPECT_TRUE(english->contains(node.gtag())) << record.grecordID() << " " << node.gtag();
    });
}

}  // namespace
}  // namespace kl
