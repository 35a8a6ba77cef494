/*
 * Decides which family link a record dropped on a chart box should make, and makes it.
 * ChartDrop::drop screens the two records and passes them by box kind to onAncestor, onDescendant
 * or onFamily. These choose a place from the sexes and from what the family already holds, then
 * make the change inside asOneStep so that it forms one undo step. The result says whether
 * something changed. Some refusals also reach the user through the Asking callbacks, while an
 * unsuitable drop just returns false.
 */
#include "charts/ChartDrop.h"

#include <algorithm>
#include <optional>

#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {

namespace {

// The first marker gets the first value and the next one the second. In a text with a single
// marker the second search finds nothing, so the default second value has no effect.
std::string filled(std::string text, const std::string& first, const std::string& second = std::string()) {
    for (const std::string* value : {&first, &second})
        if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, *value);
    return text;
}

// One undo step for a drop's changes.
template <class Change>
void asOneStep(GEDCOMRecord& record, Change change) {
    // Fetched once, before the change runs, so begin and end go to the same manager. Without one
    // the change still runs, ungrouped.
    UndoManager* undo = record.undoManager();
    if (undo) undo->beginUndoGrouping();
    change();
    if (undo) undo->endUndoGrouping();
}

// A link the family refused changed nothing; the user is told its words.
bool linked(const std::optional<std::string>& refusal, const char* title, const ChartDrop::Asking& asking) {
    if (!refusal) return true;
    if (asking.refuse) asking.refuse(title, *refusal);
    return false;
}

// Everything but M maps to WIFE, so callers must rule out '?' first: onAncestor does it by an
// early return, onDescendant through otherSex, onFamily by comparing with the missing sex.
const char* spouseTag(char sex) { return sex == 'M' ? "HUSB" : "WIFE"; }

// Whether the person is a husband or wife of the family: such a person
// never becomes a child there.
bool isSpouseIn(const FAMRecord& family, const GEDCOMRecord* person) {
    return person && (family.husbandRecord().get() == person || family.wifeRecord().get() == person);
}

}  // namespace

// Gives '?' for a family and for a person whose sex is not exactly M or F. Such a person fits no
// spouse's place but can still become a child on a family box.
char ChartDrop::droppedSex(const GEDCOMRecord& dropped) {
    const auto* person = dynamic_cast<const INDIRecord*>(&dropped);
    if (!person) return '?';
    const std::string sex = person->sex();
    return sex == "M" || sex == "F" ? sex[0] : '?';
}

bool ChartDrop::drop(Box box, const std::shared_ptr<GEDCOMRecord>& boxRecord,
                     const std::shared_ptr<GEDCOMRecord>& dropped, GEDCOMModel& model, const Asking& asking) {
    if (!boxRecord || !dropped || (!dropped->isType("INDI") && !dropped->isType("FAM"))) return false;
    const char sex = droppedSex(*dropped);
    if (box == Box::DescendantFamily) {
        auto* family = dynamic_cast<FAMRecord*>(boxRecord.get());
        return family && onFamily(*family, dropped, sex, asking);
    }
    auto* person = dynamic_cast<INDIRecord*>(boxRecord.get());
    // A person dropped on their own box is turned down here, before a handler could link them to
    // themselves.
    if (!person || person == dropped.get()) return false;
    return box == Box::Ancestor ? onAncestor(*person, dropped, sex, model, asking)
                                : onDescendant(*person, dropped, sex, model, asking);
}

bool ChartDrop::onAncestor(INDIRecord& person, const std::shared_ptr<GEDCOMRecord>& dropped, char sex,
                           GEDCOMModel& model, const Asking& asking) {
    auto personRef = std::static_pointer_cast<INDIRecord>(person.shared_from_this());
    auto droppedFamily = std::dynamic_pointer_cast<FAMRecord>(dropped);
    auto droppedPerson = std::dynamic_pointer_cast<INDIRecord>(dropped);
    if (droppedPerson && sex == '?') return false;
    auto parents = person.parentsFAM();
    if (!parents) {
        // A person's own marriage is no family to be a child of.
        if (droppedFamily && isSpouseIn(*droppedFamily, &person)) return false;
        if (droppedPerson) {
            // The code below may reuse the dropped person's own family. For a partner that could
            // be the marriage with this very person, who would then be spouse and child in it.
            const auto partners = person.spouseRecs();
            if (std::find(partners.begin(), partners.end(), droppedPerson) != partners.end()) return false;
        }
        bool changed = false;
        asOneStep(person, [&] {
            std::shared_ptr<FAMRecord> family = droppedFamily;
            if (!family) {
                // The dropped person's first own family, else a new one with
                // that person as its only parent.
                const auto own = droppedPerson->spouses(nullptr);
                if (own && !own->empty()) {
                    // The person joins this family as a child, together with whatever other parent
                    // it has. If the dropped person has several families, the first one is used.
                    family = own->front();
                } else {
                    family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM"));
                    if (family) family->attachSpouse(droppedPerson, spouseTag(sex));
                }
            }
            // Leaves just the lambda, so asOneStep still closes the undo group and changed stays
            // false.
            if (!family) return;
            changed = linked(family->attachChild(personRef, FAMRecord::PedigreeBirth), kNotNewChild, asking);
        });
        return changed;
    }
    if (!droppedPerson) return false;
    // With a parents' family on record, a drop can just fill an empty place of the matching sex. A
    // man gets HUSB when the husband is missing; when there is one, tag is null and nobody is
    // replaced.
    const char* tag = sex == 'M' && !parents->husbandRecord() ? "HUSB"
                      : sex == 'F' && !parents->wifeRecord() ? "WIFE"
                                                             : nullptr;
    if (!tag) return false;
    bool changed = false;
    asOneStep(person, [&] { changed = linked(parents->attachSpouse(droppedPerson, tag), kNotNewSpouse, asking); });
    return changed;
}

bool ChartDrop::onDescendant(INDIRecord& person, const std::shared_ptr<GEDCOMRecord>& dropped, char droppedSex,
                             GEDCOMModel& model, const Asking& asking) {
    auto personRef = std::static_pointer_cast<INDIRecord>(person.shared_from_this());
    const std::string sex = person.sex();
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(dropped)) {
        // A dropped family takes the person in as a spouse, not as a child: a man where the
        // husband's place is free, a woman where the wife's is.
        const char* tag = !family->husbandRecord() && sex == "M"  ? "HUSB"
                          : !family->wifeRecord() && sex == "F" ? "WIFE"
                                                                : nullptr;
        if (!tag) return false;
        bool changed = false;
        asOneStep(person, [&] { changed = linked(family->attachSpouse(personRef, tag), kNotNewSpouse, asking); });
        return changed;
    }
    auto other = std::dynamic_pointer_cast<INDIRecord>(dropped);
    // Spelled out as two pairs so that an unknown sex on either side fails, which a plain "not
    // equal" test would let through.
    const bool otherSex = (droppedSex == 'F' && sex == "M") || (droppedSex == 'M' && sex == "F");
    if (!other || !otherSex) return false;
    const auto spouses = person.spouseRecs();
    if (std::find(spouses.begin(), spouses.end(), other) != spouses.end()) {
        if (asking.refuse) asking.refuse(kNotNewSpouse, filled(kAlreadySpouse, other->viewName(), person.viewName()));
        return false;
    }
    bool changed = false;
    asOneStep(person, [&] {
        auto family = std::dynamic_pointer_cast<FAMRecord>(model.createNewRecordOfType("FAM"));
        if (!family) return;
        family->attachSpouse(other, spouseTag(droppedSex));
        // droppedSex is M or F by now, so the person gets the opposite place: a dropped man is
        // HUSB, and spouseTag('F') makes the person WIFE.
        family->attachSpouse(personRef, spouseTag(droppedSex == 'M' ? 'F' : 'M'));
        changed = true;
    });
    return changed;
}

bool ChartDrop::onFamily(FAMRecord& family, const std::shared_ptr<GEDCOMRecord>& dropped, char sex,
                         const Asking& asking) {
    auto person = std::dynamic_pointer_cast<INDIRecord>(dropped);
    if (!person) return false;
    const bool hasHusband = family.husbandRecord() != nullptr;
    const bool hasWife = family.wifeRecord() != nullptr;
    const char missing = hasHusband ? 'F' : 'M';
    // With a husband and no wife, missing is F: a dropped woman could be wife or daughter, so the
    // user is asked, while a dropped man goes straight on to the child part.
    if (!(hasHusband && hasWife) && sex == missing) {
        const Answer answer =
            asking.spouseOrChild ? asking.spouseOrChild(filled(kSpouseOrChild, person->viewName())) : Answer::Cancel;
        // A missing callback also counts as Cancel, so an unclear drop changes nothing. An answer
        // that is neither Cancel nor Spouse runs on to the child part below.
        if (answer == Answer::Cancel) return false;
        if (answer == Answer::Spouse) {
            bool changed = false;
            asOneStep(family,
                      [&] { changed = linked(family.attachSpouse(person, spouseTag(sex)), kNotNewSpouse, asking); });
            return changed;
        }
    }
    if (isSpouseIn(family, person.get())) return false;
    const auto children = family.children();
    // A person who is already a child is reported to the user, whereas a husband or wife of the
    // family is turned down silently just above.
    if (std::find(children.begin(), children.end(), person) != children.end()) {
        if (asking.refuse) asking.refuse(kNotNewChild, filled(kAlreadyChild, person->viewName(), family.viewName()));
        return false;
    }
    bool changed = false;
    asOneStep(family,
              [&] { changed = linked(family.attachChild(person, FAMRecord::PedigreeBirth), kNotNewChild, asking); });
    return changed;
}

}  // namespace kl
