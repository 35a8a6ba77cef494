#include "scripting/ScriptExport.h"

#include <utility>

#include "document/ExportOptions.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "index/DocumentScripting.h"

namespace kl {

ScriptExportChoice exportChoiceFromCodes(const Array& codes) {
    ScriptExportChoice choice;
    for (const Value& item : codes) {
        const std::string* code = item.string();
        if (!code || code->size() != 4 || code->compare(0, 3, "xOp") != 0) continue;
        const char which = (*code)[3];
        if (which >= '1' && which <= '5') choice.encoding = which - '1';
        else if (which == '6') choice.lineEnd = 1;
        else if (which == '7') choice.lineEnd = 0;
        else if (which == '8') choice.lineEnd = 2;
        else if (which == '9') choice.style = 0;
        else if (which >= 'A' && which <= 'E') choice.style = which - 'A' + 1;
    }
    return choice;
}

bool exportWithChoice(DocumentScripting& document, const std::string& path, const ScriptExportChoice& choice,
                      std::string* lossReport, std::string* failure) {
    // The script's choices must not become the user's export settings:
    // both what is in use and what the user defaults store (a setting
    // never stored stays unstored) are put back.
    UserDefaults& defaults = UserDefaults::standard();
    const std::optional<std::string> savedCharacterSet = ExportOptions::exportCharacterSet();
    const int savedLineEnd = ExportOptions::lineEndingIndex();
    const int savedStyle = ExportOptions::exportStyle();
    const bool savedKeepUUIDs = ExportOptions::keepUUIDs();
    const int savedAlbum = ExportOptions::albumIndex();
    const int savedLength = GEDCOMStructure::maximumGEDCOMLineLength();
    const std::pair<const char*, Value> stored[] = {
        {ExportOptions::kMaximumLineKey, defaults.objectForKey(ExportOptions::kMaximumLineKey)},
        {ExportOptions::kCharacterSetKey, defaults.objectForKey(ExportOptions::kCharacterSetKey)},
        {ExportOptions::kLineEndingKey, defaults.objectForKey(ExportOptions::kLineEndingKey)},
        {ExportOptions::kStyleKey, defaults.objectForKey(ExportOptions::kStyleKey)},
        {ExportOptions::kKeepUUIDsKey, defaults.objectForKey(ExportOptions::kKeepUUIDsKey)},
    };
    ExportOptions::setAlbumIndex(choice.albumIndex);
    ExportOptions::setMaximumLineLength(255, defaults);
    ExportOptions::setCurrentEncodingByIndex(choice.encoding, defaults);
    ExportOptions::setCurrentLineEndingByIndex(choice.lineEnd, defaults);
    ExportOptions::setExportStyle(choice.style, defaults);
    if (choice.keepUUIDs) ExportOptions::setKeepUUIDs(*choice.keepUUIDs, defaults);
    const bool written = document.exportFinally(path, lossReport, failure);
    ExportOptions::setAlbumIndex(savedAlbum);
    GEDCOMStructure::setMaximumGEDCOMLineLength(savedLength);
    ExportOptions::setExportCharacterSet(savedCharacterSet);
    ExportOptions::setCurrentLineEndingByIndex(savedLineEnd, defaults);
    ExportOptions::setExportStyle(savedStyle, defaults);
    ExportOptions::setKeepUUIDs(savedKeepUUIDs, defaults);
    for (const auto& [key, value] : stored) defaults.setObject(value, key);
    return written;
}

}  // namespace kl
