/*
 * Builds the sheet that asks which open database to merge from, which of its records to take, and
 * how to label the result. The constructor fills the database list and the remembered note
 * settings, changeDocument() refills the records list whenever another database is picked, and
 * answer() turns the controls into a MergeAnswer once the sheet ends. The note settings are shared
 * by all sheets of the run and are written back only on OK.
 */
#include "index/ui/MergeOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/AlbumPopUp.h"
#include "app/ui/DocController.h"
#include "dates/DateBridge.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"

namespace kl {

namespace {

// What the sheet remembers between uses, for the whole run.
struct SheetMemory {
    bool attachLink = false;
    std::string linkText;
};

SheetMemory& memory() {
    static SheetMemory remembered;
    return remembered;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Reaches sheets made afterwards; one already built keeps the text in its field.
void MergeOptions::setAttachLinkText(std::string text) { memory().linkText = std::move(text); }

// The sheet's own document stays in the list passed on, and the constructor leaves it out of the
// choices. Without a document controller the list of databases is empty.
MergeOptions* MergeOptions::initForDoc(GEDCOMDocument& document, QWidget* parent) {
    std::vector<OpenDocument> open;
    if (DocController* controller = DocController::sharedDocumentController())
        for (GEDCOMDocument* each : controller->documents()) open.push_back({each, controller->displayName(*each)});
    return new MergeOptions(document, std::move(open), parent);
}

MergeOptions::MergeOptions(GEDCOMDocument& document, std::vector<OpenDocument> openDocuments, QWidget* parent)
    : KLSheet("MergeOptionsDialog", parent), document_(document) {
    setWindowTitle(tr("Merge"));
    whichDocument_ = new QComboBox(this);
    whichRecords_ = new QComboBox(this);
    attachLinkBox_ = new QCheckBox(tr("Link each merged record to a note with this text:"), this);
    linkText_ = new QLineEdit(this);
    createAlbumText_ = new QLineEdit(this);
    createAlbumText_->setMinimumWidth(280);

    for (std::size_t i = 0; i < openDocuments.size(); ++i) {
        // Every document is stored, this one included, so positions here run one ahead of the
        // combo box after myIndex_; documentAt() makes up for that.
        sourceDocs_.emplace_back(openDocuments[i].document);
        if (openDocuments[i].document == &document_) {
            myIndex_ = static_cast<int>(i);
            continue;
        }
        whichDocument_->addItem(openDocuments[i].displayName);
    }
    attachLinkBox_->setChecked(memory().attachLink);
    linkText_->setText(qt(memory().linkText));
    std::string time;
    // A statement of its own, so that the time is filled in before the album name below reads it.
    const std::string date = todayDateString(&time);
    createAlbumText_->setText(qt("Merged " + date + " " + time));

    auto* form = new QFormLayout;
    form->addRow(tr("Merge records from:"), whichDocument_);
    form->addRow(tr("Records:"), whichRecords_);
    form->addRow(attachLinkBox_);
    form->addRow(tr("Note text:"), linkText_);
    form->addRow(tr("Album for merged records:"), createAlbumText_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Merge"));
    connect(buttons, &QDialogButtonBox::accepted, this, &KLSheet::okClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &KLSheet::cancelClick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(whichDocument_, &QComboBox::activated, this, &MergeOptions::changeDocument);
    // Setting the index from code does not emit activated, so the records list is filled by a
    // direct call.
    if (whichDocument_->count() > 0) {
        whichDocument_->setCurrentIndex(0);
        changeDocument(0);
    }
}

MergeSource MergeOptions::documentAt(int position) const {
    if (position < 0) return {};
    // With documents A, this one and B, myIndex_ is 1 and the combo box shows A and B: position 0
    // stays 0 (A), position 1 becomes 2 (B).
    const int at = myIndex_ >= 0 && position >= myIndex_ ? position + 1 : position;
    return at < static_cast<int>(sourceDocs_.size()) ? sourceDocs_[static_cast<std::size_t>(at)] : MergeSource();
}

void MergeOptions::changeDocument(int position) {
    // Picking the same database again keeps the album already chosen.
    if (position == currentIndex_) return;
    currentIndex_ = position;
    whichRecords_->clear();
    whichRecords_->addItem(tr("All Records"));
    // A database closed since the sheet came up has no albums to list; the
    // merge tells that it is gone.
    if (GEDCOMDocument* source = documentAt(position).get())
        AlbumPopUp::addAlbums(*whichRecords_, source->gedcomModel().recordsIndex());
    whichRecords_->setCurrentIndex(0);
}

std::optional<MergeAnswer> MergeOptions::answer(int returnCode) {
    if (returnCode != OKCode) return std::nullopt;
    // Remembered only past the OK check, so cancelling leaves the earlier settings in place.
    memory().attachLink = attachLinkBox_->isChecked();
    memory().linkText = linkText_->text().toStdString();
    MergeAnswer answer;
    answer.sourceDoc = documentAt(whichDocument_->currentIndex());
    answer.album = AlbumPopUp::chosen(*whichRecords_);
    // The text is remembered even with the box unchecked, but goes into the answer only when it is
    // checked.
    if (attachLinkBox_->isChecked()) answer.linkText = memory().linkText;
    answer.createAlbumName = createAlbumText_->text().toStdString();
    return answer;
}

}  // namespace kl
