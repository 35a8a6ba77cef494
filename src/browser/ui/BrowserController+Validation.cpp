// Enabling and titling a record window's menu and toolbar items by their
// tags, for the record it shows, and naming the main menu's relationship
// and attach items when the window becomes the main one.
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include "app/ui/Localized.h"
#include "browser/BrowserMenuTitles.h"
#include "browser/ReportExport.h"
#include "browser/ui/BrowserController.h"
#include "app/ui/DocumentMenus.h"
#include "model/OBJERecord.h"
#include "model/ReportRecord.h"

namespace kl {

namespace {

// Tags the browser answers that belong to no other group of commands.
std::optional<DocumentMenuAnswer> validateRecordTag(int tag, const std::shared_ptr<GEDCOMRecord>& record,
                                                    const BrowserController& browser) {
    // False for a missing record as well as for another type, so a case that needs a record must
    // test the pointer too.
    const bool report = record && record->isType("_RPT");
    switch (tag) {
    case BrowserController::kExportReportTag:
        // The cast also fails on a null record, so a window without one gets the disabled answer,
        // which carries no title and leaves the item's text alone.
        if (auto stored = std::dynamic_pointer_cast<ReportRecord>(record))
            return DocumentMenuAnswer{true, ReportExport::menuTitle(*stored)};
        return DocumentMenuAnswer{false, std::nullopt};
    case BrowserController::kShowSourceTag: return DocumentMenuAnswer{record && !report, "Edit GEDCOM Source"};
    case 3013:
    case 3014:
    case 4204: return DocumentMenuAnswer{true, std::nullopt};
    case BrowserController::kCopyMultimediaTag: {
        auto object = std::dynamic_pointer_cast<OBJERecord>(record);
        bool isURL = false;
        // A file path and a URL both enable the item; isURL is only there to receive the call's
        // second result.
        return DocumentMenuAnswer{object && object->mmFileFullPathOrURL(&isURL).has_value(), std::nullopt};
    }
    case BrowserController::kMergeTwoRecordsTag: {
        const auto title = browser.mergeTwoRecordsTitle();
        return DocumentMenuAnswer{title.has_value(), title};
    }
    case BrowserController::kAhnentafelReportTag:
    case BrowserController::kAllRelativesReportTag: return DocumentMenuAnswer{record && record->isType("INDI"), std::nullopt};
    case BrowserController::kPlaceEventsReportTag: return DocumentMenuAnswer{record && record->isType("_PLC"), std::nullopt};
    // No answer differs from a disabled one: it lets validateMenuTag ask the document's menus
    // next.
    default: return std::nullopt;
    }
}

// Searches depth first and returns the first match. An action that opens a submenu is never
// matched itself, and one without data reads as tag 0.
QAction* findItem(const QList<QAction*>& actions, int tag) {
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = findItem(sub->actions(), tag)) return found;
        } else if (!action->isSeparator() && action->data().toInt() == tag) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

// The first group to answer decides, so the order matters where two know the same tag. A tag
// nobody answers stays enabled.
bool BrowserController::validateMenuTag(int tag, QAction* item) {
    std::optional<DocumentMenuAnswer> answer = validateMenuTag(tag);
    if (!answer) answer = validateEditingTag(tag);
    if (!answer) answer = validateRecordTag(tag, record_, *this);
    if (!answer && documentMenus_) answer = documentMenus_->validateMenuTag(tag);
    if (!answer) return true;
    // The title is set even when the item is disabled: for an _RPT record, tag kShowSourceTag, if
    // it gets as far as validateRecordTag, is greyed but still named.
    if (item && answer->title) item->setText(localized(answer->title->c_str()));
    return answer->enabled;
}

// Items with tag 0 keep whatever state they had, and so does the action that opens a submenu.
void BrowserController::validateMenu(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) validateMenu(*sub);
        else if (!action->isSeparator() && action->data().toInt() != 0)
            action->setEnabled(validateMenuTag(action->data().toInt(), action));
    }
}

void BrowserController::retitleMainMenu() {
    const QList<QAction*> menus = menuBar()->actions();
    // A title whose tag is in no menu is skipped.
    for (const auto& [tag, title] : BrowserMenuTitles::maintainTitles(menuFacts()))
        if (QAction* item = findItem(menus, tag)) item->setText(localized(title.c_str()));
}

void BrowserController::changeEvent(QEvent* event) {
    GEDCOMWindowController::changeEvent(event);
    // Qt sends this event on losing activation too, hence the isActiveWindow test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isPrinting_) maintainMenus();
}

}  // namespace kl
