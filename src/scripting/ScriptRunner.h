#pragma once
// ScriptRunner: how Kinlore II runs a script file the user or a format
// names. It finds a named script in the user and the system library,
// recognises its kind from its name, hands internal scripts (.klscpt) to
// the interpreter, starts Python scripts (.py) as child processes under
// the run panel, and decodes extension packages (.kplug) through their
// "manifest.plist" to the script they run. AppleScripts cannot run on
// Linux: they are refused with an alert that says so.
//
// Every failure ends in one alert (or a beep and an alert) and leaves no
// state behind. The windows, the interpreter and the child process are
// reached through the ports the desktop gives, so the rules are tested
// without them.
//
// Ownership: made by the desktop and kept with it; the library folder and
// the defaults outlive it. Thread: main thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scripting/ExtensionInstaller.h"
#include "scripting/TaskCommand.h"

namespace kl {

class LibraryFolder;
class UserDefaults;

// Where a run comes from; only Format changes the wording of a failure.
enum class ScriptRunSource { AppleEvent = 0, ExtensionsMenu = 1, Format = 2, FirstRun = 3 };

// Where a named script is looked for: the system library, the user library
// first, or the current interface format's folder.
enum class ScriptLinkType { System = 0, User = 1, Format = 2 };

// What a script file is and the title its run shows.
struct ScriptKind {
    // "scpt" or "applescript" (AppleScripts), "klscpt", "py", or anything
    // else (refused).
    std::string kind;
    std::string title;
    // A missing ".scpt" stands for its ".applescript" twin.
    std::filesystem::path path;
};

// What keeps a file from running: the alert's message and informative text.
struct ScriptRefusal {
    std::string message;
    std::string informative;
    // Both as one text, for a caller that reports it in its own words.
    std::string reason() const {
        if (informative.empty()) return message;
        const bool sentenceEnds = !message.empty() && (message.back() == '.' || message.back() == '?');
        return message + (sentenceEnds ? " " : ". ") + informative;
    }
    // A script file that cannot be read (`why` says why).
    static ScriptRefusal unreadable(const std::filesystem::path& path, const std::string& why);
};

class ScriptRunner {
public:
    // The variables of the program's environment a Python script gets too.
    static constexpr const char* passedEnvironment[] = {"HOME",    "USER",    "LOGNAME",         "PATH",
                                                        "LANG",    "LC_ALL",  "LC_CTYPE",        "TMPDIR",
                                                        "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    static constexpr const char* pythonPathKey = "Path to python";
    // Handed to every Python script as its second argument.
    static constexpr const char* bundleIdentifier = "org.kinlore.KinloreII";

    struct Ports {
        // criticalAlert, choose and beep are used.
        ExtensionPrompts prompts;
        // Runs an internal script under the panel; false when it did not start.
        std::function<bool(const std::filesystem::path& path, const std::string& title)> interpret;
        // What would keep the interpreter from starting the internal script
        // now (another script running, a file it cannot read); none when
        // it would start.
        std::function<std::optional<ScriptRefusal>(const std::filesystem::path& path)> interpretRefusal;
        // Restarts (or makes) the run panel with the title, shows it and
        // starts the child: launch path then arguments, environment, folder.
        std::function<void(const std::string& title, std::vector<std::string> arguments,
                           TaskCommand::Environment environment, std::filesystem::path folder)>
            startProcess;
        std::function<void(const std::string& message)> setScriptMessage;
        // What a Python script needs to reach the program on the session
        // bus (the bus address, the service, the calling document), added
        // to its module path.
        std::function<TaskCommand::Environment()> busEnvironment;
        // Stores what the user is typing in the record windows, as a save
        // does.
        std::function<void()> storeTyping;
    };

    ScriptRunner(const LibraryFolder* library, const UserDefaults& defaults, float appVersion, Ports ports);

    static ScriptKind scriptKind(const std::filesystem::path& path, const std::string& title);

    // The file a named script of the type is run from.
    std::filesystem::path namedScriptPath(const std::string& name, ScriptLinkType type) const;
    // A link button or a format menu: finds the script, sets the script
    // message and runs it as the format's.
    void runScript(const std::string& name, ScriptLinkType type, const std::optional<std::string>& message);
    // The title a format's menu lists the script under: for a user script
    // the "menu command" of its extension's manifest in the user library,
    // then (user and system scripts) in the system library; else the
    // name's last path component.
    std::string scriptName(const std::string& name, ScriptLinkType type) const;
    void runScriptAtPath(const std::filesystem::path& path, const std::string& title, ScriptRunSource source);
    // What would keep the file from running, told without an alert: a
    // script of a kind that does not run, that is missing or that cannot
    // be read, an internal script while another runs, an extension whose
    // manifest cannot be read or names no script (and the script it names,
    // when it names one). The title becomes the manifest's "menu command".
    // A choice the user makes later is not foreseen.
    std::optional<ScriptRefusal> refusalFor(const std::filesystem::path& path, std::string& title,
                                            ScriptRunSource source) const;
    // The script an extension package runs (asking which one when its
    // manifest offers options); the manifest's "menu command" becomes the
    // title. nullopt after the refusal alert, or when the user cancelled.
    std::optional<std::filesystem::path> decodePluginBundle(const std::filesystem::path& package, std::string& title);

private:
    // The scripts a manifest's "main" offers, each under its option text.
    struct PluginOptions {
        std::vector<std::string> texts;
        std::vector<std::filesystem::path> scripts;
        std::optional<std::string> prompt;
        std::optional<std::string> dialogTitle;
    };
    // The manifest read into its options; the refusal's informative text
    // when it offers none.
    std::optional<std::string> readPlugin(const std::filesystem::path& package, std::string& title,
                                          PluginOptions& options) const;
    std::optional<ScriptRefusal> scriptRefusal(const ScriptKind& script, ScriptRunSource source) const;
    void refuse(const std::string& informative);

    const LibraryFolder* library_;
    const UserDefaults& defaults_;
    float appVersion_;
    Ports ports_;
};

}  // namespace kl
