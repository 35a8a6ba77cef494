// Object commands that reach a document's windows: closing its front child
// window or a window a script holds, printing the front window, replacing
// its selected text, filling an album from it, and asking the user to pick
// a record in the index window's picker. The windows are touched on the
// main thread while the script waits.
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "index/AlbumsMenu.h"
#include "index/BrowserWindow.h"
#include "index/DocumentScripting.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexView.h"
#include "model/GEDCOMRecord.h"
#include "script/ISDictType.h"
#include "script/ISNoneType.h"
#include "scripting/DocumentsApplication.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptDocumentCommands.h"
#include "scripting/ScriptNames.h"

namespace kl {

namespace {

// The document's window in front: a record browser, relatives or search
// window, else its index window.
DocumentWindowController& frontOf(IndexController& index) {
    DocumentWindowController* front = index.windows() ? index.windows()->frontGEDCOMcontroller() : nullptr;
    return front ? *front : index;
}

// Whether a value names something, as the print command sees it.
bool namesAnObject(const Value& value) {
    return !(value.isNull() || value.isString() || value.isNumber() || value.objectAs<ISNoneType>());
}

}  // namespace

void RunServer::doObjectClosechild(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("closeChild command only allowed for documents", &origCmd_);
        return;
    }
    std::optional<std::string> variable;
    if (more()) {
        variable = getString();
        if (!variable || !Expression::validVarname(*variable)) {
            outputError("First parameter to closeChild (if provided) must evaluate to a variable name starting in '#'.",
                        &origCmd_);
            return;
        }
    }
    const std::string title = script_documents::closeFrontChild(*doc, application());
    if (variable) variables_.insert_or_assign(*variable, title);
}

bool RunServer::closeWindow(const Value& target) {
    auto window = target.objectAs<DocumentWindowController>();
    if (!window) return false;
    auto* documents = dynamic_cast<DocumentsApplication*>(&application());
    Dispatcher::current().postAndWait([&] {
        // A window that closed since the script got it is not touched again.
        DocumentWindows* list = documents ? documents->windowListOf(window.get()) : nullptr;
        if (!list) return;
        // The index window's close is the document's, which ends the list.
        if (list->indexController() == window.get()) window->close();
        else list->closeWindow(window.get());
    });
    return true;
}

void RunServer::doObjectPrint(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("The print command can only be used with documents", &origCmd_);
        return;
    }
    const bool showDialog = !more() || asciiLower(*getString()) != "false";
    std::optional<Dictionary> settings;
    if (more()) {
        const Value named = findExistingObject(*getString());
        if (!namesAnObject(named)) {
            outputError("The print settings object is invalid.", &origCmd_);
            return;
        }
        auto dictionary = named.objectAs<ISDictType>();
        if (!dictionary) {
            outputError("The print settings object mus ba a dictionary.", &origCmd_);
            return;
        }
        settings = dictionary->dictionary();
    }
    ScriptApplication& app = application();
    const auto failure = ScriptApplication::printToItsEnd([&](ScriptApplication::PrintEnded ended) {
        doc->onMain([&](IndexController& index) {
            app.printWindow(frontOf(index).window(), showDialog, settings, std::move(ended));
        });
    });
    if (failure) outputError(*failure, &origCmd_);
}

bool RunServer::setFrontSelectedText(const Value& target, const std::string& text) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) return false;
    bool replaced = false;
    doc->onMain([&](IndexController& index) { replaced = frontOf(index).setSelectedText(text); });
    // Nothing focused took the text: the script is told rather than left
    // to believe it changed something.
    if (!replaced)
        outputError("class " + scriptClassName(target) + " cannot set the requested property or value not valid",
                    &origCmd_);
    return true;
}

void RunServer::doObjectPopulate(const Value& target) {
    auto album = target.objectAs<RecordsList>();
    if (!album || album->listType() != ListUserAlbum) {
        outputError("The populate command can only be used with albums", &origCmd_);
        return;
    }
    Dispatcher::current().postAndWait([&] {
        GEDCOMModel* model = album->model();
        auto* document = model ? dynamic_cast<GEDCOMDocument*>(model->document()) : nullptr;
        if (IndexController* index = document ? IndexController::forDocument(document) : nullptr)
            script_documents::populateAlbum(*index, album);
    });
}

void RunServer::doObjectUserselect(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("UserSelect command only allowed for documents", &origCmd_);
        return;
    }
    const std::string type = more() ? *getString() : std::string();
    Array items;
    if (type.empty()) {
        const Value named = more() ? findExistingObject(*getString()) : Value();
        if (!namesAnObject(named)) {
            outputError("Second parameter for UserSelect from list not a valid object.", &origCmd_);
            return;
        }
        const Array* listed = listItemsOf(named);
        if (!listed) {
            outputError("Second parameter for UserSelect is not a list object.", &origCmd_);
            return;
        }
        items = *listed;
    }
    // The prompt follows the type, or the list when there is no type.
    const std::string prompt = more() ? *getString() : std::string();
    const std::optional<std::string> failure = script_documents::chooseOneRecord(*doc, type, items, prompt);
    if (failure) outputError(*failure, &origCmd_);
}

}  // namespace kl
