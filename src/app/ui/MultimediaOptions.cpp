/*
 * Builds and runs the window that sets a database's multimedia root folders, its thumbnail options
 * and the copying of its files into one folder. Edits of the roots go to the document, and the
 * list is refilled from it when its notifications arrive, so the document stays the one source of
 * what is listed. A single folder chooser serves three purposes, told apart by the context handed
 * along with it: a new root, a replaced row, or the destination field. A consolidation lives in
 * consolidation_ while it runs, which also bars a second one, and reports through a callback.
 */
#include "app/ui/MultimediaOptions.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "app/AppController.h"
#include "app/HelpTopics.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/FilePanel.h"
#include "document/ConsolidationRun.h"
#include "document/GEDCOMDocument.h"
#include "foundation/TildePath.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "model/OBJERecord.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// The consolidation's choices outlive the windows, as the user last left them.
bool gKeepSubfolders = true;
// These two set the radio buttons when a window is built and are written back when a consolidation
// starts, so a choice clicked but not followed by a run is not kept.
bool gRelinkRecords = true;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QPushButton* button(const QString& title, const char* name, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setObjectName(name);
    made->setAutoDefault(false);
    return made;
}

// The root list drags its selected root out as the folder itself, so it
// can be dropped on a file manager or another window.
class RootFoldersList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    // Roots are listed with the home folder shortened to a tilde, which a file URL cannot carry,
    // so the path is expanded first. Without an item the answer is null, and Qt then starts no
    // drag.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        if (items.isEmpty() || !items.front()) return nullptr;
        const std::string folder = OBJERecord::standardizedPath(expandTilde(items.front()->text().toStdString()));
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(qt(folder))});
        return data;
    }
};

}  // namespace

// Qt::Window makes this a window of its own even with a parent, which forDocument relies on when
// it searches the top-level widgets. The list is created in the initializer because buildRoots and
// updateTable use it at once.
MultimediaOptions::MultimediaOptions(GEDCOMDocument& document, QWidget* parent)
    : QWidget(parent, Qt::Window), document_(document), roots_(new RootFoldersList(this)) {
    setObjectName("MultimediaOptions");
    setWindowTitle(tr("Multimedia Options"));
    auto* layout = new QVBoxLayout(this);
    buildRoots(layout);
    buildThumbnails(layout);
    buildConsolidation(layout);
    auto* foot = new QHBoxLayout;
    QPushButton* help = button(tr("Help"), "helpButton", this);
    connect(help, &QPushButton::clicked, this, [] {
        AppController::showAnchor(std::string(HelpTopics::kMultimediaOptions), std::string("index_"));
    });
    foot->addWidget(help);
    foot->addStretch(1);
    layout->addLayout(foot);
    addUndoShortcuts();
    updateTable();
    auto& center = NotificationCenter::defaultCenter();
    // Both observers are registered for this document's model, so a change to another open
    // database's roots does not refill this list.
    rootsChanged_ = center.addObserver(GEDCOMDocument::kRootsChanged, &document_.gedcomModel(),
                                       [this](const Notification&) { updateTable(); });
    rootsReplaced_ = center.addObserver(GEDCOMDocument::kRootsReplaced, &document_.gedcomModel(),
                                        [this](const Notification&) { updateTable(); });
}

MultimediaOptions::~MultimediaOptions() {
    // A consolidation still under way stops; what it copied whole is linked.
    consolidation_.reset();
    cancelUpdates();
}

void MultimediaOptions::buildRoots(QVBoxLayout* layout) {
    layout->addWidget(new QLabel(tr("Multimedia root folders (searched in this order; drop folders here):"), this));
    roots_->setObjectName("rootFolders");
    roots_->setSelectionMode(QAbstractItemView::SingleSelection);
    roots_->setDragEnabled(true);
    roots_->setDragDropMode(QAbstractItemView::DragOnly);
    // setDragDropMode(DragOnly) turns drops off, so they are turned on again after it; in the
    // other order folders could no longer be dropped here. What is dropped is handled in
    // eventFilter, not by the list.
    roots_->setAcceptDrops(true);
    roots_->viewport()->setAcceptDrops(true);
    roots_->setDropIndicatorShown(false);
    // Key presses arrive at the list and drag events at its viewport, so both are filtered. Qt
    // asks the filter installed last first, which puts this one ahead of the scroll area's own
    // handling.
    roots_->installEventFilter(this);
    roots_->viewport()->installEventFilter(this);
    connect(roots_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { beginFileSheet(roots_->row(item)); });
    layout->addWidget(roots_, 1);
    auto* row = new QHBoxLayout;
    QPushButton* add = button(tr("Add Folder..."), "addRoot", this);
    QPushButton* change = button(tr("Change..."), "changeRoot", this);
    QPushButton* remove = button(tr("Remove"), "removeRoot", this);
    connect(add, &QPushButton::clicked, this, &MultimediaOptions::addRootFolder);
    connect(change, &QPushButton::clicked, this, [this] {
        const int current = roots_->currentRow();
        if (current < 0)
            QApplication::beep();
        else
            beginFileSheet(current);
    });
    connect(remove, &QPushButton::clicked, this, &MultimediaOptions::removeRootFolder);
    row->addWidget(add);
    row->addWidget(change);
    row->addWidget(remove);
    row->addStretch(1);
    layout->addLayout(row);
}

void MultimediaOptions::buildThumbnails(QVBoxLayout* layout) {
    auto* box = new QGroupBox(tr("Thumbnails"), this);
    auto* inner = new QVBoxLayout(box);
    saveThumbnails_ = new QCheckBox(tr("Save thumbnails in the database package"), box);
    saveThumbnails_->setObjectName("saveThumbnails");
    // Set before the signal is connected, so that showing the stored state does not count as the
    // user changing it.
    saveThumbnails_->setChecked(document_.saveThumbnailsInFile());
    connect(saveThumbnails_, &QCheckBox::toggled, this, &MultimediaOptions::changeSaveThumbnails);
    inner->addWidget(saveThumbnails_);
    auto* fields = new QHBoxLayout;
    sizeField_ = new QLineEdit(box);
    sizeField_->setObjectName("thumbnailSize");
    sizeField_->setText(QString::number(UserDefaults::standard().integerForKey(GedpkgThumbnails::kSizeKey)));
    sizeField_->setMaximumWidth(80);
    // editingFinished comes on Return and again when the field loses the focus, so the handler
    // must bear being called twice with the same text. Its own setText does not raise the signal
    // again.
    connect(sizeField_, &QLineEdit::editingFinished, this, &MultimediaOptions::changeThumbnailSize);
    compressionField_ = new QLineEdit(box);
    compressionField_->setObjectName("thumbnailCompression");
    compressionField_->setText(
        QString::number(UserDefaults::standard().doubleForKey(GedpkgThumbnails::kCompressionKey)));
    compressionField_->setMaximumWidth(80);
    connect(compressionField_, &QLineEdit::editingFinished, this, &MultimediaOptions::changeThumbnailCompression);
    fields->addWidget(new QLabel(tr("Size (pixels, 16 to 1024):"), box));
    fields->addWidget(sizeField_);
    fields->addSpacing(12);
    fields->addWidget(new QLabel(tr("JPEG quality (0 to 1):"), box));
    fields->addWidget(compressionField_);
    fields->addStretch(1);
    inner->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    QPushButton* remove = button(tr("Delete Thumbnails"), "deleteThumbnails", box);
    QPushButton* generate = button(tr("Generate Thumbnails"), "generateThumbnails", box);
    connect(remove, &QPushButton::clicked, this, &MultimediaOptions::deleteThumbnails);
    connect(generate, &QPushButton::clicked, this, &MultimediaOptions::generateThumbnails);
    buttons->addWidget(remove);
    buttons->addWidget(generate);
    buttons->addStretch(1);
    inner->addLayout(buttons);
    layout->addWidget(box);
}

void MultimediaOptions::buildConsolidation(QVBoxLayout* layout) {
    auto* box = new QGroupBox(tr("Consolidate all multimedia files into one folder"), this);
    auto* inner = new QVBoxLayout(box);
    auto* destination = new QHBoxLayout;
    destinationField_ = new QLineEdit(box);
    destinationField_->setObjectName("destination");
    destinationField_->setPlaceholderText(tr("Destination folder"));
    QPushButton* choose = button(tr("Choose..."), "chooseDestination", box);
    connect(choose, &QPushButton::clicked, this, [this] { beginFileSheet(Destination{}); });
    destination->addWidget(destinationField_, 1);
    destination->addWidget(choose);
    inner->addLayout(destination);
    auto radios = [&](QButtonGroup*& group, const QString& yes, const QString& no, const char* name, bool value) {
        // All four radio buttons share one parent, which alone would make them a single exclusive
        // set; a group for each pair keeps the two choices apart. The ids matter:
        // beginConsolidation reads 0 as the first button, the yes answer. `group` is a reference,
        // so this fills organisation_ or links_.
        group = new QButtonGroup(box);
        auto* first = new QRadioButton(yes, box);
        auto* second = new QRadioButton(no, box);
        first->setObjectName(QString(name) + "Yes");
        second->setObjectName(QString(name) + "No");
        group->addButton(first, 0);
        group->addButton(second, 1);
        (value ? first : second)->setChecked(true);
        inner->addWidget(first);
        inner->addWidget(second);
    };
    radios(organisation_, tr("Keep each file's subfolders inside the destination"),
           tr("Put every file at the top of the destination"), "keepSubfolders", gKeepSubfolders);
    radios(links_, tr("Change the records to use the copies"), tr("Only copy the files"), "relink", gRelinkRecords);
    QPushButton* start = button(tr("Consolidate"), "consolidate", box);
    connect(start, &QPushButton::clicked, this, &MultimediaOptions::beginConsolidation);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(start);
    inner->addLayout(row);
    layout->addWidget(box);
}

// Undo in this window takes back the document's changes, as in its other
// windows.
void MultimediaOptions::addUndoShortcuts() {
    // The actions belong to the window and work while the focus is anywhere in it, except that a
    // line edit with the focus claims the undo keys for its own text.
    auto add = [this](const char* name, QKeySequence keys, bool redo) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, redo] {
            UndoManager& undo = document_.undo();
            // The state is asked when the key is pressed, not kept in the action's enabled flag,
            // so the answer is current and an empty undo stack gets a beep.
            if (redo ? !undo.canRedo() : !undo.canUndo()) {
                QApplication::beep();
                return;
            }
            redo ? undo.redo() : undo.undo();
        });
        addAction(action);
    };
    add("undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    add("redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true);
}

// Matches by the document's address, not by its name or path. A window that is hidden but not yet
// destroyed is found too, and showWindow can bring it back.
MultimediaOptions* MultimediaOptions::forDocument(const GEDCOMDocument& document) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* options = qobject_cast<MultimediaOptions*>(widget); options && &options->document_ == &document)
            return options;
    return nullptr;
}

void MultimediaOptions::showWindow() {
    show();
    raise();
    activateWindow();
}

void MultimediaOptions::cancelUpdates() {
    rootsChanged_.reset();
    rootsReplaced_.reset();
}

void MultimediaOptions::updateTable() {
    // clear() loses the selection, so the row number is kept, not the folder. With A, B, C listed
    // and B selected, removing B leaves row 1 selected, now C; removing C from row 2 leaves
    // nothing selected, since only two rows remain.
    const int current = roots_->currentRow();
    roots_->clear();
    for (const std::string& root : document_.multimediaRoot()) roots_->addItem(qt(root));
    if (current >= 0 && current < roots_->count()) roots_->setCurrentRow(current);
}

bool MultimediaOptions::keepSubfolders() { return gKeepSubfolders; }
bool MultimediaOptions::relinkRecords() { return gRelinkRecords; }
// Changes the remembered choices only. The buttons of a window already open do not follow, and the
// next run started there overwrites these values with what its buttons show.
void MultimediaOptions::setConsolidationChoices(bool keepSubfolders, bool relink) {
    gKeepSubfolders = keepSubfolders;
    gRelinkRecords = relink;
}

// ---- root folders

std::string MultimediaOptions::rootText(const QString& folder) {
    // Gives a folder the spelling this window adds and compares roots by: cleaned, the home folder
    // shortened, one slash at the end. /srv//photos/ is cleaned to /srv/photos and ends as
    // /srv/photos/. The loop spares a bare slash, and the last check adds no second one.
    std::string path = QDir::cleanPath(folder).toStdString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path = abbreviateWithTilde(path);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Compares plain text, so `path` has to come from rootText; the same folder spelled differently is
// not found. Answers -1 when there is none.
int MultimediaOptions::indexOfRootFolder(const std::string& path) const {
    const auto roots = document_.multimediaRoot();
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == path) return static_cast<int>(i);
    return -1;
}

void MultimediaOptions::addRootFolder() { beginFileSheet(NewRoot{}); }

void MultimediaOptions::removeRootFolder() {
    const int row = roots_->currentRow();
    // currentRow() is -1 without a selection. The upper bound is taken from the document, whose
    // index is about to be used, not from the rows shown.
    if (row < 0 || row >= static_cast<int>(document_.multimediaRoot().size())) {
        QApplication::beep();
        return;
    }
    document_.removeMultimediaRootAtIndex(row);
    document_.undo().setActionName(kRemoveAction);
}

void MultimediaOptions::beginFileSheet(ChooserContext context) {
    // A second request only brings the open chooser forward; its own context is dropped, and the
    // folder picked still serves the purpose the chooser was opened for.
    if (chooser_) {
        chooser_->raise();
        return;
    }
    QString start;
    if (const int* row = std::get_if<int>(&context)) {
        const auto roots = document_.multimediaRoot();
        if (*row < 0 || *row >= static_cast<int>(roots.size())) return;
        // Opens on the folder that holds the root, so the root itself can be seen among its
        // neighbours. Roots end in a slash, so the first parent_path() only takes that off:
        // /srv/media/photos/ gives /srv/media/photos, and the second gives /srv/media.
        start = qt(fs::path(expandTilde(roots[static_cast<std::size_t>(*row)])).parent_path().parent_path().string());
    } else if (std::holds_alternative<Destination>(context) && !destinationField_->text().isEmpty()) {
        start = qt(expandTilde(destinationField_->text().toStdString()));
    }
    chooser_ = new FilePanel(this, tr("Choose a Folder"), start);
    chooser_->setObjectName("folderChooser");
    chooser_->setFileMode(QFileDialog::Directory);
    chooser_->setOption(QFileDialog::ShowDirsOnly, true);
    chooser_->setWindowModality(Qt::WindowModal);
    chooser_->setAttribute(Qt::WA_DeleteOnClose);
    // The context is captured by value because the chooser outlives this call: open() returns at
    // once and the answer arrives later in findRootDidEnd.
    connect(chooser_, &QFileDialog::fileSelected, this,
            [this, context](const QString& folder) { findRootDidEnd(folder, context); });
    // The chooser deletes itself when closed; clearing the member then lets the next request build
    // a new one.
    connect(chooser_, &QObject::destroyed, this, [this] { chooser_ = nullptr; });
    chooser_->open();
}

void MultimediaOptions::findRootDidEnd(const QString& folder, ChooserContext context) {
    if (folder.isEmpty()) return;
    const std::string path = rootText(folder);
    if (std::holds_alternative<Destination>(context)) {
        destinationField_->setText(qt(path));
    } else if (const int* row = std::get_if<int>(&context)) {
        // The roots can have shrunk while the chooser was up, through an undo in another window
        // for example, so the row is checked again before it is used as an index.
        if (*row >= static_cast<int>(document_.multimediaRoot().size())) {
            QApplication::beep();
            updateTable();
            return;
        }
        // Picking the same folder again changes nothing and must leave no step to undo.
        if (document_.multimediaRoot()[static_cast<std::size_t>(*row)] == path) return;
        document_.changeMultimediaRoot(path, *row);
        document_.undo().setActionName(kChangeAction);
    } else if (const int found = indexOfRootFolder(path); found >= 0) {
        // A folder already listed is selected instead of being added twice.
        roots_->setCurrentRow(found);
    } else {
        document_.addMultimediaRoot(path, -1);
        document_.undo().setActionName(kAddAction);
        // Takes the new root to be the last row, which holds only if the document's notification
        // has already refilled the list by this point.
        roots_->setCurrentRow(roots_->count() - 1);
    }
}

// Adds what it can and skips the rest without a word: a drop of a text file, a listed root and a
// new folder adds the one folder and answers true. It beeps and answers false only when nothing
// was added.
bool MultimediaOptions::acceptDrop(const QList<QUrl>& urls) {
    bool added = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString folder = url.toLocalFile();
        if (!QFileInfo(folder).isDir()) continue;
        const std::string path = rootText(folder);
        // The document is asked afresh for each URL, so a folder that comes twice in one drop is
        // added once.
        if (indexOfRootFolder(path) >= 0) continue;
        document_.addMultimediaRoot(path, -1);
        added = true;
    }
    if (!added) {
        QApplication::beep();
        return false;
    }
    document_.undo().setActionName(kAddAction);
    return true;
}

bool MultimediaOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == roots_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Delete carries KeypadModifier, which is masked out so that it works like
        // the main key. With Shift, Ctrl or Alt held the key is left to the list.
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            removeRootFolder();
            return true;
        }
    }
    if (watched == roots_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag enter event is a kind of drag move event in Qt, so one cast serves both
            // cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // The list's own rows are no folders to add.
            if (drag->source() == roots_ || !drag->mimeData()->hasUrls()) {
                drag->ignore();
            } else {
                // A link tells the drag's source that the folder is only referred to; after a move
                // the source might remove its original. accept() keeps this action, while
                // acceptProposedAction() would put the source's proposal back.
                drag->setDropAction(Qt::LinkAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // acceptDrop stands last because it does the adding: it must run only once the drop is
            // known to come from elsewhere and to carry URLs.
            if (drop->source() != roots_ && drop->mimeData()->hasUrls() && acceptDrop(drop->mimeData()->urls())) {
                drop->setDropAction(Qt::LinkAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- thumbnails

void MultimediaOptions::changeSaveThumbnails(bool save) {
    if (document_.saveThumbnailsInFile() == save) return;
    document_.setSaveThumbnailsInFile(save);
    // The setting counts as an edit of the database. The early return above keeps an unchanged
    // value from marking the document as changed.
    document_.updateChangeCount(GEDCOMDocument::Change::Done);
}

void MultimediaOptions::changeThumbnailSize() {
    bool isNumber = false;
    const int size = sizeField_->text().trimmed().toInt(&isNumber);
    // Text that is no whole number, or one such as 8 or 2000 outside the range, is replaced by the
    // stored size and nothing else changes.
    if (!isNumber || size < 16 || size > 1024) {
        sizeField_->setText(QString::number(UserDefaults::standard().integerForKey(GedpkgThumbnails::kSizeKey)));
        return;
    }
    // Only this document's size is compared: when it already matches, the other open databases are
    // left as they are.
    if (size == document_.imageThumbs().thumbnailSize()) return;
    // One size for every open database.
    if (const DocController* controller = DocController::sharedDocumentController())
        for (GEDCOMDocument* open : controller->documents())
            if (open != &document_) open->imageThumbs().setThumbnailSize(size);
    // Set outside the loop, so this document gets its size even when there is no shared
    // controller.
    document_.imageThumbs().setThumbnailSize(size);
}

void MultimediaOptions::changeThumbnailCompression() {
    bool isNumber = false;
    const double compression = compressionField_->text().trimmed().toDouble(&isNumber);
    if (!isNumber || compression < 0 || compression > 1) {
        compressionField_->setText(
            QString::number(UserDefaults::standard().doubleForKey(GedpkgThumbnails::kCompressionKey)));
        return;
    }
    // Goes to the user defaults alone; unlike the size, it is not handed to the open documents
    // here.
    UserDefaults::standard().setObject(Value(compression), GedpkgThumbnails::kCompressionKey);
}

void MultimediaOptions::deleteThumbnails() {
    // A click on a button need not take the focus from the size field, so a size still being typed
    // is taken in first. generateThumbnails does the same, so that the pictures are made at the
    // size shown.
    changeThumbnailSize();
    document_.imageThumbs().deleteAllThumbnails();
}

void MultimediaOptions::generateThumbnails() {
    changeThumbnailSize();
    document_.imageThumbs().generateAllThumbnails();
}

// ---- consolidation

void MultimediaOptions::alert(const std::string& message, const std::string& information) {
    AppAlerts::criticalAlert(message, information, this);
}

void MultimediaOptions::beginConsolidation() {
    std::string dest = expandTilde(destinationField_->text().trimmed().toStdString());
    if (!dest.empty()) dest = OBJERecord::standardizedPath(dest);
    // Only an absolute path is accepted: a relative one such as "copies" would depend on the
    // program's working directory.
    if (dest.empty() || dest[0] != '/') {
        QApplication::beep();
        alert("The destination folder does not exist and could not be created.",
              "Choose a folder for the copies first.");
        return;
    }
    // makeDestination answers a reason only when it fails; an empty optional means the run can go
    // on.
    if (auto reason = ConsolidationRun::makeDestination(dest)) {
        QApplication::beep();
        alert("The destination folder does not exist and could not be created.", *reason);
        return;
    }
    // One at a time: the copies of two would race for the same names.
    if (consolidation_) {
        QApplication::beep();
        return;
    }
    gKeepSubfolders = organisation_->checkedId() == 0;
    gRelinkRecords = links_->checkedId() == 0;
    // Kept in the member before start() is called, because the callback takes the run from there.
    // Destroying the window destroys the run with it.
    consolidation_ = std::make_unique<ConsolidationRun>(document_, dest, gKeepSubfolders, gRelinkRecords);
    // The windows stay live while the files are copied; what the run did
    // is told once it is taken in.
    consolidation_->start([this] {
        // Taking the run out frees consolidation_ for the next one, while the local keeps its
        // counts and records readable until the callback returns.
        const std::unique_ptr<ConsolidationRun> run = std::move(consolidation_);
        // Comes before the error check, so that a run that changed links and then failed still
        // refreshes the list.
        if (run->changedLinks() > 0) updateTable();
        if (auto error = run->errorText()) {
            QApplication::beep();
            alert("The consolidation process was stopped when a file or directory error occurred.", *error);
            return;
        }
        std::string information = "An undo will revert the changed relative paths, but will not delete the copied files.";
        // A link changed while its file was copied is the newer choice: the
        // user learns which records kept it instead of linking their copy.
        if (!run->leftAsChanged().empty()) {
            std::string records;
            for (const auto& left : run->leftAsChanged()) {
                std::string id = left.record->grecordID();
                // Drops the at signs around a record's id for display: "@M12@" has five
                // characters, and the three from position 1 give "M12". An id of two characters or
                // fewer stays as it is, so the result is not empty for "@@".
                if (id.size() > 2 && id.front() == '@' && id.back() == '@') id = id.substr(1, id.size() - 2);
                records += (records.empty() ? "" : ", ") + id;
            }
            information += "\n\nThe file links of these records were changed while their files were copied, and "
                           "were left as they are now: " +
                           records + ".";
        }
        // A run that went well is told as news, not with the error's icon.
        AppAlerts::infoAlert("The consolidation copied " + std::to_string(run->numCopied()) + " objects and changed " +
                                 std::to_string(run->changedLinks()) + " relative paths in multimedia records.",
                             information, this);
    });
}

}  // namespace kl
