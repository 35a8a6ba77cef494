/*
 * Picks new titles for relationship and attach menu items by testing the shown record as an
 * individual, then a family, then a citable record. Only the family branch reads the record's own
 * content; the other two answer with fixed titles. No record, or one of another kind, gives an
 * empty list.
 */
#include "browser/BrowserMenuTitles.h"

#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"

namespace kl {

BrowserMenuTitles::Titles BrowserMenuTitles::maintainTitles(const BrowserNavigation::Facts& facts) {
    const GEDCOMRecord* record = facts.record.get();
    if (!record) return {};
    if (record->isType("INDI"))
        return {{kFatherTag, "Father"},
                {kMotherTag, "Mother"},
                {kAttachHusbandTag, "As Husband in New Family"},
                {kAttachWifeTag, "As Wife in New Family"},
                {kAttachChildTag, "As Child in New Family"}};
    if (const auto* family = dynamic_cast<const FAMRecord*>(record)) {
        // With a husband and no wife the husband item reads "Male Partner..." and the wife item
        // "Wife..."; with both or neither they read "Husband..." and "Wife...".
        const bool husband = family->husbandRecord() != nullptr;
        const bool wife = family->wifeRecord() != nullptr;
        return {{kFatherTag, BrowserNavigation::relationTitle(kFatherTag, facts).value_or("Father")},
                {kMotherTag, BrowserNavigation::relationTitle(kMotherTag, facts).value_or("Mother")},
                {kMaritalStatusTag, family->isUnmarried() ? "Married Status" : "Not Married Status"},
                {kAttachHusbandTag, husband && !wife ? "Male Partner..." : "Husband..."},
                {kAttachWifeTag, wife && !husband ? "Female Partner..." : "Wife..."},
                {kAttachChildTag, "Child..."}};
    }
    if (record->isCiteableType())
        return {{kAttachHusbandTag, "Link From Individual..."}, {kAttachWifeTag, "Link From Family..."}};
    return {};
}

}  // namespace kl
