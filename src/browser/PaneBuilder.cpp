// The build and the template run, the command loop, the finish step, the
// template errors and the expression server.
#include "browser/PaneBuilder.h"

#include <algorithm>
#include <cmath>

#include "app/EditingPrefs.h"
#include "app/LibraryFolder.h"
#include "cells/CellKinds.h"
#include "cells/EditPaneCell.h"
#include "cells/GroupBox.h"
#include "cells/TextCell.h"
#include "cells/CustomCell.h"
#include "document/GEDCOMModel.h"
#include "document/KLExpression.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "model/EVENTRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "script/CustomExpression.h"
#include "script/Expression.h"
#include "script/Templates.h"

namespace kl {

namespace {

// decodeTemplate keeps these four and puts them back, so that skips set by one template do not
// reach the one that showed it.
constexpr std::array<const char*, 4> kLayoutVariables{"#leftSkip", "#lineSkip", "#cellSkip", "#rightSkip"};
// Counted in bytes; causeError may cut a little earlier so as not to split a character.
constexpr std::size_t kShownCommandLength = 200;

std::string commandText(const Command& command) {
    std::string text;
    for (std::size_t i = 0; i < command.size(); ++i) {
        // The second item is the parser's command code and means nothing to a reader: "doShow:", a
        // code and "BIRT" give "doShow: BIRT". Expressions appear in their written form.
        if (i == 1 && command[i].isInteger()) continue;
        if (!text.empty()) text += ' ';
        if (auto expression = command[i].objectAs<CustomExpression>()) text += expression->string();
        else text += command[i].toString();
    }
    return text;
}

// Whether the pane's cells take no typing: a group of lines shown in a
// window of its own is part of its record and locked with it.
bool restricted(GEDCOMRecord& record) {
    // Where another record owns the parent structure, its lock alone decides; the record's own
    // lock counts only without such an owner.
    if (const auto parent = record.parentStructure())
        if (GEDCOMRecord* owner = parent->theRecord(); owner && owner != &record) return owner->isLocked();
    return record.isLocked();
}

}  // namespace

// The type must match exactly, case included. A type listed twice makes no difference here.
bool PaneBuilder::acceptsDragOf(const std::string& type) const {
    return std::find(dropTypes_.begin(), dropTypes_.end(), type) != dropTypes_.end();
}

// Clears what the last build left, runs the record's template and then finishes the pane. It
// returns false with the message in failure_ when the template fails. Exceptions of another name
// pass through to the caller. The reset must stay complete, since the builder is used again for
// further builds.
bool PaneBuilder::buildCustomEdit(const std::shared_ptr<GEDCOMRecord>& record, bool firstLoad,
                                  const Environment& environment, double rightMargin, double displayHeight) {
    env_ = environment;
    record_ = record;
    failure_.reset();
    hasEditPane_ = false;
    work_ = {};
    // The limits grow with the record, so that a long one may cost more; without a record only the
    // fixed part holds.
    limits_ = record ? limitsFor(env_.bounds, sizeOf(*record)) : limitsFor(env_.bounds, {});
    // The expression's counter is a running total, so its present value is the start and only what
    // comes after it counts for this build.
    textMadeSeen_ = Expression::textMade();
    static const EditingPrefs fallbackPrefs;
    const EditingPrefs& prefs = env_.prefs ? *env_.prefs : fallbackPrefs;
    layout_.reset(firstLoad, prefs, rightMargin, displayHeight);
    layout_.layoutFrame = nullptr;
    background_.setRecord(record);
    background_.setGroupBox(nullptr);
    background_.setBackgroundColor(prefs.colorNamed("Window Background"));
    currentCell_.reset();
    firstCell_ = nullptr;
    splitCell_.reset();
    resizeWindow_ = false;
    heightRange_ = {-1, -1};
    // Decided before any cell is made: the cells follow the record's
    // restriction as it is now, not as the last build found it.
    locked_ = record && restricted(*record);
    customWindowName_.reset();
    dropTypes_.clear();
    imageRecords_.clear();
    optionalTags_.clear();
    variables_ = prefs.initializeVariables();
    variablesStack_.clear();
    // The reader asks for the template's name when it needs it, as the current template changes
    // during the build.
    read_ = CommandReader([this] {
        return env_.templates ? env_.templates->currentTemplate().value_or(std::string()) : std::string();
    });
    parce_ = nullptr;
    bool built = true;
    try {
        // Raised inside the try, so a missing template set or record ends as an ordinary failure
        // with a message.
        if (!env_.templates || !record) raise(exception_names::CustomEditError, "No interface format is loaded");
        env_.templates->startStack();
        decodeTemplate(record->recordType(), Templates::RecordTemplate, record->glevel(), record->grecordID(), record,
                       {}, true);
    } catch (const NamedException& e) {
        // Only the errors of templates become a message for the pane; any other is passed on
        // unchanged.
        if (e.name() != exception_names::CustomEditError) throw;
        failure_ = e.message();
        built = false;
    }
    parce_ = nullptr;
    // The frame belonged to decodeTemplate and may be gone, so the pointer to it must not outlive
    // the run.
    layout_.layoutFrame = nullptr;
    currentCell_.reset();
    variablesStack_.clear();
    countTextMade();
    if (!built) {
        // A pane left half built may hold the cells of a loop that never
        // ended, more than the window can show or repaint under its alert.
        splitCell_.reset();
        background_.removeCustomCells(false);
        return false;
    }
    // Taken only now that all cells have moved the bottom of the content; the tab key loop
    // likewise needs the full set of cells.
    background_.setHeight(layout_.layoutContentBottom + prefs.bottomMargin());
    firstCell_ = background_.setEditTabKeyLoop();
    if (locked_) background_.setRestricted(true);
    return true;
}

// Runs one template. With contents it makes a new frame and a placeholder for them; without, it
// works on the frame passed as the structure. The commands may call it again for children, so
// whatever a nested run changes, such as the parser, the skips and the template stack, is put back
// at the end.
void PaneBuilder::decodeTemplate(const std::string& name, int type, int level,
                                 const std::optional<std::string>& contents,
                                 const std::shared_ptr<GEDCOMObject>& structure, const std::vector<double>& tabs,
                                 bool allowUnknown) {
    Templates& templates = *env_.templates;
    const bool withContents = contents.has_value();
    // A section's placeholder, counted while the command that shows it is
    // still the current template's.
    if (withContents) countCell();
    auto compiled = templates.getTemplate(name, type, env_.paneID, withContents, name);
    if (!compiled && allowUnknown) {
        // The failed request left its entry on the template stack, which goes before the general
        // template is asked for under the same tag.
        templates.removeLastTemplate(withContents);
        compiled = templates.getTemplate("_Unknown_", type, std::nullopt, withContents, name);
    }
    if (!compiled) {
        templates.setTemplateStack({});
        causeError("Editing template named '" + name + "' was not found");
    }
    if (type == Templates::RecordTemplate) recordTemplate_ = templates.currentTemplate().value_or(std::string());

    std::shared_ptr<GEDCOMTemporary> frame;
    if (withContents) {
        frame = GEDCOMTemporary::makeWithTag(name, level, *contents, structure);
        auto placeholder = CellKinds::makePlaceholder(structure, name, level);
        frame->setDefaultSaveCell(placeholder);
        background_.addCustomCell(placeholder);
    } else {
        frame = std::dynamic_pointer_cast<GEDCOMTemporary>(structure);
        if (!frame) causeError("Template used without a frame");
    }
    frame->copyTabs(tabs);

    // An empty optional records that the variable was not defined, which is not the same as an
    // empty text; at the end such a variable is erased again.
    std::array<std::optional<std::string>, 4> kept;
    for (std::size_t i = 0; i < kLayoutVariables.size(); ++i)
        if (auto it = variables_.find(kLayoutVariables[i]); it != variables_.end()) kept[i] = it->second;
    // Remembered so that only a group opened by this template is closed with it, not one opened by
    // the template that called it.
    CustomCell* groupAtStart = background_.groupBox();

    CommandParcer parser(compiled);
    CommandParcer* const outerParce = parce_;
    CommandParcer* const outerFrameParce = frame->parce();
    // The parser is a local object, and both the builder and the frame point to it. The destructor
    // puts the outer pointers back also when causeError throws, and as it is declared after the
    // parser it runs before the parser is gone.
    struct Restore {
        PaneBuilder& builder;
        GEDCOMTemporary& frame;
        CommandParcer* parce;
        CommandParcer* frameParce;
        ~Restore() {
            builder.parce_ = parce;
            frame.setParce(frameParce);
        }
    } restore{*this, *frame, outerParce, outerFrameParce};
    frame->setParce(&parser);
    parce_ = &parser;
    parser.setExpressionServer(this);
    // Done before the first command runs, so that a Gosub can reach a subroutine that stands
    // further down.
    if (auto error = parser.findSubroutinesByTokens()) causeError("Error in template subroutines: " + *error);

    while (auto command = parser.nextTokenCommand()) runCommand(*command, *frame);

    // What the template did not show is shown by the template of its tag,
    // each as a Show of it would. Taken off the frame one at a time from
    // the front of its list, they would cost the square of their number:
    // minutes for the hundreds of thousands of lines of a long note.
    if (!frame->hideExcess() && !frame->structures().empty()) {
        // A copy, because the loop replaces the list of the frame.
        const GEDCOMObject::StructureList rest(frame->structures());
        for (const StructureRef& child : rest) {
            // The frame holds only this child, so doShow finds it without a search through the
            // others.
            frame->setStructures({child});
            // Built in the form the parser gives: handler, code, tag. It goes straight to
            // dispatch, so it is neither counted as a command nor evaluated; the section it shows
            // still counts as a cell.
            const Command show{Value("doShow:"), Value(static_cast<int>(CommandCodeCommand)), Value(child->gtag())};
            dispatch(show, *frame);
        }
    }
    // Must come before the test for a group, since a group box left open becomes the group only
    // here and is then closed on the next line.
    finishCell();
    if (background_.groupBox() && background_.groupBox() != groupAtStart) endGroup(false);

    for (std::size_t i = 0; i < kLayoutVariables.size(); ++i) {
        if (kept[i]) variables_[kLayoutVariables[i]] = *kept[i];
        else variables_.erase(kLayoutVariables[i]);
    }
    templates.removeLastTemplate(withContents);
}

// Adds only what is new since the last look: with 1000 seen and 1250 made, 250 are counted.
// Calling it more often therefore changes nothing in the sum.
void PaneBuilder::countTextMade() {
    const std::uint64_t made = Expression::textMade();
    work_.characters += made - textMadeSeen_;
    textMadeSeen_ = made;
}

PaneBuilder::RecordSize PaneBuilder::sizeOf(const GEDCOMObject& record) {
    RecordSize size;
    // Goes through all the lines of the record, since Continue never cuts the walk short. Sizes
    // are in bytes.
    record.walk([&size](GEDCOMObject& line) {
        ++size.lines;
        size.characters += line.contents().size();
        return GEDCOMObject::WalkStep::Continue;
    });
    return size;
}

PaneBuilder::Work PaneBuilder::limitsFor(const Bounds& bounds, const RecordSize& size) {
    // Far below what overflows, for any record that fits in memory.
    Work limits;
    // A fixed part and a part for each line: with 1000 commands and 10 more per line, a record of
    // 50 lines may run 1500.
    limits.commands = bounds.commands + bounds.commandsPerLine * size.lines;
    limits.characters =
        bounds.characters + bounds.charactersPerLine * size.lines + bounds.charactersPerCharacter * size.characters;
    limits.cells = bounds.cells + bounds.cellsPerLine * size.lines;
    return limits;
}

// Takes in the expressions' text first, so the limits are held against the full sum. Reaching a
// limit is still allowed; only going beyond it stops the build. Without a command the error names
// the one being read.
void PaneBuilder::checkWork(const Command* command) {
    countTextMade();
    if (work_.commands > limits_.commands)
        causeError("Template ran too many commands (a loop that never ends?)", command);
    if (work_.characters > limits_.characters)
        causeError("Template made too much text (a loop that never ends?)", command);
    if (work_.cells > limits_.cells) causeError("Template made too many cells (a loop that never ends?)", command);
}

void PaneBuilder::countCell() {
    ++work_.cells;
    checkWork();
}

// Carries one command from the parser to its effect: it is counted, logged, evaluated, and then
// either stored as an assignment or given to its handler.
void PaneBuilder::runCommand(const Command& written, GEDCOMTemporary& frame) {
    ++work_.commands;
    checkWork(&written);
    if (layout_.layoutLogFlags & 1) Logger::log("[PARSED COMMAND]: {}", commandText(written));
    const int code = commandCodeOf(written).value_or(CommandCodeCommand);
    // The parser reports its errors as commands with a high code and the message as the third
    // item, so they are raised here, at the place where they stand.
    if (code >= CommandCodeRunError) {
        // The message goes; the word and every argument stay to name the line.
        Command failed = written;
        const std::string message = failed.size() > 2 ? failed[2].toString() : std::string();
        if (failed.size() > 2) failed.erase(failed.begin() + 2);
        causeError(message, &failed);
    }
    // Set before the arguments are evaluated, because evaluateAtString works on this frame. A
    // nested template has left its own frame here, so it is set for each command.
    layout_.layoutFrame = &frame;
    if (code == CommandCodeAssignment && assignInPlace(written)) return;
    // An argument that fails names the line as it is written, not half
    // evaluated.
    Command command = written;
    // Arguments begin at index 2. In an assignment that is the target, which must stay a name and
    // not be replaced by its value, so evaluation begins one later.
    const std::size_t first = code == CommandCodeAssignment ? 3 : 2;
    for (std::size_t i = first; i < command.size(); ++i) {
        command[i] = Value(evaluateItem(written[i], written));
        work_.characters += command[i].string() ? command[i].string()->size() : 0;
    }
    // Checked between evaluation and effect, so arguments that are too large never reach a
    // handler.
    checkWork(&written);
    if (layout_.layoutLogFlags & 2) Logger::log("[EVALUATED COMMAND]: {}", commandText(command));
    if (code == CommandCodeAssignment) {
        const std::string target = command.size() > 2 ? command[2].toString() : std::string();
        // "*#p" stores under the name that #p holds, as a script does.
        const auto key = Expression::assignmentKey(target, variables_, parce_);
        if (!key) causeError("Expression set equal to an invalid variable", &written);
        variables_[*key] = command.size() > 4 ? command[4].toString() : std::string();
        return;
    }
    dispatch(command, frame);
}

void PaneBuilder::dispatch(const Command& command, GEDCOMTemporary& frame) {
    const auto& table = handlers();
    auto handler = table.find(command.empty() ? std::string_view() : std::string_view(command[0].toString()));
    if (handler == table.end()) causeError("Unrecognized command", &command);
    // Tied to this scope, because the reader is shared: a handler such as doShow runs a whole
    // template, whose commands are loaded into the same reader.
    const CommandReader::Loaded loaded(read_, command);
    (this->*(handler->second))(frame);
}

// The compiled expression belongs to the template and may be used again, in a loop for example.
// Only the copy learns of this builder and of the current parser, which is gone when its template
// ends.
std::unique_ptr<Expression> PaneBuilder::boundCopy(const CustomExpression& compiled) {
    auto copied = compiled.copy();
    auto* expression = static_cast<CustomExpression*>(copied.get());
    expression->setBrowser(this);
    expression->setAtDelegate(this);
    expression->setParce(parce_);
    return copied;
}

// Plain values go through as their text; only compiled expressions are worked out. A failure names
// the command as written, which the caller passes for this purpose.
std::string PaneBuilder::evaluateItem(const Value& item, const Command& command) {
    auto compiled = item.objectAs<CustomExpression>();
    if (!compiled) return item.toString();
    auto expression = boundCopy(*compiled);
    if (auto error = expression->evaluateWith(variables_)) causeError(*error, &command);
    return expression->value();
}

// A shorter way for an assignment whose value is one compiled expression: it writes straight into
// the variable. False means that nothing was done and runCommand goes the ordinary way.
bool PaneBuilder::assignInPlace(const Command& written) {
    auto compiled = written.size() == 5 ? written[4].objectAs<CustomExpression>() : nullptr;
    // With logging of evaluated commands on, the ordinary way is needed, since it is the one that
    // has the evaluated text to log.
    if (!compiled || (layout_.layoutLogFlags & 2)) return false;
    const auto key = Expression::assignmentKey(written[2].toString(), variables_, parce_);
    // No error here: the ordinary way finds the same bad name and reports it.
    if (!key) return false;
    // The text it makes is counted as the expression makes it: a text
    // joined onto itself counts what it adds.
    if (auto error = boundCopy(*compiled)->assignTo(*key, variables_)) causeError(*error, &written);
    checkWork(&written);
    return true;
}

// Places the open cell, if there is one, in one of three ways: a box opens a layout of its own, a
// large text pane goes to the split, and any other cell joins the line at the pen.
void PaneBuilder::finishCell() {
    if (!currentCell_) return;
    // Taken out of the member first, so the builder has no open cell while this one is being
    // placed and a second call does nothing.
    std::shared_ptr<CustomCell> cell = std::move(currentCell_);
    currentCell_.reset();
    // A locked record's cells take no typing and no picks.
    if (locked_) cell->setLocked(true);
    CellRect frame = cell->viewFrame();
    if (cell->isBoxSubclass()) {
        // A group box opens its own layout instead of taking part in the flow.
        layout_.wrapCell(frame, variables_);
        // Wrapping may leave no room, and a box is never made narrower than 1.
        frame.width = std::max(1.0, frame.width);
        cell->setViewFrame(frame);
        background_.addCustomCell(cell);
        // Kept after the box was wrapped to its place and before the inner layout starts; endGroup
        // needs exactly this state to go on beside the box.
        groupKept_ = layout_.keepLayout();
        auto* box = dynamic_cast<GroupBox*>(cell.get());
        layout_.startInnerLayout(box ? box->contentWidth() : frame.width - varFloatValue("#leftSkip"), topMargin(),
                                 variables_);
        background_.setGroupBox(cell.get());
        return;
    }
    if (auto pane = std::dynamic_pointer_cast<EditPaneCell>(cell)) {
        // The large text pane is not in the flow: the window's split shows it.
        background_.addSplitCell(cell);
        splitCell_ = std::move(pane);
        return;
    }
    // A text the template gave no width is shown whole, as far as the line
    // has room; the default width stays the least.
    if (auto* label = dynamic_cast<LabelTextCell*>(cell.get()); label && fitCellToText_)
        frame = label->widenedToText(lineWidthLimit());
    // The wish to widen belongs to the cell just finished and must not pass to the next.
    fitCellToText_ = false;
    layout_.wrapCell(frame, variables_);
    cell->setViewFrame(frame);
    background_.addCustomCell(cell);
    // Some cells leave the pen where it is, so that the next one starts at the same place.
    if (cell->actionOnFinish()) layout_.advancePastCell(frame, variables_);
}

// Closes the group and goes back to the outer layout. With remove the box disappears and the pen
// stands as before its content; otherwise the box gets its height from the content and the pen
// moves past it. Without a group it does nothing.
void PaneBuilder::endGroup(bool remove) {
    CustomCell* box = background_.groupBox();
    if (!box) return;
    // Cleared at the start because causeError calls this method too, and a group already being
    // closed must not be closed again.
    background_.setGroupBox(nullptr);
    if (remove) {
        layout_.restoreLayout(groupKept_);
        background_.removeCustomCell(box);
        return;
    }
    // Read before the outer layout comes back, which replaces it.
    const double inner = layout_.layoutContentBottom;
    layout_.restoreLayout(groupKept_);
    CellRect frame = box->viewFrame();
    if (auto* group = dynamic_cast<GroupBox*>(box)) {
        frame.height = group->finishGroup(inner, varFloatValue("#lineSkip"));
    } else {
        frame.height = std::max(frame.height, inner + varFloatValue("#lineSkip"));
        box->setViewFrame(frame);
    }
    // The box now counts like one cell of the outer line. At a vertical place of 100 and a height
    // of 60 it puts the bottom of the content at 160 or lower, and the line is at least 60 high.
    layout_.layoutHPos = frame.right() + varFloatValue("#cellSkip");
    layout_.layoutLineHeight = std::max(layout_.layoutLineHeight, frame.height);
    layout_.layoutContentBottom = std::max(layout_.layoutContentBottom, layout_.layoutVPos + frame.height);
}

CustomCell& PaneBuilder::verifyInCell() {
    if (!currentCell_) causeError("Cell command encountered when no cell open");
    // A property may show the cell's whole content again: properties set in
    // a loop on a cell of a long text cost the text each time.
    work_.characters += cellContent_;
    checkWork();
    return *currentCell_;
}

// The selector is the name by which a cell says what it can do, so a property the cell's kind does
// not know becomes a template error and not a call without effect.
CustomCell& PaneBuilder::verifyValidInCell(std::string_view selector) {
    CustomCell& cell = verifyInCell();
    if (!cell.respondsTo(selector)) causeError("Cell property encountered not allowed for current cell");
    return cell;
}

// Does not return: it raises the error that buildCustomEdit turns into its failure message. The
// callers rely on this and go on without a test, as verifyInCell does with its pointer. An open
// group is closed first.
void PaneBuilder::causeError(const std::string& message, const Command* command) {
    endGroup(false);
    // A handler's error names the command it is reading.
    if (!command) command = read_.nextCmd();
    std::string text = command ? commandText(*command) : std::string();
    // Evaluated arguments may be megabytes of text: the alert names the
    // line, not all of it.
    if (text.size() > kShownCommandLength) {
        // In UTF-8 the bytes after the first of a character begin with the bits 10. Going back
        // while the cut stands on one keeps characters whole: a character in bytes 199 and 200
        // moves the cut from 200 to 199.
        std::size_t cut = kShownCommandLength;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    const std::string name =
        env_.templates ? env_.templates->currentTemplate().value_or(std::string()) : std::string();
    raise(exception_names::CustomEditError, message + " (command '" + text + "' in template '" + name + "')");
}

void PaneBuilder::readArguments(const std::string& base) {
    std::vector<std::string> values;
    while (read_.more()) values.push_back(read_.getString());
    replaceArguments(base, values);
}

// The counterpart of replaceArguments, for putting a set of arguments back later. A missing or
// unreadable count gives an empty list, and a value that was unset meanwhile comes back as an
// empty text.
std::vector<std::string> PaneBuilder::saveArguments(const std::string& base) const {
    std::vector<std::string> values;
    auto count = variables_.find(base + "num");
    const long n = count == variables_.end() ? 0 : std::strtol(count->second.c_str(), nullptr, 10);
    for (long i = 0; i < n; ++i) {
        auto it = variables_.find(i == 0 ? base : base + std::to_string(i));
        values.push_back(it == variables_.end() ? std::string() : it->second);
    }
    return values;
}

void PaneBuilder::replaceArguments(const std::string& base, const std::vector<std::string>& values) {
    // The first value goes under the bare name and the next ones are numbered from 1: three values
    // for "#msg" fill "#msg", "#msg1" and "#msg2" and set "#msgnum" to "3".
    variables_[base + "num"] = std::to_string(values.size());
    if (values.empty()) {
        // The bare name is defined even without arguments, so a template can use it and finds an
        // empty text there.
        variables_[base] = std::string();
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) variables_[i == 0 ? base : base + std::to_string(i)] = values[i];
}

double PaneBuilder::lineWidthLimit() const {
    // With margin 400, right skip 10 and the pen at 150 this is 240. It can be negative when the
    // pen stands past the margin, so callers must expect that.
    return layout_.layoutRightMargin - varFloatValue("#rightSkip") - layout_.layoutHPos;
}

// ---- the expression server

std::optional<std::string> PaneBuilder::evaulateCommandExpression(const std::string& text, const Command& command) {
    // For expressions that come as text while a command runs. It is given the same links as in
    // boundCopy, so that it can reach the cell, the record and the loops.
    CustomExpression expression(text, this);
    expression.setAtDelegate(this);
    expression.setParce(parce_);
    if (auto error = expression.evaluateWith(variables_)) causeError(*error, &command);
    return expression.value();
}

std::string PaneBuilder::evaluateAtString(const std::string& text, const Variables& variables) {
    GEDCOMTemporary* frame = layout_.layoutFrame;
    if (!frame || !record_) return std::string();
    // Drops the first character, the mark of the path. An empty text has none, and substr from 1
    // would throw on it.
    KLExpression path(std::string_view(text).substr(text.empty() ? 0 : 1));
    // Lets names in the path be looked up among the variables. The pointer leads into the map, so
    // it holds only while the map is unchanged.
    path.setCustomTags([&variables](std::string_view name) -> const std::string* {
        auto it = variables.find(name);
        return it == variables.end() ? nullptr : &it->second;
    });
    std::string value = path.valueInRecord(*frame, *record_, env_.model);
    // Leaves the place where the path ended on the frame; structuresForLoop finds its structures
    // from it.
    frame->setLastStructure(path.lastStructure(), path.lastParent());
    return value;
}

double PaneBuilder::topMargin() const { return env_.prefs ? env_.prefs->topMargin() : 10; }
double PaneBuilder::bottomMargin() const { return env_.prefs ? env_.prefs->bottomMargin() : 10; }
// A width of -1 tells an expression that no cell is open, as no cell has that width by itself.
double PaneBuilder::currentCellWidth() const { return currentCell_ ? currentCell_->viewFrame().width : -1; }
double PaneBuilder::currentCellHeight() const { return currentCell_ ? currentCell_->viewFrame().height : -1; }

double PaneBuilder::currentImageWidth() const {
    if (!currentCell_) return -1;
    auto image = currentCell_->image();
    return image ? image->width : -1;
}

double PaneBuilder::currentImageHeight() const {
    if (!currentCell_) return -1;
    auto image = currentCell_->image();
    return image ? image->height : -1;
}

double PaneBuilder::currentImagePPI() const {
    if (!currentCell_) return -1;
    auto image = currentCell_->image();
    // Without a size on the page or pixels there is no resolution, and the division below needs a
    // width above zero.
    if (!image || image->width <= 0 || image->pixelsWide <= 0) return -1;
    // The width is in points, 72 to the inch: 600 pixels over 144 points give 300. Adding a half
    // before the floor rounds to the nearest whole number.
    return std::floor(image->pixelsWide * 72.0 / image->width + 0.5);
}

std::string PaneBuilder::currentMmPath() const { return currentCell_ ? currentCell_->mmPath() : std::string(); }

std::string PaneBuilder::currentImageType() const {
    return currentCell_ ? currentCell_->cellImageType() : std::string("none");
}

std::string PaneBuilder::parentTag() const { return env_.templates ? env_.templates->parentTag() : std::string(); }

std::optional<std::string> PaneBuilder::languageString(std::string_view key) const {
    // No library and an unknown key give the same empty answer, so the caller needs only one test.
    if (!env_.library) return std::nullopt;
    if (const Value* entry = env_.library->localStrings().get(key)) return entry->toString();
    return std::nullopt;
}

}  // namespace kl
