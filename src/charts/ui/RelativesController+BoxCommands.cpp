// The chart boxes' open and edit commands in a relatives window.
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "app/ui/AppAlerts.h"
#include "app/ui/Localized.h"
#include "charts/ui/RelationshipPanel.h"
#include "charts/ui/RelativesController.h"
#include "charts/ui/TreeChartView.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsListForPanel.h"
#include "app/ui/DocumentMenus.h"
#include "index/DocumentWindows.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/SelectRecordController.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {

void RelativesController::addBoxCommands(QMenu& menu, TreeItem& item) {
    // The box's records are kept when the menu is built; boxCommand gets only a tag and reads them
    // from here.
    boxRecords_ = BoxRecords::of(item);
    // The box entries go above what the menu already holds. In an empty menu this is null, and Qt
    // then appends instead.
    QAction* first = menu.actions().value(0);
    for (const BoxMenuItem& entry : ChartBoxCommands::menuItems(boxRecords_)) {
        // An entry with no title stands for a separator.
        if (entry.title.empty()) {
            menu.insertSeparator(first);
            continue;
        }
        auto* action = new QAction(localized(entry.title.c_str()), &menu);
        action->setData(entry.tag);
        // A negative tag marks a line that is shown but cannot be chosen; boxCommand refuses such
        // tags as well.
        action->setEnabled(entry.tag >= 0);
        menu.insertAction(first, action);
    }
}

namespace {

// True when the box's person (or family) went while the command's picker
// or sheet was up, told to the user over the window.
bool toldGone(const BoxRecords& box, GEDCOMModel& model, QWidget* window) {
    // The database is asked at the moment of the answer, since the box holds the records as they
    // were when its menu was built.
    const auto gone = ChartBoxCommands::goneRecord(box, model);
    if (!gone) return false;
    QApplication::beep();
    AppAlerts::criticalAlert(*goneText(&model, *gone), std::string("Nothing was changed."), window);
    return true;
}

// Gives the first index window showing this very document, compared by address, or null when none
// is open.
IndexWindow* indexWindowOf(GEDCOMDocument& document) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* index = qobject_cast<IndexWindow*>(widget); index && &index->document() == &document) return index;
    return nullptr;
}

}  // namespace

bool RelativesController::boxCommand(int tag) {
    // False tells the caller that the tag is no box command.
    if (tag < 0 || tag > ChartBoxCommands::NewFamilyWithNewSpouses) return false;
    // A copy, because boxRecords_ is replaced when another box's menu is built while a picker or
    // sheet of this command is still up.
    const BoxRecords box = boxRecords_;
    GEDCOMModel& model = doc_.gedcomModel();
    const auto open = [this](std::shared_ptr<GEDCOMRecord> record) {
        if (!record) return beep();
        // Opened from the event loop, after the menu has finished; with this as context, the call
        // is dropped if the window goes first.
        QTimer::singleShot(0, this, [this, record] { windows_.openRecordBrowser(record); });
    };
    switch (tag) {
    case ChartBoxCommands::OpenFamily: open(box.family); return true;
    case ChartBoxCommands::OpenIndividual:
        // A selected box goes through openChartItem, so a repeated person leads to that person's
        // first box instead of a record window.
        if (TreeItem* item = chart_ ? chart_->selectedCell() : nullptr)
            openChartItem(*item, false);
        else
            open(box.person);
        return true;
    case ChartBoxCommands::OpenParentsFamily: open(box.person ? box.person->parentsFAM() : nullptr); return true;
    case ChartBoxCommands::ViewRelationship: {
        IndexWindow* index = indexWindowOf(doc_);
        // findRelationship returns false for a box without a person, which gives the same beep as
        // a missing index window.
        if (!index || !RelationshipPanel::findRelationship(*index, box.person)) beep();
        return true;
    }
    case ChartBoxCommands::NewFamilyWithNewSpouses: {
        if (!box.person) return true;
        // The sheet answers later, so the window is held by a guarded pointer and the box by
        // value.
        QPointer<RelativesController> window(this);
        documentMenus_->showNewFamilySheet([window, box](int code, const Array& settings) {
            // Code 1 is the accepting answer. The order matters: the window must exist before its
            // document is asked about the box.
            if (!window || code != 1 || toldGone(box, window->doc_.gedcomModel(), window)) return;
            if (!ChartBoxCommands::newFamilyWithNewSpouses(box, window->doc_.gedcomModel(), settings)) {
                window->beep();
                AppAlerts::criticalAlert(ChartBoxCommands::kNoNewAncestor, "", window);
            }
        });
        return true;
    }
    default: break;
    }
    // Commands that need no further choice end here; the rest ask for a record below.
    if (ChartBoxCommands::perform(tag, box, model)) return true;
    auto ask = ChartBoxCommands::selection(tag, box, model);
    // No selection to offer means there is nothing to ask, and the command still counts as
    // handled.
    if (!ask) return true;
    // Individuals are listed unless the options name another record type.
    auto list = RecordsListForPanel::listWithType(ask->options.get("recordType") ? ask->options.get("recordType")->toString()
                                                                                 : std::string("INDI"),
                                                  &model);
    for (const auto& record : ask->candidates) list->addRecord(record);
    // The picker is made at first use, then kept as a child of the window for later commands.
    if (!boxPicker_) boxPicker_ = new SelectRecordController(this, styles_.get());
    QPointer<RelativesController> window(this);
    boxPicker_->selectRecordFrom(list, ask->options, this,
                                 [window, tag, box](const std::shared_ptr<GEDCOMRecord>& chosen, const Dictionary& info) {
                                     if (!window || toldGone(box, window->doc_.gedcomModel(), window)) return;
                                     // The family's refusal, in the record window's words.
                                     if (const auto refusal = ChartBoxCommands::finishSelection(
                                             tag, box, window->doc_.gedcomModel(), chosen, info))
                                         AppAlerts::criticalAlert(*refusal, std::nullopt, window);
                                 });
    return true;
}

}  // namespace kl
