// The database stays whole whatever the user and a client do, in whatever
// order: seeded random sequences of the commands that make, link, merge
// and delete records, with Undo and Redo among them, played on small trees
// that hold links one side of which is missing and links naming no record
// (as real files do), and duplicates whose links say different things
// under them. After every step: every line naming a record ID names a
// record that is there, or one that was already missing when read (and no
// record ever takes such an ID); no line stands twice beside itself; no
// person holds two places in one family; after a merge, everything either
// record and every record naming them said is still said; and Undo and
// Redo lead back to exactly the texts that were there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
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
#include "model/MergeCleanup.h"
#include "foundation/TextCase.h"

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

    // Duplicates edited apart: what each says under its links, its events
    // and its citations differs, or says the same in other words.
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 BIRT\n2 DATE 1822\n2 SOUR @S1@\n3 PAGE 5\n1 FAMC @F1@\n2 PEDI birth\n"
    "1 FAMS @F2@\n2 NOTE @N1@\n1 ASSO @I3@\n2 RELA Witness\n1 SOUR @S1@\n2 PAGE 5\n2 QUAY 3\n1 _KLID a-1\n"
    "0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 BIRT\n2 DATE ABT 1822\n1 FAMC @F1@\n2 PEDI adopted\n2 SOUR @S2@\n"
    "3 PAGE adoption deed\n1 FAMS @F2@\n2 NOTE @N2@\n1 ASSO @I3@\n2 RELA Witness\n1 SOUR @S2@\n2 PAGE 5\n"
    "2 DATA\n3 DATE BEF 1850\n1 _KLID a-1\n"
    "0 @I3@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F3@\n2 NOTE @N2@\n1 SOUR @S1@\n2 PAGE 7\n"
    "0 @I4@ INDI\n1 NAME Bo /Lee/\n1 SEX M\n1 FAMC @F1@\n2 STAT proven\n1 DEAT\n2 DATE EST 1900\n"
    "0 @I5@ INDI\n1 NAME Bo /Lee/\n1 SEX M\n1 FAMC @F3@\n2 PEDI birth\n1 DEAT\n2 DATE CAL 1900\n"
    "0 @I6@ INDI\n1 NAME Cy /Lee/\n1 SEX M\n1 FAMS @F2@\n1 ASSO @I1@\n2 RELA Godmother\n1 ASSO @I2@\n2 RELA Godmother\n"
    "0 @F1@ FAM\n1 HUSB @I3@\n1 CHIL @I1@\n2 _FREL Natural\n1 CHIL @I2@\n2 _MREL Adopted\n1 CHIL @I4@\n"
    "1 MARR\n2 DATE AFT 1815\n"
    "0 @F2@ FAM\n1 HUSB @I6@\n1 WIFE @I1@\n2 NOTE @N1@\n"
    "0 @F3@ FAM\n1 HUSB @I3@\n1 CHIL @I5@\n2 _FREL Natural\n1 MARR\n2 DATE 1815\n"
    "0 @S1@ SOUR\n1 TITL Parish book\n1 REPO @R1@\n2 CALN 12\n1 NOTE @N1@\n"
    "0 @S2@ SOUR\n1 TITL Parish book\n1 REPO @R2@\n2 CALN 12\n1 NOTE @N2@\n2 SOUR @S1@\n"
    "0 @N1@ NOTE Kept the shop\n1 SOUR @S1@\n2 PAGE 1\n"
    "0 @N2@ NOTE Kept the shop\n1 SOUR @S2@\n2 PAGE 1\n"
    "0 @R1@ REPO\n1 NAME Archive\n"
    "0 @R2@ REPO\n1 NAME Archive\n"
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
        auto sameTwice = [&](const GEDCOMObject& parent) {
            const auto& children = parent.structures();
            for (std::size_t i = 0; i < children.size(); ++i)
                for (std::size_t j = i + 1; j < children.size(); ++j)
                    if (merge_cleanup::sayTheSame(*children[i], *children[j]))
                        found.push_back(keyOf(*record) + " holds " + children[i]->gtag() + " " +
                                        std::string(children[i]->contents()) + " twice");
        };
        sameTwice(*record);
        record->walkHeld([&](const StructureRef& line) {
            sameTwice(*line);
            return GEDCOMObject::WalkStep::Continue;
        });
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

// What each record says, line by line: every line as the path of tags and
// values from its level-1 line down, case aside, once each; with the
// record's UUID, to find which record took it in after a merge.
struct Saying {
    std::string uuid;
    std::set<std::vector<std::pair<std::string, std::string>>> paths;
};
using Sayings = std::map<std::string, Saying>;

Sayings sayingsOf(GEDCOMModel& model) {
    Sayings all;
    for (const auto& record : model.recordsIndex().collectRecords(std::nullopt)) {
        if (record->grecordID().empty()) continue;  // the header is stamped apart
        Saying& saying = all[record->grecordID()];
        saying.uuid = record->recordUUID();
        std::vector<std::pair<const GEDCOMStructure*, std::vector<std::pair<std::string, std::string>>>> pending;
        for (const auto& line : record->structures()) pending.push_back({line.get(), {}});
        while (!pending.empty()) {
            auto [line, path] = std::move(pending.back());
            pending.pop_back();
            path.emplace_back(line->gtag(), textcase::lower(line->contents()));
            saying.paths.insert(path);
            for (const auto& child : line->structures()) pending.push_back({child.get(), path});
        }
    }
    return all;
}

// What a merge lost: each path a record said before that the record now
// holding it (itself, or one it was merged into) no longer says, with the
// records its values named read as the records that took them in. Where
// a pair sharing a UUID was left unmerged, either may hold what went.
std::vector<std::string> sayingsLost(const Sayings& before, GEDCOMModel& model,
                                     const std::map<std::string, std::string>& mergedInto) {
    const Sayings after = sayingsOf(model);
    std::map<std::string, std::vector<std::string>> byUUID;
    for (const auto& [id, saying] : after)
        if (!saying.uuid.empty()) byUUID[saying.uuid].push_back(id);
    auto holdersOf = [&](const std::string& id) -> std::vector<std::string> {
        if (after.count(id)) return {id};
        if (auto into = mergedInto.find(id); into != mergedInto.end()) return {into->second};
        if (auto was = before.find(id); was != before.end() && !was->second.uuid.empty())
            if (auto survivors = byUUID.find(was->second.uuid); survivors != byUUID.end()) return survivors->second;
        return {};
    };
    using Path = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::string> lost;
    for (const auto& [id, saying] : before) {
        for (const Path& path : saying.paths) {
            const std::string& first = path.front().first;
            if (first == "CHAN") continue;  // stamps
            bool held = false, owed = false;
            for (const std::string& holder : holdersOf(id)) {
                // What a merge takes only once: a UUID, a creation stamp, a
                // text (joined as text).
                if (holder != id && (first == "_KLID" || first == "REFN" || first == "CONC")) continue;
                // Each value naming a record, read as each record that may
                // hold what it was; a link to a record deleted goes, and
                // one to its holder.
                std::vector<Path> readings{path};
                for (std::size_t i = 0; i < path.size(); ++i) {
                    if (!isLinkText(path[i].second)) continue;
                    std::string upper = path[i].second;
                    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (!before.count(upper)) continue;  // named no record: stays as read
                    std::vector<Path> next;
                    for (const std::string& named : holdersOf(upper))
                        for (Path reading : readings) {
                            if (named == holder) continue;
                            reading[i].second = textcase::lower(named);
                            next.push_back(std::move(reading));
                        }
                    readings = std::move(next);
                }
                if (readings.empty()) continue;
                owed = true;
                const auto now = after.find(holder);
                for (const Path& reading : readings)
                    if (now != after.end() && now->second.paths.count(reading)) held = true;
            }
            if (owed && !held) {
                std::string text = holdersOf(id).front() + " lost";
                for (const auto& [tag, value] : path) text += " / " + tag + " " + value;
                lost.push_back(text + " (said by " + id + ")");
            }
        }
    }
    return lost;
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
    std::map<std::string, std::string> mergedInto;  // by Merge Two Records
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
        mergedInto[other->grecordID()] = record->grecordID();
        if (byClient) {
            (void)record->handleScriptCommand("handleMergeRecordsScriptCommand", {{"otherRecord", Value(other)}});
            return;
        }
        index->selectRecordType(record->recordType());
        selectIDs({record->grecordID(), other->grecordID()});
        asking.answers = {static_cast<int>(pick(2))};
        index->mergeTwoRecords();
        // The user may keep either.
        if (!model().recordWithID(record->grecordID(), "")) mergedInto = {{record->grecordID(), other->grecordID()}};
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
                mergedInto.clear();
                const bool merging = what == 5 || what == 6 || what == 8;
                const Sayings said = merging ? sayingsOf(model()) : Sayings{};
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
                if (merging) {
                    const auto lost = sayingsLost(said, model(), mergedInto);
                    if (!lost.empty()) {
                        const std::string holder = lost.front().substr(0, lost.front().find(' '));
                        const Texts now = textsOf(model());
                        ASSERT_TRUE(lost.empty()) << lost.front() << "\nwas:\n"
                                                  << (step.before.count(holder) ? step.before.at(holder) : "")
                                                  << "now:\n" << (now.count(holder) ? now.at(holder) : "")
                                                  << "\nafter: " << joined();
                    }
                }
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
    for (unsigned seed = 1; seed <= 80; ++seed) {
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
