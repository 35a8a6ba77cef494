/*
 * Commits a typed event place and keeps the document's place records in line with it.
 * endStructureEditing first settles what a new name means: rename the old record, create one, or
 * refuse and let the user try again. Only then is the event's text stored, and a rename is applied
 * to the record after that. A refusal through "Try Again" finishes later in placeTryAgain, and
 * tryAgain_ blocks further commits until it has run. The menu side opens the record of the stored
 * place.
 */
#include "cells/EditPlaceCell.h"

#include <functional>

#include "cells/CellPane.h"
#include "cells/LinkHost.h"
#include "document/GEDCOMModel.h"
#include "document/PlaceIndex.h"
#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMRecord.h"
#include "model/ModelAlerts.h"
#include "model/PlaceRecord.h"
#include "model/wex.h"

namespace kl {

namespace {

// Fills the "%@" marks in order; surplus values are ignored and surplus marks stay.
std::string filled(std::string text, std::initializer_list<std::string> values) {
    std::size_t from = 0;
    for (const std::string& value : values) {
        const auto at = text.find("%@", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        // The search resumes behind the inserted value, so a "%@" typed by the user is not taken
        // for the next mark.
        from = at + value.size();
    }
    return text;
}

}  // namespace

EditPlaceCell::EditPlaceCell(const CellSeed& seed) : EditValueCell(seed, "EditPlaceCell") {}

// Cancels a pending placeTryAgain, whose closure holds this cell's bare pointer.
EditPlaceCell::~EditPlaceCell() { Dispatcher::current().cancelDeferred(this); }

bool EditPlaceCell::editsEventPlace(const CellSeed& seed) {
    return seed.kind == "editvalue" && seed.tag == "PLAC" && seed.level == 2 &&
           (seed.recordType == "INDI" || seed.recordType == "FAM") && wex::isOneLine(seed.contents);
}

GEDCOMModel* EditPlaceCell::model() const {
    auto record = theRecord();
    // Null both without a record and when the record belongs to some other kind of model.
    return record ? dynamic_cast<GEDCOMModel*>(record->model()) : nullptr;
}

const PlaceIndex* EditPlaceCell::places() const {
    GEDCOMModel* store = model();
    return store ? &store->places() : nullptr;
}

int EditPlaceCell::endStructureEditing(bool checkNewName) {
    // Between "Try Again" and the deferred placeTryAgain the field still holds the refused name;
    // committing it would raise the same question again.
    if (!changed() || tryAgain_) return EditSet;
    // Cleared before any alert, so a commit arriving while the question is open does nothing.
    setChanged(false);
    const std::string typed = fieldText();
    auto shown = structure();
    if (shown && shown->contents() == typed) {
        updateStructure();
        return EditSet;
    }
    if (!shown && typed.empty()) return EditSet;

    std::shared_ptr<PlaceRecord> renamed;
    GEDCOMModel* store = model();
    // Only a non-empty name without a place record needs a decision; a known name goes straight to
    // storing.
    if (checkNewName && store && !typed.empty() && !store->placeForName(typed)) {
        const std::string oldName(shown ? shown->contents() : std::string());
        auto oldPlace = oldName.empty() ? nullptr : std::dynamic_pointer_cast<PlaceRecord>(store->placeForName(oldName));
        PlaceIndex& places = store->places();
        // If "Paris" is cited here alone and "Lyon" is typed, the "Paris" record becomes "Lyon"
        // and no second record is made.
        if (oldPlace && !places.findMultiplePlace(oldName)) {
            // The only event citing the old place: the place takes the new name.
            renamed = oldPlace;
        } else {
            // The question comes up as the user leaves the field, often with
            // the next keys already on their way: those wait for its answer.
            const auto ask = [this](const std::function<int()>& alert) {
                return pane() ? pane()->askOverTyping(alert) : alert();
            };
            const std::string message = filled("The name%@ '%@' is a new place name for this file.",
                                               {oldName.empty() ? std::string() : " change to", typed});
            // Create is the starting value, so a path that asks nothing makes the record.
            enum Choice { Create, TryAgain, Change, Later, Unanswered } choice = Create;
            if (!oldPlace) {
                // A preference that was never set counts as on.
                const bool warn = UserDefaults::standard().objectForKey(kWarnKey).toBool(true);
                // With 19 places the record is made silently; with 20 the question appears unless
                // the warning is off.
                if (places.numberOfPlaces() >= kQuietPlaces && warn) {
                    const int answer = ask([&] {
                        return ModelAlerts::current()->runAlert(
                            ModelAlerts::Style::Critical, message,
                            filled("Do you really want to 'Create' a new place '%@' or do you want to click 'Try "
                                   "Again' and then pick an existing place?",
                                   {typed}) +
                                "\n\n(You can turn off this warning in Preferences)",
                            {"Create", "Try Again"});
                    });
                    // The two special answers are tested before the button positions, where 1 is
                    // "Try Again" and what remains is "Create".
                    choice = answer == CellPane::kAskLater       ? Later
                             : answer == ModelAlerts::kUnanswered ? Unanswered
                             : answer == 1                        ? TryAgain
                                                                  : Create;
                }
            } else {
                const int answer = ask([&] {
                    return ModelAlerts::current()->runAlert(
                        ModelAlerts::Style::Critical, message + " Choose one option:",
                        filled("\u2022 'Create' a new place record for '%@'", {typed}) +
                            filled("\n\u2022 'Change' name for place '%@' to '%@' (which will change it in the "
                                   "other events that cite this place too).",
                                   {oldName, typed}) +
                            "\n\u2022 'Try Again' to choose a different or an existing place",
                        {"Create", "Try Again", "Change"});
                });
                // As above, with a third button: 2 is "Change", offered only here because it needs
                // an old record to rename.
                choice = answer == CellPane::kAskLater       ? Later
                         : answer == ModelAlerts::kUnanswered ? Unanswered
                         : answer == 1                        ? TryAgain
                         : answer == 2                        ? Change
                                                              : Create;
            }
            if (choice == Later) {
                // The question is still owed, so the mark returns and the next commit asks it.
                setChanged(true);
                return EditRefused;
            }
            if (choice == Unanswered) {
                // Closed as the program ends: no place is made and what was
                // typed stays in the field, still being typed, for the
                // question about saving the database to keep or drop.
                if (pane()) pane()->typedAheadRefused();
                return keepTypedText();
            }
            if (choice == TryAgain) {
                if (pane()) pane()->typedAheadRefused();
                tryAgain_ = true;
                if (LinkHost* host = pane() ? pane()->linkHost() : nullptr) host->cancelResize(true);
                // Deferred so that the field is reset and focused after this refusal has returned
                // to the caller, not in the middle of leaving the field. The window's resize stays
                // cancelled until then.
                Dispatcher::current().postDeferred(this, [this] { placeTryAgain(); });
                return EditRefused;
            }
            if (choice == Change) renamed = oldPlace;
            else store->createNewRecordOfType("_PLC", Value(typed));
        }
    }
    // The cell's own text follows the field, so that a later refresh shows
    // what was stored.
    setText(typed);
    const int result = storeTyping(typed, kUndoName);
    // Set only for a sole citation or for "Change". The event already carries the new name at this
    // point, and the record follows.
    if (renamed) {
        renamed->setPlaceName(typed);
        // Filed again at once, whether or not a window reports the edit.
        if (store) store->places().updateRecordState(renamed.get());
    }
    return result;
}

void EditPlaceCell::placeTryAgain() {
    // Puts the stored place back before commits are allowed again; the changed mark is cleared
    // last, so the restored text does not count as typing.
    setText(structureContents());
    tryAgain_ = false;
    setChanged(false);
    // Ends the hold on resizing that "Try Again" began; the two calls must stay paired.
    if (LinkHost* host = pane() ? pane()->linkHost() : nullptr) host->cancelResize(false);
    if (view()) view()->takeFocus();
}

std::vector<EditValueCell::MenuItem> EditPlaceCell::menuItems() const {
    auto items = EditValueCell::menuItems();
    // Goes in second place, which requires the base menu to hold at least one item.
    items.insert(items.begin() + 1, MenuItem{"Open Place Record", kOpenPlaceTag});
    return items;
}

void EditPlaceCell::cellMenuAction(int tag, const std::string& title) {
    if (tag == kOpenPlaceTag) {
        openPlaceRecord();
        return;
    }
    EditValueCell::cellMenuAction(tag, title);
}

void EditPlaceCell::openPlaceRecord() {
    // Looks up the stored name, not the field, so a name still being typed is not searched for.
    const std::string name = structureContents();
    if (!structure() || name.empty()) {
        beep();
        return;
    }
    LinkHost* host = pane() ? pane()->linkHost() : nullptr;
    GEDCOMModel* store = model();
    if (!host || !store) return;
    if (auto place = store->placeForName(name))
        host->openLinkedRecord(place, LinkHost::Open::ThisWindow, std::nullopt);
    else
        host->recordNotOpened(kNoPlaceRecord);
}

}  // namespace kl
