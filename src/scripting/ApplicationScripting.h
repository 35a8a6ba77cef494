#pragma once
// ApplicationScripting: Kinlore II's application object as outside scripts
// reach it: its properties (one attribute table, by the names outside
// scripts use) and the handlers of its commands (date and name
// conversions, progress, dialogs, running scripts, extensions, files and
// folders). Records, structures and documents hand these commands on
// unchanged, so a script may send them to whatever object it talks to.
//
// Ownership: made by the scripts desktop (or a test) over the application
// object it borrows; the application outlives it.
// Thread: main thread; the dialogs run there while the caller waits.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Value.h"
#include "model/ScriptAttributeTable.h"
#include "model/ScriptReply.h"

namespace kl {

class ScriptApplication;

class ApplicationScripting {
public:
    // What the handlers ask of the program around them; a missing port
    // leaves its command without effect.
    struct Ports {
        // Runs a script file or an extension package, as asked for from
        // outside; returns at once, with why it cannot run when it cannot.
        std::function<std::optional<std::string>(const std::filesystem::path&)> runScript;
        // Installs the package or format into the user library (true) or
        // the system library, asking before overwriting.
        std::function<void(const std::filesystem::path&, bool userLibrary)> installExtension;
        // The current format's text for the key, else the key itself.
        std::function<std::string(const std::string&)> localString;
        // The library's folders ("Formats" of the user or system library).
        std::function<std::filesystem::path(const std::string&)> libraryFile;
        std::function<std::filesystem::path(const std::string&)> rootLibraryFile;
        // Opens the format package as the current format; why it did not
        // open, told to the caller rather than shown, or none.
        std::function<std::optional<std::string>(const std::filesystem::path&)> openFormat;
    };

    ApplicationScripting(ScriptApplication& application, Ports ports);

    ScriptApplication& application() const { return application_; }

    // The application's properties ("appVersionNumber" ... "appVolume").
    static const ScriptAttributeTable<ApplicationScripting>& properties();
    // The property as a value of its own kind (a number for the version,
    // a boolean for messageVisible); nullopt for an unknown name.
    std::optional<Value> property(std::string_view key);
    // Sets the property from a value: texts for texts, numbers for
    // numbers, booleans for booleans. The refusal, else nullopt.
    std::optional<ScriptReply> setProperty(std::string_view key, const Value& value);

    static bool isCommand(std::string_view name);
    // The commands that put a question to the user (an alert, a text or
    // list input, a file chooser) and answer what the user chose.
    static bool asksTheUser(std::string_view name);
    // The commands that only work out or look up an answer (dates, names,
    // a localised string, a file name not yet used) and change nothing.
    static bool onlyReads(std::string_view name);
    // Why a script file named to run cannot run (none named, or nothing
    // there); nullopt when there is one to run.
    static std::optional<std::string> missingScript(const std::filesystem::path& path);
    // Runs one of the application's command handlers with its arguments.
    ScriptReply command(const std::string& name, const Dictionary& arguments);

    // The format package a value of currentInterfaceFormat names: "$USER"
    // or "$SYSTEM" followed by "/Name" in that library's "Formats" folder,
    // else the path with ".kfrmt" added; nullopt for what names none.
    std::optional<std::filesystem::path> interfaceFormatPath(const std::string& value) const;
    // Opens the format the value names and makes it current; the refusal
    // (-1708 and its text), else nullopt.
    std::optional<std::string> setCurrentInterfaceFormat(const std::string& value);

private:
    ScriptApplication& application_;
    Ports ports_;
};

}  // namespace kl
