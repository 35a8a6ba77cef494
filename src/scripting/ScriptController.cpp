/*
 * Starts internal scripts, turns a second one away while one runs, and passes the end of a run on
 * to the panel. A start from a file goes through interpretScript, which reads the text, to
 * interpretScriptText, which readies the panel, gets an interpreter and hands it the text. The
 * interpreter is held twice: server_ owns it for the next run, while running_ only watches the one
 * last started, so a run still counts as running after initScripts has emptied server_.
 */
#include "scripting/ScriptController.h"

#include "app/LibraryFolder.h"
#include "foundation/MainThread.h"
#include "model/ModelAlerts.h"
#include "script/CommandParcer.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptApplication.h"

namespace kl {

namespace fs = std::filesystem;

ScriptController::ScriptController(Ports ports) : ports_(std::move(ports)) {
    if (!ports_.application) ports_.application = std::make_shared<ScriptApplication>();
}

ScriptController::~ScriptController() {
    // A run still under way must not report to a controller that is gone.
    if (auto running = running_.lock()) {
        // The interpreter holds a plain pointer to this controller and may outlive it through the
        // run's own share, so the link is cut before the stop is asked for.
        running->forgetController();
        running->setControl(RunServer::Killed);
    }
}

bool ScriptController::isRunning() const {
    auto running = running_.lock();
    return running && running->isRunning();
}

namespace {

ScriptRefusal anotherRunning() {
    return ScriptRefusal{"Another script is running", "Wait for it to end or stop it, then try again."};
}

}  // namespace

bool ScriptController::refuseWhileRunning() {
    if (!runsOrIsToldOf()) return false;
    const ScriptRefusal busy = anotherRunning();
    ModelAlerts::current()->runAlert(ModelAlerts::Style::Informational, busy.message, busy.informative, {});
    return true;
}

std::optional<ScriptRefusal> ScriptController::refusalFromOutside() const {
    // Wider than refuseWhileRunning: a process reported by the panel refuses an outside caller
    // too, where interpretScript itself would go ahead.
    if (runsOrIsToldOf() || (sink() && sink()->runsAProcess())) return anotherRunning();
    return std::nullopt;
}

std::optional<ScriptRefusal> ScriptController::refusalToInterpret(const fs::path& path) const {
    if (auto busy = refusalFromOutside()) return busy;
    std::string why;
    // Read only to learn whether it can be read; the text is dropped, and interpretScript reads
    // the file afresh.
    if (!CommandParcer::readTextFile(path.string(), &why)) return ScriptRefusal::unreadable(path, why);
    return std::nullopt;
}

bool ScriptController::interpretScript(const fs::path& path, const std::string& title) {
    // Asked before the file is read, so that a busy controller shows one alert, not one about the
    // file.
    if (refuseWhileRunning()) return false;
    std::string why;
    auto text = CommandParcer::readTextFile(path.string(), &why);
    if (!text) {
        const ScriptRefusal unreadable = ScriptRefusal::unreadable(path, why);
        ModelAlerts::current()->runAlert(ModelAlerts::Style::Critical, unreadable.message, unreadable.informative, {});
        return false;
    }
    return interpretScriptText(*text, title, path.parent_path());
}

bool ScriptController::interpretScriptText(const std::string& text, const std::string& title,
                                           const fs::path& scriptFolder, Dictionary objects) {
    if (refuseWhileRunning()) return false;
    if (ScriptRunSink* panel = sink()) {
        if (panelMade_)
            panel->restart(title);
        else
            panel->initForScript(title);
        panelMade_ = true;
        panel->showWindow();
    }
    openServer();
    if (sink()) sink()->setRunServe(server_);
    if (sink()) sink()->processStarted();
    // Set before the analysis starts, so that isRunning already looks at this run's interpreter.
    running_ = server_;
    server_->doAnalysisThread(text, moduleSearchList(scriptFolder), std::move(objects));
    return true;
}

void ScriptController::openServer() {
    if (!server_) server_ = std::make_shared<RunServer>(this);
}

void ScriptController::initScripts() { server_.reset(); }

void ScriptController::killThread() {
    if (server_ && server_->control() != RunServer::Killed) server_->setControl(RunServer::Killed);
}

void ScriptController::klscrptDone(const std::optional<Array>& result) {
    ScriptRunSink* panel = sink();
    if (!panel) return;
    // Without a result of at least two entries no failure title is shown, but the panel still lets
    // go of the interpreter and finishes.
    if (result && result->size() >= 2)
        panel->doneTitle((*result)[0].toString(), static_cast<int>((*result)[1].toInteger()));
    panel->setRunServe(nullptr);
    panel->processFinished(0);
}

const Dictionary& ScriptController::localStrings() const {
    static const Dictionary none;
    return ports_.library ? ports_.library->localStrings() : none;
}

std::optional<std::string> ScriptController::localString(const std::string& key) const {
    if (!ports_.library) return std::nullopt;
    const Value* value = ports_.library->localStrings().get(key);
    if (!value || !value->isString()) return std::nullopt;
    return *value->string();
}

Array ScriptController::moduleSearchList(const fs::path& scriptFolder) const {
    // The extension comes first, then the folders, the script's own ahead of the library's.
    Array list{Value(".klscpt"), Value(scriptFolder.string())};
    if (ports_.library) {
        list.emplace_back(ports_.library->libraryFile("Modules").string());
        list.emplace_back(ports_.library->rootLibraryFile("Modules").string());
    }
    return list;
}

}  // namespace kl
