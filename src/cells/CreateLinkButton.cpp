/*
 * Turns a click on a button for a missing link into a call on the pane's LinkHost. The button's
 * tag decides the route: buttonClick looks it up in kLinkRows through createLinkOptions and hands
 * the host the resulting Dictionary, trying createInstantLinkOptions first when Alt is held. A tag
 * without a row falls back to the button's optional data, or to an alert when there is none. ASSO
 * stands outside the table and is handled before any lookup. The option builders and
 * dropTypesForTag are static and read no button state, so they also serve callers that have no
 * button.
 */
#include "cells/CreateLinkButton.h"

#include <algorithm>
#include <array>

#include "cells/CellPane.h"
#include "cells/LinkHost.h"
#include "cells/TitleFormat.h"
#include "document/RecordsListForPanel.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// One row of the picker's options by link tag. An empty text is a key
// that the row leaves out.
struct LinkRow {
    // No text may be a null pointer: rowFor compares the tag as a string and setIfAny reads the
    // first character.
    const char* tag;
    // Differs from the tag where the link line and its record are named differently: FAMC leads to
    // a FAM record, ALIA to an INDI record.
    const char* recordTag;
    const char* linkTag;
    const char* backTag;
    const char* message;
    const char* newRecord;
    const char* newRecordHelp;
    int helpTag;  // 0: none
    bool lastAttached;
    bool createLinkCell;
};

constexpr const char* kSubmitterHelp =
    "Create new submitter record. If text was typed into the find field, it will be used for the submitter's name.";

// The size must equal the number of rows. A larger one still compiles but leaves rows of null
// pointers at the end, which rowFor would then compare as strings.
constexpr std::array<LinkRow, 13> kLinkRows{{
    {"NOTE", "NOTE", "", "", "Link to existing or new notes", "New Notes",
     "Create new notes record. If text was typed into the find field, it will be entered into the new notes.", 7512,
     true, true},
    {"SOUR", "SOUR", "", "", "Link to existing or new source", "New Source",
     "Create new source record. If text was typed into the find field, it will be used for the source title.", 7514,
     true, true},
    {"OBJE", "OBJE", "", "", "Link to existing or new multimedia object", "New Multimedia Object", "", 7515, true,
     true},
    {"_LOG", "_LOG", "", "", "Link to existing or new research log", "New Research Log",
     "Create new research log. If text was typed into the find field, it will be used for the log title.", 7516, true,
     true},
    {"REPO", "REPO", "", "", "Link to existing or new repository", "New Repository",
     "Create new repository record. If text was typed into the find field, it will be used for the repository name.",
     0, false, false},
    {"FAMC", "FAM", "FAMC", "", "Link to existing or new family record", "New Family", "", 0, false, true},
    {"ALIA", "INDI", "ALIA", "", "Alias link to existing individual record", "New Individual",
     "Create new individual record for the alias. If text was typed into the find field, it will be used for the "
     "alias name.",
     0, false, false},
    {"SUBM", "SUBM", "", "", "Link to submitter for this record", "New Submitter", kSubmitterHelp, 0, false, false},
    {"ANCI", "SUBM", "ANCI", "", "Link to submitter interested in this person's ancestors", "New Submitter",
     kSubmitterHelp, 0, false, false},
    {"DESI", "SUBM", "DESI", "", "Link to submitter interested in this person's descendants", "New Submitter",
     kSubmitterHelp, 0, false, false},
    {"_INDI", "INDI", "_INDI", "_LOG", "Link to an individual being researched", "", "", 0, false, false},
    {"_FAM", "FAM", "_FAM", "_LOG", "Link to a family being researched", "", "", 0, false, false},
    {"__PLC", "_PLC", "__PLC", "_LOG", "Link to a place being researched", "", "", 0, false, false},
}};

// The match is exact, case included. The pointer leads into the static table, so it stays valid
// and is not to be freed; nullptr means the tag has no row.
const LinkRow* rowFor(const std::string& tag) {
    auto it = std::find_if(kLinkRows.begin(), kLinkRows.end(), [&](const LinkRow& row) { return tag == row.tag; });
    return it == kLinkRows.end() ? nullptr : &*it;
}

void setIfAny(Dictionary& options, const char* key, const char* text) {
    if (*text) options.set(key, Value(text));
}

}  // namespace

CreateLinkButton::CreateLinkButton(const CellRect& frame, const EditingPrefs* prefs, const std::string& tag, int level)
    : LinkButton(frame, prefs, nullptr, "CreateLinkButton") {
    setEditTag(tag);
    setEditLevel(level);
    setWindowTarget(TargetNone);
}

// ASSO has no row because buttonClick opens a sheet for it instead of the picker, so it is named
// here apart from the table.
bool CreateLinkButton::supportedCreateTag(const std::string& tag) { return tag == "ASSO" || rowFor(tag); }

std::optional<Dictionary> CreateLinkButton::createLinkOptions(const std::string& tag, int target,
                                                              const std::shared_ptr<CustomCell>& sourceCell,
                                                              const Dictionary* lastAttached) {
    // For FAMC the row gives recordTag and recordType "FAM" and linkTag "FAMC"; backTag, helpTag
    // and lastAttached are left out of the options.
    const LinkRow* row = rowFor(tag);
    if (!row) return std::nullopt;
    Dictionary options;
    options.set("mustSelect", Value("YES"));
    options.set("target", Value(target));
    options.set("recordTag", Value(row->recordTag));
    // The picker lists (and the new-record button makes) this type.
    options.set("recordType", Value(row->recordTag));
    setIfAny(options, "linkTag", row->linkTag);
    setIfAny(options, "backTag", row->backTag);
    setIfAny(options, "message", row->message);
    setIfAny(options, "newrecord", row->newRecord);
    setIfAny(options, "newrecordhelp", row->newRecordHelp);
    if (row->helpTag) options.set("helpTag", Value(row->helpTag));
    // Rows with this flag carry the key even when nothing was attached yet, then with an empty
    // text. For other rows the key is absent.
    if (row->lastAttached) {
        const Value* last = lastAttached ? lastAttached->get(row->recordTag) : nullptr;
        options.set("lastAttached", last ? *last : Value(""));
    }
    if (row->createLinkCell && sourceCell) options.set("createLinkCell", Value(sourceCell));
    return options;
}

std::optional<Dictionary> CreateLinkButton::createInstantLinkOptions(const std::string& tag, int target,
                                                                     const std::shared_ptr<CustomCell>& sourceCell) {
    Dictionary options;
    // Here the record's tag is the link's tag, so no linkTag is set. FAMC below needs one, as its
    // record is a FAM.
    if (tag == "NOTE" || tag == "SOUR" || tag == "OBJE" || tag == "_LOG") {
        options.set("RecordType", Value(tag));
        options.set("recordTag", Value(tag));
    } else if (tag == "FAMC") {
        options.set("RecordType", Value("FAM"));
        options.set("recordTag", Value("FAM"));
        options.set("linkTag", Value("FAMC"));
        options.set("newrecord", Value("New Family"));
    } else {
        // Tags such as REPO or SUBM have a picker row but no instant form; buttonClick then goes
        // on to the picker even with Alt held.
        return std::nullopt;
    }
    options.set("target", Value(target));
    if (sourceCell) options.set("createLinkCell", Value(sourceCell));
    return options;
}

std::vector<std::string> CreateLinkButton::dropTypesForTag(const std::string& tag) {
    if (tag == "ALIA") return {"INDICtrl"};
    if (tag == "ASSO") return {"INDI", "FAM"};
    if (tag == "SUBM" || tag == "ANCI" || tag == "DESI") return {"SUBM"};
    if (tag == "FAMC") return {"FAM"};
    // For the remaining tags the tag itself is the type, as with NOTE or SOUR.
    return {tag};
}

void CreateLinkButton::registerDropType(const std::function<void(const std::string&)>& addDropType) const {
    for (const auto& type : dropTypesForTag(editTag())) addDropType(type);
}

// Declares the operation addOptionalTag serves; a template that uses an operation the cell does
// not declare gets an error from the pane builder.
bool CreateLinkButton::respondsTo(std::string_view selector) const {
    return selector == "addOptionalTag:" || LinkButton::respondsTo(selector);
}

void CreateLinkButton::setLocked(bool locked) {
    locked_ = locked;
    refresh();
}

void CreateLinkButton::addOptionalTag(const std::shared_ptr<GEDCOMRecord>& entry) {
    if (!entry) return;
    // The list is made with the first entry, so a button without optional data keeps a null
    // pointer, which buttonClick checks. The number is the count before adding plus one: the first
    // entry becomes @OPT1@, the second @OPT2@.
    if (!optionalTags_) optionalTags_ = RecordsListForPanel::listWithType("@OPT", nullptr);
    // Numbered within the button, whatever the window's own list holds.
    entry->setGrecordID("@OPT" + std::to_string(optionalTags_->count() + 1) + "@");
    optionalTags_->addRecord(entry);
}

void CreateLinkButton::buttonClick(bool optionDown) {
    LinkHost* h = host();
    if (!h) return;
    // Either lock is enough to stop the click: the host's, or the button's own from setLocked.
    if (h->linkLocked() || locked_) {
        h->beep();
        return;
    }
    const std::string& tag = editTag();
    // Must come before the lookups, since ASSO has no row and would otherwise end in the optional
    // data or the alert.
    if (tag == "ASSO") {
        h->openAssociationSheet(windowTarget());
        return;
    }
    // The options hold the cell as a shared_ptr, which the host supplies for this raw pointer.
    // When it is null the "createLinkCell" key is left out.
    const std::shared_ptr<CustomCell> me = h->paneCell(this);
    if (optionDown) {
        if (auto options = createInstantLinkOptions(tag, windowTarget(), me)) {
            h->attachGenericLinkNowInfo(*options);
            return;
        }
    }
    if (auto options = createLinkOptions(tag, windowTarget(), me, h->linkLastAttached())) {
        h->attachGenericOptions(*options);
        return;
    }
    // Reached only by tags without a row, so optional data given to a button for NOTE, for
    // example, is not offered by a click.
    if (optionalTags_ && optionalTags_->count() > 0) {
        Dictionary options;
        options.set("message", Value(kSelectOptional));
        options.set("mustSelect", Value("YES"));
        if (me) options.set("createLinkCell", Value(me));
        h->selectOptionalData(optionalTags_, options);
        return;
    }
    h->linkAlert(kLinkFailed, titleWithFormat(kNoSupport, tag));
}

}  // namespace kl
