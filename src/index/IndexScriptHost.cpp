/*
 * Carries out script requests on one document's windows, passing them to the index controller or
 * the document's windows. Requests to show a record or a relatives window are first checked
 * against this document's record store, and a record from elsewhere is ignored. Relatives windows
 * go through an opener shared by every host in the program, which has to be installed before such
 * a request can give a window.
 */
#include "index/IndexScriptHost.h"

#include "index/DocumentWindows.h"
#include "document/GEDCOMModel.h"
#include "index/IndexController.h"
#include "model/GEDCOMRecord.h"

namespace kl {

void IndexScriptHost::openRecordBrowser(const Value& recordOrRecordAndPane) { showRecord(recordOrRecordAndPane, false); }

void IndexScriptHost::showRecordBrowserAside(const Value& recordOrRecordAndPane) {
    showRecord(recordOrRecordAndPane, true);
}

void IndexScriptHost::showRecord(const Value& recordOrRecordAndPane, bool aside) {
    // The value is either a record or an array of a record and an optional pane name. A non-empty
    // array replaces whatever was read from the value itself, and a second element that is not a
    // string leaves the pane unset.
    std::shared_ptr<GEDCOMRecord> record = recordOrRecordAndPane.objectAs<GEDCOMRecord>();
    std::optional<std::string> pane;
    if (const Array* pair = recordOrRecordAndPane.array(); pair && !pair->empty()) {
        record = pair->front().objectAs<GEDCOMRecord>();
        if (pair->size() > 1 && pair->at(1).string()) pane = *pair->at(1).string();
    }
    // Only this document's records open in its windows.
    if (!record || record->model() != static_cast<const RecordStore*>(&index_.gedcomModel())) return;
    if (aside) windows_.showRecordBrowserAside(record, pane);
    else windows_.openRecordBrowser(record, pane);
}

std::optional<std::string> IndexScriptHost::mergeRecordsNow(const std::shared_ptr<GEDCOMRecord>& other,
                                                            const Dictionary& info) {
    return index_.mergeRecordsNow(other, info);
}

void IndexScriptHost::changeRecordData(const std::shared_ptr<GEDCOMRecord>& record, const std::string& gedcom,
                                       bool verify) {
    // Edits waiting in the source pane reach their record before the
    // script's text replaces anything.
    index_.textDidEndEditing();
    index_.changeRecordData(record, gedcom, verify);
}

namespace {

// A function-local static is built on first use, so the opener can be installed from anywhere,
// whatever the order of static initialisation.
IndexScriptHost::RelativesOpener& relativesOpener() {
    static IndexScriptHost::RelativesOpener opener;
    return opener;
}

}  // namespace

void IndexScriptHost::setRelativesOpener(RelativesOpener opener) { relativesOpener() = std::move(opener); }

Value IndexScriptHost::relativesWindow(const std::shared_ptr<GEDCOMRecord>& person, const RelativesRequest& request) {
    // Only this document's individuals open in its windows.
    if (!person || person->model() != static_cast<const RecordStore*>(&index_.gedcomModel())) return {};
    // Calling an empty std::function throws, so a program without tree windows answers null here
    // instead.
    if (!relativesOpener()) return {};
    return relativesOpener()(index_, windows_, person, request);
}

// Every command fails here, with its name in the message and its arguments ignored.
ScriptReply IndexScriptHost::applicationCommand(const std::string& command, const Dictionary&) {
    return ScriptReply::failure("The command '" + command + "' is not available in this program");
}

}  // namespace kl
