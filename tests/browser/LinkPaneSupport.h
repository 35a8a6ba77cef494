/*
 * Lets a test press a cell and then compare what the cell asked for with plain lines of text. The
 * fixture makes a scratch folder and defaults, points the host at them and at the model, and hands
 * the host to the pane; cells built from a template then call the host, which writes a line and
 * gives the answer the test has set. Records must be read through the fixture, because reading can
 * replace the model the host points at. The desktop is recorded apart, by an object that stands in
 * for it while it lives.
 */
#pragma once
// A pane of invented people whose browser is a recording LinkHost: what the
// link buttons, multimedia cells and pane bars ask of it is written to a
// log, one line per request.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ScratchPath.h"
#include "PaneTestSupport.h"
#include "cells/LinkHost.h"
#include "cells/MultimediaCell.h"
#include "document/RecordsListForPanel.h"
#include "document/ModelDocument.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMRecord.h"
#include "model/GroupedRecord.h"

namespace kl::test {

// Owns none of what `pane`, `model` and `defaults` point at; the fixture sets them and clears the
// defaults before they go. Tests steer the answers through `locked`, `paneID`, `menuAnswer`,
// `childGroup` and `lastAttached`.
class RecordingHost : public LinkHost {
public:
    GEDCOMModel* linkModel() override { return model; }
    UserDefaults& linkDefaults() override { return *defaults; }
    void openLinkedRecord(const std::shared_ptr<GEDCOMRecord>& record, Open where,
                          const std::optional<std::string>& paneID) override {
        // Indexed by the value of Open, so the words must stay in the order of that enumeration.
        // The pane is added only when one is given: "open @F1@ this Summary", but "open @F1@ new".
        static constexpr const char* names[] = {"this", "child", "new"};
        log.push_back(std::string("open ") + record->grecordID() + " " + names[static_cast<int>(where)] +
                      (paneID ? " " + *paneID : std::string()));
    }
    std::optional<std::string> browserPaneID() const override { return paneID; }
    void recordNotOpened(const std::string& message) override { log.push_back("alert " + message); }
    void reloadLinkRecord() override { log.push_back("reload"); }
    void beep() override { log.push_back("beep"); }
    bool performMenuItem(int menu, int submenu, int item) override {
        log.push_back("menu " + std::to_string(menu) + " " + std::to_string(submenu) + " " + std::to_string(item));
        // The request is logged whatever the answer, so a test can set false and see what the cell
        // does next.
        return menuAnswer;
    }
    void runScript(const std::string& name, int type, const std::optional<std::string>& message) override {
        // A missing message is written as "(none)", which keeps it apart from an empty one.
        log.push_back("script " + name + " " + std::to_string(type) + " " + message.value_or("(none)"));
    }
    void detachEventNow(const std::shared_ptr<GEDCOMObject>& parent, const std::shared_ptr<GEDCOMObject>& link) override {
        log.push_back("detach " + parent->gtag() + " " + link->gtag());
    }
    void changeOBJERecord(const std::shared_ptr<GEDCOMRecord>& record) override {
        log.push_back("portrait " + record->grecordID());
    }
    void confirmHelper(const std::string& application, int option, const std::string& file,
                       const std::string& format) override {
        // Only the file's name is logged, so the expected line does not depend on the scratch
        // folder.
        log.push_back("helper [" + application + "] " + std::to_string(option) + " " +
                      std::filesystem::path(file).filename().string() + " " + format);
    }

    std::shared_ptr<GroupedRecord> childGroupRecord() const override { return childGroup; }
    void bringChildWindowForward() override { log.push_back("forward"); }
    void showGroupInChildWindow(const std::shared_ptr<GroupedRecord>& group, bool restoring,
                                const std::shared_ptr<GEDCOMObject>& created) override {
        log.push_back(std::string(restoring ? "restore " : "show ") + group->recordType() + " [" +
                      group->grecordID() + "] " + std::to_string(group->structures().size()) +
                      (created ? " " + created->gtag() : std::string()));
        // Kept so that the next call of childGroupRecord finds the group just shown, as if the
        // child window were open.
        childGroup = group;
    }

    // ---- create-link buttons: each request with the options' keys that
    // say what it is for
    bool linkLocked() const override { return locked; }
    // Points at the host's own dictionary, so the answer is never null; with nothing attached it
    // is just empty.
    const Dictionary* linkLastAttached() override { return &lastAttached; }
    // Finds the shared pointer that owns a cell known only by its address. The answer is null when
    // no pane is set or the cell is not in it.
    std::shared_ptr<CustomCell> paneCell(const CustomCell* cell) const override {
        if (pane)
            for (const auto& shown : pane->customCells())
                if (shown.get() == cell) return shown;
        return nullptr;
    }
    void openAssociationSheet(int target) override { log.push_back("asso " + std::to_string(target)); }
    void attachGenericOptions(const Dictionary& options) override {
        log.push_back("picker " + describe(options));
        // The log line names only a few keys; the whole options are kept here for tests that look
        // at the others. The next request replaces them.
        lastOptions = options;
    }
    void attachGenericLinkNowInfo(const Dictionary& options) override {
        log.push_back("instant " + describe(options));
        lastOptions = options;
    }
    void selectOptionalData(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options) override {
        std::string ids;
        // The record numbers are logged in the order of the list, so a change of sorting shows up
        // in the log.
        for (const auto& entry : list->order()) ids += " " + entry->grecordID();
        log.push_back("optional" + ids + " " + describe(options));
        lastOptions = options;
    }
    void linkAlert(const std::string& message, const std::string& information) override {
        log.push_back("alert " + message + " / " + information);
    }
    // The keys are tried in a fixed order, so the text does not depend on how the dictionary keeps
    // them. Absent keys are skipped, and the cell is noted only as present. A recordTag that
    // prints as INDI, a target that prints as 1 and a cell give "recordTag=INDI target=1 cell".
    static std::string describe(const Dictionary& options) {
        std::string text;
        for (const char* key : {"recordTag", "RecordType", "linkTag", "target", "message"})
            if (const Value* value = options.get(key)) text += std::string(key) + "=" + value->toString() + " ";
        if (options.get("createLinkCell")) text += "cell";
        return text;
    }

    std::vector<std::string> log;
    bool locked = false;
    Dictionary lastAttached;
    Dictionary lastOptions;
    const EditBackgroundView* pane = nullptr;
    std::optional<std::string> paneID;
    std::shared_ptr<GroupedRecord> childGroup;
    bool menuAnswer = true;
    GEDCOMModel* model = nullptr;
    UserDefaults* defaults = nullptr;
};

// The desktop as the cells see it: what they open and say.
struct RecordingWorkspace {
    // The callbacks hold this object's address and are set for the whole class of multimedia
    // cells, not for one pane. Have one such object at a time, and keep it alive while cells are
    // used.
    RecordingWorkspace() {
        MultimediaCell::Workspace desk;
        desk.openFileWithApplication = [this](const std::string& path, const std::string& application) {
            log.push_back("app " + application + " " + std::filesystem::path(path).filename().string());
            // False unless a test sets it, so by default a cell sees the named application fail to
            // open the file.
            return applicationOpens;
        };
        desk.openFile = [this](const std::string& path) {
            log.push_back("default " + std::filesystem::path(path).filename().string());
            // Succeeds just when the file exists, so a test chooses the outcome by making the file
            // or leaving it out.
            return std::filesystem::exists(path);
        };
        desk.openURL = [this](const std::string& address) { log.push_back("url " + address); };
        desk.beep = [this] { log.push_back("beep"); };
        desk.criticalAlert = [this](const std::string& message, const std::string& information) {
            log.push_back("alert " + message + " / " + information);
        };
        MultimediaCell::setWorkspace(std::move(desk));
    }
    // Takes the callbacks away before the log they write to is gone.
    ~RecordingWorkspace() { MultimediaCell::setWorkspace({}); }
    std::vector<std::string> log;
    bool applicationOpens = false;
};

class LinkPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        // The folder must exist before the defaults are made, since they keep their file in it.
        folder = test::scratchPath("kl-links");
        std::filesystem::create_directories(folder);
        defaults = std::make_unique<UserDefaults>("links-test", folder / "config");
        host.defaults = defaults.get();
        host.model = model.get();
        host.pane = &background;
        background.setLinkHost(&host);
    }
    void TearDown() override {
        // The cells go first, while the model and the host they work with are still there. The
        // model follows while `document`, whose address it was given, is still alive.
        background.removeCustomCells(false);
        model.reset();
        // The defaults write their file as they go: after the folder, they
        // would make it again.
        host.defaults = nullptr;
        defaults.reset();
        // With an error code the removal does not throw, so a leftover file cannot fail a test
        // that has passed.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Reads records and keeps the host's model pointing at them.
    void readRecords(const std::string& records) {
        // Reading may put a new model in place of the old one, so the host's pointer and the
        // document are set again after each read.
        read(records);
        host.model = model.get();
        // Changes post their notifications only while they can be undone.
        model->setDocument(&document);
    }
    // Structures the template does not show are left out.
    bool build(const std::string& recordTemplate, std::map<std::string, std::string> tagTemplates = {}) {
        // emplace leaves a template for "_Unknown_" that the test gave itself untouched. The map
        // is a copy, so the caller's is not changed.
        tagTemplates.emplace("_Unknown_", "");
        return PaneTest::build(recordTemplate, tagTemplates);
    }
    template <class Cell>
    std::vector<Cell*> cellsOf() const {
        // Keeps the order of the pane and also takes cells of classes derived from Cell. The
        // pointers are borrowed from the pane and end with its cells.
        std::vector<Cell*> found;
        for (const auto& cell : background.customCells())
            if (auto* typed = dynamic_cast<Cell*>(cell.get())) found.push_back(typed);
        return found;
    }

    std::filesystem::path folder;
    std::unique_ptr<UserDefaults> defaults;
    // The document of the model: its undo.
    struct UndoDocument : ModelDocument {
        UndoManager* undoManager() override { return &undo; }
        UndoManager undo;
    } document;
    RecordingHost host;
};

}  // namespace kl::test
