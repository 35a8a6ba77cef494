// The format window's property tables: one view per kind of table, the one
// in front, and the commands that act on its rows.
#include <QApplication>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QUrl>

#include <filesystem>

#include "app/ui/AppAlerts.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/PropertyTableView.h"
#include "foundation/InsidePath.h"

namespace kl {

// Makes one view for each kind of table and adds it to the editor stack. The views share the
// document's undo manager and report changes through the callback given here.
void FormatWindow::buildTables() {
    for (const PropertyTable::Kind kind : {PropertyTable::Kind::Properties, PropertyTable::Kind::Variables,
                                           PropertyTable::Kind::Colors, PropertyTable::Kind::Fonts}) {
        auto* table = new PropertyTableView(kind, document_.undoManager(), [this] {
            if (loading_) {
                // Noted for updateDisplay, which marks the template changed once the new item is
                // current.
                tableChangedWhileLoading_ = true;
                return;
            }
            document_.setTemplateChanged(true);
            // The change count rises only for the first edit of an unedited document; the template
            // is marked at every edit, so that it will be saved.
            if (!document_.isDocumentEdited()) {
                document_.updateChangeCount(true);
                emit documentChanged();
            }
        }, editors_);
        table->prompts().openOtherFile = [this](const std::string& name) { openOtherFile(name); };
        // Stored at the position given by the value of the kind, not by the order of creation.
        tables_[static_cast<int>(kind)] = table;
        editors_->addWidget(table);
    }
    for (PropertyTableView* table : tables_) {
        // Which row is selected affects the row commands, so they are checked again.
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { validateCommands(); });
    }
}

// Null when the text or the image view is in front, which callers use as the test for a table
// being shown.
PropertyTableView* FormatWindow::shownTable() const {
    return qobject_cast<PropertyTableView*>(editors_->currentWidget());
}

// The type of the item picks the view, and types without a case use the plain properties table.
// Callers raise loading_ around it, so that filling the table is not taken for an edit.
void FormatWindow::showTable(const Template& item) {
    PropertyTable::Kind kind = PropertyTable::Kind::Properties;
    switch (item.type()) {
    case EditingColorsType: kind = PropertyTable::Kind::Colors; break;
    case EditingFontsType: kind = PropertyTable::Kind::Fonts; break;
    case EditingPropertiesType: kind = PropertyTable::Kind::Variables; break;
    default: break;
    }
    PropertyTableView* table = tableView(kind);
    table->installDictionary(item.templateObject(), item.name(), item.isPlugin());
    editors_->setCurrentWidget(table);
}

void FormatWindow::openOtherFile(const std::string& name) {
    bool opened = false;
    if (document_.fileURL()) {
        // Only a file inside the extension is handed to the desktop.
        const auto file = InsidePath::resolve(*document_.fileURL(), name);
        // The conditions run in order: the path must resolve, the file must exist, and only then
        // is the desktop asked to open it. A failure of any of them, or a document without a file,
        // ends in the same alert.
        opened = file && std::filesystem::exists(*file) &&
                 QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file->string())));
    }
    if (!opened)
        AppAlerts::simpleOKAlert("The file manager was not able to open the clicked other file.",
                                 "Error opening othe file named '" + name + "'.", this, AlertButtons::Critical);
}

void FormatWindow::addDeleteProperty(int tag) {
    PropertyTableView* table = shownTable();
    if (!table || !validateCommandTag(tag, commandState()).enabled) {
        QApplication::beep();
        return;
    }
    // Any tag other than AddPropertyTag deletes.
    table->addDeleteRow(tag == AddPropertyTag);
    validateCommands();
}

}  // namespace kl
