// A record window's stored report written to a file, the outside searches
// for what the window shows, and the reports started on its record. The
// relatives and place reports run through the document's index window,
// which stores and opens what they make.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "app/AppController.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/Localized.h"
#include "browser/ReportExport.h"
#include "browser/ui/BrowserController.h"
#include "cells/EditValueCell.h"
#include "charts/ui/ReportsMenu.h"
#include "document/DocumentCommands.h"
#include "document/GEDCOMDocument.h"
#include "foundation/PlainFileName.h"
#include "app/ui/DocumentMenus.h"
#include "model/PlaceRecord.h"
#include "model/ReportRecord.h"
#include "places/PlaceEventsReport.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace {
// Fills the Reports menu of a record window, takes over two search items of the document's menus,
// and carries out the commands behind them. The export opens a panel and returns; the writing
// happens later, in a callback, so the record is looked up again there. A search prefers the
// user's text and falls back on the record. The report commands check first that the document has
// its reports object and that the record is of the right kind, and beep otherwise.
std::string local(const char* key) { return localized(key).toStdString(); }
}  // namespace

void BrowserController::addReportsMenu() {
    reportsMenu_ = menuBar()->addMenu(tr("Re&ports"));
    struct Item {
        const char* title;
        int tag;
        // A member pointer, so that one connect call in the loop wires each row of the table.
        void (BrowserController::*command)();
    };
    const Item items[] = {
        {"Ahnentafel Report...", kAhnentafelReportTag, &BrowserController::ahnentafelReport},
        {"All Relatives Report...", kAllRelativesReportTag, &BrowserController::allRelativesReport},
        {"Place Events Report", kPlaceEventsReportTag, &BrowserController::placeEventsReport},
    };
    for (const Item& item : items) {
        QAction* action = reportsMenu_->addAction(localized(item.title));
        action->setData(item.tag);
        connect(action, &QAction::triggered, this, item.command);
    }
    // Validated as the menu opens and not once here, since the selected record can differ from one
    // opening to the next.
    connect(reportsMenu_, &QMenu::aboutToShow, this, [this] { validateMenu(*reportsMenu_); });
    // The document's search items look at the focused field first.
    for (int tag : {int(kWebSearchTag), int(kMapSearchTag)}) {
        // Both the menus object and its action for a tag can be missing; there is then no item to
        // take over.
        QAction* item = documentMenus_ ? documentMenus_->action(tag) : nullptr;
        if (!item) continue;
        // Must come before the new connection: with the document menus' own handler still
        // attached, one click would run both.
        disconnect(item, &QAction::triggered, documentMenus_, nullptr);
        connect(item, &QAction::triggered, this, [this, tag] { tryGoogleSearch(tag); });
    }
}

// ---- exporting a stored report

void BrowserController::exportReportAsHTML() {
    auto report = std::dynamic_pointer_cast<ReportRecord>(record_);
    if (!report) {
        beep();
        return;
    }
    // The cast above gives null for an empty window as well as for another kind of record, so from
    // here on there is a report.
    const ReportExport::SavePanel panel = ReportExport::savePanelFor(*report);
    auto* dialog = new FilePanel(this, localized(panel.message.c_str()));
    dialog->setObjectName("ExportReportPanel");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const auto& type : panel.fileTypes) patterns << "*." + QString::fromStdString(type);
    dialog->setNameFilter(patterns.join(' '));
    // The first type serves as the default suffix and for the suggested name, so the list of types
    // must not be empty.
    dialog->setDefaultSuffix(QString::fromStdString(panel.fileTypes.front()));
    dialog->selectFile(QString::fromStdString(plainFileName(report->viewName(), panel.fileTypes.front(), "Report")));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The types are copied into the handler because panel is a local, gone by the time the user
    // picks a file.
    connect(dialog, &QFileDialog::fileSelected, this, [this, types = panel.fileTypes](const QString& file) {
        const std::string chosen = file.toStdString();
        const std::string typed = ReportExport::withFileType(chosen, types);
        // The question ran the event loop: the window may have gone with it.
        const QPointer<BrowserController> alive(this);
        // The order matters: alive is tested after the question returns, as testing it before
        // would miss a window closed meanwhile.
        if (!FilePanel::mayWriteInstead(chosen, typed) || !alive) return;
        exportReportHTMLDidEnd(typed);
    });
    // Returns at once. The dialog deletes itself when closed, so no pointer to it is kept.
    dialog->open();
}

void BrowserController::exportReportHTMLDidEnd(const std::string& file) {
    // Cast anew because record_ may have changed while the panel was open; a report that is gone
    // ends the export quietly.
    auto report = std::dynamic_pointer_cast<ReportRecord>(record_);
    if (!report || file.empty()) return;
    const auto result = ReportExport::exportReport(*report, file);
    // Success is silent. Of the failures, a failed write shows the detail carried in result.error,
    // a failed replacement shows fixed text, and missing content shows a headline alone.
    switch (result.outcome) {
    case ReportExport::Result::Written: return;
    case ReportExport::Result::ReplaceFailed:
        AppAlerts::criticalAlert(local(ReportExport::kReplaceFailed),
                                 local(ReportExport::kReplaceFailedInfo), this);
        return;
    case ReportExport::Result::NoContent:
        AppAlerts::criticalAlert(local(ReportExport::kNoContent), std::nullopt, this);
        return;
    case ReportExport::Result::WriteFailed:
        AppAlerts::criticalAlert(local(ReportExport::kWriteFailed), result.error, this);
        return;
    }
}

// ---- outside searches

void BrowserController::tryGoogleSearch(int tag) {
    // With true, a focused value field gives its whole text when no part is selected, so the
    // record is consulted only if that is empty too.
    std::string words = selectedText(true).value_or(std::string());
    if (words.empty())
        if (const auto record = selectedRecord()) {
            // A map search on a record with a first place uses that place; on one without, words
            // stays empty and the next line takes the general words, as for a web search.
            if (tag == kMapSearchTag) words = record->firstPlace().value_or(std::string());
            if (words.empty()) words = record->googleWords();
        }
    if (words.empty()) {
        beep();
        return;
    }
    AppController::launchGoogleSearch(words, tag);
}

// ---- reports on the record

namespace {

// The relatives report's options sheet opens over the record window; the
// index window's reports store and open what it makes.
void relativesReport(BrowserController& browser, int tag, const std::shared_ptr<GEDCOMRecord>& person) {
    ReportsMenu* reports = ReportsMenu::forDocument(browser.document());
    // The null test on person has to stand before isType, which is called through the pointer.
    if (!reports || !person || !person->isType("INDI") || !ReportsMenu::hasRelativesReport(tag)) {
        browser.beep();
        return;
    }
    reports->relativesReport(tag, person, browser);
}

}  // namespace

// Starts from record_, the window's own record, whereas the all relatives command takes the
// selected one.
void BrowserController::ahnentafelReport() { relativesReport(*this, ReportsMenu::AhnentafelTag, record_); }

void BrowserController::allRelativesReport() { relativesReport(*this, ReportsMenu::AllRelativesTag, selectedRecord()); }

void BrowserController::placeEventsReport() {
    ReportsMenu* reports = ReportsMenu::forDocument(doc_);
    auto place = std::dynamic_pointer_cast<PlaceRecord>(selectedRecord());
    if (!reports || !place) {
        beep();
        return;
    }
    auto report = std::make_shared<PlaceEventsReport>(doc_, *reports);
    // The place has to be set before beginReport, which is given no record of its own.
    report->setRecord(place);
    report->beginReport();
}

}  // namespace kl
