// A repository's names, its computed back links and report prose.
#include "model/REPORecord.h"

#include "foundation/HTMLText.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"

namespace kl {

namespace {

// IDs are compared as whole strings and the search stops at the first match, so a source whose
// REPO lines name the repository twice still appears once in crossRefsOnTheFly.
bool namesRepository(const GEDCOMRecord& source, const std::string& repositoryID) {
    for (const auto& id : source.linkedIDs("REPO"))
        if (id == repositoryID) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& REPORecord::linkTags() {
    static const std::vector<std::string> tags{"REPO", "SOUR"};
    return tags;
}

std::string REPORecord::viewName() const {
    std::string name = dataWithTag("NAME");
    return name.empty() ? "Repository ID " + grecordID() : name;
}

std::optional<std::vector<std::string>> REPORecord::viewTags() const {
    return viewTagWhenPresent("NAME");
}

// The NAME line made here is the one insertNewUserText later overwrites; without it the user's
// text would be dropped silently. The flag changes nothing.
std::string REPORecord::textForNewRecord(bool) { return "1 NAME New Repository\n" + createdText(); }

void REPORecord::insertNewUserText(const std::string& text) {
    if (auto name = firstChildWithTag("NAME")) name->setContents(text);
}

void REPORecord::setViewName(const std::string& name) {
    // Before installation the call is put off: the lambda holds its own copy of the name and runs
    // this method again, which then takes the path below.
    if (deferUntilInstalled([this, name] { setViewName(name); })) return;
    if (auto line = firstChildWithTag("NAME"))
        line->setContents(name);
    else
        addStructure(GEDCOMStructure::make(this, 1, "NAME", name), this, nullptr, false);
    setChangeDate();
}

std::vector<std::string> REPORecord::crossRefsOnTheFly(const std::vector<std::shared_ptr<GEDCOMRecord>>& records) const {
    std::vector<std::string> ids;
    // Null entries are passed over. Of three sources where the first and third name this
    // repository, two IDs come back.
    for (const auto& source : records)
        if (source && namesRepository(*source, grecordID())) ids.push_back(source->grecordID());
    return ids;
}

std::vector<std::string> REPORecord::crossRefsOnTheFly() {
    if (!model()) return {};
    return crossRefsOnTheFly(model()->recordsOfType("SOUR"));
}

bool REPORecord::isConnected() {
    if (!model()) return false;
    for (const auto& source : model()->recordsOfType("SOUR"))
        if (namesRepository(*source, grecordID())) return true;
    return false;
}

std::string REPORecord::mergeRequirement() const {
    return "To merge repositories, they must must have the same name.";
}

bool REPORecord::removeDuplicateLinksAfterMerge() {
    return removeDuplicateLinks("NOTE") >= contextInfo().toInteger(0);
}

// ---- report prose

Value REPORecord::reportDescription(std::uint32_t options) const {
    const bool escape = options & kReportEscapesText;
    const bool links = options & ReportLinks;
    const bool pron = options & ReportPron;
    // Under the escaping option the texts are escaped here, before any markup is added, so that
    // the link tags built around them stay intact.
    const std::string name = formatForReport(viewName(), escape);
    const std::string address = formatForReport(dataWithTag("ADDR"), escape);
    const std::string phone = formatForReport(dataWithTag("PHON"), escape);
    const std::string email = formatForReport(dataWithTag("_EMAIL"), escape);
    const std::string shownName = (options & ReportMainLink) ? report::link(grecordID(), name) : name;
    // The address goes into mailto: as its own text, so it cannot name
    // another scheme; one that does not read as an address is no link.
    const std::string rawEmail = formatForReport(dataWithTag("_EMAIL"), false);
    // The single quote is in the set because it would end the href attribute built below; a space
    // or a colon likewise leaves the email as plain text.
    const bool mailable = rawEmail.find_first_of(":/\\?#<>\"' \t") == std::string::npos;
    const std::string href = links && mailable ? htmlURL("mailto:" + rawEmail, {"mailto"}) : std::string();
    const std::string mail = href.empty() ? email : "<a href='" + href + "'>" + email + "</a>";

    if (options & ReportList) {
        Array lines;
        // The pronoun option leaves out the name line, so a repository with no other details gives
        // an empty array.
        if (!pron) lines.emplace_back("Repository: " + shownName);
        if (!address.empty()) lines.emplace_back("Address: " + address);
        if (!phone.empty()) lines.emplace_back("Phone: " + phone);
        if (!email.empty()) lines.emplace_back("Email: " + mail);
        return Value(std::move(lines));
    }
    std::string text;
    // The subject starts as the full noun and turns into the pronoun once a name sentence has
    // introduced the repository.
    std::string subject = "The repository's";
    if (!pron) {
        text = "The repository's name is " + shownName + ". ";
        subject = "It's";
    }
    if (!address.empty()) text += subject + " address is " + address + ". ";
    // Phone and email share one sentence when both are present; otherwise the one that is there
    // gets its own, and with neither nothing is added.
    if (!phone.empty() && !email.empty())
        text += "It's phone number and email address are " + phone + " and " + mail + ".";
    else if (!phone.empty())
        text += "It's phone number is " + phone + ". ";
    else if (!email.empty())
        text += "It's email address is " + mail + ".";
    return Value(text);
}

}  // namespace kl
