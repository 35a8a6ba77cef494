// The individual's names, sex and drops.
#include "model/INDIRecord.h"
#include "foundation/AsciiText.h"

#include <cctype>

#include "foundation/NotificationCenter.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"
#include "model/RecordStore.h"
#include "model/Soundex.h"

namespace kl {

namespace {

// Reads and changes an individual's names and sex, and answers records dropped on it. The name
// readers start from the first NAME line and differ in how they format or split it. The setters
// edit the NAME or SEX line, or add one when it is missing; changeSex may also cut the links to
// spouse families on both sides. Drops arrive through dropTable, whose three handlers differ only
// in the link tag and messages they hand to dropLink.
std::string upperFirst(const std::string& text) {
    if (text.empty()) return {};
    return std::string(1, ascii::upper(text[0]));
}

std::vector<std::string> wordList(const Value* value) {
    std::vector<std::string> words;
    // A null value, or one that is not an array, gives no words, and items that are not strings
    // are skipped. Callers can therefore pass the result of a failed lookup straight in.
    if (const Array* list = value ? value->array() : nullptr)
        for (const auto& word : *list)
            if (const std::string* text = word.string()) words.push_back(*text);
    return words;
}

}  // namespace

const std::vector<std::string>& INDIRecord::linkTags() {
    static const std::vector<std::string> tags{"INDI", "FAMS", "FAM",  "HUSB", "WIFE", "FAMC", "CHIL", "ASSO",
                                               "ALIA", "SUBM", "OBJE", "SOUR", "REPO", "_LOG", "_INDI"};
    return tags;
}

// ---- names

std::optional<std::string> INDIRecord::primaryName() const {
    // No NAME line gives nullopt, while a NAME line without text gives an empty string.
    // surnameSoundex tells the two apart; the view names treat them alike.
    auto name = firstChildWithTag("NAME");
    if (!name) return std::nullopt;
    return std::string(name->contents());
}

std::string INDIRecord::viewName() const {
    auto name = primaryName();
    if (!name || name->empty()) return "Individual ID " + grecordID();
    // If formatName gives no answer, the raw name is shown, slashes and all.
    return formatName(*name, 0).value_or(*name);
}

std::string INDIRecord::altViewName() const {
    auto name = primaryName();
    if (!name || name->empty()) return viewName();
    return formatName(*name, 1).value_or(*name);
}

std::optional<std::vector<std::string>> INDIRecord::viewTags() const {
    return viewTagWhenPresent("NAME");
}

void INDIRecord::setViewName(const std::string& name) {
    // The lambda copies the name, because it may run after the caller's string is gone. Nothing
    // below may touch the record before this check.
    if (deferUntilInstalled([this, name] { setViewName(name); })) return;
    const std::string typed = formatUserName(name);
    if (auto existing = firstChildWithTag("NAME"))
        existing->setContents(typed);
    else
        addStructure(GEDCOMStructure::make(this, 1, "NAME", typed), this, nullptr, false);
    setChangeDate();
}

void INDIRecord::insertNewUserText(const std::string& text) {
    // Edits an existing NAME only. Unlike setViewName it neither adds a line nor sets the change
    // date.
    if (auto name = firstChildWithTag("NAME")) name->setContents(formatUserName(text));
}

std::string INDIRecord::surname() const {
    auto name = primaryName();
    if (!name || name->empty()) return {};
    return formatName(*name, 8).value_or("");
}

std::string INDIRecord::surnameSoundex() const {
    if (!primaryName()) return {};
    return soundexForString(surname());
}

namespace {

std::vector<std::string> givenWords(const std::optional<std::string>& name) {
    if (!name) return {};
    const Dictionary details = GEDCOMRecord::nameDetails(name, false);
    auto words = wordList(details.get("given"));
    // A name with no given words falls back to its suffix words, so firstname and middlename may
    // both draw on the suffix.
    return words.empty() ? wordList(details.get("suffix")) : words;
}

}  // namespace

std::string INDIRecord::firstname() const {
    auto words = givenWords(primaryName());
    return words.empty() ? std::string() : words.front();
}

std::string INDIRecord::middlename() const {
    auto words = givenWords(primaryName());
    std::string joined;
    // Starts at the second word, with a space only between words: Anna Maria Luise gives "Maria
    // Luise", and a single word gives an empty string.
    for (std::size_t i = 1; i < words.size(); ++i) joined += (i > 1 ? " " : "") + words[i];
    return joined;
}

// ---- new record and links

std::string INDIRecord::textForNewRecord(bool male) {
    // Each line ends in a newline so that the text from createdText starts on a line of its own.
    return (male ? "1 NAME Male /New/\n1 SEX M\n" : "1 NAME Female /New/\n1 SEX F\n") + createdText();
}

bool INDIRecord::canLinkTo(std::string_view type) const {
    // These are record types, not the link tags of linkTags: a family is FAM here, whether the
    // link would be FAMS or FAMC.
    for (std::string_view allowed : {"SOUR", "NOTE", "OBJE", "_LOG", "SUBM", "INDI", "FAM"})
        if (type == allowed) return true;
    return false;
}

bool INDIRecord::isConnected() { return firstChildWithTag("FAMC") || firstChildWithTag("FAMS"); }

// ---- sex

std::string INDIRecord::sex() const {
    auto line = firstChildWithTag("SEX");
    // The result is never empty, which sexChar relies on when it takes the first character. A line
    // holding "male" reads as "M".
    if (!line || line->contents().empty()) return "U";
    return upperFirst(std::string(line->contents()));
}

// The step through unsigned char keeps a byte above 127 from being sign-extended: 0xC3 becomes
// 0x00C3, not 0xFFC3.
char16_t INDIRecord::sexChar() const { return static_cast<char16_t>(static_cast<unsigned char>(sex()[0])); }

void INDIRecord::addSexAfterNames(const std::string& value) {
    auto anchor = findAfterStructure({"NAME"});
    addStructure(GEDCOMStructure::make(this, 1, "SEX", value), this, anchor.get(), false);
}

std::optional<std::string> INDIRecord::setSex(const std::string& value) {
    if (deferUntilInstalled([this, value] { setSex(value); })) return std::nullopt;
    // Checked before the value, so a spouse is refused even when the sex would stay the same.
    if (firstChildWithTag("FAMS")) return "Can't change the sex if individual is spouse in a family record";
    // Only the first letter counts, so "female" is stored as F. An empty value gives an empty
    // letter and is refused below.
    const std::string letter = upperFirst(value);
    if (letter != "M" && letter != "F" && letter != "U") return "Sex must begin in 'M', 'F', or 'U'";
    if (auto line = firstChildWithTag("SEX"))
        line->setContents(letter);
    else
        addSexAfterNames(letter);
    setChangeDate();
    return std::nullopt;
}

bool INDIRecord::leaveSpouseFamilies() {
    bool removed = false;
    for (const auto& link : findChildren("FAMS", false)) {
        // The family drops its side first, then the FAMS line goes. A link whose family cannot be
        // found is still removed and counts as removed.
        if (auto family = std::dynamic_pointer_cast<FAMRecord>(linkedRecord(link->contents(), "FAM")))
            family->detachSpouseByID(grecordID());
        removeStructure(link, this, nullptr);
        removed = true;
    }
    return removed;
}

void INDIRecord::changeSex(const std::optional<std::string>& value) {
    auto line = firstChildWithTag("SEX");
    const bool hadSex = line != nullptr;
    if (line) {
        const std::string letter = line->contents().empty() ? "U" : upperFirst(std::string(line->contents()));
        // The sex already held is kept as it is: flipping it, or leaving the
        // families, would change what the caller asked to keep.
        if (value && upperFirst(*value) == letter) return;
        if (letter == "M" || letter == "F") {
            line->setContents(letter == "M" ? "F" : "M");
        } else if (value) {
            // An unknown sex that receives a value contradicts no family role, so this branch
            // returns before the spouse links are cut.
            line->setContents(*value);
            NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                                     static_cast<const GEDCOMObject*>(this), {});
            setChangeDate();
            return;
        } else {
            line->setContents("M");
        }
    } else {
        // A missing SEX line is treated like an unknown one: a given value ends the work here,
        // while the default M goes on to leave the spouse families.
        addSexAfterNames(value.value_or("M"));
        if (value) {
            setChangeDate();
            return;
        }
    }
    // leaveSpouseFamilies must stand first: behind hadSex, the short circuit would keep the links
    // of a person who had no SEX line. The notification is posted here only when the sole change
    // was to the text of an existing line; added or removed lines went through addStructure or
    // removeStructure.
    if (!leaveSpouseFamilies() && hadSex)
        NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                                 static_cast<const GEDCOMObject*>(this), {});
    setChangeDate();
}

// ---- drops

const GEDCOMRecord::DropTable& INDIRecord::dropTable() const {
    // Built once, on the first call. The casts turn members of this class into the base handler
    // type, so these entries may only be called on an INDIRecord.
    static const DropTable table = extendDropTable(
        baseDropTable(), {
                             {"dropINDIRecord:", static_cast<DropHandler>(&INDIRecord::dropINDIRecord)},
                             {"dropINDICtrlRecord:", static_cast<DropHandler>(&INDIRecord::dropINDICtrlRecord)},
                             {"dropFAMRecord:", static_cast<DropHandler>(&INDIRecord::dropFAMRecord)},
                         });
    return table;
}

GEDCOMRecord::DropAnswer INDIRecord::dropLink(const std::shared_ptr<GEDCOMRecord>& dropped, const std::string& tag,
                                              const char* existing, const char* self) {
    if (!dropped) return std::string("No record was dropped.");
    // nullopt means the link was made; a string is the reason for refusal. Both checks come before
    // attachLink, so a refused drop changes nothing.
    if (hasLink(tag, dropped->grecordID())) return std::string(existing);
    if (dropped.get() == this) return std::string(self);
    attachLink(*dropped, tag);
    return std::nullopt;
}

GEDCOMRecord::DropAnswer INDIRecord::dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropLink(dropped, "ASSO", "That record is already associated with this record.",
                    "Cannot associate a record with itself.");
}

GEDCOMRecord::DropAnswer INDIRecord::dropINDICtrlRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropLink(dropped, "ALIA", "That record is already an alias to this record.",
                    "Cannot make a record an alias of itself.");
}

GEDCOMRecord::DropAnswer INDIRecord::dropFAMRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    // A dropped family is linked as an association, not through FAMS or FAMC, the two tags
    // isConnected looks for.
    return dropLink(dropped, "ASSO", "That record is already associated with this record.",
                    "Cannot associate a record with itself.");
}

}  // namespace kl
