// Every record of the public GEDCOM corpus builds its pane through the
// shipped Default Format without a template error, and an individual's
// pane shows the format's sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "PaneTestSupport.h"
#include "document/RecordsIndices.h"
#include "foundation/ResourceFolder.h"
#include "script/TemplatesDelegate.h"
#include "support/Corpus.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Loads the shipped format into a Templates object and builds the panes of whole records with it,
// without dialogs. The fixture's set-up reads the format and enters it in environment_, but leaves
// the model to the tests: each of them sets environment_.model before it builds. Builds share one
// builder and one background, so the cells of one record are taken out before the next record of a
// text is built. The corpus files go through buildAll, while the large records are generated in
// memory and opened one per test.
class QuietLibrary : public TemplatesDelegate {
public:
    void createEditingPreferences(const fs::path&) override {}
    // Creates nothing; it reports whether the list is already there as a regular file.
    bool createEditingStrings(const fs::path& list) override { return fs::is_regular_file(list); }
    void createIndiFamEvents(const fs::path&, const std::string&) override {}
    void infoAlert(const std::string&, const std::string&) override {}
};

// Reads the format anew for each test and keeps it until the test ends.
class DefaultFormatPanes : public test::PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        // The resource folder is set for the whole process, so the old one is kept here and put
        // back in TearDown for the tests that follow.
        saved_ = ResourceFolder::folder();
        ResourceFolder::setFolder(fs::path(KL_SOURCE_DIR) / "resources");
        format_ = std::make_unique<Templates>(&library_);
        format_->readFormatAtPath(test::defaultFormatFolder().string());
        environment_.templates = format_.get();
        environment_.prefs = &prefs;
    }
    void TearDown() override {
        format_.reset();
        ResourceFolder::setFolder(saved_);
    }
    // The failures of all records of the text, one line each.
    std::string buildAll(const std::string& gedcom) {
        model = std::make_unique<GEDCOMModel>();
        model->setInputGed(gedcom);
        model->setRecordsFromStringVerifyIDs(true, false);
        // The environment holds a plain pointer, and the model it named before may just have been
        // destroyed by the assignment above, so it is set again for each text.
        environment_.model = model.get();
        std::string failures;
        for (const auto& record : model->recordsIndex().collectRecords(std::nullopt)) {
            // Without this the cells of all records would pile up in the one background.
            background.removeCustomCells(false);
            // A failure is noted as "id: message" and the loop goes on, so one run names each
            // record that fails instead of only the first.
            if (!builder.buildCustomEdit(record, true, environment_, 500, 400))
                failures += record->grecordID() + ": " + failure() + "\n";
        }
        return failures;
    }

    QuietLibrary library_;
    std::unique_ptr<Templates> format_;
    PaneBuilder::Environment environment_;
    fs::path saved_;
};

TEST_F(DefaultFormatPanes, ShowAnIndividualWithTheFormatsSections) {
    // Uses the model and the person of the base fixture, which the set-up does not enter in the
    // environment.
    environment_.model = model.get();
    ASSERT_TRUE(builder.buildCustomEdit(person, true, environment_, 500, 400)) << failure();
    const auto all = texts();
    // The search compares whole texts: "Events" has to be a text by itself, not a part of a longer
    // one.
    for (const char* shown : {"Individual", "Name and Sex", "Events", "Families", "Orla Fenwick", "3 MAR 1850"})
        EXPECT_NE(std::find(all.begin(), all.end(), shown), all.end()) << shown;
    EXPECT_GT(background.height(), 100);
    EXPECT_NE(std::find(builder.dropTypes().begin(), builder.dropTypes().end(), "INDICtrl"),
              builder.dropTypes().end());
}

TEST_F(DefaultFormatPanes, EveryCorpusRecordBuilds) {
    KL_SKIP_WITHOUT_CORPUS();
    for (const char* file : {"eichmann/ALLGED.GED", "gedcom555/555SAMPLE.GED"}) {
        SCOPED_TRACE(file);
        // Binary mode hands the file's line ends and encoding to the model unchanged.
        std::ifstream in(test::corpusFolder() / file, std::ios::binary);
        ASSERT_TRUE(in);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // Comparing with an empty text instead of testing for one makes a failure print the list
        // of records.
        EXPECT_EQ(buildAll(text), "");
    }
}

// Records far past what a template's own allowance covers open with the
// shipped format, however long they take: a person of 5,000 events with a
// date, a place and a citation each, a family of 1,000 children, a source
// cited 20,000 times, and a note of 60 MB kept in lines of 240 characters
// (a quarter of a million lines) or in one.
struct LargeRecord {
    // Also becomes the name of the test, so it may hold only letters, digits and underscores.
    const char* what;
    // A function instead of the text itself, so that the 60 MB notes are made only when their own
    // test runs and not when the table is set up.
    std::string (*records)();
    const char* id;
    const char* shown;  // a text the pane shows
};

std::string personOfCitedEvents() {
    std::string person = "0 @I1@ INDI\n1 NAME Wren /Ashby/\n1 SEX F\n";
    // Years run from 1700 to 1999 and places from Town0 to Town49, while the page is different for
    // each event. The last one, i = 5000, gives 1 MAR 1900, Town0 and "p. 5000".
    for (int i = 1; i <= 5000; ++i)
        person += "1 RESI\n2 DATE 1 MAR " + std::to_string(1700 + i % 300) + "\n2 PLAC Town" + std::to_string(i % 50) +
                  "\n2 SOUR @S1@\n3 PAGE p. " + std::to_string(i) + "\n";
    return person + "0 @S1@ SOUR\n1 TITL Parish register\n";
}

std::string familyOfChildren() {
    std::string family = "0 @F1@ FAM\n1 HUSB @I1@\n";
    // @I1@ is the husband, so the children are @I2@ to @I1001@, 1,000 in all, and each links back
    // to the family through FAMC.
    for (int i = 2; i <= 1001; ++i) family += "1 CHIL @I" + std::to_string(i) + "@\n";
    for (int i = 2; i <= 1001; ++i)
        family += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Child" + std::to_string(i) + " /Ashby/\n1 FAMC @F1@\n";
    return family + "0 @I1@ INDI\n1 NAME Alder /Ashby/\n1 FAMS @F1@\n";
}

std::string sourceCitedOften() {
    std::string text = "0 @S1@ SOUR\n1 TITL Census of Vessland\n";
    // 2,000 people with 10 citations each make the 20,000.
    for (int i = 1; i <= 2000; ++i) {
        text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Ashby/\n";
        for (int c = 1; c <= 10; ++c) text += "1 RESI\n2 SOUR @S1@\n3 PAGE p. " + std::to_string(c) + "\n";
    }
    return text;
}

std::string noteInLines() {
    const std::string line = "1 CONT " + std::string(240, 'w') + "\n";
    std::string text = "0 @N1@ NOTE " + std::string(240, 'w') + "\n";
    // A CONT line takes 248 bytes (7 + 240 + 1), so some 253,700 of them fill the 60 MB. The loop
    // can pass the limit by less than one line, and the extra line.size() keeps that last append
    // from moving the whole text.
    text.reserve((std::size_t(60) << 20) + line.size());
    while (text.size() < (std::size_t(60) << 20)) text += line;
    return text;
}

std::string noteInOneLine() { return "0 @N1@ NOTE " + std::string(std::size_t(60) << 20, 'w') + "\n"; }

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from
// testing::Test and must not get it as a base twice.
class LargeRecords : public DefaultFormatPanes, public testing::WithParamInterface<LargeRecord> {};

TEST_P(LargeRecords, OpenWithTheShippedFormat) {
    const LargeRecord& c = GetParam();
    model = std::make_unique<GEDCOMModel>();
    // The generators give bare records; the header and the trailer are put around them here.
    model->setInputGed("0 HEAD\n1 CHAR UTF-8\n" + c.records() + "0 TRLR\n");
    model->setRecordsFromStringVerifyIDs(true, false);
    environment_.model = model.get();
    const auto record = model->recordWithID(c.id);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(builder.buildCustomEdit(record, true, environment_, 500, 400)) << failure();
    const auto all = texts();
    EXPECT_NE(std::find(all.begin(), all.end(), c.shown), all.end()) << c.shown;
    // Empties the pane while the record and its model still exist.
    background.removeCustomCells(false);
}

// "p. 5000" and "Ashby, Child1001" belong to the last event and the last child made, so those
// panes must have reached the end of their record.
INSTANTIATE_TEST_SUITE_P(
    PastTheTemplatesOwnAllowance, LargeRecords,
    testing::Values(LargeRecord{"PersonOf5000CitedEvents", personOfCitedEvents, "@I1@", "p. 5000"},
                    LargeRecord{"FamilyOf1000Children", familyOfChildren, "@F1@", "Ashby, Child1001"},
                    LargeRecord{"SourceCited20000Times", sourceCitedOften, "@S1@", "Census of Vessland"},
                    LargeRecord{"NoteOf60MBInLines", noteInLines, "@N1@", "Notes"},
                    LargeRecord{"NoteOf60MBInOneLine", noteInOneLine, "@N1@", "Notes"}),
    [](const testing::TestParamInfo<LargeRecord>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kl
