// What scripts read and change of a record window's focused field, which
// structure it edits, and which template its pane is built from.
#include <QMenu>
#include <QMenuBar>

#include "app/ui/AppAlerts.h"
#include "app/ui/FocusedText.h"
#include "browser/ui/BrowserController.h"
#include "cells/CustomCell.h"
#include "cells/EditValueCell.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/ui/SendToAlbumMenu.h"
#include "index/AlbumsMenu.h"
#include "index/DocumentWindowController.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "model/GEDCOMRecord.h"

namespace kl {

// Reads and changes the text of the focused editor for scripts, and puts the window's records into
// albums. The editor or cell is looked up afresh on each call, so a window without one gives an
// empty result, false or no change. The album commands collect their records first and stop before
// opening an undo group if there are none; otherwise the additions share one group. The Handle
// methods pass calls on to the window, except that parentStructure chooses between the shown and
// the edited record.
std::optional<std::string> BrowserController::selectedText(bool wholeTextIfEmpty) {
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return std::nullopt;
    std::string text = focused_text::selectedText(*editor);
    if (!text.empty()) return text;
    if (wholeTextIfEmpty)
        if (auto* value = dynamic_cast<EditValueCell*>(focusedCell())) return value->fieldText();
    return std::nullopt;
}

bool BrowserController::setSelectedText(const std::string& text) {
    QWidget* editor = focused_text::editorIn(*this);
    // False covers both a missing editor and a replacement that failed; the short circuit keeps a
    // null editor from being dereferenced.
    return editor && focused_text::replaceSelection(*editor, text);
}

std::optional<std::array<long, 2>> BrowserController::selectedTextRange() {
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return std::nullopt;
    const auto selection = focused_text::selection(*editor);
    return DocumentWindowController::rangeOf(selection[0], selection[1]);
}

void BrowserController::setSelectedTextRange(long first, long last) {
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return;
    // The third entry of the selection is the length of the whole text, which the conversion gets
    // along with the script's bounds.
    const auto [location, length] = DocumentWindowController::selectionFor(first, last, focused_text::selection(*editor)[2]);
    focused_text::select(*editor, location, length);
}

Array BrowserController::editingDetails() {
    CustomCell* cell = focusedCell();
    if (!cell) return {};
    Array details{Value(static_cast<long>(cell->editLevel())), Value(cell->editTag())};
    // Left out when the field has no structure yet, so the array holds none, two or three entries:
    // a level 2 DATE field without a structure gives 2 and DATE.
    if (auto structure = cell->structure()) details.emplace_back(std::static_pointer_cast<Object>(structure));
    return details;
}

GEDCOMWindowController::Records BrowserController::recordsForAlbum() {
    const bool report = record_ && record_->isType("_RPT");
    // A report window offers the records it lists, another window the selected ones; having no
    // selection counts as an empty list.
    Records records = report ? listedRecords(false) : selectedRecords().value_or(Records{});
    if (records.empty()) {
        // The user is told here, so callers just return on an empty list and need no beep of their
        // own.
        beep();
        if (report) AppAlerts::criticalAlert("No records links found in the current report for saving to an album.",
                                             std::nullopt, this);
    }
    return records;
}

void BrowserController::addAlbumsMenu() {
    QMenu* albums = menuBar()->addMenu(tr("&Albums"));
    addSendToAlbumMenu(albums, tr("Send Selected to Album"), doc_.gedcomModel().recordsIndex(),
                       [this](int tag) { sendToAlbum(tag); });
}

void BrowserController::sendToAlbum(int tag) {
    // Passes the new album tag and those from kFirstAlbumTag up; other tags are ignored without a
    // beep.
    if (tag != AlbumsMenu::kNewAlbumTag && tag < AlbumsMenu::kFirstAlbumTag) return;
    // No album is made for nothing to put in it.
    const Records records = recordsForAlbum();
    if (records.empty()) return;
    UndoManager& undo = doc_.undo();
    // Opened before the album is obtained, so that undo steps registered while it is made fall
    // into the same group as the additions.
    undo.beginUndoGrouping();
    std::shared_ptr<RecordsList> album;
    if (tag == AlbumsMenu::kNewAlbumTag) {
        // If the index window is absent or of another class, album stays null and the command ends
        // in the beep below.
        if (auto* index = dynamic_cast<IndexController*>(windows_.indexController())) {
            // The index window keeps showing what it showed.
            IndexController::suppressAlbumSelection() = true;
            album = index->albumForItemTag(tag);
            // The flag belongs to the class and not to this window, so it must be cleared again
            // right after the call; left on, it would outlast this command.
            IndexController::suppressAlbumSelection() = false;
        }
    } else {
        album = AlbumsMenu::albumForDocument(doc_.gedcomModel().recordsIndex(), tag);
    }
    if (album)
        for (const auto& record : records) album->addRecordToAlbum(record);
    undo.setActionName("Move record(s) to an album");
    // Reached with or without an album, which keeps begin and end paired.
    undo.endUndoGrouping();
    if (!album) beep();
}

void BrowserController::populateAlbum(RecordsList& album) {
    const Records records = recordsForAlbum();
    // recordsForAlbum has already beeped, and returning here leaves no empty undo group behind.
    if (records.empty()) return;
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    for (const auto& record : records) album.addRecordToAlbum(record);
    undo.setActionName("Move record(s) to an album");
    undo.endUndoGrouping();
}

std::string BrowserController::recordTemplate() const {
    const RecordPtr record = windowRecord();
    const std::string type = record ? record->recordType() : std::string();
    // An INDI record gives "INDI Record Editing" without a pane ID and "INDI_X Record Editing"
    // with the pane ID X.
    return paneID_.empty() ? type + " Record Editing" : type + "_" + paneID_ + " Record Editing";
}

// ---- the document's side of the window

std::optional<std::string> BrowserController::Handle::selectedText(bool wholeTextIfEmpty) {
    return browser_->selectedText(wholeTextIfEmpty);
}
bool BrowserController::Handle::setSelectedText(const std::string& text) { return browser_->setSelectedText(text); }
std::optional<std::array<long, 2>> BrowserController::Handle::selectedTextRange() {
    return browser_->selectedTextRange();
}
void BrowserController::Handle::setSelectedTextRange(long first, long last) {
    browser_->setSelectedTextRange(first, last);
}
Array BrowserController::Handle::editingDetails() { return browser_->editingDetails(); }
void BrowserController::Handle::populateAlbum(RecordsList& album) { browser_->populateAlbum(album); }

std::shared_ptr<Object> BrowserController::Handle::parentStructure() {
    const RecordPtr shown = browser_->theRecord();
    const RecordPtr edited = browser_->windowRecord();
    // A child window shows a group of its parent record's structures.
    if (edited && edited != shown) return edited->parentStructure();
    // Also taken when there is no edited record, so the result is null only if the window shows no
    // record either.
    return shown;
}

}  // namespace kl
