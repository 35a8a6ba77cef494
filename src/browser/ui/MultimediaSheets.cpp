/*
 * Builds and runs two dialogs that edit values for a caller, which reads the result back through
 * plain getters. The helper dialog maps three radio rows to the numbers 0 to 2. The link dialog
 * switches between a file and an address: setMmType brings the fields in line with the checked
 * radio button, chooseMmFile fills them from a file panel, and done refuses OK while a file name
 * does not resolve. The type applied last is kept in one static shared by all link sheets, so a
 * new sheet must set it before it reacts to toggles.
 */
#include "browser/ui/MultimediaSheets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

#include "app/ui/AppAlerts.h"
#include "app/ui/ChildDialog.h"
#include "cells/MultimediaCell.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The media kinds a multimedia file's form may name, by form type.
constexpr std::array<const char*, 15> kFormTypes{"",          "photo",      "video", "audio", "card",
                                                 "book",      "electronic", "fiche", "film",  "magazine",
                                                 "manuscript", "newspaper", "map",   "tombstone", "other"};

// The link type the sheet showed last, for every sheet of the program.
int& lastLinkType() {
    // 0 is a file, 1 a web address, -1 that no link sheet has been built yet. It is handed out by
    // reference because both the constructor and setMmType write it.
    static int type = -1;
    return type;
}

}  // namespace

// ---- the helper sheet

HelperSheet::HelperSheet(QWidget* window, const std::string& application, int option, const std::string& format)
    : QDialog(window) {
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself when it closes, so it must be created with new, and a caller's
    // pointer to it does not outlast the closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Helper Application"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text("How do you want to handle clicks on multimedia objects of type <" + format + ">?")));
    rows_ = new QButtonGroup(this);
    const char* titles[] = {"Open with this application:", "Open with the default application", "Do not open them"};
    auto* chosen = new QHBoxLayout;
    application_ = new QLineEdit(text(application));
    auto* choose = new QPushButton(tr("Choose..."));
    connect(choose, &QPushButton::clicked, this, [this] { pickHelperApplication(); });
    for (int i = 0; i < 3; ++i) {
        auto* row = new QRadioButton(tr(titles[i]));
        // The loop index becomes the button's id in the group, which is what option() returns and
        // what the constructor's option argument means.
        rows_->addButton(row, i);
        if (i == 0) {
            chosen->addWidget(row);
            chosen->addWidget(application_, 1);
            chosen->addWidget(choose);
            layout->addLayout(chosen);
        } else {
            layout->addWidget(row);
        }
    }
    // A row outside the three (an old or damaged entry) falls back to the
    // application when one is named, else to the default application.
    const int row = option >= 0 && option <= 2 ? option : (application.empty() ? 1 : 0);
    // For example, option 7 with application "viewer" checks row 0, and option 7 with no
    // application checks row 1. A valid option is kept as it is, even 0 with an empty name.
    rows_->button(row)->setChecked(true);
    confirm_ = new QCheckBox(tr("Do not ask again"));
    confirm_->setChecked(false);
    layout->addWidget(confirm_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Null for an index outside 0 to 2, since the group has no button with that id and the cast passes
// null through.
QRadioButton* HelperSheet::row(int index) const { return qobject_cast<QRadioButton*>(rows_->button(index)); }
std::string HelperSheet::application() const { return application_->text().toStdString(); }
int HelperSheet::option() const { return rows_->checkedId(); }
bool HelperSheet::doNotAskAgain() const { return confirm_->isChecked(); }

void HelperSheet::pickHelperApplication() {
    // The panel runs its own event loop, in which this sheet can be deleted; members may be
    // touched only after the pointer has been checked.
    const QPointer<HelperSheet> alive(this);
    const auto name = helperApplicationSelection(this);
    // Gone with its window while the panel was up.
    if (!alive) return;
    // Cancelling leaves both the name and the checked row alone. A pick also checks row 0, as the
    // name counts only for that row.
    if (name) {
        application_->setText(text(*name));
        rows_->button(0)->setChecked(true);
    }
}

std::optional<std::string> HelperSheet::helperApplicationSelection(QWidget* parent) {
    ChildDialog<FilePanel> panel(parent, tr("Choose Helper Application"), QStringLiteral("/usr/share/applications"),
                                 tr("Applications (*.desktop);;Programs (*)"));
    panel->setFileMode(QFileDialog::ExistingFile);
    if (!panel.accepted() || panel->chosenFiles().isEmpty()) return std::nullopt;
    // Only the last extension is dropped: "/usr/share/applications/org.example.Viewer.desktop"
    // gives "org.example.Viewer". The folder is not kept.
    return QFileInfo(panel->chosenFiles().front()).completeBaseName().toStdString();
}

// ---- the link sheet

LinkMultimediaSheet::LinkMultimediaSheet(QWidget* window, const Fields& fields, Resolver resolve)
    : QDialog(window), resolve_(std::move(resolve)) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Link to File or Address"));
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* types = new QHBoxLayout;
    fileType_ = new QRadioButton(tr("File"));
    urlType_ = new QRadioButton(tr("Web Address"));
    types->addWidget(fileType_);
    types->addWidget(urlType_);
    types->addStretch();
    layout->addLayout(types);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    // Only the field of the link's own type is filled; the other starts empty even if the caller
    // passed a value for it.
    file_ = new QLineEdit(text(fields.isURL ? std::string() : fields.file));
    auto* choose = new QPushButton(tr("Choose..."));
    connect(choose, &QPushButton::clicked, this, [this] { chooseMmFile(); });
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(choose);
    form->addRow(tr("File:"), fileRow);
    url_ = new QLineEdit(text(fields.isURL ? fields.url : std::string()));
    form->addRow(tr("Address:"), url_);
    title_ = new QLineEdit(text(fields.title));
    form->addRow(tr("Title:"), title_);
    kind_ = new QLineEdit(text(fields.kind));
    form->addRow(tr("Kind:"), kind_);
    forms_ = new QComboBox;
    // Each item carries its index in kFormTypes as data, so the order of that table is the meaning
    // of formType: 4 is "card".
    for (std::size_t i = 0; i < kFormTypes.size(); ++i) forms_->addItem(kFormTypes[i], int(i));
    formsLabel_ = new QLabel(tr("Form:"));
    form->addRow(formsLabel_, forms_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    (fields.isURL ? urlType_ : fileType_)->setChecked(true);
    lastLinkType() = fields.isURL ? 1 : 0;
    // Sets what is enabled and visible, but also replaces the kind with "url" or the resolved
    // format, so the caller's kind has to be put back after it. Hiding the form row must follow
    // too, because this call shows it for a file.
    setMmType(false);
    kind_->setText(text(fields.kind));
    if (fields.formType < 0) {
        forms_->hide();
        formsLabel_->hide();
    } else {
        // findData gives -1 for a number not in the table; the clamp then selects the empty first
        // entry.
        forms_->setCurrentIndex(std::max(0, forms_->findData(fields.formType)));
    }
    // Connected last, so that checking a button above does not run it. The two buttons exclude
    // each other, so listening to one catches a switch in either direction.
    connect(fileType_, &QRadioButton::toggled, this, [this](bool) { setMmType(true); });
}

LinkMultimediaSheet::Fields LinkMultimediaSheet::fields() const {
    Fields shown;
    shown.isURL = urlType_->isChecked();
    shown.file = file_->text().toStdString();
    shown.url = url_->text().toStdString();
    shown.title = title_->text().toStdString();
    shown.kind = kind_->text().toStdString();
    // A sheet opened with a negative formType reports 0 here, as its hidden box stays on the first
    // entry.
    shown.formType = forms_->currentData().toInt();
    return shown;
}

void LinkMultimediaSheet::setMmType(bool fromUser) {
    const int type = urlType_->isChecked() ? 1 : 0;
    // A toggle to the type already applied does nothing, so a kind typed by the user is not
    // overwritten.
    if (fromUser && type == lastLinkType()) return;
    lastLinkType() = type;
    const bool isURL = type == 1;
    file_->setEnabled(!isURL);
    url_->setEnabled(isURL);
    forms_->setVisible(!isURL);
    formsLabel_->setVisible(!isURL);
    if (isURL) {
        kind_->setText(tr("url"));
        url_->selectAll();
        return;
    }
    file_->selectAll();
    // An unset resolver counts as not found, and a name that is not found empties the kind.
    auto found = resolve_ ? resolve_(file_->text().toStdString()) : std::nullopt;
    kind_->setText(found ? text(found->format) : QString());
}

void LinkMultimediaSheet::chooseMmFile() {
    QString start;
    if (auto found = resolve_ ? resolve_(file_->text().toStdString()) : std::nullopt)
        start = QFileInfo(text(found->fullPath)).absolutePath();
    // The panel has no parent because it lives on the stack: as a child of the sheet it would be
    // deleted along with it.
    FilePanel panel(nullptr, tr("Choose File"), start);
    panel.setFileMode(QFileDialog::ExistingFile);
    // The sheet goes with its window if that closes while the panel is up.
    const QPointer<LinkMultimediaSheet> alive(this);
    if (panel.exec() != QDialog::Accepted || !alive || panel.chosenFiles().isEmpty()) return;
    const std::string chosen = panel.chosenFiles().front().toStdString();
    if (MultimediaCell::isZeroSize(chosen, true)) return;
    auto found = resolve_ ? resolve_(chosen) : std::nullopt;
    if (!found) {
        QApplication::beep();
        AppAlerts::criticalAlert("Error trying to open the selected file",
                                 std::string("You may not have permission to access that folder"), this);
        return;
    }
    // The stored form goes in, not the full path, and before the type changes, since setMmType
    // resolves whatever the field holds.
    file_->setText(text(found->stored));
    fileType_->setChecked(true);
    // Checking the button emits no toggle if File was already checked, so the kind is refreshed
    // here in either case.
    setMmType(false);
}

void LinkMultimediaSheet::done(int result) {
    // Both OK and Cancel come through here. Only accepting a file is checked; Cancel and web
    // addresses pass straight on. Returning without the base call keeps the sheet open.
    if (result == QDialog::Accepted && fileType_->isChecked() &&
        !(resolve_ && resolve_(file_->text().toStdString()))) {
        AppAlerts::criticalAlert("Multimedia file not found",
                                 std::string("Use the Choose... button to be sure to select a valid file name."), this);
        return;
    }
    QDialog::done(result);
}

}  // namespace kl
