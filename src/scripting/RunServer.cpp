// The run: its thread, the command loop with its assignment forms and
// dispatch order, error reports, the argument reader and name checks, and
// the hand-offs to the panel.
#include "scripting/RunServer.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "foundation/AsciiText.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "foundation/Numbers.h"
#include "script/ISDictType.h"
#include "script/ISListType.h"
#include "script/ISNoneType.h"
#include "scripting/ISExpression.h"
#include "scripting/ScriptController.h"
#include "scripting/ScriptNames.h"
#include "scripting/ScriptRunSink.h"

namespace kl {

namespace {

// Matches a compound operator that still carries its quotes, four characters such as "+=" with
// both quote marks counted. The operator character at index 1 is not checked here, and doAssign
// reads it from that same place, so the two must agree on the layout.
bool isQuotedCompound(const std::string& text) {
    return text.size() == 4 && text.front() == '"' && text.back() == '"' && text[2] == '=';
}

bool isAssignOperator(const std::string& text) { return text == "=" || isQuotedCompound(text); }

// Compared by range rather than with the C library's character tests, so the answer does not
// depend on the locale and bytes above ASCII are refused.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RunServer::RunServer(ScriptController* controller) : controller_(controller) {}

RunServer::~RunServer() = default;

// ---- Starting and ending a run ---------------------------------------------

void RunServer::doAnalysisThread(std::string text, Array searchList, Dictionary objects) {
    // The ports are copied before the thread starts, so the run works from its own set and turns
    // to the controller again only to announce its end. Without a controller, ports_ keeps what it
    // held.
    if (controller_) {
        const auto& ports = controller_->ports();
        ports_.sink = ports.sink;
        ports_.clipboard = ports.clipboard;
        ports_.application = ports.application;
        ports_.localStrings = controller_->localStrings();
    }
    // Both are set before the thread exists. interpretThread then finds running_ already true and
    // leaves control_ alone, which lets a Stop given in between survive.
    running_ = true;
    control_ = Running;
    // The captured shared pointer keeps this object alive until the detached thread has finished,
    // so the server must already be owned by a shared_ptr when a run is started.
    std::thread([self = shared_from_this(), text = std::move(text), searchList = std::move(searchList),
                 objects = std::move(objects)]() mutable {
        // Like a bus client's, the script's changes wait while the user
        // answers a question of the program's.
        const MainThreadHold::ForClient likeAClient;
        self->interpretThread(std::move(text), std::move(searchList), std::move(objects));
    }).detach();
}

void RunServer::interpretThread(std::string text, Array searchList, Dictionary objects) {
    // A run started through doAnalysisThread is running already, and a Stop
    // that came before its thread did must hold.
    if (!running_.exchange(true)) control_ = Running;
    // outputError compares against this id to tell the run's own reports from those that reach it
    // from another thread.
    runThread_ = std::this_thread::get_id();
    parce_ = std::make_unique<CommandParcer>(std::move(text));
    initRunSettings();
    // The caller's objects go in after initRunSettings, which starts scriptObjects_ afresh and
    // would otherwise drop them.
    for (std::size_t i = 0; i < objects.size(); ++i) scriptObjects_.set(objects.keyAt(i), objects.valueAt(i));
    parce_->setExpressionServer(this);
    // The second entry of the search list doubles as the extension folder. With a shorter list the
    // folder stays empty, as initRunSettings left it.
    if (searchList.size() > 1) extensionFolder_ = searchList[1].toString();

    // Reports a failure met before any command ran, with a made-up one-word command so that the
    // report has text to show. The error goes out first because outputError reads the parser's
    // position, which the next step moves past the last command.
    auto failBeforeRun = [&](const std::string& error, const char* what) {
        const Command command{Value(what)};
        outputError(error, &command);
        parce_->setCommandLoc(parce_->maxCommandLoc(false) + 1);
    };
    // Modules are loaded before subroutines are looked for, and the loop is entered only when both
    // steps succeed. Whichever way this goes, the closing steps below still run.
    if (auto error = parce_->loadPreambles(Value(searchList), std::nullopt))
        failBeforeRun(*error, "Loading subroutine modules");
    else if (auto subError = parce_->findSubroutines())
        failBeforeRun(*subError, "Subroutine parcing error");
    else
        commandLoop();

    closeOpenUndoGroups();
    // An error left by the main thread during the last command is turned into a report here. This
    // has to come before the parser goes, since the report takes its position from it, and before
    // the result is built from scriptError_.
    flushPendingError();
    parce_.reset();
    std::optional<Array> result;
    {
        // A run without an error hands over an empty result, otherwise the report text followed by
        // 2. The lock ends with this block, so a main thread waiting for it in outputError is free
        // before the hand-off below waits on that thread.
        std::lock_guard lock(errorMutex_);
        if (scriptError_) result = Array{Value(*scriptError_), Value(2)};
    }
    // The controller hears of the end while the run's variables and objects
    // are still there; they go on the main thread while this one waits, so
    // a run started right after cannot meet them.
    try {
        // The lambda may use the local result by reference because this thread waits for it.
        // running_ is cleared last, once the old settings are gone.
        Dispatcher::current().postAndWait([this, &result] {
            if (controller_) controller_->klscrptDone(result);
            deallocRunSettings();
            running_ = false;
        });
    } catch (const std::exception& failure) {
        // If the hand-off throws, the same clearing is done on this thread, so that running_ does
        // not stay true for a run that has ended.
        deallocRunSettings();
        running_ = false;
        Logger::log("The end of an internal script could not be shown: {}", failure.what());
    }
}

bool RunServer::waitForWindow(const std::shared_ptr<Object>& window,
                              const std::function<std::shared_ptr<Object>()>& frontWindow) {
    // Looks up to 101 times with a 10 ms sleep after each miss, so it gives up after roughly a
    // second or more. The pause covers only the sleep and ends with each pass. returnValue_ keeps
    // the last front window seen, even when the wait fails.
    for (int attempt = 0; attempt < 101; ++attempt) {
        Dispatcher::current().postAndWait([&] { setReturnValue(Value(frontWindow())); });
        if (returnValue_.object() == window) return true;
        // The main thread brings the window forward of its own accord.
        MainThreadHold::Pause letGo;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Clears what an earlier run may have left and enters the two built-in objects. It leaves ports_,
// control_ and the parser alone, because interpretThread has set those up by the time it calls
// this.
void RunServer::initRunSettings() {
    variables_.clear();
    variablesStack_.clear();
    {
        std::lock_guard lock(errorMutex_);
        scriptError_.reset();
        pendingError_.reset();
    }
    closedReported_ = false;
    scriptObjects_ = Dictionary();
    scriptObjects_.set("klapp", Value(ports_.application ? ports_.application : nullptr));
    scriptObjects_.set("None", Value(ISNoneType::none()));
    subReturnValue_.reset();
    returnValue_ = Value();
    extensionFolder_.clear();
}

// Drops the run's variables, objects and commands. The stored error text is not among them and
// stays until the next run's initRunSettings.
void RunServer::deallocRunSettings() {
    parce_.reset();
    scriptObjects_ = Dictionary();
    origCmd_.clear();
    nextCmd_.clear();
    variables_.clear();
    variablesStack_.clear();
    subReturnValue_.reset();
    extensionFolder_.clear();
    returnValue_ = Value();
}

// ---- The command loop -------------------------------------------------------

void RunServer::commandLoop() {
    // Commands read live records: the run holds the main thread while it
    // works and lets it run between slices of a few milliseconds, so the
    // windows stay responsive and nothing changes under a command.
    MainThreadHold hold;
    std::size_t carriedOut = 0;
    while (auto command = parce_->nextCommand()) {
        // With a limit of 3, the fourth command is read but not carried out, and the run ends
        // without an error. The counter moves only when a limit is set.
        if (commandLimit_ && ++carriedOut > *commandLimit_) break;
        if (!hold.breathe()) {
            const Command ending{Value("Continuing")};
            outputError("The program is ending", &ending);
            break;
        }
        // A pending error sets control_ to Stopped, so flushing just before the check keeps the
        // command already read from running after it.
        flushPendingError();
        if (control_ != Running) break;
        // Stays false when the command throws, so the loop ends after the report below.
        bool goOn = false;
        try {
            goOn = runOneCommand(std::move(*command));
        } catch (const std::exception& failure) {
            // A failure raised below a command (model code, a hand-off whose
            // main thread is gone) ends the run with its message.
            outputError(failure.what(), &origCmd_);
        }
        if (!goOn) break;
    }
}

// Carries out one command and returns whether the run goes on. Parser markers come first, then
// assignments, object commands, the plain table, subroutines called by bare name, and last a
// store. Many handlers return nothing, so the paths after them compare control_ with Running to
// learn whether an error was reported.
bool RunServer::runOneCommand(Command command) {
    if (command.empty()) return true;
    std::string word = asciiLower(command[0].toString());
    // origCmd_ keeps the command as written for error reports, while nextCmd_ is changed in place
    // as its arguments are evaluated. Argument reading starts at 1, after the command word.
    origCmd_ = command;
    nextCmd_ = std::move(command);
    arg_ = 1;

    if (word.starts_with("_") && parserMarker(word)) return false;
    if (dump_ & DumpParsed) dumpCommand(nextCmd_, "[PARSED COMMAND]:");

    // Assignments are taken before the arguments are evaluated one by one, because everything
    // right of the operator has to be joined and worked out as a single expression.
    if (nextCmd_.size() >= 3 && isAssignOperator(nextCmd_[1].toString())) {
        const Assigned assigned = doAssign(nextCmd_[1].toString());
        if (assigned == Assigned::Failed) {
            // On failure doAssign has put the error message where the target was, so element 0 is
            // the message here.
            outputError(nextCmd_[0].toString(), &origCmd_);
            return false;
        }
        // A result of Stored means that doAssign has already written the variable, and there is no
        // value in nextCmd_ to store.
        if (assigned == Assigned::Evaluated) {
            if (dump_ & DumpEvaluated) dumpCommand(nextCmd_, "[EVALUATED ASSIGN COMMAND]:");
            storeAssignment();
        }
        return control_ == Running;
    }

    // The saved command and the word are both brought in line with the call, so that later reports
    // and lookups treat it as a gosub.
    if (parce_->checkForGosub(nextCmd_)) {
        origCmd_ = nextCmd_;
        word = "gosub";
    }
    if (!evaluateArguments(word)) return false;
    if (dump_ & DumpEvaluated) dumpCommand(nextCmd_, "[EVALUATED COMMAND]:");

    const std::string head = nextCmd_[0].toString();
    // The head is split at its first dot: "doc.print" looks up the object "doc" and passes on
    // "print". The object part keeps its case, unlike the lower-cased word used for the plain
    // table.
    if (const auto dot = head.find('.'); dot != std::string::npos) {
        auto target = scriptObjectForKey(head.substr(0, dot));
        if (!target) {
            outputError("Command is targeting an invalid object", &origCmd_);
            return false;
        }
        doObjectCommand(Value(target), head.substr(dot + 1));
        return control_ == Running;
    }
    const auto& plain = commandTables().plain;
    if (auto handler = plain.find(word); handler != plain.end()) {
        (this->*(handler->second))();
        return control_ == Running;
    }

    // Read again now that the arguments are evaluated, since an argument's value may itself have
    // come out as "=".
    const std::string op = nextCmd_.size() >= 3 ? nextCmd_[1].toString() : std::string();
    if (!word.starts_with("#") && op != "=") {
        if (parce_->hasDefinedSub(head)) {
            // A subroutine called by its bare name gets the missing word put in front. This moves
            // the name to index 1, where arg_ already points, and origCmd_ is changed alike so
            // that reports show the full call.
            nextCmd_.insert(nextCmd_.begin(), Value("GoSub"));
            origCmd_.insert(origCmd_.begin(), Value("GoSub"));
            doGosub();
            return control_ == Running;
        }
        outputError("Unknown command encountered:", &origCmd_);
        return false;
    }
    if (word.starts_with("#") && op != "=") {
        outputError("Variable command without equals sign:", &origCmd_);
        return false;
    }
    // Only commands whose operator is "=" get this far; the two checks above have turned away the
    // rest.
    storeAssignment();
    return control_ == Running;
}

// Returns true when the word was a marker, its error having been reported. The marker itself is
// taken out of origCmd_ first, so the report shows only the script's own text.
bool RunServer::parserMarker(const std::string& word) {
    if (word == CommandParcer::TerminationError) {
        origCmd_.erase(origCmd_.begin());
        outputError("Unterminated quotes or expression block:", &origCmd_);
        return true;
    }
    if (word == CommandParcer::FormattingError) {
        origCmd_.erase(origCmd_.begin());
        // Behind this marker comes a detail text and then the command. Both leading entries are
        // removed, with a check for emptiness before each further access.
        const std::string detail = origCmd_.empty() ? std::string() : origCmd_[0].toString();
        if (!origCmd_.empty()) origCmd_.erase(origCmd_.begin());
        // A "#" line without "=" is a variable command that lacks it.
        if (detail == "no equals sign" && !origCmd_.empty() && origCmd_[0].toString().starts_with("#"))
            outputError("Variable command without equals sign:", &origCmd_);
        else
            outputError("Equation, conditional, or command formatting error (" + detail + "):", &origCmd_);
        return true;
    }
    if (word == CommandParcer::LogicError) {
        const std::string message = nextCmd_.size() > 1 ? nextCmd_[1].toString() : std::string();
        // Removes the marker and its message, or just the marker when no message came with it; the
        // minimum keeps the range inside the command.
        origCmd_.erase(origCmd_.begin(), origCmd_.begin() + std::min<std::size_t>(2, origCmd_.size()));
        outputError(message, &origCmd_);
        return true;
    }
    return false;
}

// Replaces each argument by its value, leaving the command word as it is. An argument that cannot
// be evaluated ends the run, except "&&" and the arguments of local, which then keep their text.
bool RunServer::evaluateArguments(const std::string& word) {
    for (std::size_t i = 1; i < nextCmd_.size(); ++i) {
        const std::string text = nextCmd_[i].toString();
        ISExpression expression(text, this);
        expression.setParce(parce_.get());
        if (auto error = expression.evaluateWith(variables_)) {
            if (text == "&&" || word == "local") continue;
            outputError(*error, &origCmd_);
            return false;
        }
        nextCmd_[i] = Value(expression.value());
    }
    return storeIntoKey(word);
}

// For the commands listed as storing, turns the first argument into the key of the variable to be
// written. An object command is looked up by the part after its dot, a plain one by its whole
// word.
bool RunServer::storeIntoKey(const std::string& word) {
    if (nextCmd_.size() < 2) return true;
    const std::string head = nextCmd_[0].toString();
    const auto dot = head.find('.');
    const auto& tables = commandTables();
    const bool storing = dot == std::string::npos ? tables.plainStoring.contains(word)
                                                  : tables.objectStoring.contains(objectCommandWord(head.substr(dot + 1)));
    if (!storing) return true;
    // The value of the first argument names the variable, as the text of
    // "*#p" does for an assignment.
    std::string name = nextCmd_[1].toString();
    if (!nameToKey(name)) return false;
    nextCmd_[1] = Value(std::move(name));
    return true;
}

// A name without a bracket, or one that is not a valid variable name, passes through unchanged and
// counts as success. On failure the name is left as it was.
bool RunServer::nameToKey(std::string& name) {
    if (name.find('[') == std::string::npos || !Expression::validVarname(name)) return true;
    // The indexes in the name are worked out, so that "#r[#i]" is the entry
    // reading #r[#i] finds.
    auto key = Expression::getVariable(name, variables_, parce_.get());
    if (!key) {
        outputError("Invalid variable name or array indexing error", &origCmd_);
        return false;
    }
    name = std::move(*key);
    return true;
}

// ---- Assignments --------------------------------------------------------------

RunServer::Assigned RunServer::doAssign(const std::string& op) {
    // The right side becomes one expression without separators, and the command shrinks to target,
    // operator and one slot for the value. The join must come first, as resizing discards the
    // later parts.
    std::string right = joinCommand(nextCmd_, 2, "");
    nextCmd_.resize(3);
    const std::string target = nextCmd_[0].toString();
    if (op.size() > 1) {
        // A compound form is rewritten as a plain one. With #a at 4, multiplying by 2+3 becomes
        // #a*(2+3), which gives 20; without the parentheses it would give 11. A target starting
        // with "*" reads its old value through val, since the variable's text names the one meant.
        const char opChar = op[1];
        if (target.starts_with("*"))
            right = "val(" + target.substr(1) + ")" + opChar + "(" + right + ")";
        else
            right = target + opChar + "(" + right + ")";
        nextCmd_[1] = Value("=");
    }
    ISExpression expression(right, this);
    expression.setParce(parce_.get());
    // A variable whose key is known takes the value straight away, so that
    // a text joined onto itself grows in place. The dump shows the value
    // first, and a key that cannot be worked out is reported after any
    // error of the value, as the way below does.
    if (!target.starts_with("@") && !(dump_ & DumpEvaluated)) {
        if (auto key = Expression::assignmentKey(target, variables_, parce_.get())) {
            if (auto error = expression.assignTo(*key, variables_)) {
                // The message travels back in element 0, where runOneCommand picks it up.
                nextCmd_[0] = Value(*error);
                return Assigned::Failed;
            }
            return Assigned::Stored;
        }
    }
    // Reached for "@" targets, while evaluated commands are dumped, and when the key could not be
    // worked out. The value is only computed here; runOneCommand stores it afterwards through
    // storeAssignment.
    if (auto error = expression.evaluateWith(variables_)) {
        nextCmd_[0] = Value(*error);
        return Assigned::Failed;
    }
    nextCmd_[2] = Value(expression.value());
    return Assigned::Evaluated;
}

void RunServer::storeAssignment() {
    if (nextCmd_[0].toString().starts_with("@"))
        assignObject();
    else
        assignVariable();
}

// Works out the key first and stores nothing if that fails. A command without a third element
// stores an empty string.
void RunServer::assignVariable() {
    const auto key = Expression::assignmentKey(nextCmd_[0].toString(), variables_, parce_.get());
    if (!key) {
        outputError("Invalid variable name or array indexing error", &origCmd_);
        return;
    }
    variables_.insert_or_assign(*key, nextCmd_.size() > 2 ? nextCmd_[2].toString() : std::string());
}

// ---- Error reports ------------------------------------------------------------

std::string RunServer::commandText(const Command* command) const {
    if (!command || command->empty()) return {};
    const std::string head = (*command)[0].toString();
    if (command->size() < 2) return head;
    const std::string second = (*command)[1].toString();
    // Assignments are joined with spaces and other commands with commas, then the head and one
    // separator are cut off and put back with a space. The parts "show", "a" and "b" give "show
    // a,b", and "#a", "=" and "5" give "#a = 5".
    const std::string joined = joinCommand(*command, 0, isAssignOperator(second) ? " " : ",");
    const std::size_t drop = head.size() + 1;
    return head + " " + (joined.size() > drop ? joined.substr(drop) : std::string());
}

// Records an error and stops the run. The text is kept in scriptError_ and shown when the run
// ends. Passing no command from another thread only leaves the message for flushPendingError, and
// a second such message replaces the first.
void RunServer::outputError(const std::string& message, const Command* command) {
    if (!command && std::this_thread::get_id() != runThread_.load()) {
        // From the main thread while the run's thread goes on: its position
        // is the run thread's to read.
        std::lock_guard lock(errorMutex_);
        pendingError_ = message;
        return;
    }
    // Once this flag is set, further errors are dropped and control_ is not touched.
    if (closedReported_) return;
    const std::string text = commandText(command);
    CommandParcer::CommandPosition position;
    if (parce_) position = parce_->commandLine();
    std::string report = message + " at char " + std::to_string(position.column) + " in line " +
                         std::to_string(position.line) + (position.file.empty() ? "" : " of " + position.file) +
                         (text.empty() ? "\n" : ":\n     " + text + "\n");
    if (!position.stackTrace.empty()) report += "...In loaded subroutines:" + position.stackTrace;
    std::lock_guard lock(errorMutex_);
    // A later report replaces an earlier one. Setting control_ to Stopped is what makes the
    // command loop and the expression evaluation give up.
    scriptError_ = std::move(report);
    control_ = Stopped;
}

void RunServer::flushPendingError() {
    std::optional<std::string> pending;
    {
        // The message is swapped out under the lock and reported after it is released, because
        // outputError locks the same mutex. This belongs on the run's thread; elsewhere the
        // message would just become pending again.
        std::lock_guard lock(errorMutex_);
        pending.swap(pendingError_);
    }
    if (pending) {
        // outputError sets Stopped, so an earlier Killed is put back and the report does not
        // weaken it.
        const int was = control_;
        outputError(*pending, nullptr);
        if (was == Killed) control_ = Killed;
    }
}

std::optional<std::string> RunServer::evaulateCommandExpression(const std::string& text, const Command& command) {
    // The parser reads on past a failed "return" to leave its subroutine,
    // and may meet the caller's "return" on the way: a stopped run
    // evaluates nothing more, so the first failure is the one reported.
    if (control_ != Running) return std::nullopt;
    ISExpression expression(text, this);
    expression.setParce(parce_.get());
    if (auto error = expression.evaluateWith(variables_)) {
        outputError(*error, &command);
        return std::nullopt;
    }
    return expression.value();
}

const std::vector<std::string>* RunServer::defByName(const std::string& name) const {
    return parce_ ? parce_->defByName(name) : nullptr;
}

std::optional<std::string> RunServer::localString(const std::string& key) const {
    const Value* value = ports_.localStrings.get(key);
    if (!value || !value->isString()) return std::nullopt;
    return *value->string();
}

// ---- Argument reader --------------------------------------------------------------

std::optional<std::string> RunServer::getString() {
    if (!more()) {
        tooFew();
        return std::nullopt;
    }
    return nextCmd_[arg_++].toString();
}

bool RunServer::getIntarg(long& value) {
    if (!more()) return tooFew();
    const double number = parseDouble(nextCmd_[arg_++].toString()).value_or(0);
    value = static_cast<long>(saturatingInteger(std::trunc(number)));
    return true;
}

// Returns false for text that is not a number without reporting it, and the argument is used up
// all the same. Only a missing argument is reported here, so a caller that needs a message for the
// other case must give its own.
bool RunServer::findDouble(double& value) {
    if (!more()) return tooFew();
    auto number = parseDouble(nextCmd_[arg_++].toString());
    if (!number) return false;
    value = *number;
    return true;
}

// arg_ starts at 1, so arg_ - 1 is the number of arguments read so far. If a second one is
// missing, the message says more than 1. The constant false lets the readers return this call
// directly.
bool RunServer::tooFew() {
    outputError("Command needs more than " + std::to_string(arg_ - 1) + " arguments", &origCmd_);
    return false;
}

// ---- Names ----------------------------------------------------------------------------

bool RunServer::validObjectName(const std::string& name) {
    // Accepts "a_1" but not "1a", "_a" or an empty name. Dots are refused too, which matters
    // because a command head is split at its first dot to find the object.
    if (name.empty() || !isAsciiLetter(name[0])) return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_') return false;
    return true;
}

// Tells the caller through isVariable which kind of name was read. It is set only on success, so
// it must not be read when the result is empty.
std::optional<std::string> RunServer::getVarOrObjName(bool& isVariable, const std::string& command) {
    auto name = getString();
    if (!name) return std::nullopt;
    if (validObjectName(*name)) {
        isVariable = false;
        return name;
    }
    if (Expression::validVarname(*name)) {
        isVariable = true;
        return name;
    }
    outputError("First parameter in " + command +
                    " command must evaluate to a variable name starting in '#' or object name",
                &origCmd_);
    return std::nullopt;
}

std::shared_ptr<Object> RunServer::getNoneType() {
    // Prefers the object the run holds under "None", and falls back to the shared one when the
    // entry is missing or holds no object, as after the settings are cleared.
    const Value* none = scriptObjects_.get("None");
    if (none && none->object()) return none->object();
    return ISNoneType::none();
}

std::shared_ptr<Object> RunServer::makeList(Array items) {
    return ISListType::listWithList(std::make_shared<Array>(std::move(items)));
}

std::shared_ptr<Object> RunServer::makeDictionary(Dictionary entries) {
    auto dict = ISDictType::initDict();
    // The setter takes the value before the key, the reverse of Dictionary's own set.
    for (std::size_t i = 0; i < entries.size(); ++i) dict->klis_setObject(entries.valueAt(i), entries.keyAt(i));
    return dict;
}

// ---- Panel hand-offs ---------------------------------------------------------------

void RunServer::dumpCommand(const Command& command, const std::string& label) {
    // The count includes the command word, so a command with one argument is shown with 2.
    showScriptMessage(label + " " + joinCommand(command, 0, ",") + " (# args = " + std::to_string(command.size()) + ")");
}

void RunServer::showScriptMessage(const std::string& text) {
    // Waiting keeps the text, captured by reference, alive until the panel has it, and keeps
    // messages in the order the script sent them. Without a sink the message is dropped.
    if (auto sink = ports_.sink) Dispatcher::current().postAndWait([&] { sink->showScriptMessage(text); });
}

void RunServer::clearScriptMessage(const std::string* text) {
    if (auto sink = ports_.sink) Dispatcher::current().postAndWait([&] { sink->clearScriptMessage(text); });
}

void RunServer::appendOutput(const std::string& text) {
    if (auto sink = ports_.sink) Dispatcher::current().postAndWait([&] { sink->appendOutput(text); });
}

}  // namespace kl
