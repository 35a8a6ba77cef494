// A book style's settings lines, their defaults for a new book, the
// dictionary handed to scripts and the individuals dropped on it.
#include "model/BookRecord.h"

#include <cctype>
#include <map>

#include "dates/DateBridge.h"
#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"

namespace kl {

namespace {

// The setting lines a new book starts with, in order.
struct DefaultLine {
    const char* tag;
    const char* value;  // nullptr: the user's name
};

// _XTEX and _TGEN are missing from kPlainSettings because bookSettings translates them or fills
// them in itself: "Y" here becomes "xelatex" there.
constexpr DefaultLine kDefaultLines[] = {
    {"_AUTH", nullptr}, {"_ANC", "all"},       {"_DES", "none"},      {"_FONT", "10"},     {"_FFAM", "Helvetica"},
    {"_LINE", "1.2"},   {"_PAPER", "US Letter"}, {"_SIZE", "Full Page"}, {"_TEXSTY", "Default"}, {"_TGEN", "4"},
    {"_XTEX", "Y"},     {"_TSET", "Y"},
};

// Level-1 lines handed on as they are.
constexpr std::pair<const char*, const char*> kPlainSettings[] = {
    {"_AUTH", "author"},     {"_EMAIL", "email"},        {"_ANC", "ancestors"},     {"_DES", "descendants"},
    {"_FONT", "fontSize"},   {"_FFAM", "fontFamily"},    {"_LINE", "lineSpread"},   {"_PAPER", "paperSize"},
    {"_SIZE", "pageSize"},   {"_TEXSTY", "styleSheet"},  {"_TSET", "typeset"},      {"_OVER", "overwrite"},
    {"_NTOP", "notesOption"}, {"_PTOP", "porOption"},    {"_TEXPATH", "texPath"},
};

// An empty value counts as no. Otherwise only the exact letters "n" and "N" do, so "No" or "false"
// reads as yes.
bool isNo(const std::string& value) { return value.empty() || value == "n" || value == "N"; }

// A null parent gives an empty string, so bookSettings can pass the result of a lookup without
// testing it first.
std::string childText(const StructureRef& parent, std::string_view tag) {
    auto child = parent ? parent->firstChildWithTag(tag) : nullptr;
    return child ? std::string(child->contents()) : std::string();
}

using BookGetter = std::string (BookRecord::*)() const;
using BookSetter = void (BookRecord::*)(const std::string&);

// Both klis_getAttribute and klis_setAttribute look names up here, so a key added with its getter
// and setter becomes readable and writable at once. A name not listed goes on to GEDCOMRecord.
const std::map<std::string, std::pair<BookGetter, BookSetter>, std::less<>>& scriptKeys() {
    static const std::map<std::string, std::pair<BookGetter, BookSetter>, std::less<>> keys{
        {"authorName", {&BookRecord::authorName, &BookRecord::setAuthorName}},
        {"authorEmail", {&BookRecord::authorEmail, &BookRecord::setAuthorEmail}},
        {"saveFolder", {&BookRecord::saveFolder, &BookRecord::setSaveFolder}},
    };
    return keys;
}

}  // namespace

std::string BookRecord::viewName() const {
    std::string description = dataWithTag("_DESC");
    return description.empty() ? "Book Style ID " + grecordID() : description;
}

std::optional<std::vector<std::string>> BookRecord::viewTags() const {
    return viewTagWhenPresent("_DESC");
}

// The line end comes before each line, not after, so the text can be put straight behind a first
// line that has none, as textForNewRecord does. When no user name is set, _AUTH is still written,
// with an empty value.
std::string BookRecord::createdText() {
    std::string text;
    for (const DefaultLine& line : kDefaultLines) {
        const std::string value =
            line.value ? line.value : UserDefaults::standard().stringForKey("User Name").value_or("");
        text += std::string("\n1 ") + line.tag + " " + value;
    }
    if (addingCreationDates()) {
        std::string time;
        // The call returns the date and fills in the time through the pointer. TYPE is at level 2
        // so that it belongs to the REFN line just above it.
        const std::string date = todayDateString(&time);
        text += "\n1 REFN " + date + " " + time + "\n2 TYPE Creation Date";
    }
    return text;
}

std::string BookRecord::textForNewRecord(bool) { return "1 _DESC Book Description" + createdText(); }

// Replaces the "Book Description" that textForNewRecord put in. Without a _DESC line nothing is
// added and the text is dropped.
void BookRecord::insertNewUserText(const std::string& text) {
    if (auto description = firstChildWithTag("_DESC")) description->setContents(text);
}

// ---- settings

void BookRecord::setBookData(const std::string& value, const std::string& tag, Setter recall) {
    // When the work is deferred, nothing is written now. The lambda later calls the public setter
    // again, which comes back through here and then stores the value. It copies the value because
    // the caller's reference may be gone by then.
    if (deferUntilInstalled([this, value, recall] { (this->*recall)(value); })) return;
    setDataWithTag(tag, removeReturns(value));
}

// Each setter passes its own address as recall. A setter that passed another's would write a
// deferred value under the wrong tag.
void BookRecord::setViewName(const std::string& v) { setBookData(v, "_DESC", &BookRecord::setViewName); }
void BookRecord::setAuthorName(const std::string& v) { setBookData(v, "_AUTH", &BookRecord::setAuthorName); }
void BookRecord::setAuthorEmail(const std::string& v) { setBookData(v, "_EMAIL", &BookRecord::setAuthorEmail); }
void BookRecord::setSaveFolder(const std::string& v) { setBookData(v, "_FLDR", &BookRecord::setSaveFolder); }

std::string BookRecord::anywhere(std::string_view tag) const {
    auto found = findStructureWithTag(tag);
    return found ? std::string(found->contents()) : std::string();
}

Dictionary BookRecord::bookSettings() const {
    Dictionary settings;
    for (const auto& [tag, key] : kPlainSettings) settings.set(key, Value(dataWithTag(tag)));
    const std::string generations = dataWithTag("_TGEN");
    // The same number a new book starts with, for a book whose line is missing or was emptied.
    settings.set("treeGenerations", Value(generations.empty() ? "4" : generations));
    // A book without the _XTEX line gets "pdflatex", although a new book, which starts with "Y",
    // gets "xelatex".
    settings.set("texCmd", Value(isNo(dataWithTag("_XTEX")) ? "pdflatex" : "xelatex"));
    settings.set("chinese", Value(isNo(dataWithTag("_CHN")) ? "No" : "Yes"));
    auto intro = findStructureWithTag("_INTRO");
    settings.set("introduction", Value(intro ? intro->contents() : ""));
    settings.set("introTeX", Value(childText(intro, "_TEX")));
    auto about = findStructureWithTag("_ABOUT");
    settings.set("aboutAuthor", Value(about ? about->contents() : ""));
    settings.set("aboutTeX", Value(childText(about, "_TEX")));
    auto copyright = findStructureWithTag("_COPY");
    // Only an exact "Y" counts. The two branches set different keys, so a script can tell the
    // cases apart by which key exists: "owner" and "grantees", or "noowner" and "nograntees" with
    // empty values.
    if (copyright && copyright->contents() == "Y") {
        settings.set("owner", Value(childText(copyright, "_OWNER")));
        settings.set("grantees", Value(childText(copyright, "_GTEES")));
    } else {
        settings.set("noowner", Value(""));
        settings.set("nograntees", Value(""));
    }
    Array individuals;
    // The individuals keep the order of linkedIDs. Without a model the array stays empty, but the
    // key is still set.
    for (const auto& id : linkedIDs("_INDI"))
        if (auto person = model() ? model()->recordWithID(id, "INDI") : nullptr)
            individuals.emplace_back(std::move(person));
    settings.set("individuals", Value(std::move(individuals)));
    return settings;
}

// ---- drops, prose and scripting

const GEDCOMRecord::DropTable& BookRecord::dropTable() const {
    // Built once, on the first call, from the base's entries plus this one. The cast to the base's
    // handler type is valid only while the handler is called on a BookRecord, so the table must
    // not serve another record type.
    static const DropTable table = extendDropTable(
        baseDropTable(), {{"dropINDIRecord:", static_cast<DropHandler>(&BookRecord::dropINDIRecord)}});
    return table;
}

// A returned string is the reason for refusing the drop; nullopt means the link was made. The ID
// is compared with the existing _INDI lines first, so the same person is not linked twice.
GEDCOMRecord::DropAnswer BookRecord::dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    if (!dropped) return std::string("No record was dropped.");
    for (const auto& line : findChildren("_INDI", false))
        if (line->contents() == dropped->grecordID())
            return std::string("The dropped individual record is already linked to this book.");
    attachLink(*dropped, "_INDI");
    return std::nullopt;
}

// ReportList changes the shape of the answer: an array of one line instead of a full sentence. The
// name goes through report::text before the link is built around it.
Value BookRecord::reportDescription(std::uint32_t options) const {
    const std::string shown = report::text(viewName(), options);
    const std::string name = (options & ReportMainLink) ? report::link(grecordID(), shown) : shown;
    if (options & ReportList) return Value(Array{Value("Book Description: " + name)});
    return Value("This book style record is for preparing a book with description " + name + ".");
}

std::optional<std::string> BookRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    auto it = scriptKeys().find(name);
    if (it != scriptKeys().end()) return (this->*(it->second.first))();
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool BookRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    auto it = scriptKeys().find(name);
    if (it == scriptKeys().end()) return GEDCOMRecord::klis_setAttribute(name, value, sender);
    // The shared pointer keeps the record alive until the posted setter has run.
    auto self = std::static_pointer_cast<BookRecord>(holdRecord());
    const BookSetter setter = it->second.second;
    // Waits for the setter, so the call has been made before true goes back to the script.
    Dispatcher::current().postAndWait([self, setter, value] { ((*self).*setter)(value); });
    return true;
}

std::shared_ptr<Object> BookRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    // The sender builds the dictionary object, so without one the answer is null.
    if (name == "bookSettings") return sender ? sender->makeDictionary(bookSettings()) : nullptr;
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

}  // namespace kl
