// Values an internal script stores with `set` pass the record windows'
// checks: a refusal stops the script with the windows' reason and leaves
// the record as it was; an accepted value is stored in the windows' form;
// a changed place text keeps every event linked to a place record.
#include "ScriptTestSupport.h"
#include "document/PlaceIndex.h"
#include "document/StoreTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "model/PlaceRecord.h"
#include "support/ExpressionOnlyHost.h"

namespace kl::test {
namespace {

class ScriptValues : public ::testing::Test {
protected:
    void SetUp() override { load(); }
    // A fresh store for each case of a table.
    void load() {
        store_ = std::make_unique<StoreFixture>();
        store_->read("0 HEAD\n"
                   "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1860\n2 PLAC Uppsala\n"
                   "1 DEAT\n2 PLAC Lund\n1 FAMS @F1@\n"
                   "0 @I2@ INDI\n1 NAME Anna /Vik/\n1 BIRT\n2 DATE 1862\n2 PLAC Lund\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 DATE 1885\n"
                   "0 @P1@ _PLC\n1 _PLACE Uppsala\n"
                   "0 @P2@ _PLC\n1 _PLACE Lund\n"
                   "0 TRLR\n");
        store_->model.setScriptHost(&host);
    }
    StoreFixture& store() { return *store_; }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return store().model.recordWithID(id); }
    INDIRecord& person(const std::string& id) { return dynamic_cast<INDIRecord&>(*record(id)); }
    Dictionary objects() {
        return Dictionary{{"karl", Value(record("@I1@"))}, {"anna", Value(record("@I2@"))},
                          {"fam", Value(record("@F1@"))}};
    }
    ScriptOutcome run(const std::string& script) { return harness.run(script, objects()); }
    std::string placeName(const std::string& id) {
        return std::dynamic_pointer_cast<PlaceRecord>(record(id))->placeName();
    }

    std::unique_ptr<StoreFixture> store_;
    ExpressionOnlyHost host;
    ScriptHarness harness;
};

TEST_F(ScriptValues, RefusedValuesStopTheScriptWithTheWindowsReason) {
    const std::string before = record("@I1@")->gedcomString() + record("@F1@")->gedcomString();
    const struct {
        const char* script;
        const char* report;  // the start of the script's failure report
    } cases[] = {
        {"karl.set birthDate, \"31 FEB 1901\"",
         "Invalid date was entered. The day number is too large for that month."},
        {"karl.set deathDate, \"garbage date 32 FOO\"", "Invalid date was entered."},
        {"fam.set marriageDate, \"31 FEB 1901\"", "Invalid date was entered. The day number is too large"},
        {"getobject b karl.structures.2\nb.set eventDate, \"32 JAN 1900\"", "Invalid date was entered."},
        {"getobject d karl.structures.2.structures.0\nd.set contents, \"garbage date 32 FOO\"",
         "Invalid date was entered."},
        {"karl.set sex, X", "Can't change the sex if individual is spouse in a family record"},
        {"anna.set sex, X", "Sex must begin in 'M', 'F', or 'U'"},
        {"getobject s karl.structures.1\ns.set contents, F", "Can't change the sex if individual is spouse"},
        {"karl.set name, \"Karl\"&return&\"Berg\"", "The value must be a single line of text."},
        {"karl.set birthPlace, \"Up\"&return&\"sala\"", "The value must be a single line of text."},
        {"getobject f karl.structures.4\nf.set contents, \"@F9@\"", "A link to a record cannot be changed as text"},
        {"getobject n karl.structures.0\nn.set contents, \"@I2@\"", "A link to a record cannot be changed as text"},
        {"getobject n karl.structures.0\nn.set name, \"NA ME\"", "The name of a structure must be one word"},
        {"getobject b karl.structures.2\nb.addstructure d, DATE, \"30 FEB 1900\"", "Invalid date was entered."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const ScriptOutcome outcome = run(std::string(c.script) + "\nwrite after");
        EXPECT_TRUE(outcome.report.starts_with(c.report)) << outcome.report;
        EXPECT_EQ(outcome.output, "") << "the script went on";
    }
    EXPECT_EQ(record("@I1@")->gedcomString() + record("@F1@")->gedcomString(), before);
}

TEST_F(ScriptValues, AcceptedValuesAreStoredInTheWindowsForm) {
    const ScriptOutcome outcome = run(
        "anna.set birthDate, \"abt 5 mar 1850\"\nanna.set sex, female\n"
        "getobject n anna.structures.0\nn.set contents, \"Vik, Anna Maria\"\nanna.set deathDate, \"\"\n"
        "write @anna.birthDate, @anna.sex, @n.contents");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "ABT 5 MAR 1850,F,Anna Maria /Vik/");
}

// Uppsala is cited by Karl's birth alone, Lund by Karl's death and Anna's
// birth.
TEST_F(ScriptValues, AChangedPlaceTextKeepsEveryEventLinkedToAPlace) {
    const struct {
        const char* script;
        const char* newName;
        const char* p1;  // the names of the two place records afterwards
        const char* p2;
        std::size_t places;  // place records afterwards
    } cases[] = {
        // The only citation: the place record takes the new name.
        {"karl.set birthPlace, \"Uppsala, Sweden\"", "Uppsala, Sweden", "Uppsala, Sweden", "Lund", 2},
        // Shared with Anna's birth: Anna keeps Lund, the new name gets its own record.
        {"karl.set deathPlace, \"Lund, Sweden\"", "Lund, Sweden", "Uppsala", "Lund", 3},
        // A name that has a record already takes nothing new.
        {"anna.set birthPlace, Uppsala", "Uppsala", "Uppsala", "Lund", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        load();
        EXPECT_EQ(run(c.script).report, "");
        EXPECT_EQ(placeName("@P1@"), c.p1);
        EXPECT_EQ(placeName("@P2@"), c.p2);
        EXPECT_EQ(store().countOf("_PLC"), c.places);
        EXPECT_NE(store().model.placeForName(c.newName), nullptr) << "the event's place has no record";
        // Every event still names a place record.
        for (const char* id : {"@I1@", "@I2@"})
            for (const auto& event : record(id)->structures()) {
                auto place = event->firstChildWithTag("PLAC");
                if (!place) continue;
                EXPECT_NE(store().model.placeForName(std::string(place->contents())), nullptr)
                    << id << " " << place->contents();
            }
    }
}

}  // namespace
}  // namespace kl::test
