#pragma once
// Doubles and helpers for document tests: a scratch folder, the character-
// set question answered from a script, a UI that can cancel, the GEDCOM
// text a document holds, and snapshots of package folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/CharacterSetQuestion.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsIndices.h"
#include "foundation/MainThreadHold.h"
#include "foundation/QueueDispatcher.h"
#include "model/GEDCOMRecord.h"

namespace kl::test {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("kl-document-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under a folder with its bytes, by relative path.
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readFile(entry.path()) : "<dir>";
    return files;
}

// Answers the question with a fixed choice (nullopt: Cancel) and notes
// what it was asked.
class QuestionDouble : public CharacterSetQuestion {
public:
    explicit QuestionDouble(std::optional<CharacterSetChoice> answer = CharacterSetChoice{30, "MacOS Roman"})
        : answer_(std::move(answer)) {}
    std::optional<CharacterSetChoice> getCharacterSet(const std::optional<std::string>& guess,
                                                      uint32_t suggested) override {
        ++asked;
        lastGuess = guess;
        lastSuggested = suggested;
        return answer_;
    }
    int asked = 0;
    std::optional<std::string> lastGuess;
    uint32_t lastSuggested = 0;

private:
    std::optional<CharacterSetChoice> answer_;
};

// Waits for the worker without sleeping a second first; may cancel it, or
// press Cancel only once the worker has finished (a late click). Notes the
// change-count news and the threads they came on.
class UIDouble : public DocumentUI {
public:
    bool pauseIn(KLProgress& task, double) override {
        if (cancel) task.cancelAction();
        if (cancelLate) {
            while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            task.cancelAction();
        }
        return task.stillRunning();
    }
    void changeCountChanged(GEDCOMDocument& document) override {
        edited.push_back(document.isDocumentEdited());
        if (std::this_thread::get_id() != mainThread) ++offThread;
    }
    void runProgress(KLProgress& task, const std::string&, const std::string&, double) override {
        while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked for as the worker starts: the panel's Cancel, at once or late.
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string&, const std::string&, double) override {
        pauseIn(task, 0);
        return nullptr;
    }
    std::string currentType() override { return type; }
    void showReadAlert(const std::vector<std::string>& alert) override { alerts.push_back(alert); }
    bool confirmAutosave() override {
        ++prompts;
        return answerSave;
    }
    void saveDocument(GEDCOMDocument&, SaveEnded ended) override {
        ++saves;
        if (ended) ended(false, "");
    }
    void autosaveDocument(GEDCOMDocument&) override { ++autosaves; }
    bool confirmSaveOverChanges(GEDCOMDocument&, const std::string& message, const std::string&) override {
        saveOverAsked.push_back(message);
        return answerSaveOver;
    }

    bool cancel = false;
    bool cancelLate = false;
    std::vector<bool> edited;  // isDocumentEdited at each change-count news
    int offThread = 0;
    std::thread::id mainThread = std::this_thread::get_id();
    std::string type = "INDI";
    std::vector<std::vector<std::string>> alerts;
    int prompts = 0;
    bool answerSave = true;
    int saves = 0;
    int autosaves = 0;
    std::vector<std::string> saveOverAsked;
    bool answerSaveOver = false;
};

// The records' GEDCOM text in the order a package save writes them, without
// touching the header's stamps.
inline std::string recordsText(GEDCOMDocument& document, bool withHeader = true) {
    const RecordsIndices& index = document.gedcomModel().recordsIndex();
    std::string text;
    auto append = [&](const std::shared_ptr<GEDCOMRecord>& record) {
        if (record && (withHeader || !record->isType("HEAD"))) text += record->gedcomString();
    };
    append(index.header());
    append(index.submission());
    for (const char* type : {"SUBM", "INDI", "FAM", "SOUR", "REPO", "NOTE", "OBJE", "_LOG", "_PLC", "_BOK"})
        if (auto list = index.listForType(type))
            for (const auto& record : list->order()) append(record);
    for (const auto& list : index.lists())
        if (list->listType() == ListUserDefinedType)
            for (const auto& record : list->order()) append(record);
    if (auto corrupted = index.listForType(RecordsIndices::kCorrupted))
        for (const auto& record : corrupted->order())
            if (record->isCorrupt(CorruptDuplicateID | CorruptExtraRecord)) append(record);
    return text;
}

// A document wired to the doubles.
struct DocumentFixture {
    QuestionDouble question;
    UIDouble ui;
    std::unique_ptr<GEDCOMDocument> document = make();

    std::unique_ptr<GEDCOMDocument> make() {
        auto d = std::make_unique<GEDCOMDocument>();
        d->setCharacterSetQuestion(&question);
        d->setUI(&ui);
        return d;
    }
    bool open(const fs::path& path, const std::string& type, std::string* error = nullptr) {
        document = make();
        return document->readFromURL(path, type, error);
    }
    bool import(const fs::path& path, std::string* error = nullptr) {
        return open(path, GEDCOMDocument::kGEDCOMType, error);
    }
    bool openPackage(const fs::path& path, std::string* error = nullptr) {
        return open(path, GEDCOMDocument::kPackageType, error);
    }
};

// The main thread as the program's: a worker's end and a client's requests
// wait in its queue until it serves them. `atPanel`, once, runs where the
// next progress panel comes up, right after its worker has started: a
// case's moment (a client's requests, a Cancel).
struct ServingPanel {
    QueueDispatcher& mainThread;
    std::function<void(KLProgress&)> atPanel;

    void shown(KLProgress& task) {
        if (atPanel) std::exchange(atPanel, {})(task);
    }
    void serve() {
        mainThread.waitForWork(std::chrono::milliseconds(5));
        mainThread.runPending();
    }
    // Serves until `done`; a wait that never ends fails the test instead
    // of hanging it.
    template <class Done>
    bool serveUntil(const Done& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the main thread was never told what it waited for";
                return false;
            }
            serve();
        }
        return true;
    }
};

// A bus client's read and change, as they reach the main thread while a
// worker runs: the worker keeps nothing, so both are answered as soon as
// the main thread serves them, the change made at once.
struct ClientRequests {
    std::atomic<int> answered{0};
    std::optional<bool> read, changed;
    std::thread reader, changer;

    void start(GEDCOMModel& model) {
        reader = std::thread([this, &model] {
            MainThreadHold hold(MainThreadHold::Use::ReadOnly);
            read = hold.take() && model.recordsIndex().numberOfRecords() > 0;
            ++answered;
        });
        changer = std::thread([this, &model] {
            const MainThreadHold::ForClient client(MainThreadHold::Caller{std::chrono::steady_clock::now(), {}, {}});
            MainThreadHold hold;
            changed = hold.take();
            if (*changed) model.createNewRecordOfType("NOTE");
            ++answered;
        });
    }
    bool bothAnswered() const { return answered == 2; }
    // Serves the main thread until both were answered.
    void finish(ServingPanel& panel) {
        panel.serveUntil([this] { return bothAnswered(); });
        if (reader.joinable()) reader.join();
        if (changer.joinable()) changer.join();
    }
};

}  // namespace kl::test
