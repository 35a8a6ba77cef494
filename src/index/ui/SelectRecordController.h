#pragma once
// SelectRecordController: the record picker, a sheet over a document window
// that lists a picker list's records and hands the chosen one back. Its
// options: "message" (the text above the list, by default "Select a record
// for viewing"), "mustSelect" ("YES": the choose button needs a selected
// row), "newrecord" (the title of a button that answers no record, with
// "RecordType" and any typed "FindText" in the options), "recordaction"
// (the title of a button that answers the selected record with
// "RecordActionClick"; with "recordactionnew" "YES" it makes a record, as
// the new-record button does: it needs no row and answers no record),
// their help texts "newrecordhelp" and
// "recordactionhelp", "lastAttached" (the record selected at the start),
// "typeSelect" (text typed at the start), "notPreselected" (records that
// are no answer, such as the person being linked: the start selects none
// of them), "pedigree" (shows the pedigree
// pop-up at that index, answered as the index chosen), "assolink" (shows the reverse-link box, answered
// as "YES" or "NO") and "helpTag" (shows the help button). Other keys come
// back untouched.
//
// The list shows in the columns of its type's style: a copy of the index
// window's style for a record type, the shared picker style for the event,
// detail, option, reference and extra lists. A click on a header sorts by
// that column; columns move and resize as in the index window, the filler
// column staying last. An unsorted list of fewer than 50,000 records is
// sorted by its first column when it shows. Typing in the list types into
// the find field, which searches the sorted column and completes inline
// what it found; Return chooses it. A sort of another list over the same
// records (the index window's) is followed while the picker shows.
//
// Ownership: a child of the window it was made for; holds the shown list
// until the choice is made. Borrows the style library, which outlives the
// windows. Thread: main thread.
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/KLSheet.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"
#include "index/TableSetupPlan.h"
#include "index/ui/IndexFindField.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableView;

namespace kl {

class GEDCOMRecord;
class IndexStyle;
class IndexStyleLibrary;
class RecordsListForPanel;
class RecordsTableModel;

class SelectRecordController : public KLSheet {
    Q_OBJECT
public:
    using Answer = std::function<void(const std::shared_ptr<GEDCOMRecord>&, const Dictionary&)>;

    // Lists of fewer records than this are sorted when they show unsorted.
    static constexpr std::size_t kSortOnShowLimit = 50000;

    // Without a style library the lists show in the default style of
    // their type.
    explicit SelectRecordController(QWidget* parent = nullptr, IndexStyleLibrary* styles = nullptr);
    ~SelectRecordController() override;

    // Shows the list on the window; `answer` runs when a choice is made.
    // `unasked`: for a client or a script, as a sheet that comes up unasked.
    void selectRecordFrom(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options, QWidget* window,
                          Answer answer, bool unasked = false);

    QTableView* table() const { return table_; }
    QLabel* message() const { return message_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* newRecordButton() const { return newRecord_; }
    QPushButton* recordActionButton() const { return recordAction_; }
    IndexFindField* findField() const { return find_; }
    QComboBox* selectPedigree() const { return pedigree_; }
    QCheckBox* reverseLink() const { return reverseLink_; }
    QPushButton* helpButton() const { return help_; }
    // Whether a choice is pending.
    bool sheetVisible() const { return list_ != nullptr; }
    // Cancels a pending choice whose list holds the record (it was
    // deleted: choosing it would bring it back into view).
    void cancelIfInSelection(const GEDCOMRecord* record);

    // The row the sorted column's search answers for the text (the first
    // value not before it, case ignored); -1 when the list is empty, -2 for
    // no text or an unsorted list.
    int findRowForString(const QString& text) const;
    // Whether the sorted column's row found for the text starts with it.
    bool startsWithFindText(const std::string& text) const;
    // The text a caller fills in, less a trailing ", " the column cannot
    // match when that finds a row.
    std::string prefilledFindText(const std::string& text) const;
    // The shown list, its style and the style column its header marks as
    // sorted (-1 when none).
    const std::shared_ptr<RecordsListForPanel>& selectRecords() const { return list_; }
    const std::shared_ptr<IndexStyle>& columnStyle() const { return style_; }
    int sortColumn() const { return sortColumn_; }
    // How often the picker refused something with a beep.
    int beeps() const { return beeps_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<GEDCOMRecord> selectedRecord() const;
    std::shared_ptr<GEDCOMRecord> selectedRecord(const std::shared_ptr<RecordsListForPanel>& list) const;
    void finish(int choice);
    void updateButtons();
    void beep();
    void findString(IndexFindField& field, const std::string& text, bool recentEndEditing);
    // A key typed in the list goes on in the find field.
    bool startTypeToSelect(QKeyEvent* key);
    void buildTable();
    void applySortIndicator();
    void selectRow(int row, bool centre);
    // Whether the options name the record among those the start must not select.
    bool notPreselected(const std::shared_ptr<GEDCOMRecord>& record) const;
    void headerClicked(int section);
    void columnMoved(int oldPlace, int newPlace);
    void columnResized(int section, int newSize);
    void columnOrderChanged(const Notification& note);
    void observe();
    bool sectionsInTableOrder() const;
    void restoreSectionOrder();
    double lineHeight() const;
    // Typed text that names no selected record may mean a new record was
    // wanted: false when the user goes back to the picker.
    bool confirmTypedText();

    QLabel* message_;
    QTableView* table_;
    RecordsTableModel* rows_;
    QPushButton* choose_;
    QPushButton* newRecord_;
    QPushButton* recordAction_;
    IndexFindField* find_;
    QComboBox* pedigree_;
    QCheckBox* reverseLink_;
    QPushButton* help_;
    IndexStyleLibrary* styles_;
    std::shared_ptr<RecordsListForPanel> list_;
    std::shared_ptr<IndexStyle> style_;
    TableSetupPlan plan_;
    int sortColumn_ = -1;
    SortIndicator indicator_ = SortIndicator::None;
    // The next column move is the picker's own putting back.
    bool ignoreMove_ = false;
    // Widths set while the columns are built are not the user's.
    bool building_ = false;
    // The selection was made by the user (a click, the arrow keys), not by
    // the find; while the find selects, the flag below is set.
    bool pickedByHand_ = false;
    bool findSelecting_ = false;
    int beeps_ = 0;
    std::vector<Observation> observations_;
    Dictionary options_;
    Answer answer_;
    bool mustSelect_ = false;
    bool actionMakesRecord_ = false;  // "recordactionnew": the action needs no row
};

}  // namespace kl
