/*
 * Answers a script's attribute reads, writes and commands for one document by running the work on
 * the main thread against its index window. Nearly every method passes a block to onMain and
 * collects the result in its own locals; when the index window is gone the block is skipped and
 * the preset values become the answer. Plain text attributes go through a table of rows, while
 * records and lists are resolved by name in klis_getObjectAttribute. Saving and exporting are only
 * started on the main thread and then waited for outside it. The state of a record pick is shared
 * by all instances and guarded by a mutex instead.
 */
#include "index/DocumentScripting.h"

#include <algorithm>
#include <mutex>

#include "document/DocumentCommands.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/OperationOutcome.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "model/GEDCOMRecord.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"
#include "model/ScriptAttributeTable.h"

namespace kl {

namespace {

// The record lists scripts read by name.
const std::pair<const char*, const char*> kRecordLists[] = {
    {"individuals", "INDI"}, {"families", "FAM"},      {"sources", "SOUR"},       {"multimedia", "OBJE"},
    {"notes", "NOTE"},       {"repositories", "REPO"}, {"headers", "HEAD"},       {"submitters", "SUBM"},
    {"submissions", "SUBN"}, {"researchLogs", "_LOG"}, {"reports", "_RPT"},       {"places", "_PLC"},
    {"bookStyles", "_BOK"},
};

// Keeps the order of the records, so scripts see a list in the order the document holds it.
Array valuesOf(const std::vector<std::shared_ptr<GEDCOMRecord>>& records) {
    Array items;
    items.reserve(records.size());
    for (const auto& record : records) items.emplace_back(std::static_pointer_cast<Object>(record));
    return items;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

// The document's window in front that shows records, else its index window.
DocumentWindowController& frontOf(IndexController& index) {
    // The result is fetched anew on each call, so two attribute reads in a row may speak to
    // different windows if the user switches between them.
    DocumentWindowController* front = index.windows() ? index.windows()->frontGEDCOMcontroller() : nullptr;
    return front ? *front : index;
}

// A "like" match: "*" stands for any run of characters, "?" for one.
bool isLike(std::string_view text, std::string_view pattern) {
    // star remembers the last "*" passed in the pattern and mark the place in the text where its
    // run currently ends.
    std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Once trailing stars are skipped as empty runs, anything left in the pattern means the text
    // ended too soon.
    return p == pattern.size();
}

// Set on the main thread, read on a script's.
struct PickedRecord {
    std::mutex mutex;
    // Tells a pick still open from one that ended without a record, as record is empty in both
    // cases.
    bool showing = false;
    // The number of the newest pick; pickEnded ignores calls that carry another number.
    std::uint64_t latest = 0;
    std::shared_ptr<GEDCOMRecord> record;
};

// One value for the whole process, so a pick is not tied to a particular document.
PickedRecord& picked() {
    static PickedRecord value;
    return value;
}

}  // namespace

// Blocks until the work has run, which is why callers may capture their locals by reference.
// index_ is tested inside the posted block, on the main thread, right before its use. False means
// the window was gone and the work never ran.
bool DocumentScripting::onMain(const std::function<void(IndexController&)>& work) {
    bool open = false;
    Dispatcher::current().postAndWait([&] {
        if (!index_) return;
        open = true;
        work(*index_);
    });
    return open;
}

// Only an interpreter can make a script list, so without a sender the answer is an empty Value.
Value DocumentScripting::scriptList(Array items, ISInterpreter* sender) const {
    std::shared_ptr<Object> list = sender ? sender->makeList(std::move(items)) : nullptr;
    return list ? Value(list) : Value();
}

// ---- attributes

namespace {

using DocumentRow = ScriptAttribute<DocumentScripting::Side>;

// Null when the model has no header or the record is not a HEADRecord; callers test for it.
std::shared_ptr<HEADRecord> headerOf(const DocumentScripting::Side& side) {
    return std::dynamic_pointer_cast<HEADRecord>(side.index.gedcomModel().header());
}

std::optional<std::filesystem::path> fileOf(const DocumentScripting::Side& side) { return side.index.document().fileURL(); }

// Sets the header's home record or main submitter; the refusal names the ID.
template <bool (HEADRecord::*Set)(const std::string&)>
std::optional<std::string> setInHeader(DocumentScripting::Side& side, const std::string& id, const char* refusal) {
    // The setter is a template argument so that both header attributes share this path. A setter
    // that answers false yields the refusal text with the ID appended, such as "invalid home
    // record ID I7".
    auto header = headerOf(side);
    if (!header || ((*header).*Set)(id)) return std::nullopt;
    return refusal + id;
}

// Each row holds a name, a reader and, where scripts may write, a setter. A row without a setter
// is read-only, since klis_setAttribute turns it down. The functions touch the document's windows
// and model, so they are to run inside onMain.
const DocumentRow kDocumentRows[] = {
    {"class", [](const DocumentScripting::Side&) { return std::string("document"); }},
    {"name", [](const DocumentScripting::Side& d) {
         const auto file = fileOf(d);
         if (file) return file->filename().string();
         // A document without a file answers its untitled name, and "Untitled" if that is empty
         // too.
         const std::string& shown = d.index.document().untitledName();
         return shown.empty() ? std::string("Untitled") : shown;
     }},
    {"path", [](const DocumentScripting::Side& d) {
         const auto file = fileOf(d);
         return file ? file->string() : std::string();
     }},
    {"folder", [](const DocumentScripting::Side& d) {
         const auto file = fileOf(d);
         return file ? file->parent_path().string() : std::string();
     }},
    {"modified", [](const DocumentScripting::Side& d) { return boolText(d.index.document().isDocumentEdited()); }},
    {"printing", [](const DocumentScripting::Side& d) { return boolText(d.index.document().printingStatusFlag()); }},
    {"saving", [](const DocumentScripting::Side& d) { return boolText(d.index.document().saving()); }},
    {"selectedText",
     [](const DocumentScripting::Side& d) { return frontOf(d.index).selectedText(false).value_or(std::string()); },
     [](DocumentScripting::Side& d, const std::string& text) -> std::optional<std::string> {
         frontOf(d.index).setSelectedText(text);
         return std::nullopt;
     }},
    {"windowType", [](const DocumentScripting::Side& d) { return frontOf(d.index).windowType(); }},
    {"homeRecord",
     [](const DocumentScripting::Side& d) {
         auto header = headerOf(d);
         return header ? header->homeRecord() : std::string();
     },
     [](DocumentScripting::Side& d, const std::string& id) {
         return setInHeader<&HEADRecord::setHomeRecord>(d, id, "invalid home record ID ");
     }},
    {"mainSubmitter",
     [](const DocumentScripting::Side& d) {
         auto header = headerOf(d);
         return header ? header->mainSubmitter() : std::string();
     },
     [](DocumentScripting::Side& d, const std::string& id) {
         return setInHeader<&HEADRecord::setMainSubmitter>(d, id, "invalid submitter record ID ");
     }},
};

}  // namespace

// Built on the first call and shared from then on; the language makes that first construction safe
// between threads.
const ScriptAttributeTable<DocumentScripting::Side>& DocumentScripting::scriptAttributes() {
    static const ScriptAttributeTable<Side> table(kDocumentRows);
    return table;
}

// No value means either that the name has no readable row or that the document is closed, in which
// case the block never fills the answer.
std::optional<std::string> DocumentScripting::klis_getAttribute(const std::string& name, ISInterpreter*) {
    const DocumentRow* row = scriptAttributes().find(name);
    if (!row || !row->text) return std::nullopt;
    if (name == "class") return std::string("document");  // answered even once closed
    std::optional<std::string> answer;
    onMain([&](IndexController& index) { answer = row->text(Side{index}); });
    return answer;
}

// The result says whether the name is one that can be set, not whether the value was taken: a
// refused value is reported through the sender and still answers true.
bool DocumentScripting::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    const DocumentRow* row = scriptAttributes().find(name);
    if (!row || !row->set) return false;
    std::optional<std::string> refusal;
    onMain([&](IndexController& index) {
        Side side{index};
        refusal = row->set(side, value);
    });
    // Reported after onMain has returned, so the interpreter is called on the caller's own thread.
    if (refusal && sender) sender->returnError(*refusal);
    return true;
}

// Forgets the previous record at once, so a script asking during the new pick cannot receive the
// old one. The returned number has to be handed to pickEnded.
std::uint64_t DocumentScripting::pickStarted() {
    std::lock_guard lock(picked().mutex);
    picked().showing = true;
    picked().record.reset();
    return ++picked().latest;
}

void DocumentScripting::pickEnded(const RecordPtr& record, std::uint64_t pick) {
    std::lock_guard lock(picked().mutex);
    // If pick 2 starts while pick 1 is open, the end of pick 1 is dropped and the state stays
    // "showing" until pick 2 ends. A null record with the right number counts as a cancel.
    if (pick != picked().latest) return;
    picked().showing = false;
    picked().record = record;
}

// The answer is a single object, a list or nullptr for a name that is not known. single, items and
// known are filled on the main thread and turned into the answer afterwards on the calling thread.
std::shared_ptr<Object> DocumentScripting::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    // Answered under the mutex alone, without going to the main thread. An empty list means the
    // pick is still open, one entry "Cancel" that none is open and no record was chosen, and "OK"
    // is followed by the record.
    if (name == "pickedRecord") {
        Array outcome;
        {
            std::lock_guard lock(picked().mutex);
            if (picked().record) outcome = {Value("OK"), Value(std::static_pointer_cast<Object>(picked().record))};
            else if (!picked().showing) outcome = {Value("Cancel")};
        }
        return scriptList(std::move(outcome), sender).object();
    }
    static constexpr std::string_view kRecordWithID = "recordWithID";
    static constexpr std::string_view kSelectedRecords = "selectedRecords";
    Array items;
    bool known = false;
    std::shared_ptr<Object> single;
    onMain([&](IndexController& index) {
        RecordsIndices& lists = index.recordsIndex();
        for (const auto& [key, type] : kRecordLists)
            if (name == key) {
                // Set before the lookup, so a type the document has no list for still answers an
                // empty list rather than an unknown name.
                known = true;
                if (auto list = lists.listForType(type)) items = valuesOf(list->order());
                return;
            }
        // Assumed for the names below; the final branch takes it back, as do the single-object
        // names that find nothing.
        known = true;
        if (name == "gedcomRecords") items = valuesOf(lists.collectRecords(std::nullopt));
        else if (name == "albums")
            for (const auto& album : lists.albums()) items.emplace_back(std::static_pointer_cast<Object>(album));
        else if (name == "selectedRecords" || name == "listedRecords" || name == "keyRecord") {
            DocumentWindowController& front = frontOf(index);
            if (name == "selectedRecords") items = valuesOf(front.selectedRecords());
            else if (name == "listedRecords") items = front.listedRecords(true);
            else single = front.selectedRecord();
            if (name == "keyRecord") known = single != nullptr;
        } else if (name.size() > kSelectedRecords.size() && name.starts_with(kSelectedRecords)) {
            // The rest of the name is a pattern for the record type: "selectedRecordsINDI" keeps
            // individuals, and "selectedRecords_*" keeps types that begin with an underscore. The
            // plain name was handled above, so the pattern is not empty here.
            const std::string_view pattern = std::string_view(name).substr(kSelectedRecords.size());
            for (const auto& record : frontOf(index).selectedRecords())
                if (record && isLike(record->recordType(), pattern)) items.emplace_back(std::static_pointer_cast<Object>(record));
        } else if (name == "editingDetails") {
            items = frontOf(index).editingDetails();
        } else if (name == "parentStructure") {
            single = frontOf(index).parentStructure();
            known = single != nullptr;
        } else if (name.size() > kRecordWithID.size() && name.starts_with(kRecordWithID)) {
            // The ID follows the prefix directly, so "recordWithIDI12" looks up "I12". An ID
            // without a record answers the "None" object when there is a sender.
            single = index.gedcomModel().recordWithID(name.substr(kRecordWithID.size()));
            if (!single && sender) single = sender->scriptObject("None");
        } else {
            known = false;
        }
    });
    if (single) return single;
    // These two names stand for one object, so finding none is answered with "None" instead of an
    // empty list. The same happens when the document is closed.
    if ((name == "keyRecord" || name == "parentStructure") && sender) return sender->scriptObject("None");
    // Also reached for valid list names when the window is gone, because known is only set inside
    // the block.
    if (!known) return nullptr;
    return scriptList(std::move(items), sender).object();
}

// ---- commands

DocumentScripting::ListPtr DocumentScripting::ISCreateAlbum(const std::optional<std::string>& name) {
    // Stays null when the document is closed.
    ListPtr album;
    onMain([&](IndexController& index) { album = index.createAlbumNamed(name); });
    return album;
}

// Creation, sex and name share one undo group, so a single undo takes them back together. refusal,
// if given, is overwritten on every call and is empty after a success.
DocumentScripting::RecordPtr DocumentScripting::createRecordInIS(const std::string& type, const std::string& sex,
                                                                 const std::optional<std::string>& name,
                                                                 std::string* refusal) {
    RecordPtr record;
    std::string why;
    onMain([&](IndexController& index) {
        GEDCOMModel& model = index.gedcomModel();
        // A file has one header, as the New menu knows: a second would be
        // written into every save and export.
        if (type == "HEAD" && model.numberOfType("HEAD") > 0) {
            why = "The database has its header already; a second header cannot be made.";
            return;
        }
        // An individual is created with a flag that is false only for "F"; "U" therefore starts
        // like the default and is corrected by setSex below. A place gets its name here already,
        // which is why setViewName leaves places out.
        Value info;
        if (type == "INDI") info = Value(sex != "F");
        else if (type == "_PLC" && name && !name->empty()) info = Value(*name);
        UndoManager& undo = index.document().undo();
        // Opened only after the header check, whose early return would otherwise leave the group
        // open. Both outcomes below reach the matching end.
        undo.beginUndoGrouping();
        record = model.createNewRecordOfType(type, info);
        if (record) {
            if (auto person = std::dynamic_pointer_cast<INDIRecord>(record); person && sex == "U")
                (void)person->setSex(sex);
            if (name && type != "_PLC") record->setViewName(*name);
            undo.setActionName(DocumentCommands::kNewRecord);
        } else {
            why = "The record could not be made";
        }
        undo.endUndoGrouping();
    });
    if (refusal) *refusal = why;
    return record;
}

// The group stays open after this call returns, so that later script commands fall into it until
// endUndo closes it.
void DocumentScripting::beginUndo() {
    onMain([](IndexController& index) { index.document().undo().beginOpenEndedGrouping(); });
}

std::optional<std::string> DocumentScripting::endUndo(const std::optional<std::string>& actionName) {
    // Preset for the case that the block does not run; inside the block it is replaced or cleared.
    std::optional<std::string> failure = std::string("the document was closed");
    onMain([&](IndexController& index) {
        UndoManager& undo = index.document().undo();
        // Without this test an endUndo with no matching beginUndo would end a group that does not
        // exist.
        if (undo.groupingLevel() == 0) {
            failure = "no undo group is open";
            return;
        }
        failure.reset();
        // Set while the group is still open, so the name belongs to it.
        if (actionName) undo.setActionName(*actionName);
        undo.endUndoGrouping();
    });
    return failure;
}

// No value means success; otherwise the text says why the save failed.
std::optional<std::string> DocumentScripting::saveForScript(const std::string& location) {
    const OperationOutcome outcome;
    GEDCOMDocument* saved = nullptr;
    onMain([&](IndexController& index) {
        saved = &index.document();
        // This only starts the save. The teller reports its end to outcome, which is waited for
        // below, outside the block, since waiting inside it would hold up the main thread the save
        // needs.
        saved->saveAndCloseDocument(location, outcome.teller());
    });
    if (!saved) return std::string("the document was closed");
    // The save runs while the windows stay live: its end is waited for
    // here, with the main thread let go.
    const auto [done, error] = outcome.wait(*saved);
    if (done) return std::nullopt;
    // A failure without a reason of its own still has to answer some text, as an empty optional
    // would read as success.
    return error.empty() ? std::string("the document could not be saved") : error;
}

bool DocumentScripting::exportFinally(const std::string& path, const ExportChoice& choice, std::string* lossReport,
                                      std::string* failure) {
    const OperationOutcome outcome;
    GEDCOMDocument* exported = nullptr;
    // Read as the export is taken in, before anything else may export.
    auto loss = std::make_shared<std::string>();
    onMain([&](IndexController& index) {
        // Doubles as the sign that the block ran: it stays null when the document is closed.
        exported = &index.document();
        exported->startExport(path, choice, false,
                              [exported, loss, tell = outcome.teller()](bool done, const std::string& why) {
                                  // Stored before tell, so the report is complete by the time the
                                  // waiting thread goes on. The shared pointer keeps the string
                                  // alive for as long as the callback exists.
                                  if (done) *loss = exported->lastExportLoss().report();
                                  tell(done, why);
                              });
    });
    if (!exported) {
        if (failure) *failure = "The GEDCOM file could not be written to " + path;
        return false;
    }
    const auto [written, why] = outcome.wait(*exported);
    // A failed export clears the caller's report, so an earlier text is not mistaken for this
    // one's.
    if (lossReport) *lossReport = written ? *loss : std::string();
    if (!written && failure) *failure = why.empty() ? "The GEDCOM file could not be written to " + path : why;
    return written;
}

std::array<long, 2> DocumentScripting::selectionRange() {
    std::array<long, 2> range{0, 0};
    // A window without a text selection leaves the preset 0, 0, the same answer as for a closed
    // document.
    onMain([&](IndexController& index) { range = frontOf(index).selectedTextRange().value_or(range); });
    return range;
}

void DocumentScripting::setSelectionRange(long first, long last) {
    onMain([&](IndexController& index) { frontOf(index).setSelectedTextRange(first, last); });
}

bool DocumentScripting::hasFile() {
    bool has = false;
    onMain([&](IndexController& index) { has = index.document().fileURL().has_value(); });
    return has;
}

// Empty both for a document that has no file yet and for one that is closed.
std::optional<std::string> DocumentScripting::filePath() {
    std::optional<std::string> path;
    onMain([&](IndexController& index) {
        if (const auto& file = index.document().fileURL()) path = file->string();
    });
    return path;
}

void DocumentScripting::ISDeleteAlbum(const ListPtr& album) {
    onMain([&](IndexController& index) {
        index.deleteAlbum(album);
        index.document().undo().setActionName("Delete Album");
    });
}

// Resets the context info of each record in the type's list. True means the list exists, even if
// it holds no records.
bool DocumentScripting::clearContextInfo(const std::string& recordType) {
    bool found = false;
    onMain([&](IndexController& index) {
        auto list = index.recordsIndex().listForType(recordType);
        if (!list) return;
        found = true;
        for (const auto& record : list->order()) record->setContextInfo(Value());
    });
    return found;
}

// Selects the first matching row and, if asked, sorts it. The error is preset and cleared on a
// match, so a closed document gives the same message as an unknown name.
std::optional<std::string> DocumentScripting::argsSelectRecordType(const std::string& listName,
                                                                   const std::string& recordType,
                                                                   const std::string& sortExpression) {
    std::optional<std::string> error = std::string("The record type or album name could not be found");
    onMain([&](IndexController& index) {
        const auto& lists = index.recordsIndex().lists();
        for (std::size_t row = 0; row < lists.size(); ++row) {
            const RecordsList& list = *lists[row];
            // A record type takes precedence: the list name is compared only when the type is
            // empty.
            if (recordType.empty() ? list.name() != listName : list.recordType() != recordType) continue;
            index.selectRecordTypeIndex(static_cast<long>(row));
            error.reset();
            if (sortExpression.empty()) return;
            // Read after the row was selected, so the column is looked up in the style shown by
            // then.
            if (const auto style = index.shownStyle()) {
                const int column = style->expressionColumn(sortExpression);
                // An expression that no column shows leaves the sorting alone and still counts as
                // success, since the list itself was found.
                if (column >= 0) index.didClickTableColumn(column);
            }
            return;
        }
    });
    return error;
}

}  // namespace kl
