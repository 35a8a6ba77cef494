// A list's records as GEDCOM text for an export or for the user-defined and
// damaged records of a save.
#include <algorithm>
#include <vector>

#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "foundation/Exception.h"
#include "foundation/MainThreadHold.h"
#include "foundation/RunInParts.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

bool writesRecords(int32_t listType) { return listType <= ListUserDefinedType; }

// What one record of a large file takes as text, to size a run's buffer.
constexpr std::size_t kBytesPerRecord = 128;
// Records each thread writes between two breaths of a holding worker.
constexpr std::size_t kRecordsPerPiece = 4096;

}  // namespace

void RecordsList::exportGEDCOM(std::string& text, bool allowCache, std::atomic<int32_t>& recs,
                               bool forExport) const {
    if (!writesRecords(listType_)) return;
    // Settled here, once: the runs below read it side by side.
    const Records& records = order();
    auto writeRun = [&](std::size_t from, std::size_t to, std::string& out) {
        for (std::size_t i = from; i < to; ++i) {
            if (model_ && model_->writingStopped()) return;
            const auto& record = records[i];
            if (forExport)
                record->appendGEDCOMRecordExport(out, allowCache);
            else
                record->appendGEDCOMRecord(out, allowCache);
            ++recs;
        }
    };
    // Writing a record only reads its tree (and fills its own cache), so
    // runs of a large list are written side by side and joined in order:
    // walking the scattered nodes, not copying text, is what takes the time.
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(GEDCOMModel::tidyingThreads(records.size())), records.size());
    // In pieces, between which a worker that holds the main thread lets it
    // run: its progress panel moves and its Cancel can be pressed.
    const std::size_t piece = kRecordsPerPiece * std::max<std::size_t>(threads, 1);
    for (std::size_t begin = 0; begin < records.size(); begin += piece) {
        const std::size_t end = std::min(records.size(), begin + piece);
        if (threads <= 1) {
            writeRun(begin, end, text);
        } else {
            std::vector<std::string> runs(threads);
            runInParts(threads, [&](std::size_t part) {
                const std::size_t from = begin + (end - begin) * part / threads;
                const std::size_t to = begin + (end - begin) * (part + 1) / threads;
                runs[part].reserve((to - from) * kBytesPerRecord);
                writeRun(from, to, runs[part]);
            });
            for (std::string& run : runs) text.append(run);
        }
        if (!MainThreadHold::breatheIfHeld()) raise(exception_names::FileCancel, "cancel");
    }
}

void RecordsList::exportOBJEGEDCOM(std::string& text, bool allowCache, std::atomic<int32_t>& recs,
                                   bool thumbnails) const {
    std::size_t written = 0;
    for (const auto& record : order()) {
        if (model_ && model_->writingStopped()) return;
        record->appendGEDCOMRecordExport(text, allowCache);
        if (thumbnails && model_) model_->appendThumbnail(text, *record);
        ++recs;
        if (++written % 256 == 0 && !MainThreadHold::breatheIfHeld()) raise(exception_names::FileCancel, "cancel");
    }
}

}  // namespace kl
