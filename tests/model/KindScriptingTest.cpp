// What scripts read and set of individuals, families and the header: every
// key of their attribute tables on a small family, the refusals that reach
// the script's error path, and the header's report text and home links.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "ScriptingTestSupport.h"
#include "model/DetachLinkList.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"
#include "support/CaseName.h"

namespace kl::test {
namespace {

// Karl and Anna with their son Otto; Lone has no family and no events.
class SmallFamily : public ::testing::Test {
protected:
    RecordEnvironment env;
    CountingDispatcher dispatcher;
    // The scope is given the dispatcher, so it has to be declared after it and goes away before
    // it.
    Dispatcher::Scope scope{dispatcher};
    ScriptStore store;
    TestInterpreter script;
    // The FAMS lines name families that are added further down, so these links can be followed
    // once the whole fixture stands, not while its members are being built.
    std::shared_ptr<INDIRecord> karl = store.add<INDIRecord>(
        "@I1@", "INDI",
        "1 NAME Karl /Berg/\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Berlin, Germany\n"
        "1 DEAT\n2 DATE 5 MAR 1970\n2 PLAC Hamburg\n1 FAMS @F1@\n1 FAMS @F2@\n");
    std::shared_ptr<INDIRecord> anna =
        store.add<INDIRecord>("@I2@", "INDI", "1 NAME Anna Maria /Klein/\n1 SEX F\n1 FAMS @F1@\n");
    // The approximate birth date gives Otto an event without an exact day, and FAMC is his way up
    // to both parents.
    std::shared_ptr<INDIRecord> otto =
        store.add<INDIRecord>("@I3@", "INDI", "1 NAME Otto /Berg/\n1 SEX M\n1 BIRT\n2 DATE ABT 1925\n1 FAMC @F1@\n");
    std::shared_ptr<INDIRecord> lone = store.add<INDIRecord>("@I4@", "INDI", "1 NAME Lone /Wolf/\n");
    std::shared_ptr<FAMRecord> family = store.add<FAMRecord>(
        "@F1@", "FAM", "1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 MARR\n2 DATE 1920\n2 PLAC Bonn\n");
    // A second family of Karl without wife, child or marriage. It supplies the empty answers: no
    // wife, no marriage date and a day number of 0.
    std::shared_ptr<FAMRecord> widower = store.add<FAMRecord>("@F2@", "FAM", "1 HUSB @I1@\n");

    std::shared_ptr<GEDCOMRecord> byID(const std::string& id) { return store.recordWithID(id, ""); }
    // The IDs of an object attribute: one record, a list, or "None".
    std::vector<std::string> idsOf(const std::shared_ptr<Object>& object) {
        if (object == script.none) return {"None"};
        if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object)) return {record->grecordID()};
        std::vector<std::string> ids;
        // Items that are no records are passed over, so a list of other values would look empty
        // here.
        for (const Value& item : TestInterpreter::items(object))
            if (auto record = item.objectAs<GEDCOMRecord>()) ids.push_back(record->grecordID());
        return ids;
    }
};

struct TextCase {
    const char* id;
    const char* key;
    const char* expected;
};

// Joins the fixture with the parameter, so that each row works on a family built afresh and no row
// sees changes of another.
class KindTexts : public SmallFamily, public ::testing::WithParamInterface<TextCase> {};

TEST_P(KindTexts, ReadAsTheRecordHoldsThem) {
    EXPECT_EQ(byID(GetParam().id)->klis_getAttribute(GetParam().key, &script), GetParam().expected);
}

// The Soundex of Berg is B620: the B stays, r gives 6, g gives 2, and a zero fills up to four
// characters. A missing date reads as empty text, but its day number reads as "0". The index in
// the test names keeps them unique, since birthDate and others occur in several rows.
INSTANTIATE_TEST_SUITE_P(
    Keys, KindTexts,
    ::testing::Values(TextCase{"@I1@", "birthDate", "1 JAN 1900"}, TextCase{"@I1@", "deathDate", "5 MAR 1970"},
                      TextCase{"@I1@", "birthPlace", "Berlin, Germany"}, TextCase{"@I1@", "deathPlace", "Hamburg"},
                      TextCase{"@I1@", "firstName", "Karl"}, TextCase{"@I2@", "middleName", "Maria"},
                      TextCase{"@I1@", "surname", "Berg"}, TextCase{"@I1@", "surnameSoundex", "B620"},
                      TextCase{"@I2@", "sex", "F"}, TextCase{"@I1@", "alternateNAME", "Karl BERG"},
                      TextCase{"@I4@", "birthDate", ""}, TextCase{"@I4@", "birthSDN", "0"},
                      TextCase{"@I4@", "deathSDNMax", "0"}, TextCase{"@I1@", "name", "Berg, Karl"},
                      TextCase{"@F1@", "marriageDate", "1920"}, TextCase{"@F1@", "marriagePlace", "Bonn"},
                      TextCase{"@F2@", "marriageDate", ""}, TextCase{"@F2@", "marriageSDN", "0"},
                      TextCase{"@F1@", "recordType", "FAM"}),
    [](const auto& info) { return std::string(info.param.key) + "_" + std::to_string(info.index); });

// The keys whose text comes from a date or place helper answer what the
// record itself answers.
TEST_F(SmallFamily, DerivedTextsFollowTheRecordsOwnAnswers) {
    // The expected texts are taken from the record's own methods, so this test checks that key and
    // method agree and leaves the right wording to the tests of the record.
    const std::pair<const char*, std::string> keys[] = {
        {"birthDateUser", karl->birthDateUser()},
        {"deathDateUser", karl->deathDateUser()},
        {"birthPlacePlusAddress", karl->birthPlaceWithAddress()},
        {"deathPlacePlusAddress", karl->deathPlaceWithAddress()},
        {"birthSDN", std::to_string(karl->birthSDN())},
        {"birthSDNMax", std::to_string(karl->birthSDNMax())},
        {"deathSDN", std::to_string(karl->deathSDN())},
        {"deathSDNMax", std::to_string(karl->deathSDNMax())},
        {"lifeSpan", karl->lifeSpan()},
    };
    for (const auto& [key, expected] : keys) EXPECT_EQ(karl->klis_getAttribute(key, &script), expected) << key;
    // Without this line the day numbers could agree by both being 0, as they are for a person
    // without dates.
    EXPECT_NE(karl->klis_getAttribute("birthSDN", &script), "0");
    EXPECT_EQ(family->klis_getAttribute("marriageSDN", &script), std::to_string(family->marriageSDN()));
    EXPECT_EQ(family->klis_getAttribute("marriageSDNMax", &script), std::to_string(family->marriageSDNMax()));
    EXPECT_EQ(family->klis_getAttribute("marriageDateUser", &script), family->marriageDateUser());
    EXPECT_EQ(family->klis_getAttribute("marriagePlacePlusAddress", &script), family->marriagePlaceWithAddress());
}

struct ObjectCase {
    const char* id;
    const char* key;
    // The order counts, since whole vectors are compared: the father comes before the mother, and
    // @F1@ before @F2@.
    std::vector<std::string> expected;
};

class KindObjects : public SmallFamily, public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(KindObjects, AnswerRecordsOrTheScriptsNone) {
    EXPECT_EQ(idsOf(byID(GetParam().id)->klis_getObjectAttribute(GetParam().key, &script)), GetParam().expected);
}

// Lone's row with children expects an empty list, while his father and mother are the script's
// none: keys for many records differ from keys for one when nothing is there.
INSTANTIATE_TEST_SUITE_P(
    Keys, KindObjects,
    ::testing::Values(ObjectCase{"@I3@", "father", {"@I1@"}}, ObjectCase{"@I3@", "mother", {"@I2@"}},
                      ObjectCase{"@I4@", "father", {"None"}}, ObjectCase{"@I4@", "mother", {"None"}},
                      ObjectCase{"@I1@", "children", {"@I3@"}}, ObjectCase{"@I1@", "spouses", {"@I2@"}},
                      ObjectCase{"@I1@", "spouseFamilies", {"@F1@", "@F2@"}},
                      ObjectCase{"@I3@", "parents", {"@I1@", "@I2@"}},
                      // The father's other family counts among the parent families.
                      ObjectCase{"@I3@", "parentFamilies", {"@F1@", "@F2@"}},
                      ObjectCase{"@I4@", "children", {}}, ObjectCase{"@F1@", "husband", {"@I1@"}},
                      ObjectCase{"@F1@", "wife", {"@I2@"}}, ObjectCase{"@F2@", "wife", {"None"}},
                      ObjectCase{"@F1@", "children", {"@I3@"}}),
    [](const auto& info) { return std::string(info.param.key) + "_" + std::to_string(info.index); });

struct SetterCase {
    const char* id;
    const char* key;
    const char* value;
    // Differs from the value where the setter normalises: "female" is stored and read back as "F".
    const char* readBack;  // the key's text afterwards
};

class KindSetters : public SmallFamily, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(KindSetters, ChangeTheRecordOnTheMainThread) {
    auto record = byID(GetParam().id);
    // True says that the key was handled. Whether the value was accepted shows in the script's
    // error list, so both have to be checked.
    EXPECT_TRUE(record->klis_setAttribute(GetParam().key, GetParam().value, &script));
    // The setter goes through the dispatcher exactly once and waits for it, so the new value can
    // be read straight afterwards.
    EXPECT_EQ(dispatcher.waited, 1);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(record->klis_getAttribute(GetParam().key, &script), GetParam().readBack);
}

// Lone starts without any events, so his rows also show that a setter makes the missing event. The
// death date of Karl replaces one that is there. The sex is set on Lone because he is a spouse in
// no family.
INSTANTIATE_TEST_SUITE_P(
    Keys, KindSetters,
    ::testing::Values(SetterCase{"@I4@", "birthDate", "2 FEB 1950", "2 FEB 1950"},
                      SetterCase{"@I4@", "birthPlace", "Wien", "Wien"},
                      SetterCase{"@I1@", "deathDate", "1971", "1971"},
                      SetterCase{"@I4@", "deathPlace", "Graz", "Graz"}, SetterCase{"@I4@", "sex", "female", "F"},
                      SetterCase{"@F1@", "marriageDate", "12 MAY 1921", "12 MAY 1921"},
                      SetterCase{"@F2@", "marriagePlace", "Köln", "Köln"}),
    [](const auto& info) { return std::string(info.param.key) + "_" + std::to_string(info.index); });

TEST_F(SmallFamily, RefusedSexReachesTheScriptAsAnErrorYetTheKeyWasHandled) {
    EXPECT_TRUE(lone->klis_setAttribute("sex", "x", &script));
    EXPECT_EQ(script.errors, std::vector<std::string>{"Sex must begin in 'M', 'F', or 'U'"});
    // Lone has no SEX line, and "U" is the answer for that, so the refused value left nothing
    // behind.
    EXPECT_EQ(lone->sex(), "U");
    // Karl is the husband in @F1@ and @F2@. Changing his sex would contradict those families, so
    // even a valid letter is refused.
    EXPECT_TRUE(karl->klis_setAttribute("sex", "F", &script));
    // The error of the first refusal is still in the list, hence the look at the last entry.
    EXPECT_EQ(script.errors.back(), "Can't change the sex if individual is spouse in a family record");
    EXPECT_EQ(karl->sex(), "M");
}

TEST_F(SmallFamily, ReadOnlyKeysAndAFamilysNameCannotBeSet) {
    // False means that the key cannot be set here. No error text goes with it, as the empty list
    // at the end of the test shows.
    EXPECT_FALSE(family->klis_setAttribute("name", "Smith", &script));
    EXPECT_FALSE(karl->klis_setAttribute("birthSDN", "12", &script));
    EXPECT_FALSE(family->klis_setAttribute("marriageSDN", "12", &script));
    EXPECT_TRUE(karl->klis_setAttribute("name", "Carl /Berg/", &script)) << "the record's own name setter";
    // The name was given in GEDCOM form with the surname between slashes, and the given name is
    // read back out of it.
    EXPECT_EQ(karl->klis_getAttribute("firstName", &script), "Carl");
    EXPECT_TRUE(script.errors.empty());
}

// ---- the header

class HeaderScripting : public SmallFamily {
protected:
    // The initialiser calls a member function that uses the store. This works because the store
    // belongs to the base class and is complete before any member of this class is built.
    std::shared_ptr<HEADRecord> header = installHeader();
    std::shared_ptr<HEADRecord> installHeader() {
        auto made = std::make_shared<HEADRecord>();
        // The three home links are a person, an ID that no record has, and a family. The detaching
        // test below relies on exactly this mix.
        made->reparse("0 HEAD\n1 SOUR Kinlore II\n2 VERS 2.0\n2 CORP Maker\n1 LANG German\n1 PLAC\n2 FORM City, Country\n"
                      "1 _HME @I3@\n1 _HME @X9@\n1 _HME @F1@\n");
        store.install(made);
        return made;
    }
};

struct RecordingDetachList : DetachLinkList {
    std::vector<std::string> entries;
    void addDetachLink(const StructureRef& link, const std::optional<LinkName>& name, const std::optional<std::string>&,
                       GEDCOMObject*) override {
        // The name has two parts, the kind of record and its display name, so Otto's link becomes
        // "_HME INDI: Berg, Otto". Links that come without a name are not recorded.
        if (name) entries.push_back(link->gtag() + " " + (*name)[0] + ": " + (*name)[1]);
    }
};

TEST_F(HeaderScripting, KeysReadAndSetTheLanguageAndPlaceHierarchy) {
    EXPECT_EQ(header->klis_getAttribute("language", &script), "German");
    EXPECT_EQ(header->klis_getAttribute("placeHierarchy", &script), "City, Country");
    EXPECT_EQ(header->klis_getAttribute("name", &script), "Header Record");
    EXPECT_TRUE(header->klis_setAttribute("language", "English", &script));
    EXPECT_TRUE(header->klis_setAttribute("placeHierarchy", "Town, State", &script));
    // Read through the record's own methods and not through the keys, so a setter and getter that
    // agreed on a wrong place would be noticed.
    EXPECT_EQ(header->language(), "English");
    EXPECT_EQ(header->placeHierarchy(), "Town, State");
    EXPECT_FALSE(header->klis_setAttribute("name", "Mine", &script));
    EXPECT_EQ(header->klis_getAttribute("id", &script), "HEAD") << "other keys are the record's";
}

TEST_F(HeaderScripting, ReportNamesTheFileAndTheSoftware) {
    // This flag asks for an array with one line per fact, while the call with 0 further down
    // answers a single running text.
    const Value list = header->reportDescription(GEDCOMRecord::kReportList);
    ASSERT_TRUE(list.array());
    std::vector<std::string> lines;
    for (const Value& line : *list.array()) lines.push_back(line.toString());
    EXPECT_EQ(lines, (std::vector<std::string>{"Record: Header", "File: Untitled",
                                               "Software: Kinlore II (Version 2.0, Maker)"}));
    // The new text has no version and no maker, so the sentence has to end after the software's
    // name with no empty brackets.
    header->reparse("0 HEAD\n1 SOUR Kinlore II\n");
    EXPECT_EQ(header->reportDescription(0).toString(),
              "The Header record for the file 'Untitled'. File being edited by the software Kinlore II. ");
}

TEST_F(HeaderScripting, OffersOnlyHomeLinksThatNameARecordForDetaching) {
    RecordingDetachList list;
    header->addLinksToList(list, std::nullopt);
    // Two entries for three _HME lines: @X9@ leads to no record and is left out, while the other
    // two keep their order in the header.
    EXPECT_EQ(list.entries, (std::vector<std::string>{"_HME INDI: Berg, Otto", "_HME FAM: " + family->viewName()}));
}

}  // namespace
}  // namespace kl::test
