/*
 * Decides which attach, link and sort commands a record window offers and carries out the linking.
 * validateTag answers for the menu; genericOptions describes a link picker, and
 * attachGenericLinkNow acts on the choice, making a new record when none was chosen. That link
 * then goes through a callback for a place below a cell, through dropRecords, or through
 * finalDropOperation. Links below a cell need placeBelow first, whose Place tells attachBelow and
 * attachOptionalBelow which parent lines to create. Refusals come back as text or codes for the
 * caller to show, and changes are grouped into undo steps of a record's document.
 */
#include "browser/RecordLinking.h"

#include <algorithm>

#include "app/LibraryFolder.h"
#include "browser/RecordEditing.h"
#include "cells/CustomCell.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/FormatText.h"
#include "model/EVENTRecord.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/OBJERecord.h"

namespace kl {

namespace {

// A null list holds nothing, so a window without drop types simply gets its link items disabled.
bool contains(const std::vector<std::string>* list, const std::string& text) {
    return list && std::find(list->begin(), list->end(), text) != list->end();
}

std::string typeName(GEDCOMModel& model, const GEDCOMRecord& record) {
    const std::string name = model.singularNameForType(record.recordType());
    return name.empty() || name == "????" ? record.recordType() : name;
}

// An absent key and an empty text both give an empty string; where the difference matters, as for
// "linkTag" and "Caption", the callers test info.get first.
std::string textOf(const Dictionary& info, std::string_view key) {
    const Value* value = info.get(key);
    return value ? value->toString() : std::string();
}

}  // namespace

// Replaces the first placeholder only: "%@ and %@" filled with "Note" gives "Note and %@". Text
// without a placeholder comes back unchanged.
std::string RecordLinking::fill(std::string text, const std::string& value) {
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// ---- validation

std::optional<DocumentMenuAnswer> RecordLinking::validateTag(int tag, const Facts& facts) {
    GEDCOMRecord* record = facts.record;
    // False when there is no record. The cases below test it before they call a method on record,
    // and that order keeps them from following a null pointer.
    const bool unlocked = record && !record->isLocked();
    const bool individual = record && record->isType("INDI");
    auto* family = dynamic_cast<FAMRecord*>(record);
    const bool citeable = record && !individual && !family && record->isCiteableType();
    const auto answer = [](bool enabled, std::optional<std::string> title = std::nullopt) {
        return DocumentMenuAnswer{enabled, std::move(title)};
    };
    switch (tag) {
    case kAttachHusbandTag:
    case kAttachWifeTag:
    case kAttachChildTag: {
        std::optional<std::string> title;
        bool allowed = false;
        const bool husbandItem = tag == kAttachHusbandTag;
        if (individual) {
            title = tag == kAttachChildTag ? "As Child in New Family"
                    : husbandItem         ? "As Husband in New Family"
                                          : "As Wife in New Family";
            // A person can become husband only with sex "M" and wife only with "F"; one of unknown
            // sex can be attached only as a child.
            const std::string sex = static_cast<INDIRecord*>(record)->sex();
            allowed = tag == kAttachChildTag || sex == (husbandItem ? "M" : "F");
        } else if (family) {
            // A line naming a person the file lacks holds no place: the
            // one attached takes it.
            const bool hasHusband = family->husbandRecord() != nullptr;
            const bool hasWife = family->wifeRecord() != nullptr;
            if (tag == kAttachChildTag) {
                title = "Child...";
                allowed = true;
            } else {
                // One free place enables both partner items. With a husband and no wife, the items
                // read "Male Partner..." and "Wife..."; with both places taken they are disabled
                // and read "Husband..." and "Wife...".
                allowed = !hasHusband || !hasWife;
                if (husbandItem) title = hasHusband && !hasWife ? "Male Partner..." : "Husband...";
                else title = hasWife && !hasHusband ? "Female Partner..." : "Wife...";
            }
        } else if (citeable && tag != kAttachChildTag) {
            // For other citeable records the husband and wife items are reused as links from an
            // individual or a family; the child item stays disabled and untitled.
            title = husbandItem ? "Link From Individual..." : "Link From Family...";
            allowed = true;
        }
        return answer(unlocked && allowed, title);
    }
    case kAssociationTag: return answer(true);
    case kAttachEventTag: return answer(unlocked && (individual || family));
    case kLinkNotesTag: return answer(unlocked && contains(facts.dropTypes, "NOTE"));
    case kLinkSourceTag: return answer(unlocked && contains(facts.dropTypes, "SOUR"));
    case kLinkMultimediaTag:
        // A multimedia record can take a file or address whatever the drop types say; other
        // records need "OBJE" among them. The title is chosen even when the item is disabled.
        return answer(unlocked && (record->isType("OBJE") || contains(facts.dropTypes, "OBJE")),
                      record && record->isType("OBJE") ? "Link to File or Address..." : "Multimedia Object...");
    case kLinkLogTag: return answer(unlocked && contains(facts.dropTypes, "_LOG"));
    case kOptionalDataTag: return answer(unlocked && facts.hasOptionalTags);
    case kQuickCommentTag: return answer(facts.canQuickComment);
    case SortChildren: return answer(unlocked && family && facts.children >= 2);
    case SortSpouseFamilies: return answer(unlocked && individual && record->countChildren("FAMS") >= 2);
    case SortEvents: return answer(unlocked && (individual || family || record->isType("_PLC")));
    case SortMultimediaLinks: return answer(unlocked && (individual || family) && record->countChildren("OBJE") >= 2);
    default: return std::nullopt;
    }
}

// ---- husband, wife and child

std::shared_ptr<FAMRecord> RecordLinking::attachInNewFamily(const std::shared_ptr<INDIRecord>& person, int tag,
                                                            GEDCOMModel& model) {
    if (!person) return nullptr;
    std::shared_ptr<FAMRecord> family;
    const char* name = tag == kAttachChildTag   ? "Attach Child in New Family"
                       : tag == kAttachWifeTag ? "Attach Wife in New Family"
                                               : "Attach Husband in New Family";
    // Creating the family and attaching the person share one group, so a single undo takes back
    // both. The early return leaves only the lambda, so the group is still closed and the caller
    // gets a null family.
    RecordEditing::undoable(*person, name, [&] {
        family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM"));
        if (!family) return;
        if (tag == kAttachChildTag) family->attachChild(person, FAMRecord::PedigreeBirth);
        else family->attachSpouse(person, tag == kAttachWifeTag ? "WIFE" : "HUSB");
    });
    return family;
}

std::optional<std::string> RecordLinking::attachSpouse(GEDCOMModel& model, FAMRecord& family, const std::string& place,
                                                       const PickedPerson& pick) {
    std::optional<std::string> refusal;
    // The step is named after the sex of the picked person, not after the place filled, since a
    // partner may take either place. The refusal is captured by reference because undoable returns
    // nothing.
    RecordEditing::undoable(family, pick.male ? "Attach Husband" : "Attach Wife",
                            [&] { refusal = FamilyPlaces::attachSpouse(model, family, place, pick); });
    return refusal;
}

std::optional<std::string> RecordLinking::attachChild(GEDCOMModel& model, FAMRecord& family, const PickedPerson& pick,
                                                      int pedigree) {
    std::optional<std::string> refusal;
    RecordEditing::undoable(family, "Attach Child",
                            [&] { refusal = FamilyPlaces::attachChild(model, family, pick, pedigree); });
    return refusal;
}

std::shared_ptr<RecordsListForPanel> RecordLinking::individualsOfSex(GEDCOMModel& model, char sex) {
    auto list = RecordsListForPanel::listWithType("INDI", &model);
    const auto all = model.recordsIndex().listForType("INDI");
    if (!all) return list;
    const std::string wanted(1, sex);
    // Keeps the order of the model's own list. Persons whose sex is not exactly the wanted letter
    // are left out, so someone of unknown sex is in neither the "M" nor the "F" list.
    for (const auto& record : all->order())
        if (auto person = std::dynamic_pointer_cast<INDIRecord>(record); person && person->sex() == wanted)
            list->addRecord(person);
    return list;
}

// The text to preselect in a list sorted by surname, such as "Smith, ". The husband goes first,
// and the wife counts only when there is no husband record; a husband with an empty surname still
// decides.
std::string RecordLinking::childTypeSelect(const FAMRecord& family) {
    for (const auto& parent : {family.husbandRecord(), family.wifeRecord()})
        if (parent) return parent->surname() + ", ";
    return std::string();
}

void RecordLinking::attachCiteFrom(GEDCOMRecord& shown, const std::shared_ptr<GEDCOMRecord>& chosen) {
    if (!chosen) return;
    // The link runs the other way here: the chosen record gets the line that points to the shown
    // one, so the undo step belongs to the chosen record's document.
    RecordEditing::undoable(*chosen, "Attach Link from Record", [&] {
        chosen->attachRefedLink(std::static_pointer_cast<GEDCOMRecord>(shown.shared_from_this()), shown.recordType());
    });
}

// ---- links

std::optional<std::string> RecordLinking::attachableLinkRefusal(GEDCOMRecord& shown, const std::string& tag,
                                                                const GEDCOMRecord& record) {
    // Compares addresses, so both arguments must be the model's own objects and not copies.
    if (&shown == &record) return std::string(kLinkToSelf);
    if (shown.hasLink(tag, record.grecordID())) return std::string(kAlreadyLinked);
    return std::nullopt;
}

std::optional<std::string> RecordLinking::finalDropOperation(GEDCOMRecord& shown, const std::string& tag,
                                                             const std::shared_ptr<GEDCOMRecord>& record,
                                                             const std::string& undoFormat, GEDCOMModel& model) {
    // A null record gives the same answer as success, so a caller that needs to know has to test
    // the record first.
    if (!record) return std::nullopt;
    auto family = std::dynamic_pointer_cast<FAMRecord>(record);
    auto person = std::dynamic_pointer_cast<INDIRecord>(shown.shared_from_this());
    // A family linked to a person by FAMC is handled by the family, which enters the child itself
    // and may refuse. This path uses its own undo name and ignores undoFormat.
    if (family && tag == "FAMC" && person) {
        std::optional<std::string> refusal;
        RecordEditing::undoable(shown, "Attach as Child",
                                [&] { refusal = family->attachChild(person, FAMRecord::PedigreeBirth); });
        return refusal;
    }
    // Kept in a local because undoable reads the characters after the change has run.
    const std::string name = fill(undoFormat, typeName(model, *record));
    RecordEditing::undoable(shown, name.c_str(), [&] {
        shown.attachLink(*record, tag);
        if (GEDCOMModel::shouldHaveXRef(tag)) record->attachCrossRef(shown);
    });
    return std::nullopt;
}

std::optional<Dictionary> RecordLinking::genericOptions(int tag, const Dictionary& lastAttached) {
    struct Row {
        int tag;
        const char* message;
        const char* newRecord;
        const char* help;
        const char* recordTag;
        int target;
        int helpTag;
    };
    static const Row rows[] = {
        {kLinkNotesTag, "Link to existing or new notes", "New Notes",
         "Create new notes record. If text was typed into the find field, it will be entered into the new notes.", "NOTE",
         4, 7512},
        {kLinkSourceTag, "Link to existing or new source", "New Source",
         "Create new source record. If text was typed into the find field, it will be used for the source title.", "SOUR",
         4, 7514},
        {kLinkMultimediaTag, "Link to existing or new multimedia object", "New Multimedia Object", nullptr, "OBJE", 5,
         7515},
        {kLinkLogTag, "Link to existing or new research log", "New Research Log",
         "Create new research log. If text was typed into the find field, it will be used for the log title.", "_LOG", 4,
         7516},
    };
    for (const Row& row : rows) {
        if (row.tag != tag) continue;
        Dictionary options;
        options.set("message", Value(row.message));
        options.set("newrecord", Value(row.newRecord));
        // The multimedia row has no help text, and then the key is left out rather than set empty.
        if (row.help) options.set("newrecordhelp", Value(row.help));
        options.set("recordTag", Value(row.recordTag));
        options.set("recordType", Value(row.recordTag));
        options.set("target", Value(row.target));
        options.set("helpTag", Value(row.helpTag));
        options.set("mustSelect", Value("YES"));
        const Value* last = lastAttached.get(row.recordTag);
        // Set even when nothing was attached before, because attachGenericLinkNow remembers the
        // new record only if this key is present. Both sides key the remembered record by its
        // type.
        options.set("lastAttached", last ? *last : Value(""));
        return options;
    }
    return std::nullopt;
}

RecordLinking::LinkOutcome RecordLinking::attachGenericLinkNow(GEDCOMRecord& shown,
                                                               const std::shared_ptr<GEDCOMRecord>& chosen,
                                                               const Dictionary& info, GEDCOMModel& model,
                                                               const std::vector<std::string>& dropTypes,
                                                               Dictionary& lastAttached, const LinkBelowCell& belowCell) {
    LinkOutcome outcome;
    const Value* target = info.get("target");
    // A missing target counts as 6. For a new record the value is kept, so 4 stays 4; for a chosen
    // existing record anything from 3 up becomes 6.
    outcome.target = target ? static_cast<int>(target->toInteger(6)) : 6;
    const std::string recordTag = textOf(info, "recordTag");
    const std::string linkTag = info.get("linkTag") ? textOf(info, "linkTag") : recordTag;
    const std::string backTag = textOf(info, "backTag");
    std::shared_ptr<GEDCOMRecord> record = chosen;
    if (record) {
        // Only a link whose tag differs from the record's type is checked here; when the two are
        // equal, the drop below gives its own refusal.
        if (linkTag != recordTag) {
            if ((outcome.refusal = attachableLinkRefusal(shown, linkTag, *record))) return outcome;
        }
        // Opening elsewhere is for records made just now.
        if (outcome.target >= 3) outcome.target = 6;
    } else {
        std::string type = textOf(info, "RecordType");
        if (type.empty()) type = recordTag;
        bool flag = true;
        // The flag is true except for an ALIA link from an individual whose sex is not "M".
        if (linkTag == "ALIA" && shown.isType("INDI")) flag = static_cast<INDIRecord&>(shown).sex() == "M";
        record = model.createNewRecordOfType(type, Value(flag));
        if (!record) {
            outcome.beep = true;
            return outcome;
        }
        outcome.isNew = true;
        if (const std::string find = textOf(info, "FindText"); !find.empty()) record->insertNewUserText(find);
    }
    // Three ways to make the link, in this order: the callback places it below a cell; equal tags
    // go through dropRecords as a drop of one record; a different link tag goes through
    // finalDropOperation. Each returns early on failure, so outcome.record is set only when the
    // link was made.
    if (belowCell) {
        if (!belowCell(linkTag, record)) {
            outcome.beep = true;
            return outcome;
        }
    } else if (linkTag == recordTag) {
        const DropOutcome dropped = dropRecords(shown, {record->grecordID()}, dropTypes, false, model, kAttachedFormat);
        outcome.dropFailure = dropped.failure;
        if (dropped.attached == 0) {
            // Beeps only when the shown record has no handler for the type. A type missing from
            // dropTypes ends quietly, and a refusal is reported through dropFailure.
            outcome.beep = dropped.beeps > 0;
            return outcome;
        }
    } else if ((outcome.refusal = finalDropOperation(shown, linkTag, record, kAttachedFormat, model))) {
        // Assigns and tests at once: the text is stored for the caller, and any text ends the
        // attempt.
        return outcome;
    }
    if (!backTag.empty() && !shown.isType("_BOK")) record->attachLink(shown, backTag);
    if (info.get("lastAttached")) lastAttached.set(record->recordType(), Value(record));
    outcome.record = record;
    return outcome;
}

// ---- links and optional data below a cell

RecordLinking::Place RecordLinking::placeBelow(GEDCOMRecord& shown, const std::vector<CustomCell*>& dataCells, int level,
                                               const CellPane* pane) {
    const CustomCell::Location found = CustomCell::locateAfterStructure(dataCells, nullptr, level, pane);
    Place place{found.parent, found.missingTags};
    // The level at which the topmost missing line would sit. For level 3 with two missing tags it
    // is 1, so that line belongs directly under the record. At any other level without a parent
    // the place stays empty, and the attach methods then do nothing.
    const int top = level - static_cast<int>(place.missingTags.size());
    if (!place.parent && top == 1) place.parent = shown.shared_from_this();
    return place;
}

RecordLinking::HigherDrop RecordLinking::checkHigherLevelDrop(const std::string& tag, const GEDCOMRecord& record,
                                                              const GEDCOMObject& parent) {
    const std::string made = belowCellTag(tag);
    // A single FAMC line blocks the drop, whichever family it names; for the other tags only a
    // line with both the same tag and the same record id counts as a duplicate.
    if (made == "FAMC") return parent.firstChildWithTag("FAMC") ? HigherDrop::FamilyLinked : HigherDrop::Go;
    for (const auto& child : parent.structures())
        if (child->gtag() == made && child->contents() == record.grecordID())
            return made == "SOUR" ? HigherDrop::SourceCited : HigherDrop::AlreadyLinked;
    return HigherDrop::Go;
}

// A family is linked by a FAMC line instead of its own type; checkHigherLevelDrop and attachBelow
// both ask here, so the test and the line made agree.
std::string RecordLinking::belowCellTag(const std::string& tag) { return tag == "FAM" ? "FAMC" : tag; }

namespace {

// The structure of `tag` at `level` wrapped in the place's missing parents
// (empty contents); answers the top and sets `leaf` to the structure.
StructureRef chainFor(GEDCOMRecord& shown, const RecordLinking::Place& place, int level, const std::string& tag,
                      const std::string& contents, StructureRef& leaf) {
    // missingTags runs from the leaf upwards: index 0 is its direct parent and the last index is
    // the top. For level 4 and the tags {"B", "A"}, "A" is made at level 2, "B" at 3 and the leaf
    // at 4. With no tags missing, the leaf is also the top.
    const int n = static_cast<int>(place.missingTags.size());
    leaf = GEDCOMStructure::make(&shown, level, tag, contents);
    if (n == 0) return leaf;
    StructureRef top = GEDCOMStructure::make(&shown, level - n, place.missingTags[n - 1], "");
    StructureRef below = top;
    for (int k = n - 2; k >= 0; --k) below = below->addLevel(level - k - 1, place.missingTags[k], "");
    below->addStructureAtLevel(leaf);
    return top;
}

void addAtEnd(GEDCOMRecord& shown, const RecordLinking::Place& place, const StructureRef& top) {
    // The parent must not be null, which both callers check. A parent without children gives a
    // null "after", as there is no last child to follow.
    const auto& children = place.parent->structures();
    const GEDCOMObject* after = children.empty() ? nullptr : children.back().get();
    shown.addStructure(top, place.parent.get(), after, true);
    shown.setChangeDate();
}

}  // namespace

void RecordLinking::attachBelow(GEDCOMRecord& shown, const std::string& tag, const std::shared_ptr<GEDCOMRecord>& record,
                                const std::optional<std::string>& undoFormat, const Place& place, int level,
                                GEDCOMModel& model) {
    if (!record || !place.parent) return;
    const std::string made = belowCellTag(tag);
    const std::string name = undoFormat ? fill(*undoFormat, typeName(model, *record)) : std::string();
    // Without a format the step gets a null name rather than an empty one, since undoable skips
    // setActionName only for null.
    RecordEditing::undoable(shown, undoFormat ? name.c_str() : nullptr, [&] {
        StructureRef leaf;
        addAtEnd(shown, place, chainFor(shown, place, level, made, record->grecordID(), leaf));
        // Asks about the tag actually written, so a dropped family is judged as FAMC and not as
        // FAM.
        if (GEDCOMModel::shouldHaveXRef(made)) record->attachCrossRef(shown);
    });
}

void RecordLinking::attachOptionalBelow(GEDCOMRecord& shown, const GEDCOMRecord& entry, const Place& place, int level,
                                        const char* undoName) {
    // The entry's last line is the template. Its tag, contents and direct children are copied, so
    // the entry itself is not moved into the record.
    const auto line = entry.lastStructure();
    if (!line || !place.parent) return;
    RecordEditing::undoable(shown, undoName, [&] {
        StructureRef leaf;
        StructureRef top = chainFor(shown, place, level, line->gtag(), std::string(line->contents()), leaf);
        // The children go on the leaf, not on top, which may be a wrapper line. The chain is
        // completed before addAtEnd, so it enters the record in one insertion.
        for (const auto& child : line->structures()) leaf->addLevel(level + 1, child->gtag(), std::string(child->contents()));
        addAtEnd(shown, place, top);
    });
}

// ---- record drops

int RecordLinking::dragOperation(const std::vector<std::string>& ids, bool linkOnly,
                                 const std::vector<std::string>& dropTypes, GEDCOMModel& model) {
    // Answers 0 for no drop, 1 for an ordinary one and 2 for a link-only one. A link-only drag
    // must hold exactly one record whose type is listed with the suffix, such as "NOTECtrl".
    if (linkOnly) {
        if (ids.size() != 1) return 0;
        const auto record = model.recordWithID(ids.front());
        return record && contains(&dropTypes, record->recordType() + "Ctrl") ? 2 : 0;
    }
    // One acceptable record is enough to take a mixed drag; dropRecords later skips the types that
    // are not listed.
    for (const auto& id : ids)
        if (const auto record = model.recordWithID(id); record && contains(&dropTypes, record->recordType())) return 1;
    return 0;
}

std::string RecordLinking::dropRefusal(const std::vector<std::string>& ids, bool linkOnly,
                                       const std::vector<std::string>& dropTypes, GEDCOMModel& model) {
    // Meant for a drag that dragOperation has answered with 0. No record found was acceptable
    // then, so an empty list of kinds can only mean that none of the ids were found.
    if (linkOnly && ids.size() != 1) return "Only one record at a time can be linked with the Control key held.";
    std::vector<std::string> kinds;
    for (const auto& id : ids)
        if (const auto record = model.recordWithID(id)) {
            if (contains(&dropTypes, record->recordType() + (linkOnly ? "Ctrl" : ""))) continue;
            const std::string kind = model.singularNameForType(record->recordType());
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
        }
    if (kinds.empty()) return "The dragged records are no longer in this database.";
    std::string named;
    // Joins the kinds as in a sentence: one gives "Note", two give "Note or Source", three give
    // "Note, Source or Family".
    for (std::size_t i = 0; i < kinds.size(); ++i)
        named += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + kinds[i];
    return formatText(linkOnly ? "This window does not take records of the kind %@ with the Control key held."
                               : "This window does not take records of the kind %@.",
                      {named});
}

RecordLinking::DropOutcome RecordLinking::dropRecords(GEDCOMRecord& shown, const std::vector<std::string>& ids,
                                                      const std::vector<std::string>& dropTypes, bool control,
                                                      GEDCOMModel& model, const std::string& undoFormat) {
    DropOutcome outcome;
    if (ids.empty()) return outcome;
    std::shared_ptr<GEDCOMRecord> last;
    UndoManager* undo = shown.undoManager();
    // One group spans all the records, so a single undo takes back the whole drop. The loop leaves
    // by break and never by return, because the group has to be closed below.
    if (undo) undo->beginUndoGrouping();
    for (const auto& id : ids) {
        auto record = model.recordWithID(id);
        if (!record) continue;
        last = record;
        if (!contains(&dropTypes, record->recordType())) continue;
        // A listed type for which the shown record has no drop method is counted as a beep, and
        // the loop goes on with the next record.
        if (!shown.respondsToDrop(GEDCOMRecord::dropOperationName(record->recordType(), control))) {
            ++outcome.beeps;
            continue;
        }
        // No answer means attached. "Skip" passes over this record without counting it, and any
        // other text is a failure that ends the loop; records attached before it stay attached.
        const auto answer = shown.drop(record, control);
        if (!answer) {
            ++outcome.attached;
        } else if (*answer != "Skip") {
            outcome.failure = *answer;
            break;
        }
    }
    if (undo) {
        // A drop that attached nothing, or that ended in a failure, closes its group without a
        // name.
        if (outcome.attached > 0 && !outcome.failure && last) undo->setActionName(fill(undoFormat, typeName(model, *last)));
        undo->endUndoGrouping();
    }
    return outcome;
}

int RecordLinking::dropMultimediaItems(GEDCOMRecord& shown, const std::vector<Dictionary>& items, GEDCOMModel& model,
                                       std::vector<std::string>& outside, std::optional<std::string>* refusal) {
    // A record that takes no multimedia link gets no multimedia record
    // either: one made for it would stay behind, linked to nothing.
    if (!shown.respondsToDrop(GEDCOMRecord::dropOperationName("OBJE"))) return 0;
    int linked = 0;
    UndoManager* undo = shown.undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const Dictionary& item : items) {
        const std::string path = textOf(item, "ImagePath");
        if (path.empty()) continue;
        std::optional<std::string> caption;
        if (item.get("Caption")) caption = textOf(item, "Caption");
        const Value* web = item.get("isWebURL");
        // Marks the length before the call: growth beyond it is taken as the sign that a new
        // record was made. If it goes from 2 to 3 and the drop is refused, the list is cut back to
        // 2 and the record deleted.
        const std::size_t added = outside.size();
        const auto object = web && web->toBool(false) ? model.addMultimediaURL(path, caption, outside)
                                                      : model.addMultimediaRecord(path, caption, outside);
        if (!object) continue;
        if (const auto refused = shown.drop(object)) {
            // Keeps only the first refusal, as later ones would replace the text; the loop still
            // tries the remaining items.
            if (refusal && !*refusal) *refusal = *refused;
            // Refused: a record made for this drop goes again; one found
            // already in the file stays as it was.
            if (outside.size() > added) {
                outside.resize(added);
                model.deleteRecord(object);
            }
            continue;
        }
        ++linked;
        // Done only after the drop was accepted, so a record found already in the file is not
        // altered by a refused one.
        object->addImageProperties(item);
    }
    if (undo) {
        if (linked > 0) undo->setActionName("Drop Multimedia Files or URLs");
        undo->endUndoGrouping();
    }
    return linked;
}

// ---- events and optional data

std::shared_ptr<RecordsListForPanel> RecordLinking::eventList(const std::vector<EventDefinition>& events,
                                                              GEDCOMModel& model) {
    auto list = RecordsListForPanel::listWithType("@EVT", &model);
    int number = 0;
    for (const auto& event : events) {
        if (event.tag.empty()) continue;
        // The number rises only for events with a tag, so the ids run without gaps: "@EV1@",
        // "@EV2@" and so on.
        auto entry = std::make_shared<EVENTRecord>("@EV" + std::to_string(++number) + "@", "@EVT");
        entry->addLevel(1, "_TAG", event.tag);
        entry->addLevel(1, "_NAM", event.name.empty() ? event.tag : event.name);
        // Has to be the last line added: entryTag and attachLastStructure take the entry's last
        // structure as the one to attach, not the _TAG or _NAM lines.
        entry->addLevel(1, event.tag, "");
        list->addRecord(entry);
    }
    return list;
}

std::shared_ptr<RecordsListForPanel> RecordLinking::optionalList(const std::vector<std::shared_ptr<EVENTRecord>>& entries,
                                                                 GEDCOMModel& model) {
    auto list = RecordsListForPanel::listWithType("@OPT", &model);
    // Entries go in as they are, so each must already end with the line to attach, which
    // attachOptionalBelow reads as its last structure.
    for (const auto& entry : entries) list->addRecord(entry);
    return list;
}

std::string RecordLinking::entryTag(const GEDCOMRecord& entry) {
    const auto line = entry.lastStructure();
    return line ? line->gtag() : std::string();
}

// An entry without lines returns before undoable, so no empty undo step is left behind. The record
// gets a copy, and the entry keeps its own line.
void RecordLinking::attachLastStructure(GEDCOMRecord& shown, const GEDCOMRecord& entry, const char* undoName) {
    const auto line = entry.lastStructure();
    if (!line) return;
    RecordEditing::undoable(shown, undoName, [&] { shown.attachCopyOfStructure(*line); });
}

// ---- associations

std::optional<std::pair<std::string, std::string>> RecordLinking::attachAssociation(
    GEDCOMRecord& shown, const std::shared_ptr<GEDCOMRecord>& chosen, bool linkBack) {
    // The answer is a title and a message for a refusal. Null means either that the association
    // was made or that nothing was chosen.
    if (!chosen) return std::nullopt;
    if (shown.hasLink("ASSO", chosen->grecordID()))
        return std::pair<std::string, std::string>{kAssoFailed, kAlreadyAssociated};
    if (chosen.get() == &shown) return std::pair<std::string, std::string>{kAttachFailed, kAssoSelf};
    // One undo step, left unnamed as the Edit menu has always shown it.
    RecordEditing::undoable(shown, nullptr, [&] {
        // Both directions lie in one group opened on the shown record, so undoing the step removes
        // the link and its counterpart together.
        if (linkBack) chosen->attachLink(shown, "ASSO");
        shown.attachLink(*chosen, "ASSO");
    });
    return std::nullopt;
}

}  // namespace kl
