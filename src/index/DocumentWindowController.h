#pragma once
// DocumentWindowController: what a document knows of each of its windows
// (the index window, record browsers, relatives and search windows): that it
// can be brought forward and closed, which platform window it drives, and,
// when it shows records, which are selected. The Qt windows implement it.
//
// Ownership: held by the document's DocumentWindows (shared_ptr); a kl::Object
// so that a script can receive one as a value.
// Thread: main thread.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace kl {

class GEDCOMObject;
class GEDCOMRecord;
class RecordsList;

class DocumentWindowController : public Object {
public:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;

    virtual void showWindow() = 0;  // brings the window to the front
    virtual void close() = 0;
    // The platform window this controller drives; nullptr before it exists.
    virtual const void* window() const { return nullptr; }
    // Whether the window shows selectable records at all.
    virtual bool answersSelectedRecord() const { return false; }
    virtual RecordPtr selectedRecord() { return nullptr; }
    virtual std::vector<RecordPtr> selectedRecords() { return {}; }
    // The rows the window lists, as scripts receive them: records, or (a
    // relatives window) one list of level and records per row. forScript:
    // an internal script asks (its own none value where a row has no
    // record) rather than the outside scripting interface.
    virtual Array listedRecords(bool forScript) {
        (void)forScript;
        return {};
    }
    // ---- what scripts read of the front window's text: the focused text
    // field or pane. Positions count characters from 1 ([first, last]).
    // The class of window a script is told ("BrowserController", ...).
    virtual std::string windowType() const { return {}; }
    // nullopt when nothing is focused; wholeTextIfEmpty: an empty selection
    // of a value field answers its whole text.
    virtual std::optional<std::string> selectedText(bool wholeTextIfEmpty) {
        (void)wholeTextIfEmpty;
        return std::nullopt;
    }
    // false when nothing focused took the text.
    virtual bool setSelectedText(const std::string& text) {
        (void)text;
        return false;
    }
    // [first, last]; nullopt when nothing is focused.
    virtual std::optional<std::array<long, 2>> selectedTextRange() { return std::nullopt; }
    // A negative last means the end of the text; first below 1 means 1.
    virtual void setSelectedTextRange(long first, long last) {
        (void)first;
        (void)last;
    }
    // [first, last] of a selection at a location (from 0) and length.
    static std::array<long, 2> rangeOf(long location, long length) { return {location + 1, location + length}; }
    // The location and length that [first, last] selects in a text of the
    // length, kept inside the text.
    static std::array<long, 2> selectionFor(long first, long last, long textLength);
    // [level, tag] of the focused field, its structure third when it has
    // one; empty when nothing is focused.
    virtual Array editingDetails() { return {}; }
    // A child window's record is a structure of its parent's: the structure
    // the window edits; the window's own record otherwise; nullptr for
    // windows that edit no record.
    virtual std::shared_ptr<Object> parentStructure() { return nullptr; }
    // Adds what the window has selected to the album.
    virtual void populateAlbum(RecordsList& album);
    // The window that shows records' GEDCOM source (the index window)
    // shows this one's, the structure's lines marked; the others answer
    // false.
    virtual bool showSourceForRecord(const RecordPtr& /*record*/, const GEDCOMObject* /*structure*/) { return false; }
};

}  // namespace kl
