#pragma once
// BrowserController: a record browser window. It shows one record of a
// document as a pane laid out by the current format's templates (the pane
// builder fills the editing background, whose widget sits in a scroll area
// inside the window's splitter), rebuilds the pane when the record's
// structures change (several changes in one turn of the event loop give one
// rebuild, keeping the focused cell and the scroll offset), shows another
// record when the document reuses the window, fits its height when the
// template asks, ends editing in the focused cell before anything changes
// the record or the window, and closes when its record is deleted.
//
// Every deferred step (the first build, a rebuild, restoring the place,
// fitting the window, the failure alert) runs on a later turn through the
// dispatcher and is withdrawn when the browser goes, so none outlives it.
//
// The document's window bookkeeping holds a Handle (a BrowserWindow) that
// owns the window; the browser knows its handle to have itself closed.
//
// A main browser (one not opened from another) has the toolbar
// "browserToolBar" and moves between records: along the shown record's
// relationships (a picker when there is more than one), back and forward
// through its own history, and to the previous or next record of the type's
// list or of the album the index window shows (BrowserController+Navigation).
//
// Ownership: owned by its Handle, which DocumentWindows holds; borrows the
// document and its window list, which outlive it. Thread: main thread.
#include <QPointer>
#include <QSize>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/GEDCOMWindowController.h"
#include "app/ui/WindowSystemKeys.h"
#include "browser/BrowserNavigation.h"
#include "browser/EditBackgroundView.h"
#include "browser/PaneBuilder.h"
#include "browser/RecordStack.h"
#include "cells/LinkHost.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/PaneTyping.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"
#include "index/BrowserWindow.h"
#include "model/RecordLinkLists.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QPrinter;
class QScrollArea;
class QSplitter;

namespace kl {

class BackForwardToolbarItem;
class ChildBrowserController;
class GroupedRecord;
class DocumentMenus;
class EditValueCell;
class FAMRecord;
class IndexToolbarWidget;
class IndexView;
class OBJERecord;
class PrevNextToolbarItem;
class RecordsListForPanel;
class SelectRecordController;
class DocumentWindows;
class PaneScroller;
class ReportRecord;
class EditBackgroundWidget;
class GEDCOMDocument;
class GEDCOMModel;
class UserDefaults;
struct ToolbarItemSpec;

class BrowserController : public GEDCOMWindowController,
                          public LinkHost,
                          public PaneTyping,
                          private RecordStack::Browser {
    Q_OBJECT
public:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;
    static constexpr const char* kFailedMessage = "'%@' could not be formatted for display";
    // Posted with the window as object as a browser window goes; the
    // browsers it opened close with it.
    static constexpr const char* kBrowserWindowWillClose = "Browser Window Will Close";
    // The frame name of a record window, followed by its record's type.
    static constexpr const char* kFrameName = "BrowserWindow";

    // What the document's window list holds of a browser.
    class Handle : public BrowserWindow {
    public:
        explicit Handle(BrowserController* browser) : browser_(browser) {}
        ~Handle() override;
        BrowserController* controller() const { return browser_; }
        void showWindow() override;
        void close() override;
        const void* window() const override { return static_cast<const QWidget*>(browser_); }
        RecordPtr theRecord() const override;
        std::string paneID() const override;
        BrowserWindow* linkedBrowser() const override;
        bool isChildBrowser() const override;
        BrowserWindow* parentBrowser() const override;
        void changeRecord(const RecordPtr& record, const std::string& paneID) override;
        void browserClose() override;
        bool startLinkMmPanel() override;
        Array listedRecords(bool forScript) override;
        std::optional<std::string> selectedText(bool wholeTextIfEmpty) override;
        bool setSelectedText(const std::string& text) override;
        std::optional<std::array<long, 2>> selectedTextRange() override;
        void setSelectedTextRange(long first, long last) override;
        Array editingDetails() override;
        std::shared_ptr<Object> parentStructure() override;
        void populateAlbum(RecordsList& album) override;
        void moveOrCopyMM(std::vector<std::string> queue) override;
        bool endEditing() override;
        bool valueBeingTyped() const override;
        bool typedIn() const override;
        void showBesideTyping() override;

    private:
        BrowserController* browser_;
    };

    BrowserController(GEDCOMDocument& doc, DocumentWindows& windows, RecordPtr record, BrowserWindow* parent,
                      std::string paneID, bool printing = false);
    ~BrowserController() override;

    // The document's browser factory: a new window, its first build
    // pending on the next turn.
    static std::shared_ptr<BrowserWindow> makeBrowser(GEDCOMDocument& doc, DocumentWindows& windows,
                                                      const RecordPtr& record, BrowserWindow* parent,
                                                      const std::string& paneID);
    // "Edit Template": opens a template of a format (the current one when
    // none is named) for editing; the desktop's default application until
    // the format editor takes it over. Tests replace it.
    using EditFormatHandler =
        std::function<void(const std::optional<std::string>& format, const std::string& name, const std::string& list)>;
    static void editFormat(const std::optional<std::string>& format, const std::string& name, const std::string& list);
    static void setEditFormatHandler(EditFormatHandler handler);

    // Where a date field's "Open Tempolin with This Date" goes; by default
    // the document's command. Tests replace it.
    using TempolinHandler = std::function<void(const std::string& date)>;
    static void setTempolinHandler(TempolinHandler handler);

    // The bounds of work of every pane's build; tests make them smaller.
    static void setPaneBounds(const PaneBuilder::Bounds& bounds);

    // ---- what scripts read and change of the focused field
    std::optional<std::string> selectedText(bool wholeTextIfEmpty) override;
    bool setSelectedText(const std::string& text) override;
    std::optional<std::array<long, 2>> selectedTextRange() override;
    void setSelectedTextRange(long first, long last) override;
    Array editingDetails() override;
    // The shown record, or a report's linked records, join the album as
    // one undo step.
    void populateAlbum(RecordsList& album) override;
    // Albums ▸ Send Selected to Album: the album of an albums-menu tag
    // (a new one for "New Album") gets the window's record, or a report's
    // linked records.
    void sendToAlbum(int tag);
    // The template the pane is built from, without ".txt".
    std::string recordTemplate() const;

    Handle* handle() const { return handle_; }
    DocumentMenus* documentMenus() const { return documentMenus_; }
    // The open quick-comment editor, if any.
    KLPopupEditView* memoEditor() const { return memo_.data(); }
    // Opens the quick-comment editor under (or, near the bottom, over) a cell.
    void openQuickComment(CustomCell& cell);
    void setHandle(Handle* handle) { handle_ = handle; }
    RecordPtr theRecord() const { return record_; }
    // The record the pane is built from: the window's own record, unless a
    // window shows a group of its structures.
    virtual RecordPtr windowRecord() const { return record_; }
    // A window showing a group of its parent's record's structures.
    virtual bool isChildWindow() const { return false; }
    const std::string& paneID() const { return paneID_; }
    BrowserWindow* linkedBrowser() const { return linkedBrowser_; }
    GEDCOMDocument& document() const { return doc_; }
    bool isPrinting() const { return isPrinting_; }

    // ---- the pane
    EditBackgroundView& backgroundView() { return background_; }
    EditBackgroundWidget* backgroundWidget() const { return backgroundWidget_; }
    QScrollArea* browserScroller() const { return scroller_; }
    QSplitter* browserSplit() const { return split_; }
    PaneBuilder& builder() { return builder_; }
    const PaneBuilder& builder() const { return builder_; }
    bool needsReload() const { return needsReload_; }
    // Builds finished since the window was made (for tests and the bench).
    int builds() const { return builds_; }
    std::string windowTitleForDocumentDisplayName() const;

    // ---- life cycle
    bool buildCustomEditNow(bool firstLoad);
    // Schedules one rebuild for this turn; a removal made through this very
    // browser does not rebuild it.
    void reloadRecord(const Notification* notification);
    void reloadRecordNow(const std::shared_ptr<GEDCOMObject>& select);
    // What a rebuild left for a later turn (the rebuild itself, the field
    // its focus goes back to, the window fitted to a new record), done now:
    // before the user's next key or click reaches the window, which the
    // window system keeps meanwhile, so that it acts on the rebuilt pane,
    // where the user gave it. Also on that later turn, when no input came.
    void rebuildDue();
    // A value of the record changed after the pane was built: the static
    // texts made from it (a date as the preferences show it, Last Changed)
    // are rebuilt on a later turn, once the field that committed is done.
    void staticTextsOutOfDate();
    virtual void changeRecord(const RecordPtr& record, const std::string& paneID);
    void resizeWindow();
    // 0 keeps observing, 1 stops observing the record while the cell
    // commits, 2 the window is closing; answers the cell's result.
    int endActiveCell(int mode);
    // ---- typing in the pane (BrowserController+Typing.cpp)
    bool holdTyping(QWidget& receiver, QKeyEvent& key) override;
    bool tabToField(QWidget& from, bool forward) override;
    // The pane's text fields in reading order: the cells' in the order the
    // templates made them, the large text pane before or after them as it
    // stands above or below them.
    std::vector<QWidget*> keyLoop() const;
    void browserClose();

    // ---- printing
    // The record as stored laid out for paper by a hidden printing copy of
    // this browser, with the print panel when asked; what is typed in the
    // window and not stored yet stays in its field, unprinted (a client's
    // or a script's print). Script print settings are copied into the
    // browser print settings for this job.
    // Answers the copy (nullptr when the copy is not needed or nothing is
    // printed). A job someone waits for (a script's) is told to `ended`
    // when it is over, on this turn or a later one: the failure text, or
    // nullopt once the pages are written or the user cancelled the panel;
    // then no alert is shown. Without it a failure is the user's alert.
    using PrintEnded = std::function<void(const std::optional<std::string>& failure)>;
    BrowserController* printWithDialog(bool showPanel, const std::optional<Dictionary>& settings = std::nullopt,
                                       PrintEnded ended = nullptr);
    // The print panel: false when cancelled. Tests replace it.
    using PrintPanel = std::function<bool(QPrinter& printer, QWidget* window)>;
    static void setPrintPanel(PrintPanel panel);

    // ---- stored reports, outside searches, reports on the record
    // (BrowserController+Reports.cpp)
    static constexpr int kExportReportTag = 1103;
    static constexpr int kAhnentafelReportTag = 9004;
    static constexpr int kAllRelativesReportTag = 9007;
    static constexpr int kPlaceEventsReportTag = 9009;
    // File ▸ "Report to HTML/Text File": a save panel over the window, then
    // the file is written (replacing one that is there).
    void exportReportAsHTML();
    void exportReportHTMLDidEnd(const std::string& file);
    // Records ▸ "Search the Web" (10001) and "Search Map" (10002): the
    // focused field's selected text or whole value, else the record's
    // place or search words; a beep when there are none.
    void tryGoogleSearch(int tag);
    void ahnentafelReport();
    void allRelativesReport();
    void placeEventsReport();
    QMenu* reportsMenu() const { return reportsMenu_; }

    // ---- enabling and titling by tag (BrowserController+Validation.cpp)
    // Whether the command of the tag is enabled for the shown record; a
    // menu item given is retitled where the command's title depends on
    // the record (toolbar items pass none and keep their titles).
    bool validateMenuTag(int tag, QAction* item);
    void validateMenu(QMenu& menu);

    // ---- front-window queries
    Record selectedRecord() override;
    std::optional<Records> selectedRecords() override;
    Records listedRecords(bool forScript) override;
    Record keyRecord() override { return record_; }
    std::optional<Records> keyRecords() override { return Records{record_}; }

    // ---- links and multimedia (BrowserController+Links.cpp)
    static constexpr int kLinkMultimediaTag = 4208;
    static constexpr int kCopyMultimediaTag = 4006;
    static constexpr const char* kWarnNonLibraryKey = "Warn on link to non-library file";
    // Move options: link the file as it is, move or copy it into the library.
    enum MoveOption : int { LinkAsIs = 1000, MoveToLibrary = 1001, CopyToLibrary = 1002 };
    GEDCOMModel* linkModel() override;
    UserDefaults& linkDefaults() override;
    void openLinkedRecord(const RecordPtr& record, Open where, const std::optional<std::string>& paneID) override;
    std::optional<std::string> browserPaneID() const override;
    void recordNotOpened(const std::string& message) override;
    void reloadLinkRecord() override { reloadRecord(nullptr); }
    // While set, the window keeps its size: resizing would end the editing
    // of a cell that is showing its alert.
    void cancelResize(bool flag) override { cancelResize_ = flag; }
    bool resizeCancelled() const { return cancelResize_; }
    void beep() override;
    bool performMenuItem(int menuTag, int submenuTag, int itemTag) override;
    void runScript(const std::string& name, int type, const std::optional<std::string>& message) override;
    void detachEventNow(const std::shared_ptr<GEDCOMObject>& parent, const std::shared_ptr<GEDCOMObject>& link) override;
    void changeOBJERecord(const RecordPtr& record) override;
    void confirmHelper(const std::string& application, int option, const std::string& file,
                       const std::string& format) override;
    // ---- the child window of a structures link (BrowserController+Groups.cpp)
    std::shared_ptr<GroupedRecord> childGroupRecord() const override;
    void bringChildWindowForward() override;
    void showGroupInChildWindow(const std::shared_ptr<GroupedRecord>& group, bool restoring,
                                const std::shared_ptr<GEDCOMObject>& created) override;
    // The child window this browser opened for a group; nullptr for none.
    ChildBrowserController* childWindow() const;
    // Records > "Link to File or Address..." on a multimedia record.
    void startLinkMmPanel();
    // Records > "Edit GEDCOM Source": the index window shows the record's
    // source, the focused cell's structure marked; editing goes on.
    static constexpr int kShowSourceTag = 3009;
    void showGEDCOMEditor();
    // Records > "Copy Multimedia File..." (Alt: move).
    void copyMultimediaObject(bool move);
    void copyOrMoveMultimediaObject(int moveOption, const std::vector<std::string>& moreIDs, bool canCancel);
    // One step of the document's multimedia queue, on a later turn: unless
    // the file is empty or the user links it as it is, the file is copied
    // or moved; either way the rest of the queue goes on.
    void moveOrCopyMM(std::vector<std::string> queue);
    static int getMoveOptionForFile(const std::string& file, bool canCancel, UserDefaults& defaults);
    QMenu* recordsMenu() const { return recordsMenu_; }

    // ---- navigation (BrowserController+Navigation.cpp)
    using PickerAnswer = std::function<void(const RecordPtr&, const Dictionary&)>;
    // The history the Go menu moves through: a child window's is that of
    // the top browser of its chain.
    virtual RecordStack& history() { return history_; }
    // The IDs of the shown record's relatives, sources, places and
    // multimedia, read after every build.
    virtual const RecordLinkLists& linkLists() { return lists_; }
    // nullptr for a browser opened from another, which has none.
    IndexToolbarWidget* toolbar() const { return toolbar_; }
    BackForwardToolbarItem* backForwardItem() const;
    PrevNextToolbarItem* prevNextItem() const;
    QMenu* goMenu() const { return goMenu_; }
    // The back and forward pop-up menus of the history.
    QMenu* historyMenu(int direction) const { return direction < 0 ? backMenu_ : forwardMenu_; }
    // The window's own picker, made on first use.
    SelectRecordController* getRecordPicker();
    SelectRecordController* recordPicker() const { return picker_; }
    // The browser that runs this one's choices: itself, or the top of the
    // chain of browsers that opened it.
    BrowserController* mainBrowser();

    // Runs a navigation command by its menu tag; false for another tag.
    bool performNavigation(int tag);
    void doLinkCommand(int tag);
    void doGoBackCmd() { history().goToBackRecord(); }
    void doGoForwardCmd() { history().goToForwardRecord(); }
    void doMoveRecord(int step);
    void doMoveRecordInAlbum(int step);
    // Whether a navigation tag is enabled, and its menu title;
    // nullopt for a tag that is not one.
    std::optional<DocumentMenuAnswer> validateMenuTag(int tag);
    // The Go menu's items and the toolbar enabled and titled for the
    // shown record.
    void maintainMenus();
    void validateToolbar();

    // A choice among records named by ID: at once, on the picker, or the
    // failure alert.
    void selectRecordFromArray(const std::vector<std::string>& ids, PickerAnswer action,
                               const std::optional<std::string>& message, const std::optional<Dictionary>& options);
    void changeRecordInfo(const RecordPtr& record, const Dictionary& info);
    // The multimedia picker's answer: show the object, make it the
    // portrait ("RecordActionClick"), or, without one, clear the portrait.
    void changeOBJERecord(const RecordPtr& record, const Dictionary& info);

    // Help: the topic of the main browser's record, with its prefix.
    using HelpHandler = std::function<void(const std::string& topic, const std::string& prefix)>;
    static void setHelpHandler(HelpHandler handler);
    void contextHelpTopic();
    // ---- merging (BrowserController+Merging.cpp)
    static constexpr int kMergeTwoRecordsTag = 4007;
    // Records > "Merge Two %@ Records...": editing ends, then the index
    // window offers the records this one may merge with in the picker over
    // this window; refusals show here too.
    void mergeTwoRecords();
    // The item's title, or nullopt when it is off: a record (not a report)
    // of a type with at least two records.
    std::optional<std::string> mergeTwoRecordsTitle() const;

    // ---- the large text pane (BrowserController+HTML.cpp)
    static constexpr int kHTMLSourceTag = 3011;
    PaneScroller* textPaneScroller() const { return textPane_; }
    // How the pane shows HTML text: 2 the rendered page, 1 its source.
    int htmlSourceMode() const { return htmlSourceMode_; }
    // Records > "View HTML Content" (the pane shows text) or "Edit HTML
    // Source" ("View HTML Source" for a stored report): switches the pane.
    void editHTMLSource();
    // The pane's "View HTML Content": shows the rendered page.
    void viewHTMLContent();
    // The switch's title; nullopt when the pane holds no HTML text.
    std::optional<std::string> htmlSourceTitle() const;
    // Whether the pane's "View HTML Content" is on (never for a report).
    bool canViewHTMLContent() const;
    // The pane's "Attach CSS": a multimedia record of a style sheet is
    // chosen and marked in the pane's text.
    void selectCSS();
    void selectCSSNow(const RecordPtr& sheet);
    // The alert of a page file that could not be written, on a later turn.
    void failedToSaveHTML(const std::string& error);

    // ---- detaching, deleting, properties, events (BrowserController+Editing.cpp)
    static constexpr int kDeleteRecordTag = 2007;
    static constexpr int kCopyEventTag = 2011;
    static constexpr int kPasteEventTag = 2012;
    static constexpr int kRestrictionTag = 4210;
    static constexpr int kChangeSexTag = 4211;
    static constexpr int kMaritalStatusTag = 4212;
    static constexpr int kDetachHusbandTag = 4301;
    static constexpr int kDetachWifeTag = 4302;
    static constexpr int kDetachChildTag = 4303;
    static constexpr int kDetachEventTag = 4304;
    // Deletes the record; opened from another record's window, a record
    // that others link to too may instead lose only its link from there.
    void deleteRecordCmd();
    void detachHusbandCommand();
    void detachWifeCommand();
    void detachChildCommand();
    // Offers the record's events, attributes and links to detach.
    void detachEventCommand();
    void changeSexCommand();
    void changeRestriction();
    void changeMaritalStatus();
    void copyEventCommand();
    void pasteEventCommand();
    // Whether one of these commands is enabled, and its menu title;
    // nullopt for another tag.
    std::optional<DocumentMenuAnswer> validateEditingTag(int tag);

    // ---- attaching and sorting (BrowserController+Linking.cpp), record
    // drops (BrowserController+Drops.cpp)
    void attachHusbandCommand();
    void attachWifeCommand();
    void attachChildCommand();
    void attachEventCommand();
    // Links to notes, sources, multimedia or research logs by menu tag.
    void attachGeneric(int tag);
    void attachGenericLinkNow(const RecordPtr& chosen, const Dictionary& info);
    void attachOptionalDataCommand();
    // The association sheet; `target` is where the associated record shows.
    void startAssoPanel(int target);
    void attachAssoLinkNow(const RecordPtr& chosen, const Dictionary& info);
    void attachQuickComment();
    void sortGEDCOMData(int tag);
    std::optional<DocumentMenuAnswer> validateLinkingTag(int tag);
    // Dropped records, each attached through the shown record's handler
    // for its type; false when none was.
    virtual bool doDragOperation(const std::vector<std::string>& ids, const std::string& undoFormat, bool control);
    // Dropped files and web addresses linked as multimedia records; on a
    // multimedia record's own window, the first usable one becomes its file.
    virtual bool acceptFileListDrag(const std::vector<Dictionary>& items);
    // A link at a level below 1: inside the data block that ends at
    // `sourceCell` (all of the pane without one), its missing parents made.
    // With a source cell, a link that is there already is refused or (a
    // source) asked about. False when nothing was linked.
    bool finalDropAnywhere(const std::string& tag, const RecordPtr& record, const std::optional<std::string>& undoFormat,
                           CustomCell* sourceCell, int level);
    // 1000 go on, 1001 refused (the alert was shown), 1002 skip the record.
    int validateHigherLevelDrop(const std::string& tag, const GEDCOMRecord& record, const GEDCOMObject& parent);
    // Dropped files and addresses on a multimedia record's own window.
    bool dropOnMultimediaRecord(const std::vector<Dictionary>& items);
    // ---- what a create-link button asks (LinkHost)
    bool linkLocked() const override { return builder_.locked(); }
    std::shared_ptr<CustomCell> paneCell(const CustomCell* cell) const override;
    void openAssociationSheet(int target) override { mainBrowser()->startAssoPanel(target); }
    const Dictionary* linkLastAttached() override;
    void attachGenericOptions(const Dictionary& options) override;
    void attachGenericLinkNowInfo(const Dictionary& options) override;
    void selectOptionalData(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options) override;
    void linkAlert(const std::string& message, const std::string& information) override;

protected:
    DocumentWindows& documentWindows() const { return windows_; }
    void markNeedsReload() { needsReload_ = true; }
    // Builds the pane from scratch for what the window now shows (the
    // reload notice first closes the windows opened from it), then fits
    // the window.
    void showNewContents(bool firstLoad);
    void closeEvent(QCloseEvent* event) override;
    // Tab from a field of the pane goes on through the pane's key loop.
    bool focusNextPrevChild(bool next) override;
    // Keys that reach the window itself while its pane is rebuilt, Tab
    // among them, wait with the fields' keys.
    bool event(QEvent* event) override;
    // The window system's window: the user's input is given to it first.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A wider or narrower pane is laid out again.
    void resizeEvent(QResizeEvent* event) override;
    // A window that becomes the main one names its menu items for its record.
    void changeEvent(QEvent* event) override;
    // Why the window cannot take what is dragged over it (nullopt when it
    // can, or when the drag is nothing a record window takes at all).
    std::optional<std::string> dropRefusal(const QDropEvent& event) const;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // 0 none, 1 copy, 2 link.
    virtual int dragOperation(const QDropEvent& event) const;
    // The drag's record IDs when they come from a window of this document.
    std::optional<std::vector<std::string>> draggedRecordIDs(const QMimeData* data) const;
    // An optional-data entry chosen from the Records menu or, with
    // "createLinkCell" in the info, from a create-link button.
    virtual void attachOptionalNow(const RecordPtr& entry, const Dictionary& info);

private:
    // A value the user typed and stored into the line they are in.
    struct StoredTyping {
        GEDCOMObjectWeak structure;
        // The tags from the line (its level-1 structure) down to the value's
        // own: its field's tag and level, and the line it stands under.
        std::vector<std::string> path;
        std::string contents;  // as stored
        std::string typed;     // as its field showed it
        // Deleted by a client or a script, not by the user's own command
        // or Undo.
        bool takenFromElsewhere = false;
    };
    struct SavedPlace {
        std::size_t index = 0;
        GEDCOMObjectWeak structure;
        bool hadFocus = false;
        // The focus was in the large text pane.
        bool inTextPane = false;
        // The focused text's selection as scripts read it (soft breaks
        // are no text); a start of -1 when there was none.
        long selectionStart = -1;
        long selectionLength = 0;
        int hScroll = 0;
        int vScroll = 0;
        GEDCOMObjectWeak newStructure;
        // What the user had typed into the focused field and not yet
        // committed.
        std::optional<std::string> typed;
        // Where the focused field stood: its structure, or for a field
        // without one (yet, or any more) its tag and level under a line of
        // its tag, after the structure shown before it.
        bool typedHadStructure = false;
        GEDCOMObjectWeak typedAnchor;
        std::string typedTag;
        int typedLevel = 0;
        std::string typedUnder;
        // Its structure was deleted from elsewhere while it was typed in.
        bool typedOverDeletion = false;
        // The values owed to the user's line from this rebuild on (owed_
        // from this index): the deletion that brought it took them.
        std::size_t firstNewlyOwed = 0;
        // An open quick comment: its structure, and what was typed in it
        // and not saved, with its selection.
        bool memoOpen = false;
        GEDCOMObjectWeak memoStructure;
        std::optional<std::string> memoTyped;
        int memoAnchor = 0;
        int memoCaret = 0;
    };
    // What became of the values owed to the user's line at a rebuild, as
    // they showed in their fields.
    struct OwedNews {
        std::vector<std::string> back;  // in their fields again
        std::vector<std::string> kept;  // in a line that stands, without a field
        std::vector<std::string> lost;  // no line stands for them
    };
    void firstBuild();
    void addFileMenu();
    void addReportsMenu();
    void addAlbumsMenu();
    // The records Send to Album adds; none after the beep (and a report's
    // alert).
    Records recordsForAlbum();
    // File ▸ Print, and the toolbar's: what the user typed in the window
    // is stored first, as their save stores it, so that the page shows
    // what the window does; a value the record does not take, kept to be
    // typed again, prints nothing.
    void printForTheUser();
    // Prints a report that has no pane of its own: its page, as the
    // window shows it.
    void printReport(bool showPanel, const Dictionary& settings, PrintEnded ended);
    // The report's text as rich text: a text report, or a page the engine
    // could not print. false when the job could not start.
    static bool printReportText(const ReportRecord& report, QPrinter& printer);
    // A job's end (`why` it could not start, or none): told to whoever
    // waits for it, else a failure is the user's alert over `window`.
    static void tellPrintEnded(PrintEnded ended, const std::optional<std::string>& why, QWidget* window);
    // The main menu's relationship and attach items named for the record.
    void retitleMainMenu();
    // The printing copy prints once its pane is built and the pages in it
    // have loaded, then closes.
    void printHidden();
    void printLaidOut(bool pagesLoaded);
    void displayFailed(const std::string& message);
    void selectCell(const SavedPlace& place);
    // The structure shown by the nearest cell before `cell` that shows one.
    std::shared_ptr<GEDCOMObject> anchorOf(const CustomCell& cell) const;
    // The rebuilt pane's field that took the place of the one typed into.
    CustomCell* typedFieldAgain(const SavedPlace& place) const;
    // The tag of the line a field stands under: the data cell before it
    // one level up ("" at the record's level).
    std::string lineTagAbove(const CustomCell& cell) const;
    // A field reached by the keyboard that still shows its record's
    // starter text has it selected, to be typed over.
    void selectStarterText(CustomCell* cell);
    CustomCell* cellOfField(const QWidget& field) const;
    // Tells the user that the value they are typing was changed from
    // elsewhere, once the change is done, and what of their line is back.
    void tellChangedWhileTyped(const std::string& stored, const OwedNews& owed = {});
    // Tells the user that what they had stored into the line they are in
    // was deleted and is back, to be stored with what they type there.
    void tellStoredBack(const OwedNews& owed);
    // ---- the user's line: what they stored into it since they came into
    // it goes with their typing when a client deletes it
    // The level-1 structure `node` is in (the node itself at level 1),
    // then the structures down to the node; empty for a record, or a node
    // no longer in its record.
    static std::vector<std::shared_ptr<GEDCOMObject>> lineChain(const std::shared_ptr<GEDCOMObject>& node);
    // The line a field stores into: its structure's, else the one its
    // commit would find (nullptr while that line does not exist).
    std::shared_ptr<GEDCOMObject> lineOfField(const CustomCell& cell) const;
    // The data cells of the line a field is in, from the line's own.
    std::vector<CustomCell*> lineCells(const CustomCell& cell) const;
    // The focus came to a field of the pane: a field of another line
    // leaves the user's line.
    void focusCameTo(QWidget& widget);
    // Notes a value the user typed and stored in a field of the pane; a
    // store into the line owed values stores them with it.
    void noteTypingStored(const CustomCell& cell, const std::string& typed);
    // The values stored into the user's line that have left the record
    // since the pane was last built; forgotten.
    std::vector<StoredTyping> takeStoredTypingGone();
    // After a rebuild: the owed values go into the fields of the line that
    // stands for theirs, the line of `standing`; those no line stands for
    // are dropped, to be named.
    // `typing`: the field the user's typing went back into, no field for
    // an owed value.
    OwedNews showOwed(CustomCell* standing, const CustomCell* typing, std::size_t firstNew);
    // The rebuilt field of the owed line that stands for `owed`, other
    // than `typing`.
    EditValueCell* owedField(const StoredTyping& owed, const CustomCell* typing = nullptr) const;
    // Adds the owed values (but the one at `storedPath`, which the user
    // typed anew) to `line`, where the user's typing was just stored.
    void storeOwedInto(GEDCOMObject& line, const std::vector<std::string>& storedPath);
    // The user leaves the owed line, or ends editing: the owed values are
    // stored without more typing; answers as a cell's commit does.
    int storeOwed();
    // Tells the user that the line they were typing in was deleted from
    // elsewhere and no field stands for it now, or that its record was
    // locked and its field takes no typing, with what they typed in it
    // (nullopt: nothing was being typed) and stored into it before.
    void tellTypingOrphaned(const std::optional<std::string>& typed, const std::vector<std::string>& stored);
    // After a rebuild: the quick comment open before it opens again over
    // the rebuilt field of its structure, with what was typed in it; when
    // the structure went, what was typed is named.
    void reopenQuickComment(const SavedPlace& place);
    // The window's record went from elsewhere: what the user typed before
    // the window could know is taken in first, then named, and the window
    // closes.
    void recordGone();
    // The held keys that edit the focused field's text go into it, up to
    // the first that would leave it; none acts as a shortcut.
    void typeHeldIntoField();
    // The record went while a value was typed in its window, or, taken by
    // a client or a script (`fromElsewhere`), while the user was in one of
    // its lines: what they typed and stored there is named.
    void tellTypingGoesWithRecord(bool fromElsewhere);
    // Types the keys typed on over an alert into the field that has the
    // focus now, until one of them makes the pane rebuild again. A key of a
    // shortcut the field does not take acts as the shortcut.
    void releaseHeldTyping();
    // The held keys are typed on the next turn, unless a rebuild comes first.
    void releaseHeldTypingSoon();
    // Runs an alert over the user's typing: keys typed on before it showed
    // wait behind the keys held already and are typed after its answer.
    int askOverTyping(const std::function<int()>& alert);
    // The same for a question that leaving a field raises; none while the
    // field is left because the user went to another window (kAskLater).
    int askLeavingField(const std::function<int()>& alert);
    // Stores the typing of a field that lost the focus while the window
    // was in the background.
    void commitLeftField();
    // The field's question was answered "Try Again": the keys typed on for
    // the fields after it go, as the user stays in the field.
    void typedAheadRefused();
    void observeRecord();
    void stopObservingRecord() { recordObservation_.reset(); }
    // After a rebuild the child window is handed its group again by the
    // link at the same tag location, or closed when there is none.
    std::string childLinkLocation() const;
    void restoreChildWindow(const std::string& location, const std::shared_ptr<GEDCOMObject>& created);
    // No notification, deferred step or cell of this browser outlives it.
    void stopEverything();
    void recordDeleted(const Notification& note);
    void closeSoon();
    void setTheRecord(RecordPtr record);
    void refreshTitle();
    PaneBuilder::Environment environment() const;
    CustomCell* focusedCell() const;
    // The focused field holds typing not yet committed.
    bool valueBeingTyped() const;
    void focusCell(CustomCell* cell);
    void addRecordsMenu();
    void setUpTextPane();
    // The pane's scroller stands on the cell's side of the split, with its
    // share of the window on a first load; hidden without a pane cell.
    void placeTextPane(bool firstLoad);
    void addHTMLItems();
    void validateHTMLItems();
    void chooseRecordForPane(const std::string& type, const std::string& message,
                             std::function<void(const RecordPtr&)> answer);
    // ---- navigation
    RecordPtr historyRecordWithID(const std::string& recordID) const override;
    std::optional<std::string> historyPaneID() const override;
    void changeRecordFromHistory(const RecordPtr& record, const std::optional<std::string>& paneID) override;
    void addGoMenu();
    void setupToolBar();
    void toolbarItemChosen(const ToolbarItemSpec& item);
    // Toolbar Ancestors (4001) and Descendants (4002): the tree window of
    // this window's person.
    void openAncestorsOrDescendants(int tag);
    QWidget* makeToolbarView(const ToolbarItemSpec& item);
    void fillHistoryMenu(int direction);
    BrowserNavigation::Facts menuFacts();
    void selectionFailed(const std::string& message);
    void validateRecordsMenu();
    void addEditingItems();
    void validateEditingItems(QMenu& menu);
    void detachSpouseCommand(const std::string& role);
    void addLinkingItems();
    void attachSpouseCommand(const std::string& role);
    void openNewFamily(const std::shared_ptr<GEDCOMRecord>& family);
    void attachChildNow(const std::shared_ptr<FAMRecord>& family, const RecordPtr& chosen, const Dictionary& info,
                        int pedigree);
    void attachGenericWith(const Dictionary& options);
    void showAttached(const RecordPtr& record, int target);
    void attachAssociationOfType(const std::string& type, int target);
    bool isMainSubmitter(const GEDCOMRecord& record) const;
    void copyMMFile(const std::string& destination, const std::string& origPath, int moveOption,
                    const std::vector<std::string>& moreIDs);
    // Whether the user has a copy replace the file that is there, told
    // which other multimedia records show it.
    static bool confirmReplacingFile(const std::filesystem::path& file,
                                     const std::vector<std::shared_ptr<OBJERecord>>& linking);

    GEDCOMDocument& doc_;
    DocumentWindows& windows_;
    RecordPtr record_;
    BrowserWindow* linkedBrowser_;
    std::string paneID_;
    bool isPrinting_;
    bool usePrintDialog_ = false;
    // The browser print settings before the job changed them for itself.
    Dictionary settingsBefore_;
    // The window a print copy was made for: a job that fails is told there,
    // unless someone waits for the job's end.
    QPointer<QWidget> printedFrom_;
    PrintEnded printEnded_;
    Handle* handle_ = nullptr;
    EditBackgroundView background_;
    PaneBuilder builder_{background_};
    QSplitter* split_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    PaneScroller* textPane_ = nullptr;
    int htmlSourceMode_ = 2;
    EditBackgroundWidget* backgroundWidget_ = nullptr;
    QMenu* recordsMenu_ = nullptr;
    QMenu* reportsMenu_ = nullptr;
    DocumentMenus* documentMenus_ = nullptr;
    QPointer<KLPopupEditView> memo_;
    bool needsMemoPopup_ = false;
    bool needsReload_ = true;
    // Static texts show values changed since the build; a refresh is due.
    bool staticsStale_ = false;
    bool staticRefreshDue_ = false;
    bool toolbarValidationDue_ = false;  // a record deleted: the toolbar is looked at once the turn is over
    void refreshStaticTexts(int loopLevel);
    bool closing_ = false;
    bool cancelResize_ = false;
    // The size a refused resize goes back to, until the window is there.
    std::optional<QSize> keptSize_;
    bool closeAnnounced_ = false;
    int builds_ = 0;
    CustomCell* firstCell_ = nullptr;
    RecordStack history_{*this};
    RecordLinkLists lists_;
    IndexToolbarWidget* toolbar_ = nullptr;
    // What the index window's merge asks of this window; it outlives the
    // merge's picker, whose answer may still ask a question here.
    std::unique_ptr<IndexView> mergeView_;
    QMenu* goMenu_ = nullptr;
    QMenu* backMenu_ = nullptr;
    QMenu* forwardMenu_ = nullptr;
    SelectRecordController* picker_ = nullptr;  // a child, made on first use
    Observation recordObservation_;
    Observation deletionObservation_;
    Observation fontObservation_;
    Observation dateObservation_;
    Observation editedObservation_;
    Observation contentsObservation_;
    Observation imagesObservation_;
    Observation parentReloadObservation_;
    Observation parentCloseObservation_;
    std::shared_ptr<Object> self_;  // names this browser in removals made through it
    // Typed on over an alert, in order, for the field the user comes back to.
    struct HeldInput {
        std::unique_ptr<QKeyEvent> key;
    };
    std::deque<HeldInput> heldInput_;
    // A held key is being typed: nothing it brings about is held.
    int replaying_ = 0;
    // The user's typing went with a change from elsewhere and they are yet
    // to be told: the keys they type on meanwhile were meant for it, and
    // go into no other field.
    bool refusingKeys_ = false;
    // The line of the field the focus came to last (nullptr while that
    // line does not exist), and what the user stored into it since.
    GEDCOMObjectWeak lineAtFocus_;
    std::vector<StoredTyping> storedInLine_;
    // Stored into the user's line and deleted under their typing: back in
    // the fields of the line that stands for theirs (owedLine_, the cells
    // of the pane built last), stored with what they store there next.
    std::vector<StoredTyping> owed_;
    std::vector<CustomCell*> owedLine_;
    Observation storedRemovalObservation_;
    // The window has just lost the keyboard to another: a field it takes
    // the focus from is left for that window.
    bool leftForAnother_ = false;
    // What rebuildDue() still has to do.
    bool reloadDue_ = false;
    std::shared_ptr<GEDCOMObject> reloadSelect_;
    std::optional<SavedPlace> placeDue_;
    bool resizeDue_ = false;
    QPointer<QWindow> inputWindow_;
};

}  // namespace kl
