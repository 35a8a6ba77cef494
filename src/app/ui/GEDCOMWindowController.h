#pragma once
// GEDCOMWindowController: the base of the document windows that show records
// (index window, record browsers, relatives windows, search panel). It gives
// the window-free answers to what scripts and menus ask of a document's
// front window (selected, listed and key records, selected text, what is
// being edited); each window overrides what it can show.
//
// Ownership: the window is owned by its document's controller; records are
// held by shared pointer only for the length of an answer.
// Thread: main thread.
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Value.h"

namespace kl {

class GEDCOMRecord;
class RecordsList;

class GEDCOMWindowController : public QMainWindow {
    Q_OBJECT
public:
    using Record = std::shared_ptr<GEDCOMRecord>;
    using Records = std::vector<Record>;

    explicit GEDCOMWindowController(QWidget* parent = nullptr);

    // The menus the application puts in the record, relatives and search
    // windows after the window's own (the Bookmarks menu); the index window
    // takes them from the document controller's window factory instead. A
    // maker is dropped with its owner.
    using MenuMaker = std::function<void(QMainWindow&)>;
    static void addMenuToEveryWindow(QObject& owner, MenuMaker maker);

    // The first of selectedRecords(); nullptr when there is none.
    virtual Record selectedRecord();
    // nullopt when the window has no selection to speak of.
    virtual std::optional<Records> selectedRecords() { return std::nullopt; }
    // forScript: an internal script asks (true) or the scripting interface.
    virtual Records listedRecords(bool /*forScript*/) { return {}; }
    // What scripts read and change of the focused text field or pane;
    // windows with text to offer override these.
    // wholeTextIfEmpty: with an empty selection a window may answer the
    // whole text of the value being edited. nullopt when nothing is focused.
    virtual std::optional<std::string> selectedText(bool /*wholeTextIfEmpty*/) { return std::nullopt; }
    // false when no text has the focus.
    virtual bool setSelectedText(const std::string&) { return false; }
    // [first, last], counted from 1; nullopt when nothing is focused.
    virtual std::optional<std::array<long, 2>> selectedTextRange() { return std::nullopt; }
    // A negative last means the end of the text; first below 1 means 1.
    virtual void setSelectedTextRange(long /*first*/, long /*last*/) {}
    virtual Array editingDetails() { return {}; }
    virtual void populateAlbum(RecordsList&) {}
    virtual Record keyRecord() { return selectedRecord(); }
    virtual std::optional<Records> keyRecords() { return selectedRecords(); }

protected:
    // Each kind of window calls this once, when its own menus are made.
    void addApplicationMenus();
};

}  // namespace kl
