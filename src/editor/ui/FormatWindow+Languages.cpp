// The format window's Languages menu: new languages, synchronising their
// strings with the keys the templates use, export and import of the table.
#include <fstream>
#include <unordered_set>
#include <variant>

#include "app/ui/AppAlerts.h"
#include "editor/EditorResources.h"
#include "editor/ui/FormatWindow.h"
#include "foundation/PropertyList.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UndoManager.h"

namespace kl {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void FormatWindow::criticalSheet(const std::string& message, const std::string& information) {
    AppAlerts::simpleOKAlert(message, information, this, AlertButtons::Critical);
}

// Returns copies in the order of languagesOf. An item without a dictionary still gets an entry, an
// empty one, so that positions match; synchronizeStrings relies on this.
std::vector<Language> FormatWindow::languages() const {
    std::vector<Language> result;
    if (const ItemList* properties = document_.listForName("Properties"))
        for (const TemplatePtr& item : languagesOf(*properties))
            result.push_back({item->name(), item->templateObject().dictionary() ? *item->templateObject().dictionary()
                                                                                 : Dictionary{}});
    return result;
}

// Replaces the strings of a language and registers the reverse under the same action name. Old
// content that was not a dictionary comes back from undo as an empty one.
void FormatWindow::changeLanguage(const TemplatePtr& item, const Dictionary& strings, const std::string& actionName) {
    const Value old = item->templateObject();
    document_.undoManager().registerUndo(&document_, [this, item, old, actionName] {
        changeLanguage(item, old.dictionary() ? *old.dictionary() : Dictionary{}, actionName);
    });
    item->setTemplateObject(Value(strings));
    document_.undoManager().setActionName(actionName);
    document_.updateChangeCount(true);
    emit documentChanged();
    // A shown table would still hold the old strings, and a later save could write them back, so
    // it is filled again with loading_ up.
    if (document_.currentTemplate() == item && shownTable()) {
        loading_ = true;
        showTable(*item);
        loading_ = false;
        dropEditorUndo();
    }
}

// Looks for an exact match of the name and, if asked, creates the language when there is none.
// Null means that there is no Properties list, that creation was not wanted or that it failed, so
// callers must check.
FormatWindow::TemplatePtr FormatWindow::getLanguage(const std::string& name, bool create, const std::string& actionName) {
    ItemList* properties = document_.listForName("Properties");
    if (!properties) return nullptr;
    for (const TemplatePtr& item : languagesOf(*properties))
        if (item->name() == name) return item;
    if (!create) return nullptr;
    return makeLanguage(name, actionName);
}

// A new language starts as a copy of the English strings, or empty if there are none, so it has
// the same keys to translate. It registers its own removal for undo; both paths that create a
// language open the undo group around it.
FormatWindow::TemplatePtr FormatWindow::makeLanguage(const std::string& name, const std::string& actionName) {
    ItemList* properties = document_.listForName("Properties");
    if (!properties) return nullptr;
    Dictionary strings;
    if (const TemplatePtr english = properties->objectNamed("English"))
        if (const Dictionary* d = english->templateObject().dictionary()) strings = *d;
    // Set after the copy, as the value taken from English has to be replaced: for a language named
    // French the entry becomes French.
    strings.set("<LANG>", Value(name));
    const TemplatePtr item = properties->createTemplate(Value(strings), name);
    if (!item) return nullptr;
    document_.undoManager().registerUndo(&document_, [this, item, properties] { removeTemplate(item, properties); });
    installTemplate(item, properties, false);
    document_.undoManager().setActionName(actionName);
    return item;
}

void FormatWindow::newLanguage() {
    if (!validateCommandTag(NewLanguageTag, commandState()).enabled || !prompts_.askName) return;
    const std::optional<QString> name = prompts_.askName(qs(ItemList::promptForType(PropertyListType, false)));
    if (!name) return;
    // The check returns the reason when it refuses a name, and an empty result when the name may
    // be used.
    if (const auto unsafe = Template::unsafeName(name->toStdString())) {
        criticalSheet("The template could not be created", *unsafe);
        return;
    }
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    makeLanguage(name->toStdString(), "New Language");
    undo.endUndoGrouping();
}

// Collects the keys used by the templates, compares them with every language and stores the
// languages that changed, all in one undo group. The report is offered only afterwards, so
// declining it or cancelling the save dialog leaves the changes in place.
void FormatWindow::synchronizeStrings() {
    if (!validateCommandTag(SynchronizeLanguagesTag, commandState()).enabled) return;
    // Text typed into the shown template counts too.
    saveCurrentTemplate();
    const CollectedKeys collected =
        collectFormatKeys(document_.listForName("Record Editing"), document_.listForName("Tag Editing"),
                          document_.listForName("Subroutines"), document_.listForName("Properties"));
    // If the tag list is missing or is not an array, the set stays empty and the work goes on
    // without it.
    std::unordered_set<std::string> tags;
    if (const auto file = ResourceFolder::pathForResource("GEDCOMTags", "plist"))
        if (const auto list = PropertyList::readFile(*file))
            if (const Array* names = list->array())
                for (const Value& name : *names) tags.insert(name.toString());
    const std::vector<Language> present = languages();
    const SynchronizeResult result = synchronizeLanguages(present, collected, tags);
    // Taken from the same list as the copies in present, so index i means the same language in
    // both and in the result.
    const std::vector<TemplatePtr> items = languagesOf(*document_.listForName("Properties"));
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    // An empty entry means that the language needs no change; skipping it avoids an undo step that
    // does nothing.
    for (std::size_t i = 0; i < items.size() && i < result.changed.size(); ++i)
        if (result.changed[i]) changeLanguage(items[i], *result.changed[i], "Language Strings Changed");
    undo.endUndoGrouping();
    if (result.report.empty() || !prompts_.wantsReport) return;
    if (!prompts_.wantsReport("Some keys were ignored due to their style, were not found, or were added to languages.",
                              "Use 'Report' to save a text report of all key issues."))
        return;
    const auto path = prompts_.savePath ? prompts_.savePath(tr("Save Report")) : std::nullopt;
    if (!path) return;
    std::ofstream out(*path, std::ios::binary);
    out << result.report;
    // Closing flushes what is still buffered, so the test that follows catches a failed opening, a
    // failed write and a full disk alike.
    out.close();
    if (!out)
        AppAlerts::criticalAlert("The synchronization report could not be exported to a text file.",
                                 "Error when writing to the disk.", nullptr);
}

// Pending edits are saved before the table is built, so strings just typed are exported too.
void FormatWindow::exportLanguages() {
    if (!validateCommandTag(ExportLanguagesTag, commandState()).enabled || !prompts_.savePath) return;
    saveCurrentTemplate();
    const auto path = prompts_.savePath(tr("Export Languages"));
    if (!path) return;
    // Binary mode writes the line ends exactly as the table has them, without translation by the
    // platform.
    std::ofstream out(*path, std::ios::binary);
    out << exportLanguageTable(languages());
    out.close();
    if (!out)
        AppAlerts::criticalAlert("The languages cannot be exported to a text file.", "Error when writing to the disk.",
                                 nullptr);
}

void FormatWindow::importLanguages() {
    if (!validateCommandTag(ImportLanguagesTag, commandState()).enabled || !prompts_.importPath) return;
    if (const auto path = prompts_.importPath()) importLanguagesFrom(*path);
}

// Everything that can refuse the file or cancel comes first: reading, parsing, checking the titles
// and asking for the style. Only then are pending edits saved and languages changed, so a refused
// file leaves the document as it was.
void FormatWindow::importLanguagesFrom(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readFileBytes(file);
    if (!bytes) {
        criticalSheet("The selected file could not be imported.", "The file could not be read.");
        return;
    }
    const auto read = readLanguageTable(*bytes);
    // The reader returns either the table or a message saying why it was refused.
    if (const std::string* refusal = std::get_if<std::string>(&read)) {
        criticalSheet(*refusal, {});
        return;
    }
    const LanguageTable& table = std::get<LanguageTable>(read);
    // A title names a language item, so a file of the package: one that
    // would lead outside the package is refused before anything changes.
    for (const auto& [column, title] : table.languageColumns) {
        if (const auto unsafe = Template::unsafeName(title)) {
            criticalSheet("The selected file could not be imported.", *unsafe);
            return;
        }
    }
    if (!prompts_.importStyle) return;
    const auto style = prompts_.importStyle(qs(describeLanguageTable(table)), importStyle_);
    if (!style) return;
    saveCurrentTemplate();
    // Remembered as the style to offer at the next import.
    importStyle_ = *style;
    for (const auto& [column, title] : table.languageColumns) {
        UndoManager& undo = document_.undoManager();
        // Each column opens a group of its own, which holds both the creation of a missing
        // language and its imported strings.
        undo.beginUndoGrouping();
        // A title without a language creates one, filled from English, and the column is then
        // applied over those strings.
        const TemplatePtr language = getLanguage(title, true, "Language Strings Import");
        if (language) {
            const Dictionary present =
                language->templateObject().dictionary() ? *language->templateObject().dictionary() : Dictionary{};
            // No result means that the column changes nothing, and then no undo step is registered
            // for the strings.
            if (const auto strings = importLanguageColumn(present, table, column, *style))
                changeLanguage(language, *strings, "Language Strings Import");
        }
        undo.endUndoGrouping();
    }
}

}  // namespace kl
