// Object commands: the walk along a command's path to its target, the
// commands every object, lists and dictionaries answer, the pasteboard, and
// the plain commands that make script objects.
#include <algorithm>

#include "foundation/AsciiText.h"
#include "foundation/Exception.h"
#include "foundation/PropertyList.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMStructure.h"
#include "model/wex.h"
#include "script/ISDictType.h"
#include "script/ISListType.h"
#include "script/ISNoneType.h"
#include "script/ScriptValueText.h"
#include "scripting/ClipboardPort.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptNames.h"

namespace kl {

namespace {

// A property list from the pasteboard as script values: arrays become
// script lists, at any depth.
Value scriptValueOf(const Value& stored) {
    // Recursion ends at values that are neither array nor dictionary. An array holding "a" and a
    // dictionary whose key k has the array ["b"] becomes a script list of two items: the text "a",
    // and a script dictionary whose k is itself a script list with "b". The order of the items is
    // kept.
    if (const Array* items = stored.array()) {
        auto list = ISListType::listWithList(std::make_shared<Array>());
        for (const Value& item : *items) list->klis_addObject(scriptValueOf(item));
        return Value(list);
    }
    // Keys and values are read by the same position i, so each converted value goes back under its
    // own key. The keys stay plain text; just the values are converted.
    if (const Dictionary* entries = stored.dictionary()) {
        auto dict = ISDictType::initDict();
        for (std::size_t i = 0; i < entries->size(); ++i)
            dict->klis_setObject(scriptValueOf(entries->valueAt(i)), entries->keyAt(i));
        return Value(dict);
    }
    // Text, numbers and other single values need no wrapper and pass through unchanged.
    return stored;
}

}  // namespace

// ---- The walk to the target ---------------------------------------------------------

std::string RunServer::objectCommandWord(const std::string& path) const {
    // The command is the last piece of the path, lower-cased so that "Get" and "get" reach the
    // same handler. The same trimming and splitting is done in doObjectCommand, which keeps the
    // word and the walked pieces in step.
    const std::vector<std::string> parts = splitPath(trimmedText(path));
    return asciiLower(grabAtom(parts, parts.size() - 1));
}

// Works in two stages: the pieces before the last are followed from target to the object meant,
// then the last piece is looked up as the command and run on that object. Errors are reported
// through outputError with the original command; the handlers fetch the remaining parameters
// themselves.
void RunServer::doObjectCommand(const Value& target, const std::string& path) {
    if (path.empty()) {
        outputError("Object command is empty", &origCmd_);
        return;
    }
    const std::vector<std::string> parts = splitPath(trimmedText(path));
    const std::string word = objectCommandWord(path);
    // container and index belong together: they say in which list, and at what position, current
    // was found. Just the delete command needs them, to take the deleted item out of that list.
    Value current = target;
    Value container = target;
    long index = NotFound;
    bool failed = false;
    // The bound i + 1 leaves out the last piece, which is the command. For a path of three pieces
    // such as "a.b.get" the loop follows "a" and "b"; for a path that is a command alone it does
    // not run, and the command acts on target itself.
    for (std::size_t i = 0; i + 1 < parts.size() && !failed; ++i) {
        const std::string part = grabAtom(parts, i);
        // A list is first tried by index. A piece that is no index gives NotFound and falls
        // through to the attribute lookup below, so a list can still answer attributes of its own.
        if (const Array* items = listItemsOf(current)) {
            const long at = decodeIndex(part, current);
            if (at != NotFound) {
                // An index outside the list ends the command at once, also for get. That differs
                // from a missing attribute, which get turns into an empty result further down.
                if (at < 0 || static_cast<std::size_t>(at) >= items->size()) {
                    outputError("Command targeting a list has index that is out of bounds.", &origCmd_);
                    return;
                }
                // The list has to be saved before current is overwritten with its item.
                container = current;
                index = at;
                current = (*items)[static_cast<std::size_t>(at)];
                continue;
            }
        }
        // From here the step goes by key or attribute, so the object reached is no longer the list
        // item itself. Without this reset, deleting something found through an item would also
        // drop that item from the list.
        index = NotFound;
        // A stored key wins over an attribute of the same name; the dictionary's attributes are
        // asked just when the key has no value.
        if (auto dict = current.objectAs<ISDictType>()) {
            Value stored = dict->klis_objectForKey(part);
            if (!stored.isNull()) {
                current = stored;
                continue;
            }
        }
        // Checked before the object is asked for an attribute, so nothing is read from an object
        // whose database has been closed.
        if (fromClosedDatabase(current)) return;
        Value attribute = objectAttribute(current, part);
        if (attribute.isNull())
            failed = true;
        else
            current = attribute;
    }
    // The loop tests an object just before reading an attribute from it, so the object reached by
    // the last step has not been tested yet.
    if (fromClosedDatabase(current)) return;
    // A path ending in "." names no command: it must not reach a handler.
    if (word.empty()) {
        outputError("Unrecognized object command", &origCmd_);
        return;
    }
    // A path that breaks off is an error for other commands, but get answers it by clearing its
    // receiver: a variable is removed, an object name is set to the none object. A script can thus
    // probe for something optional without raising an error.
    if (failed) {
        if (word != "get") {
            outputError("Command targeting an invalid cascade of objects and attributes.", &origCmd_);
            return;
        }
        const std::string name = more() ? nextCmd_[arg_].toString() : std::string();
        if (Expression::validVarname(name))
            variables_.erase(name);
        else if (validObjectName(name))
            scriptObjects_.set(name, Value(getNoneType()));
        else
            outputError("First parameter in get command must be valid variable or object name", &origCmd_);
        return;
    }
    // Handled apart from the table because its method takes the container and index as well, while
    // the table's handlers take just the target.
    if (word == "delete") {
        doObjectDelete(current, container, index);
        return;
    }
    // The table maps words to member functions. Its keys must be lower case, since the word looked
    // up here has been lower-cased.
    const auto& handlers = commandTables().object;
    if (auto handler = handlers.find(word); handler != handlers.end()) {
        (this->*(handler->second))(current);
        return;
    }
    outputError("Unrecognized object command", &origCmd_);
}

// Variables hold text and object names hold objects, and this method keeps the two apart. A value
// that does not fit the kind of name clears it instead: the variable is erased, or the object name
// gets the none object. Callers must have checked the name and set isVariable to match.
void RunServer::setNamed(const std::string& name, bool isVariable, const Value& value) {
    if (isVariable) {
        if (auto text = scriptTextOf(value))
            variables_.insert_or_assign(name, value.isString() ? *text : wex::DbleToString(value.toReal()));
        else
            variables_.erase(name);
    } else {
        // Null, text and numbers are replaced by the none object, so the name still exists
        // afterwards and does not keep its former object.
        scriptObjects_.set(name, value.isNull() || value.isString() || value.isNumber() ? Value(getNoneType()) : value);
    }
}

// Returns null after reporting the error itself, so callers simply return. The parameter what is
// the command name shown in the message and has no other effect.
std::shared_ptr<ISListType> RunServer::scriptListOr(const Value& target, const std::string& what) {
    auto list = scriptListOf(target);
    if (!list) outputError("class " + scriptClassName(target) + " does not respond to " + what, &origCmd_);
    return list;
}

// ---- Any object ---------------------------------------------------------------------------

void RunServer::doObjectGet(const Value& target) {
    bool isVariable = false;
    auto name = getVarOrObjName(isVariable, "get");
    if (!name) return;
    // Text and numbers are settled before the kind of name matters: setNamed writes them to a
    // variable, or puts the none object under an object name. A further property parameter is not
    // looked at in this case.
    if (target.isString() || target.isNumber()) {
        setNamed(*name, isVariable, target);
        return;
    }
    // An object cannot be held in a text variable, so the variable is removed without an error
    // message.
    if (isVariable) {
        variables_.erase(*name);
        return;
    }
    // With no further parameter the target itself is stored; otherwise the next parameter names
    // one of its object properties, and that is stored in its place.
    if (!more()) {
        scriptObjects_.set(*name, target);
        return;
    }
    const std::string attribute = *getString();
    auto scripting = target.objectAs<ISScripting>();
    if (!scripting) {
        outputError("class " + scriptClassName(target) + " does not have object properties", &origCmd_);
        return;
    }
    // The server is handed along as the second argument. When nothing is found the error leaves
    // the receiving name as it was, unlike a path that breaks off in doObjectCommand, where the
    // name is cleared.
    auto found = scripting->klis_getObjectAttribute(attribute, this);
    if (!found) {
        outputError("class " + scriptClassName(target) + " does not have requested object property", &origCmd_);
        return;
    }
    scriptObjects_.set(*name, Value(found));
}

// Property name and new value are both required and are read before the target is examined, so a
// missing parameter is reported ahead of a target that has no properties. The value is passed on
// as text, and the object decides whether it is valid.
void RunServer::doObjectSet(const Value& target) {
    if (!more()) {
        outputError("First parameter in set command must be property name", &origCmd_);
        return;
    }
    const std::string attribute = *getString();
    if (!more()) {
        outputError("Second parameter in set must be new property value", &origCmd_);
        return;
    }
    const std::string value = *getString();
    // Typing into a document's front window that has no text focused is
    // reported rather than ignored.
    if (attribute == "selectedText" && setFrontSelectedText(target, value)) return;
    auto scripting = target.objectAs<ISScripting>();
    if (!scripting) {
        outputError("class " + scriptClassName(target) + " does not have properties", &origCmd_);
        return;
    }
    // The result is a plain yes or no, which does not tell an unknown property from a bad value;
    // the message therefore names both.
    if (!scripting->klis_setAttribute(attribute, value, this))
        outputError("class " + scriptClassName(target) + " cannot set the requested property or value not valid",
                    &origCmd_);
}

// The variable is written in the last statement alone, so any failure on the way leaves its former
// value in place. The order of checks is variable name, expression, then target.
void RunServer::doObjectEvaluateexpression(const Value& target) {
    auto name = getString();
    if (!name) return;
    if (!Expression::validVarname(*name)) {
        outputError("First parameter to evalutateExpression must evaluate to a variable name starting in '#'.",
                    &origCmd_);
        return;
    }
    auto expression = getString();
    if (!expression) return;
    auto node = target.objectAs<GEDCOMObject>();
    if (!node) {
        outputError("class " + scriptClassName(target) + " does not respond to evaulateExpression", &origCmd_);
        return;
    }
    // A path that finds nothing leaves the empty text, never a missing value.
    variables_.insert_or_assign(*name, node->klis_evaluateExpression(*expression));
}

// ---- Lists ----------------------------------------------------------------------------------

void RunServer::doObjectAddobject(const Value& target) {
    // Any number of names may follow. A name that finds no object is reported and skipped, so with
    // three names of which the second is wrong, the first and third are still added.
    auto list = scriptListOr(target, "addObject");
    if (!list) return;
    while (more()) {
        const std::string name = *getString();
        const Value object = findExistingObject(name);
        if (object.isNull())
            outputError("invalid object '" + name + "' in addObject command", &origCmd_);
        else
            list->klis_addObject(object);
    }
}

// Each parameter is added as text, without looking for an object of that name as doObjectAddobject
// does. With no parameters the list stays unchanged.
void RunServer::doObjectAddstring(const Value& target) {
    auto list = scriptListOr(target, "addString");
    if (!list) return;
    while (more()) list->klis_addObject(Value(*getString()));
}

void RunServer::doObjectAddlist(const Value& target) {
    auto list = scriptListOr(target, "addList");
    if (!list) return;
    // Several lists may be given, and their items are added one by one, not as nested lists. A
    // wrong name is reported and the loop goes on with the next.
    while (more()) {
        const std::string name = *getString();
        const Value other = findExistingObject(name);
        const Array* items = listItemsOf(other);
        if (!items) {
            outputError("invalid list object '" + name + "' in addList command", &origCmd_);
            continue;
        }
        // Appending to an array while looping over it could move its storage and leave the loop
        // reading old memory. With the copy, a list of two items added to itself gets those two
        // once more and the loop ends.
        const Array copied = *items;  // a list may be added to itself
        for (const Value& item : copied) list->klis_addObject(item);
    }
}

// Parameters are the object's name and then the index. The list is touched after both have been
// read, and its own yes or no answer tells whether the index was in range.
void RunServer::doObjectInsertobject(const Value& target) {
    auto list = scriptListOr(target, "addObject");
    if (!list) return;
    auto name = getString();
    if (!name) return;
    const Value object = findExistingObject(*name);
    if (object.isNull()) {
        outputError("Invalid object variable", &origCmd_);
        return;
    }
    long index = 0;
    if (!getIntarg(index)) return;
    if (!list->klis_insertObject(object, index)) outputError("insert index for a list is out of bounds", &origCmd_);
}

void RunServer::doObjectInsertstring(const Value& target) {
    // A report gets the first chance. When insertIntoReport returns true the command is finished,
    // and no list is looked for.
    if (insertIntoReport(target)) return;
    auto list = scriptListOr(target, "addString");
    if (!list) return;
    auto text = getString();
    long index = 0;
    // The test short-circuits: without a text the index is not read. Either one missing leaves the
    // list unchanged.
    if (!text || !getIntarg(index)) return;
    if (!list->klis_insertObject(Value(*text), index))
        outputError("insert index for a List or ScriptOutput is out of bounds", &origCmd_);
}

void RunServer::doObjectRemove(const Value& target) {
    // As with reports in doObjectInsertstring, an album is tried first, and a true result ends the
    // command.
    if (removeFromAlbum(target)) return;
    auto list = scriptListOr(target, "remove");
    if (!list) return;
    long index = 0;
    if (!getIntarg(index)) return;
    // No range check is made here; the list refuses a position it does not have, and that refusal
    // becomes the error.
    if (!list->klis_removeObjectAtIndex(index)) outputError("remove index for a list is out of bounds", &origCmd_);
}

void RunServer::doObjectPop(const Value& target) {
    auto list = scriptListOr(target, "pop");
    if (!list) return;
    auto name = getString();
    if (!name) return;
    // The item is taken off the list here, ahead of the checks on the name, so the error messages
    // below are given after the list has already become shorter.
    const Value item = list->getRemoveLastObject();
    const bool isVariable = Expression::validVarname(*name);
    const bool isObject = validObjectName(*name);
    // No item, as from an empty list, clears the receiver in the way get does for a broken path. A
    // loop can therefore pop until the name turns out empty.
    if (item.isNull()) {
        if (isVariable)
            variables_.erase(*name);
        else if (isObject)
            scriptObjects_.set(*name, Value(getNoneType()));
        else
            outputError("First parameter to pop must be valid variable or object name", &origCmd_);
    } else if (item.isString() || item.isNumber()) {
        // Text and numbers need a variable here; an object name is an error, whereas setNamed
        // would quietly store the none object. The call to setNamed also turns a number into text.
        if (isVariable)
            setNamed(*name, true, item);
        else
            outputError("Popped element is a string but first parameter is not a valid variable name startubg in '#'.",
                        &origCmd_);
    } else if (isObject) {
        scriptObjects_.set(*name, item);
    } else {
        outputError("Popped element is an object but first parameter is not a valid object variable name", &origCmd_);
    }
}

void RunServer::doObjectSort(const Value& target) {
    auto list = scriptListOr(target, "sort");
    if (!list) return;
    // All the remaining parameters are collected first and passed on in the order written, since
    // the list interprets them together.
    std::vector<std::string> words;
    while (more()) words.push_back(*getString());
    // The list signals a sort it cannot do by throwing. Catching it here turns the failure into a
    // script error like those of the other list commands.
    try {
        list->klis_sort(words);
    } catch (const NamedException& failure) {
        outputError("list sort error: " + failure.message(), &origCmd_);
    }
}

void RunServer::doObjectJoin(const Value& target) {
    auto list = scriptListOr(target, "join");
    if (!list) return;
    auto name = getString();
    if (!name) return;
    if (!Expression::validVarname(*name)) {
        outputError("First parameter to join must evaluate to a variable name starting in '#'", &origCmd_);
        return;
    }
    // The separator is optional. Left out, it is the empty text, so the items "a" and "b" give
    // "ab"; with "-" they give "a-b".
    const std::string separator = more() ? *getString() : std::string();
    variables_.insert_or_assign(*name, list->klis_join(separator));
}

void RunServer::doObjectSublist(const Value& target) {
    // The source is just read, so its items are enough and no script list is asked for, as the
    // commands that change a list do.
    const Array* items = listItemsOf(target);
    if (!items) {
        outputError("class " + scriptClassName(target) + " does not respond to subList", &origCmd_);
        return;
    }
    auto name = getString();
    if (!name) return;
    if (!validObjectName(*name)) {
        outputError("First parameter in subList command must be a valid object variable name", &origCmd_);
        return;
    }
    long start = 0;
    // One message covers three cases: no parameter, one that is no integer, and a negative one.
    if (!more() || !getIntarg(start) || start < 0) {
        outputError("Second parameter in subList command must be integer >= 0", &origCmd_);
        return;
    }
    // The end is exclusive and defaults to the count. With five items, start 1 and end 3 give the
    // items at 1 and 2; end 9 is cut to 5; a negative end becomes 0. A start at or past the end
    // gives an empty list, not an error.
    long end = static_cast<long>(items->size());
    if (more() && !getIntarg(end)) return;
    // An end past the count stops at the count: nothing is read past the list.
    end = std::clamp(end, 0L, static_cast<long>(items->size()));
    // The part gets an array of its own, so adding to or removing from the new list leaves the
    // source list's order and length alone.
    auto part = std::make_shared<Array>();
    for (long i = start; i < end; ++i) part->push_back((*items)[static_cast<std::size_t>(i)]);
    scriptObjects_.set(*name, Value(ISListType::listWithList(part)));
}

// ---- The pasteboard -------------------------------------------------------------------------------

void RunServer::doObjectPutpasteboard(const Value& target) {
    // At most one of the two is expected to be set, and the code below prefers the list. Anything
    // else is refused before a parameter is read.
    auto list = scriptListOf(target);
    auto dict = target.objectAs<ISDictType>();
    if (!list && !dict) {
        outputError("The putPasteboard command only supported by lists and dictionaries", &origCmd_);
        return;
    }
    // There may be no clipboard port. The command then still converts its data and reports
    // conversion errors, but writes nothing.
    ClipboardPort* clipboard = ports_.clipboard.get();
    // A list followed by a separator is put there as joined plain text, for a variable to read
    // back. A list without one, and a dictionary in either case, go on as a property list.
    if (list && more()) {
        const std::string joined = list->klis_join(*getString());
        if (clipboard) clipboard->setString(joined);
        return;
    }
    // Two steps can fail: making a property list of the contents, and writing that as XML. Both
    // leave xml empty, so one test and one message serve for both.
    const std::optional<Value> plist = list ? list->propertyList() : dict->propertyList();
    const std::optional<std::string> xml = plist ? PropertyList::writeXML(*plist) : std::nullopt;
    if (!xml) {
        outputError("The list or dictionary could not be converted to pasteboard property list", &origCmd_);
        return;
    }
    // The type name must be the one doReadpasteboard asks for, or a list put here could not be
    // read back into an object name.
    if (clipboard) clipboard->setData(KLISObjectPBoardType, *xml);
}

void RunServer::doReadpasteboard() {
    auto name = getString();
    if (!name) return;
    // The kind of name decides what is looked for: an object name takes the stored list or
    // dictionary, a variable takes the plain text. One kind is not tried in place of the other.
    const bool isVariable = Expression::validVarname(*name);
    const bool isObject = validObjectName(*name);
    ClipboardPort* clipboard = ports_.clipboard.get();
    if (clipboard && isObject) {
        if (auto bytes = clipboard->data(KLISObjectPBoardType)) {
            // Any program may have put the list there.
            std::string why;
            auto stored = PropertyList::read(std::string_view(*bytes), &why);
            // Unreadable data is an error and leaves the object name as it was, while data that is
            // absent sets the name to the none object at the end.
            if (!stored) {
                outputError("The list or dictionary on the pasteboard could not be read. " + why, &origCmd_);
                return;
            }
            // A property list may also be a single text or number at its top. That cannot be kept
            // under an object name, so it falls through to the none object.
            if (stored->isArray() || stored->isDictionary()) {
                scriptObjects_.set(*name, scriptValueOf(*stored));
                return;
            }
        }
    }
    if (clipboard && isVariable) {
        if (auto text = clipboard->string()) {
            variables_.insert_or_assign(*name, *text);
            return;
        }
    }
    // Reached when there is no clipboard, when it has nothing of the wanted kind, or when the name
    // is invalid. The first two clear the receiver without an error; the last is reported.
    if (isVariable)
        variables_.erase(*name);
    else if (isObject)
        scriptObjects_.set(*name, Value(getNoneType()));
    else
        outputError("First parameter in ReadPasteboard must be variable name starting in '#' or object name",
                    &origCmd_);
}

// ---- Dictionaries ----------------------------------------------------------------------------------

void RunServer::doObjectValueforkey(const Value& target) {
    auto dict = target.objectAs<ISDictType>();
    if (!dict) {
        outputError("class " + scriptClassName(target) + " does not respond to valueForKey", &origCmd_);
        return;
    }
    auto name = getString();
    // The key is read just when a name was there, so the single test of key covers both
    // parameters. The same pattern is used by the other commands that take two texts.
    auto key = name ? getString() : std::nullopt;
    if (!key) return;
    // Looked up before the name is checked because the wording of the error depends on whether the
    // value is text.
    const Value stored = dict->klis_objectForKey(*key);
    const bool isVariable = Expression::validVarname(*name);
    const bool isObject = validObjectName(*name);
    const char* misnamed = stored.isString()
                               ? "First parameter in valueForKey command must be variable startin in '#' or object name"
                               : "First parameter in valueForKey command must be variable name starting in '#' or object name";
    if (!isVariable && !isObject) {
        outputError(misnamed, &origCmd_);
        return;
    }
    // A key without a value is no error: setNamed removes the variable or stores the none object.
    setNamed(*name, isVariable, stored);
}

void RunServer::doObjectSetobjectforkey(const Value& target) {
    auto dict = target.objectAs<ISDictType>();
    if (!dict) {
        outputError("class " + scriptClassName(target) + " does not respond to setObjectForKey", &origCmd_);
        return;
    }
    auto name = getString();
    auto key = name ? getString() : std::nullopt;
    if (!key) return;
    const Value object = findExistingObject(*name);
    // A name can also lead to a text or a number. Those have commands of their own, so just real
    // objects are accepted here.
    if (object.isNull() || object.isString() || object.isNumber()) {
        outputError("First parameter to setObjectForKey command must be valid object.", &origCmd_);
        return;
    }
    dict->klis_setObject(object, *key);
}

// The value comes first and the key second. It is stored as text even when it looks like a number:
// "12" stays the text "12", while doObjectSetnumberforkey would store the number.
void RunServer::doObjectSetstringforkey(const Value& target) {
    auto dict = target.objectAs<ISDictType>();
    if (!dict) {
        outputError("class " + scriptClassName(target) + " does not respond to setStingForKey", &origCmd_);
        return;
    }
    auto text = getString();
    auto key = text ? getString() : std::nullopt;
    if (key) dict->klis_setObject(Value(*text), *key);
}

void RunServer::doObjectSetnumberforkey(const Value& target) {
    auto dict = target.objectAs<ISDictType>();
    if (!dict) {
        outputError("class " + scriptClassName(target) + " does not respond to setNumberForKey", &origCmd_);
        return;
    }
    double number = 0;
    // The number is evaluated before the key is read. If the key is then missing, the dictionary
    // is left unchanged.
    if (!findDouble(number)) {
        outputError("First parameter for setNumberForKey must be a numeric expression", &origCmd_);
        return;
    }
    if (auto key = getString()) dict->klis_setObject(Value(number), *key);
}

void RunServer::doObjectRemovevalueforkey(const Value& target) {
    auto dict = target.objectAs<ISDictType>();
    if (!dict) {
        outputError("class " + scriptClassName(target) + " does not respond to removeValueForKey", &origCmd_);
        return;
    }
    if (auto key = getString()) dict->klis_removeValueForKey(*key);
}

// ---- Plain commands that make script objects ------------------------------------------------------

void RunServer::doCreatelist() {
    auto name = getString();
    if (!name) return;
    if (!validObjectName(*name)) {
        outputError("First parameter in CreateList must be a valid object variable name", &origCmd_);
        return;
    }
    auto list = ISListType::listWithList(std::make_shared<Array>());
    while (more()) {
        const std::string item = *getString();
        const Value object = findExistingObject(item);
        // A parameter that names no object is added as text, so a mistyped object name ends up as
        // a string in the list. doObjectAddobject reports such a name instead.
        list->klis_addObject(object.isNull() ? Value(item) : object);
    }
    // Stored after all parameters have been resolved, so whatever object the name held before is
    // still in place while they are looked up.
    scriptObjects_.set(*name, Value(list));
}

void RunServer::doCreatedictionary() {
    auto name = getString();
    if (!name) return;
    if (!validObjectName(*name)) {
        outputError("First parameter in CreateDictionary must be a valid object variable name", &origCmd_);
        return;
    }
    // A new dictionary replaces anything the name held before, also when that was a dictionary
    // with entries.
    scriptObjects_.set(*name, Value(ISDictType::initDict()));
}

void RunServer::doCreatestructure() {
    auto name = getString();
    if (!name) return;
    if (!validObjectName(*name)) {
        outputError("First parameter in CreateStructure command must be a valid object variable name", &origCmd_);
        return;
    }
    long level = 0;
    if (!getIntarg(level)) return;
    // Level 0 is where GEDCOM records themselves stand, so a structure starts at 1.
    if (level < 1) {
        outputError("Second parameter in this command must integer greater than zero", &origCmd_);
        return;
    }
    auto tag = getString();
    auto contents = tag ? getString() : std::nullopt;
    if (!contents) return;
    // The new structure is just kept under the name; nothing here places it in a record.
    scriptObjects_.set(*name, Value(GEDCOMStructure::make(nullptr, static_cast<int>(level), *tag, *contents)));
}

// A path that finds nothing is no error here: the name is set to the none object, which the script
// can test for.
void RunServer::doGetobject() {
    auto name = getString();
    if (!name) return;
    if (!validObjectName(*name)) {
        outputError("First parameter in GetObject command must be a valid object variable name", &origCmd_);
        return;
    }
    auto path = getString();
    if (!path) return;
    const Value found = findExistingObject(*path);
    scriptObjects_.set(*name, found.isNull() ? Value(getNoneType()) : found);
}

}  // namespace kl
