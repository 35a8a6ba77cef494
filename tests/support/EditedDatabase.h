#pragma once
// A new database with a change not yet saved, the question whether to save
// it answered for the user and each asking counted.
#include "app/ui/DocController.h"
#include "document/GEDCOMDocument.h"

namespace kl::test {

// *asked counts the questions; it must outlive the document's window.
inline GEDCOMDocument* editedNewDatabase(DocController& documents, int& asked,
                                         DocController::SaveAnswer answer = DocController::SaveAnswer::Cancel) {
    DocController::Prompts prompts;
    prompts.askSaveChanges = [&asked, answer](const QString&) {
        ++asked;
        return answer;
    };
    documents.setPrompts(prompts);
    GEDCOMDocument* document = documents.newDocument();
    if (document) document->updateChangeCount(GEDCOMDocument::Change::Done);
    return document;
}

}  // namespace kl::test
