#pragma once
// GEDCOMDocument: one open database without its windows. It owns the record
// store and everything a package keeps beside the records (multimedia root
// folders, thumbnails, album column styles, print settings, the selected
// album), reads a package or a plain GEDCOM file on a worker thread, and
// saves a package on a worker thread, replacing the old package only once
// the new one is complete.
//
// A read, a save and an export each run on a worker of their own while
// the windows stay live (one of them at a time; one asked for meanwhile
// runs after it). A save or an export writes what the records were when
// it began, written out on the main thread in one turn; the worker only
// writes that to the disk. A read fills the document's own model, which
// no window shows until the read is taken in. Each ends on the main
// thread, in one step, from its event loop; a caller that no event loop
// serves (a tool, a test) waits for it in finishOperations().
//
// Ownership: owns its model, undo manager, thumbnails and autosave timer;
// the character-set question and the UI are borrowed and must outlive it.
// Thread: main thread; the workers write only the status (an atomic), the
// message and what they were given.
#include <atomic>
#include <deque>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/ExportLoss.h"
#include "document/GEDCOMModel.h"
#include "document/GedpkgThumbnails.h"
#include "document/KLProgress.h"
#include "document/MergeController.h"
#include "document/ModelDocument.h"
#include "document/PackageFolder.h"
#include "foundation/BackgroundWork.h"
#include "foundation/EndRequests.h"
#include "foundation/MainThreadHold.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/Value.h"

namespace kl {

class AutosaveTimer;
class ByteSink;
class CharacterSetQuestion;
class DocumentUI;
class IndexStyle;
class INDIRecord;
class RecordsList;
struct ExportChoice;

class GEDCOMDocument : public ModelDocument, public KLProgress {
public:
    static constexpr const char* kPackageType = "WEXKinloreFile";
    static constexpr const char* kGEDCOMType = "WEXGEDCOMFile";
    static constexpr const char* kClassName = "GEDCOMDocument";
    static constexpr const char* kRootsWillBeRemoved = "Multimedia Root Folder Will be Removed";
    static constexpr const char* kRootsChanged = "Multimedia Root Folders Changed";
    // The whole list replaced (a consolidation, or its undo): only windows
    // that show the list follow it; the records' links were set as they
    // must stay.
    static constexpr const char* kRootsReplaced = "Multimedia Root Folders Replaced";
    static constexpr const char* kResetAutoSaveTimers = "ResetAutoSaveTimers";
    static constexpr int32_t kNeverAutosave = 61;

    enum Status : int32_t { Running = 0, Failed = 1, Done = 2, Cancelled = 3 };
    static_assert(Cancelled == kStatusCancelled);
    enum class Road : int32_t { Reading = 0, Saving = 1, Exporting = 2 };
    // Done: a change made outside the undo history, which nothing takes
    // back (a read's repairs, a merge of UUIDs, a setting of the package);
    // Cleared: the records as they are now are the saved ones.
    enum class Change { Done, Cleared };
    // Which records the database holds, by identity: the changes made
    // outside the undo history, and the undo history's position. Equal
    // states are the same records; an Undo and a new edit never add up to
    // the state before them.
    struct State {
        std::uint64_t outside = 0;
        UndoManager::Position position = 0;
        bool operator==(const State&) const = default;
    };

    // A document made to open a file.
    GEDCOMDocument();
    // A new untitled database, read from the "NewGEDCOMData" resource.
    // `askFirstPeople`: its window asks the user for the first two people;
    // a database a script makes opens with the starting data alone, since
    // nobody may be there to answer.
    static std::unique_ptr<GEDCOMDocument> makeUntitled(bool askFirstPeople = true);
    ~GEDCOMDocument() override;
    GEDCOMDocument(const GEDCOMDocument&) = delete;
    GEDCOMDocument& operator=(const GEDCOMDocument&) = delete;

    // ---- collaborators
    void setCharacterSetQuestion(CharacterSetQuestion* question) { charsetQuestion_ = question; }
    void setUI(DocumentUI* ui) { ui_ = ui; }
    DocumentUI& ui() const;
    void setAutosaveTimer(std::unique_ptr<AutosaveTimer> timer);
    AutosaveTimer* autosaveTimer() const { return autoSaveTimer_.get(); }
    // Where the package's GEDCOM text goes; tests hand in sinks that fail.
    using SinkFactory = std::function<std::unique_ptr<ByteSink>(const std::filesystem::path&)>;
    void setSinkFactory(SinkFactory factory) { sinkFactory_ = std::move(factory); }
    // Flushes a written file or folder to the disk (false: it could not);
    // tests hand in one that notes the order or fails.
    using PathSync = std::function<bool(const std::filesystem::path&)>;
    void setPathSync(PathSync sync) { pathSync_ = std::move(sync); }
    // Called on an export's worker once its file is written, right before
    // the file takes its place; tests hand in one that holds the worker.
    void setExportPlacing(std::function<void()> placing) { exportPlacing_ = std::move(placing); }
    // Called with each merge into the database as it is about to start;
    // tests hand in one that holds its worker.
    void setMergeStarting(std::function<void(MergeController&)> starting) { mergeStarting_ = std::move(starting); }

    // A handle that expires with the document: what names this database
    // across turns of the event loop (a sheet's answer) keeps it, and finds
    // the database gone rather than dangling. Main thread.
    std::weak_ptr<GEDCOMDocument> handle() const { return self_; }

    // ---- accessors
    GEDCOMModel& gedcomModel() { return *gedcomModel_; }
    const GEDCOMModel& gedcomModel() const { return *gedcomModel_; }
    UndoManager* undoManager() override { return &undo_; }
    UndoManager& undo() { return undo_; }
    int32_t version() const { return version_; }
    int readWriteStatus() override { return readWriteStatus_.load(); }
    void setReadWriteStatus(int32_t status) { readWriteStatus_ = status; }
    std::optional<std::string> readWriteMessage() const;
    void setReadWriteMessage(std::optional<std::string> message);
    // "Changes: a" then "Changes: a, b".
    void appendReadWriteMessage(const std::string& item);
    const std::optional<std::string>& firstSelectedAlbum() const { return firstSelectedAlbum_; }
    void setFirstSelectedAlbum(std::optional<std::string> album) { firstSelectedAlbum_ = std::move(album); }
    // Record types whose portrait column this database shows (or hides)
    // against the library's columns; kept in the package's settings, so a
    // reopened database shows its pictures as it did.
    struct PortraitChoice {
        bool shown = true;
        int32_t width = -1;  // of the column shown here, once resized
    };
    std::map<std::string, PortraitChoice>& portraitChoices() { return portraitChoices_; }
    const std::map<std::string, PortraitChoice>& portraitChoices() const { return portraitChoices_; }
    const std::string& sourceGEDCOM() const { return sourceGEDCOM_; }
    void setSourceGEDCOM(std::string name) { sourceGEDCOM_ = std::move(name); }
    bool saveThumbnailsInFile() const { return saveThumbnailsInFile_; }
    void setSaveThumbnailsInFile(bool save) { saveThumbnailsInFile_ = save; }
    bool createWithInitOnly() const { return createWithInitOnly_; }
    // The name its window shows while it has no file ("Untitled 2"); ""
    // until a window is made for it.
    const std::string& untitledName() const { return untitledName_; }
    void setUntitledName(std::string name) { untitledName_ = std::move(name); }
    Dictionary& lastAttached() { return lastAttached_; }
    // Whether a save of this database is under way (its worker writes).
    bool saving() const { return operation_ && ownRoad_ == Road::Saving; }
    // Whether a read, a save or an export of this database is under way
    // (from its first question to its end's taking in), or waits to run
    // after one: the database must stay open until it is over.
    bool operationUnderWay() const { return starting_ > 0 || operation_ || !waitingOperations_.empty(); }
    // The same, or other work on it under way (a merge into it, a
    // consolidation of its pictures).
    bool workUnderWay() const { return operationUnderWay() || !merges_.empty() || keptOpen_ > 0; }
    // For the length of its life, work on the database whose worker runs
    // while the windows stay live keeps it open (workUnderWay()).
    class KeptOpen {
    public:
        explicit KeptOpen(GEDCOMDocument& document) : document_(document) {
            ++document_.keptOpen_;
            ++document_.workBegun_;
        }
        ~KeptOpen() { --document_.keptOpen_; }
        KeptOpen(const KeptOpen&) = delete;
        KeptOpen& operator=(const KeptOpen&) = delete;

    private:
        GEDCOMDocument& document_;
    };
    // For the length of its life, a revert reads the saved version that is
    // to replace this database: a client's change would be dropped with it,
    // and is refused instead; the autosave leaves the database alone. A
    // database gone first is left alone. Main thread.
    class Reverting {
    public:
        explicit Reverting(GEDCOMDocument& document)
            : document_(document.handle()), workBegun_(document.workBegun_), workUnderWay_(document.workUnderWay()) {
            ++document.reverting_;
        }
        ~Reverting() {
            if (auto document = document_.lock()) --document->reverting_;
        }
        Reverting(const Reverting&) = delete;
        Reverting& operator=(const Reverting&) = delete;
        // Whether work on the database (a save, an export, a merge, a
        // consolidation) ran while the saved version was read: under way
        // as the read began, begun since, or under way still. Its end is
        // yet to be taken in, or was taken in over the database the read
        // would replace.
        bool workMeanwhile() const {
            const auto document = document_.lock();
            return document && (workUnderWay_ || document->workBegun_ != workBegun_ || document->workUnderWay());
        }

    private:
        std::weak_ptr<GEDCOMDocument> document_;
        std::uint64_t workBegun_;
        bool workUnderWay_;
    };
    bool reverting() const { return reverting_ > 0; }
    // What a read, a save or an export tells whoever asked for it once it
    // is taken in: done, or why not ("" for a cancel).
    using Ended = std::function<void(bool done, const std::string& error)>;
    // Waits for the operation under way and those asked for after it,
    // taking each in: for a caller that no event loop serves.
    void finishOperations();
    // A command of many steps the user waits for (an Undo or a deletion of
    // many records): run on the main thread a part at a time with its
    // progress panel, the windows drawn between parts and other workers
    // kept waiting until it is over (see SlicedWork). `step` answers false
    // once nothing is left; `steps` is about how many it takes, and
    // `counted` whether each is one of what the user chose (a record), whose
    // count the panel shows.
    void runInSlices(std::size_t steps, const std::string& title, const std::function<bool()>& step,
                     bool counted = false);
    bool runningInSlices() const { return slicing_ > 0; }
    // Set while a print job of one of the document's windows runs, so a
    // script can wait for it.
    bool printingStatusFlag() const { return printing_; }
    void setPrintingStatusFlag(bool printing) { printing_ = printing; }

    // ---- file and change count
    const std::optional<std::filesystem::path>& myFileName() const { return fileName_; }
    void setMyFileName(std::optional<std::filesystem::path> path) { fileName_ = std::move(path); }
    const std::string& fileType() const { return fileType_; }
    void setFileType(std::string type) { fileType_ = std::move(type); }
    // Edited unless its records are the state the saved file holds: a save
    // marks the state it wrote, whatever was done, undone or redone while
    // it wrote, and only a return to exactly that state (an Undo of what
    // came after, a Redo of what was undone) is unedited again. The undo
    // manager's changes come here; the window is told (DocumentUI::
    // changeCountChanged) when the state moves on the document's own
    // thread, and picks up a worker's change (a read's) when it is made.
    bool isDocumentEdited() const { return !savedState_ || *savedState_ != state(); }
    State state() const { return {outside_.load(), undo_.position()}; }
    // Stores what is still typed in the document's windows, their questions
    // answered, and counts it at once, not at the end of the turn: a close
    // or a quit that asks about edited documents next must see it. False
    // when the user kept the typing to go on with (Try Again).
    bool storeTyping();
    void updateChangeCount(Change change);

    // ---- print settings, kept as our own dictionaries
    const Dictionary& printInfo() const { return printInfo_; }
    void setPrintInfo(Dictionary info) { printInfo_ = std::move(info); }
    const Dictionary& browserInfo() const { return browserInfo_; }
    void setBrowserInfo(Dictionary info) { browserInfo_ = std::move(info); }
    const Dictionary& chartInfo() const { return chartInfo_; }
    void setChartInfo(Dictionary info) { chartInfo_ = std::move(info); }
    // 72-point margins all round.
    static Dictionary defaultPrintInfo();

    // ---- multimedia root folders
    std::vector<std::string> multimediaRoot() const override { return multimediaRoot_; }
    // No undo; used while reading.
    void setMultimediaRoot(std::vector<std::string> roots) override { multimediaRoot_ = std::move(roots); }
    // An index below 0 or past the end appends.
    void addMultimediaRoot(const std::string& path, int32_t index);
    void removeMultimediaRootAtIndex(int32_t index);
    void changeMultimediaRoot(const std::string& path, int32_t index);
    void replaceAllRootFolders(std::vector<std::string> roots);
    std::optional<std::filesystem::path> fileURL() const override { return fileName_; }
    // The full path of a multimedia file name as a record stores it, looked
    // for in the root folders and then beside the document; nullopt when
    // it is found nowhere.
    std::optional<std::string> multimediaFilePath(const std::string& stored) const;

    // ---- album column styles
    std::shared_ptr<IndexStyle> albumStyle(const std::string& albumKey);
    void removeAlbumStyle(const std::string& albumKey) { albumColumns_.erase(albumKey); }
    bool hasAlbumStyle(const std::string& albumKey) const { return albumColumns_.count(albumKey) != 0; }

    // ---- thumbnails (JPEG bytes by record ID)
    GedpkgThumbnails& imageThumbs() { return imageThumbs_; }
    std::optional<std::string> getThumbnail(const std::string& recordID) override;
    bool thumbnailOutOfDate(const std::string& recordID) override {
        return imageThumbs_.madeAtOtherCompression(recordID);
    }
    void setThumbnail(std::string jpegBytes, const std::string& recordID) override;
    void removeThumbnail(const std::string& recordID) override;
    std::optional<ThumbnailRecipe> thumbnailRecipe() const override { return imageThumbs_.recipe(); }
    void storedReportsChanged() override { updateChangeCount(Change::Done); }
    std::size_t thumbnailCount() const { return imageThumbs_.count(); }

    // ---- package attributes
    Dictionary dictionaryOfAttributes(const std::optional<std::string>& gedcomFileName) const;
    Dictionary dictionaryOfSettings(const std::optional<std::string>& selectedType) const;
    // What an export embeds in its header.
    std::optional<Dictionary> dictionaryOfAttributes() override { return dictionaryOfAttributes(std::nullopt); }
    std::optional<Dictionary> dictionaryOfSettings(const std::string& type) override {
        return dictionaryOfSettings(std::optional<std::string>(type));
    }
    void readPackageAttributes(const Dictionary& attributes) override;
    void readPackageSettings(const Dictionary& settings) override;
    // For an imported file (its path) or a new database (nullopt).
    void setImportedAttributes(const std::optional<std::filesystem::path>& importedFile);
    void readPrintInfo(const Dictionary* attributes);
    // The folder of a file as a root: "~" for the home folder, ending in "/".
    static std::string rootFolderFor(const std::filesystem::path& file);

    // ---- reading
    // Starts reading the file: the character-set question now, the records
    // on a worker; `ended` is told once the read is taken in.
    void startRead(const std::filesystem::path& path, const std::string& type, Ended ended);
    // Tests only: told on a read's worker before it reads the file (a test
    // holds the worker there). Set while no read runs.
    static void setReadStarting(std::function<void(const std::filesystem::path&)> watcher);
    // The same, waiting for its end: false with `error` set when the
    // document could not be read.
    bool readFromURL(const std::filesystem::path& path, const std::string& type, std::string* error = nullptr);
    bool selectCharacterSet(const std::filesystem::path& path, const std::string& type, std::string* error);
    void readNewFileData();
    // For a document read from a plain file: becomes an untitled package
    // document and answers "Untitled (from <name>)"; nullopt for a package.
    std::optional<std::string> importFileName();
    // What importFileName() answered, kept for the windows that open after
    // the import turned the document into a package.
    const std::optional<std::string>& importedName() const { return importedName_; }
    // The new-file sheet's settings ([name, sex, born, died] of two people,
    // then "family" to link them): the first individuals, and their family
    // when asked and either has a sex, with the individuals' list first in
    // the index and the families' second. Undoable as one action; answers
    // whether anyone was made.
    bool makeFirstRecords(const Array& settings);
    // The person at `at` (0 or 4) of such settings, also asked for by the
    // chart's new-family sheet; nullptr without a name (`sex` is -1 then).
    std::shared_ptr<INDIRecord> makeFirstIndividual(const Array& settings, std::size_t at, int& sex);
    // Raises "KLFileCancel" once the read or save was cancelled.
    void checkCanceled() const;
    void parceGEDCOMStep() override;

    // ---- KLProgress
    void progressDidLoad() override;
    double fractionDone() override { return gedcomModel_->fractionDone(); }
    std::optional<std::string> updateStatusField() override;
    bool stillRunning() override { return readWriteStatus_ == Running; }
    void cancelAction() override;
    // A save runs to its end, done or failed: its panel has no Cancel.
    bool cancellable() const override { return ownRoad_ != Road::Saving; }
    EndSignal* endSignal() override { return &workerEnded_; }
    // What the progress panel shows now (step text, indeterminate bar).
    std::string stepText() const override;
    bool indeterminate() const { return indeterminate_.load(); }
    Road road() const { return ownRoad_; }

    // ---- saving
    // Starts writing a package at `path`; `originalContents` is the package
    // being replaced (its version-control folders are carried over). The
    // records are written out when the save begins, as they are then; the
    // worker puts them on the disk, and the new package takes the old one's
    // place only once it is whole. `ended` is told once the save is taken
    // in. The undo history is cleared only after a successful save, but for
    // the changes done, undone or redone while it ran, which stay to undo
    // and, unless they led back to what it wrote, to save. With `adopt` the
    // package becomes the document's file, its records the saved state.
    //
    // A database is saved by one save at a time. A save asked for while
    // another runs (a second Save, an autosave, a client's save, a close's
    // Save) runs after it, and is dropped, told done, when that save wrote
    // this package with every change made since.
    void startSave(const std::filesystem::path& path, bool adopt,
                   const std::optional<std::filesystem::path>& originalContents, Ended ended);
    // Saves the database into its own file, the one it has when the save
    // begins: a save asked while a Save As runs writes the package that
    // Save As made. Refused when the database has no package by then.
    void startSaveInPlace(Ended ended);
    // The same, waiting for its end.
    bool writeToURL(const std::filesystem::path& path, const std::string& type,
                    const std::optional<std::filesystem::path>& originalContents, std::string* error = nullptr);
    // Saves to `path` and makes it the document's file, waiting for its end.
    bool saveToURL(const std::filesystem::path& path, std::string* error = nullptr);
    // The script command's save: "no" saves nothing, "" saves an edited
    // document in place, any other text is a package path; `ended` is told
    // once it is over.
    void saveAndCloseDocument(const std::string& location, Ended ended);
    // The same, waiting for its end.
    bool saveAndCloseDocument(const std::string& location, std::string* error = nullptr);

    // ---- exporting to a plain GEDCOM file (GEDCOMDocument+Export.cpp)
    // Writes the records `choice` names to `path`, in its character set,
    // line ending and style: the text is made now, from the records as they
    // are, and encoded and put in place on a worker; an album deleted since
    // it was chosen is refused. With `askAboutLoss`, characters the set
    // cannot hold are put to the user before anything is written (UTF-8 or
    // no file); without, they are replaced and told in lastExportLoss (a
    // script's export). `ended` is told once it is over; a failure is
    // alerted too with `alertFailure` (the user's export), and told only
    // there without (an unattended run that nobody watches).
    void startExport(const std::filesystem::path& path, const ExportChoice& choice, bool askAboutLoss, Ended ended,
                     bool alertFailure = false);
    // The same, waiting for its end; answers whether the file was written.
    // Without `failure` a failure is alerted.
    bool exportFinally(const std::filesystem::path& path, const ExportChoice& choice, bool askAboutLoss = true,
                       std::string* failure = nullptr);
    // Every record, as the settings of ExportOptions are now.
    bool exportFinally(const std::filesystem::path& path, bool askAboutLoss = true, std::string* failure = nullptr);
    // The rewriting of the written text before it is encoded: links to
    // left-out logs, multimedia and places folded into the records that use
    // them, file paths made relative to the export, GEDCOM 5.5 events.
    void prepareForExport(std::string& text, const std::filesystem::path& exportPath, uint32_t flags);
    // How many characters the last export could not write, and where.
    const ExportLoss& lastExportLoss() const { return lastExportLoss_; }
    std::size_t lostInLastExport() const { return lastExportLoss_.characters; }
    // Where an export to `path` writes before the file is put in place; a
    // leftover of a killed export is removed by the next export or open.
    static std::filesystem::path exportTemporary(const std::filesystem::path& path);
    static void removeExportLeftover(const std::filesystem::path& path);

    // ---- autosave
    void startAutoSaveTimer();
    void stopAutoSaveTimer();
    void doAutoSave();

    // ---- merging another database (GEDCOMDocument+Merging.cpp)
    static constexpr const char* kMergeActionName = "Merge Records";
    // The merge sheet's end: nothing without an answer, else the answer's
    // source, album, note text and album name. The merge runs while the
    // windows stay live (MergeController); `ended` is told whether records
    // were added (one undo step "Merge Records") once it is taken in.
    // A source or album the answer names that is gone by then is told, and
    // nothing is merged in its place.
    void mergeRecords(const std::optional<MergeAnswer>& info, const MergeWindows& windows,
                      std::function<void(bool added)> ended);
    // Records dragged from another document, as GEDCOM text: no note, into
    // an album "Imported <date> <time>".
    void mergeGEDCOMString(std::string text, GEDCOMDocument* sourceDoc, const MergeWindows& windows,
                           std::function<void(bool added)> ended);
    // The same, waiting for their end: whether records were added.
    bool mergeRecords(const std::optional<MergeAnswer>& info, const MergeWindows& windows = {});
    bool mergeGEDCOMString(std::string text, GEDCOMDocument* sourceDoc, const MergeWindows& windows = {});

private:
    struct OnDisk {
        std::filesystem::path package;
        std::string gedcomName;
        PackageFolder::Signature signature;
    };

    MergeController* runMerge(std::optional<std::string> text, GEDCOMDocument* sourceDoc, long albumIndex,
                              const std::optional<std::string>& linkText, const std::optional<std::string>& album,
                              const MergeWindows& windows, std::function<void(bool)> ended);
    // ---- operations (GEDCOMDocument+Operations.cpp)
    struct Operation {
        // Declared first, dropped last: a request to end the program that
        // waited for the operation comes back only once it is all over.
        std::unique_ptr<EndRequests::Operation> endWaits;
        std::shared_ptr<void> panel;
        std::unique_ptr<BackgroundWork> work;
    };
    // Runs `body` on a worker while the windows stay live, with the panel
    // `title` and `label` name coming up if it lasts; `takeIn` runs on the
    // main thread once it has ended, with the status and message it left.
    void runOperation(Road road, std::function<void()> body, std::function<void()> takeIn, const std::string& title,
                      const std::string& label, double interval);
    // Runs `start` now, or once the operations under way and those asked
    // for before it are over.
    void whenNoOperation(std::function<void()> start);
    void operationEnded(const std::function<void()>& takeIn);
    // Starts an operation with `start` and takes in operations until it is
    // told: what it told.
    std::pair<bool, std::string> runToItsEnd(const std::function<void(Ended)>& start);
    void startWaitingOperation();
    // Every failure of a worker ends with a status: a named one as the
    // road says, anything unexpected as a failure with its text.
    void runWorker(const std::function<void()>& body);
    // Main thread: for the length of a scope an operation is being started
    // (its questions asked, the records written out), or one is being
    // taken in: one asked for meanwhile waits for it.
    class Starting {
    public:
        explicit Starting(GEDCOMDocument& document);
        ~Starting();
        Starting(const Starting&) = delete;
        Starting& operator=(const Starting&) = delete;

    private:
        GEDCOMDocument& document_;
    };

    struct SaveRun;
    void queueSave(const std::shared_ptr<SaveRun>& run);
    void beginSave(const std::shared_ptr<SaveRun>& run);
    void takeInSave(SaveRun& run);
    // The window and the notification's observers follow the state.
    void tellChange();
    void setStep(std::string text, bool indeterminate);
    void readFileThread(const std::filesystem::path& path, const std::string& type);
    bool readPackage(const std::filesystem::path& path);
    void readImport(const std::filesystem::path& path);
    void adjustAfterReading(bool imported, int simplifyMode);
    void takeInRead(const std::filesystem::path& path, const std::string& type, const Ended& ended);
    void writeFileThread(const SaveRun& run);
    // Whether a save to `target` may go on: asks when the package there
    // changed on disk since this document read or saved it. *expected is
    // what the package must still be when the new one takes its place.
    bool mayReplaceOnDisk(const std::filesystem::path& target, std::optional<PackageFolder::Signature>& expected);
    static std::optional<OnDisk> onDiskNow(const std::filesystem::path& package, const std::string& gedcomName);
    // The records written out as a package's GEDCOM file holds them.
    std::string packageText(const std::filesystem::path& finalPath);
    void writePackageContents(const std::filesystem::path& folder, const SaveRun& run);
    void writeGEDCOMFile(const std::filesystem::path& file, const std::string& bytes);
    struct ExportRun;
    void beginExport(const std::shared_ptr<ExportRun>& run);
    void takeInExport(const std::shared_ptr<ExportRun>& run);
    void exportToGEDCOMFileThread(ExportRun& run);
    std::unique_ptr<ByteSink> makeSink(const std::filesystem::path& file) const;
    bool flushToDisk(const std::filesystem::path& path) const;
    void readAttributesColumns(const Dictionary& attributes);
    void addColumnSettings(Dictionary& attributes) const;
    void addPrintSettings(Dictionary& attributes) const;
    void postRootsChanged();
    void postRootWillBeRemoved(const std::string& folder);

    UndoManager undo_;
    int slicing_ = 0;  // commands running in slices
    std::unique_ptr<GEDCOMModel> gedcomModel_;
    int32_t version_ = 0;
    std::atomic<int32_t> readWriteStatus_{Done};
    EndSignal workerEnded_;
    // The read, save or export under way, and those asked for meanwhile.
    std::unique_ptr<Operation> operation_;
    std::deque<std::function<void()>> waitingOperations_;
    int starting_ = 0;
    int keptOpen_ = 0;
    // Every piece of work asked for on the database, counted: a read, a
    // save or an export, a merge, and what keeps it open (a consolidation).
    std::uint64_t workBegun_ = 0;
    // What the last save that ended done wrote: the state of the records
    // when it began, to which package.
    struct LastSave {
        std::filesystem::path target;
        bool adopted = false;
        State state;
    };
    std::optional<LastSave> lastSave_;
    std::uint64_t savesDone_ = 0;
    // Merges into this database under way, until each is taken in.
    std::vector<std::unique_ptr<MergeController>> merges_;
    // Changes made outside the undo history (a read's on its worker too).
    std::atomic<std::uint64_t> outside_{0};
    Road ownRoad_ = Road::Reading;
    std::vector<std::string> multimediaRoot_;
    std::map<std::string, std::shared_ptr<IndexStyle>> albumColumns_;
    std::optional<std::string> firstSelectedAlbum_;
    std::map<std::string, PortraitChoice> portraitChoices_;
    std::string sourceGEDCOM_;
    GedpkgThumbnails imageThumbs_;
    bool saveThumbnailsInFile_ = false;
    bool createWithInitOnly_ = true;
    std::string untitledName_;
    mutable std::mutex messageMutex_;
    std::optional<std::string> readWriteMessage_;
    Dictionary printInfo_;
    Dictionary browserInfo_;
    Dictionary chartInfo_;
    Dictionary lastAttached_;
    std::unique_ptr<AutosaveTimer> autoSaveTimer_;
    bool printing_ = false;
    int reverting_ = 0;

    std::optional<std::filesystem::path> fileName_;
    std::optional<std::string> importedName_;
    std::string fileType_ = kPackageType;
    // What the file holds; nullopt: no state the records can reach.
    std::optional<State> savedState_{State{}};
    std::thread::id ownerThread_ = std::this_thread::get_id();
    CharacterSetQuestion* charsetQuestion_ = nullptr;
    DocumentUI* ui_ = nullptr;
    SinkFactory sinkFactory_;
    PathSync pathSync_;
    std::function<void()> exportPlacing_;
    std::function<void(MergeController&)> mergeStarting_;
    bool endedEarly_ = false;  // the package read last had no trailer line
    std::optional<OnDisk> onDisk_;  // the package on disk as this document last read or saved it
    std::optional<OnDisk> justSaved_;  // the package the last save wrote, until the caller adopts it
    ExportLoss lastExportLoss_;
    bool lossPending_ = false;  // the worker found losses and wrote nothing
    std::string stepText_;
    std::atomic<bool> indeterminate_{false};
    std::atomic<bool> thumbnailStep_{false};
    Observation resetTimersObservation_;

    // Owns nothing: it only tells handle()'s holders that the document lives.
    std::shared_ptr<GEDCOMDocument> self_{this, [](GEDCOMDocument*) {}};
};

}  // namespace kl
