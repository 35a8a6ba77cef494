#pragma once
// A database with its index window, closed as the program closes it: the
// window (and what it owns, a search among them) first, then the document.
#include <memory>
#include <string>

#include "document/GEDCOMDocument.h"
#include "index/IndexStyleLibrary.h"
#include "index/IndexController.h"
#include "index/IndexTestSupport.h"

namespace kl::test {

struct OpenDatabase {
    ScratchDefaults scratch;
    std::unique_ptr<GEDCOMDocument> doc = std::make_unique<GEDCOMDocument>();
    IndexStyleLibrary styles{*scratch.defaults};
    RecordingView view;
    std::unique_ptr<IndexController> index;

    explicit OpenDatabase(const std::string& records) { open(records); }
    GEDCOMModel& model() { return doc->gedcomModel(); }
    void close() {
        doc->setUI(nullptr);
        index.reset();
        doc.reset();
    }

protected:
    // For a database that needs its scratch folder before its records.
    OpenDatabase() = default;
    void open(const std::string& records) {
        doc->undo().disableUndoRegistration();
        doc->gedcomModel().setInputGed("0 HEAD\n1 CHAR UTF-8\n" + records + "0 TRLR\n");
        doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc->undo().enableUndoRegistration();
        index = std::make_unique<IndexController>(*doc, styles, &view);
        index->windowDidLoad();
    }
};

}  // namespace kl::test
