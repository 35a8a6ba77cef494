// The format window's item commands: new, rename, delete, replace and
// indent, each one undo step.
#include <QApplication>
#include <QTreeView>

#include "app/ui/AppAlerts.h"
#include "editor/ScriptEditingDocument.h"
#include "editor/TextEditing.h"
#include "editor/ui/FormatOutlineModel.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/UndoManager.h"

namespace kl {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Sorts the item into its list, reloads the outline and selects it. The flag add is true when an
// undo puts back a deleted item, and false right after createTemplate. Sorting comes before the
// reload so that the rows are built in their final order.
void FormatWindow::installTemplate(const TemplatePtr& item, ItemList* list, bool add) {
    const Selection before = outlineSelection();
    if (add) list->addTemplate(item);
    list->sortTemplate(item);
    reloadOutline(before);
    // The reload has just restored the earlier selection, which gives way to the installed item.
    outline_->clearSelection();
    selectTemplate(item, list);
}

// Removes the item from its list and from the search results. The registered step puts it back and
// in turn registers the next removal, so undo and redo can alternate. The steps hold the list by
// bare pointer, so the list must live as long as they do.
void FormatWindow::removeTemplate(const TemplatePtr& item, ItemList* list) {
    UndoManager& undo = document_.undoManager();
    undo.registerUndo(&document_, [this, item, list] {
        installTemplate(item, list, true);
        document_.undoManager().registerUndo(&document_, [this, item, list] { removeTemplate(item, list); });
        document_.undoManager().setActionName(tr("Delete Template").toStdString());
    });
    Selection keep = outlineSelection();
    // A selection on the item itself cannot be restored after the removal; any other one is kept.
    if (keep.first == item) keep = {};
    list->deleteTemplate(item);
    if (ItemList* results = searchResults()) results->deleteTemplate(item);
    undo.setActionName(tr("Delete Template").toStdString());
    if (document_.currentTemplate() == item) {
        // With no current template, the following updateDisplay has nowhere to save to, so the
        // removed item is not written again.
        document_.setCurrentTemplate(nullptr);
        clearEditors();
    }
    reloadOutline(keep);
    updateDisplay();
    validateCommands();
}

// Asks for a name, creates an item of the type the tag stands for and makes it one undo step. A
// script editor hands the command to its workspace instead. Cancelling the prompt changes nothing,
// and a failed creation shows the list's error text.
void FormatWindow::newTemplate(int tag) {
    if (!validateCommandTag(tag, commandState()).enabled) return;
    if (document_.isScriptEditor()) {
        if (workspaceCommands_.newScript) workspaceCommands_.newScript();
        return;
    }
    // The tags follow the order of the types, starting at NewRecordTag: that tag itself gives type
    // 0, the tag two above it gives type 2.
    const std::int32_t type = tag - NewRecordTag;
    ItemList* list = document_.listForType(type);
    if (!list || !prompts_.askName) return;
    const bool plugin = document_.fileType() == FormatDocument::pluginType;
    const std::optional<QString> name = prompts_.askName(qs(ItemList::promptForType(type, plugin)));
    if (!name) return;
    std::string error;
    const TemplatePtr item = list->createTemplate(std::nullopt, name->toStdString(), &error);
    if (!item) {
        AppAlerts::simpleOKAlert(tr("The template could not be created").toStdString(), error, this,
                                 AlertButtons::Critical);
        return;
    }
    UndoManager& undo = document_.undoManager();
    // The group also takes in the replacement made by adoptAsMainScript, so a single undo reverts
    // the new script together with the choice of main script.
    undo.beginUndoGrouping();
    undo.registerUndo(&document_, [this, item, list] { removeTemplate(item, list); });
    installTemplate(item, list, false);
    if (plugin && type == SubroutinesType) adoptAsMainScript(item);
    // Set last, because adoptAsMainScript goes through replaceObject, which sets a name of its
    // own.
    undo.setActionName(tr("New Template").toStdString());
    undo.endUndoGrouping();
}

// An extension whose manifest names no main script could not run at all;
// its first script is the one Kinlore II runs, so a new extension runs as
// made. Later scripts leave the choice alone.
void FormatWindow::adoptAsMainScript(const TemplatePtr& script) {
    ItemList* properties = document_.listForType(PropertyListType);
    const TemplatePtr choices = properties ? properties->objectNamed("main choices") : nullptr;
    if (!choices) return;
    const Dictionary* main = choices->templateObject().dictionary();
    // A choice that is already there is kept; a missing or empty dictionary counts as no choice.
    if (main && !main->empty()) return;
    const TemplatePtr current = document_.currentTemplate();
    replaceObject(Value(Dictionary{{"", Value(script->name())}}), choices);
    if (current == script && !document_.currentTemplate()) selectTemplate(script, listOf(script));
}

void FormatWindow::alertNameChange(const std::string& information) {
    AppAlerts::simpleOKAlert("The template name could not be changed", information, this, AlertButtons::Critical);
}

// Scripts of a workspace are renamed directly, with no check and no undo step registered here.
// Other items need a valid name that is unique in their list, and the change then goes through
// renameTemplate as one undo group. An unchanged name returns at once.
void FormatWindow::changeTemplateName(const std::string& name, const TemplatePtr& item) {
    if (!item || item->name() == name) return;
    if (auto* workspace = dynamic_cast<ScriptEditingDocument*>(&document_)) {
        // Any name: a script is named after the file it was saved to.
        const QModelIndex before = model_->indexOfItem(item, &workspace->scripts());
        const Selection keep = outlineSelection();
        workspace->renameScript(item, name);
        reloadOutline(keep);
        // If the new name moved the row, or another item was selected, the script is selected
        // anew; otherwise repainting the rows is enough.
        if (model_->indexOfItem(item, &workspace->scripts()).row() != before.row() || keep.first != item) {
            outline_->clearSelection();
            selectTemplate(item, &workspace->scripts());
        } else {
            outline_->viewport()->update();
        }
        return;
    }
    std::string error;
    const std::optional<std::string> valid = item->validName(name, &error);
    if (!valid) {
        alertNameChange(error);
        return;
    }
    ItemList* list = listOf(item);
    if (!list) return;
    // The validated form may differ from what was typed, so that form is what gets checked. If it
    // equals the item's present name the check is skipped, as the item would clash with itself.
    if (*valid != item->name() && !list->uniqueName(*valid)) {
        alertNameChange("Names must be unique and the new name already exists.");
        return;
    }
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    renameTemplate(item, *valid, tr("Template Name Change").toStdString());
    undo.endUndoGrouping();
}

// Is its own inverse: renaming A to B registers a rename back to A, and running that registers one
// to B again. Undo and redo thus repeat the sorting and reselecting as well.
void FormatWindow::renameTemplate(const TemplatePtr& item, const std::string& name, const std::string& actionName) {
    ItemList* list = listOf(item);
    if (!list) return;
    const std::string old = item->name();
    document_.undoManager().registerUndo(&document_,
                                         [this, item, old, actionName] { renameTemplate(item, old, actionName); });
    // Looked up before the name changes, to tell afterwards whether sorting moved the row.
    const QModelIndex before = model_->indexOfItem(item, list);
    const Selection keep = outlineSelection();
    const bool wasSelected = keep.first == item;
    item->setName(name);
    document_.undoManager().setActionName(actionName);
    list->sortTemplate(item);
    reloadOutline(keep);
    const QModelIndex after = model_->indexOfItem(item, list);
    if (after.row() != before.row() || !wasSelected) {
        outline_->clearSelection();
        selectTemplate(item, list);
    } else {
        // The row is where it was and still selected, so only the editors need refreshing.
        updateDisplay();
    }
    if (document_.currentTemplate() == item) document_.setCurrentTemplate(item);
}

// Acts on the current template. In a script editor it closes the script instead, and an item that
// cannot be deleted only gives a beep.
void FormatWindow::deleteTemplate() {
    if (document_.isScriptEditor()) {
        if (workspaceCommands_.closeScript) workspaceCommands_.closeScript();
        return;
    }
    const TemplatePtr current = document_.currentTemplate();
    if (!current || !current->canDelete()) {
        QApplication::beep();
        return;
    }
    // The search results are passed over here, so an item shown from a result is deleted from the
    // list it really belongs to.
    ItemList* list = listOf(current);
    if (!list) return;
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    removeTemplate(current, list);
    undo.endUndoGrouping();
}

// Sets the whole content of an item and registers the same call with the old content, which serves
// undo and redo alike.
void FormatWindow::replaceObject(const Value& content, const TemplatePtr& item) {
    UndoManager& undo = document_.undoManager();
    const Value old = item->templateObject();
    undo.registerUndo(&document_, [this, old, item] { replaceObject(old, item); });
    item->setTemplateObject(content);
    undo.setActionName(tr("Replace Template").toStdString());
    document_.updateChangeCount(true);
    emit documentChanged();
    if (document_.currentTemplate() == item) {
        // What the editor held is the old content: it must not be taken
        // back into the item over the new one.
        document_.setTemplateChanged(false);
        // Cleared so that updateDisplay loads the item afresh. Were it still current,
        // updateDisplay would first store the empty text view's selection over the range the item
        // remembers.
        document_.setCurrentTemplate(nullptr);
        clearEditors();
    }
    reloadOutline(outlineSelection());
    updateDisplay();
    validateCommands();
}

// Indents the shown text as one undo step that restores the whole earlier text through
// resetString, not through the text view's own history.
void FormatWindow::indentTemplateCommands(bool option) {
    const TemplatePtr current = document_.currentTemplate();
    if (!current || !validateCommandTag(IndentTag, commandState()).enabled) return;
    // Typed text must be in the item first, or the text kept for undo would lack it.
    saveCurrentTemplate();
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    const std::string before = current->text();
    undo.registerUndo(&document_, [this, current, before] { resetString(current, before); });
    loading_ = true;
    textView_->indentCommands(QString("  "), templateIndentKeywords(option));
    loading_ = false;
    dropEditorUndo();
    // The text was changed with loading_ up, so the flag is raised by hand; without it the save on
    // the next line would do nothing.
    document_.setTemplateChanged(true);
    saveCurrentTemplate();
    undo.setActionName(tr("Indent Template Commands").toStdString());
    undo.endUndoGrouping();
}

// Swaps the item's text with the given one and registers the reverse swap. Saving first makes sure
// that the text kept for the reverse includes the latest typing.
void FormatWindow::resetString(const TemplatePtr& item, const std::string& text) {
    saveCurrentTemplate();
    const std::string present = item->text();
    document_.undoManager().registerUndo(&document_, [this, item, present] { resetString(item, present); });
    item->setTemplateObject(Value(text));
    document_.undoManager().setActionName(tr("Indent Template Commands").toStdString());
    if (document_.currentTemplate() == item) {
        loading_ = true;
        textView_->setString(qs(text));
        loading_ = false;
        dropEditorUndo();
    } else if (ItemList* list = listOf(item)) {
        // The item is not the one shown, so it is selected in the outline to bring the change into
        // view.
        selectTemplate(item, list);
    }
}

}  // namespace kl
