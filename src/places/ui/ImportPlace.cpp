/*
 * Shows the sheet that downloads a place's data and lets the user pick the document, record name
 * and points to copy. The constructor ends in windowDidLoad, which starts a worker running
 * PlaceImport::collectData and fills the fields meanwhile. The worker posts its result to
 * collectIsDone, which enables OK or, on an error, ends the sheet itself. Sheet and worker share
 * one cancel flag, cleared on cancel and on destruction. The caller afterwards reads download,
 * chosenDocument and choice.
 */
#include "places/ui/ImportPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/DocController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/PlaceIndex.h"
#include "foundation/MainThread.h"
#include "places/PlaceAdvisor.h"

namespace kl {

namespace {
// The point boxes' last states, for the next sheet of this run.
bool& rememberedWithURL() {
    // Kept in memory only, so the box starts unchecked again in a new run.
    static bool on = false;
    return on;
}
bool& rememberedWithoutURL() {
    static bool on = false;
    return on;
}

QString pointsTitle(int count, bool withURL) {
    if (count == 1)
        return withURL ? QStringLiteral("Include 1 POI that has a URL") : QStringLiteral("Include 1 POI that does not have a URL");
    return (withURL ? QStringLiteral("Include %1 POIs that have a URL") : QStringLiteral("Include %1 POIs that do not have a URL"))
        .arg(count);
}

QString countryName(const std::string& code) {
    LibraryFolder* library = AppController::sharedLibrary();
    const auto name = library ? library->countryForCode(code) : std::nullopt;
    // Without a library or a known country the code itself is shown.
    return QString::fromStdString(name.value_or(code));
}
}  // namespace

ImportPlace::ImportPlace(const std::string& code, std::string requestBase, std::vector<GEDCOMDocument*> documents,
                         QWidget* parent)
    : KLSheet("ImportPlaceDialog", parent),
      requestBase_(std::move(requestBase)),
      continueThread_(std::make_shared<std::atomic<bool>>(false)) {
    // Handles rather than pointers are kept, so a document closed while the sheet is up yields
    // null from lock instead of a dangling pointer.
    for (GEDCOMDocument* document : documents) sourceDocs_.push_back(document->handle());
    auto place = PlaceAdvisor::placeLevels(code);
    placeName_ = std::move(place.placeName);
    levels_ = std::move(place.levels);
    setWindowTitle(tr("Copy To Place"));
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    downloadLabel_ = new QLabel(tr("Downloading place information..."), this);
    progress_ = new QProgressBar(this);
    // An equal minimum and maximum make the bar show activity without a percentage, as the amount
    // of work is not known.
    progress_->setRange(0, 0);
    whichDocument_ = new QComboBox(this);
    placeFld_ = new QComboBox(this);
    placeFld_->setEditable(true);
    placeFld_->setMaxVisibleItems(10);
    poisWithURLBox_ = new QCheckBox(pointsTitle(0, true), this);
    poisWithoutURLBox_ = new QCheckBox(pointsTitle(0, false), this);
    auto* buttons = new QDialogButtonBox(this);
    okButton_ = buttons->addButton(tr("New"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportPlace::okClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportPlace::cancelClick);

    auto* form = new QFormLayout;
    form->addRow(tr("Document:"), whichDocument_);
    form->addRow(tr("Place record:"), placeFld_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addLayout(form);
    layout->addWidget(poisWithURLBox_);
    layout->addWidget(poisWithoutURLBox_);
    layout->addWidget(downloadLabel_);
    layout->addWidget(progress_);
    layout->addWidget(buttons);
    // This comes last because it uses every widget made above and starts the worker.
    windowDidLoad(code);
}

// The worker is not waited for. It holds its own share of the flag, so the flag stays valid after
// the sheet is gone and tells it to drop its result.
ImportPlace::~ImportPlace() { *continueThread_ = false; }

void ImportPlace::windowDidLoad(const std::string& code) {
    *continueThread_ = true;
    poisWithURLBox_->setEnabled(false);
    poisWithoutURLBox_->setEnabled(false);
    okButton_->setEnabled(false);
    // The worker owns copies of what it needs; it reports back only while
    // the sheet still exists.
    QPointer<ImportPlace> sheet(this);
    // The flag is tested before posting, and the sheet again when the posted call runs, since it
    // can be destroyed between the two.
    QThread* worker = QThread::create([sheet, base = requestBase_, levels = levels_, running = continueThread_] {
        auto download = PlaceImport::collectData(base, levels, *running);
        if (!download || !*running) return;
        Dispatcher::current().post([sheet, download = std::move(*download)]() mutable {
            if (sheet) sheet->collectIsDone(std::move(download));
        });
    });
    // The thread has no parent and may outlive the sheet, so it deletes itself when done.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();

    label_->setText(tr("Copy the information on '%1' from the place-data service to a place record.")
                        .arg(QString::fromStdString(placeName_)));
    for (const auto& handle : sourceDocs_) {
        DocController* controller = DocController::sharedDocumentController();
        const auto document = handle.lock();
        // A document that has closed still gets an entry, with an empty title, because the combo
        // box index is used directly as the index into sourceDocs_.
        whichDocument_->addItem(controller && document ? controller->displayName(*document) : QString());
    }
    connect(whichDocument_, &QComboBox::currentIndexChanged, this, [this] { changeDocument(); });
    whichDocument_->setCurrentIndex(0);
    // Adding the first entry already selected index 0 before the signal was connected, so setting
    // it again reports no change and the call is made by hand.
    changeDocument();
    // A single level means a whole country, whose name is more use than its code. The text is set
    // after changeDocument, which puts back whatever the field held before.
    placeFld_->setEditText(levels_.size() == 1 ? countryName(code) : QString::fromStdString(placeName_));
    connect(placeFld_, &QComboBox::editTextChanged, this, [this] { controlTextDidChange(); });
    // An entry picked from the list names an existing record, so the button can say Merge without
    // a lookup.
    connect(placeFld_, &QComboBox::activated, this, [this] { okButton_->setText(tr("Merge")); });
    controlTextDidChange();
}

GEDCOMDocument* ImportPlace::chosenDocument() const {
    // Null for no selection, an index out of range or a closed document.
    if (currentIndex_ < 0 || currentIndex_ >= int(sourceDocs_.size())) return nullptr;
    return sourceDocs_[currentIndex_].lock().get();
}

void ImportPlace::changeDocument() {
    const int chosen = whichDocument_->currentIndex();
    if (chosen == currentIndex_) return;
    currentIndex_ = chosen;
    // Clearing and refilling the list changes the edit text, so what the user typed is saved here
    // and put back after. A name typed for one document thus survives a switch to another.
    const QString typed = placeFld_->currentText();
    placeFld_->clear();
    if (GEDCOMDocument* document = chosenDocument()) {
        QStringList names;
        for (const std::string& name : document->gedcomModel().places().order()) names << QString::fromStdString(name);
        placeFld_->addItems(names);
        placeFld_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
    placeFld_->setEditText(typed);
    controlTextDidChange();
}

void ImportPlace::controlTextDidChange() {
    GEDCOMDocument* document = chosenDocument();
    if (!document) return;
    // A name that already has a record in the chosen document will be merged into it, so the
    // button has to follow both the text and the document.
    const bool known = document->gedcomModel().placeForName(placeFld_->currentText().toStdString()) != nullptr;
    okButton_->setText(known ? tr("Merge") : tr("New"));
}

void ImportPlace::collectIsDone(PlaceImport::Download download) {
    // The result is stored first, because the error path below ends the sheet and its receiver
    // reads the download.
    download_ = std::move(download);
    downloadLabel_->hide();
    progress_->hide();
    // With no points of a kind its box stays disabled and unchecked, and the remembered state is
    // not applied.
    if (download_->poisWithURL > 0) {
        poisWithURLBox_->setEnabled(true);
        poisWithURLBox_->setChecked(rememberedWithURL());
        poisWithURLBox_->setText(pointsTitle(download_->poisWithURL, true));
    }
    if (download_->poisWithoutURL > 0) {
        poisWithoutURLBox_->setEnabled(true);
        poisWithoutURLBox_->setChecked(rememberedWithoutURL());
        poisWithoutURLBox_->setText(pointsTitle(download_->poisWithoutURL, false));
    }
    if (download_->error) {
        // Ending as OK, not as a cancel, is what brings the error to the user:
        // DerevAzeduze::copyPlaceNow ignores other return codes before it looks at the error.
        okClick();
        return;
    }
    okButton_->setEnabled(true);
}

// The flag is cleared first, so a download still running is not delivered to a sheet that is
// closing.
void ImportPlace::cancelClick() {
    *continueThread_ = false;
    KLSheet::cancelClick();
}

Value ImportPlace::sheetContextInfo(int returnCode) {
    if (returnCode == OKCode && download_ && !download_->error) {
        // Only a box that was offered is remembered; otherwise a place without such points would
        // overwrite the user's last choice with an unchecked box.
        if (download_->poisWithURL > 0) rememberedWithURL() = poisWithURLBox_->isChecked();
        if (download_->poisWithoutURL > 0) rememberedWithoutURL() = poisWithoutURLBox_->isChecked();
    }
    return KLSheet::sheetContextInfo(returnCode);
}

PlaceImport::Choice ImportPlace::choice() const {
    PlaceImport::Choice choice;
    // Before the download arrives the choice is empty, with no name and both point options off.
    if (!download_) return choice;
    choice.details = download_->details;
    choice.mapInfo = download_->mapInfo;
    choice.pois = download_->pois;
    choice.name = placeFld_->currentText().toStdString();
    choice.includeWithURL = download_->poisWithURL > 0 && poisWithURLBox_->isChecked();
    choice.includeWithoutURL = download_->poisWithoutURL > 0 && poisWithoutURLBox_->isChecked();
    return choice;
}

}  // namespace kl
