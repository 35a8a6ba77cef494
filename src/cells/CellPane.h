#pragma once
// CellPane: what a cell asks of the pane it sits in: the record shown, the
// data cells laid out before it (for the insertion-point search of a
// commit), those before a group's structures link in the parent browser's
// pane, and the browser that removes through it (named in the removal's
// notification so that this browser does not rebuild for it).
//
// The editing background implements it. Ownership: a plain pointer held by
// the cell while it is in the pane. Thread: main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace kl {

class CustomCell;
class GEDCOMRecord;
class LinkHost;

class CellPane {
public:
    virtual ~CellPane() = default;
    virtual std::shared_ptr<GEDCOMRecord> paneRecord() const = 0;
    // The cells before `cell` (all when it is not in the pane) that hold data.
    virtual std::vector<CustomCell*> dataCellsToCell(const CustomCell* cell) const = 0;
    // In the parent browser's pane: the data cells before the structures
    // link of the group record; empty without a parent browser.
    virtual std::vector<CustomCell*> dataCellsToGroupWith(const GEDCOMRecord*) const { return {}; }
    virtual std::shared_ptr<Object> mainBrowser() const { return nullptr; }
    // Ends the typing of the pane's focused cell (the browser's
    // endActiveCell: 0 keeps observing); answers that cell's result.
    virtual int endActiveCell(int mode) { (void)mode; return 1; }
    // The browser builds the pane again on its next turn.
    virtual void reloadPane() {}
    // Whether that rebuild is still to come: the pane's fields do not start
    // editing, as what is typed into them would go with them.
    virtual bool reloadPending() const { return false; }
    // The browser as link buttons and multimedia cells reach it; none
    // outside a browser.
    virtual LinkHost* linkHost() const { return nullptr; }

    // The quick-comment editor over a cell; after the pending rebuild, over
    // the cell that then has the focus (its commit just made the structure).
    virtual void openQuickComment(CustomCell& cell) { (void)cell; }
    virtual void setNeedsMemoPopup() {}
    // The document's commands that a field hands over: the genealogy search
    // for the pane's record, and a date sent to Tempolin.
    virtual void tryFamilySearch() {}
    virtual void openTempolin(const std::string& date) { (void)date; }
    // A cell grew or shrank by `change` after the build: the cells below
    // it move.
    virtual void retileCell(CustomCell& cell, double change) { (void)cell, (void)change; }
    // The page file of an HTML text could not be written: the browser
    // tells the user why.
    virtual void failedToSaveHTML(const std::string& error) { (void)error; }
    // Something other than the cell (a script, a program on the bus)
    // changed the value the user is typing into `cell`, before the typing
    // was committed: the typing stays in the field, and the browser tells
    // the user the value now stored.
    virtual void changedWhileTyped(const CustomCell& cell, const std::string& stored) { (void)cell, (void)stored; }
    // The user's typing in the field was just stored, as `typed` (the
    // field's text); what the pane changes meanwhile is the same undo step.
    virtual void typingStored(const CustomCell& cell, const std::string& typed) { (void)cell, (void)typed; }
    // Runs an alert that comes up over the user's typing (a question that
    // leaving a field raises): the keys they typed on before it showed
    // neither answer it nor are lost, but are typed once it is answered.
    // Answers the alert's answer, or kAskLater without running it when the
    // field was left for another window.
    virtual int askOverTyping(const std::function<int()>& alert) { return alert(); }
    // The question waits for the user to come back to the window: the cell
    // keeps what was typed, still to be committed, and stores nothing yet.
    static constexpr int kAskLater = -2;
    // The question was answered by going back into the field ("Try Again"):
    // the keys typed on for the fields after it are dropped.
    virtual void typedAheadRefused() {}
    // How the window's large text pane shows an HTML block in this build
    // (1 its text, 2 the rendered page); the pane's cell sets it to what
    // it chose.
    virtual int currentHtmlSourceMode() const { return 1; }
    virtual void setCurrentHtmlSourceMode(int mode) { (void)mode; }
};

}  // namespace kl
