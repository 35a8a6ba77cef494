/*
 * Keeps a read-only label in step with a structure that may belong to a different record than the
 * one its pane shows. Setters, notifications and the base class's structure hooks lead to show(),
 * which recomputes cellString() and stores the result when it differs. The constructor fills the
 * label before there is a pane; setPane later starts the watch, which either reloads the pane or
 * empties the label. The watch's helpers take the pane afresh on use, so none of them keeps a pane
 * pointer.
 */
#include "cells/ExpressionCell.h"

#include <algorithm>
#include <array>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "cells/CellKinds.h"
#include "cells/CellPane.h"
#include "cells/LinkHost.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/KLExpression.h"
#include "model/GEDCOMRecord.h"
#include "model/ModelNotifications.h"

namespace kl {

namespace {

// respondsTo answers from this list and takeProperty acts on the same names, so a selector added
// to one has to be added to the other.
constexpr std::array<std::string_view, 3> kExpressionSelectors{"appendedExpression:", "setFormat:",
                                                               "setLocalizeExpr:"};

}  // namespace

// ---- following another record

void OtherRecordWatch::start(const std::shared_ptr<GEDCOMObject>& shown, const GEDCOMRecord* paneRecord,
                             const GEDCOMModel* model, std::function<void()> deleted, std::function<void()> changed) {
    // Ending the old watch first means that a call with no structure, or with one of the pane's
    // own record, leaves nothing followed.
    stop();
    GEDCOMRecord* owner = shown ? shown->theRecord() : nullptr;
    if (!owner || owner == paneRecord) return;
    record_ = std::dynamic_pointer_cast<GEDCOMRecord>(owner->shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    deletedObservation_ = center.addObserver(
        notification_names::GEDCOMRecordDeleted, static_cast<const void*>(model),
        [this, deleted = std::move(deleted)](const Notification& note) {
            const Value* gone = note.userInfo.get(user_info_keys::TheRecord);
            const auto record = record_.lock();
            // The notification is observed for the whole model, so the deleted record has to be
            // compared with the followed one; both are brought to Object pointers for that.
            if (!gone || !record || gone->object() != std::static_pointer_cast<Object>(record)) return;
            stop();
            deleted();
        });
    // Here the record itself is the observed sender, so the handler needs no comparison of its
    // own.
    changedObservation_ = center.addObserver(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(owner),
                                             [changed = std::move(changed)](const Notification&) { changed(); });
}

// Dropping the weak reference as well makes exprRecord() return null once the watch has ended.
void OtherRecordWatch::stop() {
    deletedObservation_.reset();
    changedObservation_.reset();
    record_.reset();
}

// ---- the label

void OtherRecordWatch::follow(CellPane* pane, const std::shared_ptr<GEDCOMObject>& shown, std::function<void()> deleted,
                              std::function<CellPane*()> currentPane) {
    if (!pane) {
        stop();
        return;
    }
    const auto record = pane->paneRecord();
    // The pane is asked for when the change arrives, not captured now, because the cell may have
    // moved or been taken out by then; without a pane the change is ignored.
    start(shown, record.get(), paneModel(pane), std::move(deleted), [currentPane = std::move(currentPane)] {
        if (CellPane* now = currentPane()) now->reloadPane();
    });
}

GEDCOMModel* OtherRecordWatch::paneModel(const CellPane* pane) {
    LinkHost* host = pane ? pane->linkHost() : nullptr;
    return host ? host->linkModel() : nullptr;
}

ExpressionCell::ExpressionCell(const CellSeed& seed) : LabelTextCell(0, seed.frame, seed.prefs) {
    setEditTag(seed.tag);
    setEditLevel(seed.level);
    setStructure(seed.structure);
    show();
}

// The base class goes first so that pane() is current. On deletion the structure is cleared before
// show(), which then finds nothing to display.
void ExpressionCell::setPane(CellPane* pane) {
    LabelTextCell::setPane(pane);
    watch_.follow(
        pane, structure(),
        [this] {
            setStructure(nullptr);
            show();
        },
        [this] { return this->pane(); });
}

bool ExpressionCell::respondsTo(std::string_view selector) const {
    return LabelTextCell::respondsTo(selector) ||
           std::find(kExpressionSelectors.begin(), kExpressionSelectors.end(), selector) != kExpressionSelectors.end();
}

bool ExpressionCell::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    // A selector without values is treated as if it carried an empty string, which for
    // setLocalizeExpr: means off, as does every word other than exactly "yes".
    const std::string first = values.empty() ? std::string() : values.front();
    if (selector == "appendedExpression:") appendedExpression(first);
    else if (selector == "setFormat:") setFormat(first);
    else if (selector == "setLocalizeExpr:") setLocalizeExpr(first == "yes");
    else return LabelTextCell::takeProperty(selector, values);
    return true;
}

void ExpressionCell::appendedExpression(const std::optional<std::string>& text) {
    if (!text) {
        theExpr_.reset();
        return;
    }
    theExpr_ = std::make_shared<KLExpression>(*text);
    show();
    watchRecordView(*text);
}

void ExpressionCell::setFormat(const std::string& format) {
    format_.set(format);
    show();
}

void ExpressionCell::setLocalizeExpr(bool localize) {
    if (localize == localizeExpr_) return;
    localizeExpr_ = localize;
    show();
}

// The value is taken first, then translated, then formatted, so the local strings are looked up by
// the bare value without the format's additions. With no structure the result is empty before the
// format is applied, so none of the format's own text appears.
std::string ExpressionCell::cellString() const {
    const auto shown = structure();
    if (!shown) return {};
    std::string value;
    if (theExpr_) {
        const GEDCOMRecord* source = shown->theRecord();
        // The path is evaluated against the structure's own record, which may not be the pane's.
        // The model is null while the cell has no pane.
        value = source ? theExpr_->valueInRecord(*shown, *source, OtherRecordWatch::paneModel(pane())) : std::string();
    } else {
        value = shown->contents();
    }
    if (localizeExpr_)
        if (const LibraryFolder* library = AppController::sharedLibrary()) value = library->localString(value);
    return format_.apply(value);
}

void ExpressionCell::show() {
    std::string due = cellString();
    if (due != text()) setText(std::move(due));
}

void ExpressionCell::updateStructure() { show(); }

// cellString() reads structure(), so the reference must go before show() or the label would keep
// the removed value.
void ExpressionCell::structureWillRemove() {
    setStructure(nullptr);
    show();
}

}  // namespace kl
