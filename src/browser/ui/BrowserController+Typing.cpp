// Keys typed into a record window's pane: those typed on over an alert are
// typed into the field the user comes back to once it is answered; Tab
// goes through the pane's text fields in reading order. The user's line:
// what they stored into the line they are in goes with their typing when a
// client deletes the line or its record.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/AppAlerts.h"
#include "app/ui/FocusedText.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "browser/ui/KeysTypedAhead.h"
#include "cells/CellPane.h"
#include "cells/CustomCell.h"
#include "cells/EditPaneCell.h"
#include "cells/EditValueCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/QtCellView.h"
#include "cells/ui/WidgetCellView.h"
#include "foundation/MainThread.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"

namespace kl {

namespace {

// The alert that a value being typed was changed from elsewhere, with
// what became of it and of the typing.
int tellChangedValue(const std::string& informative) {
    return ModelAlerts::current()->runAlert(ModelAlerts::Style::Informational,
                                            "The value you are typing was changed while you typed it.", informative,
                                            {});
}

}  // namespace

bool BrowserController::holdTyping(QWidget& receiver, QKeyEvent& key) {
    if (replaying_ || closing_ || receiver.window() != this) return false;
    // Keys typed on over an alert wait for its answer, and those after
    // them wait behind them: each is typed in its turn. Those typed for a
    // value that went wait for the alert that names it, which drops them.
    if (heldInput_.empty() && !refusingKeys_) return false;
    if (key.type() == QEvent::ShortcutOverride) {
        // Taken as typing, so the press comes here to wait too.
        key.accept();
        return true;
    }
    heldInput_.push_back(HeldInput{std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(key.clone()))});
    releaseHeldTypingSoon();
    return true;
}

void BrowserController::releaseHeldTypingSoon() {
    // After a rebuild the build's end types them.
    if (needsReload_ || refusingKeys_ || heldInput_.empty()) return;
    Dispatcher::current().postDeferred(this, [this] { releaseHeldTyping(); });
}

void BrowserController::releaseHeldTyping() {
    QPointer<BrowserController> alive(this);
    // Only into the window the user is at: behind an alert, or before the
    // window system has given the window back its focus, a Tab would move
    // no focus and leave no field.
    while (alive && !heldInput_.empty() && !needsReload_ && !refusingKeys_ && !closing_ && isActiveWindow()) {
        HeldInput input = std::move(heldInput_.front());
        heldInput_.pop_front();
        ++replaying_;
        const bool shortcut = KeysTypedAhead::typeKey(*this, *input.key);
        if (!alive) return;
        --replaying_;
        // Its action comes on a later turn: the keys typed after it wait
        // for it, as they would have come after it.
        if (shortcut) {
            releaseHeldTypingSoon();
            return;
        }
    }
}

int BrowserController::askOverTyping(const std::function<int()>& alert) {
    int answer = 0;
    {
        KeysTypedAhead ahead(*this);
        answer = alert();
        for (auto& key : ahead.take()) heldInput_.push_back(HeldInput{std::move(key)});
    }
    releaseHeldTypingSoon();
    return answer;
}

int BrowserController::askLeavingField(const std::function<int()>& alert) {
    // Asked now, the question would take the keyboard from the window the
    // user went to, and keep the keys they type there. It waits until they
    // are back and leave the field again.
    if ((leftForAnother_ && !isActiveWindow()) || focused_text::leavingForAnotherWindow()) return CellPane::kAskLater;
    return askOverTyping(alert);
}

void BrowserController::commitLeftField() {
    if (needsReload_ || closing_) return;
    // A click into another field of a window in the background moves its
    // focus without a word to the field it leaves; that field's typing is
    // stored as the window comes back, as any leaving stores it.
    for (const auto& cell : background_.customCells()) {
        auto* value = dynamic_cast<EditValueCell*>(cell.get());
        auto* text = dynamic_cast<EditTextCell*>(cell.get());
        const bool typed = value ? value->changed() : text && text->changed();
        if (!typed || !cell->view() || cell->view()->keepsKeyboard()) continue;
        // One field holds the typing; its commit may rebuild the pane.
        cell->endStructureEditing(true);
        return;
    }
}

void BrowserController::typedAheadRefused() {
    if (heldInput_.empty()) return;
    heldInput_.clear();
    QApplication::beep();
}

std::vector<QWidget*> BrowserController::keyLoop() const {
    std::vector<QWidget*> loop;
    for (const auto& cell : background_.customCells()) {
        if (dynamic_cast<EditPaneCell*>(cell.get()) || !cell->respondingCell()) continue;
        auto* view = dynamic_cast<WidgetCellView*>(cell->view());
        QWidget* widget = view ? view->widget() : nullptr;
        // A field shown read-only takes no text.
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->isReadOnly()) continue;
        if (widget) loop.push_back(widget);
    }
    // The large text pane takes text while it shows its text, not a page.
    const auto& pane = builder_.splitCell();
    if (pane && textPane_->viewType() == 1 && !textPane_->textPane()->isReadOnly()) {
        QWidget* text = textPane_->textPane();
        loop.insert(pane->isTopOrLeftSplit() ? loop.begin() : loop.end(), text);
    }
    return loop;
}

bool BrowserController::tabToField(QWidget& from, bool forward) {
    const auto loop = keyLoop();
    const auto at = std::find_if(loop.begin(), loop.end(),
                                 [&](QWidget* field) { return field == &from || field->isAncestorOf(&from); });
    if (at == loop.end()) return false;
    const std::size_t count = loop.size();
    const std::size_t index = std::size_t(at - loop.begin());
    for (std::size_t step = 1; step < count; ++step) {
        QWidget* next = loop[(index + (forward ? step : count - step)) % count];
        if (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)) continue;
        const QPointer<QWidget> reached(next);
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (!reached) return true;
        if (backgroundWidget_->isAncestorOf(next)) scroller_->ensureWidgetVisible(next);
        // A one-line field comes with its text selected; a text of several
        // lines only while it still holds the record's starter text.
        selectStarterText(cellOfField(*next));
        // A question raised by leaving the field before took the keyboard
        // while the focus moved, and with it the focus-in that selects: the
        // keys typed on behind the Tab replace the text all the same.
        QWidget* now = focusWidget();
        if (now == next || next->isAncestorOf(now)) {
            auto* line = qobject_cast<QLineEdit*>(next);
            if (auto* box = qobject_cast<QComboBox*>(next); box && !line) line = box->lineEdit();
            if (line && !line->hasSelectedText()) line->selectAll();
        }
        return true;
    }
    return false;
}

CustomCell* BrowserController::cellOfField(const QWidget& field) const {
    if (const auto& pane = builder_.splitCell(); pane && &field == textPane_->textPane()) return pane.get();
    for (const auto& cell : background_.customCells())
        if (auto* view = dynamic_cast<WidgetCellView*>(cell->view()); view && view->widget() == &field)
            return cell.get();
    return nullptr;
}

void BrowserController::selectStarterText(CustomCell* cell) {
    if (!cell || !cell->showsStarterText()) return;
    // The editor of a place box is the box's line.
    if (QWidget* editor = focused_text::editorIn(*this))
        if (cellOfField(*editor) == cell || (editor->parentWidget() && cellOfField(*editor->parentWidget()) == cell))
            focused_text::select(*editor, 0, focused_text::selection(*editor)[2]);
}

std::shared_ptr<GEDCOMObject> BrowserController::anchorOf(const CustomCell& cell) const {
    const auto before = background_.dataCellsToCell(&cell);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        if (auto shown = (*it)->structure()) return shown;
    return nullptr;
}

CustomCell* BrowserController::typedFieldAgain(const SavedPlace& place) const {
    if (place.inTextPane)
        return builder_.splitCell() && textPane_->viewType() == 1 ? builder_.splitCell().get() : nullptr;
    const auto saved = place.structure.lock();
    // The structure typed over has gone with the change: so has the field.
    if (place.typedHadStructure && !saved) return nullptr;
    const auto anchor = place.typedAnchor.lock();
    for (CustomCell* cell : background_.respondingCells()) {
        if (saved) {
            if (cell->structure() == saved) return cell;
            continue;
        }
        // A field without a structure is the one of its tag and level, in
        // a line of the same tag, after the same structure: the change may
        // have given it one, or (deleting the line it was typed in) have
        // left the empty line that stands for the deleted one.
        if (cell->editTag() == place.typedTag && cell->editLevel() == place.typedLevel &&
            lineTagAbove(*cell) == place.typedUnder && anchorOf(*cell) == anchor)
            return cell;
    }
    return nullptr;
}

std::string BrowserController::lineTagAbove(const CustomCell& cell) const {
    const auto before = background_.dataCellsToCell(&cell);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        if ((*it)->editLevel() < cell.editLevel()) return (*it)->editLevel() == cell.editLevel() - 1 ? (*it)->editTag() : "";
    return "";
}

// ---- the user's line

std::vector<std::shared_ptr<GEDCOMObject>> BrowserController::lineChain(const std::shared_ptr<GEDCOMObject>& node) {
    GEDCOMRecord* record = node ? node->theRecord() : nullptr;
    if (!record || static_cast<GEDCOMObject*>(record) == node.get()) return {};
    // One pass down the record, the way to the node kept as it goes: no
    // search for each level's parent, however deep the node lies.
    struct Step {
        const GEDCOMObject* parent;
        std::size_t next;
    };
    std::vector<Step> steps{{record, 0}};
    std::vector<GEDCOMStructure*> down;
    while (!steps.empty()) {
        const GEDCOMObject::Children children = steps.back().parent->structures();
        if (steps.back().next == children.size()) {
            steps.pop_back();
            if (!down.empty()) down.pop_back();
            continue;
        }
        GEDCOMStructure* child = children[steps.back().next++].get();
        down.push_back(child);
        if (static_cast<GEDCOMObject*>(child) == node.get()) {
            std::vector<std::shared_ptr<GEDCOMObject>> chain;
            for (GEDCOMStructure* line : down) chain.push_back(structureRefOf(line));
            return chain;
        }
        steps.push_back({child, 0});
    }
    return {};
}

std::shared_ptr<GEDCOMObject> BrowserController::lineOfField(const CustomCell& cell) const {
    std::shared_ptr<GEDCOMObject> at = cell.structure();
    // A field without a structure stores into the parent its commit finds:
    // none, or the record, while its line does not exist.
    if (!at && cell.editLevel() > 1)
        at = CustomCell::locateAfterStructure(background_.dataCellsToCell(&cell), nullptr, cell.editLevel(),
                                              &background_)
                 .parent;
    const auto chain = lineChain(at);
    return chain.empty() ? nullptr : chain.front();
}

std::vector<CustomCell*> BrowserController::lineCells(const CustomCell& cell) const {
    std::vector<CustomCell*> data;
    for (const auto& each : background_.customCells())
        if (each->holdsDataCell()) data.push_back(each.get());
    const auto at = std::find(data.begin(), data.end(), &cell);
    if (at == data.end()) return {};
    // From the line's own cell, the nearest at level 1 back from the
    // field, to the next line's.
    auto first = at;
    while (first != data.begin() && (*first)->editLevel() > 1) --first;
    if ((*first)->editLevel() != 1) return {};
    auto last = std::next(first);
    while (last != data.end() && (*last)->editLevel() > 1) ++last;
    return {first, last};
}

void BrowserController::focusCameTo(QWidget& widget) {
    if (needsReload_ || closing_ || widget.window() != this) return;
    CustomCell* cell = nullptr;
    for (QWidget* at = &widget; at && at != this && !cell; at = at->parentWidget()) cell = cellOfField(*at);
    if (!cell) return;
    // Leaving the line that owes values, the user leaves them as typing
    // left in a field: they are stored.
    if (!owed_.empty() && std::find(owedLine_.begin(), owedLine_.end(), cell) == owedLine_.end()) storeOwed();
    const auto line = lineOfField(*cell);
    if (line == lineAtFocus_.lock()) return;
    storedInLine_.clear();
    lineAtFocus_ = line;
}

void BrowserController::noteTypingStored(const CustomCell& cell, const std::string& typed) {
    const auto chain = lineChain(cell.structure());
    if (chain.empty()) return;
    const std::shared_ptr<GEDCOMObject>& line = chain.front();
    std::vector<std::string> path;
    for (const auto& node : chain) path.push_back(node->gtag());
    if (line != lineAtFocus_.lock()) {
        storedInLine_.clear();
        lineAtFocus_ = line;
    }
    // Stored into the line that stands for one deleted under the user's
    // typing: what the deletion took from them goes with it.
    if (!owed_.empty() && std::find(owedLine_.begin(), owedLine_.end(), &cell) != owedLine_.end())
        storeOwedInto(*line, path);
    storedInLine_.push_back({chain.back(), std::move(path), std::string(chain.back()->contents()), typed});
}

std::vector<BrowserController::StoredTyping> BrowserController::takeStoredTypingGone() {
    std::vector<StoredTyping> gone;
    std::vector<StoredTyping> held;
    for (StoredTyping& stored : storedInLine_) {
        const auto structure = stored.structure.lock();
        // Taken back by the user's Undo, or replaced since: no longer what
        // they stored, and nothing to give back.
        if (structure && structure->contents() != stored.contents) continue;
        bool inRecord = false;
        if (structure && record_)
            record_->walk([&](GEDCOMObject& node) {
                inRecord = inRecord || &node == structure.get();
                return inRecord ? GEDCOMObject::WalkStep::Stop : GEDCOMObject::WalkStep::Continue;
            });
        (inRecord ? held : gone).push_back(std::move(stored));
    }
    storedInLine_ = std::move(held);
    return gone;
}

EditValueCell* BrowserController::owedField(const StoredTyping& owed, const CustomCell* typing) const {
    if (owed.path.empty()) return nullptr;
    const int level = static_cast<int>(owed.path.size());
    for (CustomCell* cell : owedLine_) {
        auto* value = dynamic_cast<EditValueCell*>(cell);
        if (!value || cell == typing || cell->structure() || value->changed() || !value->fieldEditable() ||
            cell->editTag() != owed.path.back() || cell->editLevel() != level ||
            (level > 1 && lineTagAbove(*cell) != owed.path[owed.path.size() - 2]))
            continue;
        return value;
    }
    return nullptr;
}

BrowserController::OwedNews BrowserController::showOwed(CustomCell* standing, const CustomCell* typing,
                                                       std::size_t firstNew) {
    OwedNews news;
    owedLine_.clear();
    if (owed_.empty()) return news;
    if (standing) owedLine_ = lineCells(*standing);
    // The line itself, when it stands: a value with no field of its own
    // still goes into it.
    std::shared_ptr<GEDCOMObject> line;
    for (CustomCell* cell : owedLine_)
        if (!line && cell->structure()) line = lineOfField(*cell);
    std::vector<StoredTyping> still;
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        StoredTyping& owed = owed_[i];
        const bool told = i < firstNew;
        if (EditValueCell* field = owedField(owed, typing)) {
            auto* view = dynamic_cast<WidgetCellView*>(field->view());
            QWidget* shown = view ? view->widget() : nullptr;
            if (auto* box = qobject_cast<QComboBox*>(shown)) shown = box->lineEdit();
            if (auto* text = qobject_cast<QLineEdit*>(shown)) text->setText(QString::fromStdString(owed.typed));
            if (!told) news.back.push_back(owed.typed);
        } else if (line && owed.path.front() == line->gtag()) {
            if (!told) news.kept.push_back(owed.typed);
        } else {
            news.lost.push_back(owed.typed);
            continue;
        }
        still.push_back(std::move(owed));
    }
    owed_ = std::move(still);
    if (owed_.empty()) owedLine_.clear();
    return news;
}

void BrowserController::storeOwedInto(GEDCOMObject& line, const std::vector<std::string>& storedPath) {
    std::vector<StoredTyping> owed = std::exchange(owed_, {});
    owedLine_.clear();
    GEDCOMRecord* record = line.theRecord();
    if (!record) return;
    // Each goes first into its parent, the last stored first: they stand
    // in the order the user stored them, before what they type now.
    std::vector<StoredTyping> stored;
    for (auto it = owed.rbegin(); it != owed.rend(); ++it) {
        const std::vector<std::string>& path = it->path;
        // What the user typed into the same field anew is theirs now.
        if (path.empty() || path == storedPath || path.front() != line.gtag()) continue;
        if (path.size() == 1) {
            // The line's own value: its commit made it empty.
            auto own = structureRefOf(&line);
            if (!own || !own->contents().empty()) continue;
            own->setContents(it->contents);
            stored.push_back({own, path, it->contents, it->typed});
            continue;
        }
        std::shared_ptr<GEDCOMObject> parent = line.shared_from_this();
        std::size_t depth = 1;
        for (; depth + 1 < path.size(); ++depth) {
            StructureRef child = parent->firstChildWithTag(path[depth]);
            if (!child) break;
            parent = child;
        }
        // A value set there since stands.
        if (depth + 1 == path.size() && parent->firstChildWithTag(path.back())) continue;
        const auto contentsAt = [&](std::size_t k) { return k + 1 == path.size() ? it->contents : std::string(); };
        StructureRef top = GEDCOMStructure::make(record, static_cast<int>(depth) + 1, path[depth], contentsAt(depth));
        StructureRef leaf = top;
        for (std::size_t k = depth + 1; k < path.size(); ++k)
            leaf = leaf->addLevel(static_cast<int>(k) + 1, path[k], contentsAt(k));
        record->addStructure(top, parent.get(), nullptr, false);
        stored.push_back({leaf, path, it->contents, it->typed});
    }
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) storedInLine_.push_back(std::move(*it));
}

int BrowserController::storeOwed() {
    if (owed_.empty() || needsReload_) return EditSet;
    // A field of the line stands for one of them: its commit makes the
    // line again where it stood, and the others go into it with it.
    for (const StoredTyping& owed : owed_)
        if (EditValueCell* field = owedField(owed)) {
            field->setChanged(true);
            return field->endStructureEditing(true);
        }
    for (CustomCell* cell : owedLine_)
        if (auto line = cell->structure() ? lineOfField(*cell) : nullptr) {
            storeOwedInto(*line, {});
            return EditSet;
        }
    owed_.clear();
    owedLine_.clear();
    return EditSet;
}

// ---- telling

namespace {

std::string quoted(const std::vector<std::string>& values) {
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", \u201C" : "\u201C") + values[i] + "\u201D";
    return list;
}

// The values of the user's line back in their fields (or, without one,
// in the line), as the alert names them.
std::string backIn(const std::vector<std::string>& back, const std::vector<std::string>& kept) {
    std::string said;
    if (!back.empty()) said = std::string("back in its field") + (back.size() == 1 ? " (" : "s (") + quoted(back) + ")";
    if (!kept.empty()) said += (back.empty() ? "back in the line (" : ", and in the line (") + quoted(kept) + ")";
    return said;
}

}  // namespace

void BrowserController::tellChangedWhileTyped(const std::string& stored, const OwedNews& owed) {
    // Not from within the change: the alert waits for the next turn.
    Dispatcher::current().postDeferred(this, [this, stored, owed] {
        if (closing_) return;
        // The field keeps the focus and its typing while the alert is up.
        const bool asking = std::exchange(AppAlerts::askingOverTyping(), true);
        // Emptied, or deleted with its line: the field stands for a line
        // its typing makes again.
        std::string told =
            stored.empty() ? std::string("It is now empty, or its line was deleted. What you typed stays in the "
                                         "field and is stored when you leave the field.")
                           : "It is now stored as \u201C" + stored +
                                 "\u201D. What you typed stays in the field and replaces it when you leave the field.";
        if (!owed.back.empty() || !owed.kept.empty())
            told += " What you had just typed in its line is " + backIn(owed.back, owed.kept) + " and is stored with it.";
        // The keys typed on meanwhile go into the field after the answer.
        askOverTyping([&] { return tellChangedValue(told); });
        AppAlerts::askingOverTyping() = asking;
    });
}

void BrowserController::tellStoredBack(const OwedNews& owed) {
    if (owed.back.empty() && owed.kept.empty()) return;
    Dispatcher::current().postDeferred(this, [this, owed] {
        if (closing_) return;
        const bool asking = std::exchange(AppAlerts::askingOverTyping(), true);
        const std::string told = "What you had just typed in it was deleted. It is " + backIn(owed.back, owed.kept) +
                                 " and is stored with what you type there, or as you leave the line.";
        askOverTyping([&] {
            return ModelAlerts::current()->runAlert(ModelAlerts::Style::Informational,
                                                    "The line you are typing in was changed while you typed in it.",
                                                    told, {});
        });
        AppAlerts::askingOverTyping() = asking;
    });
}

void BrowserController::tellTypingOrphaned(const std::optional<std::string>& typed,
                                           const std::vector<std::string>& stored) {
    // Until the alert is up, the field the focus went to would take them.
    refusingKeys_ = true;
    const bool locked = builder_.locked();
    Dispatcher::current().postDeferred(this, [this, typed, stored, locked] {
        refusingKeys_ = false;
        if (closing_) return;
        // What was typed is in the alert, to be copied and typed again;
        // the keys typed on for the field before the alert was read are
        // not typed into another.
        askOverTyping([&] {
            if (!typed)
                return ModelAlerts::current()->runAlert(
                    ModelAlerts::Style::Informational, "The line you are typing in was changed while you typed in it.",
                    "It was deleted, and no field stands for it now. You had typed " + quoted(stored) + " in it.", {});
            std::string told = locked ? "Its record was locked while you typed, and what you typed was not stored. "
                                        "You had typed \u201C" + *typed + "\u201D"
                                      : "Its line was deleted, and no field stands for it now. You had typed \u201C" +
                                            *typed + "\u201D";
            told += stored.empty() ? "." : ", and before it " + quoted(stored) + " in the same line.";
            return tellChangedValue(told);
        });
        typedAheadRefused();
    });
}

void BrowserController::reopenQuickComment(const SavedPlace& place) {
    const auto structure = place.memoStructure.lock();
    if (structure)
        for (const auto& cell : background_.customCells())
            if (cell->structure() == structure && cell->respondingCell() && dynamic_cast<QtCellView*>(cell->view())) {
                openQuickComment(*cell);
                break;
            }
    if (!memo_) {
        // Its line went: the user is told, with what they had typed in it,
        // and the keys they typed on for it go into no field.
        heldInput_.clear();
        refusingKeys_ = true;
        const std::optional<std::string> typed = place.memoTyped;
        Dispatcher::current().postDeferred(this, [this, typed] {
            refusingKeys_ = false;
            if (closing_) return;
            askOverTyping([&] {
                return ModelAlerts::current()->runAlert(
                    ModelAlerts::Style::Informational, "The line you are commenting on was deleted.",
                    typed ? "Its quick comment was not stored. You had typed \u201C" + *typed + "\u201D."
                          : std::string("Its quick comment closed."),
                    {});
            });
            typedAheadRefused();
        });
        return;
    }
    if (place.memoTyped) memo_->setPlainText(QString::fromStdString(*place.memoTyped));
    QTextCursor cursor = memo_->textCursor();
    const int last = static_cast<int>(memo_->toPlainText().size());
    cursor.setPosition(std::clamp(place.memoAnchor, 0, last));
    cursor.setPosition(std::clamp(place.memoCaret, 0, last), QTextCursor::KeepAnchor);
    memo_->setTextCursor(cursor);
}

void BrowserController::recordGone() {
    const bool fromElsewhere = Dispatcher::runningHandedOverWork();
    // The user at the window may have typed on before the window system
    // handed their keys to the program: a client's change is no reason to
    // lose them. What they typed before the program could tell them is
    // taken in first (held as keys are while a pane is rebuilt, so that
    // nothing of it is stored into the record that went), then named.
    if (fromElsewhere && isActiveWindow() && !closing_) {
        // No rebuild of the pane of a record gone, and no alert over it.
        Dispatcher::current().cancelDeferred(this);
        stopObservingRecord();
        needsReload_ = true;
        Dispatcher::current().postDeferred(this, [this] {
            // The window may go meanwhile (its database closed).
            const QPointer<BrowserController> alive(this);
            QGuiApplication::sync();
            if (!alive || closing_) return;
            typeHeldIntoField();
            tellTypingGoesWithRecord(true);
            closeSoon();
        });
        return;
    }
    tellTypingGoesWithRecord(fromElsewhere);
    closeSoon();
}

void BrowserController::typeHeldIntoField() {
    std::deque<HeldInput> held = std::exchange(heldInput_, {});
    QWidget* editor = focused_text::editorIn(*this);
    if (!editor) return;
    const QPointer<QWidget> into(editor);
    ++replaying_;
    for (const HeldInput& input : held) {
        if (!into) break;
        const std::unique_ptr<QKeyEvent>& key = input.key;
        if (key->type() == QEvent::KeyPress) {
            const int code = key->key();
            if (code == Qt::Key_Tab || code == Qt::Key_Backtab || code == Qt::Key_Return || code == Qt::Key_Enter ||
                code == Qt::Key_Escape)
                break;
            // A key with a modifier edits the text only when the field
            // takes it as typing (Select All); no shortcut acts here.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
                QKeyEvent asked(QEvent::ShortcutOverride, code, key->modifiers(), key->text());
                asked.ignore();
                QApplication::sendEvent(into, &asked);
                if (!asked.isAccepted()) continue;
            }
        }
        QApplication::sendEvent(into, key.get());
    }
    --replaying_;
}

void BrowserController::tellTypingGoesWithRecord(bool fromElsewhere) {
    // Deleted, or merged into another record, from elsewhere (a client, a
    // script): the window goes with its record, and what was still typed
    // in it, and by a client's change what had been stored into the line
    // the user was in, has no line to be stored in. It is quoted, to be
    // typed again where it belongs, rather than dropped without a word.
    std::optional<std::string> typed;
    if (valueBeingTyped())
        if (QWidget* editor = focused_text::editorIn(*this)) typed = focused_text::wholeText(*editor);
    // So is a quick comment being typed.
    if (!typed && memo_ && memo_->changed()) typed = memo_->toPlainText().toStdString();
    std::vector<std::string> stored;
    if (fromElsewhere) {
        for (const StoredTyping& value : storedInLine_) stored.push_back(value.typed);
        for (const StoredTyping& value : owed_) stored.push_back(value.typed);
    }
    if (!typed && stored.empty()) return;
    const std::string name = record_ ? record_->viewName() : std::string();
    heldInput_.clear();
    std::string told = "Its record " + (name.empty() ? std::string() : "\u201C" + name + "\u201D ") +
                       "was deleted or merged into another record, and its window closed. You had typed ";
    if (!typed) told += quoted(stored) + " in the line you were at.";
    else told += "\u201C" + *typed + "\u201D" + (stored.empty() ? "." : ", and before it " + quoted(stored) + " in the same line.");
    // Not from within the deletion, and not under this window, which goes.
    Dispatcher::current().post([told] {
        ModelAlerts::current()->runAlert(ModelAlerts::Style::Informational,
                                         "The value you are typing was changed while you typed it.", told, {});
    });
}

bool BrowserController::event(QEvent* event) {
    // The window system's window is made as the window is first shown:
    // the user's input comes to it first.
    if (event->type() == QEvent::Show)
        if (QWindow* shown = windowHandle(); shown && shown != inputWindow_) {
            inputWindow_ = shown;
            shown->installEventFilter(this);
        }
    // While keys typed on over an alert wait, a key that reaches the window
    // itself (or climbs to it from a widget that takes no text) is the
    // user's typing all the same, and waits behind them. Tab too: taken
    // here, before the window would move the focus itself, so that it
    // moves on from the field the keys before it left the focus in.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride) &&
        holdTyping(*this, static_cast<QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    // Keys that waited for an alert's answer go on once the window is back.
    if (event->type() == QEvent::WindowActivate) {
        leftForAnother_ = false;
        commitLeftField();
        releaseHeldTypingSoon();
    }
    // The field that had the keys loses them right after this, to the
    // window the user went to; only that leaving is meant.
    if (event->type() == QEvent::WindowDeactivate && !closing_) {
        leftForAnother_ = true;
        Dispatcher::current().postDeferred(this, [this] { leftForAnother_ = false; });
    }
    return GEDCOMWindowController::event(event);
}

bool BrowserController::focusNextPrevChild(bool next) {
    if (QWidget* focus = focusWidget(); focus && tabToField(*focus, next)) return true;
    return GEDCOMWindowController::focusNextPrevChild(next);
}

}  // namespace kl
