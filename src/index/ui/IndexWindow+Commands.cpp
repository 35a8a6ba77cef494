// The index window's record and album commands on screen: the Edit menu
// with Undo, Redo and Delete Record, the Records menu (Search and the
// pickers of linked records and the merge commands), the albums menu's Remove from Album and Send
// Selected to Album, File > Export > Index Data and GEDCOM File, and the alerts and the
// record picker the commands show on the window.
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSaveFile>
#include <QTableView>

#include <algorithm>

#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/EditMenu.h"
#include "app/ui/ExportOptionsDialog.h"
#include "app/ui/Localized.h"
#include "document/AlbumChoice.h"
#include "document/DocumentCommands.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordIdsDrag.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "app/ui/DocumentMenus.h"
#include "index/DocumentWindows.h"
#include "index/AlbumsMenu.h"
#include "index/IndexController.h"
#include "index/ui/IndexPrintView.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/MergeOptions.h"
#include "index/ui/SearchPanel.h"
#include "index/ui/SelectRecordController.h"
#include "model/LibraryServices.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace {

using Tag = IndexMenuValidation::Tag;

}  // namespace

// The tag is kept twice: as the action's data, where validateAction reads it when a menu opens,
// and in the slot, which hands it to performCommand. Both must carry the same number, or an item
// would be enabled by one command's rule and run another.
QAction* IndexWindow::addCommandItem(QMenu* menu, const QString& title, int tag) {
    QAction* action = menu->addAction(title);
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag] { performCommand(tag); });
    commandActions_.push_back(action);
    return action;
}

// Runs from buildMenus while the bar holds View, Trees and Albums. `albums` is both a menu to
// extend and the anchor: Records is inserted before it. What belongs under File is left to
// addExportToFileMenu, which runs in a later turn of the event loop.
void IndexWindow::buildRecordCommandMenus(QMenu* albums) {
    auto validateOnShow = [this](QMenu* menu) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            // Separators, submenus and items without data are passed over. An item without data
            // would be asked about as tag 0, since that is what toInt gives for an empty variant,
            // so Search and Merge Duplicate UUIDs keep the state they were made with.
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && !action->menu() && action->data().isValid()) validateAction(action, true);
        });
    };
    // Edit comes right after File, which the document controller puts first.
    QMenu* edit = EditMenu::addEditMenu(*this, doc_.undo());
    addCommandItem(edit, tr("Delete Record"), Tag::DeleteRecords);
    validateOnShow(edit);
    const QList<QAction*> bar = menuBar()->actions();
    // Edit may have been added behind View, Trees and Albums, so it is taken out and put before
    // whatever is first. File is not expected on the bar yet; when it comes it goes in front of
    // Edit in its turn.
    if (!bar.isEmpty() && bar.front() != edit->menuAction()) {
        menuBar()->removeAction(edit->menuAction());
        menuBar()->insertMenu(bar.front(), edit);
    }

    auto* records = new QMenu(tr("&Records"), this);
    records->addAction(tr("Search…"), QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { showSearchPanel(); });
    records->addSeparator();
    addCommandItem(records, tr("Sources..."), Tag::Sources);
    addCommandItem(records, tr("Places..."), Tag::Places);
    addCommandItem(records, tr("Multimedia..."), Tag::Multimedia);
    addCommandItem(records, tr("Referenced By..."), Tag::ReferencedBy);
    records->addSeparator();
    addCommandItem(records, tr("Merge Two Records..."), Tag::MergeTwoRecords);
    // This item has no tag: it goes straight to the controller, past performCommand and past the
    // validation above.
    records->addAction(tr("Merge Duplicate UUIDs..."), this, [this] { controller().mergeDuplicateUUIDs(); });
    validateOnShow(records);
    menuBar()->insertMenu(albums->menuAction(), records);

    // This window is the key window whenever its menus are used.
    DocumentMenus::Window hooks;
    // The hooks ask the controller when they are called, not now, so the document's menus follow
    // the selection as it changes. They hold a bare `this` and must not be called once the window
    // is gone.
    hooks.keyRecord = [this] { return controller().selectedRecord(); };
    hooks.keyRecords = [this] { return controller().selectedRecords(); };
    hooks.select = [this](const DocumentMenus::RecordPtr& record) { controller().selectAnyRecord(record); };
    // The browser opens first and stays open whatever comes of the link. With linkFile set, a
    // false answer from linkNewMMRecord is told by a beep and nothing else.
    hooks.open = [this](const DocumentMenus::RecordPtr& record, bool linkFile) {
        windows_->openRecordBrowser(record);
        if (linkFile && !windows_->linkNewMMRecord(record)) beep();
    };
    hooks.beep = [this] { beep(); };
    // The result is asked again in two places: validateMenuTag puts a tag to it before the
    // controller, and performRecordCommand before the album tags.
    documentMenus_ = DocumentMenus::addDocumentMenus(*this, doc_, defaults_, edit, records, std::move(hooks));

    albums->addSeparator();
    addCommandItem(albums, tr("Remove from Album"), Tag::RemoveFromAlbum);
    QMenu* send = albums->addMenu(tr("Send Selected to Album"));
    // The submenu is emptied and filled each time it is about to open. Its items carry album tags
    // made from the index as it is at that moment, so an album added, renamed or deleted since the
    // last opening cannot leave a stale entry behind.
    connect(send, &QMenu::aboutToShow, this, [this, send] {
        send->clear();
        QAction* made = send->addAction(tr("New Album"));
        made->setData(AlbumsMenu::kNewAlbumTag);
        send->addSeparator();
        for (const auto& item : AlbumsMenu::loadAlbumsMenu({}, 0, doc_.gedcomModel().recordsIndex()))
            send->addAction(QString::fromStdString(item.title))->setData(item.tag);
        // Without a selected row there is nothing to send, so the whole submenu is greyed, New
        // Album included.
        const bool any = !controller().selectedRows().empty();
        for (QAction* action : send->actions()) action->setEnabled(any);
    });
    // Connected to the menu and not to its actions, because the actions are thrown away at the
    // next opening. A tag that is neither the new-album tag nor in the album range is ignored.
    connect(send, &QMenu::triggered, this, [this](QAction* action) {
        const int tag = action->data().toInt();
        if (tag == AlbumsMenu::kNewAlbumTag || tag >= AlbumsMenu::kFirstAlbumTag) controller().populateAlbum(tag);
    });

    // The document controller adds the File menu once the window is made.
    QMetaObject::invokeMethod(this, &IndexWindow::addExportToFileMenu, Qt::QueuedConnection);
}

// Queued by buildRecordCommandMenus so that the window's File menu can be there first. The new
// items land in the order Merge, Export, Page Setup, Print, followed by a separator and Quit when
// the menu has a Quit item.
void IndexWindow::addExportToFileMenu() {
    QMenu* file = nullptr;
    // File is recognised by its translated title, mnemonic included. If the title used by whoever
    // adds the menu changes, this finds nothing and a second File menu is made below.
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->menu()->title() == tr("&File")) file = action->menu();
    if (!file) {
        file = new QMenu(tr("&File"), this);
        const QList<QAction*> bar = menuBar()->actions();
        menuBar()->insertMenu(bar.isEmpty() ? nullptr : bar.front(), file);
    }
    auto* exportMenu = new QMenu(tr("Export"), file);
    addCommandItem(exportMenu, tr("Index Data..."), Tag::IndexData);
    QAction* gedcom = exportMenu->addAction(tr("GEDCOM File..."));
    gedcom->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(gedcom, &QAction::triggered, this, [this] { exportGEDCOMData(doc_, defaults_, this); });
    const QList<QAction*> items = file->actions();
    // Before Quit, when the menu has it.
    QAction* before = nullptr;
    // When no action has the quit role `before` stays null, and Qt then appends each inserted item
    // at the end of the menu instead.
    for (QAction* action : items)
        if (action->menuRole() == QAction::QuitRole) before = action;
    QAction* merge = new QAction(tr("Merge..."), file);
    merge->setData(kMergeTwoFilesTag);
    connect(merge, &QAction::triggered, this, [this] { performCommand(kMergeTwoFilesTag); });
    commandActions_.push_back(merge);
    file->insertAction(before, merge);
    // Merge is validated by itself because the rest of this menu is not filled from here. Passing
    // false keeps its title even when the answer brings another one.
    connect(file, &QMenu::aboutToShow, this, [this, merge] { validateAction(merge, false); });
    file->insertMenu(before, exportMenu);
    QAction* pageSetup = new QAction(tr("Page Setup..."), file);
    pageSetup->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(pageSetup, &QAction::triggered, this, [this] {
        if (documentMenus_) documentMenus_->runPageLayout(0);
    });
    file->insertAction(before, pageSetup);
    QAction* print = new QAction(tr("Print..."), file);
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, [this] { printWithDialog(true); });
    file->insertAction(before, print);
    // The separator sets Quit apart from the new items; without Quit it would be left dangling at
    // the end of the menu.
    if (before) file->insertSeparator(before);
}

// The second stage of performCommand, for the tags its own switch does not know. True means that
// the tag was recognised, not that the command changed anything: the controller's commands report
// nothing back here.
bool IndexWindow::performRecordCommand(int tag) {
    switch (tag) {
    case Tag::DeleteRecords: controller().deleteRecordCmd(); return true;
    case Tag::RemoveFromAlbum: controller().remove(); return true;
    case Tag::Sources: controller().doSourcesCmd(); return true;
    case Tag::Places: controller().doPlacesCmd(); return true;
    case Tag::Multimedia: controller().doMultimediaCmd(); return true;
    case Tag::ReferencedBy: controller().doReferencedByCmd(); return true;
    case Tag::MergeTwoRecords: controller().mergeTwoRecords(); return true;
    case Tag::IndexData: exportWindowData(); return true;
    case kMergeTwoFilesTag: mergeTwoFiles(); return true;
    default:
        // The document's menus are asked before the album test, because that test has no upper
        // bound: a document tag above kFirstAlbumTag would otherwise be taken for an album and the
        // selection put into it.
        if (documentMenus_ && documentMenus_->performCommand(tag)) return true;
        if (tag == AlbumsMenu::kNewAlbumTag || tag >= AlbumsMenu::kFirstAlbumTag) {
            controller().populateAlbum(tag);
            return true;
        }
        return false;
    }
}

// Returns while the sheet is still open; the choice arrives later in the callback. The answer is
// read from the sheet before it is given up, and deleteLater is used because the sheet is still in
// the middle of its own call.
MergeOptions* IndexWindow::mergeTwoFiles() {
    auto* sheet = MergeOptions::initForDoc(doc_, this);
    sheet->startSheet(this, [this](KLSheet& done, const Value& code) {
        const auto answer = static_cast<MergeOptions&>(done).answer(static_cast<int>(code.toInteger(KLSheet::CancelCode)));
        done.deleteLater();
        mergeRecords(answer, {});
    });
    return sheet;
}

// No answer means that there is nothing to merge: `ended` hears false at once and the document is
// not touched. Otherwise `ended` passes to the document, so it must not be called from here as
// well.
void IndexWindow::mergeRecords(const std::optional<MergeAnswer>& answer, std::function<void(bool)> ended) {
    if (!answer) {
        if (ended) ended(false);
        return;
    }
    doc_.mergeRecords(answer, mergeWindows(answer->sourceDoc.get()), std::move(ended));
}

// Collects what a merge needs from the windows. Both are held by QPointer, so the callbacks may
// run after a window has closed: a new album then comes back as null, and switching the view
// updates passes that window by. A null source, or one without an index window, leaves `other`
// empty.
MergeWindows IndexWindow::mergeWindows(GEDCOMDocument* source) {
    MergeWindows windows;
    QPointer<IndexWindow> self(this);
    QPointer<IndexWindow> other;
    DocController* documents = DocController::sharedDocumentController();
    if (source && documents) {
        other = qobject_cast<IndexWindow*>(documents->windowForDocument(*source));
        windows.sourceDisplayName = documents->displayName(*source).toStdString();
    }
    windows.createAlbumNamed = [self](const std::optional<std::string>& name) {
        return self ? self->controller().createAlbumNamed(name) : nullptr;
    };
    // Switches this window and the source's together, skipping whichever is gone, so a call with
    // false has to be followed by one with true for the views to be updated again.
    windows.setViewUpdates = [self, other](bool on) {
        for (IndexWindow* window : {self.data(), other.data()}) {
            if (!window) continue;
            if (on)
                window->controller().enableViewUpdates();
            else
                window->controller().disableViewUpdates();
        }
    };
    return windows;
}

// Finds the document that dragged records came from. This document is left out even if the key is
// its own, and the key of a document closed since the drag began gives nullptr, on which
// dropRecords refuses the drop.
GEDCOMDocument* IndexWindow::openDocumentWithKey(const std::string& key) const {
    if (DocController* documents = DocController::sharedDocumentController())
        for (GEDCOMDocument* open : documents->documents())
            if (open != &doc_ && documentKeyFor(open) == key) return open;
    return nullptr;
}

// The panel is made at the first call and used again afterwards. The window's destructor deletes
// it by hand, before the document windows it refers to.
SearchPanel* IndexWindow::showSearchPanel() {
    if (!searchPanel_) searchPanel_ = new SearchPanel(doc_, controller(), *windows_, this);
    searchPanel_->showSearch();
    return searchPanel_;
}

// Answers with the place of the pressed button in `buttons`, counted from 0. The alert numbers its
// buttons from 1000, so a press on the second gives 1001 - 1000 = 1. With fewer than two buttons
// there is no choice to report and the answer is 0. Names after the third are not shown.
int IndexWindow::criticalAlert(const std::string& message, const std::string& information,
                               const std::vector<std::string>& buttons) {
    if (buttons.size() < 2) {
        AppAlerts::criticalAlert(message, information, this);
        return 0;
    }
    const int pressed = AppAlerts::runCriticalAlert(message, information, buttons[0], buttons[1],
                                                    buttons.size() > 2 ? AppAlerts::Title(buttons[2]) : std::nullopt);
    return pressed - 1000;
}

// The picker is made once, by whichever of this method and runRecordPickerUnasked comes first, and
// shared by both. The call does not return the choice; it goes to `chosen`.
void IndexWindow::runRecordPicker(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options,
                                  PickerAnswer chosen) {
    if (!picker_) picker_ = new SelectRecordController(this, styles_.get());
    picker_->selectRecordFrom(list, options, this, std::move(chosen));
}

void IndexWindow::runRecordPickerUnasked(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options,
                                         PickerAnswer chosen) {
    if (!picker_) picker_ = new SelectRecordController(this, styles_.get());
    picker_->selectRecordFrom(list, options, this, std::move(chosen), true);
}

// Returns what the print view reports as the number of pages, or 0 when the window was closed
// while the dialog was up. The document's printing flag is on from the first line until the dialog
// has returned.
int IndexWindow::printWithDialog(bool showPanel, const std::optional<Dictionary>& settings, std::string* failure) {
    doc_.setPrintingStatusFlag(true);
    Dictionary info = doc_.printInfo();
    // The caller's settings are laid over the document's print info key by key: a key given in
    // both takes the caller's value, and the others stay.
    if (settings)
        for (std::size_t i = 0; i < settings->size(); ++i) info.set(settings->keyAt(i), settings->valueAt(i));
    // The table's content is taken before the dialog opens, so the rows printed and the number in
    // the header lines agree: 12 rows taken give a line ending in ": 12".
    IndexPrintView::Content content = IndexPrintView::ofTable(*recordsTable_, true);
    content.headerLines = IndexController::fileNameAndDates(doc_);
    content.headerLines.push_back(localized("Printed").toStdString() + ": " +
                                  QDateTime::currentDateTime().toString().toStdString());
    const auto& list = controller().currentList();
    content.headerLines.push_back(localized("Records Type").toStdString() + ": " + (list ? list->name() : std::string()));
    content.headerLines.push_back(localized("Number").toStdString() + ": " + std::to_string(content.rows.size()));
    // The print dialog's loop may serve a request that closes the database
    // and this window with it.
    const QPointer<IndexWindow> alive(this);
    const int pages = IndexPrintView::printWithPanel(info, content, recordsTable_->font(), showPanel, this, &defaults_,
                                                     failure);
    // Once the window is gone its members are too, so doc_ must not be used to turn the flag off
    // and the method leaves at once.
    if (!alive) return 0;
    doc_.setPrintingStatusFlag(false);
    return pages;
}

void IndexWindow::exportWindowData() {
    // The list shown now is the one written, found again by itself: while
    // the panel is up a client may add an album (which the window then
    // shows) or delete this one.
    const std::weak_ptr<RecordsList> shown = controller().currentList();
    // The panel does not block: open returns immediately, the path comes with fileSelected, and
    // the panel deletes itself when it closes. Nothing after open may count on a file having been
    // written.
    auto* panel = new FilePanel(this, localized("Select text file for saving index window data"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(tr("Text (*.txt)"));
    panel->setDefaultSuffix("txt");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    QPointer<IndexWindow> alive(this);
    connect(panel, &QFileDialog::fileSelected, this, [alive, shown](const QString& file) {
        if (alive) alive->exportWindowDataTo(file.toStdString(), shown);
    });
    panel->open();
}

// For callers that have a path already: it writes the list shown at the moment of the call.
bool IndexWindow::exportWindowDataTo(const std::string& path) {
    return exportWindowDataTo(path, controller().currentList());
}

bool IndexWindow::exportWindowDataTo(const std::string& path, const std::weak_ptr<RecordsList>& shown) {
    const QString cannot = localized("The data cannot be exported to a text file.");
    const std::shared_ptr<RecordsList> list = shown.lock();
    const auto& lists = controller().recordsIndex().lists();
    // Undo keeps a deleted album, so being held is not being in the index.
    if (!list || std::find(lists.begin(), lists.end(), list) == lists.end()) {
        // A list that no longer exists, or a user album kept by undo, gets the wording for deleted
        // albums; a list of another kind that has left the index gets the general sentence.
        AppAlerts::criticalAlert(cannot.toStdString(),
                                 !list || list->listType() == ListUserAlbum ? AlbumChoice::deletedText("export")
                                                          : "The list to export is no longer in the database.",
                                 this);
        return false;
    }
    const std::string text = controller().exportIndexColumns(*list);
    // Written beside the target and renamed over it: a failed write leaves
    // the old file as it was.
    QSaveFile file(QString::fromStdString(path));
    // The steps stop at the first failure, and a write of fewer bytes than the text has counts as
    // one. Without commit, QSaveFile drops its temporary file when it goes out of scope.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                         file.commit();
    if (!written) {
        AppAlerts::criticalAlert(cannot.toStdString(), file.errorString().toStdString(), this);
        return false;
    }
    return true;
}

}  // namespace kl
