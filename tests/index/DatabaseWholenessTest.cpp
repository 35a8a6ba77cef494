// The database stays whole whatever the user and a client do, in whatever
// order: seeded random sequences of the commands that make, link, merge
// and delete records, with Undo and Redo among them, played on small trees
// that hold links one side of which is missing and links naming no record
// (as real files do). After every step: every line naming a record ID
// names a record that is there, or one that was already missing when read
// (and no record ever takes such an ID); no record holds a family link
// twice; no person holds two places in one family; and Undo and Redo lead
// back to exactly the texts that were there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/MergeController.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/IndexScriptHost.h"
#include "document/StoreTestSupport.h"
#include "index/IndexTestSupport.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

using Texts = std::map<std::string, std::string>;

bool isLinkText(std::string_view text) { return text.size() > 2 && text.front() == '@' && text.back() == '@'; }

std::string keyOf(const GEDCOMRecord& record) { return record.grecordID().empty() ? "HEAD" : record.grecordID(); }

// Trees as files hold them: children whose own record does not name the
// family, a family whose own record does not name its child, links to
// records the file lacks (a child, a husband, a repository, a note), a
// father and a son of one name, records alike enough to merge, and UUIDs
// that a copy merged back in shares.
const char* const kTrees[] = {
    "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n1 _HME @I3@\n"
    "0 @U1@ SUBM\n1 NAME Ada Arnsby\n1 _KLID u-1\n"
    "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE 1800\n1 FAMS @F1@\n1 SOUR @S1@\n1 _KLID i-1\n"
    "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n1 NOTE @N1@\n1 NOTE @N9@\n1 _KLID i-2\n"
    "0 @I3@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE 1803\n1 FAMC @F1@\n1 _KLID i-3\n"
    "0 @I4@ INDI\n1 NAME Cas /Smith/\n1 SEX M\n1 SOUR @S2@\n2 PAGE 4\n"
    "0 @I5@ INDI\n1 NAME Cas /Smith/\n1 SEX M\n1 FAMC @F2@\n1 ASSO @F1@\n1 _KLID i-5\n"
    "0 @I6@ INDI\n1 NAME Dot /Smith/\n1 SEX F\n1 ALIA @I3@\n1 _LOG @L1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n1 CHIL @I9@\n1 _KLID f-1\n"
    "0 @F2@ FAM\n1 HUSB @I8@\n1 WIFE @I6@\n"
    "0 @F3@ FAM\n1 WIFE @I6@\n1 CHIL @I5@\n"
    "0 @S1@ SOUR\n1 TITL Parish book\n1 REPO @R7@\n"
    "0 @S2@ SOUR\n1 TITL Parish book\n1 REPO @R1@\n"
    "0 @N1@ NOTE Born in the old house\n"
    "0 @R1@ REPO\n1 NAME Archive\n"
    "0 @L1@ _LOG\n1 _TTL Research\n1 _INDI @I6@\n1 _INDI @I1@\n"
    "0 TRLR\n",

    "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n"
    "0 @U1@ SUBM\n1 NAME Ada Arnsby\n1 _KLID u-1\n"
    "0 @U2@ SUBM\n1 NAME Ada Arnsby\n1 _KLID u-1\n"
    "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F1@\n1 _KLID i-1\n"
    "0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F3@\n1 _KLID i-2\n"
    "0 @I3@ INDI\n1 NAME Cleo /Belcourt/\n1 SEX F\n1 FAMC @F1@\n1 _KLID i-3\n"
    "0 @I4@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F2@\n1 _KLID i-1\n"
    "0 @I5@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F2@\n1 _KLID i-2\n"
    "0 @I6@ INDI\n1 NAME Cleo /Belcourt/\n1 SEX F\n1 _KLID i-3\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n1 _KLID f-1\n"
    "0 @F2@ FAM\n1 HUSB @I5@\n1 WIFE @I4@\n1 CHIL @I6@\n1 CHIL @I7@\n1 _KLID f-1\n"
    "0 TRLR\n",

    // The next ID of each kind named by a line and missing.
    "0 HEAD\n1 CHAR UTF-8\n1 SUBN @N2@\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n1 FAMS @F2@\n1 SUBM @U1@\n1 _LOG @L1@\n"
    "0 @I2@ INDI\n1 NAME Bob /Lee/\n1 SEX M\n1 FAMC @F1@\n1 NOTE @N1@\n1 OBJE @M1@\n"
    "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n1 CHIL @I3@\n1 SOUR @S1@\n"
    "0 @S2@ SOUR\n1 TITL Census\n1 REPO @R1@\n"
    "0 TRLR\n",
};

// Every record's text, the header's under "HEAD".
Texts textsOf(GEDCOMModel& model) {
    Texts texts;
    for (const auto& record : model.recordsIndex().collectRecords(std::nullopt)) texts[keyOf(*record)] = record->gedcomString();
    return texts;
}

// The IDs lines name that no record has.
std::set<std::string> missingNamed(const std::vector<std::shared_ptr<GEDCOMRecord>>& records, GEDCOMModel& model) {
    std::set<std::string> missing;
    for (const auto& record : records)
        record->walkHeld([&](const StructureRef& line) {
            const std::string text(line->contents());
            if (line->glevel() >= 1 && isLinkText(text) && !model.recordWithID(text)) missing.insert(text);
            return GEDCOMObject::WalkStep::Continue;
        });
    return missing;
}

// A line that named a missing record, with the ID it named.
using DanglingLines = std::map<const GEDCOMObject*, std::pair<StructureRef, std::string>>;

// Every line now naming a missing record joins the lines that must stay
// so: lines a merge copied from them included.
void trackDangling(GEDCOMModel& model, DanglingLines& lines) {
    for (const auto& record : model.recordsIndex().collectRecords(std::nullopt))
        record->walkHeld([&](const StructureRef& line) {
            const std::string text(line->contents());
            if (line->glevel() >= 1 && isLinkText(text) && !model.recordWithID(text))
                lines.emplace(line.get(), std::make_pair(line, text));
            return GEDCOMObject::WalkStep::Continue;
        });
}

// What is wrong with the database now; empty when it is whole.
std::vector<std::string> faults(GEDCOMModel& model, const std::set<std::string>& missingWhenRead,
                                const DanglingLines& dangling = {}) {
    std::vector<std::string> found;
    // A line that named a missing record never comes to name a record: not
    // one made later, nor one a merge brought.
    for (const auto& [node, entry] : dangling) {
        const auto& [line, id] = entry;
        if (line->contents() != id || !model.recordWithID(id)) continue;
        GEDCOMRecord* holder = line->theRecord();
        if (holder && model.holdsRecord(*holder) && holder->findNode(node))
            found.push_back(keyOf(*holder) + " " + line->gtag() + " " + id + " named no record, and now names one");
    }
    const auto records = model.recordsIndex().collectRecords(std::nullopt);
    for (const auto& record : records) {
        record->walkHeld([&](const StructureRef& line) {
            const std::string text(line->contents());
            if (line->glevel() >= 1 && isLinkText(text) && !model.recordWithID(text) && !missingWhenRead.count(text))
                found.push_back(keyOf(*record) + " " + line->gtag() + " " + text + " names a record that went");
            return GEDCOMObject::WalkStep::Continue;
        });
        std::set<std::pair<std::string, std::string>> links;
        for (const auto& line : record->structures()) {
            const std::string& tag = line->gtag();
            if (tag != "FAMS" && tag != "FAMC" && tag != "HUSB" && tag != "WIFE" && tag != "CHIL") continue;
            if (!links.insert({tag, std::string(line->contents())}).second)
                found.push_back(keyOf(*record) + " holds " + tag + " " + std::string(line->contents()) + " twice");
        }
    }
    // Places as both sides of the links give them.
    for (const auto& family : model.recordsOfType("FAM"))
        for (const auto& person : model.recordsOfType("INDI")) {
            std::set<std::string> places;
            for (const auto& line : family->structures())
                if (line->contents() == person->grecordID()) places.insert(line->gtag());
            for (const auto& line : person->structures())
                if (line->contents() == family->grecordID())
                    places.insert(line->gtag() == "FAMC" ? "CHIL" : line->gtag() == "FAMS" ? "spouse" : "");
            for (const char* other : {"", "ASSO", "SUBM", "_LOG", "NOTE", "SOUR", "OBJE"}) places.erase(other);
            const bool child = places.count("CHIL");
            const bool parent = places.count("HUSB") || places.count("WIFE") || places.count("spouse");
            if ((child && parent) || (places.count("HUSB") && places.count("WIFE")))
                found.push_back(person->grecordID() + " holds two places in " + family->grecordID());
        }
    return found;
}

struct Wholeness : test::CommandsFixture {
    std::mt19937 random;
    std::set<std::string> missingWhenRead;
    DanglingLines dangling;
    std::vector<std::string> steps;  // what was done, for the failure's message
    struct Step {
        std::string name;
        Texts before, after;
        std::set<std::string> missingBrought;  // by File > Merge: missing as the copy had them
    };
    std::set<std::string> missingBrought;
    std::vector<Step> done, undone;
    DocumentWindows windows{*scratch.defaults};
    std::unique_ptr<IndexScriptHost> host;

    explicit Wholeness(unsigned seed, const std::string& tree) : random(seed) {
        doc.undo().disableUndoRegistration();
        doc.gedcomModel().setInputGed(tree);
        doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        // Tidied as a file opened is: the cited records learn their citers.
        doc.gedcomModel().recordsIndex().simplifyGEDCOM(3);
        doc.undo().enableUndoRegistration();
        index = std::make_unique<IndexController>(doc, styles, &asking);
        index->windowDidLoad();
        windows.setPlatform(test::browserDoublePlatform());
        host = std::make_unique<IndexScriptHost>(*index, windows);
        doc.gedcomModel().setScriptHost(host.get());
        missingWhenRead = missingNamed(lists().collectRecords(std::nullopt), doc.gedcomModel());
        // An export names the program in the header, outside the undo
        // history: named from the start, the copies File > Merge takes
        // leave the header as it is.
        (void)model().getGEDCOMStringForExport(0, nullptr, "");
    }
    ~Wholeness() { doc.gedcomModel().setScriptHost(nullptr); }

    GEDCOMModel& model() { return doc.gedcomModel(); }
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); }
    RecordPtr any(const std::string& type) {
        const auto records = model().recordsOfType(type);
        return records.empty() ? nullptr : records[pick(records.size())];
    }
    RecordPtr anyRecord() {
        static const char* const types[] = {"INDI", "FAM", "SOUR", "NOTE", "REPO", "SUBM", "_LOG", "OBJE"};
        for (int tries = 0; tries < 8; ++tries)
            if (auto record = any(types[pick(std::size(types))])) return record;
        return nullptr;
    }
    std::string describe(const RecordPtr& record) { return record ? record->grecordID() : std::string("none"); }
    void inGroup(const std::string& name, const std::function<void()>& edit) {
        doc.undo().beginUndoGrouping();
        edit();
        doc.undo().setActionName(name);
        doc.undo().endUndoGrouping();
    }

    // ---- the commands, as their doors give them
    void newRecord() {
        static const char* const types[] = {"INDI", "FAM", "SOUR", "REPO", "NOTE", "OBJE", "SUBM", "_LOG"};
        const std::string type = types[pick(std::size(types))];
        inGroup("New Record", [&] {
            auto made = model().createNewRecordOfType(type, type == "INDI" ? Value(pick(2) == 0) : Value());
            steps.back() += " made " + describe(made);
        });
    }
    void deleteRecords() {
        auto first = anyRecord();
        if (!first) return;
        std::vector<std::string> ids{first->grecordID()};
        if (auto second = any(first->recordType()); second && second != first && pick(2) == 0)
            ids.push_back(second->grecordID());
        steps.back() += " " + ids.front() + (ids.size() > 1 ? " " + ids.back() : "");
        index->selectRecordType(first->recordType());
        selectIDs(ids);
        asking.answers = {0, 0, 0};
        index->deleteRecordCmd();
    }
    void attach() {
        auto family = std::dynamic_pointer_cast<FAMRecord>(any("FAM"));
        auto person = std::dynamic_pointer_cast<INDIRecord>(any("INDI"));
        if (!family || !person) return;
        const bool child = pick(2) == 0;
        steps.back() += " " + person->grecordID() + (child ? " as child of " : " as spouse in ") + family->grecordID();
        inGroup("Attach", [&] {
            if (child)
                family->attachChild(person, static_cast<int>(pick(4)));
            else if (person->sex() == "M" || person->sex() == "F")
                family->attachSpouse(person, person->sex() == "M" ? "HUSB" : "WIFE");
        });
    }
    void detach() {
        auto family = std::dynamic_pointer_cast<FAMRecord>(any("FAM"));
        if (!family) return;
        steps.back() += " in " + family->grecordID();
        inGroup("Detach", [&] {
            const auto children = family->children();
            if (!children.empty() && pick(2) == 0)
                family->detachChild(children[pick(children.size())]);
            else
                family->detachSpouse(pick(2) == 0 ? "HUSB" : "WIFE");
        });
    }
    // A drag of one record onto another, or a client's Move: the same drop.
    void drop() {
        auto target = anyRecord();
        auto dropped = pick(2) == 0 ? any("FAM") : anyRecord();
        if (!target || !dropped) return;
        steps.back() += " " + dropped->grecordID() + " on " + target->grecordID();
        inGroup("Drop", [&] { (void)dropped->finishMoveToTarget(target); });
    }
    void mergeTwo(bool byClient) {
        auto record = anyRecord();
        if (!record) return;
        const auto list = lists().listForType(record->recordType());
        const auto mergeable = list ? list->mergeableWith(record) : RecordsList::Records{};
        if (mergeable.empty()) return;
        auto other = mergeable[pick(mergeable.size())];
        steps.back() += " " + other->grecordID() + " into " + record->grecordID();
        if (byClient) {
            (void)record->handleScriptCommand("handleMergeRecordsScriptCommand", {{"otherRecord", Value(other)}});
            return;
        }
        index->selectRecordType(record->recordType());
        selectIDs({record->grecordID(), other->grecordID()});
        asking.answers = {static_cast<int>(pick(2))};
        index->mergeTwoRecords();
    }
    // File > Merge of a copy of the database as it is now.
    void mergeCopy() {
        if (lists().numberOfRecords() > 60) return;
        GEDCOMDocument copy;
        copy.undo().disableUndoRegistration();
        copy.gedcomModel().setInputGed(model().getGEDCOMStringForExport(0, nullptr, ""));
        copy.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        copy.undo().enableUndoRegistration();
        std::set<const GEDCOMRecord*> before;
        for (const auto& record : lists().collectRecords(std::nullopt)) before.insert(record.get());
        doc.mergeRecords(MergeAnswer{&copy, 0, std::nullopt, "", {}});
        // The copy's links naming no record come in as read.
        std::vector<RecordPtr> added;
        for (const auto& record : lists().collectRecords(std::nullopt))
            if (!before.count(record.get())) added.push_back(record);
        for (const std::string& id : missingNamed(added, model()))
            if (missingWhenRead.insert(id).second) missingBrought.insert(id);
    }
    void mergeUUIDs() {
        asking.answers = {0};
        index->mergeDuplicateUUIDs();
    }

    void play(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t what = pick(12);
            static const char* const names[] = {"new",   "delete", "attach", "detach",      "drop",         "merge",
                                                "client merge", "file merge", "uuid merge", "undo", "undo", "redo"};
            steps.push_back(names[what]);
            if (what >= 9) {
                replay(what == 11);
            } else {
                Step step{names[what], textsOf(model()), {}, {}};
                missingBrought.clear();
                const std::size_t stepsBefore = doc.undo().undoCount();
                switch (what) {
                    case 0: newRecord(); break;
                    case 1: deleteRecords(); break;
                    case 2: attach(); break;
                    case 3: detach(); break;
                    case 4: drop(); break;
                    case 5: mergeTwo(false); break;
                    case 6: mergeTwo(true); break;
                    case 7: mergeCopy(); break;
                    default: mergeUUIDs(); break;
                }
                ASSERT_LE(doc.undo().undoCount(), stepsBefore + 1) << "one command, one undo step";
                if (doc.undo().undoCount() > stepsBefore) {
                    step.after = textsOf(model());
                    step.missingBrought = missingBrought;
                    done.push_back(std::move(step));
                    undone.clear();
                } else {
                    EXPECT_EQ(textsOf(model()), step.before) << "a command that left nothing to undo changed the database";
                }
            }
            const auto found = faults(model(), missingWhenRead, dangling);
            ASSERT_TRUE(found.empty()) << found.front() << "\nafter: " << joined();
            trackDangling(model(), dangling);
        }
    }
    void replay(bool redo) {
        auto& from = redo ? undone : done;
        auto& to = redo ? done : undone;
        if (from.empty()) return;
        Step step = std::move(from.back());
        from.pop_back();
        steps.back() += " " + step.name;
        if (redo)
            doc.undo().redo();
        else
            doc.undo().undo();
        // What a merge brought goes with it, and may be taken again after.
        for (const std::string& id : step.missingBrought)
            if (redo)
                missingWhenRead.insert(id);
            else
                missingWhenRead.erase(id);
        const Texts& expected = redo ? step.after : step.before;
        const Texts now = textsOf(model());
        if (now != expected) {
            std::ostringstream differing;
            for (const auto& [id, text] : expected)
                if (!now.count(id) || now.at(id) != text) differing << "\n-- " << id << " was\n" << text << "\nnow\n" << (now.count(id) ? now.at(id) : std::string("(gone)"));
            for (const auto& [id, text] : now)
                if (!expected.count(id)) differing << "\n-- " << id << " is new\n" << text;
            ADD_FAILURE() << (redo ? "Redo" : "Undo") << " did not lead back to the texts:" << differing.str()
                          << "\nafter: " << joined();
        }
        to.push_back(std::move(step));
    }
    std::string joined() const {
        std::string all;
        for (const auto& step : steps) all += "\n  " + step;
        return all;
    }
};

TEST(DatabaseWholeness, EveryStepOfRandomCommandSequencesLeavesTheDatabaseWhole) {
    test::FixedToday today{2026, 3, 5};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string tree = kTrees[seed % std::size(kTrees)];
        SCOPED_TRACE("seed " + std::to_string(seed));
        Wholeness w(seed, tree);
        ASSERT_TRUE(faults(w.model(), w.missingWhenRead).empty()) << "the tree is whole as read";
        trackDangling(w.model(), w.dangling);
        w.play(40);
        if (testing::Test::HasFatalFailure() || testing::Test::HasNonfatalFailure()) break;
    }
}

}  // namespace
}  // namespace kl
