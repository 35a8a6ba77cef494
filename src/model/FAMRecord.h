#pragma once
// FAMRecord: a family (`FAM`): spouses, children and family events, linked
// both ways with its individuals: every HUSB/WIFE here has a FAMS in the
// individual, every CHIL a FAMC in the child, and the operations below keep
// it so.
//
// Ownership and thread: as GEDCOMRecord (shared_ptr, main thread).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dates/Calendars.h"
#include "model/GEDCOMRecord.h"

namespace kl {

template <class Owner>
class ScriptAttributeTable;

class INDIRecord;

class FAMRecord : public GEDCOMRecord {
public:
    // Pedigree codes of attachChild: 0 birth (no PEDI), then these.
    enum Pedigree : int { PedigreeBirth = 0, PedigreeAdopted = 1, PedigreeFoster = 2, PedigreeSealing = 3 };

    explicit FAMRecord(std::string recordID, std::string type = "FAM")
        : GEDCOMRecord(std::move(recordID), std::move(type)) {}

    // ---- queries
    StructureRef husband() const;
    StructureRef wife() const;
    std::string husbandID() const;
    std::string wifeID() const;
    std::shared_ptr<INDIRecord> husbandRecord() const;
    std::shared_ptr<INDIRecord> wifeRecord() const;
    std::string spouseIDFor(const std::string& recordID) const;
    std::shared_ptr<INDIRecord> spouseRecordFor(const std::string& recordID) const;
    // Resolved children in CHIL order; IDs that do not resolve are skipped.
    std::vector<std::shared_ptr<INDIRecord>> children() const;
    // The husband, the wife and the children: whoever holds a place here.
    std::vector<std::shared_ptr<INDIRecord>> members() const;
    bool isUnmarried() const;
    bool canLinkTo(std::string_view type) const override;
    bool isConnected() override;

    // ---- changes (undoable; every changed record is stamped)
    // The two links are refused, with placeRefusal's text and nothing
    // changed, when the individual holds a place in the family already:
    // every way of linking people into a family (the record window, a
    // chart, a drop, a script, a client) comes through here.
    std::optional<std::string> attachSpouse(const std::shared_ptr<INDIRecord>& individual, const std::string& tag);
    void detachSpouse(const std::string& tag);
    void detachSpouseByID(const std::string& recordID);
    std::optional<std::string> attachChild(const std::shared_ptr<INDIRecord>& child, int pedigree);
    void detachChild(const std::shared_ptr<INDIRecord>& child);
    void toggleMaritalStatus();

    // ---- marriage, names and search texts (FAMRecord+Events.cpp)
    // Read from the first MARR; "" or 0 when it or its line is missing.
    std::string marriageDate() const;
    std::string marriageDateUser() const;
    std::string marriagePlace() const;
    std::string marriagePlaceWithAddress() const;
    SDN marriageSDN() const;
    SDN marriageSDNMax() const;
    // Whole years since the marriage; -1 without a valid marriage date.
    std::int64_t anniversaryInYears() const;
    // Undoable; a missing MARR or line is added at the end.
    void setMarriageDate(const std::string& date);
    void setMarriagePlace(const std::string& place);
    // "Mother"/"Father" and "Wife"/"Husband" for a spouse slot, by the sex
    // of the spouse in it, else by the slot.
    std::string unmarriedName(const std::string& tag) const;
    std::string marriedName(const std::string& tag) const;
    std::string viewName() const override;
    std::string altViewName() const override;
    std::string ipnName() const override;
    std::string ipnSearch() const override;
    std::string googleWords() const override;
    std::optional<Value> familySearchTerms() const override;
    std::optional<std::vector<std::string>> viewTags() const override;
    std::optional<std::array<std::string, 2>> nameForEventToDetach(const GEDCOMStructure& structure) const override;

    // ---- children and the browser's lists (FAMRecord+Relatives.cpp)
    void childrenToArray(std::vector<std::shared_ptr<INDIRecord>>& list) const;
    // Each child followed by the families it is a spouse in; nullopt when
    // empty. Holds records of both kinds.
    std::optional<std::vector<std::shared_ptr<GEDCOMRecord>>> childrenAndSpouses() const;
    // Script forms: the spouse record, or "" when there is none.
    Value husbandRec() const;
    Value wifeRec() const;
    void setUpLinkLists(RecordLinkLists& lists) override;
    void readParent(std::vector<std::string>& list, std::vector<std::string>* families, const std::string& tag) const;
    void readChildren(std::vector<std::string>& list, std::vector<std::string>* families,
                      const GEDCOMRecord* ignore) const;
    void readHusband(std::vector<std::string>& husbands, std::vector<std::string>& wives,
                     std::vector<std::string>& children, std::vector<std::string>* families) const;
    // A male INDIRecord becomes the husband, one of another sex changes
    // nothing, anything else (nullptr included) detaches the husband.
    void setHusbandRecord(const std::shared_ptr<GEDCOMRecord>& record);
    // Script setters of the spouses: an individual of the slot's sex from
    // the family's own database is attached (nothing happens when it is
    // there already); anything else is refused with the text answered.
    std::optional<std::string> setHusbandRec(const Value& value);
    std::optional<std::string> setWifeRec(const Value& value);
    // "theChildRec" (an individual or an ID) and "whichSpouse" ("husband",
    // "wife" or "both"), both optional, are detached from the family; a
    // refusal changes nothing.
    ScriptReply handleDetachDataCommand(const Dictionary& arguments);
    ScriptReply handleScriptCommand(const std::string& command, const Dictionary& arguments) override;

    // ---- checking and dropping children (FAMRecord+Children.cpp)
    // nullopt when the candidate fits, else the message; `fatal` tells a
    // refusal from a warning the user may overrule.
    std::optional<std::string> verifyChild(const std::shared_ptr<INDIRecord>& candidate, bool& fatal) const;
    // One person holds one place in a family: the text refusing `candidate`
    // the place `tag` ("HUSB", "WIFE" or "CHIL") when a line of this family
    // names him already, or when his own line naming the family gives him
    // another kind of place (a child's FAMC, a spouse's FAMS), else nullopt.
    std::optional<std::string> placeRefusal(const INDIRecord& candidate, std::string_view tag) const;
    // The places a person holds in the family, as bits: by the family's
    // HUSB, WIFE and CHIL lines naming him, and by his own FAMS and FAMC
    // lines naming the family (a file may hold one side of a link only).
    enum Place : unsigned { PlaceHusband = 1, PlaceWife = 2, PlaceSpouse = 4, PlaceChild = 8 };
    unsigned placesOf(const GEDCOMRecord& person) const;
    // The text refusing a person who holds the places `held` the places
    // `taken` as well, when the two are different places (a child and a
    // parent, a husband and a wife); nullopt when they agree, or when
    // either holds two such places already as read.
    static std::optional<std::string> placeClash(const INDIRecord& person, unsigned held, unsigned taken);
    // The same text for a person who holds `held` and is asked to take
    // `tag` too, for a family about to be made with both.
    static std::string placeRefusal(const INDIRecord& candidate, std::string_view held, std::string_view tag);
    DropAnswer dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped);
    DropAnswer dropINDICtrlRecord(const std::shared_ptr<GEDCOMRecord>& dropped);

    // ---- scripting (FAMRecord+Scripting.cpp): the family's keys, then the
    // record's.
    static const ScriptAttributeTable<FAMRecord>& scriptAttributes();
    std::optional<std::string> klis_getAttribute(const std::string& name, ISInterpreter* sender) override;
    bool klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) override;
    std::shared_ptr<Object> klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) override;

    // ---- report description (FAMRecord+Report.cpp): the family as prose,
    // or under ReportList (ReportOptions.h) an array of lines; the table bit
    // alone still gives prose.
    Value reportDescription(std::uint32_t options) const override;

    // ---- merging (FAMRecord+Merging.cpp)
    bool canMergeWith(const GEDCOMRecord& other) override;
    // Refused when a person would hold two places in the merged family.
    std::optional<std::string> mergeRefusal(GEDCOMRecord& other) override;
    // Removes the spouse and child links a merge doubled.
    bool removeDuplicateLinksAfterMerge() override;
    std::string mergeRequirement() const override;

protected:
    const DropTable& dropTable() const override;

private:
    std::shared_ptr<INDIRecord> resolve(std::string_view recordID) const;
    std::optional<std::string> setSpouseRec(const Value& value, const std::string& tag);
    StructureRef line(int level, std::string tag, std::string contents);
};

}  // namespace kl
