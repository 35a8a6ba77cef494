// Lists and albums: the stored album dictionary (with the older sort form),
// album membership with undo, filters, stepping, and the album key counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <tuple>

#include "StoreTestSupport.h"
#include "document/DocumentNotifications.h"
#include "document/RecordsList.h"

namespace kl {
namespace {

using test::NotificationLog;
using test::StoreFixture;

// Runs first in this binary, so no album key was made before it.
TEST(AlbumKeys, KeysGoOnAcrossDocumentsAndSkipOnesInUse) {
    // The counter is shared by the whole process (it starts at "User Album
    // 2"), so other tests in this program may already have moved it on.
    StoreFixture f;
    auto& index = f.model.recordsIndex();
    // Asking for a key already uses it up, even though no list is added under it. If this call
    // gives 2, the test then occupies 3 by hand, gets 4, and the second document gets 5.
    const std::string first = index.uniqueAlbumType();
    const std::string prefix = "User Album ";
    // Must hold before the number is parsed, since std::stoi throws when it finds no digits.
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    const int n = std::stoi(first.substr(prefix.size()));
    EXPECT_GE(n, 2);
    index.addList(prefix + std::to_string(n + 1), nullptr);
    EXPECT_EQ(index.uniqueAlbumType(), prefix + std::to_string(n + 2)) << "a key already in use is skipped";
    // A fresh document has no albums of its own, so a counter kept per document would start over
    // here.
    StoreFixture other;
    EXPECT_EQ(other.model.recordsIndex().uniqueAlbumType(), prefix + std::to_string(n + 3))
        << "one counter for every document";
}

TEST(AlbumKeys, KeysAreAlbumsByTheirFirstTenCharacters) {
    EXPECT_TRUE(RecordsIndices::userType("User Album 12"));
    // The bare prefix without a number is exactly ten characters and already counts; "User Albu"
    // has nine and doesn't.
    EXPECT_TRUE(RecordsIndices::userType("User Album"));
    EXPECT_FALSE(RecordsIndices::userType("User Albu"));
    EXPECT_EQ(RecordsIndices::listTypeForKey("User Album 3"), ListUserAlbum);
    EXPECT_EQ(RecordsIndices::listTypeForKey("Corrupted"), ListCorrupted);
    EXPECT_EQ(RecordsIndices::listTypeForKey("SUBN"), ListSingleRecord);
    EXPECT_EQ(RecordsIndices::listTypeForKey("_LOG"), ListRecordType);
}

TEST(TypeTables, PlacesPrefixesAndNames) {
    // The two lookups count differently: INDI gives 1 here, while recordTypeAtIndex takes 0 for
    // INDI. A result of one can't be handed to the other unchanged. An unknown tag gets 14, one
    // past _RPT, and 14 has no type.
    EXPECT_EQ(RecordsIndices::indexForRecordType("INDI"), 1);
    EXPECT_EQ(RecordsIndices::indexForRecordType("_RPT"), 13);
    EXPECT_EQ(RecordsIndices::indexForRecordType("XYZ"), 14);
    EXPECT_EQ(RecordsIndices::recordTypeAtIndex(0), "INDI");
    EXPECT_EQ(RecordsIndices::recordTypeAtIndex(14), std::nullopt);
    // A header has no ID, so its prefix is empty, while an unknown type falls back to "@G".
    EXPECT_EQ(RecordsIndices::idStartForType("HEAD"), "");
    EXPECT_EQ(RecordsIndices::idStartForType("XYZ"), "@G");
    EXPECT_EQ(RecordsIndices::singularNameForRecordType("XYZ", nullptr), "????");
    EXPECT_EQ(RecordsIndices::singularNameForRecordType("NOTE", nullptr), "Notes");
    EXPECT_EQ(RecordsIndices::tagFromLocalizedName("Research Log"), "_LOG");
}

// A stored album dictionary with the sort keys and direction it must yield. The keys leave out the
// direction, which the dictionary stores in front of them.
struct DictionaryCase {
    const char* name;
    Dictionary stored;
    std::vector<std::string> sort;
    int32_t order;
};

class AlbumDictionary : public testing::TestWithParam<DictionaryCase> {};

TEST_P(AlbumDictionary, ReadsTheSort) {
    auto list = RecordsList::listFromDictionary(GetParam().stored, nullptr);
    EXPECT_EQ(list->howSorted(), GetParam().sort);
    EXPECT_EQ(list->sortOrder(), GetParam().order);
}

// In the array form the first element is the direction and the rest are keys: {1, "NAME", "view"}
// gives order 1 and two keys. The older string form puts a sign before a single key, and the sign
// reads the other way round from what one might expect: "+view" gives -1, "-BIRT.DATE.sdn" gives
// 1. With both present the array is used; with neither, there are no keys and the order is -1.
INSTANTIATE_TEST_SUITE_P(
    Sorts, AlbumDictionary,
    testing::Values(
        DictionaryCase{"Array", Dictionary{{"Album Record Type", "INDI"}, {"Album Sorting Array", Array{1, "NAME", "view"}}},
                       {"NAME", "view"}, 1},
        DictionaryCase{"LegacyPlus", Dictionary{{"Album Record Type", "INDI"}, {"Album Sorting", "+view"}}, {"view"}, -1},
        DictionaryCase{"LegacyOther", Dictionary{{"Album Record Type", "INDI"}, {"Album Sorting", "-BIRT.DATE.sdn"}},
                       {"BIRT.DATE.sdn"}, 1},
        DictionaryCase{"ArrayWins",
                       Dictionary{{"Album Record Type", "INDI"},
                                  {"Album Sorting", "+view"},
                                  {"Album Sorting Array", Array{-1, "NAME"}}},
                       {"NAME"}, -1},
        DictionaryCase{"None", Dictionary{{"Album Record Type", "INDI"}}, {}, -1}),
    [](const testing::TestParamInfo<DictionaryCase>& info) { return std::string(info.param.name); });

// Each test gets a new store with three people, one family and two empty albums. Setting this up
// leaves nothing on the undo stack, which the tests counting undo steps depend on.
class Albums : public testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        read("0 HEAD\n0 @I1@ INDI\n0 @I2@ INDI\n0 @I3@ INDI\n0 @F1@ FAM\n0 TRLR\n");
        album = model.recordsIndex().addList("User Album 7", nullptr);
        other = model.recordsIndex().addList("User Album 8", nullptr);
    }
    std::shared_ptr<GEDCOMRecord> rec(const char* id) { return model.recordWithID(id); }
    std::shared_ptr<RecordsList> album, other;
};

TEST_F(Albums, DictionaryRoundTripsThroughTheIndex) {
    // A family next to a person shows that an album may mix record types, unlike a type list. The
    // family goes in last and is also the selected record, so the stored order and selection can
    // be told apart.
    album->addRecordToAlbum(rec("@I2@"));
    album->addRecordToAlbum(rec("@F1@"));
    album->initName("Kin");
    album->setHowSorted({"view"}, 1);
    album->setSelectedRecords({"@F1@"});
    const Array stored = model.recordsIndex().albumOrder();
    // The array from albumOrder follows the order of the index, so recordTypeIndex finds the
    // album's entry. The reference leads into the array, which is why the array is kept in a local
    // as long as d is used.
    const Dictionary& d = *stored[model.recordsIndex().recordTypeIndex("User Album 7")].dictionary();
    EXPECT_EQ(d, (Dictionary{{"Album Record Type", "User Album 7"},
                             {"Album Name", "Kin"},
                             {"Album Sorting Array", Array{1, "view"}},
                             {"Album Type ID", 5},
                             {"Album Record IDs", Array{"@I2@", "@F1@"}},
                             {"Album Selected IDs", Array{"@F1@"}}}));
    const Dictionary& typeList = *stored[0].dictionary();
    EXPECT_FALSE(typeList.contains("Album Record IDs")) << "type lists are filled by the reader";

    Dictionary attributes;
    model.addAttributesToDictionary(attributes);
    StoreFixture copy;
    copy.model.readAttributes(attributes);
    // The dictionary holds IDs and no records, so the copy has to read the same records for the
    // album to fill again.
    copy.read("0 HEAD\n0 @I1@ INDI\n0 @I2@ INDI\n0 @I3@ INDI\n0 @F1@ FAM\n0 TRLR\n");
    auto back = copy.list("User Album 7");
    ASSERT_TRUE(back);
    // Comparing whole dictionaries also proves that the name, sort and selection survived, not
    // just the membership.
    EXPECT_EQ(back->listDictionary(), d);
    ASSERT_TRUE(copy.list("User Album 8")) << "an empty album is the user's: it stays";
    EXPECT_EQ(copy.list("User Album 8")->count(), 0u);
}

TEST_F(Albums, AddingTwiceChangesNothingAndUndoRemoves) {
    NotificationLog log({notification_names::RecordAlbumChanged});
    album->addRecordToAlbum(rec("@I1@"));
    // The second call must stop before it registers or posts anything; otherwise the user would
    // have to undo twice to take out one record.
    album->addRecordToAlbum(rec("@I1@"));
    EXPECT_EQ(album->count(), 1u);
    EXPECT_EQ(document.undo.undoCount(), 1u);
    EXPECT_EQ(log.count(notification_names::RecordAlbumChanged), 1u);
    EXPECT_EQ(log.last(notification_names::RecordAlbumChanged)->object, album.get());
    document.undo.undo();
    EXPECT_EQ(album->count(), 0u);
    document.undo.redo();
    EXPECT_EQ(album->count(), 1u);
}

TEST_F(Albums, AlbumOperationsOnATypeListDoNothing) {
    // A type list holds what the document holds, so membership can't be edited through it. Neither
    // call may leave an undo step, since nothing changed.
    list("INDI")->removeRecordFromAlbum(rec("@I1@"));
    list("FAM")->addRecordToAlbum(rec("@I1@"));
    EXPECT_EQ(list("INDI")->count(), 3u);
    EXPECT_EQ(list("FAM")->count(), 1u);
    EXPECT_FALSE(document.undo.canUndo());
}

TEST_F(Albums, FiltersByAnotherAlbum) {
    struct Case {
        int mode;
        std::vector<std::string> expected;
    };
    // With @I1@ and @I2@ in this album and @I2@ and @I3@ in the other, mode 0 keeps what both hold
    // (@I2@), mode 1 adds what is lacking (all three), and mode -1 takes out what the other holds
    // (@I1@ is left).
    for (const Case& c : {Case{0, {"@I2@"}}, Case{1, {"@I1@", "@I2@", "@I3@"}}, Case{-1, {"@I1@"}}}) {
        // A new store for each mode, hiding the fixture's own, so that one filter's result doesn't
        // feed the next.
        StoreFixture f;
        f.read("0 HEAD\n0 @I1@ INDI\n0 @I2@ INDI\n0 @I3@ INDI\n0 TRLR\n");
        auto mine = f.model.recordsIndex().addList("User Album 7", nullptr);
        auto theirs = f.model.recordsIndex().addList("User Album 8", nullptr);
        for (const char* id : {"@I1@", "@I2@"}) mine->addRecordToAlbum(f.model.recordWithID(id));
        for (const char* id : {"@I2@", "@I3@"}) theirs->addRecordToAlbum(f.model.recordWithID(id));
        // Filling the albums registered undo steps of its own. Clearing them leaves the filter as
        // the one thing undo can reverse.
        f.document.undo.removeAllActions();
        mine->ISFilterAlbum(*theirs, c.mode);
        EXPECT_EQ(mine->recordIDArray(), c.expected) << "mode " << c.mode;
        f.document.undo.undo();
        auto ids = mine->recordIDArray();
        // Sorted first because membership is what this test checks; the order after an undo has
        // its own tests below.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{"@I1@", "@I2@"})) << "mode " << c.mode;
    }
}

TEST_F(Albums, UnionWithAnAlbumOfTheSameRecordsChangesNothing) {
    for (auto* a : {album.get(), other.get()}) a->addRecordToAlbum(rec("@I1@"));
    document.undo.removeAllActions();
    // The other album has nothing new to give, so the union must not register an empty undo step.
    album->ISFilterAlbum(*other, 1);
    EXPECT_EQ(album->count(), 1u);
    EXPECT_FALSE(document.undo.canUndo());
}

TEST_F(Albums, RenamingIsUndoableAndTellsTheDocument) {
    NotificationLog log({notification_names::RecordsListNameChanged});
    // initName sets the name silently, with no notification and no undo step; setName does both.
    // That is why one notification is counted and one undo leads back to "Old".
    album->initName("Old");
    album->setName("New");
    ASSERT_EQ(log.count(notification_names::RecordsListNameChanged), 1u);
    // Unlike RecordAlbumChanged, whose object is the album, this notification is posted for the
    // document and carries the list in its user info. Observers have to register for the right
    // object.
    EXPECT_EQ(log.last(notification_names::RecordsListNameChanged)->object, &document);
    EXPECT_EQ(log.last(notification_names::RecordsListNameChanged)->userInfo.get("TheList")->object(), album);
    document.undo.undo();
    EXPECT_EQ(album->name(), "Old");
}

TEST_F(Albums, SteppingThroughAList) {
    auto indis = list("INDI");
    auto first = rec("@I1@"), last = rec("@I3@");
    // Steps are held at the ends of the list: one forward from @I3@ stays on @I3@, and five back
    // from it stop at @I1@.
    EXPECT_EQ(indis->stepRecord(1, last), last);
    EXPECT_FALSE(indis->validateStepRecord(1, last));
    EXPECT_EQ(indis->stepRecord(-1, last), rec("@I2@"));
    EXPECT_EQ(indis->stepRecord(-5, last), first);
    EXPECT_EQ(indis->stepRecord(2, first), last);
    EXPECT_TRUE(indis->validateStepRecord(-2, first));
    EXPECT_FALSE(indis->validateStepRecord(0, first));
    // A record the list doesn't hold gives null rather than an end of the list, and an empty album
    // does the same.
    EXPECT_FALSE(indis->stepRecord(1, rec("@F1@")));
    EXPECT_FALSE(album->stepRecord(1, first));
}

TEST_F(Albums, MovingAListIsUndoable) {
    auto& index = model.recordsIndex();
    const std::vector<std::string> before = listKeys();
    // The target is a gap between rows, so the count itself is allowed and means behind the last
    // row.
    index.moveRowFrom(0, static_cast<long>(index.count()));
    EXPECT_EQ(listKeys().back(), before.front());
    document.undo.undo();
    EXPECT_EQ(listKeys(), before);
    // Moving up is tried as well as down, because taking the row out shifts the rows between in
    // the opposite direction and the undo has to allow for that.
    index.moveRowFrom(3, 1);
    EXPECT_EQ(listKeys()[1], before[3]);
    document.undo.undo();
    EXPECT_EQ(listKeys(), before);
}

TEST_F(Albums, ASecondHeaderIsRefusedByItsList) {
    // Built by hand and added directly, which shows that the list itself guards against a second
    // header and not just the text reader.
    auto extra = std::make_shared<GEDCOMRecord>("", "HEAD");
    model.recordsIndex().addRecord(extra, false);
    EXPECT_EQ(list("HEAD")->count(), 1u);
    EXPECT_TRUE(extra->isCorrupt(CorruptExtraRecord));
}

// An album's records taken out in one step, by Remove from Album or by
// deleting the records, come back with Undo where each stood, whatever
// order they were taken out in, and deleted ones where they stood in their
// type's list, which has no sort; Redo takes them out again. The album
// holds forty people in an order of its own (every seventh ID).
struct TakenOutCase {
    const char* name;
    bool deleted;              // the records deleted, not only taken out
    std::vector<int> takenOut; // people by number, in the order taken out
};

// googletest finds this by argument-dependent lookup, so it has to share the struct's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const TakenOutCase& c, std::ostream* os) { *os << c.name; }

struct FortyInAnAlbum : StoreFixture {
    static constexpr int kPeople = 40;
    // Sorted, the album puts each record it takes in its place by name.
    void fill(bool sorted = false) {
        std::string text = "0 HEAD\n";
        for (int i = 1; i <= kPeople; ++i) text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME P" + std::to_string(i) + "\n";
        read(text + "0 TRLR\n");
        album = model.recordsIndex().addList(model.recordsIndex().uniqueAlbumType(), nullptr);
        album->setListType(ListUserAlbum);
        if (sorted) album->setHowSorted({"view"}, 1);
        // Since 7 and 40 have no common factor, i * 7 % 40 + 1 meets each person once: 1, 8, 15,
        // 22, 29, 36, 3, 10 and so on up to 34. Neighbours in the album are therefore never
        // neighbours by ID.
        for (int i = 0; i < kPeople; ++i) album->addRecordToAlbum(person(i * 7 % kPeople + 1));
        // Drops the steps registered while filling, so an undo in a test reverses that test's
        // changes alone.
        document.undo.removeAllActions();
    }
    // Gives null once the person has been deleted, which the mixed test uses to skip them.
    std::shared_ptr<GEDCOMRecord> person(int n) { return model.recordWithID("@I" + std::to_string(n) + "@"); }
    std::shared_ptr<RecordsList> album;
};

class AlbumOrderAfterUndo : public testing::TestWithParam<TakenOutCase>, public FortyInAnAlbum {
protected:
    void SetUp() override { fill(); }
};

TEST_P(AlbumOrderAfterUndo, EachRecordComesBackWhereItStood) {
    const auto before = album->recordIDArray();
    const auto people = list("INDI");
    // Without a sort there is nothing to work a restored record's place out from, so the place
    // must have been remembered.
    ASSERT_TRUE(people->howSorted().empty());
    const auto listed = people->recordIDArray();
    std::vector<std::shared_ptr<GEDCOMRecord>> records;
    // Collected up front, as a deleted person can no longer be found by ID. The pointers also keep
    // the records alive for the last check.
    for (int n : GetParam().takenOut) records.push_back(person(n));
    // One group makes a single undo bring back the whole set, so the places have to come out right
    // together and not just one at a time.
    document.undo.beginUndoGrouping();
    for (const auto& record : records) {
        if (GetParam().deleted)
            model.deleteRecord(record);
        else
            album->removeRecordFromAlbum(record);
    }
    document.undo.endUndoGrouping();
    const auto after = album->recordIDArray();
    ASSERT_EQ(after.size(), before.size() - records.size());
    document.undo.undo();
    EXPECT_EQ(album->recordIDArray(), before);
    EXPECT_EQ(people->recordIDArray(), listed);
    document.undo.redo();
    EXPECT_EQ(album->recordIDArray(), after);
    // A redo has to register its own way back; this second undo fails if it remembered places less
    // well than the first removal.
    document.undo.undo();
    EXPECT_EQ(album->recordIDArray(), before) << "again after a redo";
    EXPECT_EQ(people->recordIDArray(), listed) << "again after a redo";
    // Checked by pointer: the same record objects must return, not copies with equal IDs.
    for (const auto& record : records) EXPECT_TRUE(album->contains(record.get()));
}

// By ID the removals jump about: people 2, 3, 4 and 5 stand at places 23, 6, 29 and 12, counted
// from 0. The next list takes the first nine places in order, the one after it the last eight
// backwards. With everybody deleted, no remaining record is left to place the others by.
INSTANTIATE_TEST_SUITE_P(
    TakenOut, AlbumOrderAfterUndo,
    testing::Values(TakenOutCase{"RemovedByID", false, {2, 3, 4, 5, 9, 10, 11, 30, 31, 40}},
                    TakenOutCase{"RemovedFirstToLastOfTheAlbum", false, {1, 8, 15, 22, 29, 36, 3, 10, 17}},
                    TakenOutCase{"RemovedLastToFirstOfTheAlbum", false, {34, 27, 20, 13, 6, 39, 32, 25}},
                    TakenOutCase{"DeletedByID", true, {2, 3, 4, 5, 9, 10, 11, 30, 31, 40}},
                    TakenOutCase{"DeletedLastToFirstOfTheAlbum", true, {34, 27, 20, 13, 6, 39, 32, 25, 18, 11, 4}},
                    TakenOutCase{"AllDeleted", true, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                      15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                                      29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}}),
    [](const testing::TestParamInfo<TakenOutCase>& info) { return std::string(info.param.name); });

// One step that both takes records out of the album and puts others in,
// as a merge does, possibly deleting some: its Undo takes out the ones put
// in while the ones taken out come back, and each pass (Undo, Redo, Undo,
// Redo) leaves the album in the order it had; meanwhile the place of a
// record, asked before the album is next read, is where it will stand.
class AlbumMixedStep : public testing::TestWithParam<std::tuple<bool, int>>, public FortyInAnAlbum {
protected:
    // The first half of the parameter chooses a sorted or unsorted album, the second is the random
    // seed.
    void SetUp() override { fill(std::get<0>(GetParam())); }
};

TEST_P(AlbumMixedStep, UndoAndRedoLeaveEachOrderAsItWas) {
    // The standard fixes the numbers mt19937 gives for a seed, and plain remainders are used below
    // instead of a library distribution, whose results may differ between platforms. A failing
    // seed can thus be repeated anywhere.
    std::mt19937 random(std::get<1>(GetParam()));
    // Ten people out of the album to begin with, to be put in.
    document.undo.disableUndoRegistration();
    // Done with undo off, so these removals belong to the starting state and the later undo
    // doesn't bring the ten back.
    for (int n = 1; n <= kPeople; n += 4) album->removeRecordFromAlbum(person(n));
    document.undo.enableUndoRegistration();
    const auto before = album->recordIDArray();
    const auto listed = list("INDI")->recordIDArray();
    document.undo.beginUndoGrouping();
    for (int step = 0; step < 30; ++step) {
        const auto record = person(static_cast<int>(random() % kPeople) + 1);
        if (!record) continue;  // deleted already
        // Two of the four values remove, so removal is twice as likely as deletion or adding. The
        // same person may be drawn again, for example taken out, put back and then deleted within
        // one step.
        switch (random() % 4) {
            case 0: model.deleteRecord(record); break;
            case 1: album->addRecordToAlbum(record); break;
            default: album->removeRecordFromAlbum(record); break;
        }
    }
    document.undo.endUndoGrouping();
    const auto after = album->recordIDArray();
    // Where each person stands, asked while the records brought back wait
    // to be taken in, then once they are: the same answers.
    using Place = std::optional<GEDCOMRecord*>;
    auto places = [&] {
        std::vector<Place> at;
        for (int n = 1; n <= kPeople; ++n) {
            const auto place = person(n) ? album->placeOf(person(n).get()) : std::nullopt;
            // Two different answers are kept apart: no place at all is an empty optional, while a
            // place whose weak pointer leads to no record is an optional holding null. The two
            // compare as unequal.
            at.push_back(place ? Place(place->lock().get()) : std::nullopt);
        }
        return at;
    };
    for (int pass = 0; pass < 2; ++pass) {
        document.undo.undo();
        // Must be asked before order() is called, because that call takes the waiting records in
        // and the early answer could no longer be observed.
        const auto waiting = places();
        album->order();
        EXPECT_EQ(waiting, places()) << "undo " << pass;
        EXPECT_EQ(album->recordIDArray(), before) << "undo " << pass;
        EXPECT_EQ(list("INDI")->recordIDArray(), listed) << "undo " << pass;
        document.undo.redo();
        EXPECT_EQ(album->recordIDArray(), after) << "redo " << pass;
    }
}

// Range leaves out its end, so seeds 1 to 40 each run sorted and unsorted, 80 tests in all.
INSTANTIATE_TEST_SUITE_P(SortedOrNotBySeed, AlbumMixedStep, testing::Combine(testing::Bool(), testing::Range(1, 41)));

}  // namespace
}  // namespace kl

#include "document/RecordsListForPanel.h"

namespace kl {
namespace {

TEST(PickerList, ListsResolvedIDsOrRecordsAndIsNullWhenNothingResolves) {
    test::StoreFixture f;
    f.read("0 HEAD\n0 @I1@ INDI\n0 @F1@ FAM\n0 TRLR\n");
    // With true the entries are IDs to look up. @nope@ is left out and the others keep the given
    // order, family first; the list's type, FAM, agrees with that first record.
    auto byIDs = GEDCOMModel::getListFromArray(Array{"@F1@", "@nope@", "@I1@"}, true, nullptr, &f.model);
    ASSERT_TRUE(byIDs);
    EXPECT_EQ(byIDs->recordIDArray(), (std::vector<std::string>{"@F1@", "@I1@"}));
    EXPECT_EQ(byIDs->recordType(), "FAM");
    EXPECT_EQ(byIDs->name(), "panel list");
    EXPECT_FALSE(byIDs->recordWithID("@F1@")) << "a panel list keeps no ID dictionary";

    const Dictionary options{{"recordType", "INDI"}, {"howSorted", Array{"NAME"}}, {"sortOrder", 1}};
    // With false the entries are the records themselves, and the options supply the sort keys and
    // direction.
    auto records = GEDCOMModel::getListFromArray(Array{Value(f.model.recordWithID("@I1@"))}, false, &options, &f.model);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->howSorted(), (std::vector<std::string>{"NAME"}));
    EXPECT_EQ(records->sortOrder(), 1);
    // Options don't rescue a list with no records, so a caller has to be ready for null.
    EXPECT_FALSE(GEDCOMModel::getListFromArray(Array{"@nope@"}, true, &options, &f.model));
}

}  // namespace
}  // namespace kl
