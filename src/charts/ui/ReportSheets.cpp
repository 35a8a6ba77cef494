/*
 * Builds the options sheets of the reports and turns their controls into the Dictionary that a
 * report run receives. One static Remembered value links them: each constructor fills its controls
 * from it, and sheetContextInfo writes the controls back to it and builds the answer, but only for
 * OKCode. The validation and date sheets share RecordSetPopUp, calling fill in the constructor,
 * then remember and answer on OK. Titles, button ids and array slots are matched by position, so
 * lists that belong together must keep the same order.
 */
#include "charts/ui/ReportSheets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/AlbumPopUp.h"
#include "charts/GenRelativesReport.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The choices each sheet starts with, for the rest of the run.
struct Remembered {
    int customColumn = 0;
    RecordSetPopUp::Remembered validateRecords;
    DateLimits limits;
    RecordSetPopUp::Remembered datesRecords;
    int generations = 10;
    // In the order of the titles in RelativesReportOptions: the birth and death boxes start
    // checked, the spouse, children and marriage boxes unchecked.
    bool boxes[8] = {true, true, true, true, false, false, false, false};
    int styleColumn = 0;
};

// Built on the first call and shared by the sheets of all documents. Callers get a reference, so
// an assignment through it changes what the next sheet starts with.
Remembered& remembered() {
    static Remembered values;
    return values;
}

QDialogButtonBox* okCancel(KLSheet& sheet) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &KLSheet::okClick);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &KLSheet::cancelClick);
    return buttons;
}

// Gives each button its position as its id, so checkedId() later answers the column directly. At
// least one title is needed, because the fallback below uses button 0.
QButtonGroup* radioRow(QWidget& owner, QHBoxLayout& row, std::initializer_list<const char*> titles, int selected) {
    auto* group = new QButtonGroup(&owner);
    int column = 0;
    for (const char* title : titles) {
        auto* button = new QRadioButton(QObject::tr(title), &owner);
        group->addButton(button, column);
        row.addWidget(button);
        if (column == selected) button->setChecked(true);
        ++column;
    }
    // A selected value that matches no position, such as 3 for three titles, leaves nothing
    // checked; the first button then takes over, so checkedId() does not start at -1.
    if (!group->checkedButton()) group->button(0)->setChecked(true);
    return group;
}

}  // namespace

// ---- RecordSetPopUp

void RecordSetPopUp::fill(QComboBox& popUp, GEDCOMDocument& document, const Remembered& remembered) {
    popUp.clear();
    popUp.addItem(QObject::tr("All Records"), kAllRecordsTag);
    popUp.addItem(QObject::tr("Selected Records"), kSelectedRecordsTag);
    // The separator takes index 2 as an item of its own, so entries appended after it start at
    // index 3.
    popUp.insertSeparator(2);
    AlbumPopUp::addAlbums(popUp, document.gedcomModel().recordsIndex(), kAlbumTag);
    if (AlbumPopUp::choose(popUp, remembered.album)) return;
    // A remembered index counts only for the two fixed items. If an album was remembered but
    // choose() did not find it, its old index, say 4, could now belong to another album, so the
    // pop-up goes back to index 0.
    const bool fixed = !remembered.album.namesAlbum() && remembered.item >= 0 && remembered.item < 2;
    popUp.setCurrentIndex(fixed ? remembered.item : 0);
}

RecordSetPopUp::Remembered RecordSetPopUp::remember(const QComboBox& popUp) {
    // The index is stored for an album too, but fill uses it only when it is 0 or 1 and no album
    // is named.
    return {popUp.currentIndex(), AlbumPopUp::chosen(popUp)};
}

void RecordSetPopUp::answer(const QComboBox& popUp, Dictionary& options) {
    const QVariant tag = popUp.currentData();
    // Subtracting kAlbumTag turns the tags into the report's codes: 4508 - 4510 is -2, 4509 gives
    // -1 and 4510 gives 0. An item without data counts as All Records.
    options.set("whichRecords", Value((tag.isValid() ? tag.toInt() : kAllRecordsTag) - kAlbumTag));
    // The album itself: a report answered after it went refuses.
    if (const auto album = AlbumPopUp::chosen(popUp).album()) options.set("album", Value(album));
}

// ---- ValidateOptions

ValidateOptions::ValidateOptions(GEDCOMDocument& document, QWidget* parent)
    : KLSheet("ValidateOptionsDialog", parent), gedDoc_(document) {
    setWindowTitle(tr("Validate GEDCOM"));
    auto* custom = new QGroupBox(tr("Unrecognized custom tags"), this);
    auto* row = new QHBoxLayout(custom);
    customOption_ = radioRow(*custom, *row, {"Report", "Ignore", "Delete"}, remembered().customColumn);
    whichRecords_ = new QComboBox(this);
    whichRecords_->setObjectName("whichRecords");
    RecordSetPopUp::fill(*whichRecords_, gedDoc_, remembered().validateRecords);
    auto* form = new QFormLayout;
    form->addRow(tr("Records to check:"), whichRecords_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(custom);
    layout->addLayout(form);
    layout->addWidget(okCancel(*this));
}

// The cast holds because radioRow puts only QRadioButtons in the group. A column without a button
// gives null.
QRadioButton* ValidateOptions::customOption(int column) const {
    return static_cast<QRadioButton*>(customOption_->button(column));
}

Value ValidateOptions::sheetContextInfo(int returnCode) {
    if (returnCode != OKCode) return Value();
    remembered().customColumn = customOption_->checkedId();
    remembered().validateRecords = RecordSetPopUp::remember(*whichRecords_);
    Dictionary options{{"customTags", Value(remembered().customColumn)}};
    RecordSetPopUp::answer(*whichRecords_, options);
    return Value(std::move(options));
}

int ValidateOptions::rememberedColumn() { return remembered().customColumn; }
RecordSetPopUp::Remembered ValidateOptions::rememberedRecords() { return remembered().validateRecords; }
void ValidateOptions::resetRemembered() {
    remembered().customColumn = 0;
    remembered().validateRecords = {};
}

// ---- CheckDatesOptions

CheckDatesOptions::CheckDatesOptions(GEDCOMDocument& document, QWidget* parent)
    : KLSheet("CheckDatesOptionsDialog", parent), gedDoc_(document) {
    setWindowTitle(tr("Check Dates"));
    const DateLimits& limits = remembered().limits;
    // Slot i means the same limit in this array, in the labels, in dateLimits_ and in the list
    // that sheetContextInfo reads back. Reordering one of them alone would store a limit under
    // another's name.
    const int32_t values[5] = {limits.maxPersonAge, limits.minParentAge, limits.maxMotherAge, limits.maxFatherAge,
                               limits.minSpouseAge};
    const char* labels[5] = {
        "Maximum age at death:", "Youngest parent:", "Oldest mother:", "Oldest father:", "Youngest spouse:"};
    auto* form = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        dateLimits_[i] = new QSpinBox(this);
        // The range has to be set before the value: a new QSpinBox allows 0 to 99 and would cut a
        // remembered limit of 120 to 99.
        dateLimits_[i]->setRange(0, 999);
        dateLimits_[i]->setValue(values[i]);
        form->addRow(tr(labels[i]), dateLimits_[i]);
    }
    whichRecords_ = new QComboBox(this);
    whichRecords_->setObjectName("whichRecords");
    RecordSetPopUp::fill(*whichRecords_, gedDoc_, remembered().datesRecords);
    form->addRow(tr("Records to check:"), whichRecords_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(*this));
}

Value CheckDatesOptions::sheetContextInfo(int returnCode) {
    if (returnCode != OKCode) return Value();
    DateLimits& limits = remembered().limits;
    limits = {dateLimits_[0]->value(), dateLimits_[1]->value(), dateLimits_[2]->value(), dateLimits_[3]->value(),
              dateLimits_[4]->value()};
    remembered().datesRecords = RecordSetPopUp::remember(*whichRecords_);
    Dictionary options{{"maxPersonAge", Value(limits.maxPersonAge)},
                       {"minParentAge", Value(limits.minParentAge)},
                       {"maxMotherAge", Value(limits.maxMotherAge)},
                       {"maxFatherAge", Value(limits.maxFatherAge)},
                       {"minSpouseAge", Value(limits.minSpouseAge)}};
    RecordSetPopUp::answer(*whichRecords_, options);
    return Value(std::move(options));
}

DateLimits CheckDatesOptions::rememberedLimits() { return remembered().limits; }
void CheckDatesOptions::resetRemembered() {
    remembered().limits = DateLimits();
    remembered().datesRecords = {};
}

// ---- RelativesReportOptions

RelativesReportOptions::RelativesReportOptions(std::string sheetName, std::shared_ptr<Object> record, QWidget* parent)
    : KLSheet(std::move(sheetName), parent), theRecord_(std::move(record)) {
    setWindowTitle(tr("Report Options"));
    groupBox_ = new QGroupBox(this);
    auto* inner = new QVBoxLayout(groupBox_);
    auto* generations = new QFormLayout;
    numberGenerations_ = new QLineEdit(QString::number(remembered().generations), groupBox_);
    numberGenerations_->setValidator(new QIntValidator(1, 9999, numberGenerations_));
    generations->addRow(tr("Number of generations:"), numberGenerations_);
    inner->addLayout(generations);
    const char* titles[8] = {"Birth dates", "Birth places", "Death dates",    "Death places",
                             "Spouses",     "Children",     "Marriage dates", "Marriage places"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        boxes_[i] = new QCheckBox(tr(titles[i]), groupBox_);
        boxes_[i]->setChecked(remembered().boxes[i]);
        // Fills the grid column by column: boxes 0 to 3 go down the left side and 4 to 7 down the
        // right, so Children, box 5, lands in row 1, column 1.
        grid->addWidget(boxes_[i], i % 4, i / 4);
    }
    inner->addLayout(grid);
    auto* style = new QHBoxLayout;
    outputStyle_ = radioRow(*groupBox_, *style, {"Prose", "List", "Table"}, remembered().styleColumn);
    inner->addLayout(style);
    miniText_ = new QLabel(groupBox_);
    miniText_->setWordWrap(true);
    miniText_->hide();
    inner->addWidget(miniText_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox_);
    layout->addWidget(okCancel(*this));
}

void RelativesReportOptions::setReportTitle(const std::string& title) { groupBox_->setTitle(qt(title)); }

void RelativesReportOptions::setMiniMessage(const std::string& message) {
    miniText_->setText(qt(message));
    miniText_->setVisible(!message.empty());
}

QRadioButton* RelativesReportOptions::outputStyle(int column) const {
    return static_cast<QRadioButton*>(outputStyle_->button(column));
}

Value RelativesReportOptions::sheetContextInfo(int returnCode) {
    if (returnCode != OKCode) return Value();
    Remembered& values = remembered();
    values.generations = numberGenerations_->text().toInt();
    // Boxes and style go into the remembered values first, because outputFlags below is computed
    // from those and not from the controls.
    for (int i = 0; i < 8; ++i) values.boxes[i] = boxes_[i]->isChecked();
    values.styleColumn = outputStyle_->checkedId();
    Dictionary options{
        {"maxGenerations", Value(values.generations)},
        {"outputFlags",
         Value(static_cast<long long>(GenRelativesReport::outputFlags(values.boxes, values.styleColumn)))}};
    options.set("theRecord", Value(theRecord_));
    return Value(std::move(options));
}

// Takes the defaults from a newly made Remembered, so they are written down only in that struct.
// Just this sheet's fields are copied; the choices of the other sheets stay as they are.
void RelativesReportOptions::resetRemembered() {
    Remembered fresh;
    Remembered& values = remembered();
    values.generations = fresh.generations;
    std::copy(std::begin(fresh.boxes), std::end(fresh.boxes), std::begin(values.boxes));
    values.styleColumn = fresh.styleColumn;
}

}  // namespace kl
