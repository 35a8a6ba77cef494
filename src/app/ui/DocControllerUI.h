#pragma once
// DocControllerUI: what one open document asks of its windows, answered by
// the document controller: the wait and progress panel (handed on to the
// application's progress UI), the Save command, the autosave's save and
// its question, the question before saving over another program's changes,
// the read and export alerts and the window's edited mark, which follows the
// document's change count.
//
// Ownership: owned by the controller's entry for the document, beside it.
// Thread: main thread.
#include <functional>
#include <string>
#include <vector>

#include "document/DocumentUI.h"

namespace kl {

class DocController;

class DocControllerUI : public DocumentUI {
public:
    using SaveOverChanges = std::function<bool(const std::string& message, const std::string& information)>;
    DocControllerUI(DocController& controller, DocumentUI* progress,
                    std::function<bool()> confirmAutosave,
                    std::function<void(const std::vector<std::string>&)> readAlert,
                    SaveOverChanges confirmSaveOverChanges = {});

    bool pauseIn(KLProgress& task, double seconds) override;
    void runProgress(KLProgress& task, const std::string& title, const std::string& label, double interval) override;
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                       double interval) override;
    bool confirmAutosave() override;
    bool confirmSaveOverChanges(GEDCOMDocument& document, const std::string& message,
                                const std::string& informative) override;
    void saveDocument(GEDCOMDocument& document, SaveEnded ended = {}) override;
    void autosaveDocument(GEDCOMDocument& document) override;
    // What comes up over a field being typed in, the window system moving
    // the keyboard to it and back, neither stores the typing nor moves the
    // caret (AppAlerts::OverTyping).
    std::shared_ptr<void> keepTypingAsItIs() override;
    void saveDocumentTo(GEDCOMDocument& document, const std::filesystem::path& path, SaveEnded ended) override;
    void showReadAlert(const std::vector<std::string>& lines) override;
    void changeCountChanged(GEDCOMDocument& document) override;
    // A sheet on the document's window.
    void exportAlert(GEDCOMDocument& document, const std::string& message, const std::string& information,
                     bool critical) override;
    // An alert naming how many characters the set cannot hold and where,
    // with "Export as UTF-8" and "Cancel".
    bool exportInUTF8Instead(GEDCOMDocument& document, const ExportLoss& loss) override;

private:
    DocController& controller_;
    DocumentUI* progress_;
    std::function<bool()> confirmAutosave_;
    std::function<void(const std::vector<std::string>&)> readAlert_;
    SaveOverChanges confirmSaveOverChanges_;
};

}  // namespace kl
