// Trees > Tree Styles of the tree windows: saving, removing and applying
// the named chart styles.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/ChildDialog.h"
#include "app/ui/DocController.h"
#include "app/ui/PreferencesController.h"
#include "charts/TreeChartSettings.h"
#include "charts/TreeStyles.h"
#include "charts/ui/RelativesController.h"
#include "foundation/NotificationCenter.h"
#include "index/ui/IndexWindow.h"

namespace kl {

// The three members only hand this window's settings to the static versions, which index windows
// use too.
void RelativesController::applyTreeStyle(const std::string& name) { applyTreeStyle(name, defaults_, *styles_, this); }

void RelativesController::saveCurrentTreeStyleAs() { saveCurrentTreeStyleAs(defaults_, *styles_, this); }

void RelativesController::removeTreeStyle() { removeTreeStyle(defaults_, *styles_, this); }

void RelativesController::applyTreeStyle(const std::string& name, UserDefaults& defaults, IndexStyleLibrary& styles,
                                         QWidget* window) {
    // Applying the style writes the settings; the steps below bring what is already in memory and
    // on screen into line with them.
    if (!TreeStyles(defaults, styles).apply(name)) {
        // A stored value that is no style: the current settings stay.
        AppAlerts::criticalAlert("Failed to read selected tree style",
                                 std::string("The saved tree style '") + name + "' is damaged and was not applied.",
                                 window);
        return;
    }
    // Must come before the posts below: windows answering kOrientationChanged take the default
    // orientation, which this has just reloaded.
    copyTreeSettings(defaults);
    // The library's own fonts and colours are read again before the colour and font notes go out,
    // so listeners do not pick up the old ones.
    if (LibraryFolder* library = AppController::sharedLibrary()) library->readFontsAndColors();
    // Preferences windows that are open show the old values until they load again.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* preferences = dynamic_cast<PreferencesController*>(top)) preferences->loadTreePreferences();
    auto& center = NotificationCenter::defaultCenter();
    // A window re-orients only when its own kind's default is the one that
    // changed; a style sets both kinds, so each is announced in turn and
    // the preferences' last change is left as it was.
    const int lastChanged = ChartOrientation::orientationChangeType();
    // 0 is the ancestors' kind and 1 the descendants'. A window compares this value with its own
    // kind, so it must be set before each post.
    for (int kind : {0, 1}) {
        ChartOrientation::setOrientationChangeType(kind);
        center.post(kOrientationChanged, nullptr);
    }
    ChartOrientation::setOrientationChangeType(lastChanged);
    for (const char* note : {LibraryFolder::treeColorChanged, LibraryFolder::treeFontChanged,
                             LibraryFolder::treeChartFontChanged, "Tree Dimension Changed Notification"})
        center.post(note, nullptr);
    // Posted once for each type, since a window drops a note whose TreeType is not its own view
    // style.
    for (const char* type : {"Ancest", "Descend"})
        center.post(kTreeStyleNeedsReload, nullptr, Dictionary{{"TreeType", Value(type)}});
}

void RelativesController::saveCurrentTreeStyleAs(UserDefaults& defaults, IndexStyleLibrary& styles, QWidget* window) {
    // Its window may close while it asks (a request served by its loop
    // closes the database): the question goes with it, and nothing is saved.
    ChildDialog<QInputDialog> ask(window);
    ask->setWindowTitle(tr("Save Tree Style"));
    ask->setLabelText(tr("Enter a name for the saved tree style"));
    ask->setTextValue(QString());
    ask->setOkButtonText(tr("Save"));
    ask->setCancelButtonText(tr("Cancel"));
    // Cancel and a dialog that went with its window both end here, before anything is written.
    if (!ask.accepted()) return;
    const std::string name = ask->textValue().toStdString();
    TreeStyles presets(defaults, styles);
    // The name is checked before saving: a bad one is refused, and one in use needs the user's
    // consent.
    switch (presets.checkName(name)) {
    case TreeStyles::SaveCheck::InvalidName:
        AppAlerts::criticalAlert("Invalid tree style name",
                                 std::string("The tree stluy name cannot be empty and cannot be 'Default Style'"), window);
        return;
    case TreeStyles::SaveCheck::Exists:
        // The first button is Save. Another answer returns, while Save falls to the break and so
        // to the same save as a new name.
        if (AppAlerts::runCriticalAlert("Are you sure you want overwrite a saved tree style?",
                                        std::string("Your entered style name already exists. Saving the current "
                                                    "settings will overwrite the previous ones."),
                                        std::string("Save"), std::string("Don't Save")) !=
            AlertButtons::firstButtonResponse)
            return;
        break;
    case TreeStyles::SaveCheck::Fine: break;
    }
    presets.save(name);
}

void RelativesController::removeTreeStyle(UserDefaults& defaults, IndexStyleLibrary& styles, QWidget* window) {
    TreeStyles presets(defaults, styles);
    // The list is taken before the dialog is made, so the user is not shown an empty one.
    const auto candidates = presets.removableNames();
    if (candidates.empty()) {
        AppAlerts::criticalAlert("No tree styles currently available for removal",
                                 std::string("The 'Default Style' cannot be removed"), window);
        return;
    }
    ChildDialog<QDialog> ask(window);
    ask->setObjectName("RemoveTreeStyle");
    ask->setWindowTitle(tr("Remove Tree Style"));
    auto* list = new QListWidget(&*ask);
    // Several styles can be marked and removed in one go.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const std::string& name : candidates) list->addItem(QString::fromStdString(name));
    auto* buttons = new QDialogButtonBox(&*ask);
    buttons->addButton(tr("Remove"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &*ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &*ask, &QDialog::reject);
    auto* layout = new QVBoxLayout(&*ask);
    layout->addWidget(new QLabel(tr("Choose the style(s) to remove:"), &*ask));
    layout->addWidget(list);
    layout->addWidget(buttons);
    // The dialog owns the list widget, so the selection below has to be read while ask is still in
    // scope.
    if (!ask.accepted()) return;
    std::vector<std::string> chosen;
    for (QListWidgetItem* item : list->selectedItems()) chosen.push_back(item->text().toStdString());
    // Accepting with nothing marked passes an empty list.
    presets.remove(chosen);
}

QMenu* RelativesController::makeTreeStylesMenu(QWidget& window, QWidget* menuParent, UserDefaults& defaults,
                                               std::shared_ptr<IndexStyleLibrary> styles) {
    auto* treeStyles = new QMenu(tr("Tree Styles"), menuParent);
    treeStyles->setObjectName("TreeStyles");
    // The lambdas hold the styles through a shared pointer but the window and the defaults as
    // plain pointers, so the defaults must outlive the menu.
    QWidget* owner = &window;
    UserDefaults* settings = &defaults;
    // The saved styles change in any window: the list is read as the menu
    // opens.
    connect(treeStyles, &QMenu::aboutToShow, treeStyles, [treeStyles, owner, settings, styles] {
        // Clearing first keeps the entries from piling up each time the menu opens; Qt deletes the
        // actions the menu owns.
        treeStyles->clear();
        // A fresh TreeStyles reads the names now, and each action keeps its own copy of the name.
        // The window is the actions' context, so they are disconnected when it goes.
        for (const std::string& name : TreeStyles(*settings, *styles).names())
            treeStyles->addAction(QString::fromStdString(name), owner,
                                  [name, owner, settings, styles] { applyTreeStyle(name, *settings, *styles, owner); });
        treeStyles->addSeparator();
        treeStyles->addAction(tr("Save Tree Style..."), owner,
                              [owner, settings, styles] { saveCurrentTreeStyleAs(*settings, *styles, owner); });
        treeStyles->addAction(tr("Remove Tree Style..."), owner,
                              [owner, settings, styles] { removeTreeStyle(*settings, *styles, owner); });
    });
    return treeStyles;
}

void RelativesController::addTreeStylesToIndexWindows(DocController& controller, UserDefaults& defaults) {
    DocController::WindowFactory made = controller.windowFactory();
    // Without a factory there is nothing to wrap, so the application has to set its own before
    // this is called.
    if (!made) return;
    UserDefaults* settings = &defaults;
    // The new factory calls the earlier one and adds the menu to what it returns. Each call of
    // this method wraps once more, so a second call would add the menu twice.
    controller.setWindowFactory([made, settings](GEDCOMDocument& document, DocController& documents) {
        std::unique_ptr<QMainWindow> window = made(document, documents);
        // Windows of other kinds pass through unchanged.
        if (auto* index = dynamic_cast<IndexWindow*>(window.get())) addTreeStylesMenu(*index, *settings);
        return window;
    });
}

void RelativesController::addTreeStylesMenu(IndexWindow& window, UserDefaults& defaults) {
    // The menu is found by its title without the mnemonic mark, so "&Trees" matches. The first
    // match gets the styles, and a window without one is left as it is.
    for (QAction* top : window.menuBar()->actions())
        if (QMenu* trees = top->menu(); trees && trees->title().remove('&') == "Trees") {
            trees->addSeparator();
            trees->addMenu(makeTreeStylesMenu(window, window.menuBar(), defaults, window.styleLibrary()));
            return;
        }
}

}  // namespace kl
