// The export form of the whole database or of one album: records in the
// fixed type order, the header stamped for the target file, the package
// dictionaries and thumbnails embedded on request, "0 TRLR" last.
#include <algorithm>

#include "dates/DateClock.h"
#include "document/GEDCOMEncodeDecode.h"
#include "document/GEDCOMModel.h"
#include "document/ModelDocument.h"
#include "foundation/LargeText.h"
#include "foundation/Logger.h"
#include "foundation/Exception.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/HEADRecord.h"

namespace kl {

namespace {

using enum GEDCOMModel::ExportFlag;

// Builds the export as one string by either of two routes: subsetForExport writes a given list of
// records, while the whole-database overload walks kExportTypes and advances totalRecordsDone_ as
// it goes. Both routes set the export flags, announce a record count and reserve the string before
// appending. The header is stamped in two places: stampHeader changes the record itself and so
// must run before it is written, while stampExportDate edits only the text already written.
constexpr std::size_t kCharactersPerRecord = 200;

// Types written after the submission, each unless its flag bit is set.
struct TypeStep {
    const char* type;
    // A mask: one matching bit is enough to leave the type out, and 0 never matches.
    uint32_t omittedBy;
};
constexpr TypeStep kExportTypes[] = {
    {"SUBM", 0}, {"INDI", 0}, {"FAM", 0},           {"SOUR", 0},          {"REPO", 0},
    {"NOTE", 0}, {"OBJE", kEmbedMultimedia | kEmbedMultimedia55}, {"_LOG", kOmitLogs}, {"_PLC", kOmitPlaces},
    {"_BOK", kOmitBooks},
};

// Meant for clock fields of 0 or more: 7 gives "07", 12 stays "12".
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The level of a written line: its first word.
int lineLevel(std::string_view line) {
    int level = 0;
    std::size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    // A blank line or one that starts with no digit has no level; -1 keeps it apart from level 0.
    if (at == line.size() || line[at] < '0' || line[at] > '9') return -1;
    // The bound keeps long digit runs from overflowing: "12345" stops at 123, which still counts
    // as deep.
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9' && level < 100; ++at) level = level * 10 + (line[at] - '0');
    return level;
}

// An export is made now, whatever file the records first came from: the
// header's DATE (with its TIME) becomes the moment of writing, where the
// old one stood or, without one, at the header's end.
void stampExportDate(std::string& text, std::size_t headerStart, std::string_view le) {
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Read once, so the date and the time come from the same moment.
    const DateClock::LocalTime now = DateClock::now();
    // Keeps the index into kMonths within 0 to 11.
    const int month = std::clamp(now.month, 1, 12);
    // The day is not padded but the time is, as in "1 DATE 5 MAR 2024" followed by "2 TIME
    // 09:07:03".
    const std::string stamp = "1 DATE " + std::to_string(now.day) + " " + kMonths[month - 1] + " " +
                              std::to_string(now.year) + std::string(le) + "2 TIME " + twoDigits(now.hour) + ":" +
                              twoDigits(now.minute) + ":" + twoDigits(now.second) + std::string(le);
    std::size_t insertAt = std::string::npos;
    std::size_t removeEnd = std::string::npos;
    std::size_t at = headerStart;
    while (at < text.size()) {
        std::size_t end = text.find(le, at);
        // A line includes its ending, so cutting at line starts leaves no stray line break; an
        // unterminated last line ends with the text.
        end = end == std::string::npos ? text.size() : end + le.size();
        const std::string_view line(text.data() + at, end - at);
        const int level = lineLevel(line);
        // The header's own line is level 0 too, hence the exception; the next level 0 starts
        // another record, whose dates must stay untouched.
        if (at != headerStart && level == 0) break;
        // Lines of level 2 and deeper belong to the old DATE and go with it; the first line at
        // level 1 or less, or without a level, stays.
        if (insertAt != std::string::npos && level <= 1) {
            removeEnd = at;
            break;
        }
        // Accepts a bare "1 DATE" or one followed by a space, so a longer tag with the same
        // beginning does not match.
        if (insertAt == std::string::npos && level == 1 && line.starts_with("1 DATE") &&
            (line.size() == 6 + le.size() || line[6] == ' '))
            insertAt = at;
        at = end;
    }
    // With no DATE found, both positions become the header's end and the replace below is a pure
    // insertion.
    if (insertAt == std::string::npos) insertAt = at;
    if (removeEnd == std::string::npos) removeEnd = at;
    // With "\n" endings, "0 HEAD", "1 DATE 1 JAN 2000", "2 TIME 10:00", "1 CHAR UTF-8" gives
    // insertAt 7 and removeEnd 38: the two old lines make way for the stamp.
    text.replace(insertAt, removeEnd - insertAt, stamp);
}

// The file an export names, none for an export without a path.
std::optional<std::filesystem::path> exportFile(const std::string& filePath) {
    return filePath.empty() ? std::nullopt : std::optional<std::filesystem::path>(filePath);
}

}  // namespace

void GEDCOMModel::stampHeader(const std::optional<std::filesystem::path>& file) {
    auto head = std::dynamic_pointer_cast<HEADRecord>(header());
    if (!head) return;
    // The header is part of the document the main thread shows.
    Dispatcher::current().postAndWait([this, &head, &file] {
        const UndoManager::Quiet quiet(undoManager());
        head->setVersionAndFile(file);
    });
}

bool GEDCOMModel::writingStopped() const {
    return delegate_ && delegate_->readWriteStatus() == ModelDocument::kStatusCancelled;
}

// The lines start at level 1, so they attach to whatever record was written last: call this
// directly after that record's text.
void GEDCOMModel::appendThumbnail(std::string& text, const GEDCOMRecord& record) const {
    if (!document_) return;
    auto jpeg = document_->getThumbnail(record.grecordID());
    if (!jpeg || jpeg->empty()) return;
    text.append(GEDCOMEncodeDecode::dataToEmbeddedGedcom(Data(jpeg->begin(), jpeg->end()), 1, "Thumbnail"));
}

std::string GEDCOMModel::getGEDCOMStringForExport(uint32_t flags, long albumIndex, const std::string& filePath) {
    // Album numbers start at 1 here, so 3 reads index 2; 0 and below mean the whole database.
    if (albumIndex < 1) return getGEDCOMStringForExport(flags, nullptr, filePath);
    auto album = recordsIndex_->userAlbumAtIndex(albumIndex - 1);
    // An index without an album exports an empty list; passing a null album on instead would
    // export everything.
    return subsetForExport(flags, album ? album->order() : std::vector<RecordPtr>{}, filePath);
}

std::string GEDCOMModel::subsetForExport(uint32_t flags, const std::vector<RecordPtr>& records,
                                         const std::string& filePath) {
    setExportFlags(flags);
    std::string text;
    willReadWriteFile(static_cast<int32_t>(2 * records.size()));
    // The minimum of 1 reserves 400 characters even for an empty list; three records reserve 1200.
    reserveLargeText(text, kCharactersPerRecord * 2 * std::max<std::size_t>(records.size(), 1));
    // Each export names its own file, whatever an earlier export put there.
    if (flags & kWithHeader) stampHeader(exportFile(filePath));
    getSubset(records, text, flags, allowCache());
    // The text is checked as well as the flag, since the stamp may only go into a header that was
    // really written at position 0.
    if ((flags & kWithHeader) && text.starts_with("0 HEAD")) stampExportDate(text, 0, lineEnding());
    text.append("0 TRLR").append(lineEnding());
    return text;
}

// A null album selects the whole database.
std::string GEDCOMModel::getGEDCOMStringForExport(uint32_t flags, const std::shared_ptr<RecordsList>& album,
                                                  const std::string& filePath) {
    if (album) return subsetForExport(flags, album->order(), filePath);
    setExportFlags(flags);
    std::string text;
    willReadWriteFile(static_cast<int32_t>(recordsIndex_->numberOfRecords()));
    reserveLargeText(text, kCharactersPerRecord * std::max<std::size_t>(recordsIndex_->numberOfRecords(), 1));
    // An alias, not a copy: appendExportHeader advances the same counter through the member.
    std::atomic<int32_t>& recs = totalRecordsDone_;
    // Unlike the subset route, this does not consult kWithHeader.
    appendExportHeader(text, flags, filePath);
    if (RecordPtr submission = recordsIndex_->submission()) {
        submission->appendGEDCOMRecordExport(text, allowCache());
        ++recs;
    }
    for (const TypeStep& step : kExportTypes) {
        if (flags & step.omittedBy) continue;
        // An export holding the main thread lets it run between types.
        if (!MainThreadHold::breatheIfHeld()) raise(exception_names::FileCancel, "The program is ending");
        // The view compares characters; comparing the bare pointers would not.
        if (std::string_view(step.type) == "OBJE")
            recordsIndex_->exportOBJETo(text, recs, (flags & kThumbnails) != 0, false);
        else
            recordsIndex_->exportType(step.type, text, recs);
    }
    recordsIndex_->appendRestToGEDCOM(text, allowCache(), recs, true);
    finishTotalRecordsDone();
    text.append("0 TRLR").append(lineEnding());
    return text;
}

void GEDCOMModel::appendExportHeader(std::string& text, uint32_t flags, const std::string& filePath) {
    RecordPtr head = recordsIndex_->header();
    if (!head) return;
    stampHeader(exportFile(filePath));
    // Remembered before appending, so the date search starts at the header even if text already
    // holds something.
    const std::size_t headerStart = text.size();
    head->appendGEDCOMRecordExport(text, allowCache());
    stampExportDate(text, headerStart, lineEnding());
    // Only the first match is replaced. Doing this before embedded data and other records are
    // appended keeps the search out of their text.
    if (flags & kEmbedMultimedia55) {
        static constexpr std::string_view kVersion = "2 VERS 5.5.1";
        if (auto at = text.find(kVersion); at != std::string::npos) text.replace(at, kVersion.size(), "2 VERS 5.5");
    }
    // Must directly follow the header, as the embedded level 1 lines become part of it.
    if (flags & kEmbedSettings) appendEmbeddedPackageData(text);
    ++totalRecordsDone_;
}

void GEDCOMModel::appendEmbeddedPackageData(std::string& text) {
    if (!document_) return;
    struct Embedded {
        std::optional<Dictionary> dictionary;
        const char* name;
        const char* failure;
    };
    const Embedded parts[] = {
        {document_->dictionaryOfAttributes(), "Attributes", "Unable to save attributes in custom _NSDATA tag: {}"},
        {document_->dictionaryOfSettings("INDI"), "Settings", "Unable to save file settings in custom _NSDATA tag: {}"},
    };
    for (const Embedded& part : parts) {
        // A dictionary the document does not have is skipped without a log entry.
        if (!part.dictionary) continue;
        std::string error;
        // A failed encoding is logged and costs only its own part; the loop and the export go on.
        if (auto lines = GEDCOMEncodeDecode::EncodeData(Value(*part.dictionary), 1, part.name, &error))
            text.append(*lines);
        else
            Logger::log(part.failure, error);
    }
}

}  // namespace kl
