// The large text pane of a record window: the scroller beside the pane of
// cells, its place in the window's split, the HTML source and content
// commands of the Records menu, record links and style sheets chosen for
// the pane's text, and the alert of a page file that could not be written.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>

#include <algorithm>
#include <cmath>

#include "app/ui/AppAlerts.h"
#include "browser/ui/BrowserController.h"
#include "cells/EditPaneCell.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/WebPaneView.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/MainThread.h"
#include "index/DocumentWindows.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"

namespace kl {

void BrowserController::setUpTextPane() {
    // The scroller is created without a parent; addWidget below puts it into the split, which then
    // owns it.
    textPane_ = new PaneScroller;
    // The model is asked for on each call instead of being stored, so the pane holds no model
    // pointer of its own through this hook.
    textPane_->setModel([this]() -> const GEDCOMModel* { return &doc_.gedcomModel(); });
    textPane_->setRecordOpener([this](const RecordPtr& record) { windows_.openRecordBrowser(record, paneID_); });
    HTMLTextView::Host host;
    host.chooseRecord = [this](const std::string& type, const std::string& message,
                               std::function<void(const RecordPtr&)> answer) {
        chooseRecordForPane(type, message, std::move(answer));
    };
    host.selectCSS = [this] { selectCSS(); };
    host.viewHTMLContent = [this] { viewHTMLContent(); };
    host.canViewHTMLContent = [this] { return canViewHTMLContent(); };
    host.droppedRecords = [this](const QMimeData& data) -> std::optional<std::vector<RecordPtr>> {
        // No answer (nullopt) means the drag could not be decoded or belongs to another document.
        // An answered list may still be short or empty: ids the model no longer knows are left
        // out, so three ids with one unknown give two records.
        const auto drag = decodeRecordIdsDrag(data.data(kRecordIdsMimeType).toStdString());
        if (!drag || drag->documentKey != documentKeyFor(&doc_)) return std::nullopt;
        std::vector<RecordPtr> records;
        for (const auto& id : drag->ids)
            if (auto record = doc_.gedcomModel().recordWithID(id)) records.push_back(record);
        return records;
    };
    textPane_->setTextHost(std::move(host));
    // Hidden in the split while a pane has no large text.
    split_->addWidget(textPane_);
    textPane_->hide();
}

// Called with the split cell the builder has at that moment. Without one the scroller is only
// hidden, not removed, so it can be shown again later in the same split.
void BrowserController::placeTextPane(bool firstLoad) {
    const auto& cell = builder_.splitCell();
    if (!cell) {
        textPane_->hide();
        return;
    }
    split_->setOrientation(cell->isVerticalSplit() ? Qt::Horizontal : Qt::Vertical);
    const int wanted = cell->isTopOrLeftSplit() ? 0 : 1;
    // insertWidget moves a widget that is already in the splitter, so this changes sides without
    // making a second pane. It is skipped when the pane already has the wanted place.
    if (split_->indexOf(textPane_) != wanted) split_->insertWidget(wanted, textPane_);
    // Must be read before show(), which would make it true every time. isVisibleTo(this) asks
    // whether the pane would show within this window, so the answer also holds while the window
    // itself is not on screen.
    const bool shown = textPane_->isVisibleTo(this);
    textPane_->show();
    // Sizes are set only on the first load or when the pane comes back from hiding. On other
    // rebuilds the divider stays where the user left it.
    if (firstLoad || !shown) {
        // The pane takes its share of the window; the cells keep the rest.
        const double share = std::clamp(cell->fraction(), 0.1, 0.95);
        // With a width of 1000 and a fraction of 0.3 the pane gets 300 and the cells 700: sizes
        // are {700, 300}, swapped to {300, 700} when the pane is at index 0. A fraction of 0 is
        // raised to 0.1 and gives the pane 100.
        const int whole = cell->isVerticalSplit() ? split_->width() : split_->height();
        const int pane = int(std::lround(whole * share));
        QList<int> sizes{whole - pane, pane};
        if (wanted == 0) std::swap(sizes[0], sizes[1]);
        split_->setSizes(sizes);
    }
}

// ---- the Records menu

void BrowserController::addHTMLItems() {
    // One item switches both ways; the rendered page alone is asked for in
    // the pane's own menu.
    QAction* source = recordsMenu_->addAction(tr("View HTML Content"));
    // validateHTMLItems finds the item again by this number, as its title changes with the pane's
    // mode.
    source->setData(kHTMLSourceTag);
    connect(source, &QAction::triggered, this, [this] { editHTMLSource(); });
    connect(recordsMenu_, &QMenu::aboutToShow, this, [this] { validateHTMLItems(); });
}

// Both the menu and the command use this one answer: no title means the item is disabled and
// editHTMLSource beeps. The text is the English key, translated only when it is put on the item.
std::optional<std::string> BrowserController::htmlSourceTitle() const {
    if (!builder_.splitCell() || !textPane_->hasHTMLText()) return std::nullopt;
    if (textPane_->viewType() == PaneShowsText) return "View HTML Content";
    // A _RPT record's source can be looked at but not edited, hence the different verb.
    return record_ && record_->isType("_RPT") ? "View HTML Source" : "Edit HTML Source";
}

bool BrowserController::canViewHTMLContent() const {
    return builder_.splitCell() && textPane_->hasHTMLText() && !(record_ && record_->isType("_RPT"));
}

void BrowserController::validateHTMLItems() {
    for (QAction* action : recordsMenu_->actions()) {
        // An action without data reads as 0 here, so the tag has to be a nonzero number.
        if (action->data().toInt() != kHTMLSourceTag) continue;
        const auto title = htmlSourceTitle();
        action->setEnabled(title.has_value());
        if (title) action->setText(tr(title->c_str()));
    }
}

void BrowserController::editHTMLSource() {
    // The title is asked for again, because the state may have changed since the menu was last
    // validated.
    if (!htmlSourceTitle()) {
        beep();
        return;
    }
    // The new mode is worked out from what the pane shows now, not from the stored mode: a page
    // turns to text, and anything else turns to the page.
    htmlSourceMode_ = textPane_->viewType() == PaneShowsPage ? PaneShowsText : PaneShowsPage;
    background_.setCurrentHtmlSourceMode(htmlSourceMode_);
    // The reload builds the pane in the new mode. When the focused cell refuses to end editing,
    // the reload is skipped and the typed text stays in place.
    if (endActiveCell(0) != EditRefused) reloadRecord(nullptr);
}

// Unlike editHTMLSource this does not toggle: calling it while the page is showing asks for the
// page again.
void BrowserController::viewHTMLContent() {
    htmlSourceMode_ = PaneShowsPage;
    background_.setCurrentHtmlSourceMode(htmlSourceMode_);
    if (endActiveCell(0) != EditRefused) reloadRecord(nullptr);
}

// ---- what the pane's text asks of the window

void BrowserController::chooseRecordForPane(const std::string& type, const std::string& message,
                                            std::function<void(const RecordPtr&)> answer) {
    // A missing list and an empty one are treated alike: a beep, and the answer function is never
    // called.
    const auto list = doc_.gedcomModel().recordsIndex().listForType(type);
    if (!list || list->count() == 0) {
        beep();
        return;
    }
    Dictionary options{{"message", Value(message)}, {"mustSelect", Value(std::string("YES"))}};
    getRecordPicker()->selectRecordFrom(RecordsListForPanel::listWithList(*list), options, this,
                                        [answer = std::move(answer)](const RecordPtr& record, const Dictionary&) {
                                            // A null record is dropped here, so the pane's answer
                                            // function runs only with a real choice.
                                            if (record) answer(record);
                                        });
}

void BrowserController::selectCSS() {
    const auto list = doc_.gedcomModel().recordsIndex().listForType("OBJE");
    // Only multimedia records whose FORM is css are offered; with no OBJE list at all the result
    // is empty and the alert below is shown.
    const auto sheets = list ? list->recordsWithTag("FORM", "css", false) : RecordsList::Records{};
    if (sheets.empty()) {
        AppAlerts::criticalAlert("No cascading style sheets (CSS) could be found in this file.",
                                 std::string("Before attaching, create a muiltimedia object and link it to a CSS file."),
                                 this);
        return;
    }
    Array items;
    for (const auto& sheet : sheets) items.emplace_back(std::static_pointer_cast<Object>(sheet));
    Dictionary options{{"message", Value(std::string("Select global cascading style sheet"))},
                       {"mustSelect", Value(std::string("YES"))},
                       {"recordType", Value(std::string("OBJE"))}};
    auto panel = GEDCOMModel::getListFromArray(items, false, &options, &doc_.gedcomModel());
    getRecordPicker()->selectRecordFrom(panel, options, this,
                                        [this](const RecordPtr& record, const Dictionary&) { selectCSSNow(record); });
}

void BrowserController::selectCSSNow(const RecordPtr& sheet) {
    // The cell is fetched when the choice arrives, not when the picker opens, because the pane may
    // have lost its large text in between.
    const auto& cell = builder_.splitCell();
    if (!sheet || !cell) {
        beep();
        return;
    }
    // When the cell does not take the sheet there is nothing to end or redraw, so the reload is
    // left out.
    if (!cell->attachCSS(sheet->grecordID())) return;
    cell->endStructureEditing(true);
    reloadRecord(nullptr);
}

void BrowserController::failedToSaveHTML(const std::string& error) {
    // The alert is posted instead of shown at once, so the caller that reports the failure can
    // return first. The error is captured by copy because the reference may be gone by then.
    Dispatcher::current().postDeferred(this, [this, error] {
        AppAlerts::criticalAlert("A temporary file needed to display HTML content failed to write.", error, this);
    });
}

}  // namespace kl
