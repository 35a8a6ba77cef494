/*
 * Reads page settings from a print info dictionary, as a QPageLayout or as the starting state of a
 * sheet that edits them. The sheet keeps its own copy of the dictionary, and printInfo() writes
 * the choices over a copy of that, so keys it does not show survive. runPageLayout picks one of
 * the document's three dictionaries by context and hands the edited one back unless the sheet was
 * cancelled.
 */
#include "app/ui/PageLayoutSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/PrintMarginsView.h"
#include "document/DocumentCommands.h"
#include "document/GEDCOMDocument.h"

namespace kl {

namespace {

constexpr const char* kPaperName = "PaperName";
constexpr const char* kOrientation = "Orientation";

// Both the papers offered, in menu order, and the ones paperOf recognises: a stored name outside
// this list reads as Letter.
const QPageSize::PageSizeId kPapers[] = {QPageSize::Letter, QPageSize::Legal,   QPageSize::Tabloid,
                                         QPageSize::A3,     QPageSize::A4,      QPageSize::A5,
                                         QPageSize::B5,     QPageSize::Executive};

// Matches the stored name against Qt's paper keys without regard to case, so "a4" finds A4. A
// missing name or one that is no string gives Letter.
QPageSize paperOf(const Dictionary& printInfo) {
    const Value* name = printInfo.get(kPaperName);
    if (name && name->string())
        for (const QPageSize::PageSizeId id : kPapers)
            if (QPageSize::key(id).compare(QString::fromStdString(*name->string()), Qt::CaseInsensitive) == 0)
                return QPageSize(id);
    return QPageSize(QPageSize::Letter);
}

// The number 1 means landscape; a missing value, another type or another number means portrait.
bool landscapeOf(const Dictionary& printInfo) {
    const Value* orientation = printInfo.get(kOrientation);
    return orientation && orientation->isNumber() && orientation->toInteger() == 1;
}

// A missing or non-numeric margin counts as 0, and a negative one is raised to 0: -18 gives 0.
double marginOf(const Dictionary& printInfo, const char* key) {
    const Value* value = printInfo.get(key);
    return value && value->isNumber() ? std::max(0.0, value->toReal(0)) : 0.0;
}

}  // namespace

QPageLayout PageLayoutSheet::pageLayout(const Dictionary& printInfo) {
    const QMarginsF margins(marginOf(printInfo, "LeftMargin"), marginOf(printInfo, "TopMargin"),
                            marginOf(printInfo, "RightMargin"), marginOf(printInfo, "BottomMargin"));
    QPageLayout layout(paperOf(printInfo), landscapeOf(printInfo) ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(), QPageLayout::Point);
    // Margins the paper cannot hold are given up rather than refused.
    layout.setMode(QPageLayout::StandardMode);
    // One margin out of range makes setMargins refuse the whole set. A left margin of 700 points
    // on portrait Letter, 612 points wide, therefore leaves all four at 0.
    if (!layout.setMargins(margins)) layout.setMargins(QMarginsF());
    return layout;
}

// A dictionary without the key counts as fitting.
bool PageLayoutSheet::fitsToPageWidth(const Dictionary& printInfo) {
    const Value* fit = printInfo.get(kFitToPageWidth);
    return !fit || fit->toBool(true);
}

PageLayoutSheet::PageLayoutSheet(const Dictionary& printInfo, bool withMargins, QWidget* parent, bool withFit)
    : KLSheet("PageLayout", parent), printInfo_(printInfo) {
    setWindowTitle(tr("Page Setup"));
    paper_ = new QComboBox(this);
    const QPageSize current = paperOf(printInfo);
    for (const QPageSize::PageSizeId id : kPapers) {
        // The item shows the paper's name but carries its key, which printInfo() stores and
        // paperOf looks up.
        paper_->addItem(QPageSize::name(id), QPageSize::key(id));
        if (QPageSize(id).isEquivalentTo(current)) paper_->setCurrentIndex(paper_->count() - 1);
    }
    auto* portrait = new QRadioButton(tr("Portrait"), this);
    auto* landscape = new QRadioButton(tr("Landscape"), this);
    orientation_ = new QButtonGroup(this);
    // The ids are the values stored under the orientation key: 0 portrait, 1 landscape.
    orientation_->addButton(portrait, 0);
    orientation_->addButton(landscape, 1);
    (landscapeOf(printInfo) ? landscape : portrait)->setChecked(true);
    auto* orientationRow = new QHBoxLayout;
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);

    auto* form = new QFormLayout;
    form->addRow(tr("Paper size:"), paper_);
    form->addRow(tr("Orientation:"), orientationRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (withFit) {
        fit_ = new QCheckBox(tr("Fit columns to the page width"), this);
        fit_->setToolTip(tr("Off: columns that do not fit one page print on further pages beside it"));
        fit_->setChecked(fitsToPageWidth(printInfo));
        layout->addWidget(fit_);
    }
    if (withMargins) {
        margins_ = new PrintMarginsView(this);
        margins_->fillMarginsCtrl(printInfo);
        layout->addWidget(margins_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &KLSheet::okClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &KLSheet::cancelClick);
    layout->addWidget(buttons);
}

// Context 2 edits the chart's settings, 1 the browser's and any other value the document's print
// info. The chart gets no margins, and the fit box appears for context 0 alone. The document must
// still exist when the sheet ends, because the callback writes to it through a plain pointer.
PageLayoutSheet* PageLayoutSheet::runPageLayout(GEDCOMDocument& document, QWidget* window, int context) {
    const Dictionary& settings =
        context == 2 ? document.chartInfo() : context == 1 ? document.browserInfo() : document.printInfo();
    auto* sheet = new PageLayoutSheet(settings, context != 2, window, context == 0);
    GEDCOMDocument* doc = &document;
    sheet->startSheet(window, [doc, context](KLSheet& done, const Value& code) {
        auto& layout = static_cast<PageLayoutSheet&>(done);
        // An ending code that is no number counts as Cancel, so nothing is stored.
        const int returned = static_cast<int>(code.toInteger(KLSheet::CancelCode));
        Dictionary edited = layout.printInfo();
        // printInfo() leaves the margins out, so they are added here, before edited is moved into
        // the document. The null test covers the chart's sheet, which has no margins view.
        if (DocumentCommands::pageLayoutDidEnd(returned, context) && layout.marginsView())
            layout.marginsView()->readMarginsView(edited);
        if (returned != KLSheet::CancelCode) {
            if (context == 2)
                doc->setChartInfo(std::move(edited));
            else if (context == 1)
                doc->setBrowserInfo(std::move(edited));
            else
                doc->setPrintInfo(std::move(edited));
        }
        // Deferred because the sheet itself is calling this function. The pointer runPageLayout
        // returns is not to be used once the sheet has ended and been deleted.
        done.deleteLater();
    });
    return sheet;
}

void PageLayoutSheet::setLandscape(bool landscape) { orientation_->button(landscape ? 1 : 0)->setChecked(true); }

Dictionary PageLayoutSheet::printInfo() const {
    Dictionary info = printInfo_;
    info.set(kPaperName, paper_->currentData().toString().toStdString());
    info.set(kOrientation, static_cast<std::int64_t>(orientation_->checkedId() == 1 ? 1 : 0));
    // Without the box the key stays as it came, present or not.
    if (fit_) info.set(kFitToPageWidth, fit_->isChecked());
    return info;
}

}  // namespace kl
