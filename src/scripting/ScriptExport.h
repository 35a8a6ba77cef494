#pragma once
// ScriptExport: a script's GEDCOM export with settings of its own, shared
// by the internal script command and the command outside scripts send. The
// export runs with the script's character set, line ending, style and a
// line length of 255, and never with the user's export settings, which it
// leaves as they are, as it leaves a choice a sheet holds for its own
// export.
//
// Thread: main thread.
#include <optional>
#include <string>

#include "document/AlbumChoice.h"
#include "foundation/Value.h"

namespace kl {

class DocumentScripting;

struct ScriptExportChoice {
    int encoding = 2;  // menu items: 0 ASCII, 1 ANSEL, 2 UTF-8, 3 UNICODE, 4 Windows
    int lineEnd = 1;   // 0 CR, 1 LF, 2 CR LF
    int style = 0;     // 0 to 5
    std::optional<bool> keepUUIDs;  // the user's setting when not given
    AlbumChoice records;            // every record, or an album itself
};

// The choice a list of export option codes ("xOp1" ... "xOpE") makes, in
// list order, a later code of the same kind winning; other items are
// ignored.
ScriptExportChoice exportChoiceFromCodes(const Array& codes);

// Whether the file was written; `lossReport` tells what the character set
// could not hold ("" when nothing), `failure` why nothing was written (no
// alert is shown: the script reports it).
bool exportWithChoice(DocumentScripting& document, const std::string& path, const ScriptExportChoice& choice,
                      std::string* lossReport, std::string* failure = nullptr);

}  // namespace kl
