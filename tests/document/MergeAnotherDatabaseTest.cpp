// Merging another open database, or dragged records, into a document: fresh
// IDs where they clash, links intact, the destination's own records left
// alone, the note and album of the merge, and one undo step.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "DocumentTestSupport.h"
#include "dates/DateBridge.h"
#include "document/GEDCOMModel.h"
#include "document/MergeController.h"
#include "document/RecordsList.h"
#include "model/GEDCOMStructure.h"
#include "support/Corpus.h"

namespace kl::test {
namespace {

// Two people and their family, a source they cite, a note with a record
// link in its HTML, a submitter and a submission.
constexpr const char* kSmallTree =
    "0 HEAD\n1 SUBM @U1@\n1 SUBN @S0@\n1 CHAR UTF-8\n"
    "0 @U1@ SUBM\n1 NAME Submitter One\n"
    "0 @S0@ SUBN\n1 SUBM @U1@\n"
    "0 @I1@ INDI\n1 NAME Alder /Brook/\n1 SEX M\n1 FAMS @F1@\n1 SOUR @S1@\n1 NOTE @N1@\n"
    "0 @I2@ INDI\n1 NAME Birch /Brook/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
    "0 @S1@ SOUR\n1 TITL Parish Book\n"
    "0 @N1@ NOTE <div>See <a href=\"//@I2@\">his wife</a></div>\n"
    "0 TRLR\n";

// Answers waits at once and keeps the alerts a merge shows.
class MergeUI : public UIDouble {
public:
    void exportAlert(GEDCOMDocument&, const std::string& message, const std::string& information, bool) override {
        alerts.push_back(message + " " + information);
    }
    std::vector<std::string> alerts;
};

struct Database {
    QuestionDouble question;
    MergeUI ui;
    std::unique_ptr<GEDCOMDocument> document;

    Database(const ScratchFolder& scratch, const std::string& name, const std::string& text) {
        writeFile(scratch / name, text);
        document = std::make_unique<GEDCOMDocument>();
        document->setCharacterSetQuestion(&question);
        document->setUI(&ui);
        std::string error;
        EXPECT_TRUE(document->readFromURL(scratch / name, GEDCOMDocument::kGEDCOMType, &error)) << error;
    }
    GEDCOMModel& model() { return document->gedcomModel(); }
    std::size_t count(const std::string& type) { return model().numberOfType(type); }
    std::shared_ptr<GEDCOMRecord> named(const std::string& name) {
        for (const char* type : {"INDI", "FAM", "NOTE", "SOUR", "SUBM", "SUBN", "OBJE"})
            for (const auto& record : model().recordsOfType(type))
                if (record->viewName().find(name) != std::string::npos) return record;
        return nullptr;
    }
    std::shared_ptr<RecordsList> album(const std::string& name) {
        for (const auto& list : model().recordsIndex().lists())
            if (list->listType() == ListUserAlbum && list->name() == name) return list;
        return nullptr;
    }
};

std::vector<std::string> links(GEDCOMRecord& record, const std::string& tag) {
    std::vector<std::string> ids;
    for (const auto& pair : record.findAllStructuresWithTag(tag, std::nullopt)) ids.push_back(std::string(pair.structure->contents()));
    return ids;
}

std::set<std::string> ids(GEDCOMModel& model) {
    std::set<std::string> all;
    for (const auto& entry : model.recordsIndex().collectIDs()) all.insert(entry.first);
    return all;
}

// Every family link of an individual is answered by the family, and the
// other way round.
void expectFamilyLinksHaveBothEnds(GEDCOMModel& model) {
    for (const auto& person : model.recordsOfType("INDI"))
        for (const char* tag : {"FAMS", "FAMC"})
            for (const auto& id : links(*person, tag)) {
                auto family = model.recordWithID(id);
                ASSERT_TRUE(family) << person->grecordID() << " " << tag << " " << id;
                const auto husb = links(*family, "HUSB"), wife = links(*family, "WIFE"), chil = links(*family, "CHIL");
                std::set<std::string> members(husb.begin(), husb.end());
                members.insert(wife.begin(), wife.end());
                members.insert(chil.begin(), chil.end());
                EXPECT_TRUE(members.count(person->grecordID())) << id << " lacks " << person->grecordID();
            }
    for (const auto& family : model.recordsOfType("FAM"))
        for (const char* tag : {"HUSB", "WIFE", "CHIL"})
            for (const auto& id : links(*family, tag)) {
                auto person = model.recordWithID(id);
                ASSERT_TRUE(person) << family->grecordID() << " " << tag << " " << id;
                const auto fams = links(*person, "FAMS"), famc = links(*person, "FAMC");
                const bool back = std::count(fams.begin(), fams.end(), family->grecordID()) +
                                  std::count(famc.begin(), famc.end(), family->grecordID());
                EXPECT_TRUE(back) << id << " does not link back to " << family->grecordID();
            }
}

class MergeAnotherDatabase : public testing::Test {
protected:
    ScratchFolder scratch;
    Database dest{scratch, "dest.ged", kSmallTree};
    Database source{scratch, "source.ged", kSmallTree};

    bool mergeAll(std::optional<std::string> linkText, std::string album, long albumIndex = 0) {
        return dest.document->mergeRecords(
            MergeAnswer{source.document.get(), albumIndex, std::move(linkText), album, {}});
    }
};

TEST_F(MergeAnotherDatabase, IntoACopyOfItselfEveryRecordGetsAFreshIDAndKeepsItsLinks) {
    const std::string before = recordsText(*dest.document, false);
    const std::set<std::string> oldIDs = ids(dest.model());

    ASSERT_TRUE(mergeAll(std::nullopt, "Merged"));

    EXPECT_EQ(dest.count("INDI"), 4u);
    EXPECT_EQ(dest.count("FAM"), 2u);
    EXPECT_EQ(dest.count("SUBM"), 2u);
    EXPECT_EQ(dest.count("SUBN"), 1u) << "a second submission is left out";
    // The destination's own records are as they were.
    for (const auto& id : oldIDs) {
        auto record = dest.model().recordWithID(id);
        ASSERT_TRUE(record) << id;
        EXPECT_NE(before.find(record->gedcomString()), std::string::npos) << record->gedcomString();
    }
    EXPECT_EQ(ids(dest.model()).size(), 2 * oldIDs.size() - 1);

    auto album = dest.album("Merged");
    ASSERT_TRUE(album);
    EXPECT_EQ(album->count(), oldIDs.size() - 1);
    for (const auto& record : album->order()) EXPECT_FALSE(oldIDs.count(record->grecordID())) << record->grecordID();

    // The merged family joins the merged people, and the merged note's HTML
    // link names the merged wife.
    expectFamilyLinksHaveBothEnds(dest.model());
    for (const auto& record : album->order()) {
        if (!record->isType("INDI")) continue;
        for (const char* tag : {"FAMS", "SOUR", "NOTE"})
            for (const auto& id : links(*record, tag)) EXPECT_FALSE(oldIDs.count(id)) << tag << " " << id;
    }
    std::shared_ptr<GEDCOMRecord> mergedNote;
    for (const auto& record : album->order())
        if (record->isType("NOTE")) mergedNote = record;
    ASSERT_TRUE(mergedNote);
    std::shared_ptr<GEDCOMRecord> mergedWife;
    for (const auto& record : album->order())
        if (record->isType("INDI") && record->viewName().find("Birch") != std::string::npos) mergedWife = record;
    ASSERT_TRUE(mergedWife);
    EXPECT_NE(mergedNote->gedcomString().find("//" + mergedWife->grecordID()), std::string::npos)
        << mergedNote->gedcomString();
    EXPECT_EQ(dest.document->undo().undoActionName(), GEDCOMDocument::kMergeActionName);
}

TEST_F(MergeAnotherDatabase, UndoTakesTheWholeMergeBack) {
    const std::string before = recordsText(*dest.document, false);
    const std::size_t lists = dest.model().recordsIndex().lists().size();
    ASSERT_TRUE(mergeAll(std::string("From the other file"), "Merged"));
    ASSERT_GT(dest.count("INDI"), 2u);

    dest.document->undo().undo();

    EXPECT_EQ(recordsText(*dest.document, false), before);
    EXPECT_EQ(dest.model().recordsIndex().lists().size(), lists);
}

TEST_F(MergeAnotherDatabase, RedoBringsTheWholeMergeBackExactly) {
    ASSERT_TRUE(mergeAll(std::string("From the other file"), "Merged"));
    const std::string merged = recordsText(*dest.document, false);
    const std::size_t records = dest.model().recordsIndex().numberOfRecords();
    const auto albumIDs = [&] {
        std::set<std::string> ids;
        if (auto album = dest.album("Merged"))
            for (const auto& record : album->order()) ids.insert(record->grecordID());
        return ids;
    };
    const std::set<std::string> inAlbum = albumIDs();
    ASSERT_FALSE(inAlbum.empty());

    dest.document->undo().undo();
    ASSERT_FALSE(dest.album("Merged"));
    dest.document->undo().redo();

    EXPECT_EQ(dest.model().recordsIndex().numberOfRecords(), records);
    EXPECT_EQ(recordsText(*dest.document, false), merged);
    EXPECT_EQ(albumIDs(), inAlbum);
    expectFamilyLinksHaveBothEnds(dest.model());
    auto note = dest.named("From the other file");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->crossRefIDs().size(), 4u) << "each record linked to the merge note is known to it again";
}

TEST_F(MergeAnotherDatabase, StyleSheetCommentsOfMergedNotesFollowTheSheetsNewIDs) {
    const std::string styled = "0 HEAD\n1 CHAR UTF-8\n0 @M1@ OBJE\n1 FILE site.css\n2 FORM css\n2 TITL Site style\n"
                               "0 @N1@ NOTE <div><!--CSS @M1@ --><a href=\"//@I1@\">Alder</a></div>\n"
                               "0 @I1@ INDI\n1 NAME Alder /Brook/\n0 TRLR\n";
    Database into{scratch, "into.ged", styled};
    Database from{scratch, "from.ged", styled};
    ASSERT_TRUE(into.document->mergeRecords(MergeAnswer{from.document.get(), 0, std::nullopt, "Merged", {}}));

    auto album = into.album("Merged");
    ASSERT_TRUE(album);
    std::shared_ptr<GEDCOMRecord> note, sheet, person;
    for (const auto& record : album->order()) {
        if (record->isType("NOTE")) note = record;
        if (record->isType("OBJE")) sheet = record;
        if (record->isType("INDI")) person = record;
    }
    ASSERT_TRUE(note && sheet && person);
    ASSERT_NE(sheet->grecordID(), "@M1@");
    EXPECT_NE(note->gedcomString().find("<!--CSS " + sheet->grecordID() + " -->"), std::string::npos)
        << note->gedcomString();
    EXPECT_NE(note->gedcomString().find("//" + person->grecordID()), std::string::npos) << note->gedcomString();
    // The destination's own note still names its own style sheet, and no
    // replacement is left over for a later repair to apply.
    EXPECT_NE(into.model().recordWithID("@N1@")->gedcomString().find("<!--CSS @M1@ -->"), std::string::npos);
    EXPECT_EQ(into.model().cssRecords().size(), 0u);
}

TEST_F(MergeAnotherDatabase, AnEmptyNoteTextGivesOneDatedNoteLinkedFromAllButNotesSubmittersAndTheSubmission) {
    // The destination lacks a submission, so the source's joins it.
    Database bare{scratch, "bare.ged", "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n"};
    ASSERT_TRUE(
        bare.document->mergeRecords(MergeAnswer{source.document.get(), 0, std::string(), "Merged", {}}));

    auto notes = bare.model().recordsOfType("NOTE");
    ASSERT_EQ(notes.size(), 2u);
    std::shared_ptr<GEDCOMRecord> mergeNote;
    for (const auto& note : notes)
        if (note->gedcomString().find("Merged " + todayDateString()) != std::string::npos) mergeNote = note;
    ASSERT_TRUE(mergeNote) << notes[0]->gedcomString() << notes[1]->gedcomString();
    EXPECT_EQ(bare.count("SUBN"), 1u);
    for (const char* type : {"INDI", "FAM", "SOUR", "NOTE", "SUBM", "SUBN"})
        for (const auto& record : bare.model().recordsOfType(type)) {
            if (record == mergeNote) continue;
            const auto noteLinks = links(*record, "NOTE");
            const bool linked = std::count(noteLinks.begin(), noteLinks.end(), mergeNote->grecordID()) == 1;
            const bool expected = std::string(type) != "NOTE" && std::string(type) != "SUBM" &&
                                  std::string(type) != "SUBN";
            EXPECT_EQ(linked, expected) << record->gedcomString();
        }
    // The note knows every record that links to it.
    EXPECT_EQ(mergeNote->crossRefIDs().size(), 4u);
}

TEST_F(MergeAnotherDatabase, AnAlbumMergesOnlyItsRecordsAndAClearedNameGivesNewAlbum) {
    auto picked = RecordsList::listWithType(source.model().recordsIndex().uniqueAlbumType(), "Picked", &source.model());
    picked->setListType(ListUserAlbum);
    source.model().recordsIndex().addExistingList(picked);
    picked->addRecordToAlbum(source.model().recordWithID("@S1@"));

    ASSERT_TRUE(mergeAll(std::nullopt, "", 1));

    EXPECT_EQ(dest.count("SOUR"), 2u);
    EXPECT_EQ(dest.count("INDI"), 2u);
    auto album = dest.album("New Album");
    ASSERT_TRUE(album);
    ASSERT_EQ(album->count(), 1u);
    EXPECT_TRUE(album->order().front()->isType("SOUR"));
}

TEST_F(MergeAnotherDatabase, AnUnchangedSourceIsReadFromItsPackageAndAChangedOneFromMemory) {
    ASSERT_TRUE(source.document->saveToURL(scratch / "source.gedpkg"));
    ASSERT_FALSE(source.document->isDocumentEdited());
    // Only the package's file holds this person: a merge that finds her
    // read the file.
    const fs::path file = scratch / "source.gedpkg" / source.document->sourceGEDCOM();
    std::string text = readFile(file);
    const auto trailer = text.rfind("0 TRLR");
    ASSERT_NE(trailer, std::string::npos);
    text.insert(trailer, "0 @I77@ INDI\n1 NAME Onlyin /Package/\n");
    writeFile(file, text);

    ASSERT_TRUE(mergeAll(std::nullopt, "First"));
    EXPECT_TRUE(dest.named("Onlyin"));

    source.document->undo().registerUndo(this, [] {});
    source.document->updateChangeCount(GEDCOMDocument::Change::Done);
    ASSERT_TRUE(source.document->isDocumentEdited());
    const std::size_t people = dest.count("INDI");
    ASSERT_TRUE(mergeAll(std::nullopt, "Second"));
    EXPECT_EQ(dest.count("INDI"), people + 2) << "the changed source's two people, not the package's three";
}

TEST_F(MergeAnotherDatabase, ADropMergesIntoAnImportedAlbumWithoutANote) {
    const std::string dragged = "0 HEAD\n0 @I1@ INDI\n1 NAME Cedar /Dale/\n0 TRLR\n";
    ASSERT_TRUE(dest.document->mergeGEDCOMString(dragged, source.document.get()));

    EXPECT_EQ(dest.count("INDI"), 3u);
    EXPECT_EQ(dest.count("NOTE"), 1u);
    auto cedar = dest.named("Cedar");
    ASSERT_TRUE(cedar);
    EXPECT_NE(cedar->grecordID(), "@I1@");
    std::shared_ptr<RecordsList> imported;
    for (const auto& list : dest.model().recordsIndex().lists())
        if (list->listType() == ListUserAlbum && list->name().rfind("Imported " + todayDateString() + " ", 0) == 0) imported = list;
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->count(), 1u);
}

TEST_F(MergeAnotherDatabase, CancelWhileDecodingOrAFailureChangesNothingAndNamesNoUndo) {
    const std::string before = recordsText(*dest.document, false);
    const std::size_t lists = dest.model().recordsIndex().lists().size();

    dest.ui.cancel = true;
    EXPECT_FALSE(dest.document->mergeGEDCOMString(kSmallTree, source.document.get()));
    dest.ui.cancel = false;
    EXPECT_TRUE(dest.ui.alerts.empty()) << "a cancel is no failure";

    // Text the parser refuses ends the wait with the parser's message.
    EXPECT_FALSE(dest.document->mergeGEDCOMString("this is not GEDCOM\n", source.document.get()));
    ASSERT_EQ(dest.ui.alerts.size(), 1u);
    EXPECT_EQ(dest.ui.alerts[0].rfind("The records could not be merged.", 0), 0u);

    EXPECT_EQ(recordsText(*dest.document, false), before);
    EXPECT_EQ(dest.model().recordsIndex().lists().size(), lists);
    EXPECT_FALSE(dest.document->undo().canUndo());
}

// Asks for a save of the database once, as the merge's worker starts (its
// panel comes up), as an autosave's tick or Ctrl+S there would.
class SavingAsTheMergeRunsUI : public MergeUI {
public:
    std::shared_ptr<void> showProgress(KLProgress&, const std::string&, const std::string&, double) override {
        if (document && package)
            document->startSave(*std::exchange(package, std::nullopt), true, document->myFileName(),
                                [this](bool done, const std::string& why) { saved.emplace(done, why); });
        return nullptr;
    }
    GEDCOMDocument* document = nullptr;
    std::optional<std::filesystem::path> package;
    std::optional<std::pair<bool, std::string>> saved;
};

// A save asked for while records are merged in is a save of the records as
// they are: the merge is applied in one step at its end, after the save's
// records were written out, so the package keeps the records as they were,
// the merge stays one undo step and a change to save, and the database,
// edited, is saved whole afterwards.
TEST_F(MergeAnotherDatabase, ASaveAskedDuringTheMergeSavesTheRecordsAsTheyAre) {
    QueueDispatcher mainThread;
    Dispatcher::Scope scope(mainThread);
    ServingPanel serving{mainThread, {}};
    SavingAsTheMergeRunsUI ui;
    dest.document->setUI(&ui);
    const auto package = scratch / "dest.gedpkg";
    ASSERT_TRUE(dest.document->saveToURL(package));
    const auto peopleIn = [&](const fs::path& saved) {
        Database reread(scratch, "unused.ged", kSmallTree);
        EXPECT_TRUE(reread.document->readFromURL(saved, GEDCOMDocument::kPackageType));
        return reread.count("INDI");
    };
    const std::size_t before = dest.count("INDI");
    ui.document = dest.document.get();
    ui.package = package;
    std::optional<bool> merged;
    dest.document->mergeRecords(MergeAnswer{source.document.get(), 0, std::nullopt, "", {}}, {},
                                [&merged](bool added) { merged = added; });
    ASSERT_TRUE(serving.serveUntil([&] { return merged && (ui.saved || ui.package); }));
    ASSERT_FALSE(ui.package) << "no save was asked while the merge ran";
    ASSERT_TRUE(serving.serveUntil([&] { return ui.saved.has_value(); }));
    EXPECT_TRUE(*merged);
    EXPECT_EQ(*ui.saved, std::make_pair(true, std::string()));
    EXPECT_EQ(peopleIn(package), before) << "the package holds the records as they were when the save began";
    EXPECT_EQ(dest.count("INDI"), 2 * before);
    EXPECT_TRUE(dest.document->isDocumentEdited()) << "the merge is a change after the save's records";
    EXPECT_EQ(dest.document->undo().undoActionName(), GEDCOMDocument::kMergeActionName);
    ASSERT_TRUE(dest.document->saveToURL(package));
    EXPECT_FALSE(dest.document->isDocumentEdited());
    EXPECT_EQ(peopleIn(package), dest.count("INDI"));
    dest.document->setUI(&dest.ui);
}

// The progress panel's place: runs the case's moment as it comes up.
class ServingMergeUI : public MergeUI {
public:
    explicit ServingMergeUI(ServingPanel& panel) : panel_(panel) {}
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string&, const std::string&, double) override {
        panel_.shown(task);
        return nullptr;
    }

private:
    ServingPanel& panel_;
};

// Cancel wherever the merge's worker is (as it starts, reading the source's
// package, decoding) while a bus client reads and changes the destination:
// the worker keeps nothing, so the read is answered and the change made at
// once while it runs; the merge is applied whole at its end or not at all,
// beside the client's change, and the database is saved and merged into
// afterwards.
TEST_F(MergeAnotherDatabase, ACancelWhereverTheWorkerIsLeavesTheProgramAnsweringAndTheDestinationWhole) {
    std::string people = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 5000; ++i)
        people += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Lark/\n1 BIRT\n2 DATE 1900\n";
    Database big{scratch, "big.ged", people + "0 TRLR\n"};
    QueueDispatcher mainThread;
    Dispatcher::Scope scope(mainThread);
    ServingPanel panel{mainThread, {}};
    ServingMergeUI serving(panel);
    dest.document->setUI(&serving);
    enum class From { Records, Package };
    const struct {
        const char* where;
        From from;
        bool surelyCancelled;  // else it may have ended first, whole
        bool cancelAsItStarts;
        bool cancelOnTheWorker;  // the panel's Cancel, once the client was answered
    } cases[] = {
        {"as its worker starts", From::Records, true, true, false},
        {"decoding", From::Records, false, false, false},
        // Last: saved, the source is read from its package from then on.
        {"reading the source's package", From::Package, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.from == From::Package) {
            ASSERT_TRUE(big.document->saveToURL(scratch / "big.gedpkg"));
            ASSERT_FALSE(big.document->isDocumentEdited());
        }
        const std::size_t notesBefore = dest.count("NOTE"), peopleBefore = dest.count("INDI");
        ClientRequests client;
        MergeController merge;
        // Told on the worker as it starts: it waits there until the client
        // was answered, which the main thread does meanwhile.
        merge.setStageStarted([&](MergeController& stage, int32_t step) {
            if (step == MergeController::Adding) return;
            while (!client.bothAnswered() && stage.stillRunning()) std::this_thread::yield();
            if (c.cancelOnTheWorker) mainThread.postAndWait([&stage] { stage.cancelAction(); });
        });
        panel.atPanel = [&](KLProgress& task) {
            client.start(dest.model());
            if (c.cancelAsItStarts) task.cancelAction();
        };
        std::optional<bool> merged;
        merge.start(std::nullopt, *dest.document, big.document.get(), 0, std::nullopt, "", {},
                    [&merged](bool added) { merged = added; });
        EXPECT_FALSE(panel.atPanel) << "the panel came up as the worker started";
        if (c.from == From::Records && !c.cancelAsItStarts) {
            // The client is answered while the worker decodes, then Cancel.
            panel.serveUntil([&] { return merged || (client.bothAnswered() && merge.mergeStep() >= MergeController::Decoding); });
            merge.cancelAction();
        }
        panel.serveUntil([&] { return merged.has_value(); });
        client.finish(panel);
        ASSERT_TRUE(merged.has_value());
        if (c.surelyCancelled) {
            EXPECT_FALSE(*merged);
        }
        EXPECT_EQ(client.read, std::optional<bool>(true)) << "the read was answered";
        EXPECT_EQ(client.changed, std::optional<bool>(true)) << "the change was made";
        EXPECT_EQ(dest.count("NOTE"), notesBefore + 1) << "made once";
        EXPECT_EQ(dest.count("INDI"), peopleBefore + (*merged ? 5000 : 0));
        EXPECT_TRUE(serving.alerts.empty()) << serving.alerts.front();
        std::string error;
        EXPECT_TRUE(dest.document->saveToURL(scratch / "Dest.gedpkg", &error)) << error;
    }
    // And merged into, whole, afterwards.
    const std::size_t peopleBefore = dest.count("INDI");
    EXPECT_TRUE(dest.document->mergeRecords(MergeAnswer{big.document.get(), 0, std::nullopt, "", {}}));
    EXPECT_EQ(dest.count("INDI"), peopleBefore + 5000);
    dest.document->setUI(&dest.ui);
}

// A link of the source that names no record of the source stays dangling:
// it must not come to name a record of the destination, nor one that the
// destination's own dangling links name.
TEST_F(MergeAnotherDatabase, DanglingLinksOfTheSourceStayDanglingApartFromTheDestination) {
    Database into{scratch, "into.ged",
                  "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Own /Person/\n1 FAMC @F9@\n"
                  "0 @I2@ INDI\n1 NAME Other /Person/\n0 TRLR\n"};
    Database from{scratch, "from.ged",
                  "0 HEAD\n1 CHAR UTF-8\n0 @F1@ FAM\n1 WIFE @I1@\n1 HUSB @I2@\n1 CHIL @I3@\n"
                  "0 @I3@ INDI\n1 NAME Child /Merged/\n1 FAMC @F1@\n1 FAMS @F9@\n0 TRLR\n"};
    const std::string before = recordsText(*into.document, false);
    ASSERT_TRUE(into.document->mergeRecords(MergeAnswer{from.document.get(), 0, std::nullopt, "Merged", {}}));

    auto child = into.named("Child");
    ASSERT_TRUE(child);
    auto family = into.model().recordWithID(links(*child, "FAMC").at(0));
    ASSERT_TRUE(family);
    const std::set<std::string> own = {"@I1@", "@I2@", "@F9@"};
    const std::vector<std::string> dangling = {links(*family, "WIFE").at(0), links(*family, "HUSB").at(0),
                                               links(*child, "FAMS").at(0)};
    for (const std::string& id : dangling) {
        EXPECT_FALSE(into.model().recordWithID(id)) << id << " came to name a record";
        EXPECT_FALSE(own.count(id)) << id;
    }
    EXPECT_EQ(std::set<std::string>(dangling.begin(), dangling.end()).size(), dangling.size());
    EXPECT_EQ(links(*family, "CHIL"), std::vector<std::string>{child->grecordID()});
    // The destination's own people gained no family.
    for (const char* id : {"@I1@", "@I2@"}) {
        auto person = into.model().recordWithID(id);
        EXPECT_TRUE(links(*person, "FAMS").empty()) << person->gedcomString();
        EXPECT_EQ(links(*person, "FAMC"), std::vector<std::string>(std::string(id) == "@I1@" ? 1 : 0, "@F9@"));
    }

    into.document->undo().undo();
    EXPECT_EQ(recordsText(*into.document, false), before);
}

// A destination record's own dangling link to a family the source brings:
// the merged family must not take that ID, and undoing the merge must not
// touch the destination's line.
TEST_F(MergeAnotherDatabase, UndoingAMergeLeavesTheDestinationsOwnLinesAlone) {
    Database into{scratch, "into.ged",
                  "0 HEAD\n1 CHAR UTF-8\n0 @I25@ INDI\n1 NAME Own /Person/\n1 FAMS @F44@\n0 TRLR\n"};
    Database from{scratch, "from.ged", "0 HEAD\n1 CHAR UTF-8\n0 @F44@ FAM\n1 HUSB @I25@\n0 TRLR\n"};
    const std::string before = recordsText(*into.document, false);
    ASSERT_TRUE(into.document->mergeRecords(MergeAnswer{from.document.get(), 0, std::nullopt, "Merged", {}}));
    const auto families = into.model().recordsOfType("FAM");
    ASSERT_EQ(families.size(), 1u);
    EXPECT_NE(families[0]->grecordID(), "@F44@");
    EXPECT_NE(links(*families[0], "HUSB").at(0), "@I25@");
    EXPECT_EQ(links(*into.model().recordWithID("@I25@"), "FAMS"), std::vector<std::string>{"@F44@"});

    into.document->undo().undo();
    EXPECT_EQ(recordsText(*into.document, false), before);
    into.document->undo().redo();
    into.document->undo().undo();
    EXPECT_EQ(recordsText(*into.document, false), before);
}

TEST(MergeRealData, APafFileMergedIntoACopyOfItselfDoublesItsPeopleAndFamilies) {
    KL_SKIP_WITHOUT_CORPUS();
    const fs::path file = fs::path(KL_TESTDATA) / "gedcom/gedcom-parse/compat-paf2.ged";
    DocumentFixture dest, source;
    ASSERT_TRUE(dest.import(file));
    ASSERT_TRUE(source.import(file));
    GEDCOMModel& model = dest.document->gedcomModel();
    const std::size_t people = model.numberOfType("INDI"), families = model.numberOfType("FAM");
    ASSERT_GT(people, 0u);

    ASSERT_TRUE(
        dest.document->mergeRecords(MergeAnswer{source.document.get(), 0, std::nullopt, "Merged", {}}));

    EXPECT_EQ(model.numberOfType("INDI"), 2 * people);
    EXPECT_EQ(model.numberOfType("FAM"), 2 * families);
    expectFamilyLinksHaveBothEnds(model);
}

}  // namespace
}  // namespace kl::test
