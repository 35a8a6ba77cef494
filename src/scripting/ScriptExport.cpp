/*
 * Turns a script's option codes into export settings and runs the document's export with them.
 * Whatever the codes leave out keeps the defaults of ScriptExportChoice.
 */
#include "scripting/ScriptExport.h"

#include "document/ExportOptions.h"
#include "index/DocumentScripting.h"

namespace kl {

ScriptExportChoice exportChoiceFromCodes(const Array& codes) {
    ScriptExportChoice choice;
    for (const Value& item : codes) {
        const std::string* code = item.string();
        if (!code || code->size() != 4 || code->compare(0, 3, "xOp") != 0) continue;
        const char which = (*code)[3];
        // The character's distance gives the menu index: "xOp3" is '3' - '1' = 2, UTF-8.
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
    // Only the UUID setting falls back to the user's own, and just when the script gave none.
    ExportChoice made = ExportOptions::choiceFor(choice.encoding, choice.lineEnd, choice.style,
                                                 choice.keepUUIDs.value_or(ExportOptions::keepUUIDs()), 255);
    made.records = choice.records;
    return document.exportFinally(path, made, lossReport, failure);
}

}  // namespace kl
