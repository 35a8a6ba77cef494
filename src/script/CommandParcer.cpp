// The parser's two modes, its source and compile readers, the token reader
// and the skipping of conditional blocks.
#include "script/CommandParcer.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "foundation/AsciiText.h"
#include "foundation/Exception.h"

namespace kl {

namespace {

// Reads commands at one cursor, commandLoc_, either from source text with nextCommand or from
// compiled tokens with nextTokenCommand. Both carry out else, endif, break, return and endsub
// themselves by moving the cursor, and hand commands such as if and repeat to the caller.
// tokenizeCommands turns source into tokens through readNextCommand and compileOne; a token holds
// its word at index 0, its code at index 1 and its arguments behind them. conditionThen_ and
// mapElseIfCommand_ carry what one step learned about an if to the next, so reading and skipping
// depend on their order.
bool isIfWord(const std::string& word) {
    return word == "if" || word == "ifstr" || word == "ifdef" || word == "ifndef" || word == "ifnum";
}

// Longer words that begin with "repeat" count as well, so such loops nest and end with the same
// endrepeat. "endrepeat" does not begin that way and is not matched.
bool isRepeatWord(const std::string& word) {
    return word == "repeat" || (word.size() >= 7 && word.starts_with("repeat"));
}

// The steady clock does not jump when the system time is changed. Its origin is arbitrary, so only
// differences between two readings mean anything.
std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Command logicError(const std::string& message) {
    return Command{Value(CommandParcer::LogicError), Value(message)};
}

// Codes of the words that the compile reader keeps with their arguments.
int compiledWordCode(const std::string& word) {
    if (word == "sub") return CommandCodeSub;
    if (word == "def") return CommandCodeDef;
    if (word == "local") return CommandCodeLocal;
    if (word == "gosub") return CommandCodeGoSub;
    if (word == "endrepeat") return CommandCodeEndRepeat;
    // Tested after the exact words, as it matches by prefix. Words without a code of their own
    // fall through to the general command code.
    if (isRepeatWord(word)) return CommandCodeRepeat;
    return CommandCodeCommand;
}

// Words whose rest of line the compile reader drops.
int droppedRestCode(const std::string& word) {
    if (word == "endif") return CommandCodeEndIf;
    if (word == "break") return CommandCodeBreak;
    if (word == "breakall") return CommandCodeBreakAll;
    if (word == "endsub") return CommandCodeEndSub;
    // Tells the caller that the word keeps its arguments; the caller tests for a code of at least
    // 0.
    return -1;
}

}  // namespace

// Shared by all parsers: constructing one restarts the time for the others too.
std::atomic<std::int64_t> CommandParcer::startTime_{0};

CommandParcer::CommandParcer(std::string commands) : commands_(std::move(commands)) {
    setStartTime();
}

// A null list becomes an empty one, so the token readers can dereference tokens_ without a test.
CommandParcer::CommandParcer(std::shared_ptr<const CompiledCommands> tokens)
    : tokens_(tokens ? std::move(tokens) : std::make_shared<const CompiledCommands>()),
      tokenMode_(true) {
    setStartTime();
}

// Relaxed order is enough because no other data is published along with this value.
void CommandParcer::setStartTime() { startTime_.store(steadyNow(), std::memory_order_relaxed); }

double CommandParcer::secondsSinceReference() {
    return static_cast<double>(steadyNow() - startTime_.load(std::memory_order_relaxed)) / 1e9;
}

std::size_t CommandParcer::maxCommandLoc(bool tokens) const {
    return tokens ? (tokens_ ? tokens_->size() : 0) : commands_.size();
}

// Replaces the text between loc and the cursor and puts the cursor at the start of the new text,
// so that is read next. With loc 10 and the cursor at 25, characters 10 to 24 go. If loc lies past
// the cursor, nothing is removed.
void CommandParcer::insertCommands(const std::string& text, std::size_t loc) {
    loc = std::min(loc, commands_.size());
    const std::size_t end = std::max(loc, std::min(commandLoc_, commands_.size()));
    commands_.replace(loc, end - loc, text + "\n");
    commandLoc_ = loc;
}

// ---- Source readers -------------------------------------------------------

CommandParcer::WordRead CommandParcer::readWord(Command& command) {
    // Blank lines are passed over here, so End means the end of the text and not just an empty
    // line.
    for (;;) {
        const char c = nextNonWhite();
        if (atEnd()) return WordRead::End;
        if (c == '\n' || c == '\r') {
            ++commandLoc_;
            continue;
        }
        // An assignment has no command word; the whole line goes to parceEquation, which fills the
        // command.
        if (c == '#' || c == '*') {
            parceEquation(restOfCommand(), command);
            return WordRead::Assignment;
        }
        auto word = nextArgument();
        if (!word) {
            // Dropping the rest of the line makes the next read start on a fresh line instead of
            // inside the broken one.
            skipLine();
            return WordRead::Failed;
        }
        command.push_back(Value(std::move(*word)));
        return WordRead::Word;
    }
}

// On failure the arguments read so far stay in the command, so the error can still show them.
bool CommandParcer::readArgumentsToLineEnd(Command& command) {
    for (;;) {
        const char c = nextNonWhite();
        if (atEnd()) return true;
        if (c == '\n' || c == '\r') {
            // Takes one character only. Of a "\r\n" pair the "\n" remains, and readWord later
            // passes it over as a blank line.
            ++commandLoc_;
            return true;
        }
        auto argument = nextArgument();
        if (!argument) {
            skipLine();
            return false;
        }
        command.push_back(Value(std::move(*argument)));
    }
}

void CommandParcer::readCondition(Command& command, bool compiling) {
    // Taken before restOfCommand moves the cursor, so that the condition parser knows where its
    // text begins in the source.
    const std::size_t restLoc = commandLoc_;
    const std::string rest = restOfCommand();
    if (compiling)
        parceNextConditional(rest, restLoc, command);
    else
        parceConditional(rest, restLoc, command);
}

// Control words that are fully handled here give the caller nothing to run, so the loop goes on
// until a command, an error or the end turns up.
std::optional<Command> CommandParcer::nextCommand() {
    for (;;) {
        if (atEnd()) return std::nullopt;
        // Set anew on each pass, so it belongs to the command returned and not to a control word
        // handled before it. skipIfBlock and collectSourceSub use it to go back.
        previousLoc_ = commandLoc_;
        Command command;
        switch (readWord(command)) {
        case WordRead::End: return std::nullopt;
        case WordRead::Assignment: return command;
        case WordRead::Failed:
            command.insert(command.begin(), Value(TerminationError));
            return command;
        case WordRead::Word: break;
        }
        bool again = false;
        // Only this copy is lowered for matching; the command keeps the word as written.
        const std::string word = asciiLower(command[0].toString());
        auto answer = dispatchSourceWord(command, word, again);
        if (!again) return answer;
    }
}

std::optional<Command> CommandParcer::dispatchSourceWord(Command& command, const std::string& word,
                                                         bool& again) {
    // Comes before the skipping test because a skipped if must be parsed too: skipIfBlock needs
    // conditionThen_ to tell a one-line if from one that has an endif.
    if (isIfWord(word)) {
        readCondition(command, false);
        return command;
    }
    if (skipping_) {
        // Skipped commands are only looked at by their word; "sub", "def",
        // "local" and "load" keep their arguments for the subroutine scan.
        if (word == "local" || word == "sub" || word == "def" || word == "load") {
            if (!readArgumentsToLineEnd(command)) command.insert(command.begin(), Value(TerminationError));
        } else {
            command.push_back(Value(restOfCommand()));
        }
        return command;
    }
    // An else met while running means that the branch before it was taken, so everything up to the
    // matching endif is skipped.
    if (word == "else") {
        restOfCommand();
        const std::size_t afterLine = commandLoc_;
        if (!skipIfBlock(true)) {
            // Report the failure on the else line, not at the end of the text.
            commandLoc_ = afterLine;
            return logicError("End of conditional block not found:");
        }
        again = true;
        return std::nullopt;
    }
    if (word == "endif") {
        // Running keeps no count of open blocks, so an endif has nothing to close here.
        restOfCommand();
        again = true;
        return std::nullopt;
    }
    if (word == "break" || word == "breakall") {
        restOfCommand();
        const std::size_t afterLine = commandLoc_;
        const bool all = word == "breakall";
        if (!breakCmd(all)) {
            commandLoc_ = afterLine;
            return logicError(all ? "breakAll command not in a loop or end of loop not found:"
                                  : "break command not in a loop or end of loop not found:");
        }
        again = true;
        return std::nullopt;
    }
    if (word == "return" || word == "endsub") {
        const std::string rest = restOfCommand();
        // The expression is evaluated before exitSubroutine restores the caller's variables, so it
        // can still use the subroutine's own. endsub and a bare return clear the value, or the
        // caller would see that of an earlier call.
        if (expressionServer_) {
            if (word == "return" && !rest.empty())
                expressionServer_->setSubReturnValue(
                    expressionServer_->evaulateCommandExpression(rest, Command{command[0], Value(rest)}));
            else
                expressionServer_->setSubReturnValue(std::nullopt);
        }
        if (auto error = exitSubroutine(word)) {
            Command failed = logicError(*error);
            failed.insert(failed.end(), command.begin(), command.end());
            return failed;
        }
        again = true;
        return std::nullopt;
    }
    if (word == "exit") {
        // With the cursor at the end of the text, later reads find nothing more either.
        commandLoc_ = commands_.size();
        return std::nullopt;
    }
    if (word == "gosub") {
        nextNonWhite();
        // Finds whichever comes first, the end of the name or a parenthesis. In "gosub add(1, 2)"
        // the parenthesis does, so "add" is the name and processBracedArgs reads from behind it;
        // otherwise the arguments are read as for other commands.
        const std::size_t stop = commands_.find_first_of(" \t,\n\r(", commandLoc_);
        // A no-break space is two bytes in UTF-8 and cannot be part of the byte set above, so it
        // is looked for separately. If it comes before the parenthesis, the name has already
        // ended.
        const bool nbspFirst = [&] {
            const std::size_t nbsp = commands_.find("\xC2\xA0", commandLoc_);
            return nbsp != std::string::npos && nbsp < stop;
        }();
        if (stop != std::string::npos && commands_[stop] == '(' && !nbspFirst) {
            command.push_back(Value(commands_.substr(commandLoc_, stop - commandLoc_)));
            commandLoc_ = stop + 1;
            processBracedArgs(command);
            return command;
        }
    }
    if (!readArgumentsToLineEnd(command)) command.insert(command.begin(), Value(TerminationError));
    return command;
}

// Reads one command for compiling and acts on none: else, endif, break and the like come back as
// tokens.
std::optional<Command> CommandParcer::readNextCommand() {
    if (atEnd()) return std::nullopt;
    previousLoc_ = commandLoc_;
    Command command;
    switch (readWord(command)) {
    case WordRead::End: return std::nullopt;
    case WordRead::Assignment:
        if (!command.empty() && command[0].toString() == FormattingError) {
            // An error puts an integer at index 0, where a good command has its word. compileOne
            // tells the two apart by that.
            command[0] = Value(static_cast<int>(CommandCodeEquationError));
            return command;
        }
        // The empty word stands in for the missing one and keeps the code at index 1.
        command.insert(command.begin(), {Value(std::string()), Value(static_cast<int>(CommandCodeAssignment))});
        return command;
    case WordRead::Failed:
        command.insert(command.begin(), Value(static_cast<int>(CommandCodeLexicalError)));
        return command;
    case WordRead::Word: break;
    }
    return dispatchCompileWord(command, asciiLower(command[0].toString()));
}

std::optional<Command> CommandParcer::dispatchCompileWord(Command& command, const std::string& word) {
    // Inserting right behind the word moves arguments already read to index 2 and up.
    auto withCode = [&](int code) { command.insert(command.begin() + 1, Value(code)); };
    if (isIfWord(word)) {
        withCode(CommandCodeIf);
        readCondition(command, true);
        return command;
    }
    if (word == "else") {
        const char c = nextNonWhite();
        if (atEnd() || c == '\n' || c == '\r') {
            if (!atEnd()) ++commandLoc_;
            withCode(CommandCodeElse);
            return command;
        }
        auto next = nextArgument();
        if (!next) {
            skipLine();
            return Command{Value(static_cast<int>(CommandCodeLexicalError)), command[0]};
        }
        const std::string nextWord = asciiLower(*next);
        // "else if" becomes a single token with the code for else-if, followed by its condition.
        // Any other word after else is a condition error that carries the text along for the
        // message.
        if (isIfWord(nextWord)) {
            Command elseIf{Value(nextWord), Value(static_cast<int>(CommandCodeElseIf))};
            readCondition(elseIf, true);
            return elseIf;
        }
        return Command{Value(static_cast<int>(CommandCodeConditionError)), command[0], Value(*next),
                       Value(restOfCommand())};
    }
    if (word == "return") {
        withCode(CommandCodeReturn);
        std::string rest = restOfCommand();
        // The expression stays one uncut text, and the element is left out for a bare return, so
        // the size shows whether there is a value.
        if (!rest.empty()) command.push_back(Value(std::move(rest)));
        return command;
    }
    if (const int code = droppedRestCode(word); code >= 0) {
        restOfCommand();
        withCode(code);
        return command;
    }
    withCode(compiledWordCode(word));
    if (!readArgumentsToLineEnd(command))
        command.insert(command.begin(), Value(static_cast<int>(CommandCodeLexicalError)));
    return command;
}

// ---- Compiling ------------------------------------------------------------

std::shared_ptr<const CompiledCommands> CommandParcer::tokenizeCommands(CommandCompiler& compiler) {
    std::vector<Command> compiled;
    // Counts the open blocks across all commands, so that an else or endif without an if is
    // noticed.
    int openIfs = 0;
    while (auto command = readNextCommand()) compileOne(std::move(*command), compiler, compiled, openIfs);
    return std::make_shared<const CompiledCommands>(std::move(compiled));
}

// Checks one command against the structure so far and stores it. Ordinary commands, loops and
// conditions are first put to the compiler's shouldAddCommand, while words such as else, endif,
// sub and def are stored without asking.
void CommandParcer::compileOne(Command command, CommandCompiler& compiler,
                               std::vector<Command>& compiled, int& openIfs) {
    auto fail = [&](const std::string& message, const Command& shown) {
        compiler.parceCompileError(message, shown);
        // A compiler must not come back from an error; stop compiling anyway.
        raise(exception_names::CustomEditError, message);
    };
    if (!command.empty() && command[0].isInteger()) {
        const auto number = command[0].toInteger();
        command.erase(command.begin());
        // Removes the code behind the word as well, so the message shows only what was written:
        // error number, word, code, argument becomes word, argument.
        if (command.size() > 1 && command[1].isInteger()) command.erase(command.begin() + 1);
        const char* message = number == CommandCodeLexicalError     ? "Unterminated quotes or expression block:"
                              : number == CommandCodeConditionError ? "Conditional formatting error:"
                              : number == CommandCodeEquationError  ? "Invalid equation or variable name:"
                                                                    : "Unknown compiling error:";
        fail(message, command);
    }
    auto decide = [&] {
        if (compiler.shouldAddCommand(command, compiled, *this)) compiled.push_back(command);
    };
    // Must run before the token is stored, because compiled.size() is then the index the token
    // will get. Sub names go into subDefs_, which is what lets hasDefinedSub accept a gosub
    // further on.
    auto definedName = [&](std::map<std::string, std::size_t>& names, bool subs) {
        const std::string* name = command.size() > 2 ? command[2].string() : nullptr;
        const std::string unquoted = name ? unquote(*name) : std::string();
        const bool taken = subs ? subDefs_.contains(unquoted) : names.contains(unquoted);
        if (unquoted.empty() || taken) return false;
        if (subs)
            subDefs_[unquoted].commandIndex = compiled.size();
        else
            names[unquoted] = compiled.size();
        return true;
    };
    switch (commandCodeOf(command).value_or(CommandCodeCommand)) {
    case CommandCodeCommand:
    case CommandCodeAssignment:
    case CommandCodeRepeat:
    case CommandCodeEndRepeat: return decide();
    case CommandCodeIf:
        // A one-line if has no endif, so it gets its own code and is not counted as open.
        if (conditionThen_)
            command[1] = Value(static_cast<int>(CommandCodeOneLineIf));
        else
            ++openIfs;
        return decide();
    case CommandCodeElse:
        if (openIfs == 0) fail("else not within a conditional block:", command);
        compiled.push_back(command);
        return;
    case CommandCodeElseIf:
        if (openIfs == 0) fail("else if not within a conditional block:", command);
        return decide();
    case CommandCodeEndIf:
        // Compares before it subtracts: with one block open, the first endif passes and leaves 0,
        // and a second one fails.
        if (openIfs-- == 0) fail("endif without matching if command:", command);
        compiled.push_back(command);
        return;
    case CommandCodeSub:
        if (!definedName(compiledDefs_, true))
            fail("sub with missing, invalid, or duplicated, subroutine name:", command);
        compiled.push_back(command);
        return;
    case CommandCodeDef:
        if (!definedName(compiledDefs_, false))
            fail("def with missing, invalid, or duplicated, definition name:", command);
        compiled.push_back(command);
        return;
    case CommandCodeGoSub: {
        const std::string* name = command.size() > 2 ? command[2].string() : nullptr;
        if (name && hasDefinedSub(*name)) {
            // A known name turns the call into a general command, so the compiler decides whether
            // to store it.
            command[1] = Value(static_cast<int>(CommandCodeCommand));
            return decide();
        }
        if (name && command.size() == 3) {
            const auto open = name->find('(');
            if (open != std::string::npos && open > 0 && hasDefinedSub(name->substr(0, open))) {
                // The form gosub name(args) loses its gosub word and becomes the word and code
                // pair that checkForGosub accepts.
                command = Command{Value(*name), Value(static_cast<int>(CommandCodeCommand))};
                return decide();
            }
        }
        fail("gosub with missing or invalid subroutine name:", command);
        return;
    }
    default: compiled.push_back(command); return;
    }
}

// ---- Token reader -----------------------------------------------------------

std::optional<Command> CommandParcer::tokenError(Command command, const std::string& message) const {
    while (command.size() < 2) command.push_back(Value(std::string()));
    // The padding above makes sure that index 1 exists. The result is word, error code, message
    // and then the original arguments.
    command[1] = Value(static_cast<int>(CommandCodeRunError));
    command.insert(command.begin() + 2, Value(message));
    return command;
}

std::optional<Command> CommandParcer::nextTokenCommand() {
    const CompiledCommands& tokens = *tokens_;
    while (commandLoc_ < tokens.size()) {
        // Copied because the token list is shared and constant while the code may be changed
        // below. The cursor moves on first, so breaking and skipping start behind this token.
        Command command = tokens[commandLoc_++];
        const int code = commandCodeOf(command).value_or(-1);
        switch (code) {
        case CommandCodeCommand:
        case CommandCodeAssignment:
        case CommandCodeIf:
        case CommandCodeOneLineIf:
        case CommandCodeRepeat:
        case CommandCodeEndRepeat: return command;
        case CommandCodeElse:
        case CommandCodeElseIf:
            // The flag is set when a false if was skipped up to this token, so its condition must
            // now be tested like that of a plain if. Without the flag, the branch before it was
            // taken and the rest of the block is skipped.
            if (mapElseIfCommand_) {
                mapElseIfCommand_ = false;
                command[1] = Value(static_cast<int>(CommandCodeIf));
                return command;
            }
            if (!skipIfBlockTokens(true)) return tokenError(command, "End of conditional block not found:");
            break;
        case CommandCodeEndIf: break;
        case CommandCodeBreak:
        case CommandCodeBreakAll:
            if (!breakCmd(code == CommandCodeBreakAll))
                return tokenError(command, code == CommandCodeBreakAll
                                               ? "breakAll command not in a loop or end of loop not found:"
                                               : "break command not in a loop or end of loop not found:");
            break;
        case CommandCodeEndSub:
        case CommandCodeReturn: {
            if (auto error = exitSubroutine(asciiLower(command[0].toString()))) return tokenError(command, *error);
            if (expressionServer_) {
                if (code == CommandCodeReturn && command.size() > 2)
                    expressionServer_->setSubReturnValue(
                        expressionServer_->evaulateCommandExpression(command[2].toString(), command));
                else
                    expressionServer_->setSubReturnValue(std::nullopt);
            }
            break;
        }
        case CommandCodeLocal:
            // collectTokenSub has already taken the names, so inside a call there is nothing left
            // to do.
            if (subStack_.empty()) return tokenError(command, "Local command not in a subroutine");
            break;
        // sub and def also end up here: findSubroutinesByTokens takes them at the start of the
        // list, and one met later is out of place.
        default: return tokenError(command, "Unexpected command code encountered:");
        }
    }
    return std::nullopt;
}

// ---- Skipping conditional blocks ------------------------------------------

Command CommandParcer::readSkippedCommand() {
    // The former value is put back instead of false, so a call made while already skipping does
    // not end that state. The end of the text comes back as an empty command.
    const bool was = skipping_;
    skipping_ = true;
    auto command = nextCommand();
    skipping_ = was;
    return command ? *command : Command{};
}

bool CommandParcer::skipIfBlock(bool fromTrueBranch) {
    // After a true branch only the matching endif ends the skip; after a false condition, an else
    // of the same block does too.
    if (tokenMode_) return skipIfBlockTokens(fromTrueBranch);
    // A false one-line if skips just the rest of its line. The flag is cleared so that it does not
    // affect the next if.
    if (!fromTrueBranch && conditionThen_) {
        conditionThen_ = false;
        restOfCommand();
        return true;
    }
    int depth = 1;
    while (!atEnd()) {
        Command command = readSkippedCommand();
        if (command.empty() || !command[0].isString()) continue;
        const std::string word = asciiLower(*command[0].string());
        if (isIfWord(word)) {
            // Only an if with an endif adds depth. For if, if, endif, endif behind the skipped
            // one, the depth goes 2, 3, 2, 1, and the next endif ends the skip.
            if (!conditionThen_) ++depth;
            conditionThen_ = false;
        } else if (word == "endif") {
            if (--depth == 0) return true;
        } else if (word == "else" && depth == 1 && !fromTrueBranch) {
            // Resume right after the word so that "else if ..." reads its if.
            std::size_t at = previousLoc_;
            while (at < commands_.size()) {
                if (asciiLower(commands_.substr(at, 4)) == "else") break;
                ++at;
            }
            commandLoc_ = at + 4;
            return true;
        }
    }
    return false;
}

bool CommandParcer::skipIfBlockTokens(bool fromTrueBranch) {
    const CompiledCommands& tokens = *tokens_;
    // The token before the cursor is the condition just tested. If it is a one-line if, only the
    // single token it guards is passed: with the if at 4 and the cursor at 5, reading goes on at
    // 6.
    if (!fromTrueBranch && commandLoc_ > 0 && commandLoc_ <= tokens.size() &&
        commandCodeOf(tokens[commandLoc_ - 1]) == CommandCodeOneLineIf) {
        if (commandLoc_ < tokens.size()) ++commandLoc_;
        return true;
    }
    int depth = 1;
    while (commandLoc_ < tokens.size()) {
        const int code = commandCodeOf(tokens[commandLoc_]).value_or(-1);
        ++commandLoc_;
        // One-line ifs have a different code and are not counted, since no endif belongs to them.
        if (code == CommandCodeIf) {
            ++depth;
        } else if (code == CommandCodeEndIf) {
            if (--depth == 0) return true;
        } else if (depth == 1 && !fromTrueBranch && code == CommandCodeElse) {
            return true;
        } else if (depth == 1 && !fromTrueBranch && code == CommandCodeElseIf) {
            // Steps back onto the else-if, so that nextTokenCommand reads it again and, seeing the
            // flag, hands it out as an if.
            --commandLoc_;
            mapElseIfCommand_ = true;
            return true;
        }
    }
    return false;
}

}  // namespace kl
