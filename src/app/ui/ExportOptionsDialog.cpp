/*
 * Builds the sheet's controls, fills them from the stored export settings, and on OK turns them
 * into an ExportChoice and stores the settings again. exportGEDCOMData chains sheet, file panel
 * and export, each started from the callback of the one before. The choice is copied along that
 * chain because the sheet is deleted once it has ended. Combo rows and radio button ids are passed
 * on as plain indexes, so the order of the title tables is part of the contract with
 * ExportOptions.
 */
#include "app/ui/ExportOptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/AlbumPopUp.h"
#include "app/ui/FilePanel.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "foundation/Numbers.h"
#include "foundation/UserDefaults.h"

namespace kl {

namespace {

// The row number is what ExportOptions receives as the encoding index, so "UTF-8" must stay at 2
// unless the indexes there change too.
constexpr const char* kCharacterSetTitles[] = {"ASCII", "ANSEL", "UTF-8", "UNICODE (UTF-16)", "Windows"};
constexpr const char* kLineEndingTitles[] = {"CR (classic Mac)", "LF (Linux, macOS)", "CR LF (Windows)"};
// The position is both the button id and the stored style number. Ids 0 to 2 are the ones that
// leave the UUID box enabled. A further title also needs the loop bound in the constructor and the
// range check in windowDidLoad raised.
constexpr const char* kStyleTitles[] = {
    "Standard GEDCOM 5.5.1: no logs, places or books",
    "GEDCOM 5.5.1 with multimedia embedded",
    "GEDCOM 5.5 with multimedia embedded",
    "All records, with logs, places and books",
    "All records with the file's settings and thumbnails",
    "All records with the file's settings, no thumbnails",
};

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(GEDCOMDocument& document, UserDefaults& defaults, QWidget* parent)
    : KLSheet("ExportOptionsDialog", parent),
      document_(document),
      defaults_(defaults),
      whichRecords_(new QComboBox(this)),
      charSetMenu_(new QComboBox(this)),
      lineEndingMenu_(new QComboBox(this)),
      exportStyle_(new QButtonGroup(this)),
      maxLineLength_(new QLineEdit(this)),
      keepUUIDs_(new QCheckBox(tr("Keep record UUIDs in standard GEDCOM"), this)),
      okButton_(new QPushButton(tr("OK"), this)) {
    setWindowTitle(tr("Export GEDCOM File"));
    for (const char* title : kCharacterSetTitles) charSetMenu_->addItem(tr(title));
    for (const char* title : kLineEndingTitles) lineEndingMenu_->addItem(tr(title));
    auto* form = new QFormLayout;
    form->addRow(tr("Records:"), whichRecords_);
    form->addRow(tr("Character set:"), charSetMenu_);
    form->addRow(tr("Line ending:"), lineEndingMenu_);
    form->addRow(tr("Maximum line length:"), maxLineLength_);
    auto* styles = new QVBoxLayout;
    for (int style = 0; style < 6; ++style) {
        auto* row = new QRadioButton(tr(kStyleTitles[style]), this);
        exportStyle_->addButton(row, style);
        styles->addWidget(row);
    }
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(okButton_);
    okButton_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Export style:"), this));
    layout->addLayout(styles);
    layout->addWidget(keepUUIDs_);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &ExportOptionsDialog::okClick);
    connect(cancel, &QPushButton::clicked, this, &ExportOptionsDialog::cancelClick);
    // Comes last because it fills and connects the widgets made above.
    windowDidLoad();
}

void ExportOptionsDialog::windowDidLoad() {
    charSetMenu_->setCurrentIndex(ExportOptions::exportEncodingIndex());
    lineEndingMenu_->setCurrentIndex(ExportOptions::lineEndingIndex());
    maxLineLength_->setText(QString::number(defaults_.integerForKey(ExportOptions::kMaximumLineKey)));
    const int style = static_cast<int>(defaults_.integerForKey(ExportOptions::kStyleKey));
    // A stored number outside 0 to 5 selects style 0, so the sheet opens with a style checked.
    if (QAbstractButton* row = exportStyle_->button(style >= 0 && style <= 5 ? style : 0)) row->setChecked(true);
    keepUUIDs_->setChecked(ExportOptions::keepUUIDs());
    // The program's own styles always keep them.
    const auto standardStyle = [this] { keepUUIDs_->setEnabled(exportStyle_->checkedId() < 3); };
    connect(exportStyle_, &QButtonGroup::idClicked, this, standardStyle);
    // idClicked reports user clicks and not setChecked, so the box is brought in line with the
    // loaded style by hand.
    standardStyle();
    whichRecords_->addItem(tr("All Records"));
    AlbumPopUp::addAlbums(*whichRecords_, document_.gedcomModel().recordsIndex());
}

void ExportOptionsDialog::okClick() {
    // Text that is no number counts as the shortest length.
    const double length = parseDouble(maxLineLength_->text().toStdString()).value_or(0);
    // The length that comes back can differ from the typed one; the field and the choice both take
    // it, so what is shown is what is exported.
    const int kept = ExportOptions::setMaximumLineLength(length, defaults_);
    maxLineLength_->setText(QString::number(kept));
    // checkedId is -1 while no button is checked, which becomes style 0.
    const int style = std::max(exportStyle_->checkedId(), 0);
    choice_ = ExportOptions::choiceFor(charSetMenu_->currentIndex(), lineEndingMenu_->currentIndex(), style,
                                       keepUUIDs_->isChecked(), kept);
    // Set after choiceFor, whose result replaces the whole of choice_.
    choice_.records = AlbumPopUp::chosen(*whichRecords_);
    ExportOptions::setCurrentEncodingByIndex(charSetMenu_->currentIndex(), defaults_);
    ExportOptions::setCurrentLineEndingByIndex(lineEndingMenu_->currentIndex(), defaults_);
    ExportOptions::setExportStyle(style, defaults_);
    ExportOptions::setKeepUUIDs(keepUUIDs_->isChecked(), defaults_);
    // The callback that runs at the sheet's end reads choice_, so it has to be complete before the
    // base class takes over.
    KLSheet::okClick();
}

void exportGEDCOMData(GEDCOMDocument& document, UserDefaults& defaults, QWidget* window) {
    auto* sheet = new ExportOptionsDialog(document, defaults, window);
    // Turns null if the window is destroyed while the sheet is up; the callback then stops before
    // it makes a panel.
    QPointer<QWidget> alive(window);
    GEDCOMDocument* doc = &document;
    sheet->startSheet(window, [alive, doc](KLSheet& ended, const Value& context) {
        // deleteLater waits for the event loop, so the sheet can still be read for the rest of
        // this callback.
        ended.deleteLater();
        if (context.toInteger(0) != KLSheet::OKCode || !alive) return;
        const ExportChoice choice = static_cast<ExportOptionsDialog&>(ended).choice();
        auto* panel = new FilePanel(alive, QObject::tr("Select name for exported GEDCOM file"));
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setNameFilter(QObject::tr("GEDCOM (*.ged *.txt)"));
        panel->setDefaultSuffix("ged");
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowModality(Qt::WindowModal);
        // The document is held as a bare pointer. With the window as context object, both this
        // connection and the timer below lapse when the window is destroyed.
        QObject::connect(panel, &QFileDialog::fileSelected, alive, [alive, doc, choice](const QString& file) {
            const std::filesystem::path path = file.toStdString();
            // fileSelected is emitted while the panel is still closing; the zero timer starts the
            // export after that call has returned.
            QTimer::singleShot(0, alive, [doc, path, choice] { doc->startExport(path, choice, true, {}, true); });
        });
        panel->open();
    });
}

}  // namespace kl
