/*
 * Gives a button its title and its destination. The title is either fixed text or recomputed by
 * cellString() from the followed structure, an optional expression and a format; notifications
 * from the records involved lead back to updateStructure(), a pane reload or an emptied title. The
 * destination lives in recordLink_ and the three menu numbers, where menuLink_ tells how the rest
 * is read. A click or context menu command first ends the pane's active editing, then acts through
 * the pane's LinkHost. Without a pane there is no host, and the user actions do nothing.
 */
#include "cells/LinkButton.h"

#include <algorithm>
#include <array>

#include "cells/CellPane.h"
#include "cells/MultimediaCell.h"
#include "cells/TitleFormat.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/KLExpression.h"
#include "document/RecordsIndices.h"
#include "foundation/AsciiText.h"
#include "foundation/Logger.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"
#include "model/OBJERecord.h"

namespace kl {

namespace {

// Selectors respondsTo() reports besides ButtonCell's. cellExpression:, setExprRecord: and
// goToRecord: have no branch in takeProperty() and fall through to ButtonCell there. A selector
// newly handled in takeProperty() has to be added here too, or respondsTo() will not report it.
constexpr std::array<std::string_view, 12> kLinkSelectors{
    "cellExpression:", "appendedExpression:", "setFormat:",       "setReloadOnUpdate:",
    "setRecordLink:",  "setPaneIDLink:",      "setMenuLink:",     "setScriptLink:",
    "setScriptLinkType:", "setScriptMessage:", "setExprRecord:",  "goToRecord:"};

// Continues the search after the inserted text, so a replacement is not scanned again. from must
// not be empty: an empty text matches at every position and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Whether a link of this tag may point at a record of this type.
bool tagFitsRecord(const std::string& tag, const std::string& type) {
    // ASSO is accepted for every record type. The lines below cover tags that differ from the type
    // of the record they point at.
    if (tag == type || tag == "ASSO") return true;
    if (tag == "_FAM") return type == "FAM";
    if (tag == "_INDI" || tag == "ALIA") return type == "INDI";
    if (tag == "ANCI" || tag == "DESI") return type == "SUBM";
    if (tag == "__PLC") return type == "_PLC";
    return false;
}

}  // namespace

// linkStructure is held weakly and serves the link (place name, detaching). It is separate from
// structure(), which the title follows and cellExpression() sets. className lets a subclass pass
// its own name down.
LinkButton::LinkButton(const CellRect& frame, const EditingPrefs* prefs,
                       const std::shared_ptr<GEDCOMObject>& linkStructure, std::string className)
    : ButtonCell(std::move(className), frame, prefs), linkStructure_(linkStructure) {
    setBezelStyle(2);
}

LinkButton::~LinkButton() = default;

bool LinkButton::respondsTo(std::string_view selector) const {
    return ButtonCell::respondsTo(selector) ||
           std::find(kLinkSelectors.begin(), kLinkSelectors.end(), selector) != kLinkSelectors.end();
}

// Only the first value counts, and a missing one acts as an empty string. A menu link that is not
// a number becomes 0 through atoi. An unknown script type is the one case here that reports false.
bool LinkButton::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    const std::string first = values.empty() ? std::string() : values.front();
    if (selector == "setFormat:") setFormat(first);
    else if (selector == "appendedExpression:") appendedExpression(first);
    else if (selector == "setReloadOnUpdate:") setReloadOnUpdate(first == "yes");
    else if (selector == "setRecordLink:") setRecordLink(first);
    else if (selector == "setPaneIDLink:") paneIDLink_ = first;
    else if (selector == "setMenuLink:") setMenuLink(std::atoi(first.c_str()));
    else if (selector == "setScriptLink:") setScriptLink(first);
    else if (selector == "setScriptLinkType:") return setScriptLinkType(first);
    else if (selector == "setScriptMessage:") scriptMessage_ = first;
    else return ButtonCell::takeProperty(selector, values);
    return true;
}

// ---- the title

std::string LinkButton::cellString() const {
    auto shown = structure();
    // An empty result here means that no title can be computed, which is why refreshTitle() tests
    // the first two conditions itself before it overwrites the text.
    if (reloadOnUpdate_ || !usingExpression_ || !shown) return std::string();
    std::string value;
    if (theExpr_) {
        const GEDCOMRecord* source = shown->theRecord();
        value = source ? theExpr_->valueInRecord(*shown, *source, model()) : std::string();
    } else {
        value = shown->contents();
    }
    // Joining comes before formatting, so line breaks are taken out of the value only and the
    // format's own text stays as written.
    if (compactForFormat_) value = joinedLines(value);
    return titleWithFormat(format_, value);
}

// Leaves the text alone when the title is fixed or the button reloads the pane instead, so
// setFormat() and the other setters can be called in any order during the build.
void LinkButton::refreshTitle() {
    if (!usingExpression_ || reloadOnUpdate_) return;
    setText(cellString());
    if (shownImage()) growForImage();
}

// Once the title follows a structure, the given text is dropped and the title is computed again;
// otherwise it is appended as for any button.
void LinkButton::appendText(const std::string& text) {
    if (usingExpression_ && !reloadOnUpdate_) {
        refreshTitle();
        return;
    }
    ButtonCell::appendText(text);
}

// "Notes: %!" is stored as "Notes: %@" with compactForFormat_ set, so format() returns the
// rewritten form. The flag applies to the whole format: one "%!" makes the value joined at every
// "%@" as well.
void LinkButton::setFormat(const std::string& format) {
    compactForFormat_ = format.find("%!") != std::string::npos;
    format_ = compactForFormat_ ? replaceAll(format, "%!", "%@") : format;
    refreshTitle();
}

void LinkButton::setReloadOnUpdate(bool reload) {
    reloadOnUpdate_ = reload;
    refreshTitle();
}

void LinkButton::cellExpression(const std::shared_ptr<GEDCOMObject>& shown, const GEDCOMRecord* browserRecord,
                                GEDCOMModel* model) {
    // The model is stored before the observers are added, because its address is the sender that
    // the deletion observer is registered for. A null model keeps the earlier one.
    if (model) model_ = model;
    // Drops the observers of the previously followed record, so a second call does not leave the
    // button listening to both.
    endExprRecordObservations();
    usingExpression_ = true;
    setStructure(shown);
    GEDCOMRecord* owner = shown ? shown->theRecord() : nullptr;
    // Only a record other than the browser's own is observed here. exprRecord_ keeps it alive, so
    // recordDeleted() can compare it by identity.
    if (owner && owner != browserRecord) {
        exprRecord_ = std::dynamic_pointer_cast<GEDCOMRecord>(owner->shared_from_this());
        auto& center = NotificationCenter::defaultCenter();
        const void* store = static_cast<const void*>(model_);
        deletedObservation_ = center.addObserver(notification_names::GEDCOMRecordDeleted, store,
                                                 [this](const Notification& note) { recordDeleted(note); });
        changedObservation_ = center.addObserver(notification_names::RecordStructuresChanged,
                                                 static_cast<const GEDCOMObject*>(owner), [this](const Notification&) {
                                                     if (LinkHost* h = host()) h->reloadLinkRecord();
                                                 });
    }
    refreshTitle();
    watchReached();
}

void LinkButton::appendedExpression(const std::optional<std::string>& text) {
    if (!text) {
        theExpr_.reset();
        return;
    }
    // The expression may arrive before or after cellExpression(). If it comes first, it is only
    // stored, and cellExpression() computes the title and sets up the watching.
    theExpr_ = std::make_shared<KLExpression>(*text);
    if (!usingExpression_) return;
    refreshTitle();
    watchReached();
}

// Both callers run refreshTitle() first, which evaluates the expression unless the button reloads
// on update, so lastStructure() is asked afterwards. Candidates are the record the expression
// ended in and the record that the structure's own value points at.
void LinkButton::watchReached() {
    // A title made of another record's values (the linked record's name)
    // follows that record's structures as a title of the structure's own
    // value follows it.
    linkedObservation_.reset();
    auto shown = structure();
    if (!shown || !theExpr_) return;
    std::vector<const GEDCOMRecord*> others;
    if (GEDCOMObject* reached = theExpr_->lastStructure(); reached && reached != shown.get()) {
        const auto* record = dynamic_cast<const GEDCOMRecord*>(reached);
        others.push_back(record ? record : reached->theRecord());
    }
    if (GEDCOMModel* records = model(); records && KLExpression::isRecordPointer(shown->contents()))
        others.push_back(records->recordWithID(shown->contents()).get());
    // Drops failed lookups and the record that owns the structure, so that only foreign records
    // are watched.
    std::erase_if(others, [&](const GEDCOMRecord* other) { return !other || other == shown->theRecord(); });
    if (others.empty()) return;
    // One observer without a fixed sender serves both candidates, and the callback picks out their
    // changes. The captured record pointers are only compared, not followed.
    linkedObservation_ = NotificationCenter::defaultCenter().addObserver(
        notification_names::RecordStructureContentsChanged, nullptr, [this, others](const Notification& note) {
            const auto* changed = static_cast<const GEDCOMObject*>(note.object);
            if (changed && std::find(others.begin(), others.end(), changed->theRecord()) != others.end())
                updateStructure();
        });
}

void LinkButton::updateStructure() {
    if (reloadOnUpdate_) {
        if (LinkHost* h = host()) h->reloadLinkRecord();
        return;
    }
    const std::string due = cellString();
    // An unchanged title returns here, which spares the new text and the resizing below.
    if (due == text()) return;
    setText(due);
    // maxWidth_ starts at -1, which means that the width is left alone. With a maximum of 200, a
    // title that needs 260 gets 200 and one that needs 120 gets 120; the height from before
    // sizeToFit() is put back.
    if (maxWidth_ > 0) {
        const double height = viewFrame().height;
        sizeToFit(0);
        CellRect frame = viewFrame();
        frame.width = std::min(frame.width, maxWidth_);
        frame.height = height;
        setViewFrame(frame);
    }
}

void LinkButton::structureWillRemove() {
    // The structure goes first: cellString() reads it, and without one it returns an empty title.
    setStructure(nullptr);
    setText(cellString());
}

void LinkButton::recordDeleted(const Notification& note) {
    const Value* deleted = note.userInfo.get(user_info_keys::TheRecord);
    // The observer hears of deletions throughout the store, so those of other records are passed
    // over.
    if (!deleted || !exprRecord_ || deleted->object() != std::static_pointer_cast<Object>(exprRecord_)) return;
    setStructure(nullptr);
    setText(cellString());
    endExprRecordObservations();
}

void LinkButton::endExprRecordObservations() {
    deletedObservation_.reset();
    changedObservation_.reset();
    exprRecord_.reset();
}

// ---- what it leads to

void LinkButton::setRecordLink(const std::optional<std::string>& link) {
    // A real link turns a menu or script button back into a record link. Clearing the link with
    // nullopt leaves the menu numbers as they are.
    recordLink_ = link;
    if (link) menuLink_ = 0;
}

void LinkButton::setMenuLink(int number) {
    // 12345 is split into menu 12000, submenu 300 and item 45: the parts keep their hundreds and
    // thousands. The record link is cleared, as a button has one destination at a time.
    menuLink_ = (number / 1000) * 1000;
    subMenuLink_ = ((number % 1000) / 100) * 100;
    menuItemLink_ = number % 100;
    recordLink_.reset();
}

void LinkButton::setScriptLink(const std::string& name) {
    // recordLink_ holds the script's name while menuLink_ is -1, so code that reads it as a record
    // must look at menuLink_ first.
    recordLink_ = name;
    menuLink_ = -1;
    // subMenuLink_ doubles as the script type, 0 to 2. A submenu left by setMenuLink(), such as
    // 300, is reset to 0, while a type set before the name is kept.
    if (subMenuLink_ >= 3) subMenuLink_ = 0;
}

bool LinkButton::setScriptLinkType(const std::string& word) {
    static constexpr std::array<std::string_view, 3> words{"system", "user", "format"};
    auto it = std::find(words.begin(), words.end(), asciiLower(word));
    if (it == words.end()) return false;
    // The type is the word's position: system 0, user 1, format 2, in upper or lower case.
    // Reordering the words changes what runScript() receives.
    subMenuLink_ = static_cast<int>(it - words.begin());
    return true;
}

// This acts as well as asks, so callers use it only when they are about to do something. Without a
// pane there is nothing to end and it returns true.
bool LinkButton::editingEnded() const { return !pane() || pane()->endActiveCell(0) != EditRefused; }

LinkHost* LinkButton::host() const { return pane() ? pane()->linkHost() : nullptr; }

GEDCOMModel* LinkButton::model() const {
    if (model_) return model_;
    LinkHost* h = host();
    return h ? h->linkModel() : nullptr;
}

std::shared_ptr<GEDCOMRecord> LinkButton::linkedRecord() const {
    GEDCOMModel* records = model();
    if (!recordLink_ || !records) return nullptr;
    // "place" is a reserved word: the record is searched by the text of the link structure, and a
    // structure that is gone gives nullptr. Other values are taken as a record ID.
    if (*recordLink_ == "place") {
        auto link = linkStructure();
        return link ? records->placeForName(std::string(link->contents())) : nullptr;
    }
    return records->recordWithID(*recordLink_);
}

// ---- the user

void LinkButton::buttonClick(bool optionDown) {
    LinkHost* h = host();
    if (!h) return;
    // In each branch the editing ends before the host is asked to act, and a refused entry cancels
    // the click.
    if (menuLink_ > 0) {
        if (!editingEnded()) return;
        if (!h->performMenuItem(menuLink_, subMenuLink_, menuItemLink_)) h->beep();
        return;
    }
    if (menuLink_ == -1) {
        if (!editingEnded()) return;
        h->runScript(recordLink_.value_or(std::string()), subMenuLink_, scriptMessage_);
        return;
    }
    if (!recordLink_ || !editingEnded()) return;
    // Tested before linkedRecord(), which would look up "reload" as a record ID.
    if (*recordLink_ == "reload") {
        h->reloadLinkRecord();
        return;
    }
    auto record = linkedRecord();
    if (!record) {
        h->recordNotOpened(*recordLink_ == "place" ? "No place record was found for this place (or the place is empty)"
                                                  : "The record was not found, is corrupted, or was deleted");
        return;
    }
    // goToRecord() reads the modifier from this member. It is set for this one call only, so
    // openings from the context menu run with it false.
    optionDown_ = optionDown;
    goToRecord(record);
    optionDown_ = false;
}

void LinkButton::goToRecord(const std::shared_ptr<GEDCOMRecord>& record) {
    LinkHost* h = host();
    if (!h || !record) return;
    // paneIDLink_ matters only when the record opens in this window; the option key turns that
    // into a new window without a pane ID. Targets not named here, TargetChild among them, open a
    // child window.
    switch (windowTarget()) {
    case TargetParent:
    case TargetParentIfNew:
        if (optionDown_) h->openLinkedRecord(record, LinkHost::Open::NewWindow, std::nullopt);
        else h->openLinkedRecord(record, LinkHost::Open::ThisWindow,
                                 paneIDLink_.empty() ? std::nullopt : std::optional<std::string>(paneIDLink_));
        break;
    case TargetNew:
    case TargetNewIfNew:
        h->openLinkedRecord(record, LinkHost::Open::NewWindow, h->browserPaneID());
        break;
    default:
        h->openLinkedRecord(record, LinkHost::Open::ChildWindow, h->browserPaneID());
        break;
    }
}

std::vector<ButtonCell::MenuItem> LinkButton::contextMenu() const {
    // Menu and script buttons have no record to offer, and neither has a reload link.
    if (menuLink_ != 0 || !recordLink_ || *recordLink_ == "reload") return {};
    auto link = linkStructure();
    if (*recordLink_ == "place" && !link) return {};
    auto record = linkedRecord();
    if (!record) return {};
    const std::string type = record->recordType();
    const std::string name = RecordsIndices::singularNameForRecordType(type, record.get());
    auto filled = [&name](std::string title) { return titleWithFormat(title, name); };
    // The numbers are the tags cellMenuAction() acts on, and 0 to 2 are also indices into its
    // table of targets. Change both places together.
    std::vector<MenuItem> items{{0, filled("Open %@ record in a new window")},
                                {1, filled("Open %@ record in this window")},
                                {2, filled("Open %@ record in a child window")}};
    auto object = std::dynamic_pointer_cast<OBJERecord>(record);
    if (object) {
        bool isURL = false;
        auto path = object->mmFileFullPathOrURL(&isURL);
        if (!isURL && path && !path->empty()) items.push_back({5, "Open Multimedia File in Helper Application"});
    }
    std::shared_ptr<GEDCOMRecord> shownRecord = pane() ? pane()->paneRecord() : nullptr;
    // The portrait command needs a shown person or family that has an OBJE link to this very
    // record directly among its structures.
    if (object && shownRecord && (shownRecord->isType("INDI") || shownRecord->isType("FAM"))) {
        const auto& children = shownRecord->structures();
        const bool linked = std::any_of(children.begin(), children.end(), [&](const auto& child) {
            return child->gtag() == "OBJE" && child->contents() == record->grecordID();
        });
        if (linked) items.push_back({4, filled("Designate this %@ as this record's portrait")});
    }
    // Detaching is offered only when the link structure itself holds this record's ID and its tag
    // suits the record's type.
    if (link && link->contents() == record->grecordID() && tagFitsRecord(link->gtag(), type))
        items.push_back({3, filled("Detach link to this %@ record")});
    return items;
}

void LinkButton::cellMenuAction(int tag) {
    LinkHost* h = host();
    if (!h) return;
    // Looked up before the editing ends, so a value changed by that ending does not alter which
    // record the command acts on.
    auto record = linkedRecord();
    if (!editingEnded()) return;
    // Detaching works on the link structure alone, so it goes on even when the record it names
    // cannot be found.
    if (!record && tag != 3) {
        h->beep();
        return;
    }
    if (tag >= 0 && tag <= 2) {
        static constexpr int targets[] = {TargetNew, TargetParent, TargetChild};
        // goToRecord() takes the window from windowTarget(), so the chosen one is set for the call
        // and the button's own is put back after it. Tag 1 gives TargetParent, which opens in this
        // window.
        const int kept = windowTarget();
        setWindowTarget(targets[tag]);
        goToRecord(record);
        setWindowTarget(kept);
        return;
    }
    if (tag == 3) {
        auto link = linkStructure();
        std::shared_ptr<GEDCOMObject> parent;
        if (link && link->theRecord()) {
            GEDCOMRecord* owner = link->theRecord();
            // The parent is searched for from the owning record down, since the host needs both
            // ends of the link to detach it.
            parent = owner->findParentOfStructure(link.get());
        }
        if (!parent) {
            Logger::log("Can't find parent of the link that is needed for detaching that link.");
            h->beep();
            return;
        }
        h->detachEventNow(parent, link);
        return;
    }
    if (tag == 4) {
        h->changeOBJERecord(record);
        return;
    }
    if (tag == 5) {
        auto object = std::dynamic_pointer_cast<OBJERecord>(record);
        bool isURL = false;
        auto path = object ? object->mmFileFullPathOrURL(&isURL) : std::nullopt;
        // The conditions under which contextMenu() offers this item are tested again, as the file
        // is looked up anew here.
        if (!object || isURL || !path || path->empty()) {
            h->beep();
            return;
        }
        std::string format = object->mmFormat();
        // A record without a format falls back on the file's extension to find its helper entry.
        if (format.empty()) format = MultimediaCell::pathExtension(*path);
        openWithHelper(*path, format);
    }
}

void LinkButton::openWithHelper(const std::string& path, const std::string& format) {
    LinkHost* h = host();
    if (!h) return;
    const MultimediaCell::HelperChoice choice = MultimediaCell::helperChoice(format, h->linkDefaults());
    // When the user has to be asked, nothing is opened here: the host gets all it needs to go on
    // after the answer. Otherwise the stored choice is carried out at once.
    if (choice.askAgain) {
        h->confirmHelper(choice.application, choice.option, path, format);
        return;
    }
    MultimediaCell::confirmedMultimediaClick(path, choice.application, choice.option);
}

}  // namespace kl
