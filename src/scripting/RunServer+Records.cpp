// Object commands on one GEDCOM record or structure: add, move and delete
// structures, delete records, detach family members, merge and drop
// records, sort parts of a record, describe it, copy a multimedia file,
// find structures and list relatives. Every change of the model is made on
// the main thread, as one undoable step, while the script waits.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/Numbers.h"
#include "foundation/UndoManager.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/OBJERecord.h"
#include "model/RecordStore.h"
#include "model/ScriptValueChecks.h"
#include "script/ISListType.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptEdits.h"
#include "scripting/ScriptApplication.h"
#include "scripting/ScriptNames.h"

namespace kl {

namespace {

// A family's level-1 line with the tag whose contents is the ID.
bool hasLink(const FAMRecord& family, const std::string& tag, const std::string& recordID) {
    // Just the family's direct lines are searched, and both tag and contents must match exactly,
    // including upper and lower case.
    const auto& children = family.structures();
    return std::any_of(children.begin(), children.end(),
                       [&](const auto& s) { return s->gtag() == tag && s->contents() == recordID; });
}

// The relatives of an individual generation by generation (parents or
// children first), each once; at most `generations` generations when given.
Array relativesOf(const std::shared_ptr<INDIRecord>& start, bool ancestors, std::optional<long> generations) {
    // The search goes breadth first: current holds one generation, next collects the following
    // one. The starting person is marked as seen from the outset and so cannot appear in the
    // result, even if the family links lead back round to that person.
    Array found;
    std::unordered_set<const GEDCOMRecord*> seen{start.get()};
    std::vector<std::shared_ptr<INDIRecord>> current{start};
    // With a limit of 2, ancestors are the parents and grandparents; a limit of 0 gives an empty
    // result. Without a limit the loop runs until a generation brings nobody new, which must
    // happen because each person enters next once at most.
    for (long generation = 0; !current.empty() && (!generations || generation < *generations); ++generation) {
        std::vector<std::shared_ptr<INDIRecord>> next;
        for (const auto& person : current)
            for (const auto& relative : ancestors ? person->parentRecs() : person->childrenRecs())
                if (relative && seen.insert(relative.get()).second) {
                    // Reached the first time a person is met. Someone related through two lines is
                    // listed once, in the nearest generation.
                    found.emplace_back(relative);
                    next.push_back(relative);
                }
        current = std::move(next);
    }
    return found;
}

}  // namespace

// ---- Structures -------------------------------------------------------------------------

void RunServer::doObjectAddstructure(const Value& target) {
    auto node = target.objectAs<GEDCOMObject>();
    if (!node) {
        outputError("the target object must be a record or a structure", &origCmd_);
        return;
    }
    // objectNameArgument is handed the message for a bad name, so an empty result here just ends
    // the command.
    auto name = objectNameArgument("First parameter in AddStructure command must be a valid object variable name");
    if (!name) return;
    auto tag = getString();
    if (!tag) return;
    // The check returns the text of the refusal, and nothing when the tag is acceptable. It comes
    // before the contents are read, so a bad tag is reported first.
    if (auto refused = script_values::checkTag(*tag)) {
        outputError(*refused, &origCmd_);
        return;
    }
    auto contents = getString();
    if (!contents) return;
    // Tags that link a family and a person take a route of their own through addFamilyLink. A
    // position parameter is not read in this case, and a refusal leaves the object name unchanged.
    if (isFamilyLink(*node, *tag)) {
        std::string refusal;
        auto link = addFamilyLink(node, *tag, *contents, refusal);
        if (!link) {
            outputError(refusal, &origCmd_);
            return;
        }
        scriptObjects_.set(*name, Value(link));
        return;
    }
    // The end unless a structure to insert after, or a non-negative index, is given.
    Value position(static_cast<double>(-1));
    // The parameter is tried as an object name first and as a number second. "3" becomes the index
    // 3; a text that is neither falls back to -1 and so to the end.
    if (more()) {
        const std::string given = *getString();
        const Value named = findExistingObject(given);
        if (named.object())
            position = named;
        else
            position = Value(static_cast<double>(parseDouble(given).value_or(-1)));
    }
    // A new date is checked as a typed one.
    std::string text = *contents;
    // text is a copy of the contents, used for both the check and the new structure, so the
    // structure is made from what the check leaves in it.
    if (*tag == "DATE")
        if (auto refused = script_values::checkDate(text)) {
            outputError(*refused, &origCmd_);
            return;
        }
    // The level follows from the parent: under a record at level 0 the new structure gets level 1,
    // under that one level 2.
    auto structure = GEDCOMStructure::make(nullptr, node->glevel() + 1, *tag, text);
    // The insertion gives no result that is used here, so success is decided by looking for the
    // structure among the node's children afterwards. The variable may be set by reference from
    // the main thread because the script waits for the edit to end.
    bool added = false;
    try {
        editOnMainThread(*node, "Add Structure", [&] {
            node->klis_insertObjectInKlStructures(Array{Value(structure), position});
            added = isChildOf(*node, structure.get());
        });
    } catch (const std::exception&) {
        // An exception counts as a failed insertion, whatever had been noted before, and leads to
        // the same error message.
        added = false;
    }
    // The name receives the structure in either case; a failed insertion is told by the error on
    // the next line, not by an empty name.
    scriptObjects_.set(*name, Value(structure));
    if (!added) outputError("error occurred trying to add a structure to class " + scriptClassName(target), &origCmd_);
}

void RunServer::doObjectMove(const Value& target) {
    auto structure = target.objectAs<GEDCOMStructure>();
    if (!structure) {
        outputError("the target object must be a structure", &origCmd_);
        return;
    }
    // Stays empty when no parameter is given. The move is then asked for without a sibling to go
    // in front of.
    StructureRef before;
    if (more()) {
        const Value named = findExistingObject(*getString());
        // Two messages are kept apart: a name that finds no object, and one that finds an object
        // of another kind, such as a record.
        if (!named.object()) {
            outputError("the first parameter is not a valid object", &origCmd_);
            return;
        }
        before = named.objectAs<GEDCOMStructure>();
        if (!before) {
            outputError("the first parameter is not a structure", &origCmd_);
            return;
        }
    }
    // The parent is searched from the record downwards, so a structure that belongs to no record
    // has no parent and cannot be moved. Its error message then shows "nil" as the class.
    GEDCOMRecord* record = structure->theRecord();
    auto parent = record ? record->findParentOfStructure(structure.get()) : nullptr;
    // A structure to move before that is no sibling would leave the move undone unseen.
    if (!parent || (before && !isChildOf(*parent, before.get()))) {
        outputError("error occurred trying to move a structure in class " +
                        (parent ? scriptClassName(Value(std::static_pointer_cast<Object>(parent))) : std::string("nil")),
                    &origCmd_);
        return;
    }
    // The structure to move comes first; a second entry is present just when a sibling was given.
    Array arguments{Value(structure)};
    if (before) arguments.emplace_back(before);
    editOnMainThread(*parent, "Move Structure", [&] { parent->klis_moveObjectInKlStructures(arguments); });
}

void RunServer::doObjectFindstructures(const Value& target) {
    // Both required parameters are read before the target's class is checked, so a bad name is
    // reported ahead of an unsuitable target.
    auto name = objectNameArgument("First parameter in findStructures command must be a valid object variable name");
    if (!name) return;
    auto tag = getString();
    if (!tag) return;
    auto node = target.objectAs<GEDCOMObject>();
    if (!node) {
        outputError("class " + scriptClassName(target) + " does not support findStructures command", &origCmd_);
        return;
    }
    // lookContents is set just when a third parameter is there, so searching for empty contents
    // remains different from not asking about contents.
    Dictionary arguments{{"lookTag", Value(*tag)}, {"output", Value("references")}};
    if (more()) arguments.set("lookContents", Value(*getString()));
    const ScriptReply reply = node->scriptFindStructures(arguments);
    if (reply.failed()) {
        outputError(*reply.error, &origCmd_);
        return;
    }
    // A reply without an array is treated as no matches. After a successful search the name
    // therefore holds a list, possibly an empty one, and not the none object.
    const Array* found = reply.value.array();
    scriptObjects_.set(*name, Value(ISListType::listWithList(found ? *found : Array{})));
}

// ---- Deleting -----------------------------------------------------------------------------

void RunServer::doObjectDelete(const Value& target, const Value& container, long index) {
    // The count is taken before anything is deleted, because the deletion may itself remove the
    // item from the container. Just the number is kept for later; the pointer is not used again
    // after the deletion.
    const Array* before = listItemsOf(container);
    const std::size_t countBefore = before ? before->size() : 0;
    if (deleteAlbum(target)) {
        // The album is gone; a script list that held it drops it below.
    } else if (auto record = target.objectAs<GEDCOMRecord>()) {
        // canBeDeleted gives the reason against deleting, or nothing. This and the test for a
        // store come before the edit, so a refused deletion changes nothing and makes no undo
        // step.
        if (auto reason = record->canBeDeleted(0)) {
            outputError("Error deleting a record - " + *reason, &origCmd_);
            return;
        }
        RecordStore* store = record->model();
        if (!store) {
            outputError("Error deleting a record - it is not in a document", &origCmd_);
            return;
        }
        // The shared pointer held in record keeps the object alive while the store lets go of it.
        editOnMainThread(*record, "Delete Record", [&] { store->deleteRecord(record); });
    } else if (auto structure = target.objectAs<GEDCOMStructure>()) {
        // The removal is given this server and its outcome is read from returnValue_. Clearing it
        // first matters: text left by an earlier command would otherwise be taken for a failure.
        returnValue_ = Value();
        editOnMainThread(*structure, "Delete Structure", [&] { structure->klis_removeObjectFromKlStructures(this); });
        if (returnValue_.toString() != "") {
            outputError("The structure could not be deleted", &origCmd_);
            return;
        }
    } else {
        outputError("Object class " + scriptClassName(target) + " cannot be deleted", &origCmd_);
        return;
    }
    // A script list of records must not keep the one it deleted.
    if (index == NotFound) return;
    // Just a script list is changed here. If it had 5 items before and still has 5, the item at
    // index is removed; if the deletion already brought it to 4, a second removal would take out
    // the neighbour that moved up.
    if (auto list = scriptListOf(container); list && list->count() == countBefore)
        list->klis_removeObjectAtIndex(index);
}

// ---- Records ------------------------------------------------------------------------------

void RunServer::doObjectCanlink(const Value& target) {
    auto record = target.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("The CanLink command is only supported by GEDCOM records.", &origCmd_);
        return;
    }
    auto name = variableArgument("First parameter to CanLink must evaluate to a variable name starting in '#'.");
    if (!name) return;
    auto type = getString();
    if (!type) return;
    // Variables hold text, so the answer is stored as the word "true" or "false".
    variables_.insert_or_assign(*name, record->canLinkTo(*type) ? "true" : "false");
}

void RunServer::doObjectCopyfile(const Value& target) {
    auto object = target.objectAs<OBJERecord>();
    if (!object) {
        outputError("copyFile command only allowed for multimedia record objects", &origCmd_);
        return;
    }
    auto name = variableArgument("First parameter to CopyFile must evaluate to a variable name starting in '#'.");
    if (!name) return;
    if (!more()) {
        outputError("copyFile command requires destination file path", &origCmd_);
        return;
    }
    const std::string destination = *getString();
    // If the copy yields no value, the variable gets the empty text and no error is raised. A
    // script has to test the variable to learn whether the file was copied.
    variables_.insert_or_assign(*name, object->cpMmFileToPath(destination, true).value_or(""));
}

void RunServer::doObjectDescription(const Value& target) {
    auto name = variableArgument("First parameter to Description must evaluate to a variable name starting in '#'.");
    if (!name) return;
    Array options;
    // The list of options may be left out, which passes an empty array. A name that is given but
    // finds no list is an error, not the same as no options.
    if (more()) {
        auto letters = scriptListOf(findExistingObject(*getString()));
        if (!letters) {
            outputError("Second parameter in Description must be valid list.", &origCmd_);
            return;
        }
        options = *letters->list();
    }
    auto record = target.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("The Description command is only supported by GEDCOM records.", &origCmd_);
        return;
    }
    // The record does the work and answers with a reply that holds either an error or a value. The
    // variable is written after the error check, so a failure leaves it unchanged.
    const ScriptReply reply = record->handleReportDescriptionScriptCommand(Dictionary{{"outputOptions", Value(options)}});
    if (reply.failed()) {
        outputError(*reply.error, &origCmd_);
        return;
    }
    std::string text;
    if (const Array* lines = reply.value.array()) {
        // A line break goes before each line but the first, so "a" and "b" give two lines with no
        // break at the end. An empty array gives the empty text.
        for (std::size_t i = 0; i < lines->size(); ++i) text += (i ? "\n" : "") + (*lines)[i].toString();
    } else {
        text = reply.value.toString();
    }
    variables_.insert_or_assign(*name, text);
}

void RunServer::doObjectDetach(const Value& target) {
    auto family = target.objectAs<FAMRecord>();
    if (!family) {
        outputError("The Detach command is only supported by family records.", &origCmd_);
        return;
    }
    auto given = getString();
    if (!given) return;
    // What to do is first worked out and kept as a function, and run at the end. An empty function
    // means that no valid member was named, so a mistake is reported without starting an edit.
    std::function<void()> detach;
    // The parameter is understood in three ways, in this order: the name of an individual object,
    // one of the words husband, wife or both, and the ID of a child.
    if (auto person = findExistingObject(*given).objectAs<INDIRecord>()) {
        const std::string& id = person->grecordID();
        // The person's role is taken from the family's own lines, with child tested before husband
        // and wife. Someone who has none of these links leaves detach empty.
        if (hasLink(*family, "CHIL", id))
            detach = [family, person] { family->detachChild(person); };
        else if (hasLink(*family, "HUSB", id))
            detach = [family] { family->detachSpouse("HUSB"); };
        else if (hasLink(*family, "WIFE", id))
            detach = [family] { family->detachSpouse("WIFE"); };
    } else {
        // Just the words are compared in lower case. The child test below uses the parameter as
        // typed, since an ID must match exactly.
        const std::string word = asciiLower(*given);
        if (word == "husband") {
            detach = [family] { family->detachSpouse("HUSB"); };
        } else if (word == "wife") {
            detach = [family] { family->detachSpouse("WIFE"); };
        } else if (word == "both") {
            // Both spouses are detached within one function, so the edit at the end covers them as
            // a single undo step.
            detach = [family] {
                family->detachSpouse("WIFE");
                family->detachSpouse("HUSB");
            };
        } else if (hasLink(*family, "CHIL", *given) && family->model()) {
            // The cast gives null when no individual has this ID. detach then stays empty and the
            // error below is given, though the family has such a line.
            auto child = std::dynamic_pointer_cast<INDIRecord>(family->model()->recordWithID(*given, "INDI"));
            if (child) detach = [family, child] { family->detachChild(child); };
        }
    }
    if (!detach) {
        outputError("The first parameter to Detach command does not provided a valid spouse or child to detach",
                    &origCmd_);
        return;
    }
    // The chosen function holds shared pointers to the family and the child, so both stay alive
    // until the edit on the main thread is done.
    editOnMainThread(*family, "Detach", detach);
}

// The command's target is the record being dropped; the parameter names the record that receives
// it.
void RunServer::doObjectDropon(const Value& target) {
    auto record = target.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("The DropOn command can only drop GEDCOM Records", &origCmd_);
        return;
    }
    auto name = getString();
    if (!name) return;
    const Value named = findExistingObject(*name);
    // A name that finds no object and one that finds something other than a record get different
    // messages.
    if (!named.object()) {
        outputError("The DropOn target in first parameter must be a valid object name", &origCmd_);
        return;
    }
    auto onto = named.objectAs<GEDCOMRecord>();
    if (!onto) {
        outputError("The DropOn target in first parameter must be a GEDCOM Record object name", &origCmd_);
        return;
    }
    // No value and an empty text both mean that the drop was accepted; just a refusal with words
    // in it is reported.
    std::optional<std::string> refusal;
    editOnMainThread(*onto, "Drop Record", [&] { refusal = record->finishMoveToTarget(onto); });
    if (refusal && !refusal->empty()) outputError(*refusal, &origCmd_);
}

void RunServer::doObjectMergewith(const Value& target) {
    auto record = target.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("The MergeWith command can only merge GEDCOM records.", &origCmd_);
        return;
    }
    auto name = getString();
    if (!name) return;
    // A name that finds nothing and an object that is no record both end as null, so they share
    // one message.
    auto other = findExistingObject(*name).objectAs<GEDCOMRecord>();
    if (!other) {
        outputError("The record to be merged is invalid.", &origCmd_);
        return;
    }
    // Just the word "true", in any mix of capitals, turns force on. Any other word counts as false
    // without an error, and so does leaving the parameter out.
    const bool force = more() && asciiLower(*getString()) == "true";
    ScriptReply reply;
    // The target record carries out the merge and gets the other one as an argument. The reply is
    // filled on the main thread and read after the wait, when the edit has ended.
    editOnMainThread(*record, "Merge Records", [&] {
        reply = record->handleMergeRecordsScriptCommand(
            Dictionary{{"otherRecord", Value(std::static_pointer_cast<Object>(other))}, {"forceit", Value(force)}});
    });
    if (reply.failed()) outputError(*reply.error, &origCmd_);
}

void RunServer::doObjectSortdata(const Value& target) {
    auto record = target.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("SortData command only allowed for GEDCOM record objects", &origCmd_);
        return;
    }
    const std::string option = more() ? asciiLower(*getString()) : std::string();
    // 0 stands for an option that was not recognised, so the four sort constants must stay
    // different from 0. A missing parameter gives the empty text, matches none of them and is
    // reported too.
    int kind = 0;
    if (option == "children")
        kind = SortChildren;
    else if (option == "spouses")
        kind = SortSpouseFamilies;
    else if (option == "events")
        kind = SortEvents;
    else if (option == "multimedia")
        kind = SortMultimediaLinks;
    if (!kind) {
        outputError("SortData command first parameter has an invalid sort option", &origCmd_);
        return;
    }
    // sortEntry makes its own undo step.
    Dispatcher::current().postAndWait([&] { record->ISSortEntry(Value(kind)); });
}

void RunServer::doObjectShowbrowser(const Value& target) {
    auto record = target.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("ShowBrowser only allowed for GEDCOMRecord objects", &origCmd_);
        return;
    }
    // withID is set just when a parameter is given, so the record can tell no ID from an empty
    // one.
    Dictionary arguments;
    if (more()) arguments.set("withID", Value(*getString()));
    ScriptReply reply;
    // This shows something and is not run as an edit, so it goes to the main thread without
    // editOnMainThread and names no undo step. The wait is what allows reply to be read on the
    // next line.
    Dispatcher::current().postAndWait([&] { reply = record->scriptShowBrowserPane(arguments); });
    if (reply.failed()) outputError(*reply.error, &origCmd_);
}

// Ancestors and descendants differ in one flag; the checks, the parameters and the walk are shared
// in listRelatives.
void RunServer::doObjectListancestors(const Value& target) { listRelatives(target, true); }

void RunServer::doObjectListdescendants(const Value& target) { listRelatives(target, false); }

void RunServer::listRelatives(const Value& target, bool ancestors) {
    auto person = target.objectAs<INDIRecord>();
    if (!person) {
        outputError("ListAncestors or ListDescendants commands only allowed for individual record objects",
                    &origCmd_);
        return;
    }
    auto name = objectNameArgument("First parameter in ListAncestors or ListDescendants must be a valid object variable name");
    if (!name) return;
    // Unset means no limit, which is not the same as 0: a limit of 0 gives an empty list, while no
    // parameter lists all generations that can be reached.
    std::optional<long> generations;
    if (more()) {
        long given = 0;
        getIntarg(given);
        if (given < 0) {
            outputError("ListAncestors or ListDescendants generations must not be negative", &origCmd_);
            return;
        }
        generations = given;
    }
    // The walk follows links between records, so it runs on the main thread, where the model is
    // changed. found is filled by reference, which holds because the script waits.
    Array found;
    Dispatcher::current().postAndWait([&] { found = relativesOf(person, ancestors, generations); });
    // The name is set to a new list even if there are no relatives, so the script can count its
    // items without testing for the none object.
    scriptObjects_.set(*name, Value(ISListType::listWithList(std::move(found))));
}

// As with the two list commands, the flag tells showRelatives which direction is meant.
void RunServer::doObjectShowancestors(const Value& target) { showRelatives(target, true); }

void RunServer::doObjectShowdescendants(const Value& target) { showRelatives(target, false); }

void RunServer::showRelatives(const Value& target, bool ancestors) {
    auto person = target.objectAs<INDIRecord>();
    if (!person) {
        outputError("ShowAncestors or ShowDescendants commands only allowed for individual record objects",
                    &origCmd_);
        return;
    }
    // An optional, so that leaving out the parameter reaches the application as unset and not as
    // some number.
    std::optional<int> generations;
    if (more()) {
        long given = 0;
        getIntarg(given);
        if (given < 0) {
            outputError("ShowAncestors or ShowDescendants generations must not be negative", &origCmd_);
            return;
        }
        // The number is cut to 1000 before it is narrowed to int, so a huge value cannot overflow:
        // 5000 becomes 1000, while 12 stays 12.
        generations = static_cast<int>(std::min(given, 1000L));
    }
    // Has three states: unset when the script names no style, true for a chart and false for an
    // outline. The application receives it as it is and so can tell an outline asked for from no
    // wish at all.
    std::optional<bool> chart;
    if (more()) {
        const std::string style = asciiLower(*getString());
        if (style != "chart" && style != "outline") {
            outputError("ShowAncestors or ShowDescendants style must be 'chart' or 'outline'", &origCmd_);
            return;
        }
        chart = style == "chart";
    }
    // Starts as false, so the error below also appears if the function is not run. When it is run,
    // the application's answer replaces the value.
    bool shown = false;
    askOnMainThread([&](ScriptApplication& app) { shown = app.showRelatives(person, ancestors, generations, chart); });
    if (!shown) outputError("The record is not in an open document", &origCmd_);
}

}  // namespace kl
