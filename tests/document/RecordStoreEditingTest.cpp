// Editing the store: free IDs that never reuse a number at or below the
// list's last one, install and delete as each other's undo with their
// notifications, undo-free report records, and the links a deleted record
// leaves behind: none.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "document/DocumentNotifications.h"
#include "document/RecordsList.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

using test::NotificationLog;
using test::StoreFixture;

// Gives the addresses of the lists under ChangedLists in the order they were posted, so a test can
// compare both membership and sequence. A note without that key gives an empty vector. The value
// under the key must hold an array, since the result of array() is dereferenced unchecked. The
// pointers own nothing and serve only for comparison.
std::vector<const void*> listsIn(const Notification& note) {
    std::vector<const void*> out;
    if (const Value* lists = note.userInfo.get(user_info_keys::ChangedLists))
        for (const Value& v : *lists->array()) out.push_back(v.object().get());
    return out;
}

// Starts every test from a fresh store of five persons, @I1@ to @I5@; the numbers expected in the
// ID tests below follow from that count. The helpers wrap one edit in one undo group, so a single
// undo() takes back exactly that edit.
class StoreEditing : public testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        read("0 HEAD\n0 @I1@ INDI\n0 @I2@ INDI\n0 @I3@ INDI\n0 @I4@ INDI\n0 @I5@ INDI\n0 TRLR\n");
    }
    // Creation gets a group of its own, so the next undo() removes the new record and nothing done
    // before it.
    std::shared_ptr<GEDCOMRecord> installNew(const std::string& type) {
        undo.beginUndoGrouping();
        auto r = model.createNewRecordOfType(type);
        undo.endUndoGrouping();
        return r;
    }
    // The record must be in the model. Its deletion, with whatever the model registers while
    // deleting, becomes one step for undo().
    void deleteInGroup(const std::shared_ptr<GEDCOMRecord>& record) {
        undo.beginUndoGrouping();
        model.deleteRecord(record);
        undo.endUndoGrouping();
    }
    // Refers to the fixture's own manager. The StoreFixture base is built before this member, so
    // the reference is valid from the start.
    UndoManager& undo = document.undo;
};

// The sequence is 2, 6, 7, 8: the last number is set to 2, but five persons are listed, so the
// first free ID is 6. Asking for it uses it up, the installed record gets 7, and after its
// deletion the next is 8 although the count is back to five.
TEST_F(StoreEditing, NextIDSkipsPastTheCountAndNeverReusesANumber) {
    list("INDI")->setIdNumber(2);
    EXPECT_EQ(model.getUniqueID("INDI"), "@I6@");
    auto sixth = installNew("INDI");
    EXPECT_EQ(sixth->grecordID(), "@I7@") << "6 was handed out already";
    deleteInGroup(sixth);
    EXPECT_EQ(model.getUniqueID("INDI"), "@I8@");
}

// Here no ID is asked for beforehand, so the installation itself takes 6. After the deletion the
// list again holds five records, yet 7 follows, which shows that the number comes from the list's
// memory and not from its count alone.
TEST_F(StoreEditing, DeletedNumberIsNotHandedOutAgain) {
    list("INDI")->setIdNumber(2);
    auto record = installNew("INDI");
    ASSERT_EQ(record->grecordID(), "@I6@");
    deleteInGroup(record);
    EXPECT_EQ(installNew("INDI")->grecordID(), "@I7@");
}

// With no record of the type there is no count or last number to go on, so numbering begins at 1
// behind the type's own prefix, such as @SR for SOUR.
TEST_F(StoreEditing, IDsOfTypesWithoutAListStartAtOne) {
    struct Case {
        const char* type;
        const char* id;
    };
    for (const Case& c : {Case{"_ZZZ", "@G1@"}, Case{"SOUR", "@SR1@"}, Case{"SUBN", "@SUBN1@"}, Case{"_RPT", "@GR1@"}}) {
        EXPECT_EQ(model.getUniqueID(c.type), c.id) << c.type;
    }
    // The loop above already got @G1@ for this type, and the new record still receives it: without
    // a list, asking reserves nothing. Installing the record creates the list, and from then on
    // the next answer is @G2@.
    auto custom = installNew("_ZZZ");
    EXPECT_EQ(custom->grecordID(), "@G1@");
    ASSERT_TRUE(list("_ZZZ"));
    EXPECT_EQ(list("_ZZZ")->listType(), ListUserDefinedType);
    EXPECT_EQ(model.getUniqueID("_ZZZ"), "@G2@");
}

// This store has no families, so on its own it would answer @F1@. The index passed in holds @F1@
// and @F2@, and both are passed over to reach @F3@.
TEST_F(StoreEditing, IDTakenInAnotherIndexIsSkipped) {
    StoreFixture other;
    other.read("0 HEAD\n0 @F1@ FAM\n0 @F2@ FAM\n0 TRLR\n");
    EXPECT_EQ(model.getUniqueID("FAM", &other.model.recordsIndex()), "@F3@");
}

// A line of the file naming a record the file lacks keeps naming nothing:
// the new record of that kind takes the next ID no line names, wherever
// the line is, and Undo of the new record leaves the line as read.
TEST(NewRecordIDs, AnIDALineNamesStaysFreeOfNewRecords) {
    struct Case {
        const char* type;
        const char* holder;  // "%@" is the next ID of the type, named by no record
        int number = 1;      // that ID's number
    };
    // INDI needs number 2 because its text already defines @I1@; the other types have no numbered
    // record in the way and use the default 1.
    const Case cases[] = {
        {"INDI", "0 @I1@ INDI\n1 NAME Ada\n1 FAMS @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL %@\n", 2},
        {"FAM", "0 @I1@ INDI\n1 NAME Ada\n1 FAMS %@\n"},
        {"SOUR", "0 @I1@ INDI\n1 NAME Ada\n1 BIRT\n2 SOUR %@\n3 PAGE 12\n"},
        {"REPO", "0 @SR9@ SOUR\n1 TITL Book\n1 REPO %@\n"},
        {"NOTE", "0 @I1@ INDI\n1 NAME Ada\n1 NOTE %@\n"},
        {"OBJE", "0 @I1@ INDI\n1 NAME Ada\n1 OBJE %@\n"},
        {"SUBM", "0 HEAD\n1 SUBM %@\n"},
        {"_LOG", "0 @I1@ INDI\n1 NAME Ada\n1 _LOG %@\n"},
        {"_ZZZ", "0 @I1@ INDI\n1 NAME Ada\n1 ASSO %@\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Only the closing @ is added, so the type's prefix has to bring the opening one. For
        // INDI, the prefix, 2 and @ make @I2@.
        const std::string missing = RecordsIndices::idStartForType(c.type) + std::to_string(c.number) + "@";
        std::string text = c.holder;
        // Every holder text needs one placeholder: find() would give npos without it and replace()
        // would throw. Only the first one is replaced.
        text.replace(text.find("%@"), 2, missing);
        // The SUBM case puts its line in the header and so brings its own; the other texts get one
        // here, as a second header would be an extra record.
        if (text.rfind("0 HEAD", 0) != 0) text = "0 HEAD\n1 CHAR UTF-8\n" + text;
        test::StoreFixture f;
        f.read(text + "0 TRLR\n");
        // The records and their texts are kept side by side under the same index, for the
        // comparison after the undos.
        const auto before = f.model.recordsIndex().collectRecords(std::nullopt);
        std::vector<std::string> texts;
        for (const auto& record : before) texts.push_back(record->gedcomString());

        // Two records are made because skipping the named ID once is not enough: the second
        // creation must not fall back to it either. Each has its own undo group, hence the two
        // undo() calls below.
        for (int made = 0; made < 2; ++made) {
            f.document.undo.beginUndoGrouping();
            auto record = f.model.createNewRecordOfType(c.type);
            f.document.undo.endUndoGrouping();
            ASSERT_TRUE(record);
            EXPECT_NE(record->grecordID(), missing);
        }
        EXPECT_FALSE(f.model.recordWithID(missing));
        f.document.undo.undo();
        f.document.undo.undo();
        // Compares pointers and order, so the index must hold the very same record objects again.
        // The loop after it then checks that their lines are unchanged too.
        EXPECT_EQ(f.model.recordsIndex().collectRecords(std::nullopt), before);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->gedcomString(), texts[i]);
    }
}

// The log has to exist before the edit to catch its notification. Undoing an installation runs as
// a deletion and posts as one; redoing it posts a creation again, which brings that count to 2,
// with the same record object back under its ID.
TEST_F(StoreEditing, InstallPostsTheNewRecordAndUndoDeletesIt) {
    NotificationLog log({notification_names::NewRecordCreated, notification_names::GEDCOMRecordDeleted});
    auto record = installNew("FAM");
    ASSERT_EQ(log.count(notification_names::NewRecordCreated), 1u);
    const Notification& created = *log.last(notification_names::NewRecordCreated);
    EXPECT_EQ(created.object, &model);
    EXPECT_EQ(created.userInfo.get(user_info_keys::NewRecord)->object(), record);
    EXPECT_EQ(model.recordWithID("@F1@"), record);

    undo.undo();
    EXPECT_FALSE(model.recordWithID("@F1@"));
    EXPECT_EQ(log.count(notification_names::GEDCOMRecordDeleted), 1u);
    undo.redo();
    EXPECT_EQ(model.recordWithID("@F1@"), record);
    EXPECT_EQ(log.count(notification_names::NewRecordCreated), 2u);
}

// The record sits in its type's list, in album a and in the corrupted list, but not in album b.
TEST_F(StoreEditing, DeletePostsEveryListThatMayHaveHeldTheRecord) {
    auto index = &model.recordsIndex();
    auto a = index->addList("User Album 7", nullptr);
    auto b = index->addList("User Album 8", nullptr);
    auto record = model.recordWithID("@I3@");
    record->setCorruptBit(CorruptInvalidTag);
    index->addCorruptedRecord(record, false);
    a->addRecordToAlbum(record);

    NotificationLog log({notification_names::GEDCOMRecordDeleted});
    deleteInGroup(record);
    ASSERT_EQ(log.count(notification_names::GEDCOMRecordDeleted), 1u);
    const Notification& note = *log.last(notification_names::GEDCOMRecordDeleted);
    EXPECT_EQ(note.object, &model);
    EXPECT_EQ(note.userInfo.get(user_info_keys::TheRecord)->object(), record);
    // Order matters in this comparison: the type's list first, then the albums in the order they
    // were added, then the corrupted list. Album b is named although it never held the record, so
    // a listener may be told of a list whose contents did not change.
    EXPECT_EQ(listsIn(note), (std::vector<const void*>{list("INDI").get(), a.get(), b.get(), list("Corrupted").get()}));
    EXPECT_FALSE(model.recordWithID("@I3@"));
    EXPECT_FALSE(a->contains(record.get()));
    EXPECT_EQ(list("Corrupted")->count(), 0u);
}

TEST_F(StoreEditing, UndoneDeleteComesBackIntoItsListsAndAlbums) {
    auto album = model.recordsIndex().addList("User Album 7", nullptr);
    auto record = model.recordWithID("@I3@");
    album->addRecordToAlbum(record);
    // The weak pointer watches the record without keeping it alive. Once the test drops its own
    // pointer below, only an owner elsewhere can keep it from expiring.
    std::weak_ptr<GEDCOMRecord> watch = record;
    deleteInGroup(record);
    record.reset();
    ASSERT_FALSE(watch.expired()) << "the undo action keeps the deleted record";

    NotificationLog log({notification_names::NewRecordCreated});
    undo.undo();
    auto back = model.recordWithID("@I3@");
    ASSERT_TRUE(back);
    // Undo must bring back the same object, not a rebuilt copy, so pointers taken before the
    // deletion still refer to the record in the store.
    EXPECT_EQ(back, watch.lock());
    EXPECT_TRUE(album->contains(back.get()));
    EXPECT_EQ(log.count(notification_names::NewRecordCreated), 1u);
    undo.redo();
    EXPECT_FALSE(model.recordWithID("@I3@"));
    EXPECT_FALSE(album->contains(back.get()));
}

// Both edits run inside undo groups, and still neither leaves an action behind.
TEST_F(StoreEditing, ReportRecordsLeaveNothingToUndo) {
    auto report = installNew("_RPT");
    EXPECT_EQ(report->grecordID(), "@GR1@");
    EXPECT_EQ(list("_RPT")->listType(), ListReports);
    EXPECT_FALSE(undo.canUndo());
    deleteInGroup(report);
    EXPECT_FALSE(undo.canUndo());
    // Registration must be on again after the report edits; if it stayed off, later edits to
    // ordinary records could not be undone.
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(model.recordWithID("@GR1@"));
}

// A place made without a name gets a numbered one, Place 1 and then Place 2, while a given name is
// used as it is. No record here cites the places, so all three count as detached. Deleting one
// must also remove its name from the lookup.
TEST_F(StoreEditing, NewPlacesAreNamedUniquelyAndIndexed) {
    auto first = model.createNewRecordOfType("_PLC");
    auto second = model.createNewRecordOfType("_PLC");
    auto named = model.createNewRecordOfType("_PLC", Value("Paris, France"));
    EXPECT_EQ(first->findContentsWithTag("_PLACE", 1), "Place 1");
    EXPECT_EQ(second->findContentsWithTag("_PLACE", 1), "Place 2");
    EXPECT_EQ(model.placeForName("Paris, France"), named);
    EXPECT_EQ(model.places().findDetachedPlaces().size(), 3u);
    model.deleteRecord(second);
    EXPECT_FALSE(model.placeForName("Place 2"));
}

// The owners are dropped one by one: the store by the deletion, the undo action by
// removeAllActions(), the test's pointer by reset(). The second shared pointer stands for the
// worker and must still reach the record's lines.
TEST_F(StoreEditing, DeletedRecordStaysValidWhileAWorkerHoldsIt) {
    auto record = model.recordWithID("@I2@");
    record->addLevel(1, "NAME", "Held /Here/");
    std::shared_ptr<GEDCOMRecord> workerCopy = record;
    deleteInGroup(record);
    undo.removeAllActions();
    record.reset();
    EXPECT_EQ(workerCopy->findContentsWithTag("NAME", 1), "Held /Here/");
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Records citing a note, linked both ways through the record road.
class NoteCiters : public testing::Test, public test::StoreFixture {
protected:
    // The file holds no citation, so each test decides through cite() which persons refer to the
    // note.
    void SetUp() override {
        read("0 HEAD\n0 @I1@ INDI\n0 @I2@ INDI\n0 @N1@ NOTE shared text\n0 TRLR\n");
        note = model.recordWithID("@N1@");
    }
    // The person must exist, as the lookup is dereferenced directly. The link shows on both sides:
    // a NOTE line in the person and the person's ID among the note's cross references.
    void cite(const char* id) { model.recordWithID(id)->attachRefedLink(note, "NOTE"); }
    void deleteInGroup(const char* id) {
        document.undo.beginUndoGrouping();
        model.deleteRecord(model.recordWithID(id));
        document.undo.endUndoGrouping();
    }
    // Held for the whole test, so it can be compared with what the store returns after a deletion
    // and its undo.
    std::shared_ptr<GEDCOMRecord> note;
};

// Text after the tag on the note's level-0 line is found as a CONC line at level 1, not as
// contents of the record line.
TEST_F(NoteCiters, NoteReadFromItsLevelZeroLineKeepsItsText) {
    EXPECT_EQ(note->findContentsWithTag("CONC", 1), "shared text");
}

TEST_F(NoteCiters, DeletingTheOnlyCiterDeletesTheNoteAndUndoBringsBothBack) {
    cite("@I1@");
    // Clears the action left by cite(), so the undo() below can only reverse the deletion.
    document.undo.removeAllActions();
    deleteInGroup("@I1@");
    // The note goes with its last citer. Both removals fall into one undo group, so a single
    // undo() restores the person, the note and the link in both directions.
    EXPECT_FALSE(model.recordWithID("@N1@"));
    document.undo.undo();
    auto citer = model.recordWithID("@I1@");
    ASSERT_TRUE(citer);
    ASSERT_EQ(model.recordWithID("@N1@"), note);
    EXPECT_EQ(note->crossRefIDs(), (std::vector<std::string>{"@I1@"}));
    EXPECT_TRUE(citer->hasLink("NOTE", "@N1@"));
}

// The note survives while @I2@ still cites it, and only the back link of the deleted person is
// taken out.
TEST_F(NoteCiters, DeletingOneOfTwoCitersKeepsTheNoteWithOneBackLink) {
    cite("@I1@");
    cite("@I2@");
    deleteInGroup("@I1@");
    ASSERT_EQ(model.recordWithID("@N1@"), note);
    EXPECT_EQ(note->crossRefIDs(), (std::vector<std::string>{"@I2@"}));
}

// An ID is held in several places at once: the model's lookup, the type's list, the note's back
// links and the album. All must follow the change from @I1@ to @I9@, and the old ID must find
// nothing; one left behind would point to a record that no longer answers to it.
TEST_F(NoteCiters, ChangedIDKeepsBackLinksLookupsAndAlbumsConsistent) {
    cite("@I1@");
    auto album = model.recordsIndex().addList("User Album 7", nullptr);
    auto record = model.recordWithID("@I1@");
    album->addRecordToAlbum(record);
    test::NotificationLog log({notification_names::RecordIDChanged});
    record->changeRecordIDToID("@I9@");
    EXPECT_EQ(log.count(notification_names::RecordIDChanged), 1u);
    EXPECT_EQ(log.last(notification_names::RecordIDChanged)->object, &model);
    EXPECT_EQ(model.recordWithID("@I9@"), record);
    EXPECT_FALSE(model.recordWithID("@I1@"));
    EXPECT_EQ(list("INDI")->recordWithID("@I9@"), record);
    EXPECT_EQ(note->crossRefIDs(), (std::vector<std::string>{"@I9@"}));
    EXPECT_EQ(album->recordIDArray(), (std::vector<std::string>{"@I9@"}));
    EXPECT_EQ(album->recordWithIDIncludingAlbums("@I9@"), record);
}

TEST(NewRecords, GetTheirKindAndAUUID) {
    // The switch is static and so applies to every record, not just this store's. It is turned off
    // at the end so that later tests get records without the extra line; an ASSERT failing in
    // between would leave the test before that happens.
    GEDCOMRecord::setInsertingUUIDs(true);
    test::StoreFixture f;
    f.read(GEDCOMModel::kEmptyDatabase);
    for (const char* type : {"INDI", "FAM", "SOUR", "NOTE", "_LOG", "_XYZ"}) {
        auto r = f.model.createNewRecordOfType(type);
        EXPECT_EQ(r->recordType(), type);
        EXPECT_TRUE(r->findChild("_KLID", false)) << type;
        EXPECT_EQ(f.model.recordWithID(r->grecordID()), r) << type;
    }
    GEDCOMRecord::setInsertingUUIDs(false);
}

// A deleted record leaves no line naming it, whichever way the line came to
// be: read from the file, attached or re-pointed by an edit, held by a
// record made later, brought back by Undo; and whichever side of a link
// holds it, the other side missing (a family's child whose own record
// names no family). Undo and Redo of the deletion put the lines back and
// take them away again.

// Every line of every listed record (the header included) that names the
// ID, as "holder tag".
std::vector<std::string> linesNamingRecord(GEDCOMModel& model, const std::string& id) {
    // Compares the whole contents of a line with the ID, so an ID inside longer text does not
    // count. The walk goes on after a hit because one record may name the ID several times. A
    // family naming its husband gives, for example, "@F1@ HUSB".
    std::vector<std::string> found;
    for (const auto& record : model.recordsIndex().collectRecords(std::nullopt))
        record->walkHeld([&](const StructureRef& line) {
            if (line->contents() == id) found.push_back(record->grecordID() + " " + line->gtag());
            return GEDCOMObject::WalkStep::Continue;
        });
    return found;
}

// How the line naming the deleted record came to be.
enum class LineCame {
    Read,        // in the file
    Attached,    // attached after the store had looked for such lines
    Repointed,   // an existing line's text changed to the ID after that
    MadeLater,   // held by a record made after that
    UndoneDelete // its holder deleted and brought back by Undo after that
};

struct DeletedLinkCase {
    // Shown in the trace of a failing round.
    const char* what;
    const char* holderType;  // "HEAD" for the header
    // Empty for the header, which is reached through the model instead of by ID.
    const char* holderID;
    const char* tag;
    const char* deletedID;
};

// The main submitter is @U0@, so that no header line names @U1@. Dot and
// the second family are linked to nothing: a line the case adds is one
// side of a link only, as files hold them.
constexpr const char* kLinkedRecords =
    "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U0@\n"
    "0 @U0@ SUBM\n1 NAME Main\n"
    "0 @U1@ SUBM\n1 NAME Other\n"
    "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Dot /Dale/\n1 SEX F\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n"
    "0 @F2@ FAM\n"
    "0 @S1@ SOUR\n1 TITL Parish book\n"
    "0 @R1@ REPO\n1 NAME Archive\n"
    "0 @O1@ OBJE\n1 FILE a.jpg\n"
    "0 @L1@ _LOG\n1 _TTL Research\n"
    "0 @N1@ SUBN\n";

// A new row must use records of kLinkedRecords, and its holder must not already carry that tag
// with that ID, because the test expects exactly one such line. Another line with the same tag is
// no obstacle: the header keeps its SUBM line for @U0@ beside the one for @U1@.
const DeletedLinkCase kDeletedLinkCases[] = {
    {"association of a person", "INDI", "@I2@", "ASSO", "@I1@"},
    {"association of a family", "FAM", "@F1@", "ASSO", "@I1@"},
    {"association of a source", "SOUR", "@S1@", "ASSO", "@I1@"},
    {"association of a multimedia object", "OBJE", "@O1@", "ASSO", "@I1@"},
    {"association of a repository", "REPO", "@R1@", "ASSO", "@I1@"},
    {"association of a submitter", "SUBM", "@U0@", "ASSO", "@I1@"},
    {"alias", "INDI", "@I2@", "ALIA", "@I1@"},
    {"home record of a person", "HEAD", "", "_HME", "@I1@"},
    {"home record of a source", "HEAD", "", "_HME", "@S1@"},
    {"submitter of a person", "INDI", "@I2@", "SUBM", "@U1@"},
    {"submitter of a family", "FAM", "@F1@", "SUBM", "@U1@"},
    {"ancestors' interest", "INDI", "@I2@", "ANCI", "@U1@"},
    {"descendants' interest", "INDI", "@I2@", "DESI", "@U1@"},
    {"submitter of the submission", "SUBN", "@N1@", "SUBM", "@U1@"},
    {"repository of a source", "SOUR", "@S1@", "REPO", "@R1@"},
    {"submission of the header", "HEAD", "", "SUBN", "@N1@"},
    {"submitter of the header", "HEAD", "", "SUBM", "@U1@"},
    {"child of a family, whose record names none", "FAM", "@F2@", "CHIL", "@I4@"},
    {"husband of a family, whose record names none", "FAM", "@F2@", "HUSB", "@I4@"},
    {"wife of a family, whose record names none", "FAM", "@F2@", "WIFE", "@I4@"},
    {"a child's family, which names no child", "INDI", "@I4@", "FAMC", "@F2@"},
    {"a spouse's family, which names no spouse", "INDI", "@I4@", "FAMS", "@F2@"},
    {"a family dropped on a person", "INDI", "@I4@", "ASSO", "@F2@"},
    {"research log of a person, which names nobody", "INDI", "@I4@", "_LOG", "@L1@"},
    {"person of a research log, whose record names none", "_LOG", "@L1@", "_INDI", "@I4@"},
};

// One database per case.
struct DeletionTrial : test::PeopleStoreFixture {
    std::shared_ptr<GEDCOMRecord> holder(const DeletedLinkCase& c) {
        return std::string(c.holderType) == "HEAD" ? model.header() : model.recordWithID(c.holderID, c.holderType);
    }
    void inGroup(const std::function<void()>& edit) {
        document.undo.beginUndoGrouping();
        edit();
        document.undo.endUndoGrouping();
    }
    void deleteRecord(const std::string& id) {
        inGroup([&] { model.deleteRecord(model.recordWithID(id, "")); });
    }
    // A deletion has the store look for the lines naming the record, so
    // what comes after has to be found some other way than by a first look.
    void deleteAndUndo(const std::string& id) {
        // The records end up as they were, but the store has now done its search, which is the
        // state the later ways of adding a line need.
        deleteRecord(id);
        document.undo.undo();
    }
    // Reads the records, the line arriving as `came` says; answers the
    // record that holds it.
    std::shared_ptr<GEDCOMRecord> lineComes(const DeletedLinkCase& c, LineCame came) {
        // Three of the ways need a line in the file; for the other two the text is read as it
        // stands and the line comes from an edit after the first deletion and its undo.
        std::string text = kLinkedRecords;
        if (came == LineCame::Read || came == LineCame::Repointed || came == LineCame::UndoneDelete) {
            // Must match the holder's level-0 line exactly, since the position after it is where
            // the new line goes. For a person's association this puts "1 ASSO @I1@" straight after
            // "0 @I2@ INDI".
            const std::string head = std::string(c.holderType) == "HEAD"
                                         ? std::string("0 HEAD\n")
                                         : std::string("0 ") + c.holderID + " " + c.holderType + "\n";
            // @X9@ belongs to no record, so the line names nothing until it is changed to the real
            // ID below.
            const std::string target = came == LineCame::Repointed ? "@X9@" : c.deletedID;
            text.insert(text.find(head) + head.size(), std::string("1 ") + c.tag + " " + target + "\n");
        }
        read(text);
        // Has to come before the switch: a line attached, changed or made there then arrives after
        // the store's first search. Both lookups follow it, when the deleted record is back in the
        // store.
        deleteAndUndo(c.deletedID);
        std::shared_ptr<GEDCOMRecord> held = holder(c);
        const auto deleted = model.recordWithID(c.deletedID, "");
        switch (came) {
            case LineCame::Read:
                break;
            case LineCame::Attached:
                inGroup([&] { held->attachLink(*deleted, c.tag); });
                break;
            case LineCame::Repointed:
                inGroup([&] {
                    // Searching by tag and by @X9@ picks out the inserted line even when the
                    // holder has others with the same tag, so front() has something to return and
                    // it is the right line.
                    held->findAllStructuresWithTag(c.tag, std::string("@X9@")).front().structure->setContents(
                        c.deletedID);
                });
                break;
            case LineCame::MadeLater:
                inGroup([&] {
                    // Replaces the holder taken from the file, so the caller gets the new record
                    // to check.
                    held = model.createNewRecordOfType(c.holderType);
                    held->attachLink(*deleted, c.tag);
                });
                break;
            case LineCame::UndoneDelete:
                // The pointer stays usable for the caller because undo brings back the same
                // object.
                deleteAndUndo(held->grecordID());
                break;
        }
        return held;
    }
};

TEST(DeletedRecordLinks, NoLineNamesTheDeletedRecordAndUndoRedoFollow) {
    for (const DeletedLinkCase& c : kDeletedLinkCases)
        for (LineCame came : {LineCame::Read, LineCame::Attached, LineCame::Repointed, LineCame::MadeLater, LineCame::UndoneDelete}) {
            const std::string holderType = c.holderType;
            // The header and the submission are one of a kind.
            if (came == LineCame::MadeLater && (holderType == "HEAD" || holderType == "SUBN")) continue;
            if (came == LineCame::UndoneDelete && holderType == "HEAD") continue;
            // The number is the position in LineCame, from 0 for a line read from the file to 4
            // for one whose holder was deleted and restored.
            SCOPED_TRACE(std::string(c.what) + ", the line came as case " + std::to_string(static_cast<int>(came)));
            DeletionTrial t;
            const auto held = t.lineComes(c, came);
            ASSERT_TRUE(t.model.recordWithID(c.deletedID, ""));
            // Makes sure the line is really there first; without it, finding no such line after
            // the deletion would prove nothing.
            ASSERT_EQ(held->findAllStructuresWithTag(c.tag, std::string(c.deletedID)).size(), 1u);
            // Taken once the line has arrived, so equality after undo() means the line is back in
            // its old position, with the holder's other lines untouched.
            const std::string before = held->gedcomString();

            t.deleteRecord(c.deletedID);
            EXPECT_FALSE(t.model.recordWithID(c.deletedID, ""));
            EXPECT_EQ(linesNamingRecord(t.model, c.deletedID), std::vector<std::string>{});
            t.document.undo.undo();
            EXPECT_EQ(held->gedcomString(), before);
            t.document.undo.redo();
            EXPECT_EQ(linesNamingRecord(t.model, c.deletedID), std::vector<std::string>{});
        }
}

// Lines naming other records stay, at any depth, and so do the other
// records' lines with the same tags.
TEST(DeletedRecordLinks, OnlyTheLinksToTheDeletedRecordGo) {
    DeletionTrial t;
    t.read(std::string(kLinkedRecords) +
           "0 @I3@ INDI\n1 NAME Cas /Cole/\n1 ASSO @I2@\n1 ASSO @I1@\n2 RELA Friend\n1 ALIA @I2@\n1 BIRT\n2 ASSO @I1@\n");
    // In @I3@ the association with @I1@ goes together with its RELA line, and so does the one
    // below BIRT. The BIRT line itself stays although nothing is left under it.
    t.deleteRecord("@I1@");
    const std::string kept = "0 @I3@ INDI\n1 NAME Cas /Cole/\n1 ASSO @I2@\n1 ALIA @I2@\n1 BIRT\n";
    // Only the beginning is compared, so further lines after BIRT would not fail this check.
    EXPECT_EQ(t.model.recordWithID("@I3@", "")->gedcomString().substr(0, kept.size()), kept);
    auto naming = linesNamingRecord(t.model, "@I2@");
    // Sorted so that the check does not depend on the order in which records and lines are walked.
    // The three left are the family's husband line and the alias and association in @I3@.
    std::sort(naming.begin(), naming.end());
    EXPECT_EQ(naming, (std::vector<std::string>{"@F1@ HUSB", "@I3@ ALIA", "@I3@ ASSO"}));
}

}  // namespace
}  // namespace kl
