// The family's children and the relatives lists a record browser shows
// beside it; links that resolve to nothing are skipped.
#include <typeinfo>

#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/RecordLinkLists.h"

namespace kl {

// Appends: what the caller's list already holds stays in front.
void FAMRecord::childrenToArray(std::vector<std::shared_ptr<INDIRecord>>& list) const {
    for (auto& child : children()) list.push_back(std::move(child));
}

// Each child is followed directly by what its spouses() gives, before the next child. Nothing
// removes repeats, so a record reached through two children appears twice. A family without
// children gives nullopt, not an empty list.
std::optional<std::vector<std::shared_ptr<GEDCOMRecord>>> FAMRecord::childrenAndSpouses() const {
    std::vector<std::shared_ptr<GEDCOMRecord>> found;
    for (const auto& child : children()) {
        found.push_back(child);
        if (auto families = child->spouses(nullptr)) found.insert(found.end(), families->begin(), families->end());
    }
    if (found.empty()) return std::nullopt;
    return found;
}

// A script gets an empty string, not a null value, when there is no husband; wifeRec() does the
// same.
Value FAMRecord::husbandRec() const {
    auto person = husbandRecord();
    return person ? Value(person) : Value("");
}

Value FAMRecord::wifeRec() const {
    auto person = wifeRecord();
    return person ? Value(person) : Value("");
}

// Three outcomes: a person of sex M is attached, a person of another sex changes nothing, and null
// or another kind of record empties the slot. The typeid test wants exactly INDIRecord, so an
// object of a class derived from it also ends in the detach.
void FAMRecord::setHusbandRecord(const std::shared_ptr<GEDCOMRecord>& record) {
    auto person = std::dynamic_pointer_cast<INDIRecord>(record);
    const GEDCOMRecord* exact = person.get();
    if (exact && typeid(*exact) == typeid(INDIRecord)) {
        if (person->sex() == "M") attachSpouse(person, "HUSB");
        return;
    }
    detachSpouse("HUSB");
}

namespace {

// How a refusal names what a script gave: a record by its name.
std::string describe(const Value& value) {
    if (auto record = value.objectAs<GEDCOMRecord>()) return record->viewName();
    return value.toString();
}

// Compares the whole contents, so the ID must carry its @ signs, as grecordID() does.
bool hasChildLine(const FAMRecord& family, const std::string& recordID) {
    for (const auto& line : family.structures())
        if (line->gtag() == "CHIL" && line->contents() == recordID) return true;
    return false;
}

}  // namespace

// Returns nullopt on success and otherwise the text of the refusal. The checks run before
// attachSpouse(), so a value refused here leaves the present spouse in place.
std::optional<std::string> FAMRecord::setSpouseRec(const Value& value, const std::string& tag) {
    const bool husband = tag == "HUSB";
    auto person = value.objectAs<INDIRecord>();
    // The sex must be known and fit the slot: "U" is refused for both. The null test has to come
    // first, as a value that is no individual gives no person to ask.
    if (!person || person->sex() != (husband ? "M" : "F"))
        return "The record '" + describe(value) + "' is not a " + (husband ? "male" : "female") + " individual.";
    // A link to a record of another database would name a record the file
    // does not hold.
    if (person->model() != model()) return "The record '" + describe(value) + "' is not in this family's database.";
    // Attaching the present spouse again would put them in the other slot.
    if ((husband ? husbandID() : wifeID()) == person->grecordID()) return std::nullopt;
    // attachSpouse() may still refuse, and its message goes back unchanged.
    return attachSpouse(person, tag);
}

std::optional<std::string> FAMRecord::setHusbandRec(const Value& value) { return setSpouseRec(value, "HUSB"); }

std::optional<std::string> FAMRecord::setWifeRec(const Value& value) { return setSpouseRec(value, "WIFE"); }

// Both arguments are optional, and null counts as not given. Without either, nothing is detached
// and the command still succeeds.
ScriptReply FAMRecord::handleDetachDataCommand(const Dictionary& arguments) {
    // Everything is checked before anything changes, so a refusal leaves
    // the family as it was.
    std::shared_ptr<INDIRecord> child;
    if (const Value* given = arguments.get("theChildRec"); given && !given->isNull()) {
        if (auto person = given->objectAs<INDIRecord>()) {
            // A person who is not a child here leaves `child` null, which the test below turns
            // into a failure.
            if (hasChildLine(*this, person->grecordID())) child = person;
        } else if (const std::string* id = given->string()) {
            // Scripts may give the ID with or without its signs: "I12" becomes "@I12@", while
            // "@I12@" stays. The size test comes first because front() and back() need a non-empty
            // string, and because a lone "@" would pass as both signs.
            std::string withSigns = *id;
            if (withSigns.size() < 2 || withSigns.front() != '@' || withSigns.back() != '@')
                withSigns = "@" + withSigns + "@";
            // The line alone is not enough: when its ID resolves to no individual, `child` stays
            // null and the command fails.
            if (hasChildLine(*this, withSigns)) child = resolve(withSigns);
        }
        if (!child)
            return ScriptReply::failure("The child record " + describe(*given) + " is not attached to this family");
    }
    std::vector<std::string> spouses;
    if (const Value* which = arguments.get("whichSpouse"); which && !which->isNull()) {
        // Only ASCII capitals are folded, so "Husband" and "BOTH" are accepted. The failure text
        // shows the folded form.
        std::string option = which->toString();
        for (char& c : option)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (option == "husband") spouses = {"HUSB"};
        else if (option == "wife") spouses = {"WIFE"};
        else if (option == "both") spouses = {"WIFE", "HUSB"};
        else return ScriptReply::failure("Invalid spouse detach option '" + option + "'");
    }
    // Changes start here, after the last point that can return a failure; a new check belongs
    // above this line.
    if (child) detachChild(child);
    for (const std::string& tag : spouses) detachSpouse(tag);
    return ScriptReply::answer();
}

// ---- the browser's lists

void FAMRecord::setUpLinkLists(RecordLinkLists& lists) {
    GEDCOMRecord::setUpLinkLists(lists);
    // All three readers append to the one families list, while husband, wife and children each get
    // their own.
    readHusband(lists.fatherOrHusband, lists.motherOrWife, lists.children, &lists.families);
    readAllTags(lists.places, "PLAC");
}

// A missing or dangling link adds nothing to either list. With `families` null only the parent's
// ID is read; otherwise the parent is also asked for the families tied to him as spouse and as
// child.
void FAMRecord::readParent(std::vector<std::string>& list, std::vector<std::string>* families,
                           const std::string& tag) const {
    auto link = firstChildWithTag(tag);
    auto parent = link ? resolve(link->contents()) : nullptr;
    if (!parent) return;
    list.push_back(parent->grecordID());
    if (!families) return;
    parent->readSpouses(nullptr, families, nullptr, this);
    parent->readFather(nullptr, nullptr, families, nullptr);
}

// `ignore` is matched by address, not by ID, and the child it names is left out of both lists.
// Null leaves nobody out.
void FAMRecord::readChildren(std::vector<std::string>& list, std::vector<std::string>* families,
                             const GEDCOMRecord* ignore) const {
    for (const auto& child : children()) {
        if (child.get() == ignore) continue;
        list.push_back(child->grecordID());
        if (families) child->readSpouses(nullptr, families, nullptr, nullptr);
    }
}

// The order of the calls sets the order in `families`: those reached through the husband, then the
// wife, then the children.
void FAMRecord::readHusband(std::vector<std::string>& husbands, std::vector<std::string>& wives,
                            std::vector<std::string>& childList, std::vector<std::string>* families) const {
    readParent(husbands, families, "HUSB");
    readParent(wives, families, "WIFE");
    readChildren(childList, families, nullptr);
}

}  // namespace kl
