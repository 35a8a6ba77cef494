#pragma once
// MultimediaConsolidation: the consolidation a script asks for: the same
// run as the multimedia options window's (ConsolidationRun), without its
// panel and alerts, answering what went wrong instead.
//
// Thread: run from a script's thread, which waits while the run's worker
// copies the files; the records and root folders are read and changed on
// the main thread.
#include <optional>
#include <string>

namespace kl {

class DocumentScripting;

class MultimediaConsolidation {
public:
    // nullopt when the run finished, else the text that tells why the
    // destination could not be made or where copying stopped. Files copied
    // and records relinked before a failure stay (the relinks undoable).
    static std::optional<std::string> scriptConsolidation(DocumentScripting& document, const std::string& destination,
                                                          bool keepSubfolders, bool relink);
};

}  // namespace kl
