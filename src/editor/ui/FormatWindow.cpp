/*
 * Builds the window's widgets, wires them to the document and keeps the tagged actions in
 * commands_ in step with its state. Menu and toolbar actions carry a tag as their data;
 * validateCommands takes one snapshot from commandState and asks validateCommandTag about each
 * tag. Changes reach the document through the text view's signals and the undo manager's observer,
 * while loading_ silences the text and selection handlers. The editors must be built before the
 * menus and toolbar, because validation can ask for the table in front.
 */
#include "editor/ui/FormatWindow.h"

// The format window's construction, its menus and toolbar, and the keys it
// takes from its views. The outline, the item editors, the property tables,
// the item commands, search, languages and file transfer are in the
// FormatWindow+*.cpp files beside this one.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/AppAlerts.h"
#include "app/ui/EditMenu.h"
#include "app/ui/FilePanel.h"
#include "editor/FormatToolbar.h"
#include "editor/ui/FormatOutlineModel.h"
#include "editor/ui/LineFinder.h"
#include "editor/ui/PropertyTableView.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/UserDefaults.h"
#include "index/ui/ToolbarCustomizeDialog.h"

namespace kl {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The outline model receives this window before any of its views exist, so the model's constructor
// must not use them.
FormatWindow::FormatWindow(FormatDocument& document, QWidget* parent)
    : QMainWindow(parent), document_(document), model_(new OutlineModel(*this, document)) {
    setObjectName("GEDCOMEditorWindow");
    // The model is given to the window here, so that Qt deletes the two together.
    model_->setParent(this);
    auto* splitter = new QSplitter(this);
    outline_ = new QTreeView(splitter);
    outline_->setModel(model_);
    outline_->setHeaderHidden(true);
    outline_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    outline_->installEventFilter(this);
    editors_ = new QStackedWidget(splitter);
    textView_ = new WXColoredTextView(editors_);
    textView_->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textView_->setTrackIndents(true);
    textView_->setTabReplacement(QString("    "));
    textView_->installEventFilter(this);
    imageView_ = new QLabel(editors_);
    imageView_->setAlignment(Qt::AlignCenter);
    editors_->addWidget(textView_);
    buildTables();
    editors_->addWidget(imageView_);
    splitter->addWidget(outline_);
    splitter->addWidget(editors_);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({240, 720});
    setCentralWidget(splitter);
    resize(980, 640);
    textView_->setReadOnly(true);

    // setModel gives the view a new selection model, so this connection has to come after it, and
    // another setModel would lose it.
    connect(outline_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!loading_) updateDisplay();
    });
    // Runs on each change of the text. The item is marked as changed every time, but the
    // document's change count is raised only while it still counts as unedited, so further typing
    // does not announce it again.
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] {
        const TemplatePtr current = document_.currentTemplate();
        if (loading_ || !current) return;
        // The first edit after a save clears the script's saved mark and repaints the outline.
        // Later edits find the mark cleared and skip the repaint.
        if (document_.isScriptEditor() && current->scriptSaved()) {
            current->setScriptSaved(false);
            outline_->viewport()->update();
        }
        document_.setTemplateChanged(true);
        if (!document_.isDocumentEdited()) {
            document_.updateChangeCount(true);
            emit documentChanged();
        }
    });
    // Each step of the view's own history is one step of the document's,
    // aimed at the view so that showing another item drops it.
    connect(textView_->document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (!loading_) registerTextUndo(false);
    });
    document_.undoManager().setChangeObserver([this](UndoManager::Change change) {
        // The argument is false in one case only: an undo that leaves nothing more to undo. After
        // two steps, the first undo passes true and the second false; a redo passes true.
        document_.updateChangeCount(change != UndoManager::Change::Undone || document_.undoManager().canUndo());
        emit documentChanged();
        validateCommands();
    });
    buildMenus();
    buildToolbar();
    // The prompts set from here on are the dialog versions. setPrompts replaces the whole set, so
    // a caller that supplies its own must fill in each one it needs.
    prompts_.askName = [this](const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, windowTitle(), prompt, QLineEdit::Normal, {}, &ok);
        return ok ? std::optional<QString>(name) : std::nullopt;
    };
    prompts_.askSearch = [this](const QString& text, bool caseSensitive) -> std::optional<std::pair<QString, bool>> {
        QDialog sheet(this);
        sheet.setWindowTitle(tr("Search"));
        auto* field = new QLineEdit(text, &sheet);
        // Selecting the last search text lets typing replace it at once.
        field->selectAll();
        auto* exact = new QCheckBox(tr("Case sensitive"), &sheet);
        exact->setChecked(caseSensitive);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
        connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(new QLabel(tr("Search for:"), &sheet));
        layout->addWidget(field);
        layout->addWidget(exact);
        layout->addWidget(buttons);
        if (sheet.exec() != QDialog::Accepted) return std::nullopt;
        return std::make_pair(field->text(), exact->isChecked());
    };
    prompts_.savePath = [this](const QString& title) -> std::optional<std::filesystem::path> {
        const QString file = FilePanel::getSaveFileName(this, title, {}, tr("Text (*.txt)"));
        // The panel answers a cancel with an empty name, which becomes nullopt as Prompts
        // promises.
        if (file.isEmpty()) return std::nullopt;
        return std::filesystem::path(file.toStdString());
    };
    prompts_.importPath = [this]() -> std::optional<std::filesystem::path> {
        const QString file = FilePanel::getOpenFileName(this, tr("Import Languages"), {}, tr("Tables (*.txt *.tsv *.text)"));
        if (file.isEmpty()) return std::nullopt;
        return std::filesystem::path(file.toStdString());
    };
    prompts_.importStyle = [this](const QString& description, ImportStyle last) -> std::optional<ImportStyle> {
        // The position of the chosen text is cast straight to ImportStyle, and the last style is
        // cast back to preselect a row. The order of these strings must therefore match the values
        // of the enumeration.
        const QStringList styles{tr("Replace all strings"), tr("Merge: imported strings replace existing ones"),
                                 tr("Add only strings a language lacks")};
        bool ok = false;
        const QString chosen = QInputDialog::getItem(this, tr("Import Languages"), description, styles,
                                                     static_cast<int>(last), false, &ok);
        if (!ok) return std::nullopt;
        return static_cast<ImportStyle>(styles.indexOf(chosen));
    };
    prompts_.importFiles = [this](const QString& title) {
        std::vector<std::filesystem::path> files;
        // A cancelled panel gives no names, so the empty vector needs no test of its own.
        for (const QString& file : FilePanel::getOpenFileNames(this, title)) files.emplace_back(file.toStdString());
        return files;
    };
    prompts_.exportPath = [this](const QString& name, const QString& folder) -> std::optional<std::filesystem::path> {
        // With folder "/a" and name "b.txt" the panel starts at "/a/b.txt"; without a folder it
        // gets "b.txt" alone.
        const QString start = folder.isEmpty() ? name : folder + "/" + name;
        const QString file = FilePanel::getSaveFileName(this, tr("Export Other File"), start);
        if (file.isEmpty()) return std::nullopt;
        return std::filesystem::path(file.toStdString());
    };
    prompts_.wantsReport = [](const QString& message, const QString& information) {
        return AppAlerts::runCriticalAlert(message.toStdString(), information.toStdString(), "OK", "Report") == 1001;
    };
    appearanceChange_ = NotificationCenter::defaultCenter().addObserver("KXLightDarkModeChange", nullptr,
                                                                        [this](const Notification&) { reloadDisplay(); });
    validateCommands();
}

FormatWindow::~FormatWindow() {
    // The observer captures this window, and the document with its undo manager lives on. It is
    // cleared first so that dropping the editor's steps cannot call back into a window being
    // destroyed.
    document_.undoManager().setChangeObserver(nullptr);
    dropEditorUndo();
}

// ---- menus and toolbar -----------------------------------------------------

void FormatWindow::buildMenus() {
    QMenu* edit = EditMenu::addEditMenu(*this, document_.undoManager());
    // Gives an action its tag, shortcut and handler and enters it in commands_. Actions added
    // another way, such as Customize Toolbar, are not in that list and validateCommands leaves
    // them alone.
    auto command = [this](QMenu* menu, const QString& title, int tag, std::function<void()> run,
                          QKeySequence key = {}) {
        QAction* action = menu->addAction(title);
        action->setData(tag);
        if (!key.isEmpty()) action->setShortcut(key);
        connect(action, &QAction::triggered, this, [run] { run(); });
        commands_.push_back(action);
        return action;
    };
    command(edit, tr("Delete Template"), DeleteTemplateTag, [this] { deleteTemplate(); });
    command(edit, tr("Indent Template Commands"), IndentTag, [this] {
        // The modifier is read when the command runs, from the keyboard's state at that moment and
        // not from the last event handled.
        indentTemplateCommands(QApplication::queryKeyboardModifiers() & Qt::AltModifier);
    });
    edit->addSeparator();
    command(edit, tr("Search Templates..."), SearchTag, [this] { searchTemplates(); },
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    LineFinder::sharedInstance().addMenuItem(*edit);
    QMenu* templates = menuBar()->addMenu(tr("&Templates"));
    command(templates, tr("New Record Editing..."), NewRecordTag, [this] { newTemplate(NewRecordTag); });
    command(templates, tr("New Tag Editing..."), NewTagTag, [this] { newTemplate(NewTagTag); });
    command(templates, tr("New Subroutine/Script..."), NewSubroutineTag, [this] { newTemplate(NewSubroutineTag); });
    command(templates, tr("New Documentation File..."), NewDocumentationTag,
            [this] { newTemplate(NewDocumentationTag); });
    templates->addSeparator();
    command(templates, tr("Add Property"), AddPropertyTag, [this] { addDeleteProperty(AddPropertyTag); });
    command(templates, tr("Delete Property"), DeletePropertyTag, [this] { addDeleteProperty(DeletePropertyTag); });
    templates->addSeparator();
    command(templates, tr("Import Images..."), ImportTag, [this] { importImage(); });
    command(templates, tr("Export Other File..."), ExportOtherFileTag, [this] { exportFile(); });
    command(templates, tr("Preview in Browser"), PreviewTag, [this] { emit previewRequested(PreviewTag); });
    command(templates, tr("Preview with Alternate Style"), PreviewOtherTag,
            [this] { emit previewRequested(PreviewOtherTag); });
    QMenu* languages = menuBar()->addMenu(tr("&Languages"));
    command(languages, tr("New Language..."), NewLanguageTag, [this] { newLanguage(); });
    command(languages, tr("Synchronize Strings"), SynchronizeLanguagesTag, [this] { synchronizeStrings(); });
    command(languages, tr("Export Languages..."), ExportLanguagesTag, [this] { exportLanguages(); });
    command(languages, tr("Import Languages..."), ImportLanguagesTag, [this] { importLanguages(); });
    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* customize = view->addAction(tr("Customize Toolbar..."));
    connect(customize, &QAction::triggered, this, [this] { runCustomizationPalette(); });
    // Validating as a menu opens catches changes that announced nothing, such as another selected
    // table row. The View menu is left out because it has no tagged action.
    for (QMenu* menu : {edit, templates, languages}) connect(menu, &QMenu::aboutToShow, this, [this] { validateCommands(); });
}

// Makes the toolbar itself, once; its items come from rebuildToolbar, which can run again at any
// time afterwards.
void FormatWindow::buildToolbar() {
    toolbar_ = addToolBar(tr("Toolbar"));
    toolbar_->setObjectName(FormatToolbar::kIdentifier);
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(tr("Customize Toolbar..."), this, [this] { runCustomizationPalette(); });
        menu.exec(toolbar_->mapToGlobal(at));
    });
    rebuildToolbar();
}

// Removes the items made by an earlier call and makes them again from the stored order. Pointers
// to the old actions are invalid afterwards, so callers should look them up again through
// toolbarItem or commandAction.
void FormatWindow::rebuildToolbar() {
    // actions() returns a copy of the list, so removing from the toolbar inside the loop does not
    // disturb it.
    for (QAction* action : toolbar_->actions()) {
        if (!action->property("toolbarItem").isValid()) continue;
        // commands_ holds plain pointers, so the action must leave it before the delete, or the
        // next validateCommands would use a dead one.
        commands_.erase(std::remove(commands_.begin(), commands_.end(), action), commands_.end());
        toolbar_->removeAction(action);
        delete action;
    }
    toolbarItems_.clear();
    for (const std::string& id : FormatToolbar::items().itemIdentifiers(UserDefaults::standard())) {
        QAction* action = nullptr;
        const ToolbarItemSpec spec = FormatToolbar::itemForItemIdentifier(id);
        // A tag of 0 means that the identifier has no command. The separator, the spaces and
        // Customize are told apart by identifier instead.
        const ToolbarItemSpec* item = spec.tag != 0 ? &spec : nullptr;
        if (id == IndexToolbar::kSeparator) {
            action = toolbar_->addSeparator();
        } else if (id == IndexToolbar::kSpace || id == IndexToolbar::kFlexibleSpace) {
            // addWidget hands the space to the toolbar wrapped in an action, so it can be marked
            // and removed like the other items.
            auto* space = new QWidget;
            space->setMinimumWidth(8);
            space->setSizePolicy(id == IndexToolbar::kFlexibleSpace ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                                 QSizePolicy::Preferred);
            action = toolbar_->addWidget(space);
        } else if (id == IndexToolbar::kCustomize) {
            action = toolbar_->addAction(tr("Customize"));
            connect(action, &QAction::triggered, this, [this] { runCustomizationPalette(); });
        } else if (item) {
            action = toolbar_->addAction(tr(item->label.c_str()));
            action->setData(item->tag);
            action->setToolTip(tr(item->toolTip.c_str()));
            // The tag is copied because spec ends with this pass of the loop, while the handler
            // lives as long as the action.
            const int tag = item->tag;
            connect(action, &QAction::triggered, this, [this, tag] { runToolbarCommand(tag); });
            commands_.push_back(action);
        } else {
            // An unknown identifier in the stored order is dropped, and toolbarItems_ does not
            // list it either.
            continue;
        }
        action->setObjectName(QString::fromStdString(id));
        // This mark makes the action replaceable by the next rebuild, and validateCommands and
        // commandAction use it to tell toolbar items from menu items.
        action->setProperty("toolbarItem", true);
        toolbarItems_.push_back(id);
    }
    validateCommands();
}

// Any tag not named here goes to newTemplate, so another kind of toolbar command needs its own
// branch.
void FormatWindow::runToolbarCommand(int tag) {
    if (tag == SaveAndRunTag)
        emit saveAndRunRequested();
    else if (tag == SearchTag)
        searchTemplates();
    else if (tag == AddPropertyTag || tag == DeletePropertyTag)
        addDeleteProperty(tag);
    else
        newTemplate(tag);
}

// Looks only at actions carrying the mark. Identifiers can repeat, as with separators, and then
// the first one is returned.
QAction* FormatWindow::toolbarItem(const std::string& identifier) const {
    for (QAction* action : toolbar_->actions())
        if (action->property("toolbarItem").isValid() && action->objectName().toStdString() == identifier)
            return action;
    return nullptr;
}

// Returns while the dialog is still open. The dialog deletes itself on closing, so the caller must
// not keep the pointer beyond that.
ToolbarCustomizeDialog* FormatWindow::runCustomizationPalette() {
    auto* dialog = new ToolbarCustomizeDialog(toolbarItems_, this, FormatToolbar::items());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [dialog] {
        FormatToolbar::items().saveItemIdentifiers(UserDefaults::standard(), dialog->itemIdentifiers());
        // Every document window shows the same toolbar.
        std::vector<QPointer<FormatWindow>> windows;
        // The windows are collected first and held by QPointer, so one that goes away while others
        // are rebuilt is skipped.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<FormatWindow*>(widget)) windows.emplace_back(window);
        for (const auto& window : windows)
            if (window) window->rebuildToolbar();
    });
    dialog->open();
    return dialog;
}

// Gathers what validation needs into a plain value. With no current item, the fields about it keep
// their defaults.
EditorCommandState FormatWindow::commandState() const {
    EditorCommandState state;
    state.workspace = document_.isScriptEditor();
    state.plugin = document_.fileType() == FormatDocument::pluginType;
    state.hasFile = document_.fileURL().has_value();
    if (const auto current = document_.currentTemplate()) {
        state.currentType = current->type();
        state.currentHasScriptPath = !current->scriptPath().empty();
        state.currentCanDelete = current->canDelete();
        state.currentCanPreview = current->canPreview();
        state.currentKind = current->templateExtension();
        state.currentIsOtherFiles = current->name() == "other files";
        state.tableRowSelected = shownTable() && shownTable()->selectedRow().has_value();
    }
    return state;
}

// Two passes: a menu action wins over a toolbar item with the same tag, which is returned only
// when no menu has one.
QAction* FormatWindow::commandAction(int tag) const {
    for (QAction* action : commands_)
        if (action->data().toInt() == tag && !action->property("toolbarItem").toBool()) return action;
    for (QAction* action : commands_)
        if (action->data().toInt() == tag) return action;
    return nullptr;
}

// The action must carry its tag already, because it is validated at once and without data would
// count as tag 0.
void FormatWindow::addCommand(QAction* action) {
    commands_.push_back(action);
    validateCommands();
}

// One snapshot serves all actions, so a menu item and a toolbar item with the same tag are enabled
// alike.
void FormatWindow::validateCommands() {
    const EditorCommandState state = commandState();
    for (QAction* action : commands_) {
        const CommandValidation answer = validateCommandTag(action->data().toInt(), state);
        action->setEnabled(answer.enabled);
        // Toolbar items keep their labels.
        if (answer.title && !action->property("toolbarItem").toBool()) action->setText(qs(*answer.title));
    }
}

// Returning true stops the event before the watched view sees it; everything else goes on to
// QMainWindow.
bool FormatWindow::eventFilter(QObject* watched, QEvent* event) {
    // Undo and redo keys are the Edit menu's, so that they run the
    // document's history rather than the view's alone.
    if (watched == textView_ && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Left unaccepted, the override lets Qt treat the key as a shortcut. The text view
            // would accept it and then handle the key itself.
            event->ignore();
            return true;
        }
    }
    if (watched == outline_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto item = selectedTemplate();
        // F2 would open the outline's name editor. For an item that cannot be deleted the key is
        // used up with a beep, so no editing starts.
        if (key->key() == Qt::Key_F2 && item && !item->canDelete()) {
            QApplication::beep();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kl
