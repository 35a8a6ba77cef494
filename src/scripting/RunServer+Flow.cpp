// The plain commands that steer a run: conditions, loops, subroutine calls,
// variable scopes, the command display, stopping, and output.
#include <chrono>
#include <thread>

#include "foundation/AsciiText.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "foundation/Numbers.h"
#include "foundation/TextCompare.h"
#include "model/ModelAlerts.h"
#include "script/ISDictType.h"
#include "script/ISListType.h"
#include "script/ISNoneType.h"
#include "script/RepeatListItems.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptNames.h"

namespace kl {

namespace {

bool isTrueWord(const std::string& text) { return asciiLower(text) == "true"; }

bool compareNumbers(double a, const std::string& op, double b) {
    // Both operands have been read as numbers by now. An operator not listed here counts as
    // equality, whereas compareTexts() answers false to one it does not know.
    if (op == "!=") return a != b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    return a == b;  // "=", "==", " is " and anything else
}

// Only "==" heeds letter case; the other operators go by compareCaseInsensitive(). So "Ann" =
// "ANN" holds while "Ann" == "ANN" does not, and "!=" is the opposite of "=", not of "==".
bool compareTexts(const std::string& a, const std::string& op, const std::string& b) {
    if (op == "==") return a == b;
    const int order = compareCaseInsensitive(a, b);
    if (op == "=" || op == " is ") return order == 0;
    if (op == "!=") return order != 0;
    if (op == ">") return order > 0;
    if (op == ">=") return order >= 0;
    if (op == "<") return order < 0;
    if (op == "<=") return order <= 0;
    return false;
}

}  // namespace

void RunServer::skipBlock() {
    if (!parce_->skipIfBlock(false)) outputError("End of conditional block not found.", &origCmd_);
}

bool RunServer::hasError() const {
    // The error is read under its mutex because it can be set from another thread. doIf() asks
    // this after findDouble() fails, to tell an argument that is merely text from one whose
    // evaluation went wrong.
    std::lock_guard lock(errorMutex_);
    return scriptError_.has_value();
}

// ---- Conditions ------------------------------------------------------------------

void RunServer::doIf() {
    // Conditions are worked out from left to right, each one first as numbers and then as texts. A
    // true result at "||" ends the test at once, while "&&" still evaluates its right side. For a
    // || b && c with a false, result becomes b and then b && c. No arguments at all count as
    // false.
    bool result = false;
    std::string joiner;
    while (more()) {
        bool outcome = false;
        double a = 0;
        if (findDouble(a)) {
            // The next word is only looked at, not read, so that a joiner stays in place for the
            // code at the end of the loop. A number standing alone is true unless it is zero.
            const std::string next = more() ? nextCmd_[arg_].toString() : std::string();
            if (!more() || next == "&&" || next == "||") {
                outcome = a != 0;
            } else {
                const std::string op = *getString();
                double b = 0;
                if (findDouble(b)) {
                    outcome = compareNumbers(a, op, b);
                } else {
                    if (hasError()) return;
                    // A failed findDouble() has still used up its argument. Going back over a, the
                    // operator and b lets doIfstrResult() read all three again as texts, so 12 =
                    // abc becomes a text comparison. In the branch below only one argument has
                    // been read.
                    backup(3);
                    outcome = doIfstrResult(true);
                }
            }
        } else {
            if (hasError()) return;
            backup(1);
            outcome = doIfstrResult(true);
        }
        result = joiner == "&&" ? result && outcome : outcome;
        if (!more()) break;
        const std::string join = *getString();
        if (join == "||") {
            // Returning without skipBlock() is what lets the block run.
            if (result) return;
            joiner = "||";
        } else if (join == "&&") {
            joiner = "&&";
        } else {
            outputError("Invalid conditional encountered.", &origCmd_);
            return;
        }
    }
    if (!result) skipBlock();
}

// Compares two texts, or tests a single word for "true". With watchAndOr set, a joiner in the
// operator's place means the word stood alone, and it is put back for doIf() to read. A comparison
// with nothing at all, or with no second operand, counts as true.
bool RunServer::doIfstrResult(bool watchAndOr) {
    if (!more()) return true;
    const std::string first = *getString();
    if (!more()) return isTrueWord(first);
    const std::string op = *getString();
    if (watchAndOr && (op == "&&" || op == "||")) {
        backup(1);
        return isTrueWord(first);
    }
    if (!more()) return true;
    return compareTexts(first, op, *getString());
}

void RunServer::doIfstr() {
    if (!doIfstrResult(false)) skipBlock();
}

void RunServer::doIfnum() {
    // Only the first argument is looked at, and an absent one counts as no number.
    const bool number = more() && parseDouble(nextCmd_[arg_].toString()).has_value();
    doneReading();
    if (!number) skipBlock();
}

bool RunServer::isDefined(const std::string& name) {
    // An entry named by its index ("#n[#i]") is the one reading it finds;
    // an index that cannot be worked out names none.
    std::optional<std::string> key;
    // Square brackets mark an indexed variable, whose index has to be evaluated before the stored
    // key is known. If that fails the name is tried as written.
    if (name.find('[') != std::string::npos) key = Expression::getVariable(name, variables_, parce_.get());
    if (variables_.contains(key.value_or(name))) return true;
    if (name == "#returnValue$" && subReturnValue_) return true;
    // Object names and paths count too, but None does not. That is the value left behind by an
    // album that could not be made or an assignment whose source was not found.
    const Value object = findExistingObject(name);
    return !object.isNull() && !object.objectAs<ISNoneType>();
}

void RunServer::doIfdef() {
    auto name = getString();
    if (name && !isDefined(*name)) skipBlock();
}

void RunServer::doIfndef() {
    auto name = getString();
    if (name && isDefined(*name)) skipBlock();
}

// ---- Loops ---------------------------------------------------------------------------

void RunServer::doRepeat() {
    // With no arguments the loop has no counter and no end value.
    if (!more()) {
        parce_->repeatCmd(std::nullopt, 0, 0, 0, variables_);
        return;
    }
    const std::string name = *getString();
    if (!Expression::validVarname(name)) {
        outputError("First parameter to Repeat must evaluate to a variable name starting in '#'", &origCmd_);
        return;
    }
    double from = 0, to = 0, step = 1;
    if (!findDouble(from) || !findDouble(to)) return;
    if (more()) {
        if (!findDouble(step)) return;
        if (step == 0) {
            outputError("Step size of zero not allowed:", &origCmd_);
            return;
        }
    }
    parce_->repeatCmd(name, from, to, step, variables_);
    // The loop is set up first and then left at once if its range is empty, because breakCmd()
    // needs a loop to leave. From 5 to 1 with step 1 makes no pass; with step -1 it runs, as does
    // a range whose two ends are equal. The default step is 1, so counting down needs an explicit
    // negative step.
    const bool noPass = (step > 0 && from > to) || (step < 0 && to > from);
    if (noPass && !parce_->breakCmd(false)) outputError("Matching <endrepeat> cound not be found:", &origCmd_);
}

void RunServer::doRepeatwith() {
    auto name = getString();
    if (!name) return;
    // The leading "#" is optional and is dropped, since the loop variable is an object name with
    // "^" in front: both "#p" and "p" give "^p".
    if (name->starts_with("#")) name->erase(0, 1);
    if (name->empty() || !Expression::validVarbase(*name)) {
        outputError("RepeatWith variable name invalid:", &origCmd_);
        return;
    }
    auto word = getString();
    if (!word) return;
    if (const std::string w = asciiLower(*word); w != "from" && w != "in") {
        outputError("Invalid RepeatWith arguments:", &origCmd_);
        return;
    }
    auto objectName = getString();
    if (!objectName) return;
    const Value object = findExistingObject(*objectName);
    if (object.isNull()) {
        outputError("Invalid RepeatWith list object:", &origCmd_);
        return;
    }
    // The items are gathered once, before the loop starts, and handed over in an array of their
    // own. For a dictionary these are its values, not its keys.
    Array items;
    if (auto dict = object.objectAs<ISDictType>())
        items = dict->dictionary().values();
    else if (const Array* listed = listItemsOf(object))
        items = *listed;
    else {
        outputError("RepeatWith list object not a list or dictionary:", &origCmd_);
        return;
    }
    auto loop = std::make_shared<RepeatListItems>(std::move(items));
    if (!parce_->repeatCmd("^" + *name, loop, variables_, &scriptObjects_))
        outputError("Matching <endrepeat> cound not be found:", &origCmd_);
}

void RunServer::doEndrepeat() {
    // The last argument is all that separates the end of a loop from <continue>.
    if (!parce_->continueCmd(variables_, &scriptObjects_, true)) outputError("<endrepeat> not in a loop:", &origCmd_);
}

void RunServer::doContinue() {
    if (!parce_->continueCmd(variables_, &scriptObjects_, false)) outputError("<continue> not in a loop:", &origCmd_);
}

// ---- Subroutines and scopes ---------------------------------------------------------

void RunServer::doGosub() {
    doneReading();
    if (auto error = parce_->callSubroutine(nextCmd_, variables_)) outputError(*error, &origCmd_);
}

void RunServer::doLocal() {
    doneReading();
    if (parce_->subStack().empty()) outputError("Local command only allowed within subroutines", &origCmd_);
}

void RunServer::doUnset() {
    while (more()) {
        std::string name = *getString();
        // A name that cannot be turned into a key ends the command, but the names before it are
        // already removed.
        if (!nameToKey(name)) return;
        variables_.erase(name);
        scriptObjects_.remove(name);
    }
}

// Only the variables are saved. Script objects are not on this stack, so a change to them outlasts
// the matching pop.
void RunServer::doPushvariables() { variablesStack_.push_back(variables_); }

void RunServer::doPopvariables() {
    if (variablesStack_.empty()) {
        outputError("The variables stack is empty", &origCmd_);
        return;
    }
    variables_ = std::move(variablesStack_.back());
    variablesStack_.pop_back();
}

// ---- Run control and output ------------------------------------------------------------

void RunServer::doDump() {
    // The bare command switches both displays on. Named options flip their own bit instead:
    // "parsed" given twice changes nothing, and "off parsed" leaves only the parsed display on,
    // whatever was set before.
    if (!more()) {
        dump_ = DumpParsed | DumpEvaluated;
        return;
    }
    while (more()) {
        const std::string option = asciiLower(*getString());
        if (option == "off")
            dump_ = 0;
        else if (option == "parced" || option == "parsed")
            dump_ ^= DumpParsed;
        else if (option == "evaluated")
            dump_ ^= DumpEvaluated;
        else
            outputError("Warning: unknown option in <dump> command:", &origCmd_);
    }
}

void RunServer::doStop() {
    const std::string texts = joinCommand(nextCmd_, 1, ",");
    doneReading();
    // Stopping goes the same way as an error: the texts, joined by commas from the second word on,
    // become part of the message.
    outputError(nextCmd_.size() > 1 ? "script stopped: " + texts + "\n    " : std::string("script stopped"), &origCmd_);
}

void RunServer::doWrite() {
    const std::string texts = joinCommand(nextCmd_, 1, ",");
    doneReading();
    appendOutput(texts);
}

void RunServer::doClear() { clearScriptMessage(nullptr); }

void RunServer::doLog() {
    Logger::log(joinCommand(nextCmd_, 1, ","));
    doneReading();
}

void RunServer::doBeep() {
    Dispatcher::current().postAndWait([] { ModelAlerts::current()->beep(); });
}

void RunServer::doSleep() {
    double seconds = 0;
    // Written as a negated comparison so that NaN is refused along with negative numbers.
    if (!findDouble(seconds) || !(seconds >= 0)) {
        outputError("Invalid sleep time", &origCmd_);
        return;
    }
    // Declared before the sleep and kept until the method returns, so that it covers the whole
    // wait.
    MainThreadHold::Pause letGo;
    // The cap of a million seconds, about eleven and a half days, keeps a huge number from
    // overflowing the clock's conversion.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 1e6)));
}

}  // namespace kl
