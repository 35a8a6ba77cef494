/*
 * Connects the application's windows with the library of extensions and formats and with the
 * machinery that runs scripts. The constructor hands out callbacks that capture this object, and
 * the destructor takes the static ones back. A chosen menu item comes back as a tag, which the
 * library turns into a path; the path's suffix then decides whether it becomes the current format,
 * opens in the editor or runs through runner(). The runner and the controller are made on first
 * use and report to one shared panel. Until addMenusToDocumentWindows has been called, scripts see
 * no open documents.
 */
#include "scripting/ui/ScriptsDesktop.h"

#include "app/ui/ExtensionDocs.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/DocController.h"
#include "browser/ui/BrowserController.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/EditorHandOff.h"
#include "foundation/AsciiText.h"
#include "foundation/Logger.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/ui/WindowStack.h"
#include "scripting/ExtensionInstaller.h"
#include "scripting/ScriptController.h"
#include "scripting/ScriptRunner.h"
#include "app/ui/SharedWidget.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/QtClipboard.h"
#include "scripting/ui/QtScriptApplication.h"
#include "scripting/ui/ScriptDialogs.h"
#include "app/ui/FilePanel.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace kl {

namespace {

// These tags do two jobs: validateMenuTag is asked with them whether the item is enabled, and
// removePluginMenuCmd picks the library by them.
constexpr int userExtensionsTag = 8003;
constexpr int anyExtensionsTag = 8005;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Numbers that are neither System nor User count as Format, so an unknown one does not fail here.
ScriptLinkType linkType(int type) {
    if (type == static_cast<int>(ScriptLinkType::System)) return ScriptLinkType::System;
    if (type == static_cast<int>(ScriptLinkType::User)) return ScriptLinkType::User;
    return ScriptLinkType::Format;
}

constexpr const char* kEditorService = "org.kinlore.KinloreEditor";
// Compared with the text of the editor's error reply, so it must match that text exactly;
// otherwise a format still opening would be reported as a failure instead of being tried again.
constexpr const char* kNoFormatOpen = "No format document is open.";

// interface() is null on a bus that is not connected, hence the test before it is used.
bool editorOnBus(const QDBusConnection& bus) {
    return bus.interface() && bus.interface()->isServiceRegistered(kEditorService).value();
}

// Kinlore Editor's ShowTemplate over the session bus, once the editor that
// was just asked to open the format is up and has it open. The editor may
// take seconds to start: the request is tried again from the event loop
// every 50 ms for up to 10 s, and its answer is awaited without blocking,
// so that Kinlore II's windows go on meanwhile.
class TemplateRequest : public QObject {
public:
    // Nothing is sent from the constructor: the first step waits for the next turn of the event
    // loop, so done is never called before the caller has returned. The object deletes itself in
    // finish(); if the parent goes first, the request dies with it and done is not called.
    TemplateRequest(const std::string& name, const std::string& list, ScriptsDesktop::TemplateDone done,
                    QObject* parent)
        : QObject(parent), name_(qt(name)), list_(qt(list)), done_(std::move(done)) {
        waited_.start();
        QTimer::singleShot(0, this, [this] { step(); });
    }

private:
    static constexpr int kStartMilliseconds = 10000;
    static constexpr int kRetryMilliseconds = 50;

    void again() { QTimer::singleShot(kRetryMilliseconds, this, [this] { step(); }); }
    // One try. It ends by scheduling another, by sending the call, or by finishing, so no two
    // tries overlap.
    void step() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return finish(std::string("The session bus cannot be reached."));
        if (!editorOnBus(bus)) {
            // The clock starts once, in the constructor, and is not reset between tries. Waiting
            // for the editor to appear and waiting for its format to open thus share the same 10
            // s.
            if (waited_.elapsed() > kStartMilliseconds)
                return finish(std::string("Kinlore Editor did not answer on the session bus."));
            return again();
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kEditorService, "/org/kinlore/KinloreEditor",
                                                          "org.kinlore.KinloreEditor.Documents", "ShowTemplate");
        call << name_ << list_;
        // Otherwise the bus itself could start an editor beside the one openInEditor has just
        // asked for.
        call.setAutoStartService(false);
        // The call has a timeout of its own, so one sent after 9 s may be answered as late as 19
        // s. As a child of this object the watcher, and its handler, go away with it.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kStartMilliseconds), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            // Deleted later since the watcher is still emitting the signal being handled.
            watcher->deleteLater();
            if (!watcher->isError()) return finish(std::nullopt);
            const QString message = watcher->error().message();
            // The format is still opening in a freshly started editor.
            if (message == kNoFormatOpen && waited_.elapsed() <= kStartMilliseconds) return again();
            // nullopt means success to the callback, so a failure without a message gets a text of
            // its own.
            finish(message.isEmpty() ? std::string("Unspecified error") : message.toStdString());
        });
    }
    // The callback is moved to a local first. It may open an alert, which runs an event loop, and
    // it must stay alive whatever happens to this object meanwhile.
    void finish(std::optional<std::string> failure) {
        ScriptsDesktop::TemplateDone done = std::move(done_);
        deleteLater();
        if (done) done(std::move(failure));
    }

    QString name_;
    QString list_;
    ScriptsDesktop::TemplateDone done_;
    QElapsedTimer waited_;
};

}  // namespace

// application_ is built from panel_, so panel_ must stay declared before it in the class: members
// are initialised in the order of declaration, not of this list.
ScriptsDesktop::ScriptsDesktop(UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      panel_(makeSharedWidget<AppleScriptActivePanel>(defaults)),
      clipboard_(std::make_shared<QtClipboard>()),
      application_(std::make_shared<QtScriptApplication>(defaults, panel_)),
      beep_([] { QApplication::beep(); }) {
    // The list is worked out at each call, so documents opened or brought to the front later are
    // seen.
    application_->setDocuments([this] { return documentsFrontToBack(); });
    application_->setCloser([this](GEDCOMDocument& document) {
        if (documents_) documents_->closeDocument(document);
    });
    application_->setCloseRefused([this](GEDCOMDocument& document) {
        // The name is fetched now and captured by value, because the document may be gone by the
        // time the alert comes up.
        const QString name = documents_ ? documents_->displayName(document) : QString();
        // The script's thread waits for the refusal, so the alert runs on a
        // later turn; it comes up without the keyboard, and once answered
        // the keyboard goes back to the field typed in, as it was.
        QTimer::singleShot(0, this, [name] {
            const AppAlerts::OverTyping typing;
            AppAlerts::runAlertOrClose(
                AlertButtons::Informational,
                QObject::tr("A script asked to close the database \u201C%1\u201D while you were typing in it; it was "
                            "not closed.")
                    .arg(name)
                    .toStdString(),
                QObject::tr("What you typed is kept. Store it, then close the database yourself or run the script "
                            "again.")
                    .toStdString(),
                AlertButtons(std::nullopt, std::nullopt, std::nullopt));
        });
    });
    // Formats' buttons and menus run their scripts here, and record
    // windows open their templates in the editor through here.
    AppController::setScriptRunner(
        [this](const std::string& name, int type, const std::optional<std::string>& message) {
            runner().runScript(name, linkType(type), message);
        },
        [this](const std::string& name, int type) { return runner().scriptName(name, linkType(type)); });
    QtScriptApplication::installRelativesOpener();
    // A missing format is passed on as nullopt, which editFormat takes as the current format. It
    // must not become an empty path.
    BrowserController::setEditFormatHandler(
        [this](const std::optional<std::string>& format, const std::string& name, const std::string& list) {
            editFormat(format ? std::optional<std::filesystem::path>(*format) : std::nullopt, name, list);
        });
}

ScriptsDesktop::~ScriptsDesktop() {
    // These hooks are static and capture this object. They are cleared first, so that windows
    // which outlive it do not call into a destroyed desktop.
    AppController::setScriptRunner({}, {});
    BrowserController::setEditFormatHandler({});
    QtScriptApplication::uninstallRelativesOpener();
    // The controller stops a run under way before the panel it reports to.
    controller_.reset();
}

// The documentation window is made once and kept, so asking again brings the same one to the
// front.
void ScriptsDesktop::showDocumentation() {
    LibraryFolder* folder = library();
    if (!folder) return beep_();
    if (!docs_) docs_ = std::make_unique<ExtensionDocs>(defaults_);
    // The menu follows every rebuild of the Extensions menu.
    docs_->insertMenu(folder->menus().documentationMenu());
    docs_->show();
    docs_->raise();
    docs_->activateWindow();
}

LibraryFolder* ScriptsDesktop::library() const { return AppController::sharedLibrary(); }

// library() is read when the controller is made, not at each use. A first call before the library
// exists would give the controller a null one for good.
ScriptController& ScriptsDesktop::controller() {
    if (!controller_) controller_ = std::make_unique<ScriptController>(ScriptController::Ports{panel_, clipboard_, application_, library()});
    return *controller_;
}

void ScriptsDesktop::initScripts() { controller().initScripts(); }

// The menu is filled at once, so its actions exist before it is first opened, and again each time
// it is about to show, which picks up changes in the library. Capturing the window by reference
// works because the menu belongs to that window's menu bar and goes with it.
void ScriptsDesktop::addMenus(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(tr("E&xtensions"));
    menu->setObjectName(QStringLiteral("Extensions"));
    menu->menuAction()->setData(extensionsMenuTag);
    fillExtensionsMenu(*menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, &window] {
        // A script chosen from a database window's own menu works on that
        // database, even when the desktop has not told us it is in front.
        WindowStack::shared().noteActivated(&window);
        fillExtensionsMenu(*menu);
    });
}

// Walks the windows from the front and moves the owner of each from open to ordered, so a document
// takes the place of its frontmost window and is listed once. With documents A, B, C and windows
// B, A, B the result is B, A, C: the second B window finds no owner left, and C, without a window
// in the stack, comes last.
std::vector<GEDCOMDocument*> ScriptsDesktop::documentsFrontToBack() const {
    if (!documents_) return {};
    std::vector<GEDCOMDocument*> open = documents_->documents();
    std::vector<GEDCOMDocument*> ordered;
    // A document owns its main window and also the windows its index has opened, so a record
    // window in front brings its database to the front too.
    auto owns = [this](GEDCOMDocument* document, const QWidget* window) {
        if (documents_->windowForDocument(*document) == window) return true;
        const IndexController* index = IndexController::forDocument(document);
        return index && index->windows() && index->windows()->findWindowController(window);
    };
    for (const QWidget* window : WindowStack::shared().frontToBack())
        for (auto it = open.begin(); it != open.end(); ++it)
            if (owns(*it, window)) {
                ordered.push_back(*it);
                // Erasing invalidates the iterator, so the loop has to be left right away.
                open.erase(it);
                break;
            }
    ordered.insert(ordered.end(), open.begin(), open.end());
    return ordered;
}

// Call this once, before document windows are made. Windows that already exist get no menu, and a
// second call would wrap the wrapper and add a second Extensions menu to each new window.
void ScriptsDesktop::addMenusToDocumentWindows(DocController& documents) {
    documents_ = &documents;
    DocController::WindowFactory made = documents.windowFactory();
    if (!made) return;
    // The earlier factory is captured by copy, as setWindowFactory replaces the one it came from.
    // A null window is passed on unchanged.
    documents.setWindowFactory([this, made](GEDCOMDocument& document, DocController& controller) {
        std::unique_ptr<QMainWindow> window = made(document, controller);
        if (window) addMenus(*window);
        return window;
    });
}

// Rebuilds the whole menu: first the library's tree, then the fixed items. Without a library only
// the fixed part appears, with the items that depend on it disabled.
void ScriptsDesktop::fillExtensionsMenu(QMenu& menu) {
    menu.clear();
    LibraryFolder* folder = library();
    // A std::function because the lambda calls itself for submenus. It captures by reference,
    // which is fine as it runs only within this call; the triggered handlers outlive it and so
    // take their tag by value.
    std::function<void(QMenu&, const std::vector<LibraryMenuItem>&)> render =
        [&](QMenu& into, const std::vector<LibraryMenuItem>& items) {
            for (const LibraryMenuItem& item : items) {
                // The tests go from the most special case to the plain one. A submenu wins over
                // the item's own tag, a negative tag makes a greyed line that cannot be chosen,
                // and tags from 0 up are commands.
                if (item.separator) {
                    into.addSeparator();
                } else if (!item.submenu.empty()) {
                    render(*into.addMenu(qt(item.title)), item.submenu);
                } else if (item.tag < 0) {
                    into.addAction(qt(item.title))->setEnabled(false);
                } else {
                    QAction* action = into.addAction(qt(item.title));
                    action->setData(item.tag);
                    // Must come before setChecked, since Qt ignores a check mark on an action that
                    // is not checkable. Choosing the item toggles the mark by itself, but the next
                    // rebuild sets it from the library again.
                    action->setCheckable(item.checked);
                    action->setChecked(item.checked);
                    const int tag = item.tag;
                    connect(action, &QAction::triggered, this, [this, tag] { openScriptsMenuCmd(tag); });
                }
            }
        };
    if (folder) render(menu, folder->menus().scriptsMenu());
    // The fixed items.
    menu.addSeparator();
    connect(menu.addAction(tr("Install Extensions…")), &QAction::triggered, this, [this] { installPluginMenuCmd(); });
    struct Fixed {
        const char* title;
        int tag;
    };
    for (const Fixed& fixed : {Fixed{"Remove User Extensions…", userExtensionsTag},
                               Fixed{"Remove System Extensions…", anyExtensionsTag}}) {
        QAction* action = menu.addAction(tr(fixed.title));
        action->setData(fixed.tag);
        // The answer is taken while the menu is built, so it is as fresh as the last time the menu
        // was opened.
        action->setEnabled(folder && folder->menus().validateMenuTag(fixed.tag));
        const int tag = fixed.tag;
        connect(action, &QAction::triggered, this, [this, tag] { removePluginMenuCmd(tag); });
    }
    connect(menu.addAction(tr("Documentation...")), &QAction::triggered, this, [this] { showDocumentation(); });
    menu.addSeparator();
    QAction* refresh = menu.addAction(tr("Refresh Extensions"));
    refresh->setEnabled(folder != nullptr);
    connect(refresh, &QAction::triggered, this, [this] { refreshScriptsMenu(); });
    QAction* restore = menu.addAction(tr("Restore Default Format"));
    restore->setEnabled(folder != nullptr);
    connect(restore, &QAction::triggered, this, [this] { restoreDefaultFormat(); });
}

// Without a library this does nothing, as does restoreDefaultFormat, since their menu items are
// disabled then.
void ScriptsDesktop::refreshScriptsMenu() {
    if (LibraryFolder* folder = library()) folder->buildScriptsMenu();
}

void ScriptsDesktop::restoreDefaultFormat() {
    if (LibraryFolder* folder = library()) folder->switchToDefaultFormat();
}

// The questions and notices the installer and the runner need, given as functions so that neither
// has to know the dialogs. Only the beep depends on this object.
ExtensionPrompts ScriptsDesktop::prompts() {
    ExtensionPrompts prompts;
    prompts.askOverwrite = [](const std::string& message, const std::string& informative) {
        // Index 0 is the first button, Overwrite. Any other response keeps the existing item.
        return AppAlerts::runCriticalAlert(message, informative, std::string("Overwrite"), std::string("Skip")) ==
               AlertButtons::responseForIndex(0);
    };
    prompts.criticalAlert = [](const std::string& message, const std::string& informative) {
        AppAlerts::criticalAlert(message, informative, nullptr);
    };
    prompts.infoAlert = [](const std::string& message, const std::string& informative) {
        AppAlerts::infoAlert(message, informative, nullptr);
    };
    // No target is passed, so the choice comes back as the return value only.
    prompts.choose = [](const Dictionary& arguments) { return ScriptDialogs::userChoiceCommand(arguments); };
    prompts.beep = [this] { beep_(); };
    return prompts;
}

// library() is dereferenced, so callers must have checked it before. The current format goes along
// as an expanded path, or an empty one when none is set.
ExtensionInstaller ScriptsDesktop::installer() {
    std::filesystem::path current;
    if (auto format = defaults_.stringForKey(LibraryFolder::currentFormatKey)) {
        // "~/A.kfrmt/" becomes the full path ending in "A.kfrmt". A path with a trailing slash
        // does not compare equal to one without; the size test keeps "/" from being emptied.
        std::string path = expandTilde(*format);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        current = path;
    }
    return ExtensionInstaller(*library(), prompts(), current);
}

void ScriptsDesktop::installPluginMenuCmd() {
    if (!library()) return;
    // Packages are chosen as the files they stand for.
    // A lone script installs as well as a package, and is listed with them.
    FilePanel dialog(nullptr, tr("Install an extension, format or script (.kplug, .kfrmt, .klscpt, .py)"), {},
                     tr("Extensions, formats and scripts (*.kplug *.kfrmt *.klscpt *.py)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenFiles().isEmpty()) return;
    const std::vector<std::filesystem::path> paths = dialog.chosenPaths();
    const int where = AppAlerts::runInfoAlert("Install into which library?", std::string(),
                                              std::string("User Library"), std::string("System Library"),
                                              std::string("Cancel"));
    // Button indexes follow the order of the titles above: 2 is Cancel, 1 the System Library. The
    // remaining answer installs for the user.
    if (where == AlertButtons::responseForIndex(2)) return;
    installer().installPlugIns(paths,
                               where == AlertButtons::responseForIndex(1) ? ExtensionInstaller::SystemLibrary
                                                                          : ExtensionInstaller::UserLibrary,
                               ExtensionInstaller::askAndReport);
}

// The caller has already named the library, so neither the file panel nor the question about it
// comes up here.
void ScriptsDesktop::installFromScript(const std::filesystem::path& path, bool userLibrary) {
    if (!library()) return;
    installer().installPlugIns({path}, userLibrary ? ExtensionInstaller::UserLibrary : ExtensionInstaller::SystemLibrary,
                               ExtensionInstaller::askAndReport);
}

// Returns the reason for a refusal, or nullopt once the request is accepted. The checks are made
// now, while the caller can still be told; the work follows in a later turn of the event loop, and
// a failure there no longer reaches the caller.
std::optional<std::string> ScriptsDesktop::runFromOutside(const std::filesystem::path& path) {
    // Save and Run on a format: the format becomes current; it is no
    // database to open nor a script to run.
    if (LibraryFolder::isFormatPackage(path)) {
        // The path is captured by copy because the caller's reference may be gone by then, and the
        // library is looked up afresh.
        QTimer::singleShot(0, this, [this, path] {
            if (LibraryFolder* folder = library()) folder->openFormatPackage(path);
        });
        return std::nullopt;
    }
    // What cannot run is the caller's to report; the run itself (and any
    // choice among an extension's scripts) comes once the caller has its
    // answer.
    std::string title = path.stem().string();
    if (auto refused = runner().refusalFor(path, title, ScriptRunSource::AppleEvent)) return refused->reason();
    // Every run restarts the panel, which would stop a script under way, or
    // the run a caller served earlier in this turn was told of before it
    // began.
    if (auto refused = controller().refusalFromOutside()) return refused->reason();
    // The caller is told its script runs: until it starts, the next caller
    // (one served in the same turn, behind the same typing or question) is
    // refused, not told so too.
    controller().reserveRun();
    QTimer::singleShot(0, this, [this, path] {
        // Released first, so that the early return below cannot leave the reservation standing,
        // which would keep later callers refused.
        controller().releaseReservedRun();
        std::string title = path.stem().string();
        std::filesystem::path script = path;
        // The suffix is compared in lower case, so "Report.KPLUG" is unpacked too. Without a
        // script from the bundle the run ends here.
        if (asciiLower(path.extension().string()) == ".kplug") {
            auto decoded = runner().decodePluginBundle(path, title);
            if (!decoded) return;
            script = *decoded;
        }
        runner().runScriptAtPath(script, title, ScriptRunSource::AppleEvent);
    });
    return std::nullopt;
}

// Any tag other than the user one means the System Library, so a new removal item would need its
// own case here.
void ScriptsDesktop::removePluginMenuCmd(int tag) {
    if (!library()) return;
    installer().removePlugins(tag == userExtensionsTag ? ExtensionInstaller::UserLibrary
                                                       : ExtensionInstaller::SystemLibrary);
}

// Made on first use and kept. The ports are lambdas that look up the controller, the panel and the
// documents when they are called, so making the runner does not make the controller.
ScriptRunner& ScriptsDesktop::runner() {
    if (runner_) return *runner_;
    ScriptRunner::Ports ports;
    ports.prompts = prompts();
    ports.interpret = [this](const std::filesystem::path& path, const std::string& title) {
        return controller().interpretScript(path, title);
    };
    ports.interpretRefusal = [this](const std::filesystem::path& path) { return controller().refusalToInterpret(path); };
    ports.startProcess = [this](const std::string& title, std::vector<std::string> arguments,
                                TaskCommand::Environment environment, std::filesystem::path folder) {
        // The restart has to come first: it stops whatever the panel is running, which after
        // runCommand would be the process just started.
        panel_->restart(title);
        panel_->showWindow();
        panel_->runCommand(std::move(arguments), std::move(environment), std::move(folder));
    };
    ports.setScriptMessage = [this](const std::string& message) { application_->setScriptMessage(message); };
    ports.storeTyping = [this] {
        // A value a database does not take asks the user, in a loop of its
        // own: each database is taken only while it is still open.
        for (GEDCOMDocument* document : documentsFrontToBack()) {
            // The outer list is a snapshot, so each pointer is looked up in a fresh list before it
            // is followed. If B closes while A's question is up, B is no longer found and is
            // skipped.
            const std::vector<GEDCOMDocument*> open = documentsFrontToBack();
            if (std::find(open.begin(), open.end(), document) != open.end()) document->ui().endEditingBeforeSave();
        }
    };
    // What a started process needs to reach this application. The bus address is added only when
    // set. The service name and document are added only when frontDocumentPath_ is installed, and
    // an empty path leaves KINLORE_DOCUMENT out, so a script can test whether it exists.
    ports.busEnvironment = [this] {
        TaskCommand::Environment environment;
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address.isEmpty()) environment["DBUS_SESSION_BUS_ADDRESS"] = address.toStdString();
        if (!frontDocumentPath_) return environment;
        environment["KINLORE_SERVICE"] = ScriptRunner::bundleIdentifier;
        if (std::string document = frontDocumentPath_(); !document.empty())
            environment["KINLORE_DOCUMENT"] = std::move(document);
        return environment;
    };
    runner_ = std::make_unique<ScriptRunner>(library(), defaults_, application_->appVersionNumber(), std::move(ports));
    return *runner_;
}

// Asks for the keyboard's state at this moment rather than that of the last event handled, so Alt
// counts if it is down when the item is chosen.
void ScriptsDesktop::openScriptsMenuCmd(int tag) {
    openScriptsMenuCmd(tag, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

// The suffix and Alt together choose the action. A format is made current, or with Alt opened in
// the editor; a script or an extension is run, or with Alt opened in the editor, except for
// AppleScripts, which only bring up an alert.
void ScriptsDesktop::openScriptsMenuCmd(int tag, bool alt) {
    LibraryFolder* folder = library();
    // The tag is resolved now, not when the menu was built, so one the library no longer knows
    // ends in a beep.
    const auto path = folder ? folder->menus().plugInAtIndex(tag) : std::nullopt;
    if (!path) {
        beep_();
        return;
    }
    const std::string kind = asciiLower(path->extension().string());
    std::string title = path->stem().string();
    if (kind == ".kfrmt") {
        if (!alt) return openFormat(*path);
        // The editor shows the template of the record window in front.
        auto* browser = dynamic_cast<BrowserController*>(QApplication::activeWindow());
        // When the active window is not a record window, or there is none, the cast gives null and
        // the fixed template name is used.
        editFormat(*path, browser ? browser->recordTemplate() : std::string("INDI Record Editing"), "Record Editing");
        return;
    }
    if (alt) {
        if (kind == ".scpt" || kind == ".applescript")
            AppAlerts::criticalAlert("The '" + title + "' extension is an AppleScript and cannot be edited here.",
                                     std::string("AppleScripts cannot run on Linux."), nullptr);
        else
            openInEditor(*path);
        return;
    }
    std::filesystem::path script = *path;
    // A bundle is not runnable itself, so the script is taken out of it first; other files run as
    // they are.
    if (kind == ".kplug") {
        auto decoded = runner().decodePluginBundle(*path, title);
        if (!decoded) return;
        script = *decoded;
    }
    runner().runScriptAtPath(script, title, ScriptRunSource::ExtensionsMenu);
}

// Without a format the current one from the defaults is edited. It is stored with a tilde, which
// has to be expanded before the editor gets the path.
void ScriptsDesktop::editFormat(const std::optional<std::filesystem::path>& format, const std::string& templateName,
                                const std::string& list) {
    const std::filesystem::path path =
        format ? *format
               : std::filesystem::path(expandTilde(defaults_.stringForKey(LibraryFolder::currentFormatKey).value_or("")));
    // The editor has to be opened first, because the template request does not start one and gives
    // up after its wait. An empty template name only opens the format.
    if (!openInEditor(path) || templateName.empty()) return;
    // Told when the editor has answered; the windows go on meanwhile.
    TemplateDone told = [](std::optional<std::string> failure) {
        if (failure) AppAlerts::infoAlert("The script to open a template in the Kinlore Editor failed.", *failure, nullptr);
    };
    // An installed showTemplate_ takes the place of the request over the bus. The request deletes
    // itself when done, and having this object as parent ends it early if the desktop goes.
    if (showTemplate_) showTemplate_(templateName, list, std::move(told));
    else new TemplateRequest(templateName, list, std::move(told), this);
}

// The usual way of opening is filled in only when none has been set, so one installed earlier
// stays in use. Returns false only after two failed tries and the alert, which tells editFormat to
// ask for no template.
bool ScriptsDesktop::openInEditor(const std::filesystem::path& path) {
    // A running editor is handed the file on the bus, so the template
    // shown next is of this format.
    if (!openInEditor_)
        openInEditor_ = [](const std::filesystem::path& file) {
            return EditorHandOff::openInEditor(file, QCoreApplication::applicationDirPath().toStdString());
        };
    // A second try, as the desktop sometimes refuses the first start.
    if (openInEditor_(path) || openInEditor_(path)) return true;
    AppAlerts::criticalAlert("The Kinlore Editor application could not be found or a copy is in the trash.",
                             std::string("Empty the trash and/or reinstall Kinlore II to restore the Kinlore Editor"),
                             nullptr);
    return false;
}

void ScriptsDesktop::openFormat(const std::filesystem::path& path) {
    LibraryFolder* folder = library();
    if (!folder) return beep_();
    // Opening a format makes it the current one; a format that fails to
    // open leaves the one in use.
    const std::optional<std::string> previous = defaults_.stringForKey(LibraryFolder::currentFormatKey);
    try {
        // The format in use is saved while the key still names it; after the next line the key
        // points at the new one.
        folder->saveCurrentFormat();
        // Stored relative to the home folder, as "~/Formats/A.kfrmt". Code that reads the key must
        // expand the tilde first, as installer() and editFormat do.
        defaults_.setObject(Value(abbreviateWithTilde(path.string())), LibraryFolder::currentFormatKey);
        folder->openCurrentFormat(previous);
    } catch (const std::exception& e) {
        // The exception ends here because this runs from a menu action, and exceptions must not
        // pass through Qt's event loop.
        Logger::log("The format '{}' could not be opened: {}", path.string(), e.what());
    }
}

}  // namespace kl
