// Search criteria: rows read into the four lists, validation with its
// messages, the text and day-number comparisons, and records tested
// against criteria, on small records and on a large real-world tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "index/IndexTestSupport.h"
#include "index/SearchCriteria.h"
#include "foundation/TextCase.h"

namespace kl {
namespace {

using test::IndexFixture;
using C = SearchCriteria;

// Leaves the record type title and the album at their defaults; a test that needs an album sets it
// on the returned row.
CriterionRow row(int kind, int comparison, std::string text) {
    CriterionRow r;
    r.kind = kind;
    r.comparison = comparison;
    r.text = std::move(text);
    return r;
}

// Comparison and text stay unset, since a record type row is matched by its title.
CriterionRow typeRow(std::string title) {
    CriterionRow r;
    r.kind = C::RecordType;
    r.recordTypeTitle = std::move(title);
    return r;
}

// Runs rows through the same steps for the tests below: read into criteria, validate, then test
// each candidate record. A document must have been read or opened first, because both helpers take
// their lists from it.
struct SearchFixture : IndexFixture {
    // The IDs of the hits of the rows, after validation.
    std::vector<std::string> hits(const std::vector<CriterionRow>& rows, std::vector<std::string>* texts = nullptr) {
        // Reading can fail before validation starts, for example on an empty required text, so the
        // result is checked before it is used. An ASSERT cannot stand here, because it returns
        // void and this function returns a vector.
        auto criteria = C::readCriteria(rows, lists());
        EXPECT_TRUE(criteria);
        if (!criteria) return {};
        auto failure = criteria->validate();
        // The message is streamed only when the expectation fails, so the empty optional is not
        // dereferenced on success.
        EXPECT_FALSE(failure) << failure->message;
        std::vector<std::string> ids;
        for (const auto& record : criteria->recordsToSearch(lists()))
            if (auto text = criteria->testRecord(*record, &doc.gedcomModel())) {
                // Strips the @ at either end: "@I1@" has four characters, so substr(1, 2) gives
                // "I1".
                ids.push_back(record->grecordID().substr(1, record->grecordID().size() - 2));
                if (texts) texts->push_back(*text);
            }
        return ids;
    }
    // Criteria that cannot be read and criteria that fail validation come out as the same kind of
    // result, so one table can cover both. For the first kind the message is supplied here, with
    // no information and the regex flag off.
    std::optional<C::Failure> failure(const std::vector<CriterionRow>& rows) {
        auto criteria = C::readCriteria(rows, lists());
        if (!criteria) return C::Failure{"Required search text is empty.", "", false};
        return criteria->validate();
    }
};

// Two births one day apart, the first with a place and the second without, then a person with no
// birth at all. The note repeats "Anna", so a text search without a record type can hit both a
// person and a note.
const char* kBirths =
    "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 BIRT\n2 DATE 1 JAN 1850\n2 PLAC Oslo\n"
    "0 @I2@ INDI\n1 NAME Cora /Dahl/\n1 BIRT\n2 DATE 2 JAN 1850\n"
    "0 @I3@ INDI\n1 NAME Eli /Falk/\n"
    "0 @N1@ NOTE Anna was here\n";

TEST(SearchCriteriaReading, DateComparisonsOfDatePathsCompareDaysAndEverythingElseComparesText) {
    IndexFixture f;
    f.read(kBirths);
    struct Case {
        CriterionRow row;
        // Expected sizes of three of the criteria lists. Each case has a single row, so exactly
        // one of them is 1.
        std::size_t expressions, dates, others;
    };
    // BirthDate moves between lists with its comparison: IsBefore makes it a date, Contains an
    // expression. IsBefore on a name stays a text comparison, and AnyDate and GEDCOMText go to the
    // others whatever is compared here.
    const Case cases[] = {
        {row(C::BirthDate, C::IsBefore, "1850"), 0, 1, 0},
        {row(C::BirthDate, C::Contains, "1850"), 1, 0, 0},
        {row(C::NameTitle, C::IsBefore, "Smith"), 1, 0, 0},
        {row(C::AnyDate, C::IsAfter, "1850"), 0, 0, 1},
        {row(C::GEDCOMText, C::Contains, "x"), 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto criteria = C::readCriteria({c.row}, f.lists());
        ASSERT_TRUE(criteria);
        EXPECT_EQ(criteria->expressions().size(), c.expressions) << c.row.kind << "/" << c.row.comparison;
        EXPECT_EQ(criteria->dates().size(), c.dates) << c.row.kind << "/" << c.row.comparison;
        EXPECT_EQ(criteria->others().size(), c.others) << c.row.kind << "/" << c.row.comparison;
    }
    EXPECT_FALSE(C::readCriteria({row(C::NameTitle, C::Contains, "")}, f.lists())) << "an empty text";
    EXPECT_TRUE(C::readCriteria({row(C::NameTitle, C::IsAnyText, "")}, f.lists())) << "is any text needs none";
}

TEST(SearchCriteriaValidation, RefusesWithTheMessagesAUserReads) {
    SearchFixture f;
    f.read(kBirths);
    struct Case {
        const char* name;
        std::vector<CriterionRow> rows;
        const char* message;  // nullptr: accepted
    };
    // The same text can pass or fail depending on its comparison: "xyz" is refused where a date
    // must be understood, but accepted for Contains, which compares characters. Repeating one
    // record type is no conflict; two different types are.
    const Case cases[] = {
        {"one type twice", {typeRow("Individual"), typeRow("Individual")}, nullptr},
        {"two types", {typeRow("Individual"), typeRow("Notes")},
         "Search criteria are trying to match two different record types."},
        {"empty text", {row(C::NameTitle, C::Contains, "")}, "Required search text is empty."},
        {"empty GEDCOM text", {row(C::GEDCOMText, C::Contains, "")}, "Required search text is empty."},
        {"invalid date", {row(C::AnyDate, C::IsAfter, "xyz")},
         "Cannot search for date 'xyz' because it is an invalid date."},
        {"date path, invalid date", {row(C::BirthDate, C::Is, "xyz")},
         "Cannot search for date 'xyz' because it is an invalid date."},
        {"date text searched as text", {row(C::AnyDate, C::Contains, "xyz")}, nullptr},
        {"bad pattern", {row(C::NameTitle, C::MatchesRegex, "[a-")}, "Invalid regular expression"},
        {"bad pattern in GEDCOM text", {row(C::GEDCOMText, C::DoesNotMatchRegex, "(")}, "Invalid regular expression"},
        {"unicode class", {row(C::NameTitle, C::MatchesRegex, "\\p{L}")}, nullptr},
        {"unknown unicode class", {row(C::NameTitle, C::MatchesRegex, "\\p{Nonesuch}")}, "Invalid regular expression"},
        {"album needs no text", {row(C::InAlbum, C::Is, "")}, nullptr},
    };
    for (const Case& c : cases) {
        const auto failure = f.failure(c.rows);
        if (!c.message) {
            EXPECT_FALSE(failure) << c.name << ": " << failure->message;
            continue;
        }
        // Stops here when no failure came back, since the next line dereferences it.
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->message, c.message) << c.name;
    }
    const auto regex = f.failure({row(C::NameTitle, C::MatchesRegex, "[a-")});
    EXPECT_TRUE(regex->regex);
    EXPECT_EQ(regex->information, "[a-") << "the alert shows the pattern";
}

TEST(SearchCompare, EachComparisonOverNamesOfDifferentCaseAndLength) {
    struct Case {
        const char* value;
        int comparison;
        bool holds;
    };
    // Against the search text "anna".
    const Case cases[] = {
        {"Anna", C::Is, true},           {"Annabel", C::Is, false},         {"", C::Is, false},
        {"anna", C::IsNot, false},       {"Annabel", C::IsNot, true},       {"Annabel", C::Contains, true},
        {"", C::Contains, false},        {"Annabel", C::DoesNotContain, false}, {"", C::DoesNotContain, true},
        {"Annabel", C::StartsWith, true}, {"", C::StartsWith, false},       {"Annabel", C::EndsWith, false},
        {"ANNA", C::EndsWith, true},     {"Annabel", C::DoesNotStartWith, false}, {"", C::DoesNotStartWith, true},
        {"Annabel", C::DoesNotEndWith, true}, {"anna", C::DoesNotEndWith, false}, {"Anna", C::IsBefore, true},
        {"Annabel", C::IsBefore, false}, {"", C::IsBefore, true},           {"Annabel", C::IsAfter, true},
        {"", C::IsAfter, false},         {"anna", C::IsAfter, true},        {"Annabel", C::MatchesRegex, false},
        {"anna", C::MatchesRegex, true}, {"Anna", C::DoesNotMatchRegex, true}, {"annabel", C::DoesNotMatchRegex, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::searchCompare(c.value, "anna", c.comparison, false), c.holds) << c.value << " " << c.comparison;
    EXPECT_FALSE(C::searchCompare("anna", "^[A-Z]", C::MatchesRegex, false)) << "patterns respect case";
    EXPECT_TRUE(C::searchCompare("Anna", "^[A-Z]", C::MatchesRegex, false));
    // For IsAnyText the last flag alone decides: an empty value with the flag set holds, and a
    // filled one without it does not.
    EXPECT_TRUE(C::searchCompare("", "x", C::IsAnyText, true)) << "any text asks for a structure";
    EXPECT_FALSE(C::searchCompare("text", "x", C::IsAnyText, false));

    std::optional<C::Range> range;
    EXPECT_TRUE(C::searchCompare("Anna Berg", "BERG", C::Contains, false, &range));
    // A range is a start counted from 0 and a length: "Anna " takes five characters, so "Berg"
    // starts at 5 and is 4 long.
    EXPECT_EQ(range, (C::Range{5, 4}));
    // The range still holds the previous match when this call begins, so the check after it proves
    // that the call clears it.
    EXPECT_TRUE(C::searchCompare("Anna Berg", "Dahl", C::DoesNotContain, false, &range));
    EXPECT_FALSE(range) << "a failed search leaves no range";

    // Day numbers follow the same inclusive rule as text: 10 against 10 is both before and after.
    EXPECT_TRUE(C::searchSdnCompare(10, 10, C::Is));
    EXPECT_TRUE(C::searchSdnCompare(10, 10, C::IsBefore));
    EXPECT_TRUE(C::searchSdnCompare(10, 10, C::IsAfter));
    EXPECT_FALSE(C::searchSdnCompare(11, 10, C::IsBefore));
    EXPECT_TRUE(C::searchSdnCompare(11, 10, C::Contains)) << "other comparisons always hold";
}

TEST(SearchRecords, BirthDateBeforeAYearKeepsItsFirstDayOnly) {
    SearchFixture f;
    f.read(kBirths);
    std::vector<std::string> texts;
    // A bare year is compared as 1 January. With the inclusive bound, I1, born that very day, is a
    // hit, and I2, born a day later, is not.
    EXPECT_EQ(f.hits({row(C::BirthDate, C::IsBefore, "1850")}, &texts), std::vector<std::string>{"I1"});
    EXPECT_EQ(texts, std::vector<std::string>{"1 JAN 1850"}) << "the hit shows the date";
    EXPECT_EQ(f.hits({row(C::BirthDate, C::IsAfter, "2 JAN 1850")}), std::vector<std::string>{"I2"});
    // Contains looks at the date's characters instead of its day number, so both births of 1850
    // are found.
    EXPECT_EQ(f.hits({row(C::BirthDate, C::Contains, "1850")}), (std::vector<std::string>{"I1", "I2"}));
}

TEST(SearchRecords, EveryRowMustHoldAndTheRecordTypeNarrowsTheRecords) {
    SearchFixture f;
    f.read(kBirths);
    EXPECT_EQ(f.hits({row(C::NameTitle, C::Contains, "anna"), row(C::BirthPlace, C::Is, "oslo")}),
              std::vector<std::string>{"I1"});
    // Without the type row, I1 would hold the word too, in its name; the type leaves just the
    // note.
    EXPECT_EQ(f.hits({row(C::GEDCOMText, C::Contains, "anna"), typeRow("Notes")}), std::vector<std::string>{"N1"});
    EXPECT_EQ(f.hits({row(C::AnyPlace, C::StartsWith, "os")}), std::vector<std::string>{"I1"});
}

TEST(SearchRecords, ARecordWithoutDatesIsNeverAnAnyDateHit) {
    SearchFixture f;
    f.read(kBirths);
    // The negative comparisons matter most here: a record with no date could be taken to satisfy
    // "does not contain 1999" trivially, and the rule is that it does not.
    for (int comparison : {int(C::Contains), int(C::DoesNotContain), int(C::IsNot), int(C::IsAfter)}) {
        const auto ids = f.hits({row(C::AnyDate, comparison, "1999"), typeRow("Individual")});
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "I3"), 0) << comparison;
    }
    // Shows that the dated records are still found by a negative comparison, so I3 is missing for
    // want of a date and not because nothing matched.
    EXPECT_EQ(f.hits({row(C::AnyDate, C::DoesNotContain, "1999"), typeRow("Individual")}),
              (std::vector<std::string>{"I1", "I2"}));
}

TEST(SearchRecords, GEDCOMTextShowsTheWholeLineThatMatched) {
    SearchFixture f;
    f.read(kBirths);
    std::vector<std::string> texts;
    EXPECT_EQ(f.hits({row(C::GEDCOMText, C::Contains, "oslo")}, &texts), std::vector<std::string>{"I1"});
    // The hit's text includes the level and the tag, not just the matched word.
    EXPECT_EQ(texts, std::vector<std::string>{"2 PLAC Oslo"});
    // The helper appends to this vector, so it is emptied before each reuse.
    texts.clear();
    EXPECT_EQ(f.hits({row(C::GEDCOMText, C::MatchesRegex, "Da[h]l")}, &texts), std::vector<std::string>{"I2"});
    EXPECT_EQ(texts, std::vector<std::string>{"1 NAME Cora /Dahl/"});
    texts.clear();
    // The pattern wants one capital, three small letters and a space. "Anna " and "Cora " fit;
    // "Eli " has only two small letters after its capital, so I3 is left out.
    EXPECT_EQ(f.hits({row(C::GEDCOMText, C::MatchesRegex, "NAME \\p{Lu}\\p{Ll}{3} ")}),
              (std::vector<std::string>{"I1", "I2"}))
        << "Unicode letter classes";
}

// A 30,000-character note: std::regex overflowed the worker's stack on the
// first two patterns and ran for minutes on the third. A record the pattern
// cannot be decided on is no hit, says why through the allowance, and the
// next record is searched as usual.
TEST(SearchRecords, APatternBeyondItsLimitsEndsForThatRecordOnly) {
    SearchFixture f;
    // The note holds neither an x nor a b, so no pattern below can match it.
    const std::string longNote = "0 @N1@ NOTE " + std::string(30000, 'a') + "\n";
    f.read(longNote + "0 @N2@ NOTE a short x\n");
    struct Case {
        const char* pattern;
        int comparison;
        std::vector<std::string> hits;
        std::optional<Regex::Outcome> longNote;  // how the long note's search ended, when unfinished
    };
    // The DoesNotMatchRegex row is the telling one: N2 contains an x and so is no hit, and the
    // long note, whose search was cut off, must not count as "does not match" either. In the last
    // row N2 has no b, so it fails by an ordinary finished search.
    const Case cases[] = {
        {"(.|\\n)*x", C::MatchesRegex, {"N2"}, Regex::Outcome::TooLong},
        {"[^x]*x", C::MatchesRegex, {"N2"}, Regex::Outcome::TooLong},
        {"[^x]*x", C::DoesNotMatchRegex, {}, Regex::Outcome::TooLong},
        {"(a*)*b", C::MatchesRegex, {}, Regex::Outcome::TooLong},
    };
    for (const Case& c : cases) {
        auto criteria = C::readCriteria({row(C::GEDCOMText, c.comparison, c.pattern), typeRow("Notes")}, f.lists());
        ASSERT_TRUE(criteria);
        ASSERT_FALSE(criteria->validate()) << c.pattern;
        std::vector<std::string> hits;
        std::optional<Regex::Outcome> longNoteEnd;
        for (const auto& record : criteria->recordsToSearch(f.lists())) {
            // A fresh allowance for each record keeps one record's interruption from affecting the
            // next.
            Regex::Allowance allowance;
            if (criteria->testRecord(*record, &f.doc.gedcomModel(), allowance))
                hits.push_back(record->grecordID().substr(1, record->grecordID().size() - 2));
            else if (record->grecordID() == "@N1@")
                longNoteEnd = allowance.interruption();
        }
        EXPECT_EQ(hits, c.hits) << c.pattern;
        EXPECT_EQ(longNoteEnd, c.longNote) << c.pattern;
    }
}

TEST(SearchRecords, AnInAlbumRowWithoutAnAlbumMatchesNothing) {
    SearchFixture f;
    f.open(kBirths);
    CriterionRow album = row(C::InAlbum, C::Is, "");
    // Validation accepts an album row without an album, as the table above shows, so the empty
    // result comes from testing the records.
    EXPECT_TRUE(f.hits({album}).empty());
    // The album is filled from the current selection, so the type and then the record must be
    // selected first. The album must also exist before front() is taken from the list.
    f.index->selectRecordType("INDI");
    f.index->selectByRecordIDs(std::vector<std::string>{"@I2@"});
    f.index->populateAlbum(4501);
    album.album = AlbumChoice(f.lists().albums().front());
    EXPECT_EQ(f.hits({album}), std::vector<std::string>{"I2"});
}

TEST(SearchRecords, GEDCOMTextFindsExactlyTheRecordsHoldingTheWordInALargeTree) {
    const std::string file = std::string(KL_TESTDATA) + "/gedcom/gedcom-parse/compat-paf2.ged";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
    SearchFixture f;
    // Keeps the load of a large file out of the undo history; the enabling call after it must stay
    // paired with this one.
    f.doc.undo().disableUndoRegistration();
    f.doc.gedcomModel().setGedcomFromFile(file);
    f.doc.undo().enableUndoRegistration();
    // Guards against a load that failed or stopped early, where comparing two tiny counts would
    // prove nothing.
    ASSERT_GT(f.doc.gedcomModel().numberOfType("INDI"), 3000u);
    // Must be lower case, because it is looked for in lowered text.
    const std::string word = "england";
    // The expected number is counted independently of the search, by a plain substring test over
    // each record's text.
    std::size_t expected = 0;
    for (const auto& record : f.lists().collectRecords(std::nullopt))
        if (textcase::lower(record->gedcomString()).find(word) != std::string::npos) ++expected;
    ASSERT_GT(expected, 10u);
    // The capital differs from the word counted above, so the equal count also confirms that case
    // is ignored.
    EXPECT_EQ(f.hits({row(C::GEDCOMText, C::Contains, "England")}).size(), expected);
}

}  // namespace
}  // namespace kl
