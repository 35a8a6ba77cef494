// Checking a candidate child against the family before it is attached, and
// the drops that attach children and spouses. A refusal is a message, never
// an exception.
#include "foundation/FormatText.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

// 120 years of 365 days: the oldest a parent is taken to have lived.
constexpr SDN kParentLifeDays = 43800;
// How long after a parent's death a child may still be born.
constexpr SDN kAfterMotherDays = 181;
constexpr SDN kAfterFatherDays = 481;

std::string local(std::string_view key) { return LibraryServices::current()->localString(key); }

bool isSpouseTag(std::string_view tag) { return tag == "HUSB" || tag == "WIFE"; }

// What the check reads of one parent; all 0 for a missing parent.
struct ParentDays {
    std::shared_ptr<INDIRecord> person;
    SDN deathMax = 0;
    SDN death = 0;
    SDN birth = 0;

    explicit ParentDays(std::shared_ptr<INDIRecord> p) : person(std::move(p)) {
        if (!person) return;
        deathMax = person->deathSDNMax();
        death = person->deathSDN();
        birth = person->birthSDN();
    }
    SDN latestBirth() const { return death - kParentLifeDays; }
    std::string name() const { return person ? person->altViewName() : std::string(); }
    std::string birthText() const { return person ? person->birthDate() : std::string(); }
    std::string deathText() const { return person ? person->deathDate() : std::string(); }
};

// One warning of the date check: when it fires and the message it gives.
struct DateRule {
    bool (*fires)(SDN birth, SDN birthMax, SDN deathMax, const ParentDays& mother, const ParentDays& father);
    const char* message;
    bool deathOfChild;  // the message shows the child's death date, else its birth date
    bool mother;        // the parent named
    bool parentBirth;   // the parent's birth date, else its death date
};

// In order; the first that fires answers. The death tests only run for a
// child with a known death.
const DateRule kRules[] = {
    {[](SDN b, SDN, SDN, const ParentDays& m, const ParentDays&) {
         return b > 0 && m.deathMax > 0 && b - m.deathMax >= kAfterMotherDays;
     },
     "%@'s birth date (%@) may be after mother (%@, d:%@) died.", false, true, false},
    {[](SDN b, SDN, SDN, const ParentDays&, const ParentDays& f) {
         return b > 0 && f.deathMax > 0 && b - f.deathMax >= kAfterFatherDays;
     },
     "%@'s birth date (%@) may be well after father (%@, d:%@) died.", false, false, false},
    {[](SDN, SDN bmax, SDN, const ParentDays& m, const ParentDays&) { return bmax > 0 && m.birth > 0 && bmax < m.birth; },
     "%@'s birth date (%@) may be before mother (%@, b:%@) was born.", false, true, true},
    {[](SDN, SDN bmax, SDN, const ParentDays&, const ParentDays& f) { return bmax > 0 && f.birth > 0 && bmax < f.birth; },
     "%@'s birth date (%@) may be before father (%@, b:%@) was born.", false, false, true},
    {[](SDN, SDN, SDN d, const ParentDays& m, const ParentDays&) { return d > 0 && d < m.birth; },
     "%@'s death date (%@) may be before mother (%@, b:%@) was born.", true, true, true},
    {[](SDN, SDN, SDN d, const ParentDays& m, const ParentDays&) { return d > 0 && m.birth == 0 && d < m.latestBirth(); },
     "%@'s death date (%@) may be before mother (%@, d:%@) was born.", true, true, false},
    {[](SDN, SDN, SDN d, const ParentDays&, const ParentDays& f) { return d > 0 && d < f.birth; },
     "%@'s death date (%@) may be before father (%@, b:%@) was born.", true, false, true},
    {[](SDN, SDN, SDN d, const ParentDays&, const ParentDays& f) { return d > 0 && f.birth == 0 && d < f.latestBirth(); },
     "%@'s death date (%@) may be before father (%@, d:%@) was born.", true, false, false},
};

}  // namespace

std::optional<std::string> FAMRecord::verifyChild(const std::shared_ptr<INDIRecord>& candidate, bool& fatal) const {
    fatal = true;
    if (!candidate) return local("No child was selected.");
    if (auto refusal = placeRefusal(*candidate, "CHIL")) return refusal;
    const std::string name = candidate->altViewName();

    const SDN birth = candidate->birthSDN();
    const SDN birthMax = candidate->birthSDNMax();
    const SDN deathMax = candidate->deathSDNMax();
    if (birth == 0 && deathMax == 0) return std::nullopt;
    const ParentDays mother(wifeRecord());
    const ParentDays father(husbandRecord());
    if (!mother.person && !father.person) return std::nullopt;
    fatal = false;
    for (const auto& rule : kRules) {
        if (!rule.fires(birth, birthMax, deathMax, mother, father)) continue;
        const ParentDays& parent = rule.mother ? mother : father;
        return formatText(local(rule.message),
                          {name, rule.deathOfChild ? candidate->deathDate() : candidate->birthDate(), parent.name(),
                           rule.parentBirth ? parent.birthText() : parent.deathText()});
    }
    return std::nullopt;
}

std::optional<std::string> FAMRecord::placeRefusal(const INDIRecord& candidate, std::string_view tag) const {
    const std::string& id = candidate.grecordID();
    for (const char* held : {"CHIL", "HUSB", "WIFE"})
        for (const auto& link : structures())
            if (link->gtag() == held && link->contents() == id) return placeRefusal(candidate, held, tag);
    // Only his own line names the family: the link is completed when the
    // place is the one that line gives him.
    const unsigned taken = tag == "CHIL" ? PlaceChild : tag == "WIFE" ? PlaceWife : PlaceHusband;
    return placeClash(candidate, placesOf(candidate), taken);
}

unsigned FAMRecord::placesOf(const GEDCOMRecord& person) const {
    unsigned places = 0;
    for (const auto& link : structures()) {
        if (link->contents() != person.grecordID()) continue;
        if (link->gtag() == "HUSB") places |= PlaceHusband;
        else if (link->gtag() == "WIFE") places |= PlaceWife;
        else if (link->gtag() == "CHIL") places |= PlaceChild;
    }
    for (const auto& link : person.structures()) {
        if (link->contents() != grecordID()) continue;
        if (link->gtag() == "FAMS") places |= PlaceSpouse;
        else if (link->gtag() == "FAMC") places |= PlaceChild;
    }
    return places;
}

std::optional<std::string> FAMRecord::placeClash(const INDIRecord& person, unsigned held, unsigned taken) {
    constexpr unsigned parent = PlaceHusband | PlaceWife | PlaceSpouse;
    enum : unsigned { ChildAndParent = 1, HusbandAndWife = 2 };
    auto clashes = [](unsigned places) {
        unsigned kinds = 0;
        if ((places & PlaceChild) && (places & parent)) kinds |= ChildAndParent;
        if ((places & PlaceHusband) && (places & PlaceWife)) kinds |= HusbandAndWife;
        return kinds;
    };
    // Two places a file gave one person already (a child's link written as
    // a spouse's) are not the new link's doing: it goes on as the file has
    // it, unless it adds a clash of another kind.
    const unsigned fresh = clashes(held | taken) & ~(clashes(held) | clashes(taken));
    if (fresh == 0) return std::nullopt;
    // A spouse's place known only from his FAMS is named by his sex.
    auto spouseTag = [&person](unsigned places) -> std::string_view {
        if (places & PlaceHusband) return "HUSB";
        if (places & PlaceWife) return "WIFE";
        return person.sex() == "F" ? "WIFE" : "HUSB";
    };
    if (fresh & ChildAndParent) {
        if ((held & PlaceChild) && (taken & parent)) return placeRefusal(person, "CHIL", spouseTag(taken));
        return placeRefusal(person, spouseTag(held), "CHIL");
    }
    return placeRefusal(person, spouseTag(held), spouseTag(taken));
}

std::string FAMRecord::placeRefusal(const INDIRecord& candidate, std::string_view held, std::string_view tag) {
    const char* text = "The individual %@ is already attached to this family.";
    if (tag == "CHIL" && held == "HUSB")
        text = "The individual %@ is the father in this family and therefore cannot also be a child.";
    else if (tag == "CHIL" && held == "WIFE")
        text = "The individual %@ is the mother in this family and therefore cannot also be a child.";
    else if (isSpouseTag(tag) && held == "CHIL")
        text = "The individual %@ is a child in this family and therefore cannot also be a parent.";
    return formatText(local(text), {candidate.altViewName()});
}

// ---- drops

const GEDCOMRecord::DropTable& FAMRecord::dropTable() const {
    static const DropTable table = extendDropTable(
        baseDropTable(), {
                             {"dropINDIRecord:", static_cast<DropHandler>(&FAMRecord::dropINDIRecord)},
                             {"dropINDICtrlRecord:", static_cast<DropHandler>(&FAMRecord::dropINDICtrlRecord)},
                         });
    return table;
}

GEDCOMRecord::DropAnswer FAMRecord::dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    auto child = std::dynamic_pointer_cast<INDIRecord>(dropped);
    bool fatal = true;
    auto message = verifyChild(child, fatal);
    if (!message) return attachChild(child, PedigreeBirth);
    if (fatal) return message;
    return *message + local(" Use Attach->Child... menu command if you still want to attach.");
}

GEDCOMRecord::DropAnswer FAMRecord::dropINDICtrlRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    auto person = std::dynamic_pointer_cast<INDIRecord>(dropped);
    const std::string sex = person ? person->sex() : "U";
    if (sex == "M" || sex == "F") return attachSpouse(person, sex == "M" ? "HUSB" : "WIFE");
    return local("The selected individual has unknown sex and cannot be attached as a spouse.");
}

}  // namespace kl
