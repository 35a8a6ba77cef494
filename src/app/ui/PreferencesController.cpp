/*
 * Builds the tabs of the preferences window and connects their controls, so that a user's change
 * goes to prefs_ or straight to the defaults behind it. While the tabs are built, a control is
 * filled before its signal is connected, or uses a signal only the user can raise, so showing a
 * setting does not store it again. Text fields commit when editing ends and then show what was
 * really kept. The postal address has no such signal: a flag marks it as edited, and losing focus,
 * hiding the window or prefTerminate stores it. The helper table is rebuilt from its dictionary
 * when an action or application changes.
 */
#include "app/ui/PreferencesController.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "app/HelperApplications.h"
#include "app/LibraryFolder.h"
#include "app/ui/CloseKeys.h"
#include "app/ui/WindowCascade.h"

namespace kl {
namespace {

// Reads the bytes as UTF-8, the reverse of the toStdString calls used when text is stored.
QString qt(const std::string& text) { return QString::fromStdString(text); }

using Field = Preferences::TextField;

// The order must match the header labels in buildHelpersTab, and the table there is made with
// exactly these four columns.
enum HelperColumn { FormatColumn, ActionColumn, ApplicationColumn, AskColumn };

// The top of the slider's range stands for no autosave, so it gets words instead of a number; a
// value of 5 below that top reads "Autosave every 5 min".
QString autosaveTitle(int minutes) {
    return minutes >= Preferences::autosaveNever ? QObject::tr("Autosave: never")
                                                 : QObject::tr("Autosave every %1 min").arg(minutes);
}

}  // namespace

PreferencesController::PreferencesController(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Window), prefs_(defaults) {
    setObjectName(frameName);
    setWindowTitle(tr("Preferences"));
    closeOnEscapeAndCloseKey(*this);
    preferenceTabs_ = new QTabWidget(this);
    // The order of these calls fixes the tab indexes, which must agree with the Tab enum: General
    // is 0, Fonts 1 and Colours 2. showWindow also relies on General being first.
    preferenceTabs_->addTab(buildGeneralTab(), tr("General"));
    preferenceTabs_->addTab(buildFontsTab(), tr("Fonts"));
    preferenceTabs_->addTab(buildColorsTab(), tr("Colours"));
    preferenceTabs_->addTab(buildDatesTab(), tr("Dates"));
    preferenceTabs_->addTab(buildChartsTab(), tr("Charts"));
    preferenceTabs_->addTab(buildHelpersTab(), tr("Helpers"));
    preferenceTabs_->addTab(buildVariablesTab(), tr("Format Layout"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preferenceTabs_);
    // The sample label exists only once the Dates tab is built, so its first text is set here and
    // not along with the date controls.
    changeDateDisplay(false);
    loadTreePreferences();
    // The window comes back where the user left it, at the size it had.
    resize(760, 540);
    WindowCascade& frames = WindowCascade::shared();
    // The default size is set before this call, so that a frame restored here has the last word.
    frames.setFrameUsingName(this, frameName);
    frames.setFrameAutosaveName(this, frameName);
}

PreferencesController::~PreferencesController() = default;

void PreferencesController::showWindow() {
    // The browser's helper sheet edits the same default, and the format
    // may have changed since.
    reloadHelpers();
    // Done before the window is shown, so the user does not see the former format's tables first.
    changeFormat();
    preferenceTabs_->setCurrentIndex(0);
    show();
    // show() does nothing for a window that is already visible but covered; raising and activating
    // bring that one forward too.
    raise();
    activateWindow();
}

int PreferencesController::currentTabIndex() const { return preferenceTabs_->currentIndex(); }

// ---- Controls that write through

QCheckBox* PreferencesController::checkBox(const QString& title, int tag, const char* key) {
    // The key serves only to read the first state, while changes are stored by tag, so both must
    // name the same setting. The box has no parent yet; the layout it is added to gives it one.
    auto* box = new QCheckBox(title);
    // loadTreePreferences finds the chart-mode box by this property, as no member points to it.
    box->setProperty("tag", tag);
    box->setChecked(prefs_.defaults().boolForKey(key));
    connect(box, &QCheckBox::toggled, this, [this, tag](bool on) { prefs_.changeCheckBox(tag, on); });
    // These two settings change how the sample dates come out. Qt runs slots in the order they
    // were connected, so the new value is already stored when the sample is made again.
    if (tag == Preferences::AssumeDayFirst || tag == Preferences::SearchUserMonths)
        connect(box, &QCheckBox::toggled, this, [this] { changeDateDisplay(false); });
    return box;
}

// The position of an item is what gets passed on and stored, so items must not be reordered or
// inserted in the middle without changing the meaning of stored values.
QComboBox* PreferencesController::popupMenu(const QStringList& items, int tag) {
    auto* menu = new QComboBox;
    menu->setProperty("tag", tag);
    menu->addItems(items);
    // With no stored item the menu stays on its first entry, which a combo box selects by itself
    // when it is filled.
    if (const auto item = prefs_.selectedItem(tag)) menu->setCurrentIndex(*item);
    // The activated signal comes from the user alone, so setCurrentIndex and later changes to the
    // items store nothing. The date sample is refreshed for menus outside the Dates tab as well,
    // where it simply comes out the same or is not on view.
    connect(menu, &QComboBox::activated, this, [this, tag](int index) {
        prefs_.changePopupMenu(tag, index);
        changeDateDisplay(false);
    });
    return menu;
}

QLineEdit* PreferencesController::textBox(Field field) {
    auto* text = new QLineEdit;
    text->setValidator(new QDoubleValidator(text));
    text->setText(QString::number(prefs_.textBoxValue(field)));
    connect(text, &QLineEdit::editingFinished, this, [this, text, field] {
        // The validator cannot be relied on alone: prefTerminate emits editingFinished itself,
        // which skips it, so text that is no number must be caught here.
        bool number = false;
        const double value = text->text().toDouble(&number);
        if (number) {
            prefs_.changeTextBox(field, value);
            // Of the number fields, this is the one the date sample depends on.
            if (field == Field::AssumedCentury) changeDateDisplay(false);
        }
        // What was stored, or what stands when the entry was refused.
        text->setText(QString::number(prefs_.textBoxValue(field)));
    });
    return text;
}

// Titles and tags are read in pairs, so tags needs an entry for every title. A tag is the value
// stored, not the button's position, and must not be -1, which QButtonGroup takes as a request to
// choose an id itself.
QButtonGroup* PreferencesController::radioGroup(QWidget* parent, Preferences::RadioGroup group,
                                                const QStringList& titles, const QList<int>& tags) {
    auto* buttons = new QButtonGroup(parent);
    auto* layout = new QVBoxLayout(parent);
    for (int i = 0; i < titles.size(); ++i) {
        auto* radio = new QRadioButton(titles[i], parent);
        buttons->addButton(radio, tags[i]);
        layout->addWidget(radio);
    }
    // A stored value that matches no tag gives a null button, and the group then starts with
    // nothing chosen.
    if (QAbstractButton* chosen = buttons->button(prefs_.radioGroupValue(group))) chosen->setChecked(true);
    // idClicked is raised by clicks and not by setChecked, so the choice made just above is not
    // written back.
    connect(buttons, &QButtonGroup::idClicked, this, [this, group](int tag) { prefs_.changeRadioGroup(group, tag); });
    return buttons;
}

// ---- General

QWidget* PreferencesController::buildGeneralTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    const struct {
        const char* title;
        int tag;
    } boxes[] = {{"Track the date records were changed", Preferences::TrackChangeDates},
                 {"Add a creation date to new records", Preferences::AddCreationDate},
                 {"Insert UUIDs in new records", Preferences::InsertUUIDs},
                 {"Allow fast saves", Preferences::AllowFastSaves},
                 {"Reuse windows", Preferences::ReuseWindows},
                 {"Check for updates", Preferences::CheckForUpdates},
                 {"Open help in the browser", Preferences::HelpInBrowser},
                 {"Warn on a link to a file outside the library", Preferences::WarnNonLibraryFile},
                 {"Warn before creating a new place from typed text", Preferences::WarnBeforeCreatingPlace}};
    auto* grid = new QGridLayout;
    int index = 0;
    for (const auto& box : boxes) {
        // Fills the grid row by row in two columns: the box at index 3 goes to row 1, column 1,
        // and the ninth, at index 8, stands alone in row 4, column 0.
        grid->addWidget(checkBox(tr(box.title), box.tag, Preferences::checkBoxKey(box.tag)), index / 2, index % 2);
        ++index;
    }
    layout->addLayout(grid);

    auto* autosave = new QHBoxLayout;
    auto* autosaveLabel = new QLabel;
    autoSaveTimeSlider_ = new QSlider(Qt::Horizontal);
    // The last position is autosaveNever itself, so "never" is reached by dragging to the
    // right-hand end.
    autoSaveTimeSlider_->setRange(1, Preferences::autosaveNever);
    const int minutes = static_cast<int>(prefs_.defaults().integerForKey("Autosave minutes"));
    autoSaveTimeSlider_->setValue(minutes);
    autosaveLabel->setText(autosaveTitle(minutes));
    autoSavePromptBtn_ = checkBox(tr("Ask before autosaving"), Preferences::AutosavePrompts, "Autosave prompts");
    autoSavePromptBtn_->setEnabled(Preferences::autoSavePromptsEnabled(minutes));
    // The slider reports each step of a drag, not just its end, so the label follows the handle
    // and the time is passed on at every step. Connected after setValue, so the stored value is
    // not sent back at start.
    connect(autoSaveTimeSlider_, &QSlider::valueChanged, this, [this, autosaveLabel](int value) {
        autosaveLabel->setText(autosaveTitle(value));
        changeAutoSaveTime(value);
    });
    autosave->addWidget(autosaveLabel);
    autosave->addWidget(autoSaveTimeSlider_, 1);
    autosave->addWidget(autoSavePromptBtn_);
    layout->addLayout(autosave);

    auto* form = new QFormLayout;
    userNameButton_ = new QPushButton;
    userNameButton_->setText(qt(prefs_.defaults().stringForKey("User Name").value_or("")));
    // An empty button would give the user nothing to aim at; the mark is only shown, not stored.
    if (userNameButton_->text().isEmpty()) userNameButton_->setText("?");
    connect(userNameButton_, &QPushButton::clicked, this, &PreferencesController::changeUserName);
    form->addRow(tr("User name:"), userNameButton_);
    userAddressText_ = new QPlainTextEdit;
    userAddressText_->setPlainText(qt(prefs_.defaults().stringForKey("User Address").value_or("")));
    userAddressText_->setMaximumHeight(80);
    // A plain text edit has no editingFinished signal. Its loss of focus is caught in eventFilter
    // instead, which calls commitAddress.
    userAddressText_->installEventFilter(this);
    // Connected after the stored text is set, so loading it does not count as an edit.
    connect(userAddressText_, &QPlainTextEdit::textChanged, this, [this] { addressChanged_ = true; });
    form->addRow(tr("Address:"), userAddressText_);
    auto* python = new QLineEdit(qt(prefs_.defaults().stringForKey("Path to python").value_or("")));
    connect(python, &QLineEdit::editingFinished, this,
            [this, python] { prefs_.changePythonPath(python->text().toStdString()); });
    form->addRow(tr("Python:"), python);
    form->addRow(tr("Genealogy search:"), addressField("Genealogy Search Address"));
    form->addRow(tr("Tempolin download:"), addressField("Tempolin Download Address"));
    form->addRow(tr("Toolbar style:"),
                 popupMenu({tr("Automatic"), tr("Expanded"), tr("Preference"), tr("Unified")}, Preferences::ToolbarStyle));
    // Item i stores i, which the map pages read as 0 the hosted service and 1 OpenLayers.
    form->addRow(tr("Maps:"), popupMenu({tr("Google Maps"), tr("OpenLayers")}, Preferences::MappingAPI));
    formatLanguage_ = new QComboBox;
    // The language is passed on by its name, as the list differs from format to format. Without an
    // open library the choice is ignored; otherwise changeFormat shows the format again in the new
    // language.
    connect(formatLanguage_, &QComboBox::activated, this, [this](int index) {
        LibraryFolder* library = AppController::sharedLibrary();
        if (!library) return;
        prefs_.changeLanguage(*library, formatLanguage_->itemText(index).toStdString());
        changeFormat();
    });
    form->addRow(tr("Format language:"), formatLanguage_);
    layout->addLayout(form);

    auto* restoreBox = new QGroupBox(tr("System resources"));
    auto* restoreLayout = new QHBoxLayout(restoreBox);
    restoreLayout->addWidget(
        new QLabel(tr("Restore the scripts, formats and sample database of the System folder.")), 1);
    auto* restoreDefaultsButton = new QPushButton(tr("Restore…"));
    connect(restoreDefaultsButton, &QPushButton::clicked, this, [this] {
        // The callback is looked up at the click, so it may be set long after the window is built;
        // until then the button does nothing.
        if (restore_) restore_();
    });
    restoreLayout->addWidget(restoreDefaultsButton);
    layout->addWidget(restoreBox);
    layout->addStretch();
    return tab;
}

// The lambda keeps the key as a bare pointer, so it must outlive the window; string literals, as
// used in buildGeneralTab, do. The key also becomes the object name, by which the field can be
// found.
QLineEdit* PreferencesController::addressField(const char* key) {
    auto* field = new QLineEdit(qt(prefs_.defaults().stringForKey(key).value_or("")));
    field->setObjectName(QString::fromLatin1(key));
    field->setPlaceholderText(tr("https://…"));
    connect(field, &QLineEdit::editingFinished, this, [this, field, key] {
        UserDefaults& defaults = prefs_.defaults();
        const QString typed = field->text().trimmed();
        // Strict parsing refuses malformed text instead of repairing it. An entry without a
        // scheme, such as a bare host name, parses but fails the scheme test below.
        const QUrl address(typed, QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        if (typed.isEmpty()) {
            // An emptied field brings the shipped address back.
            defaults.removeObjectForKey(key);
        } else if (address.isValid() && (scheme == "http" || scheme == "https") && !address.host().isEmpty()) {
            // The paths of the search are added to it; a trailing slash would double one.
            QString kept = typed;
            while (kept.endsWith('/')) kept.chop(1);
            // All slashes at the end are gone by now, two as well as one. The test for a host
            // ensures that the chopping stops at the host at the latest and does not eat into the
            // scheme.
            defaults.setObject(Value(kept.toStdString()), key);
        } else {
            // A refused entry changes nothing in the defaults; the line after this branch puts the
            // former address back in the field.
            QApplication::beep();
        }
        // Reading back covers all three outcomes: the default after emptying, the trimmed address
        // after a good entry, the old one after a refusal.
        field->setText(qt(defaults.stringForKey(key).value_or("")));
    });
    return field;
}

void PreferencesController::loadLanguages() {
    // Cleared before the library is looked for, so the menu is empty when none is open and does
    // not keep the last library's languages.
    formatLanguage_->clear();
    LibraryFolder* library = AppController::sharedLibrary();
    if (!library) return;
    for (const std::string& language : library->templates().languages()) formatLanguage_->addItem(qt(language));
    formatLanguage_->setCurrentText(qt(library->templates().language()));
}

void PreferencesController::changeAutoSaveTime(int minutes) {
    // The prompt box is touched only when Preferences answers true. It is greyed out at times for
    // which asking has no meaning, as autoSavePromptsEnabled decides.
    if (prefs_.changeAutoSaveTime(minutes)) autoSavePromptBtn_->setEnabled(Preferences::autoSavePromptsEnabled(minutes));
}

void PreferencesController::changeUserName() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("User Name"), tr("Your name:"), QLineEdit::Normal,
                                               qt(prefs_.defaults().stringForKey("User Name").value_or("")), &ok);
    // Cancelling and clearing the name differ: cancel leaves all as it was, while confirming an
    // empty or blank name stores an empty string and shows "?" on the button.
    if (!ok) return;
    prefs_.defaults().setObject(Value(name.trimmed().toStdString()), "User Name");
    userNameButton_->setText(name.trimmed().isEmpty() ? "?" : name.trimmed());
}

void PreferencesController::commitAddress() {
    // Several events can lead here for one edit, such as hiding the window and the loss of focus
    // that goes with it; the flag lets the first store the text and makes the rest do nothing. An
    // address that was never touched is not written.
    if (!addressChanged_) return;
    prefs_.storeAddress(userAddressText_->toPlainText().toStdString());
    addressChanged_ = false;
}

// ---- Dates

QWidget* PreferencesController::buildDatesTab() {
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    // The position in this list is the stored style, counting this entry as 0: "25 May 1985" is 1,
    // "1985 May 25" is 11 and "25/5/1985" is 16. The two later GEDCOM entries fill places 10 and
    // 15.
    QStringList styles{tr("GEDCOM")};
    for (const char* style : {"25 May 1985", "May 25 1985", "May 25, 1985", "25-May-1985", "May-25-1985", "25/May/1985",
                              "May/25/1985", "25.May.1985", "May.25.1985", "GEDCOM", "1985 May 25", "1985-May-25",
                              "1985/May/25", "1985.May.25", "GEDCOM", "25/5/1985", "5/25/1985", "1985/5/25",
                              "25-5-1985", "5-25-1985", "1985-5-25", "25.5.1985", "5.25.1985", "1985.5.25"})
        styles << QString::fromLatin1(style);
    QComboBox* dateStyles = popupMenu(styles, Preferences::DateStyle);
    // Styles 10 and 15 are no styles of their own: lines between the groups
    // of named, GEDCOM-ordered and numbered months, which keep the indexes
    // the stored style is counted in. A style stored there shows as GEDCOM,
    // which it formats as.
    for (int line : {10, 15}) {
        // Removing and inserting at the same place keeps the count, so "25/5/1985" stays at 16.
        // Removal alone would shift every later style down by one.
        dateStyles->removeItem(line);
        dateStyles->insertSeparator(line);
    }
    const auto stored = prefs_.selectedItem(Preferences::DateStyle);
    // Chosen again because removing an item can move the selection popupMenu made. With nothing
    // stored the menu shows entry 0.
    dateStyles->setCurrentIndex(stored && *stored != 10 && *stored != 15 ? *stored : 0);
    form->addRow(tr("Date style:"), dateStyles);
    form->addRow(tr("Month names:"), popupMenu({tr("Standard"), tr("lower case"), tr("Capitalised"), tr("CAPITALS")},
                                               Preferences::DateMonthCase));
    form->addRow(tr("Day and month numbers:"),
                 popupMenu({tr("Standard"), tr("With leading zeros"), tr("Without leading zeros")},
                           Preferences::DateLeadingZeros));
    form->addRow(tr("Calendar names:"),
                 popupMenu({tr("Standard"), tr("Never shown"), tr("Always shown"), tr("Shown when not Gregorian"),
                            tr("GEDCOM escapes")},
                           Preferences::DateEscapeCode));
    form->addRow(tr("Era:"), popupMenu({tr("Standard"), tr("AD and BC"), tr("BC only")}, Preferences::DateEra));
    form->addRow(tr("Date words:"),
                 popupMenu({tr("Standard"), tr("abt, bef, aft"), tr("Abt, Bef, Aft"), tr("ABT, BEF, AFT"),
                            tr("Symbols, lower case"), tr("Symbols, capitalised"), tr("Symbols as written")},
                           Preferences::DateWordsFormat));
    form->addRow(tr("Assume century:"), textBox(Field::AssumedCentury));
    const struct {
        const char* title;
        int tag;
    } boxes[] = {{"Assume dd/mm/yy when ambiguous", Preferences::AssumeDayFirst},
                 {"Show dates as entered", Preferences::IgnoreUserDateFormat},
                 {"Use my own month names", Preferences::SearchUserMonths}};
    for (const auto& box : boxes) form->addRow(checkBox(tr(box.title), box.tag, Preferences::checkBoxKey(box.tag)));
    sampleDatesText_ = new QLabel;
    form->addRow(sampleDatesText_);
    return tab;
}

void PreferencesController::changeDateDisplay(bool apply) {
    // The label is null until buildDatesTab has made it, and a call before then is dropped without
    // asking Preferences.
    if (sampleDatesText_) sampleDatesText_->setText(qt(prefs_.changeDateDisplay(apply)));
}

// ---- Charts

QWidget* PreferencesController::buildChartsTab() {
    auto* tab = new QWidget;
    auto* layout = new QHBoxLayout(tab);
    auto* form = new QFormLayout;
    form->addRow(checkBox(tr("Open trees as charts"), Preferences::ChartModeFirst, "Use Tree Chart Mode First"));
    form->addRow(tr("Initial generations:"), textBox(Field::InitialGenerations));
    form->addRow(tr("Maximum generations:"), textBox(Field::MaximumGenerations));
    const struct {
        const char* title;
        Field field;
    } sizes[] = {{"Top margin:", Field::TopMargin},          {"Left margin:", Field::LeftMargin},
                 {"Row spacing:", Field::RowSpacing},        {"Box width:", Field::RowWidth},
                 {"Least box height:", Field::RowMinimumHeight}, {"Column spacing:", Field::ColumnSpacing},
                 {"Box padding:", Field::CellPadding},       {"Portrait height:", Field::PortraitHeight},
                 {"Spouse indent:", Field::SpouseIndent},    {"Box border:", Field::BorderLine},
                 {"Generation lines:", Field::GenerationLines}};
    for (const auto& size : sizes) form->addRow(tr(size.title), textBox(size.field));
    form->addRow(tr("Name alignment:"),
                 popupMenu({tr("Left"), tr("Centre"), tr("Right")}, Preferences::TreeNameAlignment));
    layout->addLayout(form);

    auto* orientations = new QVBoxLayout;
    const QStringList layouts{tr("Horizontal"), tr("Horizontal, centred"), tr("Vertical"), tr("Vertical, centred")};
    // Stored values in the order of the titles: 2 stands for horizontal and 1 is added for
    // centred, so "Horizontal, centred" is 3 and plain "Vertical" is 0.
    const QList<int> flags{2, 3, 0, 1};
    const QStringList portraits{tr("Portrait beside the name"), tr("Portrait above the name")};
    const struct {
        const char* title;
        Preferences::RadioGroup group;
        bool portrait;
    } groups[] = {{"Ancestor charts", Preferences::RadioGroup::Ancestor, false},
                  {"Ancestor portraits", Preferences::RadioGroup::AncestorPortrait, true},
                  {"Descendant charts", Preferences::RadioGroup::Descendant, false},
                  {"Descendant portraits", Preferences::RadioGroup::DescendantPortrait, true}};
    for (const auto& group : groups) {
        // Each group has a box and button group of its own, so choosing a chart layout leaves the
        // portrait choice alone. For portraits, beside the name is stored as 1 and above it as 0.
        auto* box = new QGroupBox(tr(group.title));
        if (group.portrait)
            radioGroup(box, group.group, portraits, {1, 0});
        else
            radioGroup(box, group.group, layouts, flags);
        orientations->addWidget(box);
    }
    orientations->addStretch();
    layout->addLayout(orientations);
    return tab;
}

// The chart-mode box only follows a stored YES: a preset applied
// elsewhere never turns it off behind the user's back.
void PreferencesController::loadTreePreferences() {
    if (!prefs_.defaults().boolForKey("Use Tree Chart Mode First")) return;
    // Boxes without a tag, such as those in the helper table, read as 0 here. If the box was off,
    // ticking it raises toggled and stores the same YES once more.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->property("tag").toInt() == Preferences::ChartModeFirst) box->setChecked(true);
}

// ---- Helpers

QWidget* PreferencesController::buildHelpersTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    helpersTable_ = new QTableWidget(0, 4, tab);
    helpersTable_->setHorizontalHeaderLabels({tr("Format"), tr("Action"), tr("Helper Application"), tr("Ask First")});
    helpersTable_->horizontalHeader()->setSectionResizeMode(ApplicationColumn, QHeaderView::Stretch);
    helpersTable_->verticalHeader()->hide();
    // Cells are not typed into; an application is changed by double-click through changeHelper,
    // the other settings by the widgets in the cells.
    helpersTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(helpersTable_, &QTableWidget::cellDoubleClicked, this, &PreferencesController::changeHelper);
    layout->addWidget(helpersTable_);
    layout->addWidget(new QLabel(tr("Double-click a helper application to choose another.")));
    reloadHelpers();
    return tab;
}

void PreferencesController::reloadHelpers() {
    // With no dictionary stored the table is simply empty. Rows follow the order of the
    // dictionary's keys.
    const Dictionary helpers = prefs_.defaults().dictionaryForKey(HelperApplications::kKey).value_or(Dictionary{});
    helpersTable_->setRowCount(static_cast<int>(helpers.size()));
    for (int row = 0; row < helpersTable_->rowCount(); ++row) {
        const std::string format = helpers.keyAt(static_cast<std::size_t>(row));
        const auto choice = HelperApplications::choice(format, prefs_.defaults());
        helpersTable_->setItem(row, FormatColumn, new QTableWidgetItem(qt(format)));
        helpersTable_->setItem(row, ApplicationColumn, new QTableWidgetItem(qt(choice.application)));
        auto* action = new QComboBox;
        action->addItems({tr("Open with helper"), tr("Open with default application"), tr("Do not open")});
        // A stored option outside 0 to 2 is shown as the first action, and the stored value stays
        // until the user picks one.
        action->setCurrentIndex(choice.option >= 0 && choice.option <= 2 ? choice.option : 0);
        // The lambda holds the format and not the row, since rows may stand for other formats
        // after a reload. The entry is read afresh, so a change made meanwhile to its application
        // or ask setting is kept.
        connect(action, &QComboBox::activated, this, [this, format](int index) {
            auto entry = HelperApplications::choice(format, prefs_.defaults());
            entry.option = index;
            HelperApplications::store(format, entry, prefs_.defaults());
            // The reload replaces this very combo box, so it must wait until the box has finished
            // sending its signal. Called directly, it would remove the sender from under its own
            // slot.
            QMetaObject::invokeMethod(this, &PreferencesController::reloadHelpers, Qt::QueuedConnection);
        });
        helpersTable_->setCellWidget(row, ActionColumn, action);
        auto* ask = new QCheckBox;
        ask->setChecked(choice.askAgain);
        // No reload is needed here, as the box already shows its new state.
        connect(ask, &QCheckBox::toggled, this, [this, format](bool on) {
            auto entry = HelperApplications::choice(format, prefs_.defaults());
            entry.askAgain = on;
            HelperApplications::store(format, entry, prefs_.defaults());
        });
        helpersTable_->setCellWidget(row, AskColumn, ask);
    }
}

void PreferencesController::changeHelper(int row, int column) {
    // A double-click in another column, or before a chooser has been set, does nothing.
    if (column != ApplicationColumn || !chooser_) return;
    const QTableWidgetItem* item = helpersTable_->item(row, FormatColumn);
    if (!item) return;
    const std::string application = chooser_();
    if (application.empty()) return;
    const std::string format = item->text().toStdString();
    auto entry = HelperApplications::choice(format, prefs_.defaults());
    entry.application = application;
    HelperApplications::store(format, entry, prefs_.defaults());
    // Can be called directly, unlike after an action change: the signal comes from the table
    // itself, which the reload refills but does not replace.
    reloadHelpers();
}

// ---- Ending edits

void PreferencesController::prefTerminate() {
    QWidget* focus = QApplication::focusWidget();
    // A line edit hands over its text when it loses focus or Return is pressed, and quitting may
    // bring neither. Emitting the signal runs the same slot as a normal end of editing. The
    // ancestor test leaves fields of other windows alone.
    if (auto* text = qobject_cast<QLineEdit*>(focus); text && isAncestorOf(text)) emit text->editingFinished();
    // Focus may be null, when no window of the program is active. An address edited earlier and
    // then left has already been stored by eventFilter.
    if (focus == userAddressText_ || (focus && userAddressText_->isAncestorOf(focus))) commitAddress();
}

bool PreferencesController::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and still goes on to the text edit, which needs it to end its own
    // focus state.
    if (watched == userAddressText_ && event->type() == QEvent::FocusOut) commitAddress();
    return QWidget::eventFilter(watched, event);
}

void PreferencesController::hideEvent(QHideEvent* event) {
    // The window can be closed with the cursor still in the address, so the text is stored before
    // it is hidden.
    commitAddress();
    QWidget::hideEvent(event);
}

}  // namespace kl
