// The record window's Records ▸ Attach items: husband, wife and child (a
// new family around an individual, a link from an individual or family to
// a citeable record), events and attributes of the format, links to notes,
// sources, multimedia and research logs, optional data of the template,
// associations, a quick comment on the focused field, and the four sorts.
// Every command ends editing in the focused cell first; most pickers open
// on the main browser so that a child window's choice shows over its main
// window.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/KLSheet.h"
#include "app/ui/Localized.h"
#include "browser/RecordLinking.h"
#include "browser/ui/BrowserController.h"
#include "cells/CellKinds.h"
#include "cells/CreateLinkButton.h"
#include "cells/EditValueCell.h"
#include "cells/TextFieldCell.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsListForPanel.h"
#include "foundation/MainThread.h"
#include "index/DocumentWindows.h"
#include "index/ui/SelectRecordController.h"
#include "model/EVENTRecord.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {

namespace {

std::string text(const char* english) { return localized(english).toStdString(); }

// Only the exact text YES counts; a missing key is a no.
bool isYes(const Dictionary& info, std::string_view key) {
    const Value* value = info.get(key);
    return value && value->toString() == "YES";
}

// The family's people hold a place in it already: the picker starts on
// none of them.
Value familyPeople(const FAMRecord& family) {
    Array people;
    for (const auto& person : family.members()) people.push_back(Value(std::static_pointer_cast<Object>(person)));
    return Value(std::move(people));
}

std::string findText(const Dictionary& info) {
    const Value* value = info.get("FindText");
    return value ? value->toString() : std::string();
}

// The record type of each pop-up item, by its index in the document's
// record types; types without records are off.
class AssociationSheet : public KLSheet {
public:
    AssociationSheet(QWidget* parent, GEDCOMModel& model) : KLSheet("AssociationSheet", parent) {
        setObjectName("AssociationSheet");
        setWindowTitle(localized("Association"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(localized("Type of record to associate with this record:"), this));
        types_ = new QComboBox(this);
        types_->setObjectName("recordTypes");
        auto* items = new QStandardItemModel(types_);
        // The loop ends at the first index without a type. Each type gets a row, even one without
        // records, so row numbers and type indices stay the same.
        for (long index = 0;; ++index) {
            const auto type = RecordsIndices::recordTypeAtIndex(index);
            if (!type) break;
            auto* item = new QStandardItem(QString::fromStdString(model.singularNameForType(*type)));
            item->setData(int(index), Qt::UserRole);
            item->setEnabled(model.numberOfType(*type) > 0);
            items->appendRow(item);
        }
        types_->setModel(items);
        // Starts on the first type that has records. If no type has any, selectedType() gives -1
        // and OK ends the sheet just as Cancel does.
        for (int row = 0; row < items->rowCount(); ++row)
            if (items->item(row)->isEnabled()) {
                types_->setCurrentIndex(row);
                break;
            }
        layout->addWidget(types_);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // The dialog result is the type index plus one, because 0 already means cancelled: index 0
        // is sent as 1, and "none" (-1) becomes 0. startAssoPanel subtracts the one again.
        connect(box, &QDialogButtonBox::accepted, this, [this] { done(selectedType() + 1); });
        connect(box, &QDialogButtonBox::rejected, this, [this] { done(0); });
        layout->addWidget(box);
    }
    QComboBox* recordTypes() const { return types_; }
    // The selected record type's index, -1 for none.
    int selectedType() const {
        const QVariant data = types_->currentData(Qt::UserRole);
        // The cast relies on the constructor, which installs a QStandardItemModel. With no current
        // row item() returns null, and the result is -1.
        const auto* items = static_cast<QStandardItemModel*>(types_->model());
        const auto* item = items->item(types_->currentIndex());
        return data.isValid() && item && item->isEnabled() ? data.toInt() : -1;
    }

private:
    QComboBox* types_ = nullptr;
};

}  // namespace

// ---- the menu

void BrowserController::addLinkingItems() {
    const auto add = [this](QMenu* menu, const QString& title, int tag, std::function<void()> command) {
        QAction* action = menu->addAction(title);
        // The tag is kept as the action's data so that an item can be told apart without its
        // title, which validation may replace.
        action->setData(tag);
        connect(action, &QAction::triggered, this, std::move(command));
        return action;
    };
    QMenu* attach = recordsMenu_->addMenu(tr("Attach"));
    attach->setObjectName("AttachMenu");
    add(attach, tr("Husband..."), RecordLinking::kAttachHusbandTag, [this] { attachHusbandCommand(); });
    add(attach, tr("Wife..."), RecordLinking::kAttachWifeTag, [this] { attachWifeCommand(); });
    add(attach, tr("Child..."), RecordLinking::kAttachChildTag, [this] { attachChildCommand(); });
    attach->addSeparator();
    add(attach, tr("Event or Attribute..."), RecordLinking::kAttachEventTag, [this] { attachEventCommand(); });
    add(attach, tr("Notes..."), RecordLinking::kLinkNotesTag, [this] { attachGeneric(RecordLinking::kLinkNotesTag); });
    add(attach, tr("Source..."), RecordLinking::kLinkSourceTag, [this] { attachGeneric(RecordLinking::kLinkSourceTag); });
    add(attach, tr("Research Log..."), RecordLinking::kLinkLogTag, [this] { attachGeneric(RecordLinking::kLinkLogTag); });
    add(attach, tr("Optional Data..."), RecordLinking::kOptionalDataTag, [this] { attachOptionalDataCommand(); });
    // Target 5 lies outside 0 to 2, the range in which attachAssoLinkNow shows the chosen record.
    // The link made from the menu therefore opens no further window.
    add(attach, tr("Association..."), RecordLinking::kAssociationTag, [this] { startAssoPanel(5); });
    add(attach, tr("Quick Comment..."), RecordLinking::kQuickCommentTag, [this] { attachQuickComment(); });
    connect(attach, &QMenu::aboutToShow, this, [this] { validateRecordsMenu(); });
    QMenu* sort = recordsMenu_->addMenu(tr("Sort"));
    sort->setObjectName("SortMenu");
    add(sort, tr("Children"), SortChildren, [this] { sortGEDCOMData(SortChildren); });
    add(sort, tr("Spouse Families"), SortSpouseFamilies, [this] { sortGEDCOMData(SortSpouseFamilies); });
    add(sort, tr("Events"), SortEvents, [this] { sortGEDCOMData(SortEvents); });
    add(sort, tr("Multimedia Links"), SortMultimediaLinks, [this] { sortGEDCOMData(SortMultimediaLinks); });
    connect(sort, &QMenu::aboutToShow, this, [this] { validateRecordsMenu(); });
    setAcceptDrops(true);
}

// Only gathers what the window knows; the decision for each tag is made in
// RecordLinking::validateTag. A title in the answer is an English key and is translated here. An
// empty answer is passed on unchanged.
std::optional<DocumentMenuAnswer> BrowserController::validateLinkingTag(int tag) {
    RecordLinking::Facts facts;
    facts.record = record_.get();
    facts.dropTypes = &builder_.dropTypes();
    facts.hasOptionalTags = !builder_.optionalTags().empty();
    facts.children = lists_.children.size();
    CustomCell* focused = focusedCell();
    // With nothing focused both casts give null and canQuickComment keeps its default.
    if (auto* value = dynamic_cast<EditValueCell*>(focused)) facts.canQuickComment = value->canAttachQuickComment();
    else if (auto* field = dynamic_cast<EditTextCell*>(focused)) facts.canQuickComment = field->canAttachQuickComment();
    auto answer = RecordLinking::validateTag(tag, facts);
    if (answer && answer->title) answer->title = text(answer->title->c_str());
    return answer;
}

// ---- husband, wife and child

void BrowserController::attachHusbandCommand() { attachSpouseCommand("HUSB"); }
void BrowserController::attachWifeCommand() { attachSpouseCommand("WIFE"); }

// What happens depends on the record shown. A family gets a person put into one of its places, an
// individual gets a new family around it without any picker, and a citeable record gets a link to
// a chosen record. Other records beep.
void BrowserController::attachSpouseCommand(const std::string& role) {
    if (!record_) return beep();
    // A refused end of editing stops the command without a beep; the cell keeps its text and
    // nothing is attached.
    if (endActiveCell(0) == EditRefused) return;
    const bool husband = role == "HUSB";
    GEDCOMModel& model = doc_.gedcomModel();
    QPointer<BrowserController> self(this);
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(record_)) {
        // The place the menu item named: the role's own, or the other one
        // for a second partner. The answer fills that place or none.
        const auto place = FamilyPlaces::placeFor(*family, role);
        if (!place) return beep();
        Dictionary options;
        options.set("message", Value(text(husband ? "Select male to attach as a husband" : "Select female to attach as a wife")));
        options.set("newrecord", Value(text(husband ? "New Male" : "New Female")));
        options.set("newrecordhelp",
                    Value(text(husband ? "Create new individual record for the husband. If text was typed into the find "
                                         "field, it will be used for the husband's name."
                                       : "Create new individual record for the wife. If text was typed into the find "
                                         "field, it will be used for the wife's name.")));
        options.set("mustSelect", Value("YES"));
        options.set("recordType", Value("INDI"));
        options.set("helpTag", Value(7510));
        options.set("notPreselected", familyPeople(*family));
        // The picker belongs to the main browser, which can outlive this window when this is a
        // child. The answer therefore goes through the guarded pointer self and does nothing once
        // this window is gone.
        mainBrowser()->getRecordPicker()->selectRecordFrom(
            RecordLinking::individualsOfSex(model, husband ? 'M' : 'F'), options, mainBrowser(),
            [self, family, place = *place, husband](const RecordPtr& chosen, const Dictionary& info) {
                if (!self) return;
                // A choice that is null is not filtered out: the sex and the text from the find
                // field travel with it, because the sheet's new-record button needs both for the
                // person it makes.
                const PickedPerson pick{std::dynamic_pointer_cast<INDIRecord>(chosen), husband, findText(info)};
                if (const auto refusal = RecordLinking::attachSpouse(self->doc_.gedcomModel(), *family, place, pick))
                    AppAlerts::criticalAlert(*refusal, std::nullopt, self);
            });
        return;
    }
    if (auto person = std::dynamic_pointer_cast<INDIRecord>(record_)) {
        openNewFamily(RecordLinking::attachInNewFamily(
            person, husband ? RecordLinking::kAttachHusbandTag : RecordLinking::kAttachWifeTag, model));
        return;
    }
    if (!record_->isCiteableType()) return beep();
    // For a citeable record the two items take on other meanings: Husband lists individuals and
    // Wife lists families.
    const std::string type = husband ? "INDI" : "FAM";
    Dictionary options;
    options.set("message", Value(text(husband ? "Select individual to link to this record" : "Select family to link to this record")));
    options.set("mustSelect", Value("YES"));
    // The record is held by its own pointer, so the link goes to the record that was shown when
    // the command was given, even if the window has moved on to another one before the choice is
    // made.
    RecordPtr shown = record_;
    mainBrowser()->getRecordPicker()->selectRecordFrom(RecordsListForPanel::listOfType(model, type), options,
                                                       mainBrowser(),
                                                       [self, shown](const RecordPtr& chosen, const Dictionary&) {
                                                           if (self && chosen)
                                                               RecordLinking::attachCiteFrom(*shown, chosen);
                                                       });
}

// Takes the result of attachInNewFamily as it is; a null family beeps. The window is opened from a
// posted call, after the command that made the family has returned.
void BrowserController::openNewFamily(const std::shared_ptr<GEDCOMRecord>& family) {
    if (!family) return beep();
    QPointer<BrowserController> self(this);
    Dispatcher::current().postDeferred(this, [self, family] {
        if (self) self->windows_.openRecordBrowser(family);
    });
}

void BrowserController::attachChildCommand() {
    if (!record_) return beep();
    if (endActiveCell(0) == EditRefused) return;
    // An individual becomes the child of a new family at once. Only a family goes on to the picker
    // below.
    if (auto person = std::dynamic_pointer_cast<INDIRecord>(record_)) {
        openNewFamily(RecordLinking::attachInNewFamily(person, RecordLinking::kAttachChildTag, doc_.gedcomModel()));
        return;
    }
    auto family = std::dynamic_pointer_cast<FAMRecord>(record_);
    if (!family) return beep();
    Dictionary options;
    options.set("message", Value(text("Select individual to attach as a child")));
    options.set("newrecord", Value(text("Create Son")));
    options.set("recordaction", Value(text("Daughter")));
    // Daughter makes a new child: it needs no chosen row.
    options.set("recordactionnew", Value("YES"));
    options.set("newrecordhelp", Value(text("Create son. If text was typed into find field it will be used for the name.")));
    options.set("recordactionhelp",
                Value(text("Create daughter. If text was typed into find field it will be used for the name.")));
    options.set("mustSelect", Value("YES"));
    // The sheet starts with pedigree 0, and the user's choice comes back under the same key in the
    // answer.
    options.set("pedigree", Value(0));
    options.set("typeSelect", Value(RecordLinking::childTypeSelect(*family)));
    options.set("notPreselected", familyPeople(*family));
    options.set("helpTag", Value(7509));
    BrowserController* main = mainBrowser();
    SelectRecordController* picker = main->getRecordPicker();
    QPointer<BrowserController> self(this);
    picker->selectRecordFrom(
        RecordsListForPanel::listOfType(doc_.gedcomModel(), "INDI"), options, main,
        [self, family](const RecordPtr& chosen, const Dictionary& info) {
            if (!self) return;
            const Value* pedigree = info.get("pedigree");
            // A missing pedigree counts as 0, the same value the sheet started with.
            self->attachChildNow(family, chosen, info, pedigree ? int(pedigree->toInteger(0)) : 0);
        });
}

void BrowserController::attachChildNow(const std::shared_ptr<FAMRecord>& family, const RecordPtr& chosen,
                                       const Dictionary& info, int pedigree) {
    // The sheet's two buttons make a son or a daughter named from the typed
    // text, once the family takes them.
    const bool daughter = isYes(info, "RecordActionClick");
    // A click on Daughter overrides the selected row: with a person selected and "Ann" typed, the
    // pick is no person, not male, name "Ann". Otherwise the chosen person is taken, or a son is
    // asked for when there is none.
    const PickedPerson pick{daughter ? nullptr : std::dynamic_pointer_cast<INDIRecord>(chosen), !daughter,
                            findText(info)};
    // A chosen record that is not an individual casts to null, which the attach below would take
    // for a request for a new son. It has to be stopped here.
    if (chosen && !daughter && !pick.chosen) return beep();
    // A child the family refuses outright is told by the attach below.
    bool fatal = false;
    // Only an existing person is checked, since a new child cannot conflict yet. A doubt that is
    // not fatal is put to the user; a fatal one skips the question and falls through to
    // attachChild, whose refusal is shown.
    if (const auto doubt = pick.chosen ? family->verifyChild(pick.chosen, fatal) : std::nullopt; doubt && !fatal) {
        const int answer = AppAlerts::runAlert(AlertButtons::Critical, text(RecordLinking::kNotAChild), *doubt,
                                               AlertButtons{text("Don't Attach"), text("Attach"), std::nullopt});
        // Index 1 is the second button, Attach. Any other answer leaves the family as it was.
        if (answer != AlertButtons::responseForIndex(1)) return;
    }
    if (const auto refusal = RecordLinking::attachChild(doc_.gedcomModel(), *family, pick, pedigree))
        AppAlerts::criticalAlert(*refusal, std::nullopt, this);
}

// ---- events and optional data

void BrowserController::attachEventCommand() {
    if (!record_) return beep();
    if (endActiveCell(0) == EditRefused) return;
    const bool individual = record_->isType("INDI");
    if (!individual && !record_->isType("FAM")) return beep();
    const LibraryFolder* library = AppController::sharedLibrary();
    // The empty list is static so that the reference below has something lasting to refer to when
    // there is no library. That case then ends in the same alert as a library without suitable
    // events.
    static const std::vector<EventDefinition> none;
    const auto& events = !library ? none : individual ? library->individualEvents() : library->familyEvents();
    auto list = RecordLinking::eventList(events, doc_.gedcomModel());
    if (list->count() == 0) {
        AppAlerts::criticalAlert(text(RecordLinking::kNoEvents), std::nullopt, this);
        return;
    }
    Dictionary options;
    options.set("message", Value(text(individual ? "Select individual event or attribute to attach"
                                                 : "Select family event to attach")));
    options.set("helpTag", Value(7511));
    // Kept so that the event goes to the record the command was given for, whatever the window
    // shows when the answer arrives.
    RecordPtr shown = record_;
    QPointer<BrowserController> self(this);
    getRecordPicker()->selectRecordFrom(list, options, this, [self, shown](const RecordPtr& chosen, const Dictionary&) {
        if (self && chosen) RecordLinking::attachLastStructure(*shown, *chosen, "Attach Event or Attribute");
    });
}

void BrowserController::attachOptionalDataCommand() {
    if (!record_) return beep();
    if (endActiveCell(0) == EditRefused) return;
    // Told by an alert up front, so the picker does not open on an empty list.
    if (builder_.optionalTags().empty()) {
        AppAlerts::criticalAlert(text(RecordLinking::kNoOptionalData), std::nullopt, this);
        return;
    }
    Dictionary options;
    options.set("message", Value(text("Select optional data to attach")));
    QPointer<BrowserController> self(this);
    getRecordPicker()->selectRecordFrom(RecordLinking::optionalList(builder_.optionalTags(), doc_.gedcomModel()),
                                        options, this, [self](const RecordPtr& chosen, const Dictionary& info) {
                                            if (self && chosen) self->attachOptionalNow(chosen, info);
                                        });
}

// Does the work of attachOptionalDataCommand with a list and options supplied by the caller. Only
// the message is translated, on a copy; the other options go to the picker as they came, and the
// answer ends in attachOptionalNow either way.
void BrowserController::selectOptionalData(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options) {
    if (!record_ || !list) return beep();
    if (endActiveCell(0) == EditRefused) return;
    Dictionary shown = options;
    if (const Value* message = options.get("message")) shown.set("message", Value(text(message->toString().c_str())));
    QPointer<BrowserController> self(this);
    getRecordPicker()->selectRecordFrom(list, shown, this, [self](const RecordPtr& chosen, const Dictionary& info) {
        if (self && chosen) self->attachOptionalNow(chosen, info);
    });
}

namespace {

// The create-link button named by a picker's options, while it is still in
// the pane it was clicked in.
std::shared_ptr<CustomCell> createLinkCellOf(const Dictionary& info) {
    // Null when the options name no button. Whether the button still sits in a pane is left to the
    // callers, which test pane() before they use its place.
    const Value* value = info.get("createLinkCell");
    return value ? value->objectAs<CustomCell>() : nullptr;
}

}  // namespace

// Takes one of four ways. An entry picked from a button goes below that button's place; ASSO opens
// the association sheet; a tag that stands for a link goes on to the generic link picker; anything
// else is attached to the record itself.
void BrowserController::attachOptionalNow(const RecordPtr& entry, const Dictionary& info) {
    if (!record_ || !entry) return;
    if (auto cell = createLinkCellOf(info)) {
        // The pane was built anew since the click: the place is gone.
        if (!cell->pane()) return beep();
        // The place is worked out from the cells leading to the button and the button's level.
        // Without a parent there is nowhere to attach, and the record is left alone.
        const auto place = RecordLinking::placeBelow(*record_, background_.dataCellsToCell(cell.get()),
                                                     cell->editLevel(), &background_);
        if (!place.parent) return beep();
        RecordLinking::attachOptionalBelow(*record_, *entry, place, cell->editLevel(), nullptr);
        return;
    }
    const std::string tag = RecordLinking::entryTag(*entry);
    QPointer<BrowserController> self(this);
    if (tag == "ASSO") {
        // This runs inside the answer of one picker, so the next sheet is posted and opens once
        // that answer has returned.
        Dispatcher::current().postDeferred(this, [self] {
            if (self) self->startAssoPanel(5);
        });
        return;
    }
    // Options come back only for tags that make links; for the rest the entry falls through to the
    // plain attach at the end. They are copied into the posted call, which runs after this scope
    // has ended.
    if (auto options = CreateLinkButton::createLinkOptions(tag, 5, nullptr, &doc_.lastAttached())) {
        Dispatcher::current().postDeferred(this, [self, options = *options] {
            if (self) self->attachGenericOptions(options);
        });
        return;
    }
    RecordLinking::attachLastStructure(*record_, *entry, "Attach Optional Data");
}

// ---- generic links

void BrowserController::attachGeneric(int tag) {
    // On a multimedia record the multimedia item does not link a second object; it goes to the
    // panel for the record's own file.
    if (tag == RecordLinking::kLinkMultimediaTag && record_ && record_->isType("OBJE")) return startLinkMmPanel();
    // A tag without options leaves here, before it is used as a table index below.
    if (!RecordLinking::genericOptions(tag, doc_.lastAttached())) return;
    static constexpr const char* linkTags[] = {"NOTE", "SOUR", "OBJE", "_LOG"};
    // The index is the distance from kLinkNotesTag, so the four link tags must be consecutive and
    // in the table's order: notes 0, source 1, multimedia 2, research log 3. A new tag in between
    // would pick the wrong record type.
    const char* linkTag = linkTags[tag - RecordLinking::kLinkNotesTag];
    if (QApplication::keyboardModifiers() & Qt::AltModifier) {
        // Alt makes a new record and links it at once.
        const int target = tag == RecordLinking::kLinkMultimediaTag ? 5 : 4;
        // Without instant options Alt has no effect and the picker opens as usual.
        if (auto options = CreateLinkButton::createInstantLinkOptions(linkTag, target, nullptr)) {
            QPointer<BrowserController> self(this);
            Dispatcher::current().postDeferred(this, [self, options = *options] {
                if (self) self->attachGenericLinkNowInfo(options);
            });
            return;
        }
    }
    attachGenericOptions(*RecordLinking::genericOptions(tag, doc_.lastAttached()));
}

const Dictionary* BrowserController::linkLastAttached() { return &doc_.lastAttached(); }

std::shared_ptr<CustomCell> BrowserController::paneCell(const CustomCell* cell) const {
    // Turns a bare pointer into a shared one by finding it among the cells shown now. The pointer
    // is only compared, never followed, so one to a cell that no longer exists simply gives null.
    for (const auto& shown : background_.customCells())
        if (shown.get() == cell) return shown;
    return nullptr;
}

void BrowserController::attachGenericOptions(const Dictionary& options) {
    Dictionary shown = options;
    const Value* made = options.get("newrecord");
    // The multimedia button's title is not translated.
    const bool multimedia = made && made->toString() == "New Multimedia Object";
    // For multimedia all three texts stay as they came, not just the button's title. Keys that are
    // absent are not added.
    for (const char* key : {"message", "newrecord", "newrecordhelp"})
        if (const Value* value = options.get(key); value && !multimedia)
            shown.set(key, Value(text(value->toString().c_str())));
    attachGenericWith(shown);
}

void BrowserController::attachGenericLinkNowInfo(const Dictionary& options) {
    if (!record_) return beep();
    if (endActiveCell(0) == EditRefused) return;
    // No picker is involved: the null record, together with the options, asks for a new one to be
    // made and linked.
    attachGenericLinkNow(nullptr, options);
}

void BrowserController::linkAlert(const std::string& message, const std::string& information) {
    // The message is an English key and is translated here; the information is shown exactly as
    // given.
    AppAlerts::criticalAlert(text(message.c_str()), information, this);
}

void BrowserController::attachGenericWith(const Dictionary& options) {
    if (!record_) return beep();
    if (endActiveCell(0) == EditRefused) return;
    const Value* recordTag = options.get("recordTag");
    const std::string type = recordTag ? recordTag->toString() : std::string();
    GEDCOMModel& model = doc_.gedcomModel();
    auto list = model.recordsIndex().listForType(type);
    std::shared_ptr<RecordsListForPanel> shownList;
    if (list) {
        shownList = RecordsListForPanel::listWithList(*list);
    } else {
        // A type the document has no list for still gets a picker, because a new record can be
        // made from it.
        shownList = RecordsListForPanel::listWithType(type, &model);
        shownList->initName("Create Link");
    }
    QPointer<BrowserController> self(this);
    getRecordPicker()->selectRecordFrom(shownList, options, this, [self](const RecordPtr& chosen, const Dictionary& info) {
        // A null choice is passed on as well: attachGenericLinkNow reads from the options whether
        // a new record is wanted.
        if (self) self->attachGenericLinkNow(chosen, info);
    });
}

// Joins the picker's answer and the instant link made with Alt. The linking is done by
// RecordLinking, and its outcome is read in a fixed order: refusal, failed drop, no record, and
// only then a record to show.
void BrowserController::attachGenericLinkNow(const RecordPtr& chosen, const Dictionary& info) {
    if (!record_) return;
    RecordLinking::LinkBelowCell below;
    const RecordPtr shownRecord = windowRecord();
    const int windowLevel = shownRecord ? shownRecord->glevel() : 0;
    // For a record at level 0, a button at level 1 links to the record itself, since 1 > 1 is
    // false. A button at level 2 lies inside a fact and gets its own place. Without a window
    // record the level counts as 0.
    if (auto cell = createLinkCellOf(info); cell && cell->editLevel() > windowLevel + 1) {
        // A link made from a button inside a fact goes to the button's place.
        if (!cell->pane()) return beep();
        QPointer<BrowserController> self(this);
        // The lambda shares ownership of the button, so the cell lasts as long as below does. For
        // links to the record itself below stays empty.
        below = [self, cell](const std::string& linkTag, const RecordPtr& record) {
            return self && self->finalDropAnywhere(linkTag, record, std::string(RecordLinking::kAttachedFormat),
                                                   cell.get(), cell->editLevel());
        };
    }
    const auto outcome = RecordLinking::attachGenericLinkNow(*record_, chosen, info, doc_.gedcomModel(),
                                                             builder_.dropTypes(), doc_.lastAttached(), below);
    if (outcome.refusal) {
        AppAlerts::criticalAlert(text(RecordLinking::kAttachFailed), text(outcome.refusal->c_str()), this);
        return;
    }
    if (outcome.dropFailure) {
        // The heading is translated, but the failure text is shown as it came from the drop.
        AppAlerts::criticalAlert(text(RecordLinking::kDropFailed), *outcome.dropFailure, this);
        return;
    }
    if (!outcome.record) {
        // An outcome without a record may also ask for silence; then nothing is shown at all.
        if (outcome.beep) beep();
        return;
    }
    showAttached(outcome.record, outcome.target);
    // Target 6 is left out because showAttached opens nothing for it, so there would be no window
    // to look for.
    if (outcome.isNew && outcome.record->isType("OBJE") && outcome.target != 6) {
        // Its file is chosen at once, in the object's own window.
        RecordPtr object = outcome.record;
        QPointer<BrowserController> self(this);
        // Relies on posted calls running in the order they were posted: showAttached has just
        // posted the call that shows the object, and this search must come after it. If no window
        // shows the object, nothing happens.
        Dispatcher::current().postDeferred(this, [self, object] {
            if (!self) return;
            for (const auto& window : self->windows_.windowControllers())
                if (auto* handle = dynamic_cast<Handle*>(window.get()); handle && handle->theRecord() == object) {
                    handle->controller()->startLinkMmPanel();
                    return;
                }
        });
    }
}

// Targets 0 and 3 show the record in this window, 1 and 4 in a window associated with it, and 2
// and 5 in a plain record window. Of the last two pairs, 1 and 2 pass this browser's pane on and 4
// and 5 do not. Other numbers, such as 6, show nothing.
void BrowserController::showAttached(const RecordPtr& record, int target) {
    QPointer<BrowserController> self(this);
    // Read now, not in the posted call, so that it is the pane from the time of the link.
    const auto pane = browserPaneID();
    Dispatcher::current().postDeferred(this, [self, record, target, pane] {
        if (!self) return;
        switch (target) {
        case 0:
        case 3: self->changeRecord(record, std::string()); break;
        case 1: self->windows_.openAssociatedRecordBrowser(record, self->handle_, pane); break;
        case 4: self->windows_.openAssociatedRecordBrowser(record, self->handle_, std::nullopt); break;
        case 2: self->windows_.openRecordBrowser(record, pane, nullptr, false); break;
        case 5: self->windows_.openRecordBrowser(record, std::nullopt, nullptr, false); break;
        default: break;
        }
    });
}

// ---- associations

void BrowserController::startAssoPanel(int target) {
    if (endActiveCell(0) == EditRefused) return;
    auto* sheet = new AssociationSheet(this, doc_.gedcomModel());
    QPointer<BrowserController> self(this);
    connect(sheet, &QDialog::finished, this, [self, sheet, target](int result) {
        // The sheet is still sending its finished signal here, so it may only be deleted later.
        // Cancel and "none" both arrive as 0; a result of 3 stands for type index 2.
        sheet->deleteLater();
        if (!self || result <= 0) return;
        const auto type = RecordsIndices::recordTypeAtIndex(result - 1);
        if (!type) return;
        self->attachAssociationOfType(*type, target);
    });
    // open() returns at once, and the choice arrives in the handler connected above.
    sheet->open();
}

void BrowserController::attachAssociationOfType(const std::string& type, int target) {
    GEDCOMModel& model = doc_.gedcomModel();
    std::string name = model.singularNameForType(type);
    // Lower case lets the name stand inside the message. The unsigned char parameter matters,
    // since tolower is undefined for negative values, which bytes beyond ASCII can have as plain
    // char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    Dictionary options;
    options.set("message", Value(RecordLinking::fill(text("Association link to existing %@ record"), name)));
    options.set("mustSelect", Value("YESUnlessNone"));
    // Only set for individuals. attachAssoLinkNow reads it back with isYes, so for other types the
    // flag is false.
    if (type == "INDI") options.set("assolink", Value("YES"));
    // The target makes the round trip through the picker's options and is taken up again in
    // attachAssoLinkNow.
    options.set("target", Value(target));
    auto list = model.recordsIndex().listForType(type);
    // Unlike a generic link, an association needs a record that exists already, so an empty list
    // ends here and no picker is opened.
    if (!list || list->count() == 0) {
        selectionFailed(BrowserNavigation::kNoRecordsFound);
        return;
    }
    QPointer<BrowserController> self(this);
    getRecordPicker()->selectRecordFrom(RecordsListForPanel::listWithList(*list), options, this,
                                        [self](const RecordPtr& chosen, const Dictionary& info) {
                                            if (self) self->attachAssoLinkNow(chosen, info);
                                        });
}

void BrowserController::attachAssoLinkNow(const RecordPtr& chosen, const Dictionary& info) {
    if (!record_ || !chosen) return;
    // A refusal holds two English keys, the heading and the explanation, and both are translated.
    // The chosen record is then not shown.
    if (const auto refusal = RecordLinking::attachAssociation(*record_, chosen, isYes(info, "assolink"))) {
        AppAlerts::criticalAlert(text(refusal->first.c_str()), text(refusal->second.c_str()), this);
        return;
    }
    const Value* target = info.get("target");
    // A missing target becomes -1, which like the menu's 5 fails the range test below, so the link
    // is made and the window stays as it is.
    const int where = target ? static_cast<int>(target->toInteger(-1)) : -1;
    if (where >= 0 && where <= 2) showAttached(chosen, where);
}

// ---- quick comment and sorting

void BrowserController::attachQuickComment() {
    // The command works on the focused cell itself, so editing is not ended first here. Whether
    // that cell can take a comment is passed along to the hand-off; only a focus that is neither
    // kind of cell beeps here.
    CustomCell* focused = focusedCell();
    if (auto* value = dynamic_cast<EditValueCell*>(focused))
        return EditValueCell::handOffQuickComment(*value, value->canAttachQuickComment());
    if (auto* field = dynamic_cast<EditTextCell*>(focused))
        return EditValueCell::handOffQuickComment(*field, field->canAttachQuickComment());
    beep();
}

void BrowserController::sortGEDCOMData(int tag) {
    if (!record_) return beep();
    // Editing ends before the entries are moved, so no cell is still being edited while the order
    // of the record's data changes. A refusal leaves the order as it was.
    if (endActiveCell(0) == EditRefused) return;
    record_->sortEntry(tag, false);
}

}  // namespace kl
