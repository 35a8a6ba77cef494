/*
 * Turns a script's character range, counted from 1, into a location and length that stay inside
 * the text, and gives windows their default way to fill an album from the selected records.
 */
#include "index/DocumentWindowController.h"

#include <algorithm>

#include "document/RecordsList.h"
#include "index/BrowserWindow.h"
#include "model/GEDCOMRecord.h"

namespace kl {

std::array<long, 2> DocumentWindowController::selectionFor(long first, long last, long textLength) {
    if (last < 0) last = textLength;
    first = std::max(first, 1L);
    long location = first - 1;
    long length = last - first + 1;
    // Given backwards, the range runs from last to just before first.
    if (last < first - 1) {
        // For example [5, 2] gives location 2 and length 2, the third and fourth characters.
        location = last;
        length = first - 1 - last;
    }
    location = std::clamp(location, 0L, std::max(textLength, 0L));
    length = std::clamp(length, 0L, std::max(textLength - location, 0L));
    return {location, length};
}

void DocumentWindowController::populateAlbum(RecordsList& album) {
    for (const auto& record : selectedRecords()) album.addRecordToAlbum(record);
}

std::shared_ptr<Object> BrowserWindow::parentStructure() { return theRecord(); }

}  // namespace kl
