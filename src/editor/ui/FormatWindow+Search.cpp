// The format window's Search Templates: the results list of the outline,
// and the found text selected when a result is shown.
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "app/ui/AppAlerts.h"
#include "editor/ui/FormatOutlineModel.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/WXColoredTextView.h"

namespace kl {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The prompt starts from the last search text and case setting; cancelling leaves the previous
// results.
void FormatWindow::searchTemplates() {
    if (!prompts_.askSearch) return;
    const auto answer = prompts_.askSearch(qs(document_.searchText()), document_.searchCaseSensitive());
    if (answer) runSearch(answer->first, answer->second);
}

// Searches the lists that suit the kind of document and selects the first hit. The text and case
// setting are stored in the document, where findSearchText reads them when a result is shown.
void FormatWindow::runSearch(const QString& text, bool caseSensitive) {
    document_.setSearchText(text.toStdString());
    document_.setSearchCaseSensitive(caseSensitive);
    ItemList* results = searchResults();
    if (!results) return;
    // Makes text typed but not yet saved part of the search.
    saveCurrentTemplate();
    Selection keep = outlineSelection();
    // A row among the old results is about to disappear, so it is not kept as the selection.
    if (keep.second == results) keep = {};
    results->clear();
    const bool plugin = document_.fileType() == FormatDocument::pluginType;
    std::vector<std::string> names;
    if (document_.isScriptEditor())
        names = {"Scripts"};
    else if (plugin)
        names = {"Text Files", "Scripts", "Documentation"};
    else
        names = {"Record Editing", "Tag Editing", "Subroutines", "Documentation"};
    for (const std::string& name : names)
        if (const ItemList* list = document_.listForName(name))
            list->searchFor(document_.searchText(), caseSensitive, *results);
    const QModelIndex resultsRow = model_->indexOfList(results);
    if (results->count() == 0) {
        // Collapsed before the reload, because reloadOutline opens again each list it finds
        // expanded.
        outline_->collapse(resultsRow);
        reloadOutline(keep);
        const QString information = tr("The text '%1' was not found in any %2.")
                                        .arg(text, document_.isScriptEditor() ? tr("script") : tr("template"));
        AppAlerts::simpleOKAlert(tr("No results found").toStdString(), information.toStdString(), this,
                                 AlertButtons::Informational);
        return;
    }
    reloadOutline(keep);
    // The index is looked up anew, as the one taken above dates from before the reload.
    outline_->expand(model_->indexOfList(results));
    outline_->clearSelection();
    selectTemplate(results->objectAtIndex(0), results);
}

// Searches from the start of the text and stores the first match as the item's range;
// selectPriorRange then selects it. In "abc foo" a search for "foo" stores start 4 and length 3.
// Without a match the range stored earlier is used.
void FormatWindow::findSearchText() {
    const TemplatePtr current = document_.currentTemplate();
    if (!current) return;
    QTextCursor cursor = textView_->textCursor();
    cursor.setPosition(0);
    textView_->setTextCursor(cursor);
    const QTextDocument::FindFlags flags =
        document_.searchCaseSensitive() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    const QTextCursor found = textView_->document()->find(qs(document_.searchText()), 0, flags);
    if (!found.isNull()) {
        current->setSelectedRange({static_cast<std::size_t>(found.selectionStart()),
                                   static_cast<std::size_t>(found.selectionEnd() - found.selectionStart())});
    }
    QTimer::singleShot(0, this, [this] { selectPriorRange(); });
}

// Selects the range stored in the current item, for text items only. It runs from a timer, so it
// asks for the current template again and copes with there being none.
void FormatWindow::selectPriorRange() {
    const TemplatePtr current = document_.currentTemplate();
    if (!current || current->type() > WorkspaceScriptType) return;
    const TextRange range = current->selectedRange();
    const int size = textView_->document()->characterCount() - 1;
    QTextCursor cursor = textView_->textCursor();
    cursor.setPosition(std::min(static_cast<int>(range.location), size));
    // Both ends are cut to the text: a range at 10 with length 5 in a text of 12 characters
    // selects from 10 to 12.
    cursor.setPosition(std::min(static_cast<int>(range.location + range.length), size), QTextCursor::KeepAnchor);
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
}

}  // namespace kl
