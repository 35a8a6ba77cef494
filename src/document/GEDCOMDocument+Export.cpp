// Exporting to a plain GEDCOM file: the model writes the chosen records in
// the chosen line ending, a post-processing pass folds into the records
// what a standard reader would not find elsewhere (left-out multimedia and
// places) and rewrites file paths for the export's folder, and the text is
// encoded and put in place in one step, so a failed or cancelled export
// leaves no partial file.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/DocumentUI.h"
#include "document/ExportOptions.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMTextScan.h"
#include "document/RecordsIndices.h"
#include "foundation/Exception.h"
#include "foundation/FileReplace.h"
#include "foundation/Logger.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/OBJERecord.h"
#include "model/PlaceRecord.h"
#include "model/TextEncoding.h"
#include "model/wex.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

using enum GEDCOMModel::ExportFlag;
using Line = GEDCOMTextScan::Line;

constexpr const char* kCannotExport = "The data cannot be exported to a GEDCOM file.";
constexpr const char* kUnsupportedSet = "An unsupported character set was encountered.";
constexpr const char* kExportError = "Error exporting GEDCOM data.";
constexpr const char* kNotExported = "The data could not be exported to a GEDCOM file.";
// Builds the rewritten text in one forward pass: replacements come in
// order of position, so each pass stays linear however many lines change.
// A replacement equal to what it replaces is no change: the header's own
// FILE line comes back as written on every export, and copying the whole
// text for it cost as much as writing the records.
class Rewrite {
public:
    explicit Rewrite(const std::string& text) : text_(text) {}
    void replace(std::size_t from, std::size_t to, std::string_view with) {
        if (std::string_view(text_).substr(from, to - from) == with) return;
        if (!changed_) out_.reserve(text_.size() + text_.size() / 8);
        changed_ = true;
        out_.append(text_, copied_, from - copied_);
        out_.append(with);
        copied_ = to;
    }
    void insert(std::size_t at, std::string_view with) { replace(at, at, with); }
    void finishInto(std::string& text) {
        if (!changed_) return;
        out_.append(text_, copied_);
        text = std::move(out_);
    }

private:
    const std::string& text_;
    std::string out_;
    std::size_t copied_ = 0;
    bool changed_ = false;
};

// ASCII is written as ASCII: bytes of another set under "CHAR ASCII" would
// read back as other characters.
TextEncoding encoderFor(int code) {
    if (code == 30) return TextEncoding::ASCII;
    return encodingFromCode(static_cast<std::uint32_t>(code)).value_or(TextEncoding::UTF8);
}

// How many records holding characters the set cannot hold are named.
constexpr std::size_t kLossyRecordsNamed = 5;

[[noreturn]] void exportFailure(int error) {
    raise(exception_names::FileWriteError, std::string(kNotExported) + " " + std::strerror(error) + ".");
}

// `place` decides, once the bytes are written, whether they take the
// file's place; false leaves the file as it was.
void writeAtomically(const fs::path& path, const std::string& bytes, const std::function<bool()>& place) {
    const int failure = replaceFileContents(path, bytes, GEDCOMDocument::exportTemporary(path), place);
    if (failure == ECANCELED) raise(exception_names::FileCancel, "cancel");
    if (failure) exportFailure(failure);
}

// The first records whose text holds characters the encoding cannot hold,
// named by their level-0 line ("@I7@ INDI", "HEAD"), and one more if any.
// Only called when the whole text lost some, so the cost of a second pass
// falls on those exports alone.
std::vector<std::string> recordsLosing(const std::string& text, TextEncoding encoding) {
    std::vector<std::string> named;
    // One more than is named tells whether there are others.
    for (std::size_t start = 0; start < text.size() && named.size() <= kLossyRecordsNamed;) {
        std::size_t end = start;
        do {
            const std::size_t lineEnd = text.find_first_of("\r\n", end);
            end = text.find_first_not_of("\r\n", lineEnd == std::string::npos ? text.size() : lineEnd);
            if (end == std::string::npos) end = text.size();
        } while (end < text.size() && text.compare(end, 2, "0 ") != 0);
        const std::string_view record(text.data() + start, end - start);
        if (!encode(record, encoding).complete()) {
            std::string_view first = record.substr(0, record.find_first_of("\r\n"));
            if (first.starts_with("0 ")) first.remove_prefix(2);
            named.emplace_back(first.substr(0, 80));
        }
        start = end;
    }
    return named;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

fs::path GEDCOMDocument::exportTemporary(const fs::path& path) { return temporaryBeside(path, ".kinlore-export"); }

void GEDCOMDocument::removeExportLeftover(const fs::path& path) { removeLeftoverFile(exportTemporary(path)); }

struct GEDCOMDocument::ExportRun {
    fs::path path;
    ExportChoice choice;
    bool askAboutLoss = true;
    // Done, or the failure's title and reason (no title: cancelled).
    std::function<void(bool done, const char* title, const std::string& reason)> tell;
    // The set to write in; 0 until the first try takes the choice's.
    int encoding = 0;
    // The records written out as the export began.
    std::string text;
    std::chrono::steady_clock::time_point start;
};

bool GEDCOMDocument::exportFinally(const fs::path& path, bool askAboutLoss, std::string* failure) {
    return exportFinally(path, ExportOptions::currentChoice(), askAboutLoss, failure);
}

bool GEDCOMDocument::exportFinally(const fs::path& path, const ExportChoice& choice, bool askAboutLoss,
                                   std::string* failure) {
    const auto [written, why] = runToItsEnd(
        [&](Ended ended) { startExport(path, choice, askAboutLoss, std::move(ended), failure == nullptr); });
    if (!written && failure) *failure = why;
    return written;
}

void GEDCOMDocument::startExport(const fs::path& path, const ExportChoice& choice, bool askAboutLoss, Ended ended,
                                 bool alertFailure) {
    auto run = std::make_shared<ExportRun>();
    run->path = path;
    run->choice = choice;
    run->askAboutLoss = askAboutLoss;
    run->tell = [this, ended = std::move(ended), alertFailure](bool done, const char* title, const std::string& reason) {
        if (!done && title && alertFailure) ui().exportAlert(*this, title, reason, true);
        if (ended) ended(done, done || !title ? std::string() : std::string(title) + " " + reason);
    };
    whenNoOperation([this, run] { beginExport(run); });
}

void GEDCOMDocument::beginExport(const std::shared_ptr<ExportRun>& run) {
    const Starting starting(*this);
    const auto fail = [&](const char* title, const std::string& reason) { run->tell(false, title, reason); };
    const ExportChoice& choice = run->choice;
    if (run->encoding == 0) run->encoding = choice.encoding();
    if (run->encoding == 0) return fail(kCannotExport, kUnsupportedSet);
    // The album chosen may have moved among the albums or gone since: an
    // export of another album, or of every record, is no export of it.
    const std::shared_ptr<RecordsList> album = choice.records.albumIn(gedcomModel_->recordsIndex());
    if (choice.records.namesAlbum() && !album) return fail(kCannotExport, AlbumChoice::deletedText("export"));
    lastExportLoss_ = ExportLoss{};
    lastExportLoss_.characterSet = choice.characterSet.value_or("");
    // A copy that carries thumbnails carries every one, not only those
    // some window happened to show.
    const uint32_t flags = choice.exportFlags() | kWithHeader;
    if (!(flags & (kEmbedMultimedia | kEmbedMultimedia55)) && (flags & kThumbnails))
        imageThumbs_.generateAllThumbnails();
    setReadWriteMessage(std::nullopt);
    // The text is made in this turn, from the records as they are; a cancel
    // told to an earlier operation is not this one's.
    readWriteStatus_ = Running;
    lossPending_ = false;
    run->start = std::chrono::steady_clock::now();
    {
        // The header's character set, the line ending and the line length
        // are the export's while its text is made. The document goes on
        // afterwards in UTF-8 with LF endings, as a package is written, at
        // the user's line length. Neither is a step to undo.
        struct Restore {
            std::shared_ptr<HEADRecord> header;
            UndoManager& undo;
            int lineLength = 0;  // the one the export replaced, if any
            ~Restore() {
                if (header) {
                    const UndoManager::Quiet quiet(&undo);
                    header->setCharacters(GEDCOMModel::kDefaultEncoding);
                }
                GEDCOMModel::setLineEnding("\n");
                GEDCOMModel::setExportFlags(0);
                if (lineLength > 0) GEDCOMStructure::setMaximumGEDCOMLineLength(lineLength);
            }
        };
        Restore restore{std::dynamic_pointer_cast<HEADRecord>(gedcomModel_->header()), undo_};
        GEDCOMModel::setLineEnding(choice.lineEnding);
        if (choice.maximumLineLength > 0) {
            restore.lineLength = GEDCOMStructure::maximumGEDCOMLineLength();
            GEDCOMStructure::setMaximumGEDCOMLineLength(choice.maximumLineLength);
        }
        if (restore.header) {
            const UndoManager::Quiet quiet(&undo_);
            restore.header->setCharacters(static_cast<unsigned>(run->encoding));
        }
        run->text = gedcomModel_->getGEDCOMStringForExport(flags, album, run->path.string());
        prepareForExport(run->text, run->path, flags);
    }
    Logger::log("Start exporting GEDCOM file {} at {} ({} seconds to write the records out)",
                run->path.filename().string(), Logger::timestamp(), secondsSince(run->start));
    runOperation(
        Road::Exporting, [this, run] { exportToGEDCOMFileThread(*run); }, [this, run] { takeInExport(run); },
        "Exporting GEDCOM file '" + run->path.filename().string() + "'", "Records Saved", 0.25);
}

void GEDCOMDocument::takeInExport(const std::shared_ptr<ExportRun>& run) {
    Logger::log("...done exporting in {} seconds status {}", secondsSince(run->start), readWriteStatus_.load());
    run->text = std::string();
    switch (readWriteStatus_.load()) {
    case Done:
        if (!lossPending_) return run->tell(true, nullptr, "");
        // Nothing was written: the user chooses a set that holds every
        // character, or no file.
        lossPending_ = false;
        if (!ui().exportInUTF8Instead(*this, lastExportLoss_)) {
            readWriteStatus_ = Cancelled;
            return run->tell(false, nullptr, "");
        }
        run->encoding = ExportOptions::defaultEncodingCode();
        whenNoOperation([this, run] { beginExport(run); });
        return;
    case Failed:
        return run->tell(false, kExportError, readWriteMessage().value_or(kNotExported));
    default: return run->tell(false, nullptr, "");
    }
}

void GEDCOMDocument::exportToGEDCOMFileThread(ExportRun& run) {
    std::string text = std::move(run.text);
    const TextEncoding encoder = encoderFor(run.encoding);
    // Only the Unicode forms hold every character; for the others the text
    // is kept until the records that lose characters are known.
    const bool canLose = encoder != TextEncoding::UTF8 && encoder != TextEncoding::UTF16;
    EncodeResult data = canLose ? encode(text, encoder) : encodeTaking(std::move(text), encoder);
    if (data.lostCount > 0) {
        lastExportLoss_.characters = data.lostCount;
        lastExportLoss_.records = recordsLosing(text, encoder);
        lastExportLoss_.moreRecords = lastExportLoss_.records.size() > kLossyRecordsNamed;
        lastExportLoss_.records.resize(std::min(lastExportLoss_.records.size(), kLossyRecordsNamed));
    }
    text = std::string();
    checkCanceled();
    if (data.lostCount > 0 && run.askAboutLoss) {
        lossPending_ = true;
    } else {
        // Done the moment the file may take its place: a cancel from then
        // on comes too late, and one before it leaves the file as it was.
        writeAtomically(run.path, data.bytes, [this] {
            if (exportPlacing_) exportPlacing_();
            int32_t running = Running;
            return readWriteStatus_.compare_exchange_strong(running, Done);
        });
    }
    int32_t running = Running;
    readWriteStatus_.compare_exchange_strong(running, Done);
}

void GEDCOMDocument::prepareForExport(std::string& text, const fs::path& exportPath, uint32_t flags) {
    checkCanceled();
    const std::string le = GEDCOMModel::lineEnding();
    auto running = [this] { return readWriteStatus_ == Running || readWriteStatus_ == Done; };
    GEDCOMModel& model = *gedcomModel_;
    auto objectWithID = [&model](const std::string& recordID) {
        return std::dynamic_pointer_cast<OBJERecord>(model.recordWithID(recordID, "OBJE"));
    };

    if (flags & kOmitLogs) GEDCOMTextScan::removeCustomLinkTags("_LOG", text, nullptr);

    if (flags & (kEmbedMultimedia | kEmbedMultimedia55)) {
        std::unordered_set<std::string> embedded;
        {
            Rewrite rewrite(text);
            for (std::size_t p = 0, m; running() && (m = GEDCOMTextScan::find(text, " OBJE ", p)) != std::string::npos;) {
                const Line line = GEDCOMTextScan::lineAround(text, m);
                int level = 0;
                auto value = GEDCOMTextScan::decodeLine(text, line, "OBJE", &level);
                auto object = value ? objectWithID(*value) : nullptr;
                if (!object) {
                    p = m + 6;
                    continue;
                }
                rewrite.replace(line.start, line.end, object->embeddedGedcomString(level, flags));
                embedded.insert(*value);
                p = line.end;
            }
            rewrite.finishInto(text);
        }
        // Style sheets that notes name in "<!--CSS ... -->" comments go to
        // the end of the submitter record, else before the record after
        // the comment.
        std::size_t insertion = std::string::npos;
        std::size_t searchFrom = 0;
        if (std::size_t submitter = text.find("@ SUBM" + le); submitter != std::string::npos) {
            searchFrom = submitter + 6 + le.size();
            if (std::size_t next = GEDCOMTextScan::find(text, le + "0 ", searchFrom); next != std::string::npos)
                insertion = next + le.size();
        }
        std::vector<std::pair<std::size_t, std::string>> inserts;
        for (std::size_t p = searchFrom, m; running() && (m = GEDCOMTextScan::findCaseless(text, "<!--CSS", p)) != std::string::npos;) {
            const std::size_t close = text.find("-->", m + 7);
            if (close == std::string::npos) break;
            const std::string recordID = wex::nonWhiteString(std::string_view(text).substr(m + 7, close - m - 7));
            p = close + 3;
            auto object = recordID.empty() || embedded.contains(recordID) ? nullptr : objectWithID(recordID);
            if (!object) continue;
            std::size_t at = insertion;
            if (at == std::string::npos)
                if (std::size_t next = GEDCOMTextScan::find(text, le + "0 ", close); next != std::string::npos) at = next + le.size();
            if (at == std::string::npos) continue;
            inserts.emplace_back(at, object->embeddedGedcomString(1, flags));
            embedded.insert(recordID);
        }
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Rewrite rewrite(text);
        for (const auto& [at, lines] : inserts) rewrite.insert(at, lines);
        rewrite.finishInto(text);
    }

    {
        const std::vector<std::string> roots = multimediaRoot_;
        Rewrite rewrite(text);
        for (std::size_t p = 0, m; running() && (m = GEDCOMTextScan::find(text, " FILE ", p)) != std::string::npos;) {
            const Line line = GEDCOMTextScan::lineAround(text, m);
            int level = 0;
            auto value = GEDCOMTextScan::decodeLine(text, line, "FILE", &level);
            if (!value) {
                p = m + 6;
                continue;
            }
            std::string written = *value;
            if (auto found = OBJERecord::multimediaFile(written, roots, fileName_))
                written = OBJERecord::exportMultimediaFile(found->fullPath(), exportPath.string());
            rewrite.replace(line.start, line.end, std::to_string(level) + " FILE " + written + le);
            p = line.end;
        }
        rewrite.finishInto(text);
    }

    if (flags & kOmitPlaces) {
        const std::string needle = le + "2 PLAC ";
        std::unordered_map<std::string, std::optional<std::string>> placeLines;
        Rewrite rewrite(text);
        for (std::size_t p = 0, m; running() && (m = GEDCOMTextScan::find(text, needle, p)) != std::string::npos;) {
            const Line line = GEDCOMTextScan::lineAround(text, m + le.size());
            p = line.end;
            int level = 0;
            auto value = GEDCOMTextScan::decodeLine(text, line, "PLAC", &level);
            if (!value) continue;
            auto cached = placeLines.find(*value);
            if (cached == placeLines.end()) {
                auto place = std::dynamic_pointer_cast<PlaceRecord>(model.placeForName(*value));
                cached = placeLines.emplace(*value, place ? place->embedGedcom(flags) : std::nullopt).first;
            }
            if (cached->second) rewrite.replace(line.start, line.end, "2 PLAC " + *value + *cached->second + le);
        }
        rewrite.finishInto(text);
    }

    if (flags & kEmbedMultimedia55) {
        // GEDCOM 5.5 has no description on EVEN: it goes into the TYPE.
        const std::string needle = le + "1 EVEN";
        Rewrite rewrite(text);
        for (std::size_t p = 0, m; running() && (m = GEDCOMTextScan::find(text, needle, p)) != std::string::npos;) {
            const Line line = GEDCOMTextScan::lineAround(text, m + le.size());
            int level = 0;
            auto value = GEDCOMTextScan::decodeLine(text, line, "EVEN", &level);
            if (!value || value->empty()) {
                p = line.end;
                continue;
            }
            std::size_t end = line.end;
            while (end < text.size() && text[end] != '0' && text[end] != '1')
                end = GEDCOMTextScan::lineAround(text, end).end;
            rewrite.replace(line.start, line.end, "1 EVEN" + text.substr(line.contentsEnd, line.end - line.contentsEnd));
            // Only a TYPE before the event's end counts: the search stops
            // there instead of running on through the rest of the file.
            const std::string_view upToEnd =
                std::string_view(text).substr(0, std::min(text.size(), end + le.size() + 5));
            const std::size_t type = GEDCOMTextScan::find(upToEnd, le + "2 TYPE", line.contentsEnd);
            if (type == std::string::npos || type >= end) {
                rewrite.insert(line.end, "2 TYPE " + *value + le);
            } else {
                const std::size_t after = type + le.size() + 6;
                const char next = after < text.size() ? text[after] : '\n';
                if (next == '\r' || next == '\n')
                    rewrite.insert(after, " " + *value);
                else if (next == ' ')
                    rewrite.insert(after, " " + *value + ",");
                else
                    rewrite.insert(after, " " + *value + ", ");
            }
            p = std::max(end, line.end + 1) - le.size();
        }
        rewrite.finishInto(text);
    }

    // Last, so that no record folded in above brings its UUID along.
    if (flags & kOmitUUIDs) GEDCOMTextScan::removeCustomLinkTags("_KLID", text, nullptr);
}

}  // namespace kl
