// The record window's commands that take links away, delete the record or
// change one of its properties, and Copy Event / Paste Event. Each one ends
// editing in the focused cell first: a value the cell refuses stops it
// before anything changes.
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/KLSheet.h"
#include "app/ui/Localized.h"
#include "browser/EventCopy.h"
#include "browser/RecordEditing.h"
#include "browser/ui/BrowserController.h"
#include "cells/CustomCell.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsListForPanel.h"
#include "foundation/FormatText.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/ui/SelectRecordController.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"

namespace kl {

namespace {

// The singular name of a record's type, or the type where the name is
// unknown.
std::string singularName(const GEDCOMRecord& record) {
    const std::string name = RecordsIndices::singularNameForRecordType(record.recordType(), &record);
    return name == "????" ? record.recordType() : name;
}

// The restriction sheet: none, confidential, locked, privacy, the row
// numbers being the codes the command reads.
class RestrictionSheet : public KLSheet {
public:
    // row comes from restrictionRow and picks the button checked at the start: row 2 checks
    // Locked. A row outside 0 to 3 would leave all four unchecked.
    RestrictionSheet(QWidget* parent, int row) : KLSheet("RestrictionSheet", parent) {
        setWindowTitle(localized("Restriction"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(localized("Restriction of this record:"), this));
        const char* titles[] = {"None", "Confidential", "Locked", "Privacy"};
        for (int i = 0; i < 4; ++i) {
            // Radio buttons with the same parent exclude each other by default in Qt, so no button
            // group is needed.
            auto* button = new QRadioButton(localized(titles[i]), this);
            button->setObjectName(QStringLiteral("restriction%1").arg(i));
            button->setChecked(i == row);
            buttons_[i] = button;
            layout->addWidget(button);
        }
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(box);
    }
    // Gives -1 when no button is checked, which the caller must test before turning the row into a
    // code.
    int selectedRow() const {
        for (int i = 0; i < 4; ++i)
            if (buttons_[i]->isChecked()) return i;
        return -1;
    }

private:
    // Index i holds the button of row i. The sheet is their Qt parent and deletes them.
    QRadioButton* buttons_[4] = {};
};

// The name a copied event carries of its document: the file's path, or
// for a document never saved a name no other open document shares (two
// untitled documents must not take each other's record links for their
// own).
std::string pasteboardName(const GEDCOMDocument& doc) {
    if (const auto& file = doc.myFileName()) return file->string();
    char address[32];
    // The address of a live document is unique within the running program. On a 64-bit system the
    // text takes 9 characters, a pointer written as 0x and 16 digits takes 18, and with the
    // terminator that makes 28 of the 32 bytes.
    std::snprintf(address, sizeof address, "Untitled %p", static_cast<const void*>(&doc));
    return address;
}

// Turns the record's code into the row of the sheet. A code that is none of the three named ones
// shows as row 0, None.
int restrictionRow(RecordRestriction code) {
    switch (code) {
    case RestrictionConfidential: return 1;
    case RestrictionLocked: return 2;
    case RestrictionPrivacy: return 3;
    default: return 0;
    }
}

// The inverse of restrictionRow, and the two must change together with the titles in the sheet.
// Whatever is not 0, 1 or 2 ends up as privacy, so a row of -1 has to be stopped before the call.
RecordRestriction restrictionOfRow(int row) {
    switch (row) {
    case 0: return RestrictionNone;
    case 1: return RestrictionConfidential;
    case 2: return RestrictionLocked;
    default: return RestrictionPrivacy;
    }
}

}  // namespace

bool BrowserController::isMainSubmitter(const GEDCOMRecord& record) const {
    // The cast gives null when the document has no header or it is of another class, and then no
    // record counts as the main submitter.
    auto header = std::dynamic_pointer_cast<HEADRecord>(doc_.gedcomModel().header());
    return header && header->mainSubmitter() == record.grecordID();
}

void BrowserController::addEditingItems() {
    // The tag stored as the action's data is the link to validation: validateEditingItems reads it
    // back to find the state and title of the item. An item added without it would not be matched
    // to its command.
    const auto add = [this](QMenu* menu, const QString& title, int tag, void (BrowserController::*command)()) {
        QAction* action = menu->addAction(title);
        action->setData(tag);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    recordsMenu_->addSeparator();
    add(recordsMenu_, tr("Delete Record"), kDeleteRecordTag, &BrowserController::deleteRecordCmd);
    QMenu* detach = recordsMenu_->addMenu(tr("Detach"));
    detach->setObjectName("DetachMenu");
    add(detach, tr("Husband"), kDetachHusbandTag, &BrowserController::detachHusbandCommand);
    add(detach, tr("Wife"), kDetachWifeTag, &BrowserController::detachWifeCommand);
    add(detach, tr("Child..."), kDetachChildTag, &BrowserController::detachChildCommand);
    add(detach, tr("Event, Attribute or Link..."), kDetachEventTag, &BrowserController::detachEventCommand);
    // The submenu brings its items up to date each time it is about to open.
    connect(detach, &QMenu::aboutToShow, this, [this] { validateRecordsMenu(); });
    recordsMenu_->addSeparator();
    add(recordsMenu_, tr("Copy Event"), kCopyEventTag, &BrowserController::copyEventCommand);
    add(recordsMenu_, tr("Paste Event"), kPasteEventTag, &BrowserController::pasteEventCommand);
    recordsMenu_->addSeparator();
    add(recordsMenu_, tr("Restriction..."), kRestrictionTag, &BrowserController::changeRestriction);
    add(recordsMenu_, tr("Change Sex"), kChangeSexTag, &BrowserController::changeSexCommand);
    add(recordsMenu_, tr("Not Married Status"), kMaritalStatusTag, &BrowserController::changeMaritalStatus);
}

// An empty result means the tag is not one of these commands, which lets the caller try the
// linking commands. An answer without a title changes only the enabled state and leaves the item's
// text as it was.
std::optional<DocumentMenuAnswer> BrowserController::validateEditingTag(int tag) {
    GEDCOMRecord* record = record_.get();
    // False without a record as well, so the cases that start from it need no null test of their
    // own.
    const bool unlocked = record && !record->isLocked();
    const bool individual = record && record->isType("INDI");
    auto family = std::dynamic_pointer_cast<FAMRecord>(record_);
    // True when no other record window is linked as this one's opener. Restriction and Change Sex
    // are offered only there.
    const bool main = linkedBrowser_ == nullptr;
    switch (tag) {
    case kDeleteRecordTag: {
        if (!record) return DocumentMenuAnswer{false, std::nullopt};
        const bool header = record->isType("HEAD");
        const bool mainSubmitter = record->isType("SUBM") && isMainSubmitter(*record);
        // The header and the submitter the header names cannot be deleted, locked or not. The
        // title goes back to the general one, since the item may still carry the type name of a
        // record shown earlier.
        if (header || mainSubmitter) return DocumentMenuAnswer{false, localized("Delete Record").toStdString()};
        return DocumentMenuAnswer{unlocked,
                                  formatText(localized("Delete %@ Record").toStdString(), {singularName(*record)})};
    }
    case kCopyEventTag: return DocumentMenuAnswer{individual || family, std::nullopt};
    case kPasteEventTag: {
        // Paste needs an event in the program's own clipboard format; plain GEDCOM text alone does
        // not enable it.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        const bool copied = data && data->hasFormat(EventCopy::kPasteboardType);
        return DocumentMenuAnswer{(individual || family) && unlocked && copied, std::nullopt};
    }
    // Does not ask whether the record is locked, because the sheet behind this command is where
    // the restriction is set and also taken off.
    case kRestrictionTag: return DocumentMenuAnswer{(individual || family) && main, std::nullopt};
    case kChangeSexTag: return DocumentMenuAnswer{unlocked && individual && main, std::nullopt};
    case kMaritalStatusTag:
        // The title names the status the command would switch to: an unmarried family reads
        // "Married Status", any other "Not Married Status". Without a family the old title stays.
        return DocumentMenuAnswer{unlocked && family,
                                  family ? std::optional<std::string>(localized(family->isUnmarried() ? "Married Status"
                                                                                                       : "Not Married Status")
                                                                          .toStdString())
                                         : std::nullopt};
    case kDetachHusbandTag: return DocumentMenuAnswer{unlocked && family && !family->husbandID().empty(), std::nullopt};
    case kDetachWifeTag: return DocumentMenuAnswer{unlocked && family && !family->wifeID().empty(), std::nullopt};
    // Tests the same list that detachChildCommand offers for the choice, so the picker does not
    // open empty from the menu.
    case kDetachChildTag: return DocumentMenuAnswer{unlocked && family && !lists_.children.empty(), std::nullopt};
    // Enabled without looking for something to detach; detachEventCommand builds the list and
    // tells the user when it is empty.
    case kDetachEventTag: return DocumentMenuAnswer{unlocked, std::nullopt};
    default: return std::nullopt;
    }
}

void BrowserController::validateEditingItems(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        // An action that opens a submenu has no command of its own, so only its items are
        // validated and the submenu itself stays as it is.
        if (QMenu* sub = action->menu()) {
            validateEditingItems(*sub);
            continue;
        }
        // A separator has no data and reads as tag 0.
        const int tag = action->data().toInt();
        auto answer = validateEditingTag(tag);
        // Linking commands are asked only when the tag is not an editing one. An item that neither
        // knows keeps its state and title.
        if (!answer) answer = validateLinkingTag(tag);
        if (answer) {
            action->setEnabled(answer->enabled);
            if (answer->title) action->setText(QString::fromStdString(*answer->title));
        }
    }
}

// ---- detaching

void BrowserController::detachHusbandCommand() { detachSpouseCommand("HUSB"); }
void BrowserController::detachWifeCommand() { detachSpouseCommand("WIFE"); }

// role is the GEDCOM tag of the link to take away, HUSB or WIFE. The family test comes before
// editing is ended, so a window showing another type of record only beeps and its cell stays
// active.
void BrowserController::detachSpouseCommand(const std::string& role) {
    auto family = std::dynamic_pointer_cast<FAMRecord>(record_);
    if (!family) return beep();
    if (endActiveCell(0) == EditRefused) return;
    RecordEditing::detachSpouse(*family, role);
}

void BrowserController::detachChildCommand() {
    auto family = std::dynamic_pointer_cast<FAMRecord>(record_);
    if (!family) return beep();
    // The choice arrives in a callback that may run after this window has closed. The guarded
    // pointer then reads null and nothing is detached, while the captured family pointer keeps the
    // record valid until that moment.
    QPointer<BrowserController> self(this);
    mainBrowser()->selectRecordFromArray(
        lists_.children,
        [self, family](const RecordPtr& chosen, const Dictionary&) {
            // Null when nothing was chosen or the record is no individual; both end without a
            // change.
            auto child = std::dynamic_pointer_cast<INDIRecord>(chosen);
            if (!self || !child) return;
            RecordEditing::detachChild(*family, child);
        },
        localized("Select child to detach from this family").toStdString(), std::nullopt);
}

void BrowserController::detachEventCommand() {
    if (!record_) return beep();
    if (endActiveCell(0) == EditRefused) return;
    // Shared so that the callback keeps it alive until the user has chosen. The picker deals in
    // records only, and this object leads from the chosen one back to the structure it stands for
    // and that structure's parent.
    auto entries = std::make_shared<DetachEntries>(&doc_.gedcomModel());
    record_->detachableEventsAttributesLinks(*entries);
    if (entries->list()->count() == 0) {
        AppAlerts::criticalAlert(
            localized("No data can be detached.").toStdString(),
            localized("There are no events, attributes, or links in this record that can be detached.").toStdString(),
            this);
        return;
    }
    Dictionary options{{"message", Value(localized("Select event/attribute/link to detach").toStdString())}};
    QPointer<BrowserController> self(this);
    mainBrowser()->getRecordPicker()->selectRecordFrom(
        entries->list(), options, mainBrowser(), [self, entries](const RecordPtr& chosen, const Dictionary&) {
            if (!self || !chosen) return;
            // The object found may be missing for a record the list did not come from, in which
            // case nothing happens.
            if (const auto entry = entries->entryFor(chosen.get())) self->detachEventNow(entry->parent, entry->link);
        });
}

void BrowserController::detachEventNow(const std::shared_ptr<GEDCOMObject>& parent,
                                       const std::shared_ptr<GEDCOMObject>& link) {
    auto item = structureRefOf(link);
    if (!record_ || !parent || !item) return beep();
    GEDCOMModel& model = doc_.gedcomModel();
    std::shared_ptr<GEDCOMRecord> alsoDelete;
    // Looked for before anything is detached, so that Cancel can still leave the record as it was.
    // A record is returned here when detaching the link would orphan it.
    if (auto orphan = RecordEditing::orphanedByDetaching(*record_, *item, model)) {
        const std::string name = singularName(*orphan);
        const int answer =
            AppAlerts::runAlert(AlertButtons::Informational,
                                formatText(localized(RecordEditing::kDeleteLinkedQuestion).toStdString(), {name, name}),
                                localized(RecordEditing::kDeleteLinkedInfo).toStdString(),
                                AlertButtons{localized("No").toStdString(), localized("Cancel").toStdString(),
                                             localized("Yes").toStdString()});
        // The answers count from 0 in the order No, Cancel, Yes. No falls through both tests and
        // detaches the link alone; Yes hands the orphan over for deletion too.
        if (answer == AlertButtons::responseForIndex(1)) return;
        if (answer == AlertButtons::responseForIndex(2)) alsoDelete = orphan;
    }
    // Detaching and the optional deletion go through one call; alsoDelete is null when there was
    // no orphan or the user kept it.
    RecordEditing::detachItem(*record_, *parent, item, model, alsoDelete);
}

// ---- deleting

void BrowserController::deleteRecordCmd() {
    if (!record_) return beep();
    // Applies the menu's own rule again, so a locked record, the header or the main submitter is
    // refused however the command was reached.
    const auto answer = validateEditingTag(kDeleteRecordTag);
    if (!answer || !answer->enabled) return beep();
    // A copy of the pointer: the deletion runs later and must act on the record the user was asked
    // about, even if the window shows another by then.
    RecordPtr record = record_;
    RecordPtr parent;
    // The record of the window that opened this one is the possible parent. Without an opener
    // parent stays null and the question about detaching is skipped.
    if (auto* opener = mainBrowser()->linkedBrowser_) parent = opener->theRecord();
    if (parent && record->shouldVerifyDeleteAsChildOf(*parent)) {
        if (endActiveCell(0) == EditRefused) return;
        const std::string name = singularName(*record);
        const int choice = AppAlerts::runAlert(
            AlertButtons::Critical,
            formatText(localized("Are you sure you want to delete this %@ record?").toStdString(), {name}),
            formatText(
                localized("The %@ record is linked to other records too. Click 'Yes' to completely delete the record "
                          "or 'Detach' to just remove link to this record.")
                    .toStdString(),
                {name}),
            AlertButtons{localized("Yes").toStdString(), localized("Detach").toStdString(),
                         localized("Cancel").toStdString()});
        if (choice == AlertButtons::responseForIndex(2)) return;
        // The order is Yes, Detach, Cancel. Detach removes only the link to the parent and then
        // closes the window, with a beep instead when there was no link to remove; Yes goes on to
        // the deletion below.
        if (choice == AlertButtons::responseForIndex(1)) {
            if (RecordEditing::detachFromParent(*record, *parent)) closeSoon();
            else beep();
            return;
        }
    }
    // On the next turn, since deleting closes this window; the record's own
    // question and what it removes first (a place's citations) are part of
    // the one undo step of the deletion.
    QPointer<BrowserController> self(this);
    QTimer::singleShot(0, this, [self, record] {
        if (!self) return;
        // Taken from the document before the deletion, so that the closing steps of the group use
        // this reference and no longer need the window.
        UndoManager& undo = self->doc_.undo();
        undo.beginUndoGrouping();
        // An empty result is permission. Otherwise the text is the reason, and it is placed into
        // the message after "because".
        if (const auto refusal = record->canBeDeleted(1)) {
            // The group must be closed on this path too; left open, it would swallow later,
            // unrelated changes into the same undo step.
            undo.endUndoGrouping();
            // The record may have asked the user already.
            if (*refusal == "Skip" || *refusal == "Cancel") return;
            AppAlerts::criticalAlert(
                formatText(localized("The record '%@' cannot be deleted because %@.").toStdString(),
                           {record->viewName(), *refusal}),
                std::nullopt, self);
            return;
        }
        self->doc_.gedcomModel().deleteRecord(record);
        undo.setActionName("Delete Record");
        undo.endUndoGrouping();
    });
}

// ---- properties

void BrowserController::changeSexCommand() {
    auto person = std::dynamic_pointer_cast<INDIRecord>(record_);
    if (!person) return;
    if (endActiveCell(0) == EditRefused) return;
    // Only works out what the change would be. The record is untouched until changeSex below, so
    // refusing the question leaves nothing to take back.
    const RecordEditing::SexChange change = RecordEditing::sexChange(*person);
    if (change.ask) {
        // These two texts are kept as they are in every language.
        std::string question = formatText("Do you want to change the current individual's sex to %@?", {change.newSex});
        std::string info =
            formatText("If you change the sex, %@ will be detached from all family records where %@ is a spouse.",
                       {change.pronoun, change.pronoun});
        const int answer = AppAlerts::runAlert(AlertButtons::Critical, question, info, AlertButtons{"OK", "Cancel", std::nullopt});
        // Anything but the first button, OK, stops the command. When change.ask is false the sex
        // changes without a question.
        if (answer != AlertButtons::responseForIndex(0)) return;
    }
    RecordEditing::changeSex(*person, change.value);
}

void BrowserController::changeRestriction() {
    if (!record_ || !(record_->isType("INDI") || record_->isType("FAM"))) return;
    if (endActiveCell(0) == EditRefused) return;
    auto* sheet = new RestrictionSheet(this, restrictionRow(record_->resn()));
    // The choice belongs to the record the sheet was opened for. The callback compares and changes
    // this one, not whatever record_ is when the sheet closes.
    RecordPtr record = record_;
    QPointer<BrowserController> self(this);
    connect(sheet, &QDialog::finished, this, [self, sheet, record](int result) {
        // The sheet is still sending its signal here, so it may only be deleted once control is
        // back in the event loop. This comes before the other tests so that a cancelled sheet is
        // freed as well.
        sheet->deleteLater();
        if (!self || result != QDialog::Accepted) return;
        const int row = sheet->selectedRow();
        if (row < 0) return;
        const RecordRestriction code = restrictionOfRow(row);
        // Confirming the row that was already set leaves no empty step in the undo list.
        if (code == record->resn()) return;
        UndoManager& undo = self->doc_.undo();
        undo.beginUndoGrouping();
        record->setResn(code);
        undo.setActionName("Changed Restriction");
        undo.endUndoGrouping();
    });
    // Returns at once and blocks only the parent window; the work is done in the callback above.
    sheet->open();
}

void BrowserController::changeMaritalStatus() {
    auto family = std::dynamic_pointer_cast<FAMRecord>(record_);
    if (!family) return beep();
    if (endActiveCell(0) == EditRefused) return;
    RecordEditing::toggleMaritalStatus(*family);
    // The menu title depends on the status just changed, so it is refreshed here.
    maintainMenus();
}

// ---- copying and pasting events

void BrowserController::copyEventCommand() {
    if (!record_) return;
    CustomCell* focused = focusedCell();
    // Null when no cell has the focus or the cell has no structure; eventToCopy takes that and
    // decides whether there is an event to copy.
    const auto structure = focused ? focused->structure() : nullptr;
    const auto event = EventCopy::eventToCopy(*record_, structure.get());
    if (!event) {
        AppAlerts::criticalAlert(EventCopy::kCopyError, std::string(EventCopy::kCopyErrorInfo), this);
        return;
    }
    // Travels with the event in the list, and pasteEventCommand reads it back from the last
    // element to tell whether the event comes from the same document.
    const std::string name = pasteboardName(doc_);
    const auto plist = PropertyList::writeXML(Value(EventCopy::pasteboardArray(*event, name)));
    if (!plist) return beep();
    auto* data = new QMimeData;
    // Two forms of the same event: GEDCOM text for any program that takes text, and the property
    // list that Paste Event reads.
    data->setText(QString::fromStdString(event->gedcomString()));
    data->setData(EventCopy::kPasteboardType, QByteArray::fromStdString(*plist));
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void BrowserController::pasteEventCommand() {
    if (!record_) return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(EventCopy::kPasteboardType)) return beep();
    // Any program may have put the list there: one that does not read is
    // refused with its reason.
    std::string why;
    const auto plist = PropertyList::read(data->data(EventCopy::kPasteboardType).toStdString(), &why);
    if (!plist) {
        AppAlerts::criticalAlert(EventCopy::kPasteError, why, this);
        return;
    }
    const Array* lines = plist->array();
    // The last element is the document's name, so a list needs at least two to hold any of the
    // event: one element would be a name with nothing to paste.
    if (!lines || lines->size() < 2) return beep();
    // Editing ends only after the clipboard has passed its checks, so unusable contents leave the
    // active cell alone.
    if (endActiveCell(0) == EditRefused) return;
    const std::string from = lines->back().toString();
    // Both sides must be built by pasteboardName, since the texts are compared as they are. For a
    // saved document that is the full stored path.
    const bool sameDocument = pasteboardName(doc_) == from;
    const auto pasted = EventCopy::paste(*lines, sameDocument, *record_, doc_.gedcomModel());
    // Each failure gets its own answer: a tag this record type does not take is named together
    // with the type, lines that cannot be read get a fixed text, and an empty result only beeps.
    // Any other outcome passes silently.
    if (pasted.outcome == EventCopy::Paste::WrongTag) {
        AppAlerts::criticalAlert(EventCopy::kPasteError,
                                 formatText(EventCopy::kPasteErrorInfo, {pasted.tag, singularName(*record_)}), this);
    } else if (pasted.outcome == EventCopy::Paste::Malformed) {
        AppAlerts::criticalAlert(EventCopy::kPasteError, std::string(EventCopy::kPasteMalformedInfo), this);
    } else if (pasted.outcome == EventCopy::Paste::Nothing) {
        beep();
    }
}

}  // namespace kl
