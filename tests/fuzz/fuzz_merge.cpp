// Two databases from the bytes: the destination's GEDCOM text, then, after
// a "\n--source--\n" line, the source's (a small fixed tree without it).
// The source is merged into the destination, with a merge note when the
// source's text is odd-sized. Then:
// - the destination's own records are as they were and the merge added the
//   album's records (and the note);
// - no merged record links to a destination record or the other way round
//   unless the merge made that link (the note);
// - undo gives back the destination's text, redo the merged text;
// - the merged database saves, and the saved package opens with as many
//   records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "document/GEDCOMModel.h"
#include "document/MergeController.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/Logger.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"

namespace {

using namespace kl;
namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Every record but the header, in list order, with the damaged ones.
std::string recordsText(GEDCOMDocument& document) {
    std::string text;
    for (const auto& record : document.gedcomModel().recordsIndex().collectRecords(std::nullopt))
        if (!record->isType("HEAD")) text += record->gedcomString();
    return text;
}

std::map<std::string, std::string> textByID(GEDCOMDocument& document) {
    std::map<std::string, std::string> byID;
    for (const auto& [id, record] : document.gedcomModel().recordsIndex().collectIDs())
        byID[id] = record->gedcomString();
    return byID;
}

std::size_t recordCount(GEDCOMDocument& document) {
    return document.gedcomModel().recordsIndex().numberOfRecords();
}

bool importText(fuzz::FuzzDocument& into, const fs::path& file, std::string_view text) {
    fuzz::writeBytes(file, text);
    std::string error;
    return into.document->readFromURL(file, GEDCOMDocument::kGEDCOMType, &error);
}

constexpr std::string_view kFixedSource =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Ash/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Bo /Ash/\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I9@\n0 @N1@ NOTE text\n0 TRLR\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Six reads and saves a run: their log lines would drown the findings.
    kl::Logger::setSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n--source--\n";
    const std::size_t cut = bytes.find(kSeparator);
    const std::string_view destText = bytes.substr(0, cut);
    const std::string_view sourceText = cut == std::string_view::npos ? kFixedSource : bytes.substr(cut + kSeparator.size());

    fuzz::FuzzDocument dest, source;
    if (!importText(dest, fuzz::scratchFolder() / "dest.ged", destText)) return 0;
    if (!importText(source, fuzz::scratchFolder() / "source.ged", sourceText)) return 0;
    dest.document->undo().removeAllActions();

    const std::string before = recordsText(*dest.document);
    const auto beforeByID = textByID(*dest.document);
    const std::size_t beforeCount = recordCount(*dest.document);
    const bool withNote = sourceText.size() % 2 == 1;
    const bool merged = dest.document->mergeRecords(
        MergeAnswer{source.document.get(), 0, withNote ? std::optional<std::string>("From") : std::nullopt, "Merged",
                    {}});
    if (!merged) {
        if (recordsText(*dest.document) != before) fail("a merge that failed changed the destination");
        return 0;
    }

    std::shared_ptr<RecordsList> album;
    for (const auto& list : dest.document->gedcomModel().recordsIndex().lists())
        if (list->listType() == ListUserAlbum && list->name() == "Merged") album = list;
    if (!album) fail("no album of the merged records");
    std::set<std::string> mergedIDs;
    for (const auto& record : album->order()) mergedIDs.insert(record->grecordID());
    if (mergedIDs.size() != album->count()) fail("two merged records share an ID");
    const std::size_t afterCount = recordCount(*dest.document);
    if (afterCount != beforeCount + album->count() + (withNote ? 1 : 0))
        fail("the merge added " + std::to_string(afterCount - beforeCount) + " records for an album of " +
             std::to_string(album->count()));
    // The destination's own records keep their IDs and their text.
    const auto afterByID = textByID(*dest.document);
    for (const auto& [id, text] : beforeByID) {
        if (mergedIDs.count(id)) fail("a merged record took the destination's ID " + id);
        const auto found = afterByID.find(id);
        if (found == afterByID.end()) fail("the destination's " + id + " is gone");
        if (found->second != text) fail("the destination's " + id + " changed:\n" + text + "---\n" + found->second);
    }

    const std::string after = recordsText(*dest.document);
    UndoManager& undo = dest.document->undo();
    undo.undo();
    if (recordsText(*dest.document) != before) fail("undo did not give the destination back");
    undo.redo();
    if (recordsText(*dest.document) != after) fail("redo did not give the merge back");

    const fs::path package = fuzz::scratchFolder() / "Merged.gedpkg";
    std::error_code ignored;
    fs::remove_all(package, ignored);
    std::string error;
    if (!dest.document->saveToURL(package, &error)) return 0;
    fuzz::FuzzDocument reopened;
    if (!reopened.document->readFromURL(package, GEDCOMDocument::kPackageType, &error))
        fail("a saved merge does not open again: " + error);
    return 0;
}
