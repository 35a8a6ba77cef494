/*
 * Builds the extra menu items for a chart box and carries out the one chosen. BoxRecords::of turns
 * a tree node into the set of records that the later calls work on, and menuItems offers tags
 * according to the box's kind. A tag then goes either to perform, which changes the links at once,
 * or to selection, whose picker answer comes back through finishSelection with the same tag and
 * box. newFamilyWithNewSpouses takes a sheet's settings instead. Nothing is kept between calls,
 * and changes run inside an UndoStep.
 */
#include "charts/ChartBoxCommands.h"

#include "charts/AncestorItem.h"
#include "charts/DescendantItem.h"
#include "document/DocumentCommands.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/FamilyPlaces.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {

using RecordPtr = std::shared_ptr<GEDCOMRecord>;

// The kind is decided in order: an ancestor node, then a node with a spouse record, then a plain
// person. The result holds shared pointers, so the records outlive the node they were read from.
BoxRecords BoxRecords::of(const TreeItem& item) {
    BoxRecords box;
    box.individual = item.individual();
    // Null when the node has no individual or when that record is not a person, as in a family box
    // that holds its family here. Commands that need a person test this field, not individual.
    box.person = std::dynamic_pointer_cast<INDIRecord>(box.individual);
    if (item.isAncestor()) {
        box.kind = Kind::Ancestor;
    } else if (item.spouseRecord()) {
        box.kind = Kind::Family;
        box.family = std::dynamic_pointer_cast<FAMRecord>(item.itemRecord());
    } else {
        box.kind = Kind::Person;
        if (const TreeItem* parent = item.parentCell()) {
            // The flag and the record are separate: the flag puts "Detach from Parents" in the
            // menu, while perform casts the record to a family and answers false when that fails.
            box.hasParentNode = true;
            box.parentNodeRecord = parent->itemRecord();
        }
    }
    return box;
}

namespace {

// Pedigree code of a child attached as born to the family.
constexpr int kBirth = FAMRecord::PedigreeBirth;

// Scope guard for one undo group: the constructor opens it and the destructor closes it, so an
// early return from a command closes it too. Copying is deleted because a copy would close the
// same group a second time. When the model has no undo manager, both ends do nothing.
class UndoStep {
public:
    explicit UndoStep(GEDCOMModel& model, const char* name = nullptr) : undo_(model.undoManager()), name_(name) {
        if (undo_) undo_->beginUndoGrouping();
    }
    ~UndoStep() {
        if (!undo_) return;
        if (name_) undo_->setActionName(name_);
        undo_->endUndoGrouping();
    }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    UndoManager* undo_;
    // A bare pointer, not a copy: the text must live until the destructor has used it, as a
    // literal or a static constant does.
    const char* name_;
};

// Any sex other than F counts as not a woman, so code that picks between two places with this puts
// a person of unknown sex in the husband's.
bool isWoman(const INDIRecord& person) { return person.sexChar() == u'F'; }

// Builds the items that change links, from the records as they stand when the menu is made. A box
// that lacks the record its kind needs gets an empty group, which menuItems leaves out together
// with its separator.
std::vector<BoxMenuItem> commandGroup(const BoxRecords& box) {
    using T = ChartBoxCommands;
    std::vector<BoxMenuItem> items;
    switch (box.kind) {
    case BoxRecords::Kind::Ancestor: {
        if (!box.person) break;
        const auto parents = box.person->parentsFAM();
        if (!parents) {
            items = {{"Attach an Existing Family", T::AttachExistingFamily},
                     {"Make New Family with Father", T::NewFamilyWithFather},
                     {"Make New Family with Mother", T::NewFamilyWithMother},
                     {"Make New Family with New Spouses", T::NewFamilyWithNewSpouses}};
        } else if (parents->husbandRecord() && parents->wifeRecord()) {
            // Both places are filled, so one parent can be taken out with detachSpouse while the
            // person stays a child of the other.
            items = {{"Detach Father", T::DetachFather},
                     {"Detach Mother", T::DetachMother},
                     {"Detach Both Parents", T::DetachFromParentsFamily}};
        } else if (parents->husbandRecord()) {
            // With one parent, detaching it means leaving that family.
            items = {{"Detach Father", T::DetachFromParentsFamily}, {"Attach Mother", T::AttachMother}};
        } else {
            items = {{"Attach Father", T::AttachFather}, {"Detach Mother", T::DetachFromParentsFamily}};
        }
        break;
    }
    case BoxRecords::Kind::Person: {
        if (!box.person) break;
        const char16_t sex = box.person->sexChar();
        // A sex other than F or M leaves both new-family items out, since their labels and places
        // need one of the two.
        if (sex == u'F')
            items = {{"Make New Family with Known Husband", T::NewFamilyWithKnownSpouse},
                     {"Make New Family with Unknown Husband", T::NewFamilyWithUnknownSpouse}};
        else if (sex == u'M')
            items = {{"Make New Family with Known Wife", T::NewFamilyWithKnownSpouse},
                     {"Make New Family with Unknown Wife", T::NewFamilyWithUnknownSpouse}};
        if (box.hasParentNode) items.push_back({"Detach from Parents", T::DetachFromParents});
        // Counts the families in which the person is a spouse, to choose between the singular and
        // plural hint. The detach commands themselves are found on the family boxes.
        const std::size_t families = box.person->spouseFamsRecs().size();
        if (families >= 2)
            items.push_back({"Click on Spouses for Detach Options", -1});
        else if (families == 1)
            items.push_back({"Click on Spouse for Detach Options", -1});
        break;
    }
    case BoxRecords::Kind::Family: {
        if (!box.family) break;
        const bool children = !box.family->children().empty();
        items.push_back({"Attach Child", T::AttachChild});
        if (children) items.push_back({"Detach Child", T::DetachChild});
        // The two detach items differ in who leaves the family. DetachShownSpouse takes this
        // person out, and the children stay with the other spouse. DetachTreePerson takes the
        // other spouse out, so this person keeps the family and its children.
        if (box.person) {
            const std::string who = isWoman(*box.person) ? "Wife" : "Husband";
            items.push_back({children ? "Detach this " + who + " but Keep the Children"
                                      : "Detach this " + who + " but keep Marriage Info",
                             T::DetachShownSpouse});
            items.push_back({children ? "Detach this " + who + " and the Children"
                                      : "Detach this " + who + " and Marriage Info",
                             T::DetachTreePerson});
        } else {
            // No spouse is shown, so the filled place decides the label: a husband on record means
            // that the wife is missing.
            items.push_back({box.family->husbandRecord() ? "Attach Wife" : "Attach Husband", T::AttachMissingSpouse});
            items.push_back({children ? "Detach this Family and the Children" : "Detach this Family", T::DetachTreePerson});
        }
        break;
    }
    }
    return items;
}

// The parents' item depends on a FAMC line in the person's record, whereas commandGroup asks
// parentsFAM for the family itself.
std::vector<BoxMenuItem> openGroup(const BoxRecords& box) {
    using T = ChartBoxCommands;
    std::vector<BoxMenuItem> items;
    if (box.person) items.push_back({"Open Individual Record", T::OpenIndividual});
    if (box.kind == BoxRecords::Kind::Family)
        items.push_back({"Open Family Record", T::OpenFamily});
    else if (box.kind == BoxRecords::Kind::Ancestor && box.person && box.person->firstChildWithTag("FAMC"))
        items.push_back({"Open Parent's Family Record", T::OpenParentsFamily});
    if (box.person) items.push_back({"View Relationship...", T::ViewRelationship});
    return items;
}

std::shared_ptr<RecordsList> sortedList(GEDCOMModel& model, const std::string& type) {
    return model.recordsIndex().listForType(type);
}

// Copies the order, so a later re-sort of the list does not move the candidates under an open
// picker. A missing list gives no candidates.
std::vector<RecordPtr> recordsOf(const std::shared_ptr<RecordsList>& list) {
    return list ? std::vector<RecordPtr>(list->order().begin(), list->order().end()) : std::vector<RecordPtr>();
}

std::vector<RecordPtr> singleSex(GEDCOMModel& model, char16_t sex) {
    const auto people = sortedList(model, "INDI");
    return people ? people->singleSexINDIs(sex) : std::vector<RecordPtr>();
}

// The options every individual and family selection carries, with the
// list's sort when it has one.
Dictionary selectionOptions(GEDCOMModel& model, const std::string& type, const std::string& message, int helpTag) {
    Dictionary options{{"message", Value(message)}, {"mustSelect", Value("YES")}, {"recordType", Value(type)}};
    // Without a list for this type the sort options are left out and the others are still filled
    // in. The sort order is passed whenever there is a list, the sort keys just when it has some.
    if (const auto list = sortedList(model, type)) {
        options.set("sortOrder", Value(list->sortOrder()));
        if (!list->howSorted().empty()) {
            Array sort;
            for (const std::string& key : list->howSorted()) sort.push_back(Value(key));
            options.set("howSorted", Value(std::move(sort)));
        }
    }
    // Zero means no help topic: the key is then absent, not set to zero.
    if (helpTag) options.set("helpTag", Value(helpTag));
    return options;
}

// The title is more than a label: the picker's answer carries it under the same key, and
// newIsWoman compares it to learn which sex was asked for.
void offerNew(Dictionary& options, const char* title, const char* help) {
    options.set("newrecord", Value(title));
    options.set("newrecordhelp", Value(help));
}

std::string textOf(const Dictionary& info, const char* key) {
    const Value* value = info.get(key);
    return value ? value->toString() : std::string();
}

// The chosen person, or a new one when a new-record button answered.
std::shared_ptr<INDIRecord> chosenOrNew(GEDCOMModel& model, const RecordPtr& chosen, const Dictionary& info,
                                        bool woman) {
    // A chosen record that is not a person becomes null here, and no new person is made in its
    // place, so callers must stop on null.
    if (chosen) return std::dynamic_pointer_cast<INDIRecord>(chosen);
    return FamilyPlaces::newIndividual(model, !woman, textOf(info, "FindText"));
}

// Must match the title given to offerNew letter for letter. Any other text, or none, counts as a
// man, so renaming the button in one place alone would send mothers and wives to the husband's
// place.
bool newIsWoman(const Dictionary& info) { return textOf(info, "newrecord") == "New Female"; }

// What the picker answered, for a family's place: the chosen person, or a
// new one named from the find field.
PickedPerson pickOf(const RecordPtr& chosen, const Dictionary& info, bool woman) {
    // Unlike chosenOrNew, this creates no record itself: it hands FamilyPlaces the choice, the sex
    // and the typed name together.
    return {std::dynamic_pointer_cast<INDIRecord>(chosen), !woman, textOf(info, "FindText")};
}

// The pedigree pop-up's choice; birth for anything else.
int pedigreeOf(const Dictionary& info) {
    const Value* chosen = info.get("pedigree");
    // A missing answer reads as 0, and a code outside the range from PedigreeBirth to
    // PedigreeSealing falls back to birth, so a stray number does not reach the family record.
    const auto code = chosen ? chosen->toInteger(0) : 0;
    return code >= FAMRecord::PedigreeBirth && code <= FAMRecord::PedigreeSealing ? static_cast<int>(code)
                                                                                   : FAMRecord::PedigreeBirth;
}

// The picker starts on none of these: they hold the place asked for, or
// another place in the family, already.
template <class Records>
void notPreselected(Dictionary& options, const Records& records) {
    Array list;
    for (const auto& record : records)
        if (record) list.push_back(Value(std::static_pointer_cast<Object>(record)));
    options.set("notPreselected", Value(std::move(list)));
}

}  // namespace

// For an ancestor box whose person has neither a parents' family nor a FAMC line, this gives two
// open items, a separator, four command items and a separator: eight entries.
std::vector<BoxMenuItem> ChartBoxCommands::menuItems(const BoxRecords& box) {
    std::vector<BoxMenuItem> items;
    for (auto group : {openGroup(box), commandGroup(box)}) {
        if (group.empty()) continue;
        items.insert(items.end(), group.begin(), group.end());
        items.push_back({"", -1});
    }
    return items;
}

// The cases check the box's records before they open an UndoStep, so a command whose records are
// missing answers false without starting an undo group. The box dates from the opening of the
// menu, but parents and spouses are read from the records again here.
bool ChartBoxCommands::perform(int tag, const BoxRecords& box, GEDCOMModel& model) {
    switch (tag) {
    case DetachMother:
    case DetachFather:
    case DetachFromParentsFamily: {
        const auto parents = box.person ? box.person->parentsFAM() : nullptr;
        if (!parents) return false;
        UndoStep step(model);
        // Detaching the child removes the person's own link and leaves the parents together. The
        // other two tags remove one parent and keep the person in the family.
        if (tag == DetachFromParentsFamily)
            parents->detachChild(box.person);
        else
            parents->detachSpouse(tag == DetachMother ? "WIFE" : "HUSB");
        return true;
    }
    case DetachTreePerson: {
        if (!box.family) return false;
        const auto husband = box.family->husbandRecord();
        UndoStep step(model);
        // Takes out the spouse who is not shown in the box. If the box shows the wife, the husband
        // differs from box.person and HUSB goes; if it shows the husband, WIFE goes. With no
        // person shown, box.person is null, so a husband on record is the one removed, otherwise
        // the wife.
        box.family->detachSpouse(husband && husband != box.person ? "HUSB" : "WIFE");
        return true;
    }
    case DetachShownSpouse: {
        if (!box.family || !box.person) return false;
        UndoStep step(model);
        // Compares records, not sex, so the place emptied is the one this person holds.
        box.family->detachSpouse(box.family->husbandRecord() == box.person ? "HUSB" : "WIFE");
        return true;
    }
    case DetachFromParents: {
        // Uses the family of the node above in the tree, not parentsFAM, so the link removed is
        // the one the chart shows.
        auto family = std::dynamic_pointer_cast<FAMRecord>(box.parentNodeRecord);
        if (!family || !box.person) return false;
        UndoStep step(model);
        family->detachChild(box.person);
        return true;
    }
    case NewFamilyWithUnknownSpouse: {
        if (!box.person) return false;
        UndoStep step(model);
        auto family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM"));
        if (!family) return false;
        // The person takes one place and the other stays empty, which AttachMissingSpouse can fill
        // later.
        family->attachSpouse(box.person, isWoman(*box.person) ? "WIFE" : "HUSB");
        return true;
    }
    default: return false;
    }
}

// Prepares the question and changes no record. The same tag and box must go on to finishSelection,
// since the answer alone does not say which command asked. A box that lacks the record its tag
// needs also gives nullopt.
std::optional<BoxSelection> ChartBoxCommands::selection(int tag, const BoxRecords& box, GEDCOMModel& model) {
    BoxSelection ask;
    switch (tag) {
    case NewFamilyWithMother:
    case AttachMother:
    case NewFamilyWithFather:
    case AttachFather: {
        if (!box.person) return std::nullopt;
        const bool mother = tag == NewFamilyWithMother || tag == AttachMother;
        ask.candidates = singleSex(model, mother ? u'F' : u'M');
        // When nobody of the wanted sex is on file, the picker offers everyone instead of an empty
        // list. The spouse pickers below have no such fallback.
        if (ask.candidates.empty()) ask.candidates = recordsOf(sortedList(model, "INDI"));
        ask.options = selectionOptions(model, "INDI",
                                       mother ? "Select female to attach as a mother" : "Select male to attach as a father",
                                       7510);
        // This is a copy of the members, so adding the person to it leaves the family untouched.
        // The person is added because nobody can be their own parent.
        auto taken = box.person->parentsFAM() ? box.person->parentsFAM()->members()
                                              : std::vector<std::shared_ptr<INDIRecord>>();
        taken.push_back(box.person);
        notPreselected(ask.options, taken);
        if (mother)
            offerNew(ask.options, "New Female",
                     "Create new individual record for the mother. If text was typed into the find field, it will be "
                     "used for the mother's name.");
        else
            offerNew(ask.options, "New Male",
                     "Create new individual record for the father. If text was typed into the find field, it will be "
                     "used for the father's name.");
        return ask;
    }
    case AttachExistingFamily:
        if (!box.person) return std::nullopt;
        ask.candidates = recordsOf(sortedList(model, "FAM"));
        ask.options = selectionOptions(model, "FAM", "Select family to attach as a child", 7510);
        // The person's own marriages are listed here because joining one as a child would make
        // them spouse and child in the same family.
        notPreselected(ask.options, box.person->spouseFamsRecs());
        return ask;
    case AttachMissingSpouse: {
        if (!box.family) return std::nullopt;
        // The wife's place alone decides: with a wife on record the picker lists men and offers
        // New Male, without one it lists women and offers New Female. finishSelection reads the
        // place back from that title.
        const bool hasWife = box.family->wifeRecord() != nullptr;
        ask.candidates = singleSex(model, hasWife ? u'M' : u'F');
        ask.options = selectionOptions(model, "INDI", "Select spouse to attach to family", 7510);
        notPreselected(ask.options, box.family->members());
        offerNew(ask.options, hasWife ? "New Male" : "New Female",
                 "Create new individual record for the spouse. If text was typed into the find field, it will be used "
                 "for the spouse's name.");
        return ask;
    }
    case AttachChild: {
        if (!box.family) return std::nullopt;
        ask.candidates = recordsOf(sortedList(model, "INDI"));
        // Built by hand instead of with selectionOptions: there are two creation buttons,
        // newrecord for a son and recordaction for a daughter, and no sort or recordType.
        // finishSelection recognises the daughter button by RecordActionClick.
        ask.options = Dictionary{{"message", Value("Select individual to attach as a child")},
                                 {"newrecord", Value("Create Son")},
                                 {"recordaction", Value("Daughter")},
                                 {"recordactionnew", Value("YES")},
                                 {"newrecordhelp", Value("Create son. If text was typed into find field it will be "
                                                         "used for the name.")},
                                 {"recordactionhelp", Value("Create daughter. If text was typed into find field it "
                                                            "will be used for the name.")},
                                 {"mustSelect", Value("YES")},
                                 {"pedigree", Value(0)},
                                 {"helpTag", Value(7509)}};
        const auto husband = box.family->husbandRecord();
        // A husband with the surname Smith gives "Smith, ", trailing blank included; without a
        // husband the text is empty.
        ask.options.set("typeSelect", Value(husband ? husband->surname() + ", " : std::string()));
        notPreselected(ask.options, box.family->members());
        return ask;
    }
    case DetachChild:
        if (!box.family) return std::nullopt;
        for (const auto& child : box.family->children()) ask.candidates.push_back(child);
        ask.options = Dictionary{{"message", Value("Select child to detach from this family")},
                                 {"mustSelect", Value("YES")},
                                 {"recordType", Value("INDI")}};
        return ask;
    case NewFamilyWithKnownSpouse: {
        if (!box.person) return std::nullopt;
        const bool woman = isWoman(*box.person);
        ask.candidates = singleSex(model, woman ? u'M' : u'F');
        ask.options = selectionOptions(model, "INDI", "Select spouse to attach to family", 7510);
        offerNew(ask.options, woman ? "New Male" : "New Female",
                 "Create new individual record for the spouse. If text was typed into the find field, it will be used "
                 "for the spouse's name.");
        return ask;
    }
    default: return std::nullopt;
    }
}

// Text comes back for a refusal. nullopt covers success as well as an answer that left nothing to
// do, so it is no proof that a link was made.
std::optional<std::string> ChartBoxCommands::finishSelection(int tag, const BoxRecords& box, GEDCOMModel& model,
                                                             const RecordPtr& chosen, const Dictionary& info) {
    UndoStep step(model);
    switch (tag) {
    case NewFamilyWithMother:
    case AttachMother:
    case NewFamilyWithFather:
    case AttachFather: {
        if (!box.person) return std::nullopt;
        // The tag is not consulted: the title sent back by the picker decides. "New Female" gives
        // WIFE even when an existing person was chosen instead of a new one.
        const std::string slot = newIsWoman(info) ? "WIFE" : "HUSB";
        // The parents' family the person has now, whether or not the menu
        // saw one.
        if (const auto parents = box.person->parentsFAM())
            return FamilyPlaces::attachSpouse(model, *parents, slot, pickOf(chosen, info, newIsWoman(info)));
        // Without a parents' family one has to be made as well. The parent is settled first, so an
        // unusable choice leaves no empty family behind.
        auto parent = chosenOrNew(model, chosen, info, newIsWoman(info));
        if (!parent) return std::nullopt;
        // A family made for the two would hold the person as parent and
        // child: refused before anything is made.
        if (parent == box.person) return FAMRecord::placeRefusal(*parent, slot, "CHIL");
        auto family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM"));
        if (!family) return std::nullopt;
        if (auto refusal = family->attachSpouse(parent, slot)) return refusal;
        return family->attachChild(box.person, kBirth);
    }
    case AttachExistingFamily:
        if (auto family = std::dynamic_pointer_cast<FAMRecord>(chosen); family && box.person)
            return family->attachChild(box.person, kBirth);
        return std::nullopt;
    case AttachChild: {
        if (!box.family) return std::nullopt;
        // The key's presence counts, not its value. It also discards the chosen record, so the
        // pick describes a new daughter; with neither the key nor a choice it describes a new son.
        const bool daughter = info.get("RecordActionClick") != nullptr;
        return FamilyPlaces::attachChild(model, *box.family, pickOf(daughter ? nullptr : chosen, info, daughter),
                                         pedigreeOf(info));
    }
    case DetachChild:
        if (auto child = std::dynamic_pointer_cast<INDIRecord>(chosen); child && box.family)
            box.family->detachChild(child);
        return std::nullopt;
    case NewFamilyWithKnownSpouse: {
        if (!box.person) return std::nullopt;
        auto spouse = chosenOrNew(model, chosen, info, newIsWoman(info));
        if (!spouse) return std::nullopt;
        // The spouse takes the place named by the title and the person takes the opposite one. For
        // a woman's box the picker offered New Male, so wife is false: the spouse goes to HUSB and
        // the person to WIFE. Picking the person as their own spouse is refused before a family is
        // created.
        const bool wife = newIsWoman(info);
        if (spouse == box.person) return FAMRecord::placeRefusal(*spouse, wife ? "HUSB" : "WIFE", wife ? "WIFE" : "HUSB");
        auto family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM"));
        if (!family) return std::nullopt;
        if (auto refusal = family->attachSpouse(spouse, wife ? "WIFE" : "HUSB")) return refusal;
        return family->attachSpouse(box.person, wife ? "HUSB" : "WIFE");
    }
    case AttachMissingSpouse: {
        if (!box.family) return std::nullopt;
        // The place the picker asked for: the one missing when it opened.
        return FamilyPlaces::attachSpouse(model, *box.family, newIsWoman(info) ? "WIFE" : "HUSB",
                                          pickOf(chosen, info, newIsWoman(info)));
    }
    default: return std::nullopt;
    }
}

// The box's pointers keep deleted records alive, so a non-null pointer does not mean the record is
// still in the database; holdsRecord settles that. Call this after a picker or sheet returns and
// before its answer is applied. Null fields are skipped, and individual and person may be the same
// record, which is then just tested twice.
RecordPtr ChartBoxCommands::goneRecord(const BoxRecords& box, const GEDCOMModel& model) {
    for (const RecordPtr& record : {box.individual, RecordPtr(box.person), RecordPtr(box.family), box.parentNodeRecord})
        if (record && !model.holdsRecord(*record)) return record;
    return nullptr;
}

bool ChartBoxCommands::newFamilyWithNewSpouses(const BoxRecords& box, GEDCOMModel& model, const Array& settings) {
    if (!box.person) return false;
    UndoStep step(model, DocumentCommands::kNewFamilyRecord);
    // The people are made before the family, so a sheet that names nobody leaves no family behind.
    const NewPeople people = DocumentCommands::makeFirstPeople(model, settings);
    if (!people.a && !people.b) return false;
    auto family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM", Value(true)));
    // True even though no family was made: at least one new person exists by now, and false would
    // tell the caller that none was entered.
    if (!family) return true;
    DocumentCommands::attachSpouses(*family, people);
    family->attachChild(box.person, kBirth);
    return true;
}

}  // namespace kl
