// The index window's record and album commands: deleting records, taking
// them out of an album, filling albums from the albums menu, the pickers of
// linked records and the portrait chosen in one, and the shown list as text.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/FormatText.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/AlbumsMenu.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexView.h"
#include "model/GEDCOMRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

std::string localized(const std::string& key) {
    auto library = LibraryServices::current();
    return library ? library->localString(key) : key;
}

Array idValues(const std::vector<std::string>& ids) {
    Array out;
    for (const auto& id : ids) out.emplace_back(id);
    return out;
}

std::string localTimeText(std::time_t seconds) {
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}  // namespace

// "File: ...", "Created: ...", "Modified: ..."; an untitled document or a
// file whose times cannot be read gives the fixed texts.
std::vector<std::string> IndexController::fileNameAndDates(const GEDCOMDocument& doc) {
    const auto& path = doc.myFileName();
    struct statx times{};
    // The path is tested first, so statx is not reached for an untitled document. A file system
    // may have no birth time to give even when the call succeeds, which is why stx_mask is checked
    // before stx_btime is used.
    if (!path || statx(AT_FDCWD, path->c_str(), 0, STATX_BTIME | STATX_MTIME, &times) != 0)
        return {localized("File") + ": " + localized("unsaved document"), localized("Created") + ": n/a",
                localized("Modified") + ": n/a"};
    const std::string created =
        (times.stx_mask & STATX_BTIME) ? localTimeText(static_cast<std::time_t>(times.stx_btime.tv_sec)) : "n/a";
    return {localized("File") + ": " + path->filename().string(), localized("Created") + ": " + created,
            localized("Modified") + ": " + localTimeText(static_cast<std::time_t>(times.stx_mtime.tv_sec))};
}


// One flag for the whole process, not one per window. It is handed out by reference so that
// callers can set it as well as read it.
bool& IndexController::suppressAlbumSelection() {
    static bool suppress = false;
    return suppress;
}

// ---- deleting

void IndexController::deleteRecordCmd() {
    // The records and the lowest row are taken before anything is deleted, because deletions and
    // alerts can change the selection they come from.
    const std::vector<RecordPtr> records = selectedRecords();
    if (records.empty()) return;
    const long lowest = selectedRows_.front();
    UndoManager& undo = doc_.undo();
    // Alerts run between the deletions; the command stays one undo step.
    undo.beginUndoGrouping();
    std::size_t deleted = 0;
    RecordPtr firstKept;
    std::size_t next = 0;
    // Handles one record and returns whether to go on, so the plain loop and the sliced run share
    // it. The index moves on before any alert is shown, so a record that was refused is not tried
    // twice.
    auto deleteNext = [&]() -> bool {
        if (next >= records.size()) return false;
        const std::size_t i = next++;
        const RecordPtr& record = records[i];
        // An empty answer means the record may go. "Skip" passes over it silently, "Cancel" ends
        // the run, and any other text is the reason, put into the alert as the second %@.
        const auto answer = record->canBeDeleted(static_cast<unsigned>(records.size()));
        if (!answer) {
            gedcomModel().deleteRecord(record);
            ++deleted;
            return true;
        }
        // Noted before the answer is looked at, so a record passed over with "Skip" can also be
        // the one selected at the end.
        if (!firstKept) firstKept = record;
        if (*answer == "Skip") return true;
        if (*answer == "Cancel") return false;
        const std::string message =
            formatText(localized("The record '%@' cannot be deleted because %@."), {record->viewName(), *answer});
        // After the last record there is nothing left to continue with, so this alert has a single
        // button and ends the run.
        if (i + 1 == records.size()) {
            view_->criticalAlert(message, localized("All other selected records that could be deleted were deleted."),
                                 {localized("OK")});
            return false;
        }
        const int pressed =
            view_->criticalAlert(message, localized("You can continue deleting selected records or cancel the process."),
                                 {localized("Continue"), localized("Cancel")});
        // Buttons count from 0 in the order given, so 0 is Continue.
        return pressed == 0;
    };
    // Long selections go through the document's sliced run under a progress title; shorter ones
    // are finished in the loop here.
    if (records.size() >= kDeleteInSlicesFrom)
        doc_.runInSlices(records.size(), localized("Deleting records"), deleteNext, true);
    else
        while (deleteNext()) {
        }
    if (deleted > 0) undo.setActionName(deleted == 1 ? "Delete Record" : "Delete Records");
    undo.endUndoGrouping();
    // With nothing deleted the rows are unchanged, so the user's selection stays as it was. The
    // undo group is already closed by then.
    if (deleted == 0) return;
    if (firstKept)
        selectAnyRecord(firstKept);
    else
        selectAfterRemoving(lowest);
}

void IndexController::selectAfterRemoving(long lowestRow) {
    if (!shown_ || shown_->count() == 0) {
        setSelection({});
        return;
    }
    // The row that followed the removed ones has moved up to lowestRow. When the end of the list
    // was removed, the last row is taken instead: removing rows 7 to 9 of 10 leaves 7 rows, and
    // min(7, 6) selects row 6.
    const long row = std::min(lowestRow, static_cast<long>(shown_->count()) - 1);
    setSelection({row});
    view_->scrollToRow(row);
    insertGEDCOMSource(false);
}

// ---- albums

void IndexController::remove() {
    if (!isDisplayingAnAlbum()) return;
    const std::vector<RecordPtr> records = selectedRecords();
    if (records.empty()) return;
    const long lowest = selectedRows_.front();
    // A pointer of its own keeps the loop on the same album even if shown_ changes while records
    // are being removed.
    const ListPtr album = shown_;
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    for (const auto& record : records) album->removeRecordFromAlbum(record);
    undo.setActionName(records.size() == 1 ? "Remove Record from Album" : "Remove Records from Album");
    undo.endUndoGrouping();
    selectAfterRemoving(lowest);
}

// The tag for a new album creates one and then takes the last entry of albums(), so this relies on
// new albums being added at the end. Other tags are looked up in the menu's numbering.
IndexController::ListPtr IndexController::albumForItemTag(int tag) {
    if (tag == AlbumsMenu::kNewAlbumTag) {
        createAlbum();
        const auto albums = recordsIndex().albums();
        return albums.empty() ? nullptr : albums.back();
    }
    return AlbumsMenu::albumForDocument(recordsIndex(), tag);
}

void IndexController::populateAlbum(int tag) {
    // Read before the album is made, so that a change of selection on the way cannot alter which
    // records are added.
    const std::vector<RecordPtr> records = selectedRecords();
    if (records.empty()) return;
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    // Raised only around the call that may create an album, and inside the undo group, so creating
    // the album and filling it are undone together.
    suppressAlbumSelection() = true;
    const ListPtr album = albumForItemTag(tag);
    // Cleared here too: no album may have been installed.
    suppressAlbumSelection() = false;
    if (album)
        for (const auto& record : records) album->addRecordToAlbum(record);
    undo.setActionName("Move Records to an Album");
    undo.endUndoGrouping();
}

// ---- pickers

bool IndexController::selectFromArray(const Array& ids, const Dictionary& options) {
    auto list = GEDCOMModel::getListFromArray(ids, true, &options, &gedcomModel());
    if (!list) {
        view_->criticalAlert(localized("The requested record could not be opened"),
                             localized("No records found, or the possible records were corrupted or have been deleted"),
                             {});
        return false;
    }
    // The choice comes back through openPanelRecord. The true returned below says only that a
    // picker was run, not that anything was chosen.
    view_->runRecordPicker(list, options, [this](const RecordPtr& record, const Dictionary& info) {
        openPanelRecord(record, info);
    });
    return true;
}

// Gathers the linked ids: with an empty tag those from crossRefsOnTheFly, otherwise the values
// read for that tag. No selection and no ids both end in a beep. The options are taken by value,
// so the message and mustSelect added here do not reach the caller's dictionary.
bool IndexController::offerLinked(const std::string& tag, const std::string& message, Dictionary options) {
    const RecordPtr record = selectedRecord();
    std::vector<std::string> ids;
    if (record && tag.empty())
        ids = record->crossRefsOnTheFly();
    else if (record)
        record->readAllTags(ids, tag);
    if (ids.empty()) {
        view_->beep();
        return false;
    }
    options.set("message", formatText(localized(message), {record->altViewName()}));
    options.set("mustSelect", "YES");
    return selectFromArray(idValues(ids), options);
}

bool IndexController::doSourcesCmd() {
    return offerLinked("SOUR", "View Sources for %@", Dictionary{{"recordType", "SOUR"}});
}

bool IndexController::doPlacesCmd() {
    return offerLinked("PLAC", "View Places for %@", Dictionary{{"recordType", "_PLC"}});
}

bool IndexController::doMultimediaCmd() {
    return offerLinked(
        "OBJE", "Multimedia for %@",
        Dictionary{{"recordType", "OBJE"},
                   {"newrecord", localized("Set No Portrait")},
                   {"recordaction", localized("Set As Portrait")},
                   {"newrecordhelp",
                    localized("Click if none of the attached multimedia are appropriate as a portrait for this record")},
                   {"recordactionhelp", localized("Set this multimedia object as the portrait for this record")}});
}

// Those that link here: an empty tag.
bool IndexController::doReferencedByCmd() {
    return offerLinked("", "View Records citing %@", Dictionary{{"recordType", "@_REF"}});
}

void IndexController::openPanelRecord(const RecordPtr& record, const Dictionary& info) {
    // Three answers arrive here. A record without RecordActionClick is opened in a browser, a
    // record with it becomes the portrait of the selected record, and no record at all clears that
    // portrait.
    if (record && !info.get("RecordActionClick")) {
        // Opening is put off until the picker's callback has returned. The lambda holds its own
        // pointer to the record, and windows_ is tested when it runs, not when it is posted.
        Dispatcher::current().postDeferred(this, [this, record] {
            if (windows_) windows_->openRecordBrowser(record);
        });
        return;
    }
    const RecordPtr selected = selectedRecord();
    if (!selected) return;
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    if (record) {
        // The action name is set only when the portrait was accepted, while the group is closed on
        // either path, so begin and end stay paired.
        if (!selected->setPortraitOBJE(record))
            view_->criticalAlert(localized("The selected multimedia object could not be set as the portrait."),
                                 localized("You can only set multimedia objects at the main record level as portraits."),
                                 {});
        else
            undo.setActionName("Change Portrait");
    } else if (selected->setPortraitOBJE(nullptr)) {
        undo.setActionName("Set No Portrait");
    }
    undo.endUndoGrouping();
}

// ---- a list of the index as text

std::string IndexController::exportIndexColumns(const RecordsList& list) const {
    std::string text;
    for (const auto& line : fileNameAndDates(doc_)) text += line + "\n";
    text += localized("Records Type") + ": " + list.name() + "\n";
    text += localized("Number") + ": " + std::to_string(list.count()) + "\n\n";
    const auto style = list.indexStyle();
    // Without a style there are no columns to write, and the text ends after the header lines.
    if (!style) return text;
    const int portrait = style->portraitColumn();
    const auto labels = style->label();
    // Writes one line of cells with tabs only between them, leaving out the portrait column. With
    // 4 columns and the portrait in column 1, cells 0, 2 and 3 are joined by two tabs. The flag is
    // needed instead of a test for c > 0, since the portrait may itself be column 0.
    auto row = [&](auto cell) {
        bool first = true;
        for (int c = 0; c < static_cast<int>(style->numberOfColumns()); ++c) {
            if (c == portrait) continue;
            if (!first) text += '\t';
            first = false;
            text += cell(c);
        }
        text += '\n';
    };
    // A column without a label still gets an empty cell, so the headings stay in line with the
    // data below.
    row([&](int c) { return static_cast<std::size_t>(c) < labels.size() ? labels[static_cast<std::size_t>(c)] : std::string(); });
    for (const auto& record : list.order())
        row([&](int c) { return style->dataForRecord(*record, c, &gedcomModel()); });
    return text;
}

}  // namespace kl
