#pragma once
// ChartDrop: what an individual or a family dropped on a box of a tree
// chart does to the data. On an ancestors chart the dropped person becomes
// a parent of the box's person (or, without parents, the dropped family or
// the person's own family becomes the parents' family); on a descendants
// chart a person dropped on a person of the other sex makes a new family of
// the two, a family takes the box's person as a spouse, and a person
// dropped on a family joins it as the missing spouse or as a child (the
// user is asked when either fits). A spouse or child that is one already
// is refused with an alert, as is any link the family itself refuses (in
// its words). Each drop is one undo step.
//
// The questions and alerts are the caller's (the chart window's).
// Thread: main thread.
#include <functional>
#include <memory>
#include <string>

namespace kl {

class FAMRecord;
class GEDCOMModel;
class GEDCOMRecord;
class INDIRecord;

class ChartDrop {
public:
    static constexpr const char* kNotNewSpouse = "The individual cannot be attached as a new spouse.";
    static constexpr const char* kAlreadySpouse = "%@ is already a spouse to %@";
    static constexpr const char* kNotNewChild = "The individual cannot be attached as a new child.";
    static constexpr const char* kAlreadyChild = "%@ is already a child in the %@";
    static constexpr const char* kSpouseOrChild = "Would you like to attach %@ as a spouse or a child in the family?";

    enum class Box { Ancestor, DescendantPerson, DescendantFamily };
    enum class Answer { Cancel, Spouse, Child };
    struct Asking {
        // Beeps and shows a critical alert (message, information).
        std::function<void(const std::string&, const std::string&)> refuse;
        // Beeps and asks whether the person joins as spouse or child.
        std::function<Answer(const std::string& question)> spouseOrChild;
    };

    // "F" or "M" for an individual of that sex, "?" for anyone else and
    // for a family.
    static char droppedSex(const GEDCOMRecord& dropped);
    // The drop of `dropped` (an individual or a family) on a box of the
    // kind standing for `boxRecord` (a person, or a family box's family);
    // true when the data changed.
    static bool drop(Box box, const std::shared_ptr<GEDCOMRecord>& boxRecord,
                     const std::shared_ptr<GEDCOMRecord>& dropped, GEDCOMModel& model, const Asking& asking);

private:
    static bool onAncestor(INDIRecord& person, const std::shared_ptr<GEDCOMRecord>& dropped, char sex,
                           GEDCOMModel& model, const Asking& asking);
    static bool onDescendant(INDIRecord& person, const std::shared_ptr<GEDCOMRecord>& dropped, char sex,
                             GEDCOMModel& model, const Asking& asking);
    static bool onFamily(FAMRecord& family, const std::shared_ptr<GEDCOMRecord>& dropped, char sex,
                         const Asking& asking);
};

}  // namespace kl
