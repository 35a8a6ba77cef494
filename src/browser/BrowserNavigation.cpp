/*
 * Decides what a record browser's navigation commands do, from facts and lists the caller passes
 * in, without touching a window. One table of link commands feeds both the options handed to a
 * picker and the enabling of menu items. Those options in turn steer the choice among linked
 * records: with none a lone record is shown directly, with some a picker opens. Stepping, titles
 * and help topics are worked out separately, and missing input mostly ends in a null, empty or
 * disabled answer.
 */
#include "browser/BrowserNavigation.h"

#include <algorithm>
#include <cctype>

#include "app/HelpTopics.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/AsciiText.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/INDIRecord.h"

namespace kl {

const std::vector<BrowserNavigation::LinkCommand>& BrowserNavigation::linkCommands() {
    using L = RecordLinkLists;
    // Each row holds a pointer to a member of RecordLinkLists, so the same code can read whichever
    // list a command needs. The last row has none, and code that goes through the pointer must
    // test it first.
    static const std::vector<LinkCommand> commands{
        {kFatherTag, &L::fatherOrHusband, "View Father of %@", nullptr},
        {kMotherTag, &L::motherOrWife, "View Mother of %@", nullptr},
        {kFamiliesTag, &L::families, "View Families of %@", nullptr},
        {kSpouseTag, &L::spouses, "View Spouses of %@", nullptr},
        {kChildrenTag, &L::children, "View Children of %@", nullptr},
        {kSiblingsTag, &L::siblings, "View Siblings of %@", nullptr},
        {kSourcesTag, &L::sources, "View Sources for %@", "SOUR"},
        {kPlacesTag, &L::places, "View Places for %@", "_PLC"},
        {kMultimediaTag, &L::multimedia, "Multimedia for %@", "OBJE"},
        {kReferencedByTag, nullptr, "View Records citing %@", "@_REF"},
    };
    return commands;
}

// Answers nullptr for tags outside the table, such as kGoBackTag, so callers must test the result.
const BrowserNavigation::LinkCommand* BrowserNavigation::linkCommand(int tag) {
    for (const auto& command : linkCommands())
        if (command.tag == tag) return &command;
    return nullptr;
}

std::string BrowserNavigation::message(const char* format, const GEDCOMRecord& record) {
    std::string text = format;
    // Only the first "%@" is replaced; a format without one comes back unchanged.
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, record.altViewName());
    return text;
}

std::optional<Dictionary> BrowserNavigation::optionsFor(const LinkCommand& command, const GEDCOMRecord& record) {
    // The family commands have no record type. Their nullopt is what lets selectRecordFromArray
    // take a single relative without a picker.
    if (!command.recordType) return std::nullopt;
    Dictionary options;
    options.set("message", Value(message(command.message, record)));
    options.set("mustSelect", Value("YES"));
    options.set("recordType", Value(command.recordType));
    // Multimedia alone gets texts for the portrait buttons.
    if (command.tag == kMultimediaTag) {
        options.set("newrecord", Value("Set No Portrait"));
        options.set("recordaction", Value("Set As Portrait"));
        options.set("newrecordhelp",
                    Value("Click if none of the attached multimedia are appropriate as a portrait for this record"));
        options.set("recordactionhelp", Value("Set this multimedia object as the portrait for this record"));
    }
    return options;
}

BrowserNavigation::Selection BrowserNavigation::selectRecordFromArray(const std::vector<std::string>& ids,
                                                                      const std::optional<std::string>& message,
                                                                      const std::optional<Dictionary>& options,
                                                                      GEDCOMModel& model) {
    Selection selection;
    Array items;
    for (const auto& id : ids) items.emplace_back(id);
    auto list = GEDCOMModel::getListFromArray(items, true, options ? &*options : nullptr, &model);
    if (!list) {
        const Value* type = options ? options->get("recordType") : nullptr;
        const Value* must = options ? options->get("mustSelect") : nullptr;
        // Without a list the choice fails, unless the options carry both a record type and
        // "mustSelect" equal to "YES". Options made by optionsFor meet both conditions, so a
        // source, place, multimedia or citing command goes on to a picker.
        if (!type || !must || must->toString() != "YES") {
            selection.failure = kRecordNotFound;
            return selection;
        }
        list = RecordsListForPanel::listWithType(type->toString(), &model);
    }
    // Any options at all rule out the direct answer: one linked source still opens the picker,
    // while one father with no options is returned at once.
    if (!options && list->count() == 1) {
        selection.kind = Selection::Direct;
        selection.record = list->recordWithIndex(0);
        return selection;
    }
    selection.kind = Selection::Sheet;
    selection.list = std::move(list);
    // The message argument counts only when there are no options, since options bring their own
    // message.
    if (options) selection.options = *options;
    else if (message) selection.options.set("message", Value(*message));
    return selection;
}

BrowserNavigation::RecordPtr BrowserNavigation::moveRecord(const RecordsList* list, int step, const RecordPtr& from) {
    if (!list || !from) return nullptr;
    auto record = list->stepRecord(step, from);
    // Landing on the starting record again counts as no move, so the caller sees the same nullptr
    // as for a missing record.
    return record == from ? nullptr : record;
}

BrowserNavigation::RecordPtr BrowserNavigation::moveRecordInAlbum(const RecordsList* list, int step,
                                                                  const RecordPtr& shown,
                                                                  const RecordPtr& listSelection) {
    if (!list || list->count() == 0) return nullptr;
    // Three tries in order: the step from the shown record, the list's selected record, the first
    // in the list's order. A fallback is taken as it is, with no step added. If the result is the
    // shown record itself, the answer is nullptr.
    RecordPtr record = list->stepRecord(step, shown);
    if (!record) record = listSelection;
    if (!record) record = list->order().front();
    return record == shown ? nullptr : record;
}

namespace {

bool notEmpty(const BrowserNavigation::Facts& facts, std::vector<std::string> RecordLinkLists::*list) {
    return facts.lists && !(facts.lists->*list).empty();
}

// The name of the partner in a spouse slot of a family.
std::string partnerName(const FAMRecord& family, const char* tag) {
    return family.isUnmarried() ? family.unmarriedName(tag) : family.marriedName(tag);
}

// Looks only at the first ID of the list. An empty string, for missing facts, an empty list or an
// ID that gives no individual, matches neither "F" nor "M", so relationTitle keeps its usual
// title.
std::string firstEntrySex(const BrowserNavigation::Facts& facts, std::vector<std::string> RecordLinkLists::*list) {
    if (!facts.lists || !facts.model || (facts.lists->*list).empty()) return {};
    auto person = std::dynamic_pointer_cast<INDIRecord>(facts.model->recordWithID((facts.lists->*list).front()));
    return person ? person->sex() : std::string();
}

}  // namespace

std::optional<std::string> BrowserNavigation::relationTitle(int tag, const Facts& facts) {
    if (tag != kFatherTag && tag != kMotherTag) return std::nullopt;
    const bool father = tag == kFatherTag;
    // A family names the partner in the slot itself, so the lists are not consulted for its
    // titles.
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(facts.record))
        return partnerName(*family, father ? "HUSB" : "WIFE");
    // The title follows the sex of the person found, not the slot: a first entry of sex "F" in
    // fatherOrHusband makes the father item read "Mother".
    if (father) return firstEntrySex(facts, &RecordLinkLists::fatherOrHusband) == "F" ? "Mother" : "Father";
    return firstEntrySex(facts, &RecordLinkLists::motherOrWife) == "M" ? "Father" : "Mother";
}

// The switch takes the tags that need more than a filled list; the remaining link commands fall
// through to the table. A nullopt means the tag is not handled here, which differs from an answer
// that is disabled.
std::optional<DocumentMenuAnswer> BrowserNavigation::validateMenuTag(int tag, const Facts& facts) {
    DocumentMenuAnswer answer;
    switch (tag) {
    case kFatherTag:
    case kMotherTag:
        answer.enabled = notEmpty(facts, tag == kFatherTag ? &RecordLinkLists::fatherOrHusband
                                                           : &RecordLinkLists::motherOrWife);
        answer.title = relationTitle(tag, facts);
        return answer;
    // Answered from the record because this command has no list in the table.
    case kReferencedByTag: answer.enabled = facts.record && facts.record->hasCrossRefs(); return answer;
    case kGoBackTag: answer.enabled = facts.canGoBack; return answer;
    case kGoForwardTag: answer.enabled = facts.canGoForward; return answer;
    case kPreviousRecordTag:
    case kNextRecordTag:
        // The two tags lie on either side of 3105, so the subtraction gives the step: 3104 gives
        // -1 and 3106 gives +1. Renumbering either tag would change the distance asked for.
        answer.enabled = facts.canStepRecord && facts.canStepRecord(tag - 3105);
        return answer;
    case 3110:
    case kAlbumPreviousTag:
    case kAlbumNextTag:
    case 3114: answer.enabled = facts.displayingAlbum; return answer;
    default: break;
    }
    // Testing the list keeps a null member pointer from reaching notEmpty, which would dereference
    // it.
    if (const LinkCommand* command = linkCommand(tag); command && command->list) {
        answer.enabled = notEmpty(facts, command->list);
        return answer;
    }
    return std::nullopt;
}

std::optional<std::string> BrowserNavigation::contextHelpTopic(const GEDCOMRecord* record, GEDCOMModel* model) {
    if (!record) return std::string(HelpTopics::kRecordWindow);
    const std::string& type = record->recordType();
    if (type == "OBJE") return std::string("Editing/multimedia");
    if (type == "_LOG") return std::string("Editing/research");
    if (type == "_PLC") return std::string("Editing/places");
    if (type == "_BOK") return std::string("Exporting/bookrecords");
    // A type of the file's own (no name in the program's table) has no
    // page: the record window's general page answers for it.
    const auto& names = RecordsIndices::recordTypeSingularName();
    // This test comes before the model is asked, so a type missing from the table gets the general
    // page whatever the model would name it.
    if (names.find(type) == names.end()) return std::string(HelpTopics::kRecordWindow);
    std::string name = model ? model->singularNameForType(type) : std::string();
    // Reached with an empty name also when there is no model, so a known type without its own page
    // above then has no topic.
    if (name.empty()) return std::nullopt;
    name = asciiLower(name);
    return "Editing/" + name;
}

}  // namespace kl
