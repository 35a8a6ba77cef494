#pragma once
// MultimediaConsolidation: the consolidation a script asks for: the same
// run as the multimedia options window's (ConsolidationRun), with its
// progress panel (after a longer pause) but without its alerts, answering
// what it did or what went wrong instead.
//
// Thread: run from a script's thread, which lets go of the main thread
// and waits while the run (its worker, and the progress panel after a
// pause) goes on there; the records and root folders are read and changed
// on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kl {

class ConsolidationRun;
class DocumentScripting;
class OBJERecord;

class MultimediaConsolidation {
public:
    struct Outcome {
        // The text that tells why the destination could not be made or
        // where copying stopped; nullopt when the run ended or was
        // cancelled. Files copied and records relinked before a failure
        // stay (the relinks undoable).
        std::optional<std::string> failure;
        bool cancelled = false;
        int copied = 0;
        int relinked = 0;
        // The records whose file was not found, with the name each stores.
        std::vector<std::pair<std::shared_ptr<OBJERecord>, std::string>> notFound;
        // The records whose file was copied but not relinked, their link
        // changed while it was copied, with the name each stored then.
        std::vector<std::pair<std::shared_ptr<OBJERecord>, std::string>> leftAsChanged;
    };
    static Outcome scriptConsolidation(DocumentScripting& document, const std::string& destination,
                                       bool keepSubfolders, bool relink);

    // Tests only: told on the main thread of each run a script starts,
    // before it starts (a test holds its worker to see the panel). Set
    // while no script consolidates.
    static void setRunWatcher(std::function<void(ConsolidationRun&)> watcher);
};

}  // namespace kl
