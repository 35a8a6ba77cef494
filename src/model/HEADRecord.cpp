// The header's own lines, its character set and software stamps, the
// submitter and language lines, and the home records.
#include "model/HEADRecord.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "foundation/FormatText.h"
#include "foundation/Numbers.h"
#include "foundation/ResourceFolder.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"

namespace kl {

namespace {

std::mutex& softwareMutex() {
    static std::mutex mutex;
    return mutex;
}

// The mutex and this value are function-local statics, so each is built on first use, and code
// that runs during static initialisation can already call them. The returned reference may only be
// used while softwareMutex is held.
HEADRecord::Software& currentSoftware() {
    static HEADRecord::Software software;
    return software;
}

// The CHAR line of each export encoding that does not write "UTF-8".
struct CharsetLine {
    unsigned encoding;
    const char* name;
    // A null version means the CHAR line gets no VERS line under it.
    const char* version;
};
// An encoding with no entry here is written as "UTF-8", the starting value in setCharacters.
constexpr CharsetLine kCharsetLines[] = {
    {HEADRecord::kEncodingUTF16, "UNICODE", nullptr},
    {HEADRecord::kEncodingWindowsLatin1, "WINDOWS", "ISO 8859-1"},
    {HEADRecord::kEncodingMacRoman, "ASCII", "MacOS Roman"},
    {HEADRecord::kEncodingANSEL, "ANSEL", nullptr},
};

constexpr const char* kFallbackHeader = "1 SOUR Kinlore II";

}  // namespace

// ---- software

HEADRecord::Software HEADRecord::software() {
    // The return value is copied before the lock is released, so a caller holds its own Software
    // and a later setSoftware cannot change it underneath.
    std::lock_guard lock(softwareMutex());
    return currentSoftware();
}

void HEADRecord::setSoftware(Software software) {
    std::lock_guard lock(softwareMutex());
    currentSoftware() = std::move(software);
}

// Packs two numbers into one: the tenths give the version and the thousandths the beta. For 2.013,
// 20.13 truncates to 20, hence "2.0", and 2013 % 10 is 3, hence "2.0b3"; the hundredths digit is
// not shown. The small addends keep a product that falls just short of a whole number from
// truncating to the one below. A beta digit of 0 adds nothing.
std::string HEADRecord::versionText(double versionAsNumber) {
    const double version = static_cast<int>(versionAsNumber * 10 + 0.001) / 10.0;
    const int beta = static_cast<int>(versionAsNumber * 1000 + 0.01) % 10;
    std::string text = formatFixed(version, 1);
    if (beta >= 1) text += "b" + std::to_string(beta);
    return text;
}

// ---- record operations

void HEADRecord::appendStructureLine(std::string& out) const { out.append("0 HEAD").append(lineEnding()); }

// The result never ends in a line break, and it is never empty: a resource that cannot be read, or
// that holds nothing but line breaks, gives the one-line fallback header instead.
std::string HEADRecord::textForNewRecord(bool) {
    std::optional<std::string> text = ResourceFolder::readResource("NewHeader", "txt");
    if (!text) return kFallbackHeader;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    return text->empty() ? std::string(kFallbackHeader) : *text;
}

void HEADRecord::simplifyGEDCOMInMode(int) {
    // A damaged header stays as read; nothing else of a header is tidied.
    if (corrupt() != 0) return;
    for (const auto& child : structures()) child->appendCONTandCONC();
}

bool HEADRecord::canLinkTo(std::string_view type) const {
    return type == "SUBM" || type == "INDI" || type == "FAM";
}

StructureRef HEADRecord::line(int level, std::string tag, std::string contents) {
    return GEDCOMStructure::make(this, level, std::move(tag), std::move(contents));
}

// ---- character set

void HEADRecord::setCharacters(unsigned encoding) {
    auto charLine = findChild("CHAR", false);
    if (!charLine) {
        // The contents here are provisional, since changeContents below sets the real name. The
        // line's place is provisional too: placeCharacterLine takes it out of the list and puts it
        // back where it belongs.
        charLine = line(1, "CHAR", "UTF-8");
        GEDCOMObject::addStructure(charLine);
    }
    const char* name = "UTF-8";
    const char* version = nullptr;
    for (const auto& entry : kCharsetLines)
        if (entry.encoding == encoding) {
            name = entry.name;
            version = entry.version;
        }
    placeCharacterLine(charLine);
    // The old children go before the new name is set. Otherwise a header changed from "WINDOWS" to
    // "UTF-8" would keep "ISO 8859-1" as its VERS, and one changed to "ASCII" would have two VERS
    // lines.
    charLine->removeChildren();
    charLine->changeContents(name);
    if (version) charLine->GEDCOMObject::addStructure(line(2, "VERS", version));
    setChangeDate();
}

// A reader finds the declaration only near the top of the file (ours looks
// at the first 3000 bytes): after the header's long lines of its own, a
// file would be read in another set and its letters changed. So the line
// goes where GEDCOM lists it, after the short lines a header opens with.
void HEADRecord::placeCharacterLine(const StructureRef& charLine) {
    static constexpr std::string_view kOpening[] = {"SOUR", "DEST", "DATE", "SUBM", "SUBN", "FILE", "COPR", "GEDC"};
    // The list is rebuilt without the CHAR line and then set as a whole, so the line appears once
    // wherever it stood before, and the other lines keep their order.
    StructureList lines;
    for (const auto& child : structures())
        if (child != charLine) lines.push_back(child);
    auto at = lines.begin();
    // The walk stops at the first line whose tag is not an opening one. With SOUR, DATE, NOTE,
    // FILE the CHAR line goes between DATE and NOTE, and the later FILE is not looked at. If no
    // opening tag comes first, CHAR becomes the first line.
    while (at != lines.end() && std::find(std::begin(kOpening), std::end(kOpening), (*at)->gtag()) != std::end(kOpening))
        ++at;
    lines.insert(at, charLine);
    setStructures(std::move(lines));
}

// ---- level-1 lines

void HEADRecord::setLevelOneLine(const std::string& tag, const std::string& contents) {
    // Gives the first line with this tag the new contents, or adds the line after the header's
    // last one. Contents that are already equal return early, so the cached text is kept.
    auto found = findChild(tag, false);
    if (!found) {
        addStructure(line(1, tag, contents), this, lastStructure().get(), false);
    } else if (found->contents() != contents) {
        found->setContents(contents);
    } else {
        return;
    }
    setChangeDate();
}

std::string HEADRecord::mainSubmitter() { return findContentsWithTag("SUBM", 1); }

std::string HEADRecord::submission() { return findContentsWithTag("SUBN", 1); }

bool HEADRecord::setMainSubmitter(const std::string& recordID) {
    // The new submitter is looked up before the old link is touched, so an unknown ID, or a header
    // without a model, answers false and leaves the present submitter in place.
    auto submitter = model() ? model()->recordWithID(recordID, "SUBM") : nullptr;
    if (!submitter) return false;
    if (auto old = findChild("SUBM", false)) removeStructure(old, this, nullptr);
    attachLink(*submitter, "SUBM");
    return true;
}

std::string HEADRecord::language() { return findContentsWithTag("LANG", 1); }

void HEADRecord::setLanguage(const std::string& language) { setLevelOneLine("LANG", language); }

std::string HEADRecord::placeHierarchy() {
    auto plac = findChild("PLAC", false);
    return plac ? plac->findContentsWithTag("FORM", 2) : std::string();
}

void HEADRecord::setPlaceHierarchy(const std::string& hierarchy) {
    // There are three cases: no PLAC line, a PLAC with a FORM, and a PLAC without one. Only a FORM
    // that already holds this hierarchy returns without dropping the cached text.
    auto plac = findChild("PLAC", false);
    if (!plac) {
        plac = line(1, "PLAC", "");
        // FORM is put under PLAC before PLAC joins the header, so the header receives the finished
        // pair in one addition.
        plac->GEDCOMObject::addStructure(line(2, "FORM", hierarchy));
        addStructure(plac, this, lastStructure().get(), false);
    } else if (auto form = plac->findChild("FORM", false)) {
        if (form->contents() == hierarchy) return;
        form->setContents(hierarchy);
    } else {
        addStructure(line(2, "FORM", hierarchy), plac.get(), plac->lastStructure().get(), false);
    }
    setChangeDate();
}

// ---- home records

std::string HEADRecord::homeRecord() { return homeRecordAtIndex(0); }

std::string HEADRecord::homeRecordAtIndex(int index) {
    if (index < 0) return {};
    auto homes = findChildren("_HME", false);
    return static_cast<std::size_t>(index) < homes.size()
               ? std::string(homes[static_cast<std::size_t>(index)]->contents())
               : std::string();
}

// Removes the home records from position `keep` on, that is, from the end of the list. The loop
// runs over its own copy of the list, so removing a line does not shift the positions still to
// come.
void HEADRecord::trimHomeRecords(std::size_t keep) {
    auto homes = findChildren("_HME", false);
    for (std::size_t i = keep; i < homes.size(); ++i) removeStructure(homes[i], this, nullptr);
}

bool HEADRecord::setHomeRecord(const std::string& recordID) {
    // An ID that names no record answers false before the list is changed.
    if (!model() || !model()->recordWithID(recordID, "")) return false;
    // A record already in the list moves to the top rather than taking a
    // second place and pushing a different record off the menu.
    for (const auto& home : findChildren("_HME", false))
        if (home->contents() == recordID) removeStructure(home, this, nullptr);
    // Room is made only after the duplicate is gone. With 11 homes and the fourth chosen again,
    // the removal leaves 10, the trim removes nothing and the addition brings back 11. Trimming
    // first would lose the eleventh record for no reason.
    trimHomeRecords(kMaxHomeRecords - 1);
    // The new line has to come before the other `_HME` lines, because homeRecord reads index 0.
    addStructure(line(1, "_HME", recordID), this, nullptr, true);
    setChangeDate();
    return true;
}

std::vector<std::string> HEADRecord::homeRecordsMenuTitles() {
    std::vector<std::string> titles(kMaxHomeRecords, kNoHomeRecord);
    auto homes = findChildren("_HME", false);
    for (std::size_t i = 0; i < kMaxHomeRecords && i < homes.size(); ++i) {
        // A home whose record is gone keeps its slot instead of closing the gap, so title i still
        // belongs to homeRecordAtIndex(i).
        auto record = model() ? model()->recordWithID(homes[i]->contents(), "") : nullptr;
        if (record) titles[i] = record->viewName();
    }
    return titles;
}

// ---- drops

const GEDCOMRecord::DropTable& HEADRecord::dropTable() const {
    // Built once and shared by all headers. The casts turn pointers to HEADRecord members into the
    // base class's handler type, which is valid only because the handlers are called on a
    // HEADRecord.
    static const DropTable table = extendDropTable(
        baseDropTable(), {
                             {"dropINDIRecord:", static_cast<DropHandler>(&HEADRecord::dropINDIRecord)},
                             {"dropFAMRecord:", static_cast<DropHandler>(&HEADRecord::dropFAMRecord)},
                             {"dropREPORecord:", static_cast<DropHandler>(&HEADRecord::dropREPORecord)},
                         });
    return table;
}

GEDCOMRecord::DropAnswer HEADRecord::dropHome(const std::shared_ptr<GEDCOMRecord>& dropped) {
    // Unlike setHomeRecord, a drop of a record that is already a home is refused with a message
    // and does not move it to the top. A nullopt answer means the drop was taken.
    if (hasLink("_HME", dropped->grecordID())) {
        const std::string type = dropped->recordType();
        return formatText("The dropped %@ record is already the home record.",
                          {model() ? model()->singularNameForType(type) : type});
    }
    trimHomeRecords(kMaxHomeRecords - 1);
    attachLink(*dropped, "_HME");
    return std::nullopt;
}

GEDCOMRecord::DropAnswer HEADRecord::dropSUBMRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    if (hasLink("SUBM", dropped->grecordID()))
        return std::string("The dropped Submitted record is already the main submitted.");
    // The old link is removed first so that the header keeps a single main submitter.
    if (auto old = findChild("SUBM", false)) removeStructure(old, this, nullptr);
    attachLink(*dropped, "SUBM");
    return std::nullopt;
}

}  // namespace kl
