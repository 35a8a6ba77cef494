// Stamping a header on save and mending one after an import: the software
// block, the file name, the GEDCOM version, the submitter and submission
// links and the note on where an imported file came from.
#include "dates/DateBridge.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/RecordStore.h"
#include "model/TextEncoding.h"
#include "model/wex.h"

namespace kl {

namespace {

// The first child with the tag made to hold `text`: inserted after `after`
// (first when nullptr) when missing, changed when different. Goes through
// the record's undoable road, so a header shown in a browser follows.
StructureRef ensureChild(GEDCOMRecord& record, GEDCOMObject& parent, int level, const std::string& tag,
                         const std::string& text, const GEDCOMObject* after, bool& changed) {
    if (auto found = parent.findChild(tag, false)) {
        // Equal text is left alone, because setContents() would register an undo step for no
        // change. `changed` is only ever set, not cleared, so one flag can gather the outcome of
        // several calls.
        if (found->contents() != text) {
            found->setContents(text);
            changed = true;
        }
        return found;
    }
    auto made = GEDCOMStructure::make(&record, level, tag, text);
    record.addStructure(made, &parent, after, false);
    changed = true;
    return made;
}

std::string nonEmptyOr(const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
}

}  // namespace

// ---- saving

bool HEADRecord::stampSoftware() {
    // Brings the block to NAME, VERS, CORP with ADDR below it, filling in what is missing and
    // changing only what differs. The result tells the caller whether anything was written. Each
    // returned line serves as the anchor for the next insertion, so VERS has to be settled before
    // CORP.
    const Software maker = software();
    bool changed = false;
    auto sour = findChild("SOUR", false);
    if (!sour) {
        sour = line(1, "SOUR", kSoftware);
        addStructure(sour, this, nullptr, false);
        changed = true;
    }
    auto name = ensureChild(*this, *sour, 2, "NAME", kSoftware, nullptr, changed);
    auto vers = ensureChild(*this, *sour, 2, "VERS", versionText(maker.versionAsNumber), name.get(), changed);
    // The comma appears only when both parts have text; otherwise the one that does, if either,
    // stands alone.
    const std::string address = maker.cityStatePostal.empty() || maker.country.empty()
                                    ? maker.cityStatePostal + maker.country
                                    : maker.cityStatePostal + ", " + maker.country;
    if (auto corp = sour->findChild("CORP", false)) {
        if (corp->contents() != maker.company) {
            corp->setContents(maker.company);
            changed = true;
        }
        ensureChild(*this, *corp, 3, "ADDR", address, nullptr, changed);
    } else {
        corp = line(2, "CORP", maker.company);
        // ADDR is attached while CORP is still outside the tree, so the record sees one insertion
        // of the finished pair.
        corp->GEDCOMObject::addStructure(line(3, "ADDR", address));
        addStructure(corp, sour.get(), vers.get(), false);
        changed = true;
    }
    return changed;
}

void HEADRecord::setVersionAndFile(const std::optional<std::filesystem::path>& path) {
    // The change date is set here only if the software block really changed. This comes before the
    // path test, so a save without a path still stamps the block.
    if (stampSoftware()) setChangeDate();
    if (!path) return;
    // A file name is bytes, the GEDCOM text is text: a name from an older
    // system (Latin-1) would leave bytes no reader of the file can decode.
    const std::string file = decode(path->filename().string(), TextEncoding::UTF8).text;
    // A name that decodes to nothing leaves the present FILE line as it is.
    if (!file.empty()) setLevelOneLine("FILE", file);
}

// ---- reading (direct tree changes: the reader has the tree to itself and
// undo registration is off)

void HEADRecord::checkGEDCOMVersion() {
    // A matching VERS ends the check at once, without a look at FORM. Otherwise both lines are
    // renewed and GEDC's other children stay.
    auto gedc = findChild("GEDC", false);
    if (gedc) {
        auto vers = gedc->findChild("VERS", false);
        if (vers && vers->contents() == kGEDCOMVersion) return;
        gedc->removeChild("VERS", true);
        gedc->removeChild("FORM", true);
        // Both go in at the front, so FORM is inserted first to end up below VERS, the order the
        // other branch gets by appending.
        gedc->insertChild(line(2, "FORM", kGEDCOMForm), nullptr);
        gedc->insertChild(line(2, "VERS", kGEDCOMVersion), nullptr);
    } else {
        gedc = line(1, "GEDC", "");
        gedc->GEDCOMObject::addStructure(line(2, "VERS", kGEDCOMVersion));
        gedc->GEDCOMObject::addStructure(line(2, "FORM", kGEDCOMForm));
        GEDCOMObject::addStructure(gedc);
    }
    clearGEDCOMCacheNoUndo();
}

// Drops dead links from the front until one resolves, so a good link behind a dead one survives.
// If none is left, the first record of that type is linked. True means a link was added; dead
// links removed ahead of a good one still give false.
bool HEADRecord::repairLink(RecordStore& index, const std::string& tag) {
    for (auto link = findChild(tag, false); link; link = findChild(tag, false)) {
        if (index.recordWithID(link->contents(), tag)) return false;
        findChild(tag, true);
    }
    auto first = index.firstRecordOfType(tag);
    if (!first) return false;
    GEDCOMObject::addStructure(line(1, tag, first->grecordID()));
    return true;
}

// Returns a block that is not yet in the header; the caller inserts it. The street stands on ADDR
// itself, with city and country as CONT lines below it.
StructureRef HEADRecord::newSoftwareBlock(const std::string& version) {
    const Software maker = software();
    auto sour = line(1, "SOUR", kSoftware);
    sour->GEDCOMObject::addStructure(line(2, "NAME", kSoftware));
    sour->GEDCOMObject::addStructure(line(2, "VERS", version));
    auto corp = line(2, "CORP", maker.company);
    auto addr = line(3, "ADDR", maker.street);
    addr->GEDCOMObject::addStructure(line(4, "CONT", maker.cityStatePostal));
    addr->GEDCOMObject::addStructure(line(4, "CONT", maker.country));
    corp->GEDCOMObject::addStructure(addr);
    sour->GEDCOMObject::addStructure(corp);
    return sour;
}

void HEADRecord::appendImportNote(const std::string& note) {
    auto existing = findChild("NOTE", false);
    if (!existing) {
        GEDCOMObject::addStructure(line(1, "NOTE", note));
        return;
    }
    // Folds the continuation lines in first, so that contents() is the whole note and the new text
    // lands after its end instead of ahead of the old sub-lines.
    existing->appendCONTandCONC();
    std::string text(existing->contents());
    // Leaves a blank line between the old and new text: "Old" gets two line ends, text already
    // ending in one gets one more. The empty test must come first, since back() needs a character.
    text += text.empty() || text.back() == '\n' || text.back() == '\r' ? "\n" : "\n\n";
    existing->changeContents(text + note);
}

void HEADRecord::noteOrigin() {
    auto sour = findChild("SOUR", false);
    const std::string source(sour ? sour->contents() : std::string());
    std::string version = software().shortVersion;
    // "Version 2.0" becomes "2.0", as the VERS line holds the bare number.
    if (wex::getFirstWord(version) == "Version") version = wex::deleteFirstWord(version);

    // A file from this software only has its VERS refreshed, and foreignGEDCOM_ is not touched.
    // Any other source gets a new software block, and only a foreign one, which includes a header
    // without SOUR, also gets the origin note.
    if (source == kSoftware) {
        if (auto vers = sour->findChild("VERS", false))
            vers->changeContents(version);
        else
            sour->insertChild(line(2, "VERS", version), nullptr);
        return;
    }
    foreignGEDCOM_ = source != kFirstEditionSoftware;
    std::string note;
    if (foreignGEDCOM_ && sour) {
        const std::string corp = sour->findContentsWithTag("CORP", 2);
        // The name falls back from NAME to the SOUR text itself and then to fixed words. SOUR
        // "ABC" with VERS 5 and neither NAME nor CORP reads "created by ABC (version 5)."
        const std::string name =
            nonEmptyOr(nonEmptyOr(sour->findContentsWithTag("NAME", 2), source), "unknown software");
        note = "This GEDCOM file was originally created by " + name + " (version " +
               nonEmptyOr(sour->findContentsWithTag("VERS", 2), "unknown") + (corp.empty() ? "" : ", " + corp) +
               ").";
        findChild("SOUR", true);
    } else if (foreignGEDCOM_) {
        note = "This GEDCOM file was originally created by unknown software.";
    }
    insertChild(newSoftwareBlock(version), nullptr);
    if (!foreignGEDCOM_) return;
    note += " 100% of the file (including invalid data, if present) was imported into Kinlore or Kinlore II "
            "(the genealogy suite for the Linux desktop) on " +
            todayDateString() + ".";
    note += " More about Kinlore II is found at " + software().webSite + ".";
    appendImportNote(note);
}

std::optional<std::string> HEADRecord::verifyLinksWithIndex(RecordStore& index) {
    bool added = repairLink(index, "SUBM");
    // The call stands left of `||` so that it runs even when a SUBM link was already added; the
    // other way round, SUBN would be skipped.
    added = repairLink(index, "SUBN") || added;
    noteOrigin();
    checkGEDCOMVersion();
    // checkGEDCOMVersion() returns without clearing the cache when the version already matches, so
    // the link and origin changes need this call.
    clearGEDCOMCacheNoUndo();
    // Only an added link is reported; changes to the software block, note or version are made
    // silently.
    if (added) return std::string("fixed standard links in the Header");
    return std::nullopt;
}

}  // namespace kl
