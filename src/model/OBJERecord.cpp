// The multimedia object's names, accessors, links, drops, keywords and
// script keys. Its paths and files are in OBJERecord+Paths.cpp and
// OBJERecord+Files.cpp, its report text in OBJERecord+Report.cpp.
#include "model/OBJERecord.h"
#include "foundation/AsciiText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "dates/DateBridge.h"
#include "foundation/FormatText.h"
#include "foundation/MainThread.h"
#include "foundation/Utf8.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

// Everything the object knows is read from its tree of tagged lines on each call: a file line
// whose children hold title and format, with date, place and keywords on lines of their own.
// Setters edit those lines, and several stamp the change date themselves. Links run the other way,
// as kLinkTag lines in the citing records, so drops, removal and ID changes act on those records.
// Script keys map to the same accessors, and script writes are passed to the main thread. The
// constant here is the length in characters past which setKeywords closes a line.
constexpr std::size_t kKeywordLineLength = 80;

// Text that is all white space gives an empty string: the first loop runs to the end and the
// second stops at once.
std::string trimmed(std::string_view text) {
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t b = 0, e = text.size();
    while (b < e && white(text[b])) ++b;
    while (e > b && white(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// The order is part of the meaning: mmFormType returns a word's index plus one, so "photo" is 1
// and "other" is 14. Inserting or moving a word changes the numbers of those after it.
constexpr std::array<const char*, 14> kMediaWords{
    "photo", "video", "audio", "card", "book", "electronic", "fiche", "film", "magazine", "manuscript",
    "newspaper", "map", "tombstone", "other",
};

}  // namespace

OBJERecord::OBJERecord(std::string recordID, std::string type)
    : GEDCOMRecord(std::move(recordID), std::move(type)) {}

OBJERecord::~OBJERecord() = default;

// The reference is to one shared string, so assigning through it changes the tag that all
// multimedia objects look for and write from then on.
std::string& OBJERecord::OBJEFileTag() {
    static std::string tag = "FILE";
    return tag;
}

// Only the first file line counts when there are several; the result is null when there is none.
StructureRef OBJERecord::fileStructure() const { return firstChildWithTag(OBJEFileTag()); }

// The new line is not yet in the tree; callers still have to pass it to addStructure.
StructureRef OBJERecord::line(int level, std::string tag, std::string contents) {
    return GEDCOMStructure::make(this, level, std::move(tag), std::move(contents));
}

// ---- names

StructureRef OBJERecord::titleStructure() const {
    // The title is looked for below the file line, so a TITL directly under the record is not
    // found here. ipnName tries that one as well.
    auto file = fileStructure();
    return file ? file->firstChildWithTag("TITL") : nullptr;
}

// An empty title counts as no title, and the localized text with the record's ID takes its place.
std::string OBJERecord::viewName() const {
    auto title = titleStructure();
    if (title && !title->contents().empty()) return std::string(title->contents());
    return formatText(LibraryServices::current()->localString("Multimedia Object ID %@"), {grecordID()});
}

// Tags run from the inner line outwards, title before file. Without a file line there is no value
// at all, even if the record has other lines.
std::optional<std::vector<std::string>> OBJERecord::viewTags() const {
    if (!fileStructure()) return std::nullopt;
    if (titleStructure()) return std::vector<std::string>{"TITL", OBJEFileTag()};
    return std::vector<std::string>{OBJEFileTag()};
}

void OBJERecord::setViewName(const std::string& name) {
    // The name is captured by value because the deferred call may run after the caller's string is
    // gone; it then enters this method again from the top.
    if (deferUntilInstalled([this, name] { setViewName(name); })) return;
    const std::string text = removeReturns(name);
    if (auto title = titleStructure()) {
        title->setContents(text);
    } else {
        // A level 2 title needs a level 1 line above it, so an object without a file line first
        // gets an empty one.
        auto file = fileStructure();
        if (!file) {
            file = line(1, OBJEFileTag(), "");
            addStructure(file, this, nullptr, false);
        }
        addStructure(line(2, "TITL", text), file.get(), nullptr, false);
    }
    setChangeDate();
}

std::string OBJERecord::ipnName() const {
    if (auto title = titleStructure(); title && !title->contents().empty()) return std::string(title->contents());
    if (auto title = firstChildWithTag("TITL"); title && !title->contents().empty())
        return std::string(title->contents());
    return "untitled";
}

std::string OBJERecord::textForNewRecord(bool) {
    return formatText(LibraryServices::current()->localString("1 %@ (Choose... a file or enter URL)\n%@"),
                      {OBJEFileTag(), createdText()});
}

// Fills the first title found under a direct child of the record. It creates no title line, so the
// text goes nowhere if there is none, and it sets no change date itself.
void OBJERecord::insertNewUserText(const std::string& text) {
    if (!fileStructure()) return;
    for (const auto& child : structures())
        if (auto title = child->firstChildWithTag("TITL")) {
            title->setContents(text);
            return;
        }
}

// ---- links, merging and deletion

bool OBJERecord::canLinkTo(std::string_view type) const { return type == "SOUR" || type == "NOTE"; }

// File names are compared without regard to ASCII case, so "A.JPG" matches "a.jpg". A missing file
// line reads as an empty name, which makes two objects without files equal.
bool OBJERecord::canMergeWith(const GEDCOMRecord& other) {
    auto fileOf = [](const GEDCOMRecord& record) {
        auto file = record.firstChildWithTag(OBJEFileTag());
        return file ? asciiLower(file->contents()) : std::string();
    };
    return fileOf(*this) == fileOf(other);
}

std::string OBJERecord::mergeRequirement() const {
    return "To merge multimedia objects, they must be linked to the same file or web site.";
}

void OBJERecord::removeAllLinks() {
    // Copied: each detach shortens the list being walked.
    const std::vector<std::string> citing = crossRefIDs();
    // An ID that no longer leads to a record is skipped.
    for (const auto& recordID : citing)
        if (auto record = linkedRecord(recordID, "")) record->detachCrossRef(kLinkTag, grecordID());
    // Style sheet links are detached through the model rather than record by record, so this step
    // is passed over when the object has no model.
    if (model()) model()->detachAllCSSLinksTo(grecordID());
    GEDCOMRecord::removeAllLinks();
}

void OBJERecord::changeAllLinksFromID(const std::string& oldID, const std::string& newID, bool withUndo) {
    // A copy is walked because changing a link can alter the list of citing records.
    const std::vector<std::string> citing = crossRefIDs();
    for (const auto& recordID : citing) {
        auto record = linkedRecord(recordID, "");
        if (!record) continue;
        if (withUndo)
            record->changeCrossRefUndo(kLinkTag, oldID, newID);
        else
            record->changeCrossRef(kLinkTag, oldID, newID);
    }
    // A style sheet is also registered with the model under its new ID; note that the new ID comes
    // first in this call and second in the others. mmFormat gives lower case, so the constant must
    // be lower case to match.
    if (mmFormat() == kStyleSheetFormat && model()) model()->addCSSDictionaryObject(newID, oldID);
    GEDCOMRecord::changeAllLinksFromID(oldID, newID, withUndo);
}

const GEDCOMRecord::DropTable& OBJERecord::dropTable() const {
    // Built once, on the first call, from the base table plus the two handlers. The casts turn
    // members of this class into base class handlers, which is valid only while they are invoked
    // on an OBJERecord.
    static const DropTable table =
        extendDropTable(baseDropTable(), {
                                             {"dropINDIRecord:", static_cast<DropHandler>(&OBJERecord::dropINDIRecord)},
                                             {"dropFAMRecord:", static_cast<DropHandler>(&OBJERecord::dropFAMRecord)},
                                         });
    return table;
}

// The answer is a refusal text, or no value when the drop succeeded. The link is written into the
// dropped individual, pointing at this object, so the duplicate check asks that record too.
GEDCOMRecord::DropAnswer OBJERecord::dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    if (!dropped) return std::string("No record was dropped.");
    if (dropped->hasLink(kLinkTag, grecordID()))
        return std::string("The dragged individual is already linked to this multimedia object.");
    dropped->attachRefedLink(holdRecord(), kLinkTag);
    return std::nullopt;
}

// Works as for individuals: the family receives the link, and a returned text means nothing was
// changed.
GEDCOMRecord::DropAnswer OBJERecord::dropFAMRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    if (!dropped) return std::string("No record was dropped.");
    if (dropped->hasLink(kLinkTag, grecordID()))
        return std::string("The dragged family is already linked to this multimedia object.");
    dropped->attachRefedLink(holdRecord(), kLinkTag);
    return std::nullopt;
}

// With no citing records the answer is true whatever ID is given. With some, a missing ID gives
// false, since there is then no record to except.
bool OBJERecord::isNotLinkedToRecordsBesides(const std::optional<std::string>& recordID) {
    if (!hasCrossRefs()) return true;
    if (!recordID) return false;
    return backLinksHoldOnly(recordID);
}

// One citing record is not enough to ask; verification starts at two entries.
bool OBJERecord::shouldVerifyDeleteAsChildOf(const GEDCOMRecord&) const { return crossRefIDs().size() >= 2; }

// ---- data

std::optional<std::string> OBJERecord::firstPlace() const {
    auto found = const_cast<OBJERecord*>(this)->findAllStructuresWithTag("_LOC", std::nullopt);
    // No value means there is no _LOC line; a line with empty contents gives an empty string
    // instead.
    if (found.empty()) return std::nullopt;
    return std::string(found.front().structure->contents());
}

// Keywords from all _KEY lines directly under the record are joined in order, without removing
// duplicates. "farm; ; barn;" yields "farm" and "barn", as empty pieces are dropped.
std::vector<std::string> OBJERecord::keywords() const {
    std::vector<std::string> words;
    for (const auto& child : structures()) {
        if (child->gtag() != "_KEY") continue;
        std::string_view rest = child->contents();
        for (;;) {
            const std::size_t semi = rest.find(';');
            // On the last piece semi is npos, so substr takes all that remains before the loop
            // ends.
            std::string word = trimmed(rest.substr(0, semi));
            if (!word.empty()) words.push_back(std::move(word));
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
    }
    return words;
}

void OBJERecord::setKeywords(const Array& newKeywords) {
    // The old lines are collected before any edit, because writing and removing below change the
    // list of children.
    StructureList existing;
    for (const auto& child : structures())
        if (child->gtag() == "_KEY") existing.push_back(child);
    std::size_t used = 0;
    bool changed = false;
    std::string buffer;
    // Old _KEY lines are reused in order before new ones are added at the end. A rewritten line
    // counts as a change even if its text is the same.
    auto writeOut = [&] {
        if (used < existing.size())
            existing[used++]->setContents(buffer);
        else
            addStructure(line(1, "_KEY", buffer), this, lastStructure().get(), false);
        buffer.clear();
        changed = true;
    };
    for (std::size_t i = 0; i < newKeywords.size(); ++i) {
        // Array entries that are not strings are passed over, as are blank ones.
        if (const std::string* text = newKeywords[i].string()) {
            const std::string word = trimmed(*text);
            if (!word.empty()) {
                if (!buffer.empty()) buffer += "; ";
                buffer += word;
            }
        }
        // Worked out for skipped entries too, so that words waiting in the buffer are still
        // written when the array ends in a blank or a non-string. Words of 50 and 40 characters
        // share one line: 50 is within 80, and only at 50 + 2 + 40 = 92 is the line written.
        const bool last = i + 1 == newKeywords.size();
        // A keyword is never split, so a line may pass the length.
        if (utf8::longerThan(buffer, kKeywordLineLength) || (last && !buffer.empty())) writeOut();
    }
    // Old lines left over are removed, so an empty array clears all keywords.
    for (std::size_t k = used; k < existing.size(); ++k) {
        removeStructure(existing[k], this, nullptr);
        changed = true;
    }
    if (changed) setChangeDate();
}

// ---- accessors

std::string OBJERecord::mmFileName(bool* isURL) const {
    // The FORM value decides this, not the look of the file name. The pointer may be null when the
    // caller does not need the answer.
    if (isURL) *isURL = mmFormat() == kWebFormat;
    auto file = fileStructure();
    return file ? std::string(file->contents()) : std::string();
}

// Lower-cased here so that callers can compare with constants directly; empty when the file or
// FORM line is missing.
std::string OBJERecord::mmFormat() const {
    auto file = fileStructure();
    if (!file) return {};
    auto form = file->firstChildWithTag("FORM");
    return form ? asciiLower(form->contents()) : std::string();
}

// Follows file, FORM and MEDI downwards, and a gap at any step gives MediaNone, as does a word not
// in the list. "Card" is lower-cased, found at index 3 and returned as 4.
int OBJERecord::mmFormType() const {
    auto file = fileStructure();
    auto form = file ? file->firstChildWithTag("FORM") : nullptr;
    auto medi = form ? form->firstChildWithTag("MEDI") : nullptr;
    if (!medi) return MediaNone;
    const std::string word = asciiLower(medi->contents());
    for (std::size_t i = 0; i < kMediaWords.size(); ++i)
        if (word == kMediaWords[i]) return static_cast<int>(i) + 1;
    return MediaNone;
}

std::string OBJERecord::mmObjectDate() const { return dataWithTag("_DATE"); }

void OBJERecord::setMmObjectDate(const std::string& date) { setGenericTag("_DATE", std::nullopt, date); }

std::string OBJERecord::mmObjectDateUser() const {
    const std::string date = mmObjectDate();
    return date.empty() ? date : userDisplayDate(date);
}

// An empty date gives 0, so callers must treat 0 as undated. For a date that covers a span this is
// its first day, and mmObjectSDNMax gives the last.
std::int64_t OBJERecord::mmObjectSDN() const {
    const std::string date = mmObjectDate();
    return date.empty() ? 0 : static_cast<std::int64_t>(earliestSdnForDate(date));
}

std::int64_t OBJERecord::mmObjectSDNMax() const {
    const std::string date = mmObjectDate();
    return date.empty() ? 0 : static_cast<std::int64_t>(latestSdnForDate(date));
}

std::string OBJERecord::mmObjectPlace() const { return dataWithTag("_LOC"); }

void OBJERecord::setMmObjectPlace(const std::string& place) { setGenericTag("_LOC", std::nullopt, place); }

// The parent tag places FORM under the file line, where mmFormat reads it; date and place are set
// without a parent.
void OBJERecord::setMmObjectForm(const std::string& form) { setGenericTag("FORM", OBJEFileTag(), form); }

// Uses changeContents and sets no change date itself, unlike setFileLink, which uses setContents
// and then does. Neither creates a missing file line.
void OBJERecord::setFileFullPath(const std::string& path) {
    if (auto file = fileStructure()) file->changeContents(path);
}

void OBJERecord::setFileLink(const std::string& path) {
    auto file = fileStructure();
    if (!file) return;
    file->setContents(path);
    setChangeDate();
}

// ---- script keys

std::optional<std::string> OBJERecord::objeAttribute(const std::string& key) const {
    using Getter = std::string (*)(const OBJERecord&);
    // The day numbers are returned as decimal text, so an undated object answers "0" rather than
    // no value.
    static const std::map<std::string, Getter, std::less<>> getters{
        {"objectDate", [](const OBJERecord& r) { return r.mmObjectDate(); }},
        {"objectDateUser", [](const OBJERecord& r) { return r.mmObjectDateUser(); }},
        {"objectForm", [](const OBJERecord& r) { return r.mmObjectForm(); }},
        {"objectPath", [](const OBJERecord& r) { return r.readFullPath(); }},
        {"objectPlace", [](const OBJERecord& r) { return r.mmObjectPlace(); }},
        {"objectSDN", [](const OBJERecord& r) { return std::to_string(r.mmObjectSDN()); }},
        {"objectSDNMax", [](const OBJERecord& r) { return std::to_string(r.mmObjectSDNMax()); }},
    };
    auto it = getters.find(key);
    if (it == getters.end()) return std::nullopt;
    return it->second(*this);
}

// Three answers: true when the value was set, false for a key that can be read but not set, such
// as "objectSDN", and no value for an unknown key.
std::optional<bool> OBJERecord::setObjeAttribute(const std::string& key, const std::string& value) {
    using Setter = void (OBJERecord::*)(const std::string&);
    static const std::map<std::string, Setter, std::less<>> setters{
        {"objectDate", &OBJERecord::setMmObjectDate},
        {"objectForm", &OBJERecord::setMmObjectForm},
        {"objectPlace", &OBJERecord::setMmObjectPlace},
    };
    if (auto it = setters.find(key); it != setters.end()) {
        (this->*(it->second))(value);
        return true;
    }
    if (objeAttribute(key)) return false;
    return std::nullopt;
}

std::optional<std::string> OBJERecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    if (auto value = objeAttribute(name)) return value;
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool OBJERecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    // Reading the key first means that names unknown here go straight to the base class without
    // waiting for the main thread.
    if (objeAttribute(name)) {
        // Only the settable keys change the tree, on the main thread.
        auto self = std::static_pointer_cast<OBJERecord>(holdRecord());
        std::optional<bool> done;
        // Capturing by reference works because the call waits until the block has run; self keeps
        // the record alive meanwhile. A read-only key leaves done false and falls through to the
        // base class.
        Dispatcher::current().postAndWait([self, &name, &value, &done] { done = self->setObjeAttribute(name, value); });
        if (done.value_or(false)) return true;
    }
    return GEDCOMRecord::klis_setAttribute(name, value, sender);
}

std::shared_ptr<Object> OBJERecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    // The citing records come back as a list, in the order crossRefIDs gives them.
    if (name == "referencedBy") return recordsListValue(sender, crossRefIDs());
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

std::shared_ptr<GEDCOMRecord> OBJERecord::portraitImage() const {
    // The object is its own portrait. A shared_ptr must already own it, or shared_from_this
    // throws; the cast removes the const that this method adds.
    return std::const_pointer_cast<GEDCOMRecord>(std::static_pointer_cast<const GEDCOMRecord>(shared_from_this()));
}

}  // namespace kl
