// Moving a browser between records: the Go menu, the toolbar, the history
// and its pop-up menus, the relationship commands with their picker, the
// previous/next steps, enabling and titling by tag, and help.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/AppController.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/AppToolbars.h"
#include "app/ui/PairToolbarItem.h"
#include "browser/BrowserToolbar.h"
#include "browser/ui/BrowserController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "app/ui/DocumentMenus.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "charts/ui/RelativesController.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

// One handler shared by all browser windows. It is empty until setHelpHandler fills it, and
// contextHelpTopic tests for that before calling it.
BrowserController::HelpHandler& helpHandler() {
    static BrowserController::HelpHandler handler;
    return handler;
}

QString localized(const std::string& key) {
    return QString::fromStdString(LibraryServices::current()->localString(key));
}

// The Go menu: title, tag and keys; a null title is a separator.
struct GoItem {
    // Also the key that addGoMenu looks up in the localized strings, so changing the text here
    // changes the lookup too.
    const char* title;
    int tag;
    QKeySequence keys;
};

// Built at the first call, then reused for each window's menu. Items given {} for keys get an
// empty sequence, which Qt treats as no shortcut.
const std::vector<GoItem>& goItems() {
    static const std::vector<GoItem> items{
        {"Back", kGoBackTag, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"Forward", kGoForwardTag, QKeySequence(Qt::ALT | Qt::Key_Right)},
        {nullptr, 0, {}},
        {"Previous Record", kPreviousRecordTag, QKeySequence(Qt::ALT | Qt::Key_Up)},
        {"Next Record", kNextRecordTag, QKeySequence(Qt::ALT | Qt::Key_Down)},
        {"Previous Record in Album", kAlbumPreviousTag, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up)},
        {"Next Record in Album", kAlbumNextTag, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down)},
        {nullptr, 0, {}},
        {"Father", kFatherTag, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {"Mother", kMotherTag, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)},
        {"Families", kFamiliesTag, {}},
        {"Spouses", kSpouseTag, {}},
        {"Children", kChildrenTag, {}},
        {"Siblings", kSiblingsTag, {}},
        {nullptr, 0, {}},
        {"Sources", kSourcesTag, {}},
        {"Places", kPlacesTag, {}},
        {"Multimedia", kMultimediaTag, {}},
        {"Records Citing This Record", kReferencedByTag, {}},
    };
    return items;
}

}  // namespace

// ---- the history

BrowserController::RecordPtr BrowserController::historyRecordWithID(const std::string& recordID) const {
    return doc_.gedcomModel().recordWithID(recordID);
}

std::optional<std::string> BrowserController::historyPaneID() const { return browserPaneID(); }

void BrowserController::changeRecordFromHistory(const RecordPtr& record, const std::optional<std::string>& paneID) {
    changeRecord(record, paneID.value_or(std::string()));
    validateToolbar();
}

// Runs just before a pop-up opens, with -1 for the back button and +1 for the forward button. The
// menu is cleared and refilled each time because the history moves between openings.
void BrowserController::fillHistoryMenu(int direction) {
    QMenu* menu = historyMenu(direction);
    menu->clear();
    // The action captures the entry's own history index by value, not its position in the menu, so
    // goToIndex gets the right entry in either direction.
    for (const auto& item : history().reachable(direction)) {
        QAction* action = menu->addAction(QString::fromStdString(item.record->viewName()));
        // Later: the choice rebuilds the pane under the closing menu.
        connect(action, &QAction::triggered, this, [this, index = item.index] { history().goToIndex(index); },
                Qt::QueuedConnection);
    }
}

// ---- menus and toolbar

void BrowserController::addGoMenu() {
    // Must run before setupToolBar, which adds to goMenu_ without a null test and whose view
    // factory hands backMenu_ and forwardMenu_ to the toolbar buttons.
    goMenu_ = menuBar()->addMenu(tr("&Go"));
    for (const GoItem& item : goItems()) {
        if (!item.title) {
            goMenu_->addSeparator();
            continue;
        }
        QAction* action = goMenu_->addAction(localized(item.title));
        action->setData(item.tag);
        action->setShortcut(item.keys);
        // Limits the keys to the window that holds the menu, so several open browsers can use the
        // same shortcuts without becoming ambiguous to Qt.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, tag = item.tag] { performNavigation(tag); });
    }
    // Enabling and titles are refreshed as the menu opens, from the state at that moment.
    connect(goMenu_, &QMenu::aboutToShow, this, &BrowserController::maintainMenus);
    // Both menus have the browser as parent, so Qt deletes them with it, whatever becomes of the
    // toolbar buttons that show them.
    backMenu_ = new QMenu(this);
    forwardMenu_ = new QMenu(this);
}

void BrowserController::setupToolBar() {
    toolbar_ = new IndexToolbarWidget(windows_.defaults(), this, BrowserToolbar::items());
    // Set before rebuild(), so the factory is already in place when the toolbar's items are built.
    toolbar_->setViewFactory([this](const ToolbarItemSpec& item) { return makeToolbarView(item); });
    toolbar_->rebuild();
    addToolBar(toolbar_);
    toolbar_->setHandler([this](const ToolbarItemSpec& item) { toolbarItemChosen(item); });
    // Toolbar items are enabled by their tags but keep their titles.
    toolbar_->setValidator([this](int tag) { return MenuAnswer{validateMenuTag(tag, nullptr), std::nullopt}; });
    // A pair item has two buttons with tags of their own, so it is validated separately once the
    // toolbar has done its other items. Either pair may be absent from the toolbar.
    connect(toolbar_, &IndexToolbarWidget::itemsValidated, this, [this] {
        if (auto* pair = backForwardItem()) pair->validate();
        if (auto* pair = prevNextItem()) pair->validate();
    });
    AppToolbars::setToolbarStyleForWindow(this, windows_.defaults());
    goMenu_->addSeparator();
    // This action carries no tag, so maintainMenus reads its data as 0.
    QAction* customize = goMenu_->addAction(tr("Customize Toolbar..."));
    customize->setObjectName("CustomizeToolbar");
    connect(customize, &QAction::triggered, this, [this] { toolbar_->runCustomizationPalette(); });
}

// Builds the two double-button items and returns null for the rest. Clicks on a pair go straight
// to performNavigation and do not pass through toolbarItemChosen.
QWidget* BrowserController::makeToolbarView(const ToolbarItemSpec& item) {
    PairToolbarItem* pair = nullptr;
    if (item.identifier == BrowserToolbar::kBackForward) {
        auto* backForward = new BackForwardToolbarItem;
        backForward->backButton()->setPopUpMenu(backMenu_);
        backForward->forwardButton()->setPopUpMenu(forwardMenu_);
        connect(backForward->backButton(), &DLDelayedPopUpButton::aboutToShowPopUp, this, [this] { fillHistoryMenu(-1); });
        connect(backForward->forwardButton(), &DLDelayedPopUpButton::aboutToShowPopUp, this,
                [this] { fillHistoryMenu(+1); });
        pair = backForward;
    } else if (item.identifier == BrowserToolbar::kPrevNext) {
        pair = new PrevNextToolbarItem;
    } else {
        return nullptr;
    }
    pair->setObjectName(QString::fromStdString(item.identifier));
    // A tag that gets no answer counts as disabled here, whereas maintainMenus leaves such a menu
    // item as it was.
    pair->setValidator([this](int tag) {
        auto answer = validateMenuTag(tag);
        return answer && answer->enabled;
    });
    connect(pair, &PairToolbarItem::buttonClicked, this, [this](int tag) { performNavigation(tag); });
    return pair;
}

// Searched for on each call, not stored. The result is null before the toolbar exists or while it
// holds no such item, so callers must test it.
BackForwardToolbarItem* BrowserController::backForwardItem() const {
    return toolbar_ ? toolbar_->findChild<BackForwardToolbarItem*>() : nullptr;
}

PrevNextToolbarItem* BrowserController::prevNextItem() const {
    return toolbar_ ? toolbar_->findChild<PrevNextToolbarItem*>() : nullptr;
}

// Tries the possible owners of an item in turn: fixed identifiers, the application, navigation,
// the tree commands, and last the document's menus. The order matters, since the first to take the
// item ends the search, and the final step beeps if the command is refused.
void BrowserController::toolbarItemChosen(const ToolbarItemSpec& item) {
    if (item.identifier == IndexToolbar::kPrint) {
        printForTheUser();
        return;
    }
    if (item.identifier == BrowserToolbar::kWindowHelp) {
        contextHelpTopic();
        return;
    }
    // The application's items (Derev Azeduze) go where the index window's go.
    if (item.target == ToolbarItemSpec::Target::Application) {
        if (!IndexWindow::runApplicationCommand(item.tag)) beep();
        return;
    }
    if (item.tag == 0) return;
    // True means the tag was recognised, not that the move succeeded. A step that finds no record
    // has already beeped, and stopping here keeps the later handlers from trying the same tag.
    if (performNavigation(item.tag)) return;
    if (item.tag == kAncestorsTag || item.tag == kDescendantsTag) {
        openAncestorsOrDescendants(item.tag);
        return;
    }
    if (!documentMenus_->performCommand(item.tag)) beep();
}

void BrowserController::openAncestorsOrDescendants(int tag) {
    // The trees are the document's windows, made as the index window makes
    // them, for this window's person (a family's husband, else its wife).
    auto* index = dynamic_cast<IndexController*>(windows_.indexController());
    // A missing index controller or a view of another kind leaves this null, and both cases end in
    // the same beep as a tree that cannot be opened.
    auto* indexWindow = index ? dynamic_cast<IndexWindow*>(index->view()) : nullptr;
    if (!indexWindow || !RelativesController::openTreeFor(*indexWindow, record_, tag)) beep();
}

void BrowserController::validateToolbar() {
    if (toolbar_) toolbar_->validateVisibleItems();
}

// Gathers what BrowserNavigation needs to judge a tag without knowing the window. The facts hold
// pointers to the live link lists and model, so they are meant for immediate use and should not be
// stored.
BrowserNavigation::Facts BrowserController::menuFacts() {
    BrowserNavigation::Facts facts;
    facts.record = record_;
    facts.lists = &linkLists();
    facts.model = &doc_.gedcomModel();
    facts.canGoBack = history().canGoBack();
    facts.canGoForward = history().canGoForward();
    // Left as a function so that the list lookup happens when a step is asked about, not each time
    // facts are gathered. It answers false with no record or with no list for the record's type.
    facts.canStepRecord = [this](int step) {
        if (!record_) return false;
        auto list = doc_.gedcomModel().recordsIndex().listForType(record_->recordType());
        return list && list->validateStepRecord(step, record_);
    };
    auto* index = dynamic_cast<IndexController*>(windows_.indexController());
    facts.displayingAlbum = index && index->isDisplayingAnAlbum();
    return facts;
}

std::optional<DocumentMenuAnswer> BrowserController::validateMenuTag(int tag) {
    return BrowserNavigation::validateMenuTag(tag, menuFacts());
}

void BrowserController::maintainMenus() {
    retitleMainMenu();
    if (goMenu_) {
        // Gathered once for the whole menu, so all its items are judged against the same state.
        // validateMenuTag gathers new facts at each call.
        const auto facts = menuFacts();
        for (QAction* action : goMenu_->actions()) {
            if (action->isSeparator()) continue;
            const auto answer = BrowserNavigation::validateMenuTag(action->data().toInt(), facts);
            // No answer means the tag is not judged here, so the item keeps its current state and
            // title.
            if (!answer) continue;
            action->setEnabled(answer->enabled);
            if (answer->title) action->setText(localized(*answer->title));
        }
    }
    validateToolbar();
}

// ---- commands

bool BrowserController::performNavigation(int tag) {
    // Returns false for a tag that is no navigation command, which lets toolbarItemChosen pass it
    // on.
    switch (tag) {
    case kGoBackTag: doGoBackCmd(); return true;
    case kGoForwardTag: doGoForwardCmd(); return true;
    case kPreviousRecordTag:
    // The step is the tag's distance from 3105: a tag of 3104 gives -1 and 3106 gives +1. The
    // album tags below work the same way around 3112, so these numbers must change together with
    // the tags.
    case kNextRecordTag: doMoveRecord(tag - 3105); return true;
    case kAlbumPreviousTag:
    case kAlbumNextTag: doMoveRecordInAlbum(tag - 3112); return true;
    default: break;
    }
    if (!BrowserNavigation::linkCommand(tag)) return false;
    doLinkCommand(tag);
    return true;
}

// Follows linkedBrowser_ upwards until a browser has no parent handle. A window without a parent
// is its own main browser.
BrowserController* BrowserController::mainBrowser() {
    BrowserController* main = this;
    while (auto* parent = dynamic_cast<Handle*>(main->linkedBrowser_)) main = parent->controller();
    return main;
}

// The candidates, message and options come from this window's record, but the main browser runs
// the picker and shows the choice. A command given in a child window thus moves the window it
// hangs from.
void BrowserController::doLinkCommand(int tag) {
    const auto* command = BrowserNavigation::linkCommand(tag);
    if (!command || !record_) return;
    BrowserController* main = mainBrowser();
    std::vector<std::string> ids;
    // command->list is a pointer to member that selects one of the vectors in linkLists(). A
    // command without one has its IDs collected by crossRefsOnTheFly() at the time of the call.
    if (command->list) {
        ids = linkLists().*(command->list);
    } else {
        ids = record_->crossRefsOnTheFly();
        // This case beeps by itself. An empty vector from linkLists() goes on to
        // selectRecordFromArray, which settles the outcome.
        if (ids.empty()) {
            beep();
            return;
        }
    }
    PickerAnswer action = [main](const RecordPtr& record, const Dictionary& info) { main->changeRecordInfo(record, info); };
    // A multimedia choice can also mean setting the portrait, so it needs the handler that reads
    // the info dictionary.
    if (tag == kMultimediaTag)
        action = [main](const RecordPtr& record, const Dictionary& info) { main->changeOBJERecord(record, info); };
    main->selectRecordFromArray(ids, std::move(action), BrowserNavigation::message(command->message, *record_),
                                BrowserNavigation::optionsFor(*command, *record_));
}

void BrowserController::doMoveRecord(int step) {
    if (!record_) return;
    auto list = doc_.gedcomModel().recordsIndex().listForType(record_->recordType());
    // moveRecord gives null when there is no record to step to, and the pane then stays where it
    // is. The empty string means no particular pane is asked for.
    if (auto record = BrowserNavigation::moveRecord(list.get(), step, record_)) changeRecord(record, std::string());
    else beep();
    validateToolbar();
}

void BrowserController::doMoveRecordInAlbum(int step) {
    auto* index = dynamic_cast<IndexController*>(windows_.indexController());
    // The conditional yields a temporary smart pointer, and binding it to a const reference keeps
    // it alive to the end of the function, so list.get() stays valid below.
    const auto& list = index ? index->currentList() : nullptr;
    if (auto record = BrowserNavigation::moveRecordInAlbum(list.get(), step, record_,
                                                           index ? index->selectedRecord() : nullptr))
        changeRecord(record, std::string());
    else beep();
    validateToolbar();
}

// ---- choosing a record

SelectRecordController* BrowserController::getRecordPicker() {
    // Created on first use and then kept for this window. The merge view's runRecordPicker shares
    // it with the link commands.
    if (!picker_) {
        // The document's index window keeps the styles every picker shows.
        auto* index = dynamic_cast<IndexController*>(windows_.indexController());
        picker_ = new SelectRecordController(this, index ? &index->styleLibrary() : nullptr);
    }
    return picker_;
}

// Ends in one of three ways: an alert, the action run at once, or a picker that is handed the
// action. On a refused edit or a failure the action is not called at all.
void BrowserController::selectRecordFromArray(const std::vector<std::string>& ids, PickerAnswer action,
                                              const std::optional<std::string>& message,
                                              const std::optional<Dictionary>& options) {
    // Comes before the selection because either way of choosing may replace the record in the pane
    // while a cell is still being edited.
    if (endActiveCell(0) == EditRefused) return;
    auto selection = BrowserNavigation::selectRecordFromArray(ids, message, options, doc_.gedcomModel());
    switch (selection.kind) {
    case BrowserNavigation::Selection::Failed: selectionFailed(selection.failure); return;
    // The empty dictionary has no "RecordActionClick", so a multimedia record chosen this way is
    // opened by changeOBJERecord and not made the portrait.
    case BrowserNavigation::Selection::Direct: action(selection.record, Dictionary{}); return;
    case BrowserNavigation::Selection::Sheet:
        getRecordPicker()->selectRecordFrom(selection.list, selection.options, this, std::move(action));
        return;
    }
}

void BrowserController::selectionFailed(const std::string& message) {
    AppAlerts::criticalAlert(localized(message).toStdString(), std::nullopt, this);
}

void BrowserController::changeRecordInfo(const RecordPtr& record, const Dictionary&) {
    // A null record leaves the pane alone, though the toolbar is still validated.
    if (record) changeRecord(record, std::string());
    validateToolbar();
}

// Handles three answers: a record without a "YES" click is opened, a record with one becomes the
// portrait, and a null record clears the portrait.
void BrowserController::changeOBJERecord(const RecordPtr& record, const Dictionary& info) {
    const Value* click = info.get("RecordActionClick");
    if (record && !(click && click->toString() == "YES")) {
        changeRecordInfo(record, info);
        return;
    }
    // The open edit ends before the undo group begins, which keeps it apart from the portrait
    // change.
    if (!record_ || endActiveCell(0) == EditRefused) return;
    UndoManager& undo = doc_.undo();
    // The group makes all that setPortraitOBJE changes a single undo step. It is closed on both
    // outcomes, and is named only if something changed.
    undo.beginUndoGrouping();
    const bool changed = record_->setPortraitOBJE(record);
    if (changed) undo.setActionName(record ? "Change Portrait" : "Set No Portrait");
    undo.endUndoGrouping();
    // Clearing a portrait that changes nothing passes silently; the alert is for a chosen record
    // that was refused.
    if (record && !changed)
        AppAlerts::criticalAlert(localized("The selected multimedia object could not be set as the portrait.").toStdString(),
                                 localized("You can only set multimedia objects at the main record level to be a portrait.")
                                     .toStdString(),
                                 this);
}

// ---- help

void BrowserController::setHelpHandler(HelpHandler handler) { helpHandler() = std::move(handler); }

void BrowserController::contextHelpTopic() {
    // The topic is taken from the main browser's record, so help asked for in a child window is
    // about the record that window hangs from.
    BrowserController* main = mainBrowser();
    const auto topic = BrowserNavigation::contextHelpTopic(main->record_.get(), &doc_.gedcomModel());
    if (!topic) return;
    // A handler that has been set replaces the application's own help display and gets the same
    // topic and prefix.
    if (helpHandler()) helpHandler()(*topic, "index_");
    else AppController::showAnchor(*topic, "index_", windows_.defaults());
}

}  // namespace kl
