// Multimedia records of other programs after a read, and the embedded form
// of a record in exported GEDCOM.
#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "foundation/Logger.h"
#include "foundation/TildePath.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"
#include "model/RecordStore.h"
#include "foundation/TextCase.h"
#include "foundation/Utf8.h"
#include "model/wex.h"

namespace kl {

namespace {

bool isFileTag(const std::string& tag) { return tag == "FILE" || tag == "_FILE" || tag == "_FIL"; }

// One written line, split into CONC/CONT like every other line.
bool isStyleSheetKey(const std::string& word) {
    // Needs at least one character more than three, with "@" at both ends: "@S1@" passes and "@@@"
    // doesn't. The length test also keeps front and back away from an empty word.
    return utf8::countCharacters(word) > 3 && word.front() == '@' && word.back() == '@';
}

}  // namespace

bool OBJERecord::hasURLScheme(std::string_view path) {
    const std::size_t mark = path.find("://");
    if (mark == std::string_view::npos || mark < 2 || !std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    for (std::size_t i = 1; i < mark; ++i) {
        const char c = path[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Tries ever looser readings of a foreign path and returns the stored form of the first one that
// multimediaFile can find. If none is found the text comes back unchanged, including its drive
// letter and backslashes.
std::string OBJERecord::importedPath(const std::string& original, const Roots& roots, const DocumentFile& documentFile) {
    if (original.empty()) return original;
    std::string path = original;
    // "C:\Photos\a.jpg" loses its first three characters and becomes the relative "Photos/a.jpg".
    // This must come before the colon test below, which would otherwise take the drive's colon for
    // a classic separator.
    if (path.size() >= 4 && path[1] == ':' && path[2] == '\\') {
        path.erase(0, 3);
        for (char& c : path)
            if (c == '\\') c = '/';
    }
    // Only a text without any "/" can be a classic colon-separated path; a
    // Unix name may hold colons.
    if (path.find(':') != std::string::npos && path.find('/') == std::string::npos) path = wex::macPathToUnix(path);
    if (auto found = multimediaFile(path, roots, documentFile)) return found->stored;
    // An absolute path of another disk may name its disk first; that name is
    // dropped only when the rest is found.
    const std::vector<std::string> parts = pathComponents(path);
    // The root slash counts as the first part and the disk as the second, so the rest starts at
    // index 2: "/Disk/Photos/a.jpg" becomes "/Photos/a.jpg". Paths inside the home folder are left
    // out, because they start with no disk name.
    if (!path.empty() && path[0] == '/' && abbreviateWithTilde(path) == path && parts.size() >= 3) {
        std::string stripped;
        for (std::size_t i = 2; i < parts.size(); ++i) stripped += "/" + parts[i];
        stripped = abbreviateWithTilde(stripped);
        if (auto found = multimediaFile(stripped, roots, documentFile)) return found->stored;
    }
    // Found nowhere: the path stays as the file wrote it, for the user to
    // see and mend; looking the file up later tries its last component.
    return original;
}

// Brings the record to one FILE line with its details beneath it. Tags are unified first, then
// record-level FORM and TITL move under the first file, and last the further files go to records
// of their own.
void OBJERecord::simplifyMultimediaLinks(int) {
    RecordStore* store = model();
    const Roots roots = store ? store->multimediaRoot() : Roots{};
    const DocumentFile documentFile = store ? store->fileURL() : std::nullopt;
    // Read before the loop, because the record-level FORM is moved under the first file later. It
    // serves as the default for files without a FORM of their own.
    bool recordIsURL = false;
    if (auto form = firstChildWithTag("FORM")) recordIsURL = textcase::lower(form->contents()) == kWebFormat;

    StructureList files;
    for (const auto& line : structures()) {
        if (isFileTag(line->gtag())) line->setGtag(OBJEFileTag());
        if (line->gtag() != OBJEFileTag()) continue;
        files.push_back(line);
        // Each file's own FORM says whether it is a web address.
        bool isURL = recordIsURL;
        if (auto form = line->firstChildWithTag("FORM")) {
            isURL = textcase::lower(form->contents()) == kWebFormat;
            if (auto type = form->firstChildWithTag("TYPE")) type->setGtag("MEDI");
        }
        // Web addresses must skip importedPath, which would treat them as paths on disk.
        if (isURL || hasURLScheme(line->contents())) continue;
        const std::string stored = importedPath(std::string(line->contents()), roots, documentFile);
        if (stored != line->contents()) line->changeContents(stored);
    }
    // A record without a file gets a placeholder line, so the code below can rely on a first file.
    if (files.empty()) {
        auto unknown = GEDCOMStructure::make(this, 1, OBJEFileTag(), "(unknown)");
        GEDCOMObject::insertChild(unknown, nullptr);
        files.push_back(unknown);
    }
    const auto& first = files.front();
    // The older record-level FORM and TITL belong to the first file; the
    // title ends up ahead of the format.
    for (const char* tag : {"FORM", "TITL"}) {
        StructureList moved = findChildren(tag, true);
        if (moved.empty()) continue;
        moved.front()->changeLevel(2, this);
        first->insertChild(moved.front(), nullptr);
    }
    if (files.size() < 2) return;
    // The list shares ownership of the further lines, which keeps them alive after setStructures
    // drops them from this record and until moveFileToOwnRecord places them.
    const StructureList further(files.begin() + 1, files.end());
    StructureList kept;
    for (const auto& line : structures())
        if (std::find(further.begin(), further.end(), line) == further.end()) kept.push_back(line);
    setStructures(std::move(kept));
    clearGEDCOMCacheNoUndo();
    for (const auto& file : further) moveFileToOwnRecord(file);
}

// Looks for another record that names the same file and creates one if there is none, then links
// it to the records that cite this one. Citers thus keep access to the picture that left this
// record.
void OBJERecord::moveFileToOwnRecord(const StructureRef& file) {
    RecordStore* store = model();
    if (!store) return;
    RecordPtr target;
    for (const auto& other : store->recordsOfType("OBJE")) {
        if (other.get() == this) continue;
        auto theirs = other->firstChildWithTag(OBJEFileTag());
        // The texts must match exactly, and only the other record's first FILE line is compared.
        if (theirs && theirs->contents() == file->contents()) {
            target = other;
            break;
        }
    }
    const bool isNew = !target;
    if (isNew) {
        target = store->createNewRecordOfType("OBJE");
        if (!target) return;
        // Clears the FILE line a fresh record may come with, so that the moved one is its only
        // file.
        target->findChild(OBJEFileTag(), true);
        file->changeLevel(1, target.get());
        target->GEDCOMObject::insertChild(file, nullptr);
        target->clearGEDCOMCacheNoUndo();
    }
    auto* object = dynamic_cast<OBJERecord*>(target.get());
    auto title = titleStructure();
    // A title the target already has is kept. Otherwise it gets this record's title with a remark
    // that it was copied, since the title may have been meant for the first picture.
    if (object && title && !object->titleStructure())
        if (auto targetFile = object->fileStructure()) {
            targetFile->insertChild(GEDCOMStructure::make(target.get(), 2, "TITL",
                                                          std::string(title->contents()) + " (title copied on import)"),
                                    nullptr);
            target->clearGEDCOMCacheNoUndo();
        }
    for (const std::string& citerID : crossRefIDs()) {
        RecordPtr citer = store->recordWithID(citerID, "");
        if (!citer) continue;
        target->addCustom_REFTag(citerID, 0);
        // A new record can't be cited yet, so the search is skipped. For a found one it prevents a
        // second link from the same citer.
        if (isNew || !citer->findStructureWithTag(kLinkTag, target->grecordID(), 1)) {
            citer->GEDCOMObject::addStructure(GEDCOMStructure::make(citer.get(), 1, kLinkTag, target->grecordID()));
            citer->clearGEDCOMCacheNoUndo();
        }
    }
}

// Takes the embedded picture data out of the record's lines and hands it to the store as the
// record's thumbnail.
void OBJERecord::unembedThumbnail() {
    StructureList embedded = findChildren("_NSDATA", true);
    if (embedded.empty()) return;
    clearGEDCOMCacheNoUndo();
    // The data is spread over continuation lines and has to be joined before it can be decoded.
    embedded.front()->appendCONTandCONC();
    std::string error;
    RecordStore* store = model();
    if (!store || !store->setEmbeddedThumbnail(grecordID(), std::string(embedded.front()->contents()), &error))
        Logger::log("Failed to decode thumbnail in NSData object: {}", error);
}

void OBJERecord::appendGEDCOMRecordExport(std::string& out, bool allowCache) const {
    auto titlesOf = [](const GEDCOMObject& file) {
        int count = 0;
        for (const auto& line : file.structures()) count += line->gtag() == "TITL";
        return count;
    };
    // Only a file with more than one title needs the special export. The others take the ordinary
    // path, the only one that passes on allowCache.
    bool extra = false;
    for (const auto& line : structures())
        if (line->gtag() == OBJEFileTag() && titlesOf(*line) > 1) extra = true;
    if (!extra) return GEDCOMRecord::appendGEDCOMRecordExport(out, allowCache);
    appendStructureLine(out);
    std::vector<StructureRef> moved;
    for (const auto& line : structures()) {
        if (line->gtag() != OBJEFileTag()) {
            line->appendGEDCOM(out);
            continue;
        }
        line->appendStructureLine(out);
        bool first = true;
        for (const auto& child : line->structures()) {
            // The exchange runs only for TITL lines, so other children don't use up the first
            // place. With titles A, B and C, A stays and the other two are set aside.
            if (child->gtag() == "TITL" && !std::exchange(first, false)) {
                moved.push_back(child);
                continue;
            }
            child->appendGEDCOM(out);
        }
    }
    // The notes are written after the record's other lines, because a level 1 line in the middle
    // of a FILE would cut off the children that follow. B becomes "1 NOTE Title: B", its
    // continuation lines at level 2.
    for (const auto& title : moved) {
        GEDCOMStructure::appendLine(out, 1, "NOTE", "Title: " + std::string(title->contents()));
        for (const auto& more : title->structures())
            if (more->gtag() == "CONT" || more->gtag() == "CONC") GEDCOMStructure::appendLine(out, 2, more->gtag(), more->contents());
    }
}

// Writes the record as lines inside another record, starting at the given level. Lines with tags
// not handled below are left out.
std::string OBJERecord::embeddedGedcomString(int level, std::uint32_t flags) const {
    std::string text;
    GEDCOMStructure::appendLine(text, level, "OBJE", "");
    const bool styleSheet = mmFormat() == kStyleSheetFormat;
    // Bit 2 chooses the nesting. At level 1, FILE stands at 2 in both forms; with the bit FORM
    // goes to 3 and MEDI to 4, without it FORM stands beside FILE at 2 and MEDI is left out.
    const bool withMedia = (flags & 2) != 0;
    for (const auto& line : structures()) {
        const std::string& tag = line->gtag();
        if (tag == OBJEFileTag()) {
            GEDCOMStructure::appendLine(text, level + 1, "FILE", line->contents());
            if (auto form = line->firstChildWithTag("FORM")) {
                GEDCOMStructure::appendLine(text, withMedia ? level + 2 : level + 1, "FORM", form->contents());
                if (auto media = form->firstChildWithTag("MEDI"); withMedia && media && !media->contents().empty())
                    GEDCOMStructure::appendLine(text, level + 3, "MEDI", media->contents());
            }
            auto title = line->firstChildWithTag("TITL");
            if (!title || title->contents().empty()) continue;
            std::string written(title->contents());
            // A reader finds the style sheet again by the ID at the title's end.
            if (styleSheet) {
                // An ID left from an earlier export is removed first, so IDs don't pile up: in
                // record @M7@ the title "Plain @M3@" is written as "Plain @M7@".
                if (isStyleSheetKey(wex::getLastWord(written))) written = wex::deleteLastWord(written);
                written += " " + grecordID();
            }
            GEDCOMStructure::appendLine(text, level + 1, "TITL", written);
        } else if (tag == "NOTE" || tag == "_DATE" || tag == "_KEY") {
            GEDCOMStructure::appendLine(text, level + 1, tag, line->contents());
        } else if (tag == "_LOC") {
            auto gps = line->firstChildWithTag("_GPS");
            // A place without a position is skipped before its own line is written, so no empty
            // _LOC appears.
            if (!gps || gps->contents().empty()) continue;
            GEDCOMStructure::appendLine(text, level + 1, tag, line->contents());
            GEDCOMStructure::appendLine(text, level + 2, "_GPS", gps->contents());
        }
    }
    return text;
}

}  // namespace kl
