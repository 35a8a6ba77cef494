// A place record's own rules: who cites it (the events whose PLAC names it),
// deleting a cited place, merging two places with different names, its
// script attributes and what it folds under a PLAC line when place records
// are left out of an export.
#include <gtest/gtest.h>

#include "document/StoreTestSupport.h"
#include "document/PlaceIndex.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "model/PlaceRecord.h"
#include "scripting/ScriptTestSupport.h"

namespace kl {
namespace {

// Answers each alert with the next scripted button and remembers it.
class ScriptedAlerts : public ModelAlerts {
public:
    // One alert as it was asked, kept as copies so that a test can check wording, style and
    // buttons after the call has returned.
    struct Shown {
        Style style;
        std::string message, informative;
        std::vector<std::string> buttons;
    };
    // Notes the alert before answering and uses up one answer per call. With no answers left it
    // returns 0, the first button, which is Delete or Place 1 in these tests. A test that expects
    // no question must therefore check that shown is empty.
    int runAlert(Style style, const std::string& message, const std::string& informative,
                 const std::vector<std::string>& buttons) override {
        shown.push_back({style, message, informative, buttons});
        if (answers.empty()) return 0;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // Button indexes, counted from 0 and taken from the front.
    std::vector<int> answers;
    std::vector<Shown> shown;
};

// Three events in two records cite Paris, one cites Paris, France; a
// research log links to Paris.
constexpr const char* kPlaces =
    "0 HEAD\n"
    "0 @I1@ INDI\n1 NAME Ada /Orm/\n1 BIRT\n2 PLAC Paris\n1 DEAT\n2 PLAC Paris\n"
    "0 @I2@ INDI\n1 NAME Bo /Orm/\n1 RESI\n2 PLAC Paris, France\n1 NOTE Paris\n"
    "0 @F1@ FAM\n1 MARR\n2 PLAC Paris\n"
    "0 @P1@ _PLC\n1 _PLACE Paris\n2 FORM City\n1 _LOG @L1@\n"
    "0 @P2@ _PLC\n1 _PLACE Paris, France\n1 _BOX\n2 _BNDS (48.8, 2.2), (48.9, 2.5)\n"
    "0 @P3@ _PLC\n1 NOTE no name\n"
    "0 @L1@ _LOG\n1 __PLC @P1@\n"
    "0 TRLR\n";

// A store already filled with the records above, plus short ways to look into them. The helpers
// other than place use the record they look up without checking it, so the ID must exist.
struct PlaceWorld : test::StoreFixture {
    PlaceWorld() { read(kPlaces); }
    std::shared_ptr<PlaceRecord> place(const std::string& id) {
        return std::dynamic_pointer_cast<PlaceRecord>(model.recordWithID(id));
    }
    // Follows the event line to its PLAC line. The text (none) stands for a missing event or a
    // missing PLAC, which keeps a removed line apart from one that is empty.
    std::string plac(const std::string& id, const std::string& event) {
        auto line = model.recordWithID(id)->findChild(event, false);
        line = line ? line->findChild("PLAC", false) : nullptr;
        return line ? std::string(line->contents()) : "(none)";
    }
    // Names come in the order of the record's lines, so the first is the primary name and later
    // ones are alternates.
    std::vector<std::string> names(const std::string& id) {
        std::vector<std::string> found;
        for (const auto& line : model.recordWithID(id)->structures())
            if (line->gtag() == "_PLACE") found.emplace_back(line->contents());
        return found;
    }
    // Deletes as Edit > Delete does: the question, then the deletion, as
    // one undo step.
    std::optional<std::string> deleteAsked(const std::shared_ptr<PlaceRecord>& record, unsigned how) {
        // The group opens before the question because canBeDeleted itself removes the PLAC lines
        // of citing records when the answer is Delete. One undo must bring back those lines and
        // the place together. An empty result means that the place was deleted; a text tells why
        // it was kept.
        document.undo.beginUndoGrouping();
        auto answer = record->canBeDeleted(how);
        if (!answer) model.deleteRecord(record);
        document.undo.endUndoGrouping();
        return answer;
    }
};

// Installs the scripted alerts for the length of a test and takes them out again, since the
// installed object is shared by the whole program. Each test starts with a filled world, and table
// tests call fresh when a case changes the records.
class PlaceRecords : public ::testing::Test {
protected:
    void SetUp() override { ModelAlerts::install(alerts); }
    void TearDown() override { ModelAlerts::install(nullptr); }
    // A fresh database for each case of a table.
    PlaceWorld& fresh() {
        // Records fetched from the earlier world do not belong to the new one, so a test must look
        // them up again after this call.
        w = std::make_unique<PlaceWorld>();
        // The list of shown alerts starts over, but answers that were set and not used stay.
        alerts->shown.clear();
        return *w;
    }

    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    std::unique_ptr<PlaceWorld> w = std::make_unique<PlaceWorld>();
};

TEST_F(PlaceRecords, TheCitingRecordsAreFoundFromTheEventsNotFromBackLinks) {
    // @I1@ cites Paris in two events and is listed once. @L1@ links to the place record itself,
    // but as no event of it names Paris it is left out.
    EXPECT_EQ(w->place("@P1@")->crossRefsOnTheFly(), (std::vector<std::string>{"@I1@", "@F1@"}));
    EXPECT_EQ(w->place("@P2@")->crossRefsOnTheFly(), (std::vector<std::string>{"@I2@"}));
    EXPECT_TRUE(w->place("@P3@")->crossRefsOnTheFly().empty());
    // True even for a place that nothing cites, so isConnected is the call that tells a cited
    // place from an uncited one.
    EXPECT_TRUE(w->place("@P3@")->hasCrossRefs()) << "the list is made on request";
    EXPECT_TRUE(w->place("@P1@")->isConnected());
    EXPECT_FALSE(w->place("@P3@")->isConnected());
    // Without a name the view falls back to the record ID, while placeName stays empty and does
    // not borrow that text.
    EXPECT_EQ(w->place("@P3@")->viewName(), "Place ID @P3@");
    EXPECT_EQ(w->place("@P3@")->placeName(), "");
    EXPECT_EQ(w->place("@P1@")->firstPlace(), "Paris");
    for (const char* type : {"SOUR", "NOTE", "OBJE", "_LOG"}) EXPECT_TRUE(w->place("@P1@")->canLinkTo(type)) << type;
    for (const char* type : {"INDI", "FAM", "_PLC", "REPO"}) EXPECT_FALSE(w->place("@P1@")->canLinkTo(type)) << type;
}

TEST_F(PlaceRecords, DeletingACitedPlaceAsksAndDeleteTakesEveryCitingPlaceLine) {
    // Change dates are switched on for this test through a static setting. The destructor switches
    // them off again even when an ASSERT leaves the test early.
    struct StampingChanges {
        StampingChanges() { GEDCOMRecord::setTrackingChangeDates(true); }
        ~StampingChanges() { GEDCOMRecord::setTrackingChangeDates(false); }
    } stamping;
    auto paris = w->place("@P1@");
    // Index 0 is the Delete button.
    alerts->answers = {0};
    EXPECT_EQ(w->deleteAsked(paris, 1), std::nullopt);
    ASSERT_EQ(alerts->shown.size(), 1u);
    const auto& shown = alerts->shown[0];
    EXPECT_EQ(shown.style, ModelAlerts::Style::Critical);
    EXPECT_EQ(shown.message, "The place 'Paris' is currently in use by 2 individual or family record(s).")
        << "three events in two records";
    EXPECT_EQ(shown.informative,
              "Would you like to delete it anyway? (Deleting it will remove this place name from linked records as "
              "well)");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Delete", "Don't Delete"}));
    EXPECT_EQ(w->model.recordWithID("@P1@"), nullptr);
    EXPECT_EQ(w->plac("@I1@", "BIRT"), "(none)");
    EXPECT_EQ(w->plac("@I1@", "DEAT"), "(none)");
    EXPECT_EQ(w->plac("@F1@", "MARR"), "(none)");
    EXPECT_EQ(w->plac("@I2@", "RESI"), "Paris, France") << "another name's citation stays";
    EXPECT_TRUE(w->model.recordWithID("@I1@")->changeDate()) << "both citing records are stamped";
    EXPECT_TRUE(w->model.recordWithID("@F1@")->changeDate());
    EXPECT_FALSE(w->model.recordWithID("@I2@")->changeDate());
    EXPECT_FALSE(w->model.recordWithID("@L1@")->findChild("__PLC", false)) << "the log's back link goes";

    // A single undo restores the place and the three PLAC lines. The same record object returns,
    // and the name index finds it again.
    w->document.undo.undo();
    EXPECT_EQ(w->model.recordWithID("@P1@"), paris);
    EXPECT_EQ(w->plac("@I1@", "BIRT"), "Paris");
    EXPECT_EQ(w->plac("@I1@", "DEAT"), "Paris");
    EXPECT_EQ(w->plac("@F1@", "MARR"), "Paris");
    EXPECT_EQ(w->model.places().placeForName("Paris"), paris);
}

TEST_F(PlaceRecords, TheOtherButtonsKeepThePlaceAndItsCitations) {
    // A how of 1 offers two buttons and a how of 3 offers three. Don't Delete and Skip are both
    // index 1 and both give the result Skip; Cancel, at index 2, exists in the three-button form
    // alone.
    struct Case {
        const char* name;
        unsigned how;
        int answer;
        std::optional<std::string> result;
        std::vector<std::string> buttons;
    } cases[] = {
        {"OneDontDelete", 1, 1, "Skip", {"Delete", "Don't Delete"}},
        {"SeveralSkip", 3, 1, "Skip", {"Delete", "Skip", "Cancel"}},
        {"SeveralCancel", 3, 2, "Cancel", {"Delete", "Skip", "Cancel"}},
    };
    // The cases share one world, because a refused deletion must leave it as it was. The checks at
    // the end of each round are also what the next round relies on.
    for (const Case& c : cases) {
        alerts->shown.clear();
        alerts->answers = {c.answer};
        EXPECT_EQ(w->deleteAsked(w->place("@P1@"), c.how), c.result) << c.name;
        ASSERT_EQ(alerts->shown.size(), 1u) << c.name;
        EXPECT_EQ(alerts->shown[0].buttons, c.buttons) << c.name;
        EXPECT_NE(w->model.recordWithID("@P1@"), nullptr) << c.name;
        EXPECT_EQ(w->plac("@I1@", "BIRT"), "Paris") << c.name;
        EXPECT_EQ(w->plac("@F1@", "MARR"), "Paris") << c.name;
    }
}

TEST_F(PlaceRecords, NothingIsAskedWithoutQuestionsOrWithoutCitations) {
    // Scripts and menu checks delete without a question; the events keep
    // their texts.
    EXPECT_EQ(w->deleteAsked(w->place("@P1@"), 0), std::nullopt);
    EXPECT_EQ(w->plac("@I1@", "BIRT"), "Paris");
    // Here questions are allowed, but a place without a name or citations gives no reason for one.
    EXPECT_EQ(w->deleteAsked(w->place("@P3@"), 1), std::nullopt);
    EXPECT_TRUE(alerts->shown.empty());
    EXPECT_EQ(w->model.recordWithID("@P3@"), nullptr);

    // @P2@ is cited by @I2@, so a question would be due if the lock were not looked at first. The
    // result is the reason for the refusal.
    w->place("@P2@")->setResn(RestrictionLocked);
    EXPECT_EQ(w->place("@P2@")->canBeDeleted(1), "it is locked");
    EXPECT_TRUE(alerts->shown.empty()) << "a locked place is refused before anything is asked";
}

TEST_F(PlaceRecords, AForcedMergeKeepsTheLongerNameAndTheShorterAsAnAlternate) {
    // Either way round, Paris, France stays the primary name.
    for (bool parisKept : {false, true}) {
        SCOPED_TRACE(parisKept ? "Paris kept" : "Paris, France kept");
        fresh();
        auto kept = w->place(parisKept ? "@P1@" : "@P2@");
        auto other = w->place(parisKept ? "@P2@" : "@P1@");
        w->document.undo.beginUndoGrouping();
        // True forces the merge: the longer name is chosen without an alert.
        const std::int64_t joined = kept->mergeWith(*other, true);
        w->document.undo.endUndoGrouping();
        EXPECT_GE(joined, 1) << "the alternate name counts";
        EXPECT_EQ(kept->placeName(), "Paris, France");
        // The order matters, since the first _PLACE line is the primary name. When Paris is the
        // kept record, its own name has to give way to the longer one and move to the end.
        const auto kept_names = w->names(kept->grecordID());
        ASSERT_EQ(kept_names.size(), 2u);
        EXPECT_EQ(kept_names.back(), "Paris");
        EXPECT_EQ(kept->structures().back()->gtag(), "_PLACE") << "the alternate comes last";
        // In this direction the Paris line comes over from @P1@, where it has a FORM line below
        // it, and that line has to come along.
        if (!parisKept) {
            ASSERT_TRUE(kept->structures().back()->findChild("FORM", false)) << "the alternate keeps its children";
        }
        EXPECT_TRUE(alerts->shown.empty());
        // Events that named Paris are rewritten to the primary name, so they go on citing the
        // merged place.
        EXPECT_EQ(w->plac("@I1@", "BIRT"), "Paris, France");
        EXPECT_EQ(w->plac("@I1@", "DEAT"), "Paris, France");
        EXPECT_EQ(w->plac("@F1@", "MARR"), "Paris, France");
        EXPECT_EQ(w->model.recordWithID("@I2@")->findChild("NOTE", false)->contents(), "Paris") << "only places follow";
        // An alternate name is not found by the name index, so the old name no longer leads to a
        // place.
        EXPECT_FALSE(w->model.places().placeForName("Paris"));
    }
}

TEST_F(PlaceRecords, AnInteractiveMergeAsksForThePreferredName) {
    // Answers follow the button order Place 1, Cancel, Place 2, so Cancel is index 1 and the
    // second place is index 2. The place that mergeWith is called on is Place 1.
    struct Case {
        const char* name;
        int answer;
        std::int64_t result;
        const char* keptName;
        const char* cited;
    } cases[] = {
        {"Place1", 0, 0, "Paris", "Paris"},
        {"Cancel", 1, -1, "Paris", "Paris"},
        {"Place2", 2, 0, "Paris, France", "Paris, France"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        alerts->shown.clear();
        alerts->answers = {c.answer};
        auto kept = w->place("@P1@");
        auto other = w->place("@P2@");
        // False makes the merge ask which name to keep, even though the forced rule could have
        // chosen one.
        const std::int64_t joined = kept->mergeWith(*other, false);
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].message, "Please select the preferred place name for the merged place.");
        EXPECT_EQ(alerts->shown[0].informative, "Place 1: Paris\nPlace 2: Paris, France");
        EXPECT_EQ(alerts->shown[0].buttons, (std::vector<std::string>{"Place 1", "Cancel", "Place 2"}));
        // Compares the signs and not the numbers: a negative result means that nothing was merged,
        // and zero or more means that it was.
        EXPECT_EQ(joined < 0, c.result < 0);
        EXPECT_EQ(kept->placeName(), c.keptName);
        // Unlike a forced merge, the name that was not chosen is dropped.
        EXPECT_EQ(w->names("@P1@").size(), 1u) << "no alternate name is added";
        EXPECT_EQ(w->plac("@I1@", "BIRT"), c.cited);
        if (c.result < 0) {
            EXPECT_EQ(other->placeName(), "Paris, France") << "nothing merged";
            // Of the two places, @P2@ alone has a box, so a _BOX line on @P1@ shows whether its
            // data was taken over.
            EXPECT_FALSE(kept->firstChildWithTag("_BOX"));
        } else {
            EXPECT_TRUE(kept->firstChildWithTag("_BOX")) << "the other's box came over";
            // With Place 1 chosen, the residence of @I2@ changes from Paris, France to Paris, so a
            // merge can shorten a citation too.
            EXPECT_EQ(w->plac("@I2@", "RESI"), c.keptName) << "both places' events cite the kept name";
        }
    }
}

TEST_F(PlaceRecords, MergingWithAnotherKindOfRecordIsRefused) {
    auto paris = w->place("@P1@");
    auto person = w->model.recordWithID("@I1@");
    EXPECT_FALSE(paris->canMergeWith(*person));
    // A place without a name can be merged as well.
    EXPECT_TRUE(paris->canMergeWith(*w->place("@P3@")));
    EXPECT_EQ(paris->mergeRequirement(), "Any two place records can be merged");
    // Forcing does not get past the check on the kind of record, nor, on the next line, past the
    // check against merging a place with itself. Both give a negative result and change nothing.
    EXPECT_LT(paris->mergeWith(*person, true), 0);
    EXPECT_LT(paris->mergeWith(*paris, true), 0);
    EXPECT_EQ(w->names("@P1@"), (std::vector<std::string>{"Paris"}));
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(PlaceRecords, DetachEntriesNameThePlaceStructures) {
    auto record = w->place("@P2@");
    // The lines show where the second text comes from: the line's own value if it has one, as with
    // REFN, otherwise a child such as _BNDS or _LABEL, and a fixed text when there is neither.
    record->reparse("0 @P2@ _PLC\n1 _PLACE Paris, France\n1 _BOX\n2 _BNDS (1, 2)\n1 _URL\n2 _LABEL Town hall\n"
                    "1 _PFACT\n1 REFN 7\n");
    const std::vector<std::array<std::string, 2>> expected{{"Place Name", "Paris, France"},
                                                           {"Bounding Coordinates", "(1, 2)"},
                                                           {"Place Web Site", "Town hall"},
                                                           {"Place Fact", "No Subordinate Data"},
                                                           {"User Reference Number", "7"}};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(record->structures().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(record->nameForEventToDetach(*record->structures()[i]), expected[i]) << i;
}

TEST_F(PlaceRecords, WhatAnExportWithoutPlaceRecordsFoldsUnderAPlaceLine) {
    const std::string ending = GEDCOMModel::lineEnding();
    // The line ending is a static setting of the model. It is fixed here so that the expected
    // texts match on every platform, and the saved one is put back after the loop.
    GEDCOMModel::setLineEnding("\n");
    // Folded lines start at level 3, to stand below a level 2 PLAC, and each begins with its line
    // break. LANG turns into _LANG and TRAN into ROMN, which the flag 8 leaves out. A box becomes
    // its centre: (10, 20) and (12, 24) give 11 and 22. With nothing to fold there is no text at
    // all instead of an empty one.
    struct Case {
        const char* name;
        const char* lines;
        std::uint32_t flags;
        std::optional<std::string> embedded;
    } cases[] = {
        {"Plain", "1 _PLACE Ostrel\n", 0, std::nullopt},
        {"FormAndLanguage", "1 _PLACE Ostrel\n2 FORM Town\n2 LANG Swedish\n", 0, "\n3 FORM Town\n3 _LANG Swedish"},
        {"TranslationKept", "1 _PLACE Ostrel\n2 TRAN Ostrell\n", 0, "\n3 ROMN Ostrell"},
        {"TranslationReduced", "1 _PLACE Ostrel\n2 TRAN Ostrell\n", 8, std::nullopt},
        {"UnreadableBox", "1 _PLACE Ostrel\n1 _BOX\n2 _BNDS (north, west)\n", 0, std::nullopt},
        {"NoteAndBox", "1 _PLACE Ostrel\n1 _BOX\n2 _BNDS (10, 20), (12, 24)\n1 NOTE harbour\n", 8,
         "\n3 _GPS 11.000000,22.000000\n3 NOTE @N1@"},
    };
    for (const Case& c : cases) {
        auto record = w->place("@P3@");
        // Replaces the contents of the nameless place, so one record can serve the whole table.
        ASSERT_TRUE(record->reparse(std::string("0 @P3@ _PLC\n") + c.lines)) << c.name;
        EXPECT_EQ(record->embedGedcom(c.flags), c.embedded) << c.name;
    }
    GEDCOMModel::setLineEnding(ending);
}

TEST_F(PlaceRecords, ReportTextNamesThePlaceAndItsAlternates) {
    // One name, one alternate and several alternates each have their own wording, and a comma
    // before the last name appears from three alternates on. The option 0x1000 makes the name a
    // link to the record and escapes it for HTML.
    struct Case {
        const char* name;
        const char* names;
        std::uint32_t options;
        const char* text;
    } cases[] = {
        {"One", "1 _PLACE Ostrel\n", 0, "The place name is Ostrel."},
        {"Two", "1 _PLACE Ostrel\n1 _PLACE Ostrell\n", 0,
         "The primary place name is Ostrel. An alternate name for this place is Ostrell."},
        {"Three", "1 _PLACE Ostrel\n1 _PLACE A\n1 _PLACE B\n", 0,
         "The primary place name is Ostrel. Some alternate names for this place are A and B."},
        {"Four", "1 _PLACE Ostrel\n1 _PLACE A\n1 _PLACE B\n1 _PLACE C\n", 0,
         "The primary place name is Ostrel. Some alternate names for this place are A, B, and C."},
        {"Linked", "1 _PLACE Ost<rel>\n", 0x1000, "The place name is <a href='//@P3@'>Ost&lt;rel&gt;</a>."},
    };
    for (const Case& c : cases) {
        auto record = w->place("@P3@");
        ASSERT_TRUE(record->reparse(std::string("0 @P3@ _PLC\n") + c.names)) << c.name;
        EXPECT_EQ(record->reportDescription(c.options).toString(), c.text) << c.name;
    }
    // Still the record from the last row of the table, which is why the name has angle brackets.
    // The option 0x10000 gives a list of plain lines in place of a sentence, and there the name is
    // not escaped.
    const Value list = w->place("@P3@")->reportDescription(0x10000);
    ASSERT_TRUE(list.array());
    std::vector<std::string> lines;
    for (const Value& line : *list.array()) lines.push_back(line.toString());
    EXPECT_EQ(lines, (std::vector<std::string>{"Place Name: Ost<rel>"}));
    w->place("@P3@")->reparse("0 @P3@ _PLC\n1 _PLACE Ostrel\n1 _PLACE A\n");
    const Value two = w->place("@P3@")->reportDescription(0x10000);
    ASSERT_TRUE(two.array());
    EXPECT_EQ(two.array()->size(), 2u);
    // The first entry carries the label Place Name, and later names get a label of their own.
    EXPECT_EQ((*two.array())[1].toString(), "Alternate Name: A");
}

// ---- scripts

class PlaceScripts : public PlaceRecords {
protected:
    // The variables are looked up on each run, so a script sees the records as they are now and
    // not as they were at an earlier run.
    test::ScriptOutcome run(const std::string& script) {
        return harness.run(script, Dictionary{{"paris", Value(w->model.recordWithID("@P1@"))},
                                              {"france", Value(w->model.recordWithID("@P2@"))},
                                              {"nameless", Value(w->model.recordWithID("@P3@"))}});
    }
    test::ScriptHarness harness;
};

TEST_F(PlaceScripts, ReferencedByAndLonLatBounds) {
    // List positions count from 0, so referencedBy.1 is the second citing record. The bounds are
    // given as longitude, latitude, width and height, though _BNDS has latitude first: (48.8,
    // 2.2), (48.9, 2.5) becomes 2.2, 48.8, 0.3 and 0.1. A place without a box gives none.
    struct Case {
        const char* script;
        const char* output;
    } cases[] = {
        // The citing records themselves, which lead on.
        {"write @paris.referencedBy.count, @paris.referencedBy.1.id, @paris.referencedBy.0.recordType",
         "2,@F1@,INDI"},
        {"write @nameless.referencedBy.count", "0"},
        {"write @france.lonLatBounds.0, @france.lonLatBounds.1, @france.lonLatBounds.2, @france.lonLatBounds.3",
         "2.2,48.8,0.3,0.1"},
        {"write @paris.lonLatBounds.class", "none"},
    };
    for (const Case& c : cases) {
        const test::ScriptOutcome outcome = run(c.script);
        EXPECT_EQ(outcome.report, "") << c.script;
        EXPECT_EQ(outcome.output, c.output) << c.script;
    }
    // A box whose bounds do not read is no box.
    w->place("@P2@")->reparse("0 @P2@ _PLC\n1 _PLACE Paris, France\n1 _BOX\n2 _BNDS (north, west)\n");
    EXPECT_EQ(run("write @france.lonLatBounds.class").output, "none");
}

TEST_F(PlaceScripts, AScriptDeletesACitedPlaceWithoutAQuestion) {
    // A script deletes as a how of 0 does. No answer is set up, and the empty list of alerts
    // proves that none was needed.
    const test::ScriptOutcome outcome = run("paris.delete");
    EXPECT_EQ(outcome.report, "");
    EXPECT_TRUE(alerts->shown.empty());
    EXPECT_EQ(w->model.recordWithID("@P1@"), nullptr);
    EXPECT_EQ(w->plac("@I1@", "BIRT"), "Paris") << "the events keep their text";
}

}  // namespace
}  // namespace kl
