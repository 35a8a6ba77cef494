#include "app/ui/DocController.h"
#include "app/ui/AppAlerts.h"

#include "app/ui/StandardKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/AppToolbars.h"
#include "app/ui/DocControllerUI.h"
#include "app/ui/DocumentWindow.h"
#include "app/ui/FilePanel.h"
#include "app/ui/QtAutosaveTimer.h"
#include "app/ui/StandardKeys.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMDocument.h"
#include "foundation/EndRequests.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

DocController* theController = nullptr;

constexpr const char* kPackageExtension = ".gedpkg";
// How often a close or a revert that waits for its database's save,
// export or merge looks again.
constexpr int kRetryAfterWorkMilliseconds = 50;

QString qt(const std::string& text) { return QString::fromStdString(text); }
QString quoted(const QString& name) { return QString::fromUtf8("\u201C") + name + QString::fromUtf8("\u201D"); }

// "/a/b.gedpkg/" and "/a/b.gedpkg" are one package.
fs::path normalized(const fs::path& path) {
    fs::path p = fs::absolute(path).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// Where a database saved under `path` is written: Kinlore II knows a
// package by its extension.
fs::path packageFor(const fs::path& path) {
    fs::path target = normalized(path);
    if (target.extension() != kPackageExtension) target += kPackageExtension;
    return target;
}

DocController::SaveAnswer askSaveChangesInPanel(const QString& name) {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Kinlore II"),
                    QObject::tr("Do you want to save the changes made to the document %1?").arg(quoted(name)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setInformativeText(QObject::tr("Your changes will be lost if you don't save them."));
    box.setDefaultButton(QMessageBox::Save);
    // A question that must be answered before anything else goes on takes
    // the keyboard itself: asked from a window's keys (Ctrl+Q in a record
    // window), a window manager may leave the keyboard in that window.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    switch (box.exec()) {
    case QMessageBox::Save: return DocController::SaveAnswer::Save;
    case QMessageBox::Discard: return DocController::SaveAnswer::DontSave;
    default: return DocController::SaveAnswer::Cancel;
    }
}

std::optional<fs::path> savePathFromPanel(const QString& suggested, const fs::path& folder) {
    const QString start = qt((folder / (suggested.toStdString() + kPackageExtension)).string());
    FilePanel panel(nullptr, QObject::tr("Save As"), {}, QObject::tr("Kinlore II databases (*.gedpkg)"));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setDefaultSuffix(QStringLiteral("gedpkg"));
    panel.startAt(start);
    if (panel.exec() != QDialog::Accepted || panel.chosenPaths().empty()) return std::nullopt;
    return panel.chosenPaths().front();
}

std::vector<fs::path> openPathsFromPanel(const fs::path& folder) {
    FilePanel panel(nullptr, QObject::tr("Open"), qt(folder.string()));
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilters({QObject::tr("GEDCOM files and databases (*.ged *.GED *.txt *.gedpkg)"),
                          QObject::tr("All files (*)")});
    if (panel.exec() != QDialog::Accepted) return {};
    return panel.chosenPaths();
}

bool askInPanel(const QString& text) {
    return QMessageBox::question(nullptr, QObject::tr("Kinlore II"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool confirmAutosaveInPanel() {
    QMessageBox box(QMessageBox::Information, QObject::tr("Kinlore II"),
                    QObject::tr("Would you like to save your recent changes now?"));
    box.setInformativeText(QObject::tr("You can use preferences to turn off these autosave alerts"));
    QPushButton* save = box.addButton(QObject::tr("Save"), QMessageBox::AcceptRole);
    box.addButton(QObject::tr("Skip"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.exec();
    return box.clickedButton() == save;
}

bool confirmSaveOverChangesInPanel(const QString& message, const QString& information) {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Kinlore II"), message);
    box.setInformativeText(information);
    QPushButton* save = box.addButton(QObject::tr("Save Anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == save;
}

// The panels start where the controller says, never in the process's
// working folder.
DocController::Prompts panelPrompts(DocController& controller) {
    DocController::Prompts prompts;
    prompts.askSaveChanges = askSaveChangesInPanel;
    prompts.savePath = [&controller](const QString& suggested) {
        return savePathFromPanel(suggested, controller.panelFolder());
    };
    prompts.openPaths = [&controller] { return openPathsFromPanel(controller.panelFolder()); };
    prompts.confirmRevert = [](const QString& name) {
        return askInPanel(
            QObject::tr("Do you want to revert to the most recently saved version of the document %1?").arg(quoted(name)));
    };
    prompts.confirmAutosave = confirmAutosaveInPanel;
    prompts.confirmSaveOverChanges = confirmSaveOverChangesInPanel;
    prompts.confirmReplace = FilePanel::askReplace;
    prompts.alert = [&controller](const QString& message, const QString& information) {
        controller.tellFailure(message, information);
    };
    return prompts;
}

}  // namespace

// Destroyed window first, then the document it shows, then the UI the
// document borrows.
struct DocController::Entry {
    std::unique_ptr<DocControllerUI> ui;
    std::unique_ptr<GEDCOMDocument> document;
    std::unique_ptr<QMainWindow> window;
    fs::path source;  // the file it was opened from; empty for a new one
    QString name;
    // A read's notes on its file wait for the window: told before it comes
    // up, a note would be left under it.
    bool installed = false;
    std::vector<std::pair<QString, QString>> heldNotes;
};

DocController::DocController(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), recent_(defaults), prompts_(panelPrompts(*this)) {
    windowFactory_ = [](GEDCOMDocument& document, DocController&) {
        return std::make_unique<DocumentWindow>(document);
    };
    if (!theController) theController = this;
}

DocController::~DocController() {
    Dispatcher::current().cancelDeferred(this);
    // A failure still told ends with the program that told it.
    for (const QPointer<QMessageBox>& box : std::exchange(failures_, {}))
        delete box.data();
    // A database's work still running ends with its document, and what it
    // tells on its way out finds no database here instead of a half-freed one.
    auto reading = std::move(reading_);
    auto entries = std::move(entries_);
    reading_.clear();
    entries_.clear();
    reading.clear();
    entries.clear();
    if (theController == this) theController = nullptr;
}

DocController* DocController::sharedDocumentController() { return theController; }

void DocController::setPrompts(Prompts prompts) {
    const Prompts panels = panelPrompts(*this);
    if (!prompts.askSaveChanges) prompts.askSaveChanges = panels.askSaveChanges;
    if (!prompts.savePath) prompts.savePath = panels.savePath;
    if (!prompts.openPaths) prompts.openPaths = panels.openPaths;
    if (!prompts.confirmRevert) prompts.confirmRevert = panels.confirmRevert;
    if (!prompts.confirmAutosave) prompts.confirmAutosave = panels.confirmAutosave;
    if (!prompts.confirmSaveOverChanges) prompts.confirmSaveOverChanges = panels.confirmSaveOverChanges;
    if (!prompts.confirmReplace) prompts.confirmReplace = panels.confirmReplace;
    if (!prompts.alert) prompts.alert = panels.alert;
    prompts_ = std::move(prompts);
}

std::string DocController::typeForPath(const fs::path& path) {
    std::error_code error;
    const fs::path p = normalized(path);
    return p.extension() == kPackageExtension || fs::is_directory(p, error) ? GEDCOMDocument::kPackageType
                                                                           : GEDCOMDocument::kGEDCOMType;
}

// ---- Open documents

DocController::Entry* DocController::entryFor(const GEDCOMDocument& document) const {
    for (const auto& entry : entries_)
        if (entry->document.get() == &document) return entry.get();
    return nullptr;
}

std::vector<GEDCOMDocument*> DocController::documents() const {
    std::vector<GEDCOMDocument*> list;
    for (const auto& entry : entries_) list.push_back(entry->document.get());
    return list;
}

GEDCOMDocument* DocController::documentForPath(const fs::path& path) const {
    const fs::path wanted = normalized(path);
    for (const auto& entry : entries_) {
        if (!entry->source.empty() && entry->source == wanted) return entry->document.get();
        if (const auto& file = entry->document->myFileName(); file && normalized(*file) == wanted)
            return entry->document.get();
    }
    return nullptr;
}

QMainWindow* DocController::windowForDocument(const GEDCOMDocument& document) const {
    const Entry* entry = entryFor(document);
    return entry ? entry->window.get() : nullptr;
}

QString DocController::displayName(const GEDCOMDocument& document) const {
    const Entry* entry = entryFor(document);
    return entry ? entry->name : QString();
}

fs::path DocController::panelFolder() const {
    // The front document: the one whose window is active, else the last opened.
    const Entry* front = entries_.empty() ? nullptr : entries_.back().get();
    for (const auto& entry : entries_)
        if (entry->window && entry->window.get() == QApplication::activeWindow()) front = entry.get();
    std::error_code error;
    if (front) {
        fs::path file = front->source;
        if (file.empty() && front->document->myFileName()) file = *front->document->myFileName();
        // The folder that holds a package, never the package itself.
        if (!file.empty()) {
            file = normalized(file);
            if (const fs::path package = FilePanel::enclosingPackage(file); !package.empty()) file = package;
        }
        if (!file.empty() && fs::is_directory(file.parent_path(), error)) return file.parent_path();
    }
    const fs::path documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    if (!documents.empty() && fs::is_directory(documents, error)) return documents;
    return QDir::homePath().toStdString();
}

void DocController::updateWindow(GEDCOMDocument& document) {
    Entry* entry = entryFor(document);
    if (!entry || !entry->window) return;
    entry->window->setWindowTitle(entry->name + "[*]");
    entry->window->setWindowModified(document.isDocumentEdited());
}

// ---- Making, reading and showing

std::unique_ptr<DocController::Entry> DocController::makeEntry() {
    auto entry = std::make_unique<Entry>();
    Entry* made = entry.get();
    entry->ui = std::make_unique<DocControllerUI>(
        *this, progressUI_, [this] { return prompts_.confirmAutosave(); },
        [this, made](const std::vector<std::string>& lines) {
            const QString message = qt(lines.front());
            const QString information = lines.size() > 1 ? qt(lines[1]) : QString();
            if (made->installed)
                alert(message, information);
            else
                made->heldNotes.emplace_back(message, information);
        },
        [this](const std::string& message, const std::string& information) {
            return prompts_.confirmSaveOverChanges(qt(message), qt(information));
        });
    return entry;
}

GEDCOMDocument* DocController::install(std::unique_ptr<Entry> entry, QString name, std::optional<bool> elsewhere) {
    GEDCOMDocument& document = *entry->document;
    Entry* installed = entry.get();
    installed->installed = true;
    document.setUI(entry->ui.get());
    document.setCharacterSetQuestion(charsetQuestion_);
    document.setAutosaveTimer(std::make_unique<QtAutosaveTimer>());
    entry->name = std::move(name);
    // Scripts know an untitled database by the name its window shows.
    document.setUntitledName(entry->name.toStdString());
    entry->window = windowFactory_(document, *this);
    QMainWindow* window = entry->window.get();
    entries_.push_back(std::move(entry));
    if (window) {
        // The File menu comes first, before the menus the window made.
        QMenuBar* bar = window->menuBar();
        const QList<QAction*> menus = bar->actions();
        bar->insertMenu(menus.isEmpty() ? nullptr : menus.front(), buildFileMenu(window, &document));
        AppToolbars::setToolbarStyleForWindow(window, defaults_);
        window->installEventFilter(this);
        updateWindow(document);
        AppAlerts::showUnasked(*window, elsewhere.value_or(false));
    }
    tellHeldNotes(*installed);
    document.startAutoSaveTimer();
    emit documentsChanged();
    return &document;
}

QString DocController::untitledName() {
    ++untitledCount_;
    return untitledCount_ == 1 ? tr("Untitled") : tr("Untitled %1").arg(untitledCount_);
}

GEDCOMDocument* DocController::newDocument(bool forScript) {
    auto entry = makeEntry();
    entry->document = GEDCOMDocument::makeUntitled(!forScript);
    return install(std::move(entry), untitledName());
}

void DocController::openDocument(const fs::path& path, Opened opened) {
    const fs::path file = normalized(path);
    const auto tell = [&opened](GEDCOMDocument* document, const std::string& error) {
        if (opened) opened(document, error);
    };
    if (GEDCOMDocument* open = documentForPath(file)) {
        // Handed over again (a second start, a script's or a client's
        // open), it comes up as what comes up unasked; the user who chose
        // it waits for it.
        if (QMainWindow* window = windowForDocument(*open)) {
            if (answeringPanel_)
                AppAlerts::showUnasked(*window, false);
            else
                AppAlerts::bringForwardUnasked(*window);
        }
        return tell(open, "");
    }
    // Opened again while it is read: the read under way opens it.
    for (const auto& entry : reading_)
        if (entry->source == file) return tell(nullptr, "");
    const QString fileName = qt(file.filename().string());
    std::error_code missing;
    if (!fs::exists(file, missing)) {
        const std::string text = "The file " + quoted(fileName).toStdString() + " does not exist.";
        alert(tr("The document %1 could not be opened.").arg(quoted(fileName)), qt(text));
        return tell(nullptr, text);
    }
    auto entry = makeEntry();
    entry->document = std::make_unique<GEDCOMDocument>();
    entry->document->setUI(entry->ui.get());
    entry->document->setCharacterSetQuestion(charsetQuestion_);
    entry->source = file;
    GEDCOMDocument* reading = entry->document.get();
    reading_.push_back(std::move(entry));
    // An alert taken away for the caller's own words stays away for the
    // whole read.
    reading->startRead(file, typeForPath(file),
                       [this, reading, file, fileName, opened = std::move(opened),
                        told = prompts_.alert](bool done, const std::string& failure) {
                           const auto at = std::find_if(reading_.begin(), reading_.end(), [reading](const auto& one) {
                               return one->document.get() == reading;
                           });
                           if (at == reading_.end()) return;
                           std::unique_ptr<Entry> entry = std::move(*at);
                           reading_.erase(at);
                           if (!done) {
                               tellHeldNotes(*entry);
                               // A cancelled read is the user's own choice: nothing to tell.
                               const bool cancelled = reading->readWriteStatus() == GEDCOMDocument::Cancelled;
                               if (!cancelled && told)
                                   told(tr("The document %1 could not be opened.").arg(quoted(fileName)), qt(failure));
                               // The reader's worker is over: the document may go.
                               Dispatcher::current().postDeferred(this, [gone = std::shared_ptr<Entry>(std::move(entry))] {});
                               if (opened) opened(nullptr, cancelled ? std::string() : failure);
                               return;
                           }
                           const auto imported = entry->document->importFileName();
                           const QString name = imported ? qt(*imported) : qt(file.stem().string());
                           noteNewRecentDocumentURL(file);
                           GEDCOMDocument* installed =
                               install(std::move(entry), name, AppAlerts::keyboardElsewhere(nullptr));
                           if (opened) opened(installed, "");
                       });
}

void DocController::openDocumentUntold(const fs::path& path, Opened opened) {
    struct Quiet {
        Prompts& prompts;
        std::function<void(const QString&, const QString&)> alert = std::exchange(prompts.alert, nullptr);
        ~Quiet() { prompts.alert = std::move(alert); }
    } quiet{prompts_};
    openDocument(path, std::move(opened));
}

void DocController::openDocuments(const std::vector<fs::path>& paths, std::function<void()> then) {
    for (const fs::path& path : paths) queued_.emplace_back(path, nullptr);
    if (then) {
        if (queued_.empty() && !readingQueued_) then();
        else queued_.emplace_back(fs::path(), std::move(then));
    }
    if (!readingQueued_) openNextQueued();
}

void DocController::openNextQueued() {
    while (!queued_.empty()) {
        auto [path, then] = std::move(queued_.front());
        queued_.erase(queued_.begin());
        if (path.empty()) {
            if (then) then();
            continue;
        }
        // A format package is no database: opening one (Kinlore Editor's
        // Save and Run does) makes it the current format.
        if (LibraryFolder::isFormatPackage(path)) {
            if (LibraryFolder* library = AppController::sharedLibrary()) library->openFormatPackage(normalized(path));
            continue;
        }
        readingQueued_ = true;
        openDocument(path, [this](GEDCOMDocument*, const std::string&) {
            readingQueued_ = false;
            openNextQueued();
        });
        // Told at once (open already, or not there): the next one now.
        if (readingQueued_) return;
    }
}

void DocController::openDocumentFromPanel() {
    const std::vector<fs::path> chosen = prompts_.openPaths();
    // The user who chose waits for what is told at once: the panel just
    // gone leaves no window with the keyboard until the window manager
    // hands it back, and that is no other program's.
    const bool outer = std::exchange(answeringPanel_, true);
    openDocuments(chosen);
    answeringPanel_ = outer;
}

// ---- Closing and saving

void DocController::remove(const GEDCOMDocument& document) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->document.get() != &document) continue;
        std::unique_ptr<Entry> entry = std::move(*it);
        entries_.erase(it);
        entry->document->stopAutoSaveTimer();
        if (entry->window) {
            entry->window->removeEventFilter(this);
            entry->window->hide();
        }
        entry.reset();
        emit documentsChanged();
        return;
    }
}

bool DocController::leftToAfterWork(GEDCOMDocument& document, std::function<void()> again) {
    if (!document.workUnderWay() && !EndRequests::operationWaits()) return false;
    QTimer::singleShot(kRetryAfterWorkMilliseconds, this, std::move(again));
    return true;
}

void DocController::closeDocument(GEDCOMDocument& document, Then then) {
    if (!entryFor(document)) {
        if (then) then(true);
        return;
    }
    for (auto& [closed, waiting] : closing_)
        if (closed.lock().get() == &document) {
            waiting.push_back(std::move(then));
            return;
        }
    closing_.emplace_back(document.handle(), std::vector<Then>{std::move(then)});
    closeOnce(document, [this, target = document.handle()](bool closed) {
        const auto at = std::find_if(closing_.begin(), closing_.end(), [&target](const auto& one) {
            return !one.first.owner_before(target) && !target.owner_before(one.first);
        });
        if (at == closing_.end()) return;
        const std::vector<Then> waiting = std::move(at->second);
        closing_.erase(at);
        for (const Then& told : waiting)
            if (told) told(closed);
    });
}

void DocController::closeOnce(GEDCOMDocument& document, Then then) {
    const auto tell = [&then](bool closed) {
        if (then) then(closed);
    };
    Entry* entry = entryFor(document);
    if (!entry) return tell(true);
    if (leftToAfterWork(document, [this, target = &document, then] {
            if (entryFor(*target))
                closeOnce(*target, then);
            else if (then)
                then(true);
        }))
        return;
    // A value still being typed counts as a change to save or discard.
    if (!document.storeTyping()) return tell(false);
    // The typing's questions ran the event loop: a client may not close
    // it meanwhile, but a window of its own may have.
    if (!entryFor(document)) return tell(true);
    if (document.isDocumentEdited()) {
        switch (prompts_.askSaveChanges(entry->name)) {
        case SaveAnswer::Cancel: return tell(false);
        case SaveAnswer::Save:
            // Closed once the save is over, and asked about again when the
            // user changed it meanwhile.
            saveDocument(document, [this, target = &document, then](bool saved) {
                if (!saved) {
                    if (then) then(false);
                    return;
                }
                // Told while the save is taken in: the close comes after.
                later([this, target, then] {
                    if (entryFor(*target))
                        closeOnce(*target, then);
                    else if (then)
                        then(true);
                });
            });
            return;
        case SaveAnswer::DontSave: break;
        }
    }
    remove(document);
    tell(true);
}

void DocController::closeAllDocuments(Then then) {
    // The edited ones are asked about first, so that Cancel keeps every
    // database not yet answered for, the unedited ones too. Each question
    // and save runs the event loop: a database that arrives or is edited
    // meanwhile (one a bus client makes, a file a second start hands over)
    // is asked about in its turn, and one closed meanwhile is not asked
    // about. Every typing is stored first, its questions answered: what it
    // stores makes its database one to ask about, and a Try Again keeps
    // them all.
    for (GEDCOMDocument* open : documents())
        if (entryFor(*open) && !open->storeTyping()) {
            if (then) then(false);
            return;
        }
    closeNext(std::move(then));
}

GEDCOMDocument* DocController::nextToReview() const {
    for (GEDCOMDocument* open : documents())
        if (open->isDocumentEdited() || open->ui().valueBeingTyped()) return open;
    return entries_.empty() ? nullptr : entries_.front()->document.get();
}

void DocController::closeNext(Then then) {
    GEDCOMDocument* next = nextToReview();
    if (!next && reading_.empty() && arrivals_) {
        arrivals_();
        next = nextToReview();
    }
    if (!next && !reading_.empty()) {
        // A database still being read (a file a second start handed over)
        // is reviewed once it is open, never left behind by the review.
        QTimer::singleShot(kRetryAfterWorkMilliseconds, this, [this, then = std::move(then)] { closeNext(then); });
        return;
    }
    if (!next) {
        if (then) then(true);
        return;
    }
    closeDocument(*next, [this, then = std::move(then)](bool closed) {
        if (!closed) {
            if (then) then(false);
            return;
        }
        closeNext(then);
    });
}

void DocController::saveDocument(GEDCOMDocument& document, Then then) {
    if (!entryFor(document) || !document.ui().endEditingBeforeSave()) {
        if (then) then(false);
        return;
    }
    const auto& file = document.myFileName();
    if (!file || document.fileType() != GEDCOMDocument::kPackageType) return saveDocumentAs(document, std::move(then));
    saveInPlace(document, std::move(then));
}

void DocController::autosaveDocument(GEDCOMDocument& document) {
    if (!entryFor(document) || !document.myFileName() || document.fileType() != GEDCOMDocument::kPackageType)
        return;
    saveInPlace(document, {});
}

void DocController::saveInPlace(GEDCOMDocument& document, Then then) {
    // Into the package the database is in when the save begins: a Save As
    // under way may make it another.
    document.startSaveInPlace([this, target = &document, then = std::move(then)](bool done, const std::string& error) {
        if (!done) {
            // Cancel in the question about another program's changes is no failure.
            if (target->readWriteStatus() != GEDCOMDocument::Cancelled)
                alert(tr("The document %1 could not be saved.").arg(quoted(displayName(*target))), qt(error));
        } else if (entryFor(*target)) {
            target->startAutoSaveTimer();
            updateWindow(*target);
        }
        if (then) then(done);
    });
}

void DocController::saveDocumentAs(GEDCOMDocument& document, Then then) {
    Entry* entry = entryFor(document);
    if (!entry || !document.ui().endEditingBeforeSave()) {
        if (then) then(false);
        return;
    }
    std::optional<fs::path> chosen = prompts_.savePath(entry->name);
    // The panel ran the event loop, and so does the question before the
    // package of the name the extension makes is replaced: the database
    // may have gone meanwhile. Cancelled there, nothing is written and the
    // database stays on its file, its changes still to save.
    if (!chosen || !entryFor(document) ||
        !FilePanel::mayWriteInstead(*chosen, packageFor(*chosen),
                                    tr("Replacing it puts this database in its place; what it holds now is lost."),
                                    prompts_.confirmReplace) ||
        !entryFor(document)) {
        if (then) then(false);
        return;
    }
    saveDocumentTo(document, *chosen, [this, target = &document, then = std::move(then)](bool done, const std::string& error) {
        if (!done && !error.empty())
            alert(tr("The document %1 could not be saved.").arg(quoted(displayName(*target))), qt(error));
        if (then) then(done);
    });
}

void DocController::saveDocumentTo(GEDCOMDocument& document, const fs::path& path,
                                   std::function<void(bool done, const std::string& error)> ended) {
    const fs::path target = packageFor(path);
    if (GEDCOMDocument* other = documentForPath(target); other && other != &document) {
        if (ended) ended(false, tr("Another open document is stored there; close it first.").toStdString());
        return;
    }
    document.startSave(target, true, document.myFileName(),
                       [this, doc = &document, target, ended = std::move(ended)](bool done, const std::string& error) {
                           // A database without a window of this controller has nothing more to update.
                           if (Entry* entry = done ? entryFor(*doc) : nullptr) {
                               entry->source = target;
                               entry->name = qt(target.stem().string());
                               doc->startAutoSaveTimer();
                               noteNewRecentDocumentURL(target);
                               updateWindow(*doc);
                           }
                           if (ended) ended(done, error);
                       });
}

void DocController::revertDocument(GEDCOMDocument& document) {
    Entry* entry = entryFor(document);
    if (!entry || !document.myFileName() || document.fileType() != GEDCOMDocument::kPackageType) return;
    if (leftToAfterWork(document, [this, target = &document] {
            if (entryFor(*target)) revertDocument(*target);
        }))
        return;
    // A value still being typed is among the changes the revert drops, so
    // that typing found at its end was begun while it read.
    if (!document.storeTyping() || !entryFor(document)) return;
    entry = entryFor(document);
    if (!prompts_.confirmRevert(entry->name) || !entryFor(document)) return;
    const fs::path file = normalized(*document.myFileName());
    // What the read replaces is the database as it is now: a client's
    // change meanwhile is refused; the user's own change (an edit, an undo,
    // typing) or work on it (a save, an export, a merge, a consolidation)
    // keeps the database as it is then, with word of it.
    struct Watch {
        std::optional<GEDCOMDocument::Reverting> reverting;
        Observation changes;
        bool changed = false;
    };
    auto watch = std::make_shared<Watch>();
    watch->reverting.emplace(document);
    watch->changes = NotificationCenter::defaultCenter().addObserver(
        notification_names::DocumentChangeCountChanged, static_cast<const void*>(&document),
        [changed = &watch->changed](const Notification&) { *changed = true; });
    // The saved version is read before the open one goes, so a package
    // that no longer reads leaves the document as it was.
    auto fresh = makeEntry();
    fresh->document = std::make_unique<GEDCOMDocument>();
    fresh->document->setUI(fresh->ui.get());
    fresh->source = file;
    GEDCOMDocument* reading = fresh->document.get();
    reading_.push_back(std::move(fresh));
    reading->startRead(file, GEDCOMDocument::kPackageType,
                       [this, reading, target = document.handle(), watch](bool done, const std::string& error) {
        // Whatever comes of it, the read is over.
        const bool workedOn = watch->reverting && watch->reverting->workMeanwhile();
        watch->reverting.reset();
        watch->changes.reset();
        const auto at = std::find_if(reading_.begin(), reading_.end(),
                                     [reading](const auto& one) { return one->document.get() == reading; });
        if (at == reading_.end()) return;
        std::unique_ptr<Entry> fresh = std::move(*at);
        reading_.erase(at);
        GEDCOMDocument* document = target.lock().get();
        Entry* entry = document ? entryFor(*document) : nullptr;
        // A change of this very turn is counted before it is looked for.
        if (done && entry) document->undo().endEventGroup();
        // Made over work on the database, the revert would drop what the
        // work added (a merge's records) or leave the work's end (a save's,
        // a Save As's, a close's) to a database no longer there, the file
        // then holding other records than the one shown: the database
        // stays, and the work ends as at any other time.
        const bool changed = done && entry && (watch->changed || document->ui().valueBeingTyped());
        const bool keptMeanwhile = done && entry && (workedOn || changed);
        if (!done || !entry || keptMeanwhile) {
            if (keptMeanwhile)
                alert(tr("The document %1 was not reverted.").arg(quoted(entry->name)),
                      workedOn ? tr("A save, an export, a merge or a consolidation of it ran while its saved "
                                    "version was read; it is kept as it is now.")
                               : tr("It was changed while its saved version was read; it is kept as it is now."));
            else if (!done && entry && reading->readWriteStatus() != GEDCOMDocument::Cancelled) {
                tellHeldNotes(*fresh);
                alert(tr("The document %1 could not be reverted.").arg(quoted(entry->name)), qt(error));
            }
            Dispatcher::current().postDeferred(this, [gone = std::shared_ptr<Entry>(std::move(fresh))] {});
            return;
        }
        const QString name = entry->name;
        const QRect geometry = entry->window ? entry->window->geometry() : QRect();
        // Asked before its window goes: the user who waits there waits for the new one.
        const bool elsewhere = AppAlerts::keyboardElsewhere(entry->window.get());
        const QPointer<QWidget> userAt = QApplication::activeWindow();
        const bool atOurs = userAt != nullptr;
        remove(*document);
        // The window the user was at (a record window of this database, a
        // question over one) went with it: the new window takes its place
        // and the keyboard, which the window manager would otherwise hand
        // to whichever window had it before, another database's too.
        const bool userAtGone = atOurs && (userAt.isNull() || !userAt->isVisible());
        GEDCOMDocument* reverted = install(std::move(fresh), name, elsewhere && !userAtGone);
        if (QMainWindow* window = windowForDocument(*reverted); window && geometry.isValid())
            window->setGeometry(geometry);
    });
}

void DocController::tellHeldNotes(Entry& entry) {
    for (const auto& [message, information] : std::exchange(entry.heldNotes, {})) alert(message, information);
}

void DocController::alert(const QString& message, const QString& information) const {
    if (prompts_.alert) prompts_.alert(message, information);
}

// Told at the end of work (a read, a save, a revert) that ran while the user
// went on: no question, so it takes the keyboard only from a user who waits
// for it. The controller holds it, so that it ends with the program.
void DocController::tellFailure(const QString& message, const QString& information) {
    const bool elsewhere =
        AppAlerts::keyboardElsewhere(nullptr) && !(answeringPanel_ && QApplication::activeWindow() == nullptr);
    auto* box = new QMessageBox(QMessageBox::Critical, tr("Kinlore II"), message, QMessageBox::Ok);
    box->setInformativeText(information);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    std::erase_if(failures_, [](const QPointer<QMessageBox>& told) { return told.isNull(); });
    failures_.emplace_back(box);
    AppAlerts::showUnasked(*box, elsewhere);
}

// ---- Menus and window events

// Menu commands and the close box run on the next turn of the event loop:
// closing deletes the window whose menu or event is still being handled.
void DocController::later(std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); }

QMenu* DocController::buildFileMenu(QWidget* parent, GEDCOMDocument* document) {
    auto* menu = new QMenu(tr("&File"), parent);
    auto onDocument = [this, document](void (DocController::*command)(GEDCOMDocument&, Then)) {
        return [this, document, command] {
            later([this, document, command] {
                if (document && entryFor(*document)) (this->*command)(*document, {});
            });
        };
    };
    menu->addAction(tr("&New"), QKeySequence::New, this, [this] { later([this] { newDocument(); }); });
    menu->addAction(tr("&Open…"), QKeySequence::Open, this, [this] { later([this] { openDocumentFromPanel(); }); });
    QMenu* recent = menu->addMenu(tr("Open &Recent"));
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
    fillRecentMenu(recent);
    menu->addSeparator();
    const struct {
        QString title;
        QKeySequence keys;
        void (DocController::*command)(GEDCOMDocument&, Then);
    } commands[] = {{tr("&Close"), QKeySequence::Close, &DocController::closeDocument},
                    {tr("&Save"), QKeySequence::Save, &DocController::saveDocument},
                    {tr("Save &As…"), QKeySequence::SaveAs, &DocController::saveDocumentAs}};
    for (const auto& command : commands) {
        QAction* action = menu->addAction(command.title, command.keys, this, onDocument(command.command));
        action->setEnabled(document != nullptr);
    }
    QAction* revert = menu->addAction(tr("Re&vert to Saved"), this, [this, document] {
        later([this, document] {
            if (document && entryFor(*document)) revertDocument(*document);
        });
    });
    revert->setEnabled(document != nullptr);
    menu->addSeparator();
    QAction* preferences = menu->addAction(tr("Preferences…"), preferencesKeys(), this,
                                           [this] { later([this] { emit preferencesRequested(); }); });
    preferences->setMenuRole(QAction::PreferencesRole);
    menu->addSeparator();
    QAction* quit = menu->addAction(tr("&Quit"), quitKeys(), this, [this] { later([this] { emit quitRequested(); }); });
    quit->setMenuRole(QAction::QuitRole);
    return menu;
}

void DocController::fillRecentMenu(QMenu* menu) {
    menu->clear();
    for (const fs::path& path : recent_.recentDocumentURLs())
        menu->addAction(qt(path.filename().string()), this, [this, path] {
                later([this, path] {
                    const bool outer = std::exchange(answeringPanel_, true);
                    openDocument(path);
                    answeringPanel_ = outer;
                });
            })
            ->setToolTip(qt(path.string()));
    if (!menu->isEmpty()) menu->addSeparator();
    QAction* clear = menu->addAction(tr("Clear Menu"), this, [this] { recent_.clearRecentDocuments(); });
    clear->setEnabled(!recent_.recentDocumentURLs().empty());
}

bool DocController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
    for (const auto& entry : entries_) {
        if (entry->window.get() != watched) continue;
        event->ignore();
        GEDCOMDocument* document = entry->document.get();
        later([this, document] {
            if (entryFor(*document)) closeDocument(*document, {});
        });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kl
