/*
 * Carries out on Qt what scripts ask of the application: settings, the opening error, dialogs,
 * documents, relatives windows and printing. The settings, font and opening error calls hop to the
 * main thread and wait, while the panel, document and window calls work where they are called and
 * so belong on the GUI thread. Relatives windows come about in one way, from a record to its
 * document's index window to a new tree, whether asked for directly or through the opener
 * registered with IndexScriptHost. Windows made or brought forward here are also noted in
 * WindowStack, so that the next command finds them in front.
 */
#include "scripting/ui/QtScriptApplication.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <filesystem>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/GEDCOMWindowController.h"
#include "browser/ui/BrowserController.h"
#include "charts/ui/RelativesController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "index/DocumentWindows.h"
#include "index/IndexScriptHost.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/WindowStack.h"
#include "model/INDIRecord.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"
#include "script/Templates.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/ScriptDialogs.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// A document window controller's platform window is its widget.
QWidget* widgetOf(const void* window) { return const_cast<QWidget*>(static_cast<const QWidget*>(window)); }

// A value the GUI thread owns, read from whichever thread asks.
template <class Read>
auto onMainThread(Read read) {
    // The value is default-made first and assigned on the main thread, so the type read must allow
    // both. Capturing by reference holds because the caller waits here until the assignment is
    // done.
    decltype(read()) value{};
    Dispatcher::current().postAndWait([&] { value = read(); });
    return value;
}

}  // namespace

QtScriptApplication::QtScriptApplication(UserDefaults& defaults, std::shared_ptr<AppleScriptActivePanel> panel)
    : defaults_(defaults), panel_(std::move(panel)) {}

int QtScriptApplication::mappingAPI() const {
    return static_cast<int>(onMainThread([&] { return defaults_.integerForKey("Select Mapping API"); }));
}

std::string QtScriptApplication::formatLanguage() const {
    return onMainThread([] {
        // Without a library folder the language is an empty string, not an error.
        LibraryFolder* library = AppController::sharedLibrary();
        return library ? library->templates().language() : std::string();
    });
}

std::string QtScriptApplication::currentInterfaceFormat() const {
    return onMainThread([&] {
        // Trailing slashes go first: with one left on, the path has no file name and so no
        // extension to drop. "/a/Formats/Plain.ext/" becomes "/a/Formats/Plain.ext", then
        // "/a/Formats/Plain". A lone "/" is kept, and only the last extension is cut, so
        // "/a/b.c.d" gives "/a/b.c".
        std::string path = expandTilde(defaults_.stringForKey(LibraryFolder::currentFormatKey).value_or(""));
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const fs::path format(path);
        return format.has_extension() ? (format.parent_path() / format.stem()).string() : path;
    });
}

int QtScriptApplication::openingError() const {
    return onMainThread([this] {
        AppController* app = AppController::myApp();
        // Before there is an application controller, the code kept by the base class answers
        // instead.
        return app ? app->openingError() : ScriptApplication::openingError();
    });
}

void QtScriptApplication::setOpeningError(int code) {
    Dispatcher::current().postAndWait([&] {
        // The code is written to both places openingError can read from, so a code set while there
        // is no controller is still found.
        if (AppController* app = AppController::myApp()) app->setOpeningError(code);
        ScriptApplication::setOpeningError(code);
    });
}

bool QtScriptApplication::hasFont(const std::string& family) const {
    // The family must match an installed name exactly, upper and lower case included.
    return onMainThread([&] { return QFontDatabase::families().contains(QString::fromStdString(family)); });
}

bool QtScriptApplication::messageVisible() { return panel_ && panel_->isVisible(); }

void QtScriptApplication::setMessageVisible(bool visible) {
    if (!panel_) return;
    if (visible) {
        panel_->show();
        panel_->raise();
    } else {
        panel_->hide();
    }
}

std::size_t QtScriptApplication::openDocumentCount() {
    DocController* documents = DocController::sharedDocumentController();
    return documents ? documents->documents().size() : 0;
}

std::array<double, 4> QtScriptApplication::screenRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0, 0, 0};
    // The whole primary screen, as origin and size rather than two corners: a 1920 by 1080 screen
    // at the origin gives 0, 0, 1920, 1080. With no screen all four are zero.
    const QRect frame = screen->geometry();
    return {double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())};
}

std::string QtScriptApplication::doUserOptionCommand(const Dictionary& arguments, ISInterpreter* target) {
    return ScriptDialogs::doUserOptionCommand(arguments, target);
}

std::string QtScriptApplication::argsOpenFile(const Dictionary& arguments, ISInterpreter* target) {
    return ScriptDialogs::argsOpenFile(arguments, target);
}

std::string QtScriptApplication::argsUserSaveFile(const Dictionary& arguments, ISInterpreter* target) {
    return ScriptDialogs::argsUserSaveFile(arguments, target);
}

Array QtScriptApplication::doUserInputCommand(const Dictionary& arguments, ISInterpreter* target) {
    return ScriptDialogs::doUserInputCommand(arguments, target);
}

Array QtScriptApplication::userChoiceCommand(const Dictionary& arguments, ISInterpreter* target) {
    return ScriptDialogs::userChoiceCommand(arguments, target);
}

void QtScriptApplication::createDocument() {
    DocController* documents = DocController::sharedDocumentController();
    GEDCOMDocument* made = documents ? documents->newDocument(true) : nullptr;
    // The new database is the front one for the script's next command, not
    // only once the desktop has activated its window.
    if (QWidget* window = made ? documents->windowForDocument(*made) : nullptr) WindowStack::shared().noteActivated(window);
}

void QtScriptApplication::urlOpenURL(const std::string& address) {
    const bool web = address.size() >= 9 && asciiLower(address.substr(0, 4)) == "http";
    QDesktopServices::openUrl(web ? QUrl(QString::fromStdString(address))
                                  : QUrl::fromLocalFile(QString::fromStdString(expandTilde(address))));
}

bool QtScriptApplication::openPath(const std::string& path) {
    std::error_code error;
    // The error code overload keeps a failed look at the disk from throwing; it then counts as not
    // existing. The path is used as given, with no tilde expansion.
    if (path.empty() || !fs::exists(path, error)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtScriptApplication::openDocumentFile(const std::string& path) {
    DocController* documents = DocController::sharedDocumentController();
    if (!documents) {
        AppAlerts::criticalAlert("The requested file failed to open.", "No documents can be opened.", nullptr);
        setOpeningError(1);
        return;
    }
    // The script asks how it went until the read is over.
    documents->openDocumentUntold(expandTilde(path), [this](GEDCOMDocument* opened, const std::string& error) {
        // A script's file that did not open is told as such, the reader's
        // reason below; a read the user cancelled tells nothing.
        if (!opened && !error.empty()) AppAlerts::criticalAlert("The requested file failed to open.", error, nullptr);
        // Zero stands for an opened document. A cancelled read also ends as 1, though no alert was
        // shown for it.
        setOpeningError(opened ? 0 : 1);
    });
}

void QtScriptApplication::buildScriptsMenu() {
    if (LibraryFolder* library = AppController::sharedLibrary()) library->buildScriptsMenu();
}

namespace {

// The document's index window, for the individual of one of its records.
IndexWindow* indexWindowOf(const INDIRecord& individual) {
    // The owner is found by address: the record's model is compared with each open document's
    // model, cast to RecordStore so that both pointers name the same base. A record of no open
    // document gives null, as does a document whose window is not an IndexWindow.
    DocController* documents = DocController::sharedDocumentController();
    if (!documents) return nullptr;
    for (GEDCOMDocument* document : documents->documents())
        if (static_cast<const RecordStore*>(&document->gedcomModel()) == individual.model())
            return dynamic_cast<IndexWindow*>(documents->windowForDocument(*document));
    return nullptr;
}

// A new ancestors or descendants window of the individual, not yet shown.
RelativesController* makeRelatives(IndexWindow& index, const std::shared_ptr<INDIRecord>& individual, bool ancestors,
                                   std::optional<int> generations, std::optional<bool> chart) {
    DocumentWindows& windows = index.documentWindows();
    QString name = index.windowTitle();
    // Qt's mark for unsaved changes is part of the title text and must not end up in the new
    // window's name.
    name.remove("[*]");
    // The cast gives both branches of the choice one common pointer type.
    RelativesController* window =
        ancestors ? static_cast<RelativesController*>(new AncestorController(
                        index.document(), windows, index.styleLibrary(), index.userDefaults(), name))
                  : new DescendantController(index.document(), windows, index.styleLibrary(),
                                             index.userDefaults(), name);
    // The number asked for wins; without one the user's setting for initial generations applies.
    const int levels = generations.value_or(
        static_cast<int>(index.userDefaults().integerForKey(RelativesController::kInitialGenerations)));
    window->initForRecord(individual, levels);
    // With no chart mode given, the window keeps the one it came up with.
    if (chart) window->setChartMode(*chart);
    return window;
}

// The window is the document's front one for the caller's next request or
// command at once: the desktop activates it later, or never when it keeps
// the focus where the user is.
void bringForward(QWidget& window) {
    AppAlerts::bringForwardUnasked(window);
    WindowStack::shared().noteActivated(&window);
}

// The document's list entry of a relatives window, as scripts hold it.
std::shared_ptr<Object> entryOf(DocumentWindows& windows, const RelativesWindow* tree) {
    // Matching the raw pointer against the shared entries lets the script hold a share in the
    // controller's ownership. A null tree matches no live entry and gives null.
    for (const auto& controller : windows.windowControllers())
        if (controller.get() == tree) return controller;
    return nullptr;
}

}  // namespace

bool QtScriptApplication::showRelatives(const std::shared_ptr<Object>& person, bool ancestors,
                                        std::optional<int> generations, std::optional<bool> chart) {
    // A null person or a record that is not an individual ends here as null, and the method
    // returns false.
    auto individual = std::dynamic_pointer_cast<INDIRecord>(person);
    IndexWindow* index = individual ? indexWindowOf(*individual) : nullptr;
    if (!index) return false;
    DocumentWindows& windows = index->documentWindows();
    // An ancestors or descendants tree already open for this person is brought forward as it
    // stands; the generations and chart mode asked for apply only to a new window.
    if (RelativesWindow* open = windows.findRecordTree(individual, ancestors ? "Ancest" : "Descend")) {
        bringForward(*widgetOf(open->window()));
        return true;
    }
    bringForward(*makeRelatives(*index, individual, ancestors, generations, chart));
    return true;
}

void QtScriptApplication::installRelativesOpener() {
    // The opener captures nothing, so it does not depend on this object. It stays registered until
    // uninstallRelativesOpener replaces it with an empty one.
    IndexScriptHost::setRelativesOpener([](IndexController&, DocumentWindows& windows,
                                           const std::shared_ptr<GEDCOMRecord>& person,
                                           const RecordScriptHost::RelativesRequest& request) -> Value {
        auto individual = std::dynamic_pointer_cast<INDIRecord>(person);
        IndexWindow* index = individual ? indexWindowOf(*individual) : nullptr;
        // The person must belong to the document whose window list came with the request;
        // otherwise the tree would be built for another document. The answer is then an empty
        // value.
        if (!index || &index->documentWindows() != &windows) return {};
        // The chart mode is the user's first view unless the command names one.
        const std::optional<bool> chart =
            request.chart ? request.chart
                          : std::optional<bool>(index->userDefaults().boolForKey(RelativesController::kChartModeFirst));
        // Unlike showRelatives, this makes a new window without looking for an open one, so
        // closing it after a list request leaves the user's own trees alone.
        RelativesController* window = makeRelatives(*index, individual, request.ancestors, request.generations, chart);
        if (request.list) {
            // The rows of a tree made for them alone; the window goes again.
            Array rows = window->listedRows(request.forScript);
            window->close();
            return Value(std::move(rows));
        }
        bringForward(*window);
        const auto entry = entryOf(windows, windows.findRecordTree(individual, request.ancestors ? "Ancest" : "Descend"));
        // The script gets the window's entry to work with, or plain true when the document lists
        // none for this person and kind.
        return entry ? Value(entry) : Value(true);
    });
}

void QtScriptApplication::uninstallRelativesOpener() { IndexScriptHost::setRelativesOpener({}); }

void QtScriptApplication::scriptFractionDone(const std::optional<double>& fraction,
                                             const std::optional<std::string>& message) {
    if (!panel_) return;
    // The two are independent: whichever is absent leaves that part of the panel as it was.
    if (fraction) panel_->showFractionDone(*fraction);
    if (message) panel_->showScriptMessage(*message);
}

std::string QtScriptApplication::windowTitle(const void* window) {
    if (!window) return {};
    QString title = widgetOf(window)->windowTitle();
    // windowTitle returns the text as it was set, with the placeholder still in it; Qt resolves it
    // only for display.
    title.remove("[*]");
    return title.toStdString();
}

void QtScriptApplication::printWindow(const void* window, bool showDialog, const std::optional<Dictionary>& settings,
                                      PrintEnded ended) {
    // The cast back from an untyped pointer holds only if it was made from a QWidget pointer. A
    // null window fails every cast below and so reaches the base class.
    QWidget* widget = window ? widgetOf(window) : nullptr;
    // A job that could not be started is the script's error, not an alert
    // left waiting on the window.
    std::string failure;
    if (auto* index = dynamic_cast<IndexWindow*>(widget)) {
        index->printWithDialog(showDialog, settings, &failure);
    } else if (auto* browser = dynamic_cast<BrowserController*>(widget)) {
        // The record is laid out for paper on later turns: the job tells
        // its own end.
        browser->printWithDialog(showDialog, settings, std::move(ended));
        return;
    } else if (auto* relatives = dynamic_cast<RelativesController*>(widget)) {
        relatives->printWithDialog(showDialog, settings, &failure);
    } else {
        ScriptApplication::printWindow(window, showDialog, settings, std::move(ended));
        return;
    }
    // Index and relatives windows report as soon as their print call returns. An empty failure
    // text becomes no value, which tells the script there was no error.
    ended(failure.empty() ? std::nullopt : std::optional<std::string>(failure));
}

}  // namespace kl
