/*
 * Answers what a script asks of the application itself: attributes read and set by name, file and
 * folder helpers, name formatting, and waiting for a print job. Attribute calls compare the name
 * as given, case included, and report an unknown one with nullopt, false or nullptr. Work on the
 * message window and the screen goes to the main thread and is waited for, while the message text
 * sits under its own mutex. The user dialogs here ask nobody and hand back empty answers in the
 * shape their command returns.
 */
#include "scripting/ScriptApplication.h"

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/AppController.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "foundation/Numbers.h"
#include "model/GEDCOMRecord.h"
#include "model/wex.h"
#include "script/ISNoneType.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// Looks at the entry itself and does not follow a link, so a link whose target is gone still
// counts as something. A query that fails answers false.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

// ---- Attributes ---------------------------------------------------------------------

std::optional<std::string> ScriptApplication::klis_getAttribute(const std::string& name, ISInterpreter*) {
    int beta = 0;
    // One call fills both numbers: the version is returned, the beta number comes back through the
    // pointer.
    const double version = AppController::decodeVersionNumber(appVersionNumber(), &beta);
    if (name == "versionNumber" || name == "version") return formatFixed(version, 1);
    if (name == "opening") return openingError() > 0 ? "false" : "true";
    if (name == "volume") return wex::DbleToString(volume());
    if (name == "betaNumber") return std::to_string(beta);
    if (name == "buildNumber") return std::to_string(appBuildNumber());
    if (name == "mappingAPI") return std::to_string(mappingAPI());
    if (name == "formatLanguage") return formatLanguage();
    if (name == "currentFormat") return currentInterfaceFormat();
    if (name == "scriptMessage") return scriptMessage();
    if (name == "class") return std::string("application");
    if (name == "name") return std::string("Kinlore II");
    if (name == "workspaceFolder") return std::string();
    if (name == "messageVisible") {
        bool visible = false;
        // The lambda writes to a local by reference, which holds only because the call waits for
        // it to finish.
        Dispatcher::current().postAndWait([&] { visible = messageVisible(); });
        return visible ? "true" : "false";
    }
    // The font's name follows the seven letters of the prefix: "hasFontArial" asks for "Arial".
    // The bare prefix fails the length test and ends as an unknown attribute.
    if (name.size() >= 8 && name.starts_with("hasFont")) return hasFont(name.substr(7)) ? "Yes" : "No";
    return std::nullopt;
}

bool ScriptApplication::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter*) {
    if (name == "messageVisible") {
        // "true" in any letter case shows the window; every other text hides it.
        const bool visible = asciiLower(value) == "true";
        Dispatcher::current().postAndWait([&] { setMessageVisible(visible); });
        return true;
    }
    if (name == "scriptMessage") {
        setScriptMessage(value);
        return true;
    }
    if (name == "volume") {
        // Text that does not parse as a number sets the volume to 0.
        setVolume(static_cast<float>(parseDouble(value).value_or(0)));
        return true;
    }
    return false;
}

std::shared_ptr<Object> ScriptApplication::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    if (name == "None") return sender ? sender->scriptObject("None") : ISNoneType::none();
    if (name == "screenRect") {
        std::array<double, 4> frame{};
        Dispatcher::current().postAndWait([&] { frame = screenRect(); });
        Array numbers;
        for (double number : frame) numbers.emplace_back(number);
        // Only an interpreter can make the list a script receives, so without a sender the answer
        // is nullptr.
        return sender ? sender->makeList(std::move(numbers)) : nullptr;
    }
    return nullptr;
}

// ---- Plain values ----------------------------------------------------------------------

float ScriptApplication::appVersionNumber() const { return AppController::appVersionNumber; }

int ScriptApplication::appBuildNumber() const { return AppController::bundleVersion; }

std::string ScriptApplication::scriptMessage() const {
    // The text is copied while the lock is held, so the caller's string stays valid when another
    // thread sets a new one.
    std::lock_guard lock(messageMutex_);
    return scriptMessage_;
}

void ScriptApplication::setScriptMessage(std::string text) {
    std::lock_guard lock(messageMutex_);
    scriptMessage_ = std::move(text);
}

// ---- Services without a desktop -------------------------------------------------------

std::string ScriptApplication::doUserOptionCommand(const Dictionary&, ISInterpreter* target) {
    if (target) target->setReturnValue(Value(""));
    return {};
}

std::string ScriptApplication::argsOpenFile(const Dictionary& arguments, ISInterpreter* target) {
    // The empty answer keeps the shape the script expects: a list when "multiple" was asked for,
    // otherwise a text.
    if (target) target->setReturnValue(arguments.get("multiple") ? Value(Array{}) : Value(""));
    return {};
}

std::string ScriptApplication::argsUserSaveFile(const Dictionary&, ISInterpreter* target) {
    if (target) target->setReturnValue(Value(""));
    return {};
}

Array ScriptApplication::doUserInputCommand(const Dictionary&, ISInterpreter* target) {
    Array answer{Value(""), Value("")};
    if (target) target->setReturnValue(Value(answer));
    return answer;
}

Array ScriptApplication::userChoiceCommand(const Dictionary&, ISInterpreter* target) {
    Array answer{Value(""), Value(Array{}), Value(Array{})};
    if (target) target->setReturnValue(Value(answer));
    return answer;
}

// Opens nothing and records an error, after which the "opening" attribute is meant to read
// "false".
void ScriptApplication::openDocumentFile(const std::string&) { setOpeningError(1); }

// ---- Workers --------------------------------------------------------------------------------

std::string ScriptApplication::uniqueFileName(const std::string& path) {
    // A free path comes back unchanged. If "/a/b.txt" is taken, "/a/b 1.txt" is tried, then "/a/b
    // 2.txt", and so on. Only the last extension is split off, so "x.tar.gz" becomes "x.tar 1.gz",
    // and ".profile", which has none, becomes ".profile 1". Nothing is created here.
    if (!somethingAt(path)) return path;
    const fs::path given(path);
    const std::string extension = given.has_extension() ? given.extension().string() : std::string();
    const std::string base = path.substr(0, path.size() - extension.size());
    for (long n = 1;; ++n) {
        std::string candidate = base + " " + std::to_string(n) + extension;
        if (!somethingAt(candidate)) return candidate;
    }
}

bool ScriptApplication::makeFolder(const std::string& path) {
    std::error_code error;
    // An existing folder, or a link to one, is success; a file or a dangling link in its place is
    // failure.
    if (somethingAt(path)) return fs::is_directory(path, error);
    if (path.empty()) return false;
    fs::create_directories(path, error);
    // The result of create_directories only tells whether something new was made, so success is
    // judged by the error and by what is there afterwards.
    return !error && fs::is_directory(path, error);
}

std::string ScriptApplication::scriptFormatName(const std::string& name, const std::optional<std::string>& style) {
    const std::string kind = style ? asciiLower(*style) : std::string();
    // Code 4 serves a missing style and also any style not listed below.
    int code = 4;
    if (kind == "upper")
        code = 5;
    else if (kind == "uppersurname")
        code = 6;
    else if (kind == "title")
        code = 7;
    // A slash marks a name already in GEDCOM form, as in "John /Smith/", which must not be
    // converted again.
    const std::string gedcom = name.find('/') == std::string::npos ? GEDCOMRecord::formatUserName(name) : name;
    return GEDCOMRecord::formatName(gedcom, code).value_or(gedcom);
}

// Reports failure through the callback before returning, so a caller waiting in printToItsEnd
// finds the outcome settled and does not block.
void ScriptApplication::printWindow(const void*, bool, const std::optional<Dictionary>&, PrintEnded ended) {
    ended(std::string("The current front window for this document cannot be printed."));
}

namespace {

// What the waiting thread and the job's end share.
struct PrintOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    // The outer optional tells whether the job has ended, the inner one holds its failure. A job
    // that ended well is therefore an engaged outer value around nullopt, which is enough to end
    // the wait.
    std::optional<std::optional<std::string>> outcome;  // set once: the first word stands

    void settle(const std::optional<std::string>& failure) {
        {
            const std::lock_guard lock(mutex);
            if (outcome) return;
            outcome = failure;
        }
        changed.notify_all();
    }
};

// Held by every copy of a job's `ended`: when the last one goes without a
// word, the job went with its window and printed nothing.
struct PrintWord {
    explicit PrintWord(std::shared_ptr<PrintOutcome> job) : outcome(std::move(job)) {}
    // A copy would settle the outcome when it was destroyed, while the job was still running;
    // copies of the callback share one object instead.
    PrintWord(const PrintWord&) = delete;
    PrintWord& operator=(const PrintWord&) = delete;
    std::shared_ptr<PrintOutcome> outcome;
    // After a real word this changes nothing, because settle() keeps the first.
    ~PrintWord() { outcome->settle(std::string("The window was closed before it was printed.")); }
};

}  // namespace

std::optional<std::string> ScriptApplication::printToItsEnd(const std::function<void(PrintEnded ended)>& start) {
    auto outcome = std::make_shared<PrintOutcome>();
    // The callback holds the only reference to the PrintWord. Keeping another in this function
    // would stop the destructor from running during the wait, and a job dropped without a word
    // would never wake it.
    start([word = std::make_shared<PrintWord>(outcome)](const std::optional<std::string>& failure) {
        word->outcome->settle(failure);
    });
    // Asked on the main thread itself, nothing could end the job while it
    // waited: the answer is what is known by now.
    if (!Dispatcher::current().isMainThread()) {
        // Lets the main thread go so that the print job can proceed there. Declared before the
        // lock, it is destroyed after it, so the mutex is already free when the pause ends.
        const MainThreadHold::Pause letGo;
        std::unique_lock lock(outcome->mutex);
        // The predicate is tested before sleeping, so a job settled inside start() is not missed.
        outcome->changed.wait(lock, [&] { return outcome->outcome.has_value(); });
    }
    const std::lock_guard lock(outcome->mutex);
    return outcome->outcome ? *outcome->outcome : std::nullopt;
}

float ScriptApplication::volume() const { return static_cast<float>(AppController::volume()); }

void ScriptApplication::setVolume(float value) { AppController::setVolume(value); }

}  // namespace kl
