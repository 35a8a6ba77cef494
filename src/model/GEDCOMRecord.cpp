/*
 * Holds what a record has besides its lines: its ID and type, its tie to a store, its cached
 * GEDCOM text, its damage and restriction, and switches shared by all records. Seldom used state
 * sits in a separate block that is allocated on first need. Setters that need a store can be
 * queued, and setModel runs them once one is given. Writing the text may fill the cache, and
 * changes to the ID, type or lines clear it. Undoable setters register their own reversal and keep
 * the record alive for it.
 */
#include "model/GEDCOMRecord.h"

#include <algorithm>
#include <utility>

#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"
#include "model/RecordStore.h"
#include "foundation/TextCase.h"

namespace kl {

namespace {

// These switches and counters are independent of each other and guard no other data, so relaxed
// access is enough throughout.
std::atomic<bool> trackingChangeDates_{false};
std::atomic<bool> insertingUUIDs_{false};
std::atomic<bool> cachingWhenSave_{false};
std::atomic<bool> addingCreationDates_{true};
std::atomic<bool> recordHasHTML_{false};
std::atomic<int> totalHREFLinks_{0};
std::atomic<int> brokenHREFLinks_{0};

struct CorruptionText {
    std::uint32_t bit;
    const char* text;
};

// In the order in which a record describes its damage.
constexpr CorruptionText kCorruptionTexts[] = {
    {CorruptDuplicateID, "Duplicate record ID"},
    {CorruptExtraRecord, "Extra Header or Submission record"},
    {CorruptMissingLevel, "Missing level number"},
    {CorruptInvalidTag, "Invalid line tag"},
    {CorruptMisorderedLevels, "Misordered level numbers"},
    {CorruptInvalidID, "Invalid record ID"},
};

struct RestrictionText {
    RecordRestriction code;
    const char* text;
};

// RestrictionNone has no row: it is what resn() answers when no word here matches.
constexpr RestrictionText kRestrictions[] = {
    {RestrictionPrivacy, "privacy"},
    {RestrictionLocked, "locked"},
    {RestrictionConfidential, "confidential"},
};

// A key that was never stored counts as on. Reading the defaults can therefore turn on three
// switches that start as false above.
bool switchFromDefaults(const UserDefaults& defaults, std::string_view key) {
    const Value value = defaults.objectForKey(key);
    return value.isNull() ? true : value.toBool(true);
}

}  // namespace

GEDCOMRecord::GEDCOMRecord() : GEDCOMRecord("UNKNOWN", "UNKNOWN") {}

// A type known to the tag table is kept as its id alone; any other is kept as text in the rare
// block. The lookup has to come before the move, which empties the string.
GEDCOMRecord::GEDCOMRecord(std::string recordID, std::string type)
    : GEDCOMObject(0, "", ""), grecordID_(std::move(recordID)), typeId_(TagTable::idFor(type)) {
    if (typeId_ == TagTable::kNotInterned) rare().ownedType = std::move(type);
    recordNumber_ = RecordNumbers::take(this);
}

// Setters still waiting for a store die with the record: nothing is ever
// re-sent to a record that is gone. Its script context goes with it. Lines
// that an undo action or a script still holds forget the record before its
// number is handed out again, so they can never answer another record.
GEDCOMRecord::~GEDCOMRecord() {
    setContextInfo(Value());
    releaseTree(recordNumber_);
    RecordNumbers::giveBack(recordNumber_);
}

// ---- identity

void GEDCOMRecord::setGrecordID(std::string recordID) {
    grecordID_ = std::move(recordID);
    clearGEDCOMCacheNoUndo();  // the level-0 line names the ID
}

// Text left from an earlier type is cleared once the new type has an id, but no rare block is
// created just for that. The level-0 line names the type, so the cached text has to go as well.
void GEDCOMRecord::setRecordType(std::string type) {
    typeId_ = TagTable::idFor(type);
    if (typeId_ == TagTable::kNotInterned)
        rare().ownedType = std::move(type);
    else if (rare_)
        rare_->ownedType.clear();
    clearGEDCOMCacheNoUndo();
}

// Creates the block on first use. The getters read rare_ directly and return a shared empty value,
// so that merely asking a record doesn't allocate one.
GEDCOMRecord::Rare& GEDCOMRecord::rare() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
}

const std::string& GEDCOMRecord::ownedType() const {
    static const std::string none;
    return rare_ ? rare_->ownedType : none;
}

const std::string& GEDCOMRecord::foundText() const {
    static const std::string none;
    return rare_ ? rare_->foundText : none;
}

void GEDCOMRecord::setFoundText(std::string text) {
    // Clearing a text that was never set would otherwise allocate the block for nothing.
    if (text.empty() && !rare_) return;
    rare().foundText = std::move(text);
}

const std::optional<std::string>& GEDCOMRecord::changeToRecordID() const {
    static const std::optional<std::string> none;
    return rare_ ? rare_->changeToRecordID : none;
}

void GEDCOMRecord::setChangeToRecordID(std::optional<std::string> recordID) {
    if (!recordID && !rare_) return;
    rare().changeToRecordID = std::move(recordID);
}

// This manager is used only while the record has no store; undoManager() prefers the store's.
void GEDCOMRecord::setUndoManager(UndoManager* undoManager) {
    if (!undoManager && !rare_) return;
    rare().undoManager = undoManager;
}

// An unchanged value returns early and leaves no empty undo step. Undoing calls this setter again,
// which registers the opposite change and so provides redo.
void GEDCOMRecord::setLinksChanged(bool changed) {
    if (changed == linksChanged_) return;
    if (UndoManager* um = undoManager())
        um->registerUndo(this, [this, keep = holdRecord(), was = linksChanged_] { setLinksChanged(was); });
    linksChanged_ = changed;
}

// The store is told only of the first change after linesRead_ was set; later ones just clear the
// cache. The flag is lowered before the call, so a nested call from the store stops early.
void GEDCOMRecord::linesChanged() {
    clearGEDCOMCacheNoUndo();
    if (!linesRead_) return;
    linesRead_ = false;
    if (RecordStore* store = model()) store->recordLinesChanged(*this);
}

void GEDCOMRecord::changeRecordID() {
    if (!rare_ || !rare_->changeToRecordID) return;
    std::string recordID = std::move(*rare_->changeToRecordID);
    // Moving the string out leaves the optional still engaged, so without the reset a second call
    // would set an empty or leftover ID.
    rare_->changeToRecordID.reset();
    setGrecordID(std::move(recordID));
}

std::optional<std::string> GEDCOMRecord::scriptRecordType() const {
    static const std::map<std::string, std::string, std::less<>> keys{
        {"INDI", "indiRecords"}, {"FAM", "famRecords"},     {"SOUR", "sourRecords"}, {"OBJE", "objeRecords"},
        {"NOTE", "noteRecords"}, {"REPO", "repoRecords"},   {"SUBM", "submRecords"}, {"HEAD", "headRecords"},
        {"SUBN", "subnRecords"}, {"_LOG", "_logRecords"},   {"_RPT", "_rptRecords"}, {"_PLC", "_plcRecords"},
        {"_BOK", "_bokRecords"},
    };
    auto it = keys.find(recordType());
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

const std::vector<std::string>& GEDCOMRecord::baseTags() {
    static const std::vector<std::string> tags{"CHAN", "_KLID", "REFN", "TYPE", "Creation Date",
                                               "CONC", "NOTE", "SOUR", "OBJE"};
    return tags;
}

// The store is assigned first, because the queued setters run here and must find it. Passing null
// detaches the record and leaves the queue waiting.
void GEDCOMRecord::setModel(RecordStore* model) {
    model_ = model;
    registerRecordNotifications();
    if (!model_ || !rare_ || rare_->pendingSetters.empty()) return;
    // Each setter runs once; one that asks to wait again (it cannot, as the
    // record now has a store) would only queue itself anew.
    auto setters = std::exchange(rare_->pendingSetters, {});
    for (auto& setter : setters) setter();
}

UndoManager* GEDCOMRecord::undoManager() const {
    if (RecordStore* store = model()) return store->undoManager();
    return rare_ ? rare_->undoManager : nullptr;
}

// True means that the setter was queued and the caller has nothing more to do now; false means
// that a store is present and the caller should go on itself. Setters run later in the order in
// which they were queued.
bool GEDCOMRecord::deferUntilInstalled(std::function<void()> setter) {
    if (model_) return false;
    rare().pendingSetters.push_back(std::move(setter));
    return true;
}

// Undo closures hold this pointer beside the raw one. It can be had only while a shared_ptr owns
// the record, so not from the constructor or destructor.
std::shared_ptr<GEDCOMRecord> GEDCOMRecord::holdRecord() {
    return std::static_pointer_cast<GEDCOMRecord>(shared_from_this());
}

// Null without a store, so links of a record that is not installed lead nowhere.
std::shared_ptr<GEDCOMRecord> GEDCOMRecord::linkedRecord(std::string_view recordID, const std::string& type) const {
    RecordStore* store = model();
    return store ? store->recordWithID(recordID, type) : nullptr;
}

void GEDCOMRecord::postStructuresChanged(Dictionary userInfo) {
    NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(this), std::move(userInfo));
}

void GEDCOMRecord::postFromStore(const std::string& name, Dictionary userInfo) {
    if (RecordStore* store = model())
        store->postNotification(name, std::move(userInfo));
    else
        NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

// ---- GEDCOM text

void GEDCOMRecord::appendStructureLine(std::string& out) const {
    // With ID X, type NOTE and text hello the line reads "0 X NOTE hello". An empty ID or text is
    // left out together with its space.
    out.append("0 ");
    if (!grecordID_.empty()) out.append(grecordID_).append(" ");
    out.append(recordType());
    if (!recordText().empty()) out.append(" ").append(recordText());
    out.append(lineEnding());
}

void GEDCOMRecord::takeRecordText(std::string text) {
    if (text != recordText()) changeContentsField(std::move(text));
}

// Saved text is used whenever the caller allows it, even if caching has been switched off since.
// The switch only decides whether new text is saved.
void GEDCOMRecord::appendGEDCOMRecord(std::string& out, bool allowCache) const {
    if (allowCache && savedGedcom_) {
        out.append(*savedGedcom_);
        return;
    }
    const std::size_t start = out.size();
    appendGEDCOM(out);
    // The buffer may already hold other records, so only the part from start on is copied. If it
    // held 500 characters before, the saved text begins at offset 500.
    if (allowCache && cachingWhenSave()) savedGedcom_ = std::make_unique<std::string>(out, start);
}

void GEDCOMRecord::appendGEDCOMRecordExport(std::string& out, bool allowCache) const {
    appendGEDCOMRecord(out, allowCache);
}

// The cache is neither read nor filled, so the text is built from the current lines.
std::string GEDCOMRecord::gedcomString() const {
    std::string text;
    appendGEDCOMRecord(text, false);
    return text;
}

void GEDCOMRecord::appendGEDCOMArray(Array& rows) const {
    rows.emplace_back(gedcomRow(0, grecordID_, recordType()));
    for (const auto& child : structures()) child->appendGEDCOMArray(rows);
}

// Clearing is its own reversal: text cached after a change is as stale once the change is undone
// as the earlier text was when it was made. The undo action calls this method again, which covers
// redo.
void GEDCOMRecord::clearGEDCOMCache() {
    if (UndoManager* um = undoManager())
        um->registerUndo(this, [this, keep = holdRecord()] { clearGEDCOMCache(); });
    clearGEDCOMCacheNoUndo();
}

// ---- damage, restriction and deletion

std::string GEDCOMRecord::describeCorruption() const {
    // Only the first match in table order is named. A record with a duplicate ID and an invalid
    // tag gives "Duplicate record ID" here, while allCorruptions() lists both.
    if (corrupt() == 0) return "Valid record";
    for (const auto& entry : kCorruptionTexts)
        if (isCorrupt(entry.bit)) return entry.text;
    return "Unexpected corruption type";
}

// Without damage there is no list at all. Damage bits that the table lacks give an empty list.
std::optional<std::vector<std::string>> GEDCOMRecord::allCorruptions() const {
    if (corrupt() == 0) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& entry : kCorruptionTexts)
        if (isCorrupt(entry.bit)) texts.emplace_back(entry.text);
    return texts;
}

// The whole contents must equal one of the table's words, in any letter case: "Locked" gives
// RestrictionLocked. A missing line and an unknown word both give RestrictionNone.
RecordRestriction GEDCOMRecord::resn() {
    auto line = findChild("RESN", false);
    if (!line) return RestrictionNone;
    const std::string word = textcase::lower(line->contents());
    for (const auto& entry : kRestrictions)
        if (word == entry.text) return entry.code;
    return RestrictionNone;
}

std::string GEDCOMRecord::resnString() {
    switch (resn()) {
        case RestrictionConfidential: return "confidential";
        // The word "unlocked" is for callers only; setResn never writes it, since no restriction
        // means no RESN line.
        case RestrictionNone: return "unlocked";
        case RestrictionPrivacy: return "privacy";
        default: return "locked";
    }
}

void GEDCOMRecord::setResn(RecordRestriction code) {
    // RestrictionNone falls through to "privacy" here, but that text is not used, as both branches
    // below test for it first.
    const char* text = code == RestrictionConfidential ? "confidential"
                       : code == RestrictionLocked     ? "locked"
                                                       : "privacy";
    if (auto line = findChild("RESN", false)) {
        if (code == RestrictionNone)
            removeStructure(line, this, nullptr);
        else
            line->setContents(text);
    } else if (code != RestrictionNone) {
        // A new line is placed with the SEX line as the wanted predecessor.
        auto anchor = findAfterStructure({"SEX"});
        addStructure(newLine(1, "RESN", text), this, anchor.get(), false);
    }
    setChangeDate();
}

// The reason is a clause meant to complete a caller's sentence; nullopt means that nothing here
// stands against deletion.
std::optional<std::string> GEDCOMRecord::canBeDeleted(unsigned) {
    if (isLocked()) return std::string("it is locked");
    return std::nullopt;
}

bool GEDCOMRecord::shouldVerifyDeleteAsChildOf(const GEDCOMRecord&) const { return false; }

// The line is made for this record but not yet inserted; setResn, for one, hands it to
// addStructure for that.
StructureRef GEDCOMRecord::newLine(int level, std::string tag, std::string contents) {
    return GEDCOMStructure::make(this, level, std::move(tag), std::move(contents));
}

// ---- class-wide switches

bool GEDCOMRecord::trackingChangeDates() { return trackingChangeDates_.load(std::memory_order_relaxed); }
void GEDCOMRecord::setTrackingChangeDates(bool on) { trackingChangeDates_.store(on, std::memory_order_relaxed); }
bool GEDCOMRecord::insertingUUIDs() { return insertingUUIDs_.load(std::memory_order_relaxed); }
void GEDCOMRecord::setInsertingUUIDs(bool on) { insertingUUIDs_.store(on, std::memory_order_relaxed); }
bool GEDCOMRecord::cachingWhenSave() { return cachingWhenSave_.load(std::memory_order_relaxed); }
void GEDCOMRecord::setCachingWhenSave(bool on) { cachingWhenSave_.store(on, std::memory_order_relaxed); }
bool GEDCOMRecord::addingCreationDates() { return addingCreationDates_.load(std::memory_order_relaxed); }
void GEDCOMRecord::setAddingCreationDates(bool on) { addingCreationDates_.store(on, std::memory_order_relaxed); }

void GEDCOMRecord::readSwitchesFromDefaults(const UserDefaults& defaults) {
    setTrackingChangeDates(switchFromDefaults(defaults, "Tracked Record Changed Dates"));
    setInsertingUUIDs(switchFromDefaults(defaults, "Insert UUIDs"));
    setCachingWhenSave(switchFromDefaults(defaults, "Allow Fast Saves"));
    setAddingCreationDates(switchFromDefaults(defaults, "Add Creation Date to New Records"));
}

namespace {
// One set of flags serves all records. setExportFlags replaces the whole value, so a caller that
// wants to keep earlier bits has to pass them again.
std::atomic<std::uint32_t> gExportFlags{0};
}  // namespace

std::uint32_t GEDCOMRecord::exportFlags() { return gExportFlags.load(std::memory_order_relaxed); }
void GEDCOMRecord::setExportFlags(std::uint32_t flags) { gExportFlags.store(flags, std::memory_order_relaxed); }

bool GEDCOMRecord::recordHasHTML() { return recordHasHTML_.load(std::memory_order_relaxed); }
void GEDCOMRecord::setRecordHasHTML(bool has) { recordHasHTML_.store(has, std::memory_order_relaxed); }
// An atomic addition loses no count when several threads report links at once.
void GEDCOMRecord::incrementTotalHREFLinks() { totalHREFLinks_.fetch_add(1, std::memory_order_relaxed); }
void GEDCOMRecord::incrementBrokenHREFLinks() { brokenHREFLinks_.fetch_add(1, std::memory_order_relaxed); }
// The counters are cleared one after the other, not in a single step, so clear them before
// counting begins.
void GEDCOMRecord::clearHTMLCounters() {
    totalHREFLinks_.store(0, std::memory_order_relaxed);
    brokenHREFLinks_.store(0, std::memory_order_relaxed);
}
int GEDCOMRecord::totalHREFLinks() { return totalHREFLinks_.load(std::memory_order_relaxed); }
int GEDCOMRecord::brokenHREFLinks() { return brokenHREFLinks_.load(std::memory_order_relaxed); }

}  // namespace kl
