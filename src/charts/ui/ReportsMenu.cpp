/*
 * Adds a Reports menu to index windows and turns its items into calls on ReportCommands.
 * addToIndexWindows wraps the controller's window factory, so the menu is attached as each index
 * window is made. A chosen item reaches perform with its tag; it then either starts a command
 * directly or opens an options sheet, whose end callback hands the options to commands_. In the
 * other direction commands_ knows this object as its ReportHost and comes back to it for the
 * selection, progress, alerts and finished reports.
 */
#include "charts/ui/ReportsMenu.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/ProgressController.h"
#include "charts/AhnentafelReport.h"
#include "charts/AllRelativesReport.h"
#include "charts/FamilyTreeReport.h"
#include "charts/GenRelativesReport.h"
#include "charts/ReportController.h"
#include "charts/ui/ReportSheets.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/ui/IndexWindow.h"
#include "model/LibraryServices.h"
#include "model/ReportRecord.h"

namespace kl {

namespace {
std::string local(const char* key) { return LibraryServices::current()->localString(key); }

// The format's language table may explain the generations of the all
// relatives report; a format without that entry gets the English text,
// never the key itself.
std::string cousinDepthMessage() {
    constexpr const char* key = "cousin depth message";
    const std::string text = local(key);
    if (!text.empty() && text != key) return text;
    return "Generations count both ways: the report climbs that many generations above the individual and "
           "descends as many from each family it reaches, so 3 generations reach second cousins.";
}

// Every tag but the first two maps to the family tree kind, even one that is no relatives report,
// so callers must pass relatives tags only.
const char* kindOfTag(int tag) {
    switch (tag) {
    case ReportsMenu::AhnentafelTag: return RelativesReportRegistry::kAhnentafel;
    case ReportsMenu::AllRelativesTag: return RelativesReportRegistry::kAllRelatives;
    default: return RelativesReportRegistry::kFamilyTree;
    }
}
}  // namespace

void ReportsMenu::registerRelativesReports() {
    AhnentafelReport::registerReport();
    AllRelativesReport::registerReport();
    FamilyTreeReport::registerReport();
}

bool ReportsMenu::hasRelativesReport(int tag) { return static_cast<bool>(RelativesReportRegistry::maker(kindOfTag(tag))); }

// The poll hook has to be in place before runModalProgress starts. A task that is not a
// ReportController gets no hook and keeps the mode its panel already has.
void ReportProgressUI::runProgress(KLProgress& task, const std::string& title, const std::string& label,
                                   double interval) {
    auto panel = ProgressController::panelFor(task, title, label, window());
    // The panel starts spinning when it shows; each poll sets the report's mode.
    if (auto* report = dynamic_cast<ReportController*>(&task))
        panel->setPollHook([indeterminate = report->isIndeterminate()](ProgressController& shown) {
            if (shown.isIndeterminate() != indeterminate) shown.setIndeterminate(indeterminate);
        });
    panel->runModalProgress(interval);
    panel->close();
    ProgressController::waitWhileRunning(task);
}

void ReportsMenu::addToIndexWindows(DocController& controller) {
    // Must come before windows are made: the menu constructor calls validateMenu, which enables
    // the relatives items only if their makers are registered.
    registerRelativesReports();
    IndexWindow::setValidateStarter([](IndexWindow& window) {
        if (ReportsMenu* reports = of(window)) reports->validateGEDCOMData();
    });
    // The earlier factory is captured and called first, and only its IndexWindows get a menu. Call
    // this once per controller: a second call would wrap the wrapper and add two menus to each
    // window.
    DocController::WindowFactory made = controller.windowFactory();
    if (!made) return;
    controller.setWindowFactory([made](GEDCOMDocument& document, DocController& documents) {
        std::unique_ptr<QMainWindow> window = made(document, documents);
        if (auto* index = dynamic_cast<IndexWindow*>(window.get())) addReportsMenu(*index);
        return window;
    });
}

ReportsMenu* ReportsMenu::addReportsMenu(IndexWindow& window) { return new ReportsMenu(window); }

ReportsMenu* ReportsMenu::of(IndexWindow& window) {
    return window.findChild<ReportsMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

// Matches the document by address, not by content. The first index window showing it decides, so
// the answer is null if that window has no menu.
ReportsMenu* ReportsMenu::forDocument(const GEDCOMDocument& document) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* index = qobject_cast<IndexWindow*>(widget); index && &index->document() == &document)
            return of(*index);
    return nullptr;
}

// commands_ receives *this as its host while the object is still being built: menu_ and actions_
// are initialized after it, and the items are added only in the body.
ReportsMenu::ReportsMenu(IndexWindow& window)
    : QObject(&window), window_(window), ui_(&window), commands_(window.document(), *this) {
    menu_ = window.menuBar()->addMenu(tr("Re&ports"));
    struct Item {
        const char* title;
        int tag;
    };
    // A null title stands for a separator. FamilyTreeTag has no entry, so action() answers null
    // for it; that report is started through the relativesReport overload that takes a subject.
    const Item items[] = {
        {"Validate GEDCOM...", ValidateTag},     {"Check Dates...", CheckDatesTag},
        {"Multimedia Summary", MultimediaTag},   {"File Information", FileInformationTag},
        {"Validate HTML Links", HTMLLinksTag},   {nullptr, 0},
        {"Ahnentafel Report...", AhnentafelTag}, {"All Relatives Report...", AllRelativesTag},
    };
    for (const Item& item : items) {
        if (!item.title) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(tr(item.title));
        action->setData(item.tag);
        connect(action, &QAction::triggered, this, [this, tag = item.tag] { perform(tag); });
        actions_.push_back(action);
    }
    connect(menu_, &QMenu::aboutToShow, this, &ReportsMenu::validateMenu);
    validateMenu();
}

QAction* ReportsMenu::action(int tag) const {
    for (QAction* action : actions_)
        if (action->data().toInt() == tag) return action;
    return nullptr;
}

KLSheet* ReportsMenu::openSheet() const { return qobject_cast<KLSheet*>(sheet_); }

// Runs at construction and again each time the menu is about to show, so the items follow the
// current selection. Both tags must stay in the constructor's table, since the result of action()
// is used without a null test.
void ReportsMenu::validateMenu() {
    const bool hasSubject = window_.controller().selectedRecord() != nullptr;
    action(AhnentafelTag)
        ->setEnabled(hasSubject && RelativesReportRegistry::maker(RelativesReportRegistry::kAhnentafel));
    action(AllRelativesTag)
        ->setEnabled(hasSubject && RelativesReportRegistry::maker(RelativesReportRegistry::kAllRelatives));
}

void ReportsMenu::perform(int tag) {
    switch (tag) {
        case ValidateTag:
            validateGEDCOMData();
            break;
        case CheckDatesTag:
            checkFileDates();
            break;
        case MultimediaTag:
            commands_.multimediaReport();
            break;
        case FileInformationTag:
            commands_.fileInformationReport();
            break;
        case HTMLLinksTag:
            commands_.htmlLinksReport();
            break;
        case AhnentafelTag:
        case AllRelativesTag:
            relativesReport(tag);
            break;
        default:
            break;
    }
}

void ReportsMenu::validateGEDCOMData() {
    auto* sheet = new ValidateOptions(window_.document(), &window_);
    sheet_ = sheet;
    // The menu is held by a QPointer, so if it is gone when the sheet ends, the options are
    // dropped. The sheet is released with deleteLater because it is still in use during this call.
    // The options are passed on as they come, without a test for a null Value.
    sheet->startSheet(&window_, [self = QPointer<ReportsMenu>(this)](KLSheet& ended, const Value& options) {
        ended.deleteLater();
        if (self) self->commands_.validateRecords(options);
    });
}

void ReportsMenu::checkFileDates() {
    auto* sheet = new CheckDatesOptions(window_.document(), &window_);
    sheet_ = sheet;
    sheet->startSheet(&window_, [self = QPointer<ReportsMenu>(this)](KLSheet& ended, const Value& options) {
        ended.deleteLater();
        if (self) self->commands_.checkFileDates(options);
    });
}

void ReportsMenu::relativesReport(int tag) {
    if (const auto subject = window_.controller().selectedRecord()) relativesReport(tag, subject, window_);
}

// Does nothing without a subject or a registered maker, and checks both before a sheet is made.
// The sheet belongs to `window`, which need not be the index window, so it can outlive this menu;
// the callback therefore tests self. `descendants` matters only in the default case, where it
// picks the title.
void ReportsMenu::relativesReport(int tag, std::shared_ptr<Object> subject, QWidget& window, bool descendants) {
    if (!subject || !hasRelativesReport(tag)) return;
    auto* sheet = new RelativesReportOptions("RelativesOptionsDialog", subject, &window);
    switch (tag) {
    case AhnentafelTag: sheet->setReportTitle("Ahnentafel Ancestors Report Options"); break;
    case AllRelativesTag:
        sheet->setReportTitle("All Relatives Report Options");
        sheet->setMiniMessage(cousinDepthMessage());
        break;
    default:
        sheet->setReportTitle(descendants ? "Descendants Family Tree Report Options"
                                          : "Ancestors Family Tree Report Options");
        sheet->setMiniMessage(local("But, limited to individuals currently displayed in this tree."));
        break;
    }
    sheet_ = sheet;
    sheet->startSheet(&window, [self = QPointer<ReportsMenu>(this), tag](KLSheet& ended, const Value& options) {
        ended.deleteLater();
        if (self) self->commands_.relativesReport(kindOfTag(tag), options);
    });
}

// ---- ReportHost

std::string ReportsMenu::displayName() {
    QString name = window_.windowTitle();
    // Qt keeps the placeholder for its modified mark in the title text, so "Tree.ged[*]" becomes
    // "Tree.ged".
    name.remove("[*]");
    return name.trimmed().toStdString();
}

std::vector<ReportHost::RecordPtr> ReportsMenu::selectedRecords() { return window_.controller().selectedRecords(); }

// Both texts are used as keys for localString, so callers pass them untranslated.
void ReportsMenu::alert(const std::string& message, const std::string& information) {
    AppAlerts::criticalAlert(local(message.c_str()), local(information.c_str()), &window_);
}

void ReportsMenu::addOpenReport(const std::string& body, const std::string& title) {
    if (auto record = ReportCommands::addReport(window_.document().gedcomModel(), body, local(title.c_str())))
        window_.documentWindows().openRecordBrowser(record);
}

}  // namespace kl
