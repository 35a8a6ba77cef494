// The flow and variable commands: conditions, loops, subroutine calls,
// the pane's variables, splitting texts into arrays, files and logging.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "browser/PaneBuilder.h"
#include "document/GEDCOMModel.h"
#include "foundation/AsciiText.h"
#include "foundation/FileReplace.h"
#include "foundation/HTMLText.h"
#include "foundation/Logger.h"
#include "foundation/Numbers.h"
#include "foundation/TextCompare.h"
#include "model/GEDCOMStructure.h"
#include "model/wex.h"
#include "script/Expression.h"
#include "script/Templates.h"

namespace kl {

namespace {

// Five operators are told apart and any other word falls through to equality, so "=" and "==" mean
// the same for numbers: 3 "=" 3.0 holds. The texts are exact, without spaces around them.
bool compareNumbers(double left, const std::string& op, double right) {
    if (op == "!=") return left != right;
    if (op == ">") return left > right;
    if (op == ">=") return left >= right;
    if (op == "<") return left < right;
    if (op == "<=") return left <= right;
    return left == right;
}

// Order of two texts ignoring case (ASCII).
int compareIgnoringCase(const std::string& a, const std::string& b) {
    // Both texts are folded whole and then compared byte by byte, so the result is -1, 0 or 1 and
    // "Anna" against "ANNA" gives 0.
    const std::string x = asciiLower(a), y = asciiLower(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// ifCondition asks this of the word in the operator's place: a connector there means that the
// condition before it had only one operand.
bool isConnector(const std::string& word) { return word == "&&" || word == "||"; }

// " is " with its spaces is what this code passes itself for a condition of one word; a template's
// own word is taken without spaces and in any case.
bool isOperatorIs(const std::string& op) { return op == " is " || asciiLower(op) == "is"; }

// What a variable holds besides its name and text, counted as characters
// of the build's work.
constexpr std::size_t kVariableOverhead = 64;

// Counts without overlap, so "aa" is found twice in "aaaa". An empty piece gives 0; without that
// test the search would match at the same place for ever.
std::size_t occurrences(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); !piece.empty() && at != std::string_view::npos;
         at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

}  // namespace

// A true condition needs nothing, since the next command is simply the first of the block. A false
// one has the parser skip ahead, and a block whose end is not found stops the build.
void PaneBuilder::conditional(bool truth) {
    if (!truth && (!parce_ || !parce_->skipIfBlock(false))) causeError("End of conditional block not found.");
}

// The signs compare as texts without regard to case, apart from "==", which wants the same bytes.
// After them comes "is", whose right side may be a keyword that asks about the model, the frame or
// the state of the build. An unknown operator gives false and raises no error.
bool PaneBuilder::textComparison(const std::string& left, const std::string& op, const std::string& right,
                                 GEDCOMTemporary& frame, bool) {
    if (op == "=") return compareIgnoringCase(left, right) == 0;
    if (op == "==") return left == right;
    if (op == "!=") return compareIgnoringCase(left, right) != 0;
    if (op == ">") return compareIgnoringCase(left, right) > 0;
    if (op == ">=") return compareIgnoringCase(left, right) >= 0;
    if (op == "<") return compareIgnoringCase(left, right) < 0;
    if (op == "<=") return compareIgnoringCase(left, right) <= 0;
    if (!isOperatorIs(op)) return false;
    const std::string keyword = asciiLower(right);
    if (keyword == "validlink" || keyword == "notvalidlink") {
        // Without a model no link counts as valid, so "notvalidlink" is then true.
        const bool valid = env_.model && env_.model->recordWithID(left) != nullptr;
        return keyword == "validlink" ? valid : !valid;
    }
    if (keyword == "here" || keyword == "nothere") {
        bool here = false;
        // The left side may name several tags parted by "|", and one of them found is enough:
        // "BIRT|CHR" is here when either is a child of the frame. Empty parts are passed over, so
        // an empty text is "nothere".
        std::stringstream tags(left);
        for (std::string tag; std::getline(tags, tag, '|');)
            if (!tag.empty() && frame.findChild(tag, false)) here = true;
        return keyword == "here" ? here : !here;
    }
    if (keyword == "htmldiv") return isHTMLText(left) > 0;
    // Equal texts are settled before the named facts: a variable holding "TRUE" is true, and one
    // holding "false" is false, without a look at the words below.
    if (compareIgnoringCase(left, right) == 0) return true;
    if (keyword != "true" && keyword != "false") return false;
    // The words below stand for facts about the build. A left side that is none of them gives
    // false for both keywords, so "abc is false" does not hold either.
    const std::string word = asciiLower(left);
    bool fact;
    if (word == "tagexists") fact = frame.structure() != nullptr;
    else if (word == "more") fact = !frame.structures().empty();
    else if (word == "printing") fact = env_.printing;
    else if (word == "ingroupbox") fact = background_.groupBox() != nullptr;
    else return false;
    return keyword == "true" ? fact : !fact;
}

// Takes conditions joined by connectors from left to right, each as numbers where both sides are
// numbers and as texts otherwise. Because a true result at "||" ends the reading, "&&" in effect
// binds tighter: "0 || 1 && 0" goes from 0 to 1 and then to 0, while "1 || 0 && 0" is decided at
// the first connector. No arguments at all give false.
bool PaneBuilder::ifCondition(GEDCOMTemporary& frame) {
    if (!read_.more()) return false;
    auto textCompare = [&] {
        const std::string left = read_.getString();
        if (!read_.more()) return textComparison(left, " is ", "true", frame, true);
        const std::string op = read_.getString();
        if (isConnector(op)) {
            // The word read as an operator belongs to the loop below, so it is given back and the
            // text before it is tested alone.
            read_.backup(1);
            return textComparison(left, " is ", "true", frame, true);
        }
        return textComparison(left, op, read_.getString(), frame, true);
    };
    auto comparison = [&] {
        double left = 0;
        if (!read_.findDouble(left)) {
            // The failed attempt has used up the argument, so it is given back for the reading as
            // text.
            read_.backup(1);
            return textCompare();
        }
        // A number alone is true unless it is zero: "-1" holds and "0" does not.
        if (!read_.more()) return left != 0;
        const std::string op = read_.getString();
        if (isConnector(op)) {
            read_.backup(1);
            return left != 0;
        }
        double right = 0;
        if (read_.findDouble(right)) return compareNumbers(left, op, right);
        // Left side, operator and right side have been read by now. All three go back, so that a
        // number against a word, such as 10 = abc, is compared again from its start as texts.
        read_.backup(3);
        return textCompare();
    };
    bool result = comparison();
    while (read_.more()) {
        const std::string connector = read_.getString();
        if (connector == "&&") {
            // Evaluated even when the result is already false, because the comparison also moves
            // the reader past its arguments. Skipped, its first operand would be taken for the
            // next connector.
            const bool next = comparison();
            result = result && next;
        } else if (connector == "||") {
            if (result) {
                // What follows can no longer change the result, so it is given up unread.
                read_.doneReading();
                return true;
            }
            result = comparison();
        } else {
            causeError("Invalid conditional encountered.");
        }
    }
    return result;
}

void PaneBuilder::doIf(GEDCOMTemporary& frame) { conditional(ifCondition(frame)); }

// Unlike doIf this tries no numbers and takes no connectors. With 10 > 9 doIf compares values and
// gets true, while here "10" sorts before "9" and the result is false.
void PaneBuilder::doIfstr(GEDCOMTemporary& frame) {
    const std::string left = read_.getString();
    if (!read_.more()) {
        conditional(textComparison(left, " is ", "true", frame, false));
        return;
    }
    // The operator is read in a statement of its own, since two reads within one argument list
    // would have no fixed order.
    const std::string op = read_.getString();
    conditional(textComparison(left, op, read_.getString(), frame, false));
}

// Asks only whether the name is present, so a variable holding an empty text counts as defined.
void PaneBuilder::doIfdef(GEDCOMTemporary&) { conditional(variables_.contains(read_.getString())); }
void PaneBuilder::doIfndef(GEDCOMTemporary&) { conditional(!variables_.contains(read_.getString())); }

void PaneBuilder::doIfnum(GEDCOMTemporary&) {
    // A missing argument counts as no number, so the block is skipped and no error raised.
    bool number = false;
    if (read_.more()) {
        const std::string text = read_.getString();
        number = parseDouble(text).has_value();
    }
    conditional(number);
}

// Opens a loop in the parser, which keeps its place and its count; the commands of the body then
// come through the ordinary command loop of decodeTemplate.
void PaneBuilder::doRepeat(GEDCOMTemporary&) {
    if (!parce_) return;
    if (!read_.more()) {
        // A Repeat without arguments has no counter. Such a loop goes on until the template leaves
        // it or checkWork stops the build.
        parce_->repeatCmd(std::nullopt, 0, 0, 0, variables_);
        return;
    }
    const std::string variable = read_.getString();
    if (!Expression::validVarname(variable))
        causeError("First parameter to 'Repeat' must evaulate to variable name starting in '#'.");
    double from = 0, to = 0, step = 1;
    if (!read_.findDouble(from)) causeError("Initial value in 'Repeat' command not a valid number.");
    if (!read_.findDouble(to)) causeError("Final value in 'Repeat' command not a valid number.");
    if (read_.more() && !read_.findDouble(step)) causeError("Step value in 'Repeat' command not a valid number.");
    // Tested before the loop is opened, since a counter that stands still would never reach its
    // final value.
    if (step == 0) causeError("Step value in 'Repeat' command can not be zero.");
    parce_->repeatCmd(variable, from, to, step, variables_);
    // A range that runs against its step must not run its body: from 5 to 1 by 1, or from 1 to 3
    // by -1. The loop is opened first and then left at once, so the break has this loop to act on.
    // Equal ends, such as 2 to 2, are not left here.
    if ((from > to && step >= 0) || (to > from && step <= 0))
        if (!parce_->breakCmd(false)) causeError("Matching 'EndRepeat' command could not be found.");
}

// The end of a loop and doContinue use the same parser call and differ only in its last argument.
// Its failure means that no loop is open.
void PaneBuilder::doEndrepeat(GEDCOMTemporary&) {
    if (!parce_ || !parce_->continueCmd(variables_, nullptr, true)) causeError("''EndRepeat' command not in a loop.");
}

void PaneBuilder::doContinue(GEDCOMTemporary&) {
    if (!parce_ || !parce_->continueCmd(variables_, nullptr, false)) causeError("continue command not in a loop.");
}

// Moves the parser's place and throws nothing, so decodeTemplate still goes through its closing
// steps for the open cell and the group.
void PaneBuilder::doExit(GEDCOMTemporary&) {
    if (parce_) parce_->setCommandLoc(parce_->maxCommandLoc(true));
}

// The parser gets the whole command and takes the subroutine's arguments from it, which is why the
// reader is told to leave them.
void PaneBuilder::doGosub(GEDCOMTemporary&) {
    const Command* command = read_.nextCmd();
    read_.doneReading();
    if (!parce_ || !command) return;
    if (auto error = parce_->callSubroutine(*command, variables_)) causeError(*error, command);
}

// Only the place of the command is checked here: the arguments are passed over, and an empty
// subroutine stack is an error.
void PaneBuilder::doLocal(GEDCOMTemporary&) {
    read_.doneReading();
    if (!parce_ || parce_->subStack().empty()) causeError("Local command only allowed within subroutines");
}

void PaneBuilder::doPushvariables(GEDCOMTemporary&) {
    // Every push copies all the variables: a loop of pushes is bounded by
    // what it copies, not by its turns alone.
    for (const auto& [name, value] : variables_) work_.characters += name.size() + value.size() + kVariableOverhead;
    // Checked before the copy is made, so a push beyond the limit takes no memory. A variable "#a"
    // holding "12" has cost 2 + 2 + 64 = 68 by now.
    checkWork();
    variablesStack_.push_back(variables_);
}

// Replaces the whole set, so variables made since the push disappear and changed ones get their
// old text back. The test for an empty stack must come first, as back() needs an element.
void PaneBuilder::doPopvariables(GEDCOMTemporary&) {
    if (variablesStack_.empty()) causeError("The variables stack is empty");
    variables_ = std::move(variablesStack_.back());
    variablesStack_.pop_back();
}

// A name that is not defined is passed over without an error.
void PaneBuilder::doUnset(GEDCOMTemporary&) {
    while (read_.more()) variables_.erase(read_.getString());
}

// Each word names a command whose handler then reads its own arguments from the same list: "width,
// 100, height, 20" runs doWidth and then doHeight. A handler that reads to the end of the
// arguments leaves nothing for further properties, so such a property has to stand last.
void PaneBuilder::doSet(GEDCOMTemporary& frame) {
    while (read_.more()) {
        const std::string word = asciiLower(read_.getString());
        std::string handler = "do" + word + ":";
        // Handlers are looked up as "do", a capital, small letters and a colon. "WIDTH" is lowered
        // to "width", and raising the letter at index 2 gives "doWidth:".
        if (word.size() > 0) handler[2] = ascii::upper(word[0]);
        auto found = handlers().find(handler);
        if (found == handlers().end()) causeError("Unknown property in Set command: " + word);
        (this->*(found->second))(frame);
    }
}

// Called before a text is cut up, so that too many pieces stop the build while they are still only
// a number. A hundred pieces cost 6400 characters.
void PaneBuilder::countPieces(std::size_t pieces) {
    work_.characters += pieces * kVariableOverhead;
    checkWork();
}

// Stores pieces first to last, counted from 1, as name[1] onward. Positions below 1 count from the
// end, 0 being the last piece. Of five pieces, first 2 and last -1 mean 2 to 4: they become
// name[1] to name[3], and name[0] is "3".
void PaneBuilder::splitIntoArray(const std::string& name, int first, int last, std::vector<std::string> pieces) {
    const int count = static_cast<int>(pieces.size());
    // A start before the first piece is moved to it: -9 with five pieces gives -4 and then 1. The
    // end is not raised in this way, so an end before the first piece selects nothing.
    if (first < 1) first = std::max(1, first + count);
    if (last < 1) last = last + count;
    int stored = 0;
    if (last >= first)
        for (int i = first; i <= last && i <= count; ++i)
            variables_[name + "[" + std::to_string(++stored) + "]"] = pieces[std::size_t(i - 1)];
    // Written even when nothing was stored, so that a template can rely on it for the number of
    // pieces of this split.
    variables_[name + "[0]"] = std::to_string(stored);
}

// With a separator each gap counts, so "a,,b" cut at "," gives three pieces, the middle one empty.
// Without one the text is cut at spaces and empty pieces are dropped, so two spaces in a row act
// as one.
void PaneBuilder::doWords(GEDCOMTemporary&) {
    const std::string name = read_.getString();
    if (name.empty()) causeError("First parameter in Words command is empty string.");
    if (!Expression::validVarbase(name))
        causeError("First parameter in Words command must evaluate to a non-array variable name.");
    const int first = read_.getInt();
    const int last = read_.getInt();
    const std::string text = read_.getString();
    std::vector<std::string> pieces;
    if (read_.more()) {
        const std::string separator = read_.getString();
        countPieces(occurrences(text, separator) + 1);
        std::size_t at = 0;
        while (true) {
            // An empty separator would be found at every place without moving on; it leaves the
            // text as one piece instead.
            const std::size_t next = separator.empty() ? std::string::npos : text.find(separator, at);
            pieces.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos) break;
            // This may be the very end of the text, where substr still gives an empty piece: "a,"
            // yields "a" and "".
            at = next + separator.size();
        }
    } else {
        // The most there can be; runs of spaces make fewer words than are charged for.
        countPieces(occurrences(text, " ") + 1);
        std::stringstream words(text);
        for (std::string word; std::getline(words, word, ' ');)
            if (!word.empty()) pieces.push_back(word);
    }
    splitIntoArray(name, first, last, std::move(pieces));
}

void PaneBuilder::doLines(GEDCOMTemporary&) {
    const std::string name = read_.getString();
    if (name.empty()) causeError("First parameter in Lines command in empty.");
    if (!Expression::validVarbase(name)) causeError("First parameter in Lines must evaluate to a non-array variable name.");
    const int first = read_.getInt();
    const int last = read_.getInt();
    const std::string text = read_.getString();
    // The charge comes before the split. A line ended by "\r\n" is charged twice, which only makes
    // the count higher.
    countPieces(occurrences(text, "\n") + occurrences(text, "\r") + 1);
    splitIntoArray(name, first, last, wex::linesToArray(text));
}

void PaneBuilder::doImport(GEDCOMTemporary&) {
    const std::string name = read_.getString();
    if (!Expression::validVarname(name))
        causeError("First parameter in Import must evaluate to variable name starting in '#'.");
    const std::string path = read_.getString();
    if (path.empty()) causeError("File name for import comand is empty");
    std::filesystem::path file = path;
    // A path from the root is used as it stands, and others are resolved by the templates. The
    // test for an empty path above must come first, since its first character is read here.
    if (path[0] != '/' && env_.templates) file = env_.templates->templateFilePath(path);
    std::ifstream in(file, std::ios::binary);
    if (!in) causeError("Error reading file: The file \"" + file.filename().string() + "\" couldn't be opened.");
    // Read by pieces, each counted, so that a file without end (a device)
    // or of gigabytes stops the build instead of taking all memory.
    std::string text;
    std::array<char, 1 << 16> buffer;
    // The last piece is usually short, which makes the read fail although bytes came in; gcount
    // lets it through. A file of 70000 bytes comes as 65536 and 4464, and the next turn gets none
    // and ends the loop.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        text.append(buffer.data(), std::size_t(in.gcount()));
        work_.characters += std::size_t(in.gcount());
        checkWork();
    }
    // Set only after the whole file was read, so a build stopped by the count above leaves the
    // variable as it was.
    variables_[name] = std::move(text);
}

// Writes a file beside the target and renames it over the target, so a failed write leaves the old
// file whole. It lies in the same folder because a rename does not work across file systems. The
// inner block closes the stream before the rename.
void PaneBuilder::doExport(GEDCOMTemporary&) {
    const std::string text = read_.getString();
    const std::filesystem::path path = read_.getString();
    const std::filesystem::path temporary = temporaryBeside(path, ".kl-export");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Writes are buffered, so a full disk may show only here. A file that could not be opened
        // fails this test too.
        if (!out.flush()) {
            std::error_code ignored;
            // An error of the removal is dropped, because the failed write is what the template's
            // user has to hear of.
            std::filesystem::remove(temporary, ignored);
            causeError("Error writing file: The file \"" + path.filename().string() + "\" couldn't be saved.");
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) causeError("Error writing file: " + error.message());
}

void PaneBuilder::doLog(GEDCOMTemporary&) {
    if (!read_.more()) return;
    const std::string first = read_.getString();
    const std::string word = asciiLower(first);
    // The flags are bits that runCommand tests: 1 logs commands as parsed, 2 as evaluated, and 3
    // is both.
    if (word == "none") layout_.layoutLogFlags = 0;
    else if (word == "parsed") layout_.layoutLogFlags = 1;
    else if (word == "evaluated") layout_.layoutLogFlags = 2;
    else if (word == "both") layout_.layoutLogFlags = 3;
    else {
        // Any other first word is text to log, in its own spelling, with further arguments joined
        // by commas: "a", "b" gives "a,b".
        std::string line = first;
        while (read_.more()) line += "," + read_.getString();
        Logger::log("{}", line);
    }
}

}  // namespace kl
