// Sorting records lists: whole-list sorts by one or two expressions, the
// reversal on a second sort, blanks last both ways, sorted insertion,
// re-placing an edited record and type-ahead.
#include <gtest/gtest.h>

#include <algorithm>

#include "StoreTestSupport.h"
#include "document/DocumentNotifications.h"
#include "document/IndexStyle.h"
#include "document/KLExpression.h"
#include "document/RecordSorter.h"
#include "document/RecordsList.h"
#include "document/SortValue.h"
#include "foundation/ShellSort.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// A list of individuals whose NAME (and AGE) lines give the sort values;
// an empty text leaves the line out, so the value is blank.
class Sorting : public testing::Test, public test::StoreFixture {
protected:
    // A pair is a name and an age. IDs follow the position from 1, so the third person is @I3@,
    // which lets tests state an expected order by ID. The list is fetched again after the read.
    void fill(const std::vector<std::pair<std::string, std::string>>& people) {
        std::string text = "0 HEAD\n";
        for (size_t i = 0; i < people.size(); ++i) {
            text += "0 @I" + std::to_string(i + 1) + "@ INDI\n";
            if (!people[i].first.empty()) text += "1 NAME " + people[i].first + "\n";
            if (!people[i].second.empty()) text += "1 AGE " + people[i].second + "\n";
        }
        read(text + "0 TRLR\n");
        indis = list("INDI");
    }
    void sortBy(const char* primary, const char* secondary = nullptr) {
        RecordSorter(indis, KLExpression::expressionFromString(primary),
                     secondary ? KLExpression::expressionFromString(secondary) : nullptr)
            .sort();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& r : indis->order()) out.push_back(r->findContentsWithTag("NAME", 1));
        return out;
    }
    std::shared_ptr<GEDCOMRecord> person(const std::string& name, const std::string& age = "") {
        auto r = std::make_shared<GEDCOMRecord>("@X" + std::to_string(++made) + "@", "INDI");
        if (!name.empty()) r->addLevel(1, "NAME", name);
        if (!age.empty()) r->addLevel(1, "AGE", age);
        return r;
    }
    std::shared_ptr<RecordsList> indis;
    int made = 0;
};

// sortOrder is -1 for ascending and 1 for descending. A sort by the expression that howSorted
// already holds flips it.
TEST_F(Sorting, AscendingThenDescendingWithBlanksLastBothTimes) {
    fill({{"carl", ""}, {"Anna", ""}, {"", ""}, {"bert", ""}, {"", ""}});
    sortBy("NAME");
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna", "bert", "carl", "", ""}));
    EXPECT_EQ(indis->howSorted(), (std::vector<std::string>{"NAME"}));
    EXPECT_EQ(indis->sortOrder(), -1);
    sortBy("NAME");
    EXPECT_EQ(names(), (std::vector<std::string>{"carl", "bert", "Anna", "", ""}));
    EXPECT_EQ(indis->sortOrder(), 1);
}

TEST_F(Sorting, AllBlankListStaysAsItWas) {
    fill({{"", "1"}, {"", "2"}, {"", "3"}});
    const auto before = indis->recordIDArray();
    sortBy("NAME");
    EXPECT_EQ(indis->recordIDArray(), before);
}

TEST_F(Sorting, ReversedPairIsFixedAndEqualPrimariesFallToTheSecondExpression) {
    fill({{"b", ""}, {"a", ""}});
    sortBy("NAME");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));

    // jones comes first; the three smiths are equal but for case, so AGE decides: 12, 30, then the
    // one without an age. That gives @I3@, @I2@, @I1@, @I4@.
    fill({{"smith", "30"}, {"Smith", "12"}, {"jones", "5"}, {"smith", ""}});
    sortBy("NAME", "AGE.number");
    EXPECT_EQ(indis->recordIDArray(), (std::vector<std::string>{"@I3@", "@I2@", "@I1@", "@I4@"}));
}

TEST_F(Sorting, NumericSortTreatsZeroAsBlank) {
    // The zero of "b" falls behind with the missing age of "d", and these two keep the order b, d
    // in both directions, while 7, 12, 40 turns to 40, 12, 7.
    fill({{"a", "40"}, {"b", "0"}, {"c", "7"}, {"d", ""}, {"e", "12"}});
    sortBy("AGE.number");
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "e", "a", "b", "d"}));
    sortBy("AGE.number");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "e", "c", "b", "d"}));
}

TEST_F(Sorting, NewRecordsGoToTheirSortedPlaceBeforeTheBlankTail) {
    struct Case {
        const char* name;
        size_t at;
    };
    // The place is an index into three names and two blanks: "zed" follows the last name at 3,
    // ahead of the blanks, and a blank record goes to the very end at 5.
    for (const Case& c : {Case{"zed", 3}, Case{"Cleo", 2}, Case{"aaron", 0}, Case{"", 5}}) {
        fill({{"anna", ""}, {"bert", ""}, {"dora", ""}, {"", ""}, {"", ""}});
        sortBy("NAME");
        EXPECT_EQ(indis->insertLocationForRecord(*person(c.name)), c.at) << c.name;
    }
}

TEST_F(Sorting, InADescendingAllBlankListANonBlankRecordGoesFirst) {
    fill({{"", ""}, {"", ""}});
    // Sets the sort state without sorting, which is enough for the insertion to go by.
    indis->setHowSorted({"NAME"}, 1);
    EXPECT_EQ(indis->insertLocationForRecord(*person("x")), 0u);
}

TEST_F(Sorting, SortedInsertionKeepsTheOrderOnInstall) {
    fill({{"anna", ""}, {"dora", ""}, {"", ""}});
    sortBy("NAME");
    auto created = model.createNewRecordOfType("INDI");
    // A new individual already carries a name ("Female /New/"); type over it.
    created->findStructureWithTag("NAME")->changeContents("carl");
    // The new record entered the list before it had its final name, so it is taken out and added
    // again, this time to its sorted place.
    indis->removeRecord(created);
    indis->addRecord(created, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"anna", "carl", "dora", ""}));
    EXPECT_EQ(indis->recordWithID(created->grecordID()), created);
}

TEST_F(Sorting, EditedRecordIsMovedToItsPlace) {
    fill({{"anna", ""}, {"bert", ""}, {"carl", ""}});
    sortBy("NAME");
    auto anna = indis->recordWithIndex(0);
    anna->findStructureWithTag("NAME")->changeContents("zoe");
    test::NotificationLog log({notification_names::ListOrderOrTextChanged});
    // Receivers read the notice's object back as a GEDCOMObject, as the observer in the next test
    // does, so the pointer is converted to that base before it is posted.
    NotificationCenter::defaultCenter().post(notification_names::RecordMayNeedSorting,
                                             static_cast<const GEDCOMObject*>(anna.get()));
    EXPECT_EQ(names(), (std::vector<std::string>{"bert", "carl", "zoe"}));
    EXPECT_EQ(log.count(notification_names::ListOrderOrTextChanged), 1u);
    EXPECT_EQ(indis->recordWithID(anna->grecordID()), anna);
}

// A step that deletes, adds and renames many records of a sorted list at
// once (the list takes them in when next read), then its Undo and Redo:
// the list stays sorted, holds what it should and finds each by its ID.
// Each edit is told to the lists as the index window tells them.
TEST_F(Sorting, ManyRecordsDeletedAddedAndRenamedInOneStepKeepTheListSorted) {
    constexpr int kPeople = 120;
    // Pads to four digits so that the order of the texts is the order of the numbers: 370 gives
    // "n0370". A fifth digit would make the unsigned count of zeros wrap, so n must stay from 0 to
    // 9999.
    auto nameOf = [](int n) {
        std::string digits = std::to_string(n);
        return "n" + std::string(4 - digits.size(), '0') + digits;
    };
    std::vector<std::pair<std::string, std::string>> people;
    // Reads as ((i * 37) % 120) * 10. As 37 and 120 share no factor, the numbers are 0 to 1190 in
    // steps of ten, each once, in mixed order: 1 gives 370, 4 gives 280.
    for (int i = 0; i < kPeople; ++i) people.push_back({nameOf(i * 37 % kPeople * 10), ""});
    fill(people);
    sortBy("NAME");
    std::vector<Observation> window;
    for (const char* edit : {notification_names::RecordStructuresChanged, notification_names::RecordStructureContentsChanged})
        window.push_back(NotificationCenter::defaultCenter().addObserver(edit, nullptr, [](const Notification& note) {
            if (const GEDCOMRecord* record = static_cast<const GEDCOMObject*>(note.object)->theRecord())
                NotificationCenter::defaultCenter().post(notification_names::RecordMayNeedSorting,
                                                         static_cast<const GEDCOMObject*>(record));
        }));
    // The lookup by ID is checked along with the order, because the list must keep both in step
    // when records come, go and move.
    auto sortedAndWhole = [&](std::size_t count) {
        const auto shown = names();
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(indis->count(), count);
        EXPECT_EQ(shown.size(), count);
        for (const auto& record : indis->order()) EXPECT_EQ(indis->recordWithID(record->grecordID()), record);
    };
    const auto before = names();
    // A copy of the order, so that the deletions in the loop do not shift what an index refers to.
    const auto listed = indis->order();
    document.undo.beginUndoGrouping();
    // Multiples of 3 are deleted and other multiples of 5 renamed: 5 gets 1200 - 35, "n1165".
    // Multiples of 12 also add a record whose number ends in 5, so 12 gives "n0125", which falls
    // between two original names.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i % 3 == 0)
            model.deleteRecord(listed[i]);
        else if (i % 5 == 0)
            listed[i]->findStructureWithTag("NAME")->setContents(nameOf(static_cast<int>(kPeople * 10 - i * 7)));
        if (i % 12 == 0)
            model.createNewRecordOfType("INDI")->findStructureWithTag("NAME")->setContents(
                nameOf(static_cast<int>(i * 10 + 5)));
    }
    document.undo.endUndoGrouping();
    // 120 - 40 deleted + 10 added = 90; renaming leaves the count as it is.
    const std::size_t count = kPeople - kPeople / 3 + kPeople / 12;
    sortedAndWhole(count);
    const auto after = names();
    document.undo.undo();
    sortedAndWhole(kPeople);
    EXPECT_EQ(names(), before);
    document.undo.redo();
    sortedAndWhole(count);
    EXPECT_EQ(names(), after);
}

TEST_F(Sorting, TypeAheadFindsTheFirstValueWithTheTypedPrefix) {
    fill({{"Baker", ""}, {"adams", ""}, {"BROWN", ""}, {"Carter", ""}, {"", ""}});
    std::string match;
    EXPECT_EQ(indis->findSortedString("br", &match), -1) << "an unsorted list finds nothing";
    sortBy("NAME");
    struct Case {
        const char* typed;
        long at;
        const char* match;
    };
    // Text that begins no name gives the place where it would stand: "zz" comes after Carter and
    // so lands on the blank tail, index 4, with an empty match.
    for (const Case& c : {Case{"b", 1, "Baker"}, Case{"br", 2, "BROWN"}, Case{"A", 0, "adams"},
                          Case{"zz", 4, ""}, Case{"c", 3, "Carter"}}) {
        EXPECT_EQ(indis->findSortedString(c.typed, &match), c.at) << c.typed;
        EXPECT_EQ(match, c.match) << c.typed;
    }
}

// In a descending list the values that start with the typed text stand
// before the place the text itself would take, so the find steps back to them.
TEST_F(Sorting, TypeAheadFindsTheNearestMatchInBothOrders) {
    // Descending, "br" would itself stand behind BROWN, which is longer and so greater; the find
    // steps back to BROWN at 1. No name begins with "bz", so it lands on the next entry: Carter at
    // 3 ascending, BROWN at 1 descending.
    struct Case {
        bool descending;
        const char* typed;
        long at;
        const char* match;
    };
    // Ascending: adams, Baker, BROWN, Carter, blank; descending: Carter,
    // BROWN, Baker, adams, blank.
    for (const Case& c : {Case{false, "baker", 1, "Baker"}, Case{false, "br", 2, "BROWN"},
                          Case{false, "bz", 3, "Carter"}, Case{true, "baker", 2, "Baker"},
                          Case{true, "Brown", 1, "BROWN"}, Case{true, "br", 1, "BROWN"}, Case{true, "c", 0, "Carter"},
                          Case{true, "ad", 3, "adams"}, Case{true, "bz", 1, "BROWN"}, Case{true, "aa", 4, ""}}) {
        fill({{"Baker", ""}, {"adams", ""}, {"BROWN", ""}, {"Carter", ""}, {"", ""}});
        sortBy("NAME");
        if (c.descending) sortBy("NAME");
        ASSERT_EQ(indis->sortOrder(), c.descending ? 1 : -1);
        std::string match;
        EXPECT_EQ(indis->findSortedString(c.typed, &match), c.at) << c.descending << " " << c.typed;
        EXPECT_EQ(match, c.match) << c.descending << " " << c.typed;
    }
}

TEST_F(Sorting, TypeAheadInADateSortFindsTheFirstAtOrAfterTheDate) {
    read("0 HEAD\n0 @I1@ INDI\n1 BIRT\n2 DATE 1900\n0 @I2@ INDI\n1 BIRT\n2 DATE 3 MAR 1850\n"
         "0 @I3@ INDI\n1 BIRT\n2 DATE 1875\n0 TRLR\n");
    indis = list("INDI");
    sortBy("BIRT.DATE.sdn");
    EXPECT_EQ(indis->recordIDArray(), (std::vector<std::string>{"@I2@", "@I3@", "@I1@"}));
    // The dates run 3 MAR 1850, 1875, 1900, so 1870 lands on the second entry, index 1. A caller
    // that does not want the matched text may pass null.
    EXPECT_EQ(indis->findSortedString("1870", nullptr), 1);
}

TEST_F(Sorting, ColumnSortReversesOnTheSecondClickAndTellsTheWindow) {
    fill({{"b", ""}, {"a", ""}, {"c", ""}});
    indis->setIndexStyle(IndexStyle::defaultStyleForType("INDI"));
    indis->setIndexStyle(IndexStyle::indexStyleWith(
        Array{Dictionary{{"Label", "Name"}, {"Expression", "NAME"}, {"Width", 5}}}, "INDI"));
    EXPECT_EQ(indis->indexStyle()->columns()[0].width, 10) << "narrow widths are widened";
    // The log starts after the styles are set, so it counts the sorts alone.
    test::NotificationLog log({notification_names::ColumnOrderChanged});
    indis->sortColumn(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    indis->sortColumn(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(log.count(notification_names::ColumnOrderChanged), 2u);
    // No column has this number: the call is passed over and the count of notices stays at 2.
    indis->sortColumn(-1);
    EXPECT_EQ(log.count(notification_names::ColumnOrderChanged), 2u);
}

// The column sort against the shell sort written as plainly as it can be:
// each comparison looks at the records' own values. The two must agree on
// every record's place, equal values included, over lists with many equal
// values, blanks, dates that are not plain dates and an odd byte in a name.
class ColumnSortAgreesWithPlainSort : public Sorting {
protected:
    // The plain sort's key and comparison, on a copy of the list's order.
    class Plain : public WXShellSorter<std::shared_ptr<GEDCOMRecord>, SortKey> {
    public:
        // Keeps a reference to the list, which has to outlive the sorter. The direction is the
        // list's own, -1 for ascending.
        Plain(const RecordsList& list, std::shared_ptr<KLExpression> sort, std::shared_ptr<KLExpression> alt,
              int32_t order)
            : list_(list), sort_(std::move(sort)), alt_(std::move(alt)), order_(order) {}
        SortKey getShellSortObjectFor(const std::shared_ptr<GEDCOMRecord>& r) override {
            SortKey key{SortValue::of(*sort_, sort_->numericExpression(), *r, list_.model()), std::nullopt};
            if (alt_) key.secondary = SortValue::of(*alt_, alt_->numericExpression(), *r, list_.model());
            return key;
        }
        // Answers whether the first must go behind the second. The secondary values decide just
        // when the primaries are equal, and two fully equal records answer false, so neither has
        // to pass the other.
        bool checkShellObj1(const SortKey& a, const SortKey& b) override {
            if (compareSortValues(a.primary, b.primary) != 0) return follows(a.primary, b.primary);
            return a.secondary && b.secondary && follows(*a.secondary, *b.secondary);
        }

    private:
        // Direction is left out when a blank is involved, and a blank has to compare as the
        // greater, so blanks go last both ways. Otherwise descending turns the test round: "Anna"
        // against "carl" compares below zero and so follows it.
        bool follows(const SortValue& a, const SortValue& b) const {
            const int c = compareSortValues(a, b);
            if (a.blank() || b.blank()) return c > 0;
            return order_ == -1 ? c > 0 : c < 0;
        }
        const RecordsList& list_;
        std::shared_ptr<KLExpression> sort_, alt_;
        int32_t order_;
    };

    // Must run before sortColumn, since it predicts the next order from the list's present
    // records, key and direction. It sorts a copy of the order and leaves the list as it was.
    std::vector<std::string> plainlySorted(int column) const {
        const auto& style = *indis->indexStyle();
        auto sort = style.expressionForSort(column);
        auto alt = style.altExpressionForSort(column);
        std::vector<std::string> key{sort->expressionString(true)};
        if (alt) key.push_back(alt->expressionString(true));
        int32_t order = indis->sortOrder();
        // A click on the column sorted last flips the direction. Another column takes over the
        // direction in force, so after a descending column the next one starts descending as well.
        if (key == indis->howSorted()) order = order == -1 ? 1 : -1;
        Plain plain(*indis, sort, alt, order);
        auto records = indis->order();
        shellSortUsingDelegate(records, plain, true, indis->lastNonBlank(*sort, alt.get()));
        std::vector<std::string> ids;
        for (const auto& r : records) ids.push_back(r->grecordID());
        return ids;
    }

    void readPeople(std::size_t count) {
        // Entries equal but for case, and repeats in the tables below, make ties, which show
        // whether the two sorts place equal records alike. An empty entry leaves its line out.
        static const char* const names[] = {"Anna /Berg/", "anna /berg/", "ANNA /BERG/", "\xC3\x89mile /Zola/",
                                            "\xC3\xA9mile /zola/", "Zo\xC3\xAB /Ek/", "zoe /ek/", "",
                                            "Bad\xFF /Byte/", "Ωmega /Ω/", "ωmega /ω/", "/Berg/"};
        static const char* const dates[] = {"1850", "1850", "ABT 1850", "BEF 1 JAN 1800", "BET 1790 AND 1800",
                                            "FROM 1800 TO 1810", "@#DJULIAN@ 1700", "INT 1850 (said so)",
                                            "(unknown)", "nonsense", "31 FEB 1900", "", "1850/51", "0"};
        static const char* const ages[] = {"", "0", "12", "12", "7", "40"};
        std::string text = "0 HEAD\n";
        // A fixed seed gives the same people on each run, so a failure can be repeated.
        unsigned seed = 20240601;
        auto pick = [&seed](std::size_t n) {
            // Unsigned arithmetic wraps, which this generator relies on. The low bits of such a
            // sequence repeat soon, so the upper ones are used. n must not be zero.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (std::size_t i = 0; i < count; ++i) {
            text += "0 @I" + std::to_string(i + 1) + "@ INDI\n";
            if (const char* name = names[pick(std::size(names))]; *name) text += std::string("1 NAME ") + name + "\n";
            if (const char* date = dates[pick(std::size(dates))]; *date)
                text += std::string("1 BIRT\n2 DATE ") + date + "\n";
            if (const char* date = dates[pick(std::size(dates))]; *date)
                text += std::string("1 DEAT\n2 DATE ") + date + "\n";
            if (const char* age = ages[pick(std::size(ages))]; *age) text += std::string("1 AGE ") + age + "\n";
        }
        read(text + "0 TRLR\n");
        indis = list("INDI");
        indis->setIndexStyle(IndexStyle::indexStyleWith(
            Array{Dictionary{{"Label", "Name"}, {"Expression", "NAME"}},
                  Dictionary{{"Label", "Born"}, {"Expression", "BIRT.DATE"}},
                  Dictionary{{"Label", "Age"}, {"Expression", "AGE.number"}},
                  // A text first value with a date second, and the other way round.
                  Dictionary{{"Label", "Name, born"}, {"Expression", "NAME"}, {"AltExpression", "BIRT.DATE"}},
                  Dictionary{{"Label", "Born, name"}, {"Expression", "BIRT.DATE"}, {"AltExpression", "NAME"}},
                  Dictionary{{"Label", "Born, died"}, {"Expression", "BIRT.DATE"}, {"AltExpression", "DEAT.DATE"}}},
            "INDI"));
    }
};

TEST_F(ColumnSortAgreesWithPlainSort, OnEveryColumnInBothOrders) {
    // Clicks on each column, twice on some (the reversal), from the order
    // the one before left.
    const std::vector<int> clicks{0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 0, 2, 2, 1, 4, 4, 3};
    // One and two records are the edges; 3000 drawn from 12 names bring many equal values.
    for (std::size_t count : {1u, 2u, 14u, 60u, 3000u}) {
        readPeople(count);
        for (std::size_t step = 0; step < clicks.size(); ++step) {
            const auto expected = plainlySorted(clicks[step]);
            indis->sortColumn(clicks[step]);
            // ASSERT and not EXPECT: the order one click leaves is where the next begins, so a
            // mismatch would carry on into the clicks after it.
            ASSERT_EQ(indis->recordIDArray(), expected) << count << " records, click " << step;
        }
    }
}

}  // namespace
}  // namespace kl

#include "document/TextOrder.h"

namespace kl {
namespace {

TEST(TextOrder, IgnoresCaseBeyondASCIIAndNeverSplitsACharacter) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Letter case is ignored but accents count: "Zoë" comes after "zoe". A text that begins
    // another comes before it, as "ab" before "abc".
    for (const Case& c : {Case{"émile", "ÉMILE", 0}, Case{"adam", "Bert", -1}, Case{"Zoë", "zoe", 1},
                          Case{"ab", "abc", -1}, Case{"", "", 0}, Case{"Ωmega", "ωMEGA", 0}}) {
        // The sign alone is checked, not the size, so the result is reduced to -1, 0 or 1.
        const int got = compareCaseless(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(hasCaselessPrefix("Émile Zola", "ém"));
    EXPECT_FALSE(hasCaselessPrefix("É", "e"));
    EXPECT_FALSE(hasCaselessPrefix("ab", "abc"));
}

}  // namespace
}  // namespace kl
