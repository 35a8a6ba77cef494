/*
 * Checks the lines of a GEDCOM record against a grammar of nested dictionaries and collects a
 * readable message for each breach. checkStructures walks the lines recursively: it looks up a
 * line's tag in the current dictionary, has resolve turn the rule found into a content check and a
 * dictionary for the lines below, and passes the value to checkContent. The `tags` list carries
 * the path used in the messages and is extended and restored around each descent. Merged tag sets
 * are cached by the address of their rule, so the grammar's values must stay in place while the
 * object is in use.
 */
#include "model/GEDCOMGrammar.h"

#include "dates/DateBridge.h"
#include "foundation/Logger.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/RecordStore.h"
#include "model/ReportText.h"

namespace kl {

namespace {

// The tags {"INDI", "BIRT"} give "INDI.BIRT"; an empty list gives an empty path.
std::string joinPath(const std::vector<std::string>& tags) {
    std::string path;
    for (const auto& tag : tags) {
        if (!path.empty()) path += '.';
        path += tag;
    }
    return path;
}

// The items of a check text, split at ":".
std::vector<std::string_view> checkItems(std::string_view check) {
    // "BREF:FAM:HUSBWIFE" gives three items. Even an empty text gives one empty item, so front()
    // is valid on the result. The items are views into the check text and must not outlive it.
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = check.find(':', start);
        items.push_back(check.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) return items;
        start = colon + 1;
    }
}

std::string singularName(const GEDCOMRecord& record, std::string_view type) {
    RecordStore* store = record.model();
    // Without a store the messages show the bare type instead of its readable name.
    return store ? store->singularNameForType(std::string(type)) : std::string(type);
}

std::shared_ptr<GEDCOMRecord> findRecord(const GEDCOMRecord& record, const std::string& id, std::string_view type) {
    RecordStore* store = record.model();
    if (!store || id.empty()) return nullptr;
    // "ANY" is handed to the store as an empty type. The test above makes a record without a
    // store, or an empty ID, count as an invalid link.
    return store->recordWithID(id, type == "ANY" ? std::string() : std::string(type));
}

bool hasBackLink(const GEDCOMRecord& target, std::string_view backTag, const std::string& id) {
    for (const auto& line : target.structures()) {
        const std::string& tag = line->gtag();
        // HUSBWIFE stands for either spouse line, since a spouse may sit in either slot of the
        // family.
        const bool tagMatches = backTag == "HUSBWIFE" ? (tag == "HUSB" || tag == "WIFE") : tag == backTag;
        if (tagMatches && line->contents() == id) return true;
    }
    return false;
}

bool isMale(const GEDCOMRecord& record) {
    const auto* person = dynamic_cast<const INDIRecord*>(&record);
    return person && (person->sexChar() == u'M');
}

}  // namespace

// A rule takes one of three forms: the name of a tag set, which gives a dictionary and no check;
// any other text, which is itself the check and allows no known lines below; or a dictionary, if
// need be merged with the set it names. Any other value gives neither.
GEDCOMGrammar::Rule GEDCOMGrammar::resolve(const Value& rule) {
    if (const std::string* text = rule.string()) {
        if (const Value* set = grammar_.get(*text); set && set->dictionary()) return {"", set};
        return {*text, nullptr};
    }
    const Dictionary* dictionary = rule.dictionary();
    if (!dictionary) return {"", nullptr};
    const Value* own = &rule;
    if (const Value* setName = dictionary->get("tagset")) {
        // The merge is made when a rule is first met and never for rules nested inside it, so a
        // tag set may refer to itself without endless expansion.
        auto found = merged_.find(&rule);
        if (found == merged_.end()) {
            const Value* set = grammar_.get(setName->toString());
            std::unique_ptr<Value> combined;
            if (set && set->dictionary()) {
                Dictionary merged = *set->dictionary();
                // The rule's own entries are set last and so replace those of the tag set: a
                // "content" in the rule wins over one in the set. The "tagset" key has done its
                // work and is left out.
                for (std::size_t i = 0; i < dictionary->size(); ++i)
                    if (dictionary->keyAt(i) != "tagset") merged.set(dictionary->keyAt(i), dictionary->valueAt(i));
                combined = std::make_unique<Value>(std::move(merged));
            } else {
                // The null result is cached as well, so this is logged once per rule; the rule
                // then works with its own entries alone.
                Logger::log("could not load tag set dictionary {}", setName->toString());
            }
            found = merged_.emplace(&rule, std::move(combined)).first;
        }
        if (found->second) own = found->second.get();
    }
    // Without a "content" entry the check is empty, and checkStructures goes straight on to the
    // lines below.
    const Value* content = own->dictionary()->get("content");
    return {content ? content->toString() : std::string(), own};
}

// On entry `tags` must be the path of `node`, and it is the same again on return. A null or
// non-dictionary grammar knows no tags, so each line below is then treated as unknown.
void GEDCOMGrammar::checkStructures(GEDCOMObject& node, const GEDCOMRecord& record, std::vector<std::string>& messages,
                                    std::vector<std::string>& tags, const Value* currentGrammar, int flags,
                                    const DeleteCustom& deleteCustom) {
    const Dictionary* lines = currentGrammar ? currentGrammar->dictionary() : nullptr;
    // A copy: the list is read while the caller may be told of deletions.
    const GEDCOMObject::StructureList children(node.structures());
    for (const auto& child : children) {
        const std::string& tag = child->gtag();
        // "content" and "tagset" are the grammar's own keys. A line that bears one of these as its
        // tag must not pick up that entry as a rule.
        const Value* rule = lines && tag != "content" && tag != "tagset" ? lines->get(tag) : nullptr;
        if (!rule) {
            if (!tag.empty() && tag.front() == '_') {
                // Deleting outranks ignoring when both flags are set. With kDeleteCustom no
                // message is written, even when there is no callback.
                if (flags & kDeleteCustom) {
                    if (deleteCustom) deleteCustom(child, node);
                } else if (!(flags & kIgnoreCustom)) {
                    messages.push_back(joinPath(tags) + "." + tag + " with value '" + std::string(child->contents()) +
                                       "' is an unrecognized custom GEDCOM tag.");
                }
            } else {
                messages.push_back(joinPath(tags) + "." + tag + " with value '" + std::string(child->contents()) +
                                   "' is an invalid GEDCOM tag at this location.");
            }
            // Lines below an unknown one are not checked, so an unknown tag gives one message
            // rather than one more for each line under it.
            continue;
        }
        const Rule resolved = resolve(*rule);
        if (!resolved.check.empty()) {
            std::string failure =
                checkContent(resolved.check, joinPath(tags), tag, std::string(child->contents()), record);
            if (!failure.empty()) messages.push_back(std::move(failure));
        }
        // Added only after the content check, which takes the parent's path and the tag
        // separately. For DATE under INDI.BIRT the message names INDI.BIRT.DATE.
        tags.push_back(tag);
        checkStructures(*child, record, messages, tags, resolved.subGrammar, flags, deleteCustom);
        tags.pop_back();
    }
}

// An empty answer means that the value passes; anything else is the finished message.
std::string GEDCOMGrammar::checkContent(std::string_view check, const std::string& path, const std::string& tag,
                                        const std::string& value, const GEDCOMRecord& record) const {
    const std::vector<std::string_view> items = checkItems(check);
    const std::string_view kind = items.front();
    if (kind == "XREF" && items.size() >= 2) {
        if (findRecord(record, value, items[1])) return "";
        if (items[1] == "ANY")
            return report::fill("%@.%@ should link to a record, but the link is invalid.", {path, tag});
        return report::fill("%@.%@ should link to a %@ record, but the link is invalid.",
                            {path, tag, singularName(record, items[1])});
    }
    if (kind == "BREF" && items.size() >= 3) {
        const auto target = findRecord(record, value, items[1]);
        if (!target)
            return report::fill("%@.%@ should link to a %@ record, but the link is invalid.",
                                {path, tag, singularName(record, items[1])});
        // The link must hold in both directions: the target needs a line with the third item as
        // its tag and this record's ID as its contents.
        if (hasBackLink(*target, items[2], record.grecordID())) return "";
        // Either spouse line would satisfy the check; the sex only decides which one the message
        // names first. Anyone not male, unknown sex included, gets WIFE first.
        const std::string back = items[2] != "HUSBWIFE" ? std::string(items[2])
                                 : isMale(record)       ? "HUSB (or WIFE)"
                                                        : "WIFE (or HUSB)";
        return report::fill(
            "%@.%@ links to a %@ record, but that record does not have the required %@ link back to this "
            "record.",
            {path, tag, singularName(record, items[1]), back});
    }
    if (kind == "MORFORU") {
        // An empty value becomes '\0' and is reported, as the sex line needs a letter.
        const char first = value.empty() ? '\0' : value.front();
        if (std::string_view("MFUmfu").find(first) != std::string_view::npos && first != '\0') return "";
        return report::fill(
            "%@.%@ value is '%@', but it should be a single character 'M', 'F', or 'U' to indicate "
            "individual's gender or unknown gender.",
            {path, tag, value});
    }
    if (kind == "YESONLY") {
        // EVEN may carry any text. Elsewhere a single space passes like an empty value.
        if (tag == "EVEN" || value.empty() || value == "Y" || value == "y" || value == " ") return "";
        return report::fill("%@.%@ value is '%@', but should be 'Y' or empty where 'Y' means the event has occurred.",
                            {path, tag, value});
    }
    if (kind == "DATE") {
        bool valid = false;
        const std::string answer = validateDateString(value, valid);
        // An empty date passes, and it is recognized by the wording of the answer. This text must
        // match the one validateDateString gives, or empty dates would be reported.
        if (valid || answer == "The date is empty.") return "";
        return report::fill("%@.%@ value '%@' is not a valid GEDCOM date: %@", {path, tag, value, answer});
    }
    // An unknown kind passes with only a log entry. An XREF without a type and a BREF with fewer
    // than three items end here too.
    Logger::log("content check of type {} not done", std::string(check));
    return "";
}

}  // namespace kl
