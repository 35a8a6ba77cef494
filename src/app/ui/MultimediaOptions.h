#pragma once
// MultimediaOptions: a document's multimedia options window: the ordered
// root folders through which the document finds its records' relative file
// names (added by the button, by dropping folders or through the chooser,
// changed, removed by the button or the Delete key, each one undo step of
// the document), the thumbnails (kept in the package or not, their size and
// JPEG compression, deleted or made again), and the consolidation of every
// multimedia file into one folder. One per document: the document's menus
// make it on first use and find it again.
//
// Ownership: a top-level window parented to the document's index window,
// so it goes with the document at the latest; borrows the document.
// Thread: main thread.
#include <QWidget>

#include <memory>
#include <optional>
#include <variant>

#include "foundation/NotificationCenter.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace kl {

class FilePanel;
class ConsolidationRun;
class GEDCOMDocument;

class MultimediaOptions : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAddAction = "Add Root Folder";
    static constexpr const char* kRemoveAction = "Remove Root Folder";
    static constexpr const char* kChangeAction = "Change Root Folder";

    // What a chosen folder is for: a new root, the root at a row, or the
    // consolidation's destination.
    struct NewRoot {};
    struct Destination {};
    using ChooserContext = std::variant<NewRoot, int, Destination>;

    // Made without showing it (`initForDocument`).
    MultimediaOptions(GEDCOMDocument& document, QWidget* parent);
    ~MultimediaOptions() override;

    // The document's window, nullptr when none was made.
    static MultimediaOptions* forDocument(const GEDCOMDocument& document);

    GEDCOMDocument& document() const { return document_; }
    void showWindow();
    // Stops following the document before the window closes.
    void cancelUpdates();
    void updateTable();
    QListWidget* rootFolders() const { return roots_; }
    // The chooser open on the window, nullptr when none is.
    FilePanel* chooser() const { return chooser_; }

    // ---- commands (the window's buttons, keys and drops)
    void addRootFolder();
    // Beeps without a selected root.
    void removeRootFolder();
    void beginFileSheet(ChooserContext context);
    void findRootDidEnd(const QString& folder, ChooserContext context);
    // Adds the dropped folders that are no roots yet; false (and a beep)
    // when none was added.
    bool acceptDrop(const QList<QUrl>& urls);
    void changeSaveThumbnails(bool save);
    // Sizes from 16 to 1024 are taken (by every open document); any other
    // puts the stored size back into the field.
    void changeThumbnailSize();
    void changeThumbnailCompression();
    void deleteThumbnails();
    void generateThumbnails();
    // Starts the consolidation; what it did is told once it is over, and
    // a second one waits until then. Whether one is under way:
    void beginConsolidation();
    bool consolidating() const { return consolidation_ != nullptr; }

    // The consolidation's two choices, shared by every window and scripts
    // for the rest of the run.
    static bool keepSubfolders();
    static bool relinkRecords();
    static void setConsolidationChoices(bool keepSubfolders, bool relink);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRoots(QVBoxLayout* layout);
    void buildThumbnails(QVBoxLayout* layout);
    void buildConsolidation(QVBoxLayout* layout);
    void addUndoShortcuts();
    // The abbreviated folder with its final "/", as roots are kept.
    static std::string rootText(const QString& folder);
    int indexOfRootFolder(const std::string& path) const;
    void alert(const std::string& message, const std::string& information);

    GEDCOMDocument& document_;
    QListWidget* roots_;
    QLineEdit* sizeField_ = nullptr;
    QLineEdit* compressionField_ = nullptr;
    QCheckBox* saveThumbnails_ = nullptr;
    QLineEdit* destinationField_ = nullptr;
    QButtonGroup* organisation_ = nullptr;
    QButtonGroup* links_ = nullptr;
    FilePanel* chooser_ = nullptr;
    Observation rootsChanged_;
    Observation rootsReplaced_;
    // The consolidation under way, until it is taken in.
    std::unique_ptr<ConsolidationRun> consolidation_;
};

}  // namespace kl
