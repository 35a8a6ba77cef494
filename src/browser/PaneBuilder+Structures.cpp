// The structure commands: which children of the frame are shown, by which
// templates, which are hidden or linked, loops over structures of one
// kind, and the drops and optional data the window offers.
#include <algorithm>

#include "app/LibraryFolder.h"
#include "browser/PaneBuilder.h"
#include "cells/CellKinds.h"
#include "cells/CustomCell.h"
#include "foundation/AsciiText.h"
#include "model/EVENTRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/wex.h"
#include "script/Expression.h"
#include "script/RepeatEachObject.h"
#include "script/Templates.h"

namespace kl {

namespace {

// The tags of a named list of the library data ("INDIEvents"), if the word
// names one.
std::optional<std::vector<std::string>> namedTagList(const LibraryFolder* library, const std::string& word) {
    // The library's own data goes before the built-in lists. An entry that is no array is passed
    // over and the built-in lists are asked; a word unknown to both stands for a single tag.
    if (library)
        if (const Value* entry = library->klDictionary(word); entry && entry->array()) {
            std::vector<std::string> tags;
            for (const Value& tag : *entry->array()) tags.push_back(tag.toString());
            return tags;
        }
    if (auto list = LibraryServices::current()->tagList(word)) return *list;
    return std::nullopt;
}

}  // namespace

// Divides the children of the frame into those the word names and the rest, in one pass and in
// their order. With BIRT, NOTE and DEAT the word "NOTE" returns NOTE and leaves BIRT and DEAT.
// What is taken is gone from the frame, so the closing step of decodeTemplate does not show it
// again. "all" is known in any case, a tag only as written.
GEDCOMObject::StructureList PaneBuilder::takeChildren(GEDCOMTemporary& frame, const std::string& word) {
    const auto list = namedTagList(env_.library, word);
    const bool all = asciiLower(word) == "all";
    GEDCOMObject::StructureList taken;
    GEDCOMObject::StructureList kept;
    for (const auto& child : frame.structures()) {
        const bool match = all || (list ? std::find(list->begin(), list->end(), child->gtag()) != list->end()
                                        : child->gtag() == word);
        (match ? taken : kept).push_back(child);
    }
    // When nothing matched, the frame already holds the right list and is left alone.
    if (!taken.empty()) frame.setStructures(std::move(kept));
    return taken;
}

// Runs the template of the tag one level below the frame, with the frame's tab stops. A missing
// child is shown all the same, with empty contents and no structure behind it.
void PaneBuilder::showChild(GEDCOMTemporary& frame, const StructureRef& child, const std::string& tag) {
    decodeTemplate(tag, Templates::TagTemplate, frame.glevel() + 1,
                   child ? std::string(child->contents()) : std::string(), child, frame.tabs(), true);
}

void PaneBuilder::doShow(GEDCOMTemporary& frame) {
    finishCell();
    frame.setDefaultCellLocked(true);
    // The tag must be read before readArguments, which takes all that remains as the arguments
    // "#msg" of the shown template.
    const std::string tag = read_.getString();
    StructureRef child = frame.findChild(tag, true);
    readArguments("#msg");
    showChild(frame, child, tag);
}

void PaneBuilder::doShowall(GEDCOMTemporary& frame) {
    finishCell();
    frame.setDefaultCellLocked(true);
    const GEDCOMObject::StructureList taken = takeChildren(frame, read_.getString());
    if (taken.empty()) return;
    readArguments("#msg");
    // Variables are shared by the templates, so the template of one child may change "#msg". The
    // arguments are kept here and put back before each further child, and all children start with
    // the same ones. The first needs no putting back.
    const std::vector<std::string> arguments = saveArguments("#msg");
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) replaceArguments("#msg", arguments);
        showChild(frame, taken[i], taken[i]->gtag());
    }
}

// Runs another template on this same frame: no contents are passed, so decodeTemplate makes
// neither a new frame nor a placeholder, and the level stays. Its arguments go under "#use" and
// leave "#msg" as it is.
void PaneBuilder::doUse(GEDCOMTemporary& frame) {
    finishCell();
    const std::string name = read_.getString();
    readArguments("#use");
    // decodeTemplate takes a shared structure and casts it back to a frame, so the frame has to be
    // handed over by its own shared pointer.
    auto self = std::static_pointer_cast<GEDCOMTemporary>(frame.shared_from_this());
    decodeTemplate(name, Templates::TagTemplate, frame.glevel(), std::nullopt, self, frame.tabs(), true);
}

void PaneBuilder::doHide(GEDCOMTemporary& frame) {
    // The children taken are simply dropped; off the frame, they are not shown at the end of the
    // template.
    while (read_.more()) {
        const std::string word = read_.getString();
        if (asciiLower(word) == "all") frame.findChildren(word, true);
        else takeChildren(frame, word);
    }
}

// The flag is read only when the template's commands are done, so the command may stand anywhere
// in it.
void PaneBuilder::doHideexcess(GEDCOMTemporary& frame) { frame.setHideExcess(true); }

void PaneBuilder::doLinkall(GEDCOMTemporary& frame) {
    // The cell is checked before children are taken, so a cell that cannot link leaves the frame
    // unchanged. The children then belong to the cell and are not shown again.
    CustomCell& cell = verifyValidInCell("addStructures:");
    frame.setDefaultCellLocked(true);
    while (read_.more()) {
        const GEDCOMObject::StructureList taken = takeChildren(frame, read_.getString());
        cell.addStructures(std::vector<std::shared_ptr<GEDCOMObject>>(taken.begin(), taken.end()));
    }
}

// Builds a small record that describes data the user may add. The name and the contents fall back
// to the tag, and each further argument becomes a line below: "DATE 1900" gives a line DATE with
// the contents 1900.
void PaneBuilder::doOptionaltag(GEDCOMTemporary&) {
    const std::string tag = read_.getString();
    const std::string name = read_.more() ? read_.getString() : tag;
    const std::string contents = read_.more() ? read_.getString() : tag;
    const std::string number = std::to_string(optionalTags_.size() + 1);
    auto entry = std::make_shared<EVENTRecord>("@OPT" + number + "@", "@OPT");
    entry->addLevel(1, "_TAG", tag);
    entry->addLevel(1, "_NAM", name);
    auto line = entry->addLevel(1, tag, contents);
    while (read_.more()) {
        const std::string text = read_.getString();
        line->addLevel(2, wex::getFirstWord(text), wex::deleteFirstWord(text));
    }
    // A tag for which a record can be made goes to the pane's list even when the open cell could
    // take it, because it also has to be among the types that may be dropped.
    const bool linkable = CellKinds::supportedCreateTag(tag);
    if (currentCell_ && currentCell_->respondsTo("addOptionalTag:") && !linkable) {
        currentCell_->addOptionalTag(entry);
        return;
    }
    optionalTags_.push_back(entry);
    if (linkable) dropTypes_.push_back(tag);
}

void PaneBuilder::doDroptypes(GEDCOMTemporary&) {
    while (read_.more()) dropTypes_.push_back(read_.getString());
}

// The path in the last argument was already evaluated by runCommand, and evaluateAtString left the
// structure it ended at, with its parent, on the frame. This method only checks the form of the
// command and then collects the parent's children of the same tag.
std::vector<std::shared_ptr<GEDCOMObject>> PaneBuilder::structuresForLoop(const char* command,
                                                                          std::string& variable) {
    variable = read_.getString();
    const std::string name = command;
    if (!Expression::validVarname(variable))
        causeError("First parameter in '" + name + "' must evaluate to variable name starting in '#'.");
    // The word "from" may be left out: with two or more arguments remaining the next must be it,
    // with one remaining that one is the path.
    if (read_.remaining() >= 2 && asciiLower(read_.getString()) != "from") causeError("Invalid '" + name + "' command.");
    // The text of the path is not needed, only the trace it left on the frame. The path has to be
    // last, since another one evaluated after it would replace that trace.
    read_.getString();
    if (read_.more()) causeError("Base expression in '" + name + "' must be the last parameter");
    GEDCOMTemporary* frame = layout_.layoutFrame;
    std::vector<std::shared_ptr<GEDCOMObject>> found;
    auto last = frame ? frame->lastPathStructure() : nullptr;
    auto parent = frame ? frame->lastPathParent() : nullptr;
    // A path that led nowhere gives an empty list, not an error.
    if (!last || !parent) return found;
    for (const auto& child : parent->structures())
        if (child->gtag() == last->gtag()) found.push_back(child);
    return found;
}

void PaneBuilder::doReadall(GEDCOMTemporary&) {
    std::string variable;
    const auto found = structuresForLoop("ReadAll", variable);
    // Element 0 holds the number, as in splitIntoArray: three structures fill [1] to [3] and set
    // [0] to "3", and none still sets it to "0".
    variables_[variable + "[0]"] = std::to_string(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        variables_[variable + "[" + std::to_string(i + 1) + "]"] = found[i]->contents();
}

void PaneBuilder::doRepeatwith(GEDCOMTemporary&) {
    std::string variable;
    const auto found = structuresForLoop("RepeatWith", variable);
    Array objects;
    for (const auto& structure : found) objects.emplace_back(std::static_pointer_cast<Object>(structure));
    // The loop holds plain objects, so this tells it the text of an item; an item that is no
    // structure has none.
    auto contents = [](const Value& item) -> std::optional<std::string> {
        auto node = item.objectAs<GEDCOMObject>();
        if (!node) return std::nullopt;
        return std::string(node->contents());
    };
    auto loop = std::make_shared<RepeatEachObject>(std::move(objects), contents);
    if (!parce_ || !parce_->repeatCmd(variable, loop, variables_, nullptr))
        causeError("Matching 'EndRepeat' command could not be found.");
}

}  // namespace kl
