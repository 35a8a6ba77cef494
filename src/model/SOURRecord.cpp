// A source's fields, names, links, drops, merge rules and script keys.
#include "model/SOURRecord.h"

#include <map>

#include "foundation/MainThread.h"
#include "model/GEDCOMStructure.h"
#include "foundation/TextCase.h"
#include "foundation/Utf8.h"
#include "model/wex.h"

namespace kl {

namespace {

using Getter = std::string (SOURRecord::*)() const;
using Setter = void (SOURRecord::*)(const std::string&);

// Pairs the reader and writer of one script key, so that both script methods share a single table
// and cannot disagree about which keys exist.
struct FieldKey {
    Getter get;
    Setter set;
};

// The key "sourceDetails" maps to the publisher accessors and so to the PUBL line. A key added
// here becomes both readable and writable by scripts.
const std::map<std::string, FieldKey, std::less<>>& fieldKeys() {
    static const std::map<std::string, FieldKey, std::less<>> keys{
        {"sourceTitle", {&SOURRecord::sourceTitle, &SOURRecord::setSourceTitle}},
        {"sourceAuthors", {&SOURRecord::sourceAuthors, &SOURRecord::setSourceAuthors}},
        {"sourceDetails", {&SOURRecord::sourcePublisher, &SOURRecord::setSourcePublisher}},
        {"sourceType", {&SOURRecord::sourceType, &SOURRecord::setSourceType}},
        {"sourceURL", {&SOURRecord::sourceURL, &SOURRecord::setSourceURL}},
        {"sourceDate", {&SOURRecord::sourceDate, &SOURRecord::setSourceDate}},
    };
    return keys;
}

}  // namespace

const std::vector<std::string>& SOURRecord::linkTags() {
    static const std::vector<std::string> tags{"SOUR"};
    return tags;
}

// ---- fields

void SOURRecord::setSourceData(const std::string& value, const std::string& tag, Setter recall) {
    // `recall` is the public setter that made this call. Outside a store the raw value is queued
    // and later passed through that setter again, which supplies the tag itself, so the tag need
    // not be captured.
    if (deferUntilInstalled([this, value, recall] { (this->*recall)(value); })) return;
    setDataWithTag(tag, removeReturns(value));
}

void SOURRecord::setSourceTitle(const std::string& v) { setSourceData(v, "TITL", &SOURRecord::setSourceTitle); }
void SOURRecord::setSourceAuthors(const std::string& v) { setSourceData(v, "AUTH", &SOURRecord::setSourceAuthors); }
void SOURRecord::setSourcePublisher(const std::string& v) {
    setSourceData(v, "PUBL", &SOURRecord::setSourcePublisher);
}
void SOURRecord::setSourceType(const std::string& v) { setSourceData(v, "_TYPE", &SOURRecord::setSourceType); }
void SOURRecord::setSourceURL(const std::string& v) { setSourceData(v, "_URL", &SOURRecord::setSourceURL); }
void SOURRecord::setSourceDate(const std::string& v) { setSourceData(v, "_DATE", &SOURRecord::setSourceDate); }
// Writes the short name to ABBR and leaves TITL alone; viewName prefers ABBR, so the new name
// shows at once.
void SOURRecord::setViewName(const std::string& v) { setSourceData(v, "ABBR", &SOURRecord::setViewName); }

// ---- names

std::string SOURRecord::viewName() const {
    // The short name wins over the title, and the ID stands in when both are empty. A name of
    // several lines is cut to its first.
    std::string name = dataWithTag("ABBR");
    if (name.empty()) name = sourceTitle();
    if (name.empty()) return "Source ID " + grecordID();
    return wex::getFirstLine(name);
}

// A name of 30 characters is returned whole; one of 31 becomes its first 30 plus "...". advance
// supplies the byte offset that substr needs, so a multi-byte character is not split.
std::string SOURRecord::ipnName() const {
    const std::string name = viewName();
    if (!utf8::longerThan(name, 30)) return name;
    return name.substr(0, utf8::advance(name, 0, 30)) + "...";
}

std::string SOURRecord::googleWords() const { return sourceTitle() + " " + sourceAuthors(); }

std::optional<std::vector<std::string>> SOURRecord::viewTags() const {
    std::vector<std::string> tags;
    // Tests that the line exists, not that it has text, so an empty ABBR line is still listed.
    // With neither line the answer is nullopt rather than an empty list.
    for (const char* tag : {"ABBR", "TITL"})
        if (firstChildWithTag(tag)) tags.emplace_back(tag);
    if (tags.empty()) return std::nullopt;
    return tags;
}

std::string SOURRecord::textForNewRecord(bool) { return "1 TITL New Source\n" + createdText(); }

// Fills the TITL line that textForNewRecord creates; without one the text is not stored.
void SOURRecord::insertNewUserText(const std::string& text) {
    if (auto title = firstChildWithTag("TITL")) title->setContents(text);
}

// ---- links

bool SOURRecord::canLinkTo(std::string_view type) const {
    // These are the kinds the source itself may point to. Individuals and families are joined the
    // other way round, by a SOUR line in their own record; see dropCiting.
    return type == "REPO" || type == "NOTE" || type == "OBJE";
}

// An uncited source passes whatever ID is given. A cited one passes only if an ID is given and the
// back links hold nothing else; nullopt then gives false.
bool SOURRecord::isNotLinkedToRecordsBesides(const std::optional<std::string>& recordID) {
    if (!hasCrossRefs()) return true;
    return recordID && backLinksHoldOnly(recordID);
}

// Looks at the number of citing IDs, not at the record passed in: one ID gives false, two give
// true.
bool SOURRecord::shouldVerifyDeleteAsChildOf(const GEDCOMRecord&) const { return crossRefIDs().size() >= 2; }

// The base entries are kept and three are added, once, on first use. The casts store SOURRecord
// methods as the base handler type, so these handlers may be invoked only on a SOURRecord.
const GEDCOMRecord::DropTable& SOURRecord::dropTable() const {
    static const DropTable table =
        extendDropTable(baseDropTable(), {
                                             {"dropREPORecord:", static_cast<DropHandler>(&SOURRecord::dropREPORecord)},
                                             {"dropINDIRecord:", static_cast<DropHandler>(&SOURRecord::dropINDIRecord)},
                                             {"dropFAMRecord:", static_cast<DropHandler>(&SOURRecord::dropFAMRecord)},
                                         });
    return table;
}

// A returned string is the refusal to show, and nullopt means the link was made. The
// same-repository test has to precede the general one, which would otherwise answer for it with
// the less exact message.
GEDCOMRecord::DropAnswer SOURRecord::dropREPORecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    if (!dropped) return std::string("No record was dropped.");
    if (hasLink("REPO", dropped->grecordID())) return std::string("The dropped repository is already attached to this record.");
    if (firstChildWithTag("REPO")) return std::string("The source record is already attached to a repository.");
    attachLink(*dropped, "REPO");
    return std::nullopt;
}

// The citation is written into the dropped record, not into this source. Its SOUR lines are
// searched for this source's ID first, so that dropping the same record twice does not cite the
// source twice.
GEDCOMRecord::DropAnswer SOURRecord::dropCiting(const std::shared_ptr<GEDCOMRecord>& dropped, const char* refusal) {
    if (!dropped) return std::string("No record was dropped.");
    for (const auto& link : dropped->findChildren("SOUR", false))
        if (link->contents() == grecordID()) return std::string(refusal);
    dropped->attachRefedLink(holdRecord(), "SOUR");
    return std::nullopt;
}

GEDCOMRecord::DropAnswer SOURRecord::dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropCiting(dropped, "The dragged individual is already linked to this source.");
}

GEDCOMRecord::DropAnswer SOURRecord::dropFAMRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropCiting(dropped, "The dragged family is already linked to this source.");
}

// ---- merging

bool SOURRecord::canMergeWith(const GEDCOMRecord& other) {
    // The cast gives null for any other kind of record, which is refused before its title is read.
    // Case is ignored, so "Census" matches "CENSUS", and two empty titles also count as equal.
    const auto* source = dynamic_cast<const SOURRecord*>(&other);
    return source && textcase::lower(sourceTitle()) == textcase::lower(source->sourceTitle()) &&
           textcase::lower(sourceType()) == textcase::lower(source->sourceType());
}

std::string SOURRecord::mergeRequirement() const {
    return "To merge sources, they must have the same titles and be the same type of source.";
}

bool SOURRecord::removeDuplicateLinksAfterMerge() {
    // The counts are added rather than joined with ||, so all three removals run even when the
    // first finds something. C++ does not fix their order within the sum, so none may depend on
    // another.
    const std::int64_t removed =
        removeDuplicateLinks("OBJE") + removeDuplicateLinks("NOTE") + removeDuplicateEvents("DATA");
    return removed >= contextInfo().toInteger(0);
}

// ---- scripting

std::optional<std::string> SOURRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    auto it = fieldKeys().find(name);
    // A known key with no line in the record yields an empty string, not nullopt; unknown keys go
    // to the base class.
    if (it != fieldKeys().end()) return (this->*(it->second.get))();
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool SOURRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    auto it = fieldKeys().find(name);
    if (it == fieldKeys().end()) return GEDCOMRecord::klis_setAttribute(name, value, sender);
    // The lambda owns a shared handle, so the source outlives the dispatched call. The setter
    // pointer and value are captured by copy.
    auto self = std::static_pointer_cast<SOURRecord>(holdRecord());
    const Setter setter = it->second.set;
    Dispatcher::current().postAndWait([self, setter, value] { ((*self).*setter)(value); });
    // True means the key was recognised; for a source not yet in a store the setter has merely
    // queued the value.
    return true;
}

std::shared_ptr<Object> SOURRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    // Hands out the citing records from the back-link IDs; the citations themselves are not
    // searched.
    if (name == "referencedBy") return recordsListValue(sender, crossRefIDs());
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

}  // namespace kl
