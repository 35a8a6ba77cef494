#pragma once
// ScriptController: the application's side of internal scripts. It starts a
// run of a .klscpt file under the script run panel, keeps the one
// interpreter that serves runs until the application drops it (initScripts,
// on every activation), stops a run on request and shows a run's result
// when it ends.
//
// A second script started while one runs, or while one a caller was told
// of waits to start, is refused with an alert; the running one goes on
// untouched.
//
// Ownership: made once by the application and kept to its end; shares its
// interpreter with the thread of a run. The panel, the pasteboard and the
// application object are shared ports; the library folder is a plain
// pointer that outlives the controller (or null: scripts then find modules
// in their own folder only and no language strings).
// Thread: main thread, except what a run reads (ports, language strings).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"
#include "scripting/ClipboardPort.h"
#include "scripting/ScriptRunSink.h"
#include "scripting/ScriptRunner.h"

namespace kl {

class LibraryFolder;
class RunServer;

class ScriptController {
public:
    struct Ports {
        std::shared_ptr<ScriptRunSink> sink;
        std::shared_ptr<ClipboardPort> clipboard;
        // "klapp"; a ScriptApplication without attributes when none is given.
        std::shared_ptr<Object> application;
        const LibraryFolder* library = nullptr;
    };

    explicit ScriptController(Ports ports);
    ~ScriptController();
    ScriptController(const ScriptController&) = delete;
    ScriptController& operator=(const ScriptController&) = delete;

    // Starts a run of the script file under the title. false when nothing
    // was started (unreadable file, another script running).
    bool interpretScript(const std::filesystem::path& path, const std::string& title);
    // What would keep interpretScript from starting a run of the file now,
    // in the words of its alert; none when it would start.
    std::optional<ScriptRefusal> refusalToInterpret(const std::filesystem::path& path) const;
    // The same for a script text whose folder is given; objects are handed
    // to the script by name (a caller's list of records, a document).
    bool interpretScriptText(const std::string& text, const std::string& title,
                             const std::filesystem::path& scriptFolder, Dictionary objects = {});
    // What refuses a run a caller asks for from outside, of any kind (a
    // Python script's too): a script runs, internal or Python, which the
    // new run's start would stop, or another caller was told its script
    // runs and it has not started yet.
    std::optional<ScriptRefusal> refusalFromOutside() const;

    // Makes the interpreter when there is none.
    void openServer();
    // Forgets the interpreter; a run under way keeps it and finishes.
    void initScripts();
    // Stops the run of the current interpreter (control 2).
    void killThread();
    // The end of a run: with a result [report, code] the panel shows it as
    // failed; in every case the panel hears that the process finished.
    void klscrptDone(const std::optional<Array>& result);

    const std::shared_ptr<RunServer>& server() const { return server_; }
    bool isRunning() const;
    // A run a caller was told of, to start on the next turn: until it
    // starts (its reservation released first), every other run is refused
    // as while one runs, so that only the caller told first is told its
    // script runs.
    void reserveRun() { ++reserved_; }
    void releaseReservedRun() {
        if (reserved_ > 0) --reserved_;
    }

    // What a run reads.
    const Ports& ports() const { return ports_; }
    ScriptRunSink* sink() const { return ports_.sink.get(); }
    ClipboardPort* clipboard() const { return ports_.clipboard.get(); }
    std::shared_ptr<Object> applicationObject() const { return ports_.application; }
    std::optional<std::string> localString(const std::string& key) const;
    const Dictionary& localStrings() const;
    // [".klscpt", script folder, user Modules, System Modules].
    Array moduleSearchList(const std::filesystem::path& scriptFolder) const;

private:
    // An internal script runs, or a caller was told its run will start.
    bool runsOrIsToldOf() const { return isRunning() || reserved_ > 0; }
    bool refuseWhileRunning();

    Ports ports_;
    std::shared_ptr<RunServer> server_;
    // The interpreter of the run under way, even after initScripts.
    std::weak_ptr<RunServer> running_;
    int reserved_ = 0;
    bool panelMade_ = false;
};

}  // namespace kl
