// Object names, object paths, list locators and @-references, and the
// object form of assignments (@name = path, @obj.path.key = value).
#include <algorithm>
#include <charconv>
#include <climits>

#include "document/RecordsList.h"
#include "foundation/Exception.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/wex.h"
#include "script/ISDictType.h"
#include "script/ISListType.h"
#include "script/ISNoneType.h"
#include "script/ScriptValueText.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptNames.h"

namespace kl {

namespace {

bool allDigits(const std::string& text) {
    // Empty text is refused, and so are signs and spaces. "-1" is therefore never read as an index
    // but goes on to the name search in decodeIndex().
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares identity, not content: two separate objects holding equal data differ. Values that hold
// no object match nothing, not even each other.
bool sameObject(const Value& a, const Value& b) {
    auto x = a.object();
    return x && x == b.object();
}

// The name a list locator matches: a structure's tag, a record's shown
// name; other objects have none.
std::optional<std::string> locatorName(const Value& item) {
    // A list holds any object (another list too): only a node of a record
    // is taken for a line or a record.
    auto node = item.objectAs<GEDCOMObject>();
    if (auto structure = structureRefOf(node)) return structure->readTag();
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(node)) return record->viewName();
    return std::nullopt;
}

}  // namespace

// ---- Names ----------------------------------------------------------------------

std::shared_ptr<Object> RunServer::scriptObject(const std::string& name) {
    // Null stands both for an unknown name and for a name whose value is not an object.
    const Value* found = scriptObjects_.get(name);
    return found ? found->object() : nullptr;
}

std::shared_ptr<Object> RunServer::scriptObjectForKey(const std::string& name) {
    if (auto found = scriptObject(name)) return found;
    // The name is tried as it stands first, which finds loop objects such as "^p". Only then is
    // the part after "^" taken as a variable whose text names the object: with #x holding "fam",
    // "^#x" leads to "fam".
    if (name.size() >= 2 && name[0] == '^') return scriptObject(derefVariable(name.substr(1), variables_));
    return nullptr;
}

// Replaces a path part by the variable of exactly that name, and leaves it as written if there is
// none. Indexed variables are not worked out here, unlike in derefVariable(). An index past the
// end gives empty text.
std::string RunServer::grabAtom(const std::vector<std::string>& parts, std::size_t index) const {
    if (index >= parts.size()) return {};
    const std::string& part = parts[index];
    if (part.size() >= 2 && part[0] == '#') {
        auto found = variables_.find(part);
        if (found != variables_.end()) return found->second;
    }
    return part;
}

std::string RunServer::derefVariable(const std::string& name, const Variables& variables) const {
    // This name is used as a key directly, without going through Expression::getVariable(). For
    // other names, failing to find a key or a value gives the name back unchanged, so callers
    // cannot tell from the result that the lookup failed.
    const auto key = name == "#returnValue$" ? std::optional<std::string>(name)
                                             : Expression::getVariable(name, variables, parce_.get());
    if (key) {
        auto found = variables.find(*key);
        if (found != variables.end()) return found->second;
    }
    return name;
}

// ---- Lists --------------------------------------------------------------------------

long RunServer::decodeIndex(const std::string& locator, const Value& list) {
    // Tries the forms of a locator in a fixed order: empty for the first item, digits for a
    // position counted from 0, @...@ for a record's ID, and finally a tag or shown name. The
    // result may lie past the end, even 0 for an empty list, so callers must check it against the
    // size.
    const Array* items = listItemsOf(list);
    if (!items) return NotFound;
    try {
        if (locator.empty()) return 0;
        if (allDigits(locator)) {
            long index = 0;
            const auto result = std::from_chars(locator.data(), locator.data() + locator.size(), index);
            // Too many digits for an index: it names no item, like any
            // other index past the end.
            return result.ec == std::errc::result_out_of_range ? LONG_MAX : index;
        }
        // IDs are compared with their @ signs included, and at least one character must stand
        // between them. An ID that is not in the list ends the search; it is not tried as a name.
        if (locator.size() >= 3 && locator.front() == '@' && locator.back() == '@') {
            for (std::size_t i = 0; i < items->size(); ++i)
                if (auto record = (*items)[i].objectAs<GEDCOMRecord>(); record && record->grecordID() == locator)
                    return static_cast<long>(i);
            return NotFound;
        }
        // Words that are list commands are kept out of the name search, so an item whose name is
        // such a word can only be reached by position or ID.
        if (ISListType::supportsCommand(locator, list)) return NotFound;
        for (std::size_t i = 0; i < items->size(); ++i)
            if (locatorName((*items)[i]) == locator) return static_cast<long>(i);
    } catch (const std::exception&) {
    }
    return NotFound;
}

std::string RunServer::checkObject(const Value& list, const std::string& text) {
    // Works out the "contains" property and answers in text, as an @ expression needs. A script's
    // own list is first searched for an item with the same text. Then the text is taken as an
    // object name or path, and the list is searched for that very object.
    const Array* items = listItemsOf(list);
    if (!items) return "false";
    if (scriptListOf(list))
        for (const Value& item : *items)
            if (scriptTextOf(item) == text) return "true";
    const Value named = findExistingObject(text);
    if (named.isNull()) return "false";
    for (const Value& item : *items)
        if (sameObject(item, named)) return "true";
    return "false";
}

// ---- Object paths -----------------------------------------------------------------

Value RunServer::findExistingObject(const std::string& path) {
    // A name stored with this exact spelling wins over reading the text as a path.
    if (const Value* whole = scriptObjects_.get(path)) return *whole;
    std::vector<std::string> parts = splitPath(trimmedText(path));
    if (parts[0].empty()) return Value();
    // A variable in first place supplies the object's name: with #p holding "ann", "#p.BIRT"
    // starts from the object ann.
    if (parts[0][0] == '#') parts[0] = derefVariable(parts[0], variables_);
    const Value* start = scriptObjects_.get(parts[0]);
    if (!start) return Value();
    Value current = *start;
    // Each part moves current one step further, and the kind of object decides how: lists by
    // locator, dictionaries by key, other objects by attribute. Any failed step gives a null
    // Value.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string part = grabAtom(parts, i);
        if (const Array* items = listItemsOf(current)) {
            const long index = decodeIndex(part, current);
            if (index == NotFound || index < 0 || static_cast<std::size_t>(index) >= items->size()) return Value();
            const Value item = (*items)[static_cast<std::size_t>(index)];
            // Plain text and numbers are not objects, so a path that reaches one finds nothing
            // here. finishAtString() is the place where such items can be read.
            if (item.isString() || item.isNumber()) return Value();
            current = item;
            continue;
        }
        if (auto dict = current.objectAs<ISDictType>()) {
            auto found = dict->klis_getObjectAttribute(part, this);
            // A missing dictionary key is passed over in silence, while a missing attribute
            // further down writes a warning to the output. Neither stops the script.
            if (!found) return Value();
            current = Value(found);
            continue;
        }
        // Checked at every step, before the object is asked for anything, because a path may lead
        // into a document that has since been closed.
        if (fromClosedDatabase(current)) return Value();
        auto scripting = current.objectAs<ISScripting>();
        std::shared_ptr<Object> found = scripting ? scripting->klis_getObjectAttribute(part, this) : nullptr;
        if (!found) {
            appendOutput("WARNING: '" + part + "' in '" + path + "' is not valid attribute for " +
                         scriptClassName(current) + " objects\n");
            return Value();
        }
        current = Value(found);
    }
    return current;
}

// Tells whether the object is a record, part of a record or a records list whose store is closed.
// The error goes out only once, guarded by closedReported_, but the answer stays true on later
// calls, so callers must still turn back. Other kinds of object count as open.
bool RunServer::fromClosedDatabase(const Value& object) {
    bool closed = false;
    if (auto node = object.objectAs<GEDCOMObject>()) {
        const GEDCOMRecord* record = node->theRecord();
        closed = record && record->storeClosed();
    } else if (auto list = object.objectAs<RecordsList>()) {
        closed = list->storeClosed();
    }
    if (closed && !closedReported_) {
        outputError("The document of this object was closed", &origCmd_);
        closedReported_ = true;
    }
    return closed;
}

// One attribute step without the warning that findExistingObject() writes. A closed store, an
// object without scripting and a missing attribute all give a null Value.
Value RunServer::objectAttribute(const Value& object, const std::string& name) {
    if (fromClosedDatabase(object)) return Value();
    auto scripting = object.objectAs<ISScripting>();
    if (!scripting) return Value();
    auto found = scripting->klis_getObjectAttribute(name, this);
    return found ? Value(found) : Value();
}

// ---- @-references ---------------------------------------------------------------------

std::string RunServer::evaluateAtString(const std::string& text, const Variables& variables) {
    return finishAtString(splitPath(trimmedText(text)), variables);
}

std::string RunServer::atError(const std::string& message) {
    // Reports the error and also supplies the text that takes the expression's place, so callers
    // can return this call directly.
    outputError(message, &origCmd_);
    return "Expression error";
}

std::string RunServer::finishAtString(std::vector<std::string> parts, const Variables& variables) {
    // An object name alone has no text value; at least one property or locator must follow it.
    if (parts.size() < 2) return atError("an incomplete @ expression.");
    std::string first = parts[0];
    if (first.size() >= 2 && first[0] == '@') first.erase(0, 1);
    if (!first.empty() && first[0] == '#') first = derefVariable(first, variables);
    const Value* start = scriptObjects_.get(first);
    if (!start) return atError("object in @ expression is invalid.");
    Value current = *start;

    // Does the work of grabAtom() with the variables handed in, which need not be the run's own
    // variables_.
    auto atom = [&](std::size_t i) {
        const std::string& part = parts[i];
        if (part.size() >= 2 && part[0] == '#')
            if (auto found = variables.find(part); found != variables.end()) return found->second;
        return part;
    };
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string part = atom(i);
        const bool last = i + 1 == parts.size();
        if (const Array* items = listItemsOf(current)) {
            const bool scriptList = scriptListOf(current) != nullptr;
            // List properties are tested before locators and end the expression at once, so parts
            // written after "count" have no effect.
            if (part == "count" || part == "length") return std::to_string(items->size());
            if (part == "class") return scriptList ? "list" : "KL list";
            if (part == "contains") {
                if (last) return atError("list property 'contains' must be followed by string or object name.");
                // The part after "contains" is taken as what to look for, not as a further step.
                return checkObject(current, atom(i + 1));
            }
            const long index = decodeIndex(part, current);
            if (index == NotFound) return atError("list objects must be followed by a valid locator or by list property.");
            // Digits too long for an index arrive as LONG_MAX and are caught here, so the script
            // hears of a bad index and not of a bad locator.
            if (index < 0 || static_cast<std::size_t>(index) >= items->size()) return atError("list index is out of bounds.");
            const Value item = (*items)[static_cast<std::size_t>(index)];
            const bool classNext = !last && atom(i + 1) == "class";
            // A text or number ends the path. The part after it matters only if it is "class";
            // anything else is ignored and the item's own text is returned.
            if (item.isString()) return classNext ? "string-number" : *item.string();
            if (item.isNumber()) return classNext ? "string-number" : wex::DbleToString(item.toReal());
            current = item;
            continue;
        }
        // The error text is returned without atError(), since fromClosedDatabase() has already
        // reported the cause.
        if (fromClosedDatabase(current)) return "Expression error";
        auto scripting = current.objectAs<ISScripting>();
        if (!scripting) return atError("class " + scriptClassName(current) + " does not have any properties");
        std::optional<std::string> text;
        try {
            text = scripting->klis_getAttribute(part, this);
        } catch (const std::exception&) {
            return atError("class " + scriptClassName(current) + " does not have any properties");
        }
        // A text attribute wins over an object attribute of the same name and finishes the
        // expression, even when more parts follow.
        if (text) return *text;
        if (auto dict = current.objectAs<ISDictType>()) {
            Value stored = dict->klis_objectForKey(part);
            if (!stored.isNull()) {
                current = stored;
                continue;
            }
        }
        if (auto object = scripting->klis_getObjectAttribute(part, this)) {
            current = Value(object);
            continue;
        }
        // A script's dictionary is a "dictionary" to its writer, whatever
        // class holds it.
        if (current.objectAs<ISDictType>()) return atError("the dictionary has no key or property '" + part + "'");
        return atError("class " + scriptClassName(current) + " does not have requested property");
    }
    // Reached when the last part led to an object, which has no text of its own.
    return atError("object expression is lacking a property");
}

// ---- Object assignment --------------------------------------------------------------------

void RunServer::assignObject() {
    std::vector<std::string> parts = splitPath(trimmedText(nextCmd_[0].toString()));
    if (parts[0].size() > 1 && parts[0][0] == '@') parts[0].erase(0, 1);
    if (!parts[0].empty() && parts[0][0] == '#') parts[0] = derefVariable(parts[0], variables_);
    // Slot 0 holds the target and slot 2 the right-hand side. A missing right-hand side counts as
    // empty text.
    const std::string value = nextCmd_.size() > 2 ? nextCmd_[2].toString() : std::string();

    if (parts.size() == 1) {
        if (!validObjectName(parts[0])) {
            outputError("an invalid object name in @object = expr format.", &origCmd_);
            return;
        }
        // With a bare name the right-hand side is an object path and the name is bound to what it
        // finds. If nothing is found the name is bound to None, which also replaces an earlier
        // object.
        Value found = findExistingObject(value);
        scriptObjects_.set(parts[0], found.isNull() ? Value(getNoneType()) : found);
        return;
    }
    // The last part is the key to set and the parts before it lead to its owner: "@fam.BIRT.DATE"
    // gives key "DATE" and path "fam.BIRT". Variables in the middle parts stay as written, because
    // findExistingObject() resolves them itself.
    const std::string key = grabAtom(parts, parts.size() - 1);
    std::string path = parts[0];
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) path += "." + parts[i];
    const Value target = findExistingObject(path);
    if (target.isNull() || target.objectAs<ISNoneType>()) {
        outputError("an invalid object specifier in @obj.obj... = expr format.", &origCmd_);
        return;
    }
    if (auto list = scriptListOf(target)) {
        const long index = decodeIndex(key, target);
        if (index == NotFound) {
            outputError("an invalid lisr selector in @obj.obj...list.index = expr format.", &origCmd_);
            return;
        }
        // Replacing is done as insert, then remove the item pushed back. Setting index 1 of a, b,
        // c to x gives a, x, b, c and then a, x, c. Inserting first means a refused index leaves
        // the list untouched.
        if (!list->klis_insertObject(Value(value), index)) {
            outputError("setting index for a List is out of bounds", &origCmd_);
            return;
        }
        list->klis_removeObjectAtIndex(index + 1);
        return;
    }
    if (auto dict = target.objectAs<ISDictType>()) {
        // Lists and dictionaries receive the right-hand side as plain text. It is not looked up as
        // an object name, unlike in the bare-name form above.
        dict->klis_setObject(Value(value), key);
        return;
    }
    if (fromClosedDatabase(target)) return;
    auto scripting = target.objectAs<ISScripting>();
    if (!scripting) {
        outputError("class " + scriptClassName(target) + " does not have properties", &origCmd_);
        return;
    }
    if (!scripting->klis_setAttribute(key, value, this))
        outputError("class " + scriptClassName(target) + " cannot set the requested property or value not valid",
                    &origCmd_);
}

}  // namespace kl
