// A list's records in the stored form, streamed to the package file.
#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "foundation/Exception.h"
#include "foundation/MainThreadHold.h"
#include "model/GEDCOMRecord.h"

namespace kl {

void RecordsList::writeGEDCOM(std::string& buffer, ByteSink& sink, std::atomic<int32_t>& recs) const {
    // Stored reports are written too: the package keeps them.
    if ((listType_ > ListUserDefinedType && listType_ != ListReports) || !model_) return;
    const bool allowCache = GEDCOMModel::allowCache();
    std::size_t written = 0;
    for (const auto& record : order()) {
        record->appendGEDCOMRecord(buffer, allowCache);
        ++recs;
        if (buffer.size() >= GEDCOMModel::kFlushThreshold) model_->flushGedcomBuffer(buffer, sink);
        // A save holding the main thread lets it run now and then; nothing
        // else changes the records meanwhile (MainThreadHold::Sole).
        if (++written % 256 == 0 && !MainThreadHold::breatheIfHeld())
            raise(exception_names::FileWriteError, "The database could not be saved: the program is ending.");
    }
}

}  // namespace kl
