/*
 * Finds how two individuals are related and turns a chosen result into a stored chart report. The
 * flow starts at the window's record picker, goes on to a sheet that starts the search in its
 * constructor, and polls it with a timer until it ends. The table, the buttons and the timer all
 * take their state from the search, and trackSearchProgress is the one place that moves the sheet
 * from searching to finished. Code that needs the final rows first stops the search, waits for it
 * and calls trackSearchProgress, in that order.
 */
#include "charts/ui/RelationshipPanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/HelpTopics.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/Localized.h"
#include "charts/RelationshipChart.h"
#include "charts/RelationshipSearch.h"
#include "charts/ui/ReportsMenu.h"
#include "charts/ui/TreeChartView.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "index/IndexController.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/IndexWindow.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

Color colorOf(const QColor& color) { return {color.redF(), color.greenF(), color.blueF(), color.alphaF()}; }

// The finder's two people may be deleted by a client or in another window
// while the picker or the finder is up: nothing is searched for or charted
// about someone no longer in the database. True when it told so.
bool toldGone(const GEDCOMModel& model, std::initializer_list<const INDIRecord*> people, QWidget* over) {
    // Null entries are skipped, and the walk ends at the first person who is gone, so the user
    // gets one alert even when both were deleted.
    for (const INDIRecord* person : people)
        if (const auto gone = person ? goneText(&model, *person) : std::nullopt) {
            QApplication::beep();
            AppAlerts::criticalAlert(*gone, std::string("No relationship was found or charted."), over);
            return true;
        }
    return false;
}

}  // namespace

void RelationshipPanel::install() {
    // The captureless lambda is set once for the class, so each window's finder starts from that
    // window's own selected record.
    IndexWindow::setRelationshipFinder(
        [](IndexWindow& index) { return findRelationship(index, index.controller().selectedRecord()); });
}

bool RelationshipPanel::findRelationship(IndexWindow& index, const std::shared_ptr<GEDCOMRecord>& key) {
    auto person = std::dynamic_pointer_cast<INDIRecord>(key);
    // A null key or a record of another type ends here with false, which leaves the beep to the
    // caller.
    if (!person) return false;
    GEDCOMModel& model = index.document().gedcomModel();
    const auto list = RecordsListForPanel::listOfType(model, "INDI");
    std::string message = localized("Find relationship of %@ to").toStdString();
    // The name goes in after localizing, because the translation decides where %@ stands; a text
    // without the mark is shown as it is.
    if (const auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, person->altViewName());
    const Dictionary options{{"message", Value(message)}, {"mustSelect", Value("YES")}};
    // The picker answers later, when the window may have been closed, so the callback holds a
    // guarded pointer instead of the reference.
    QPointer<IndexWindow> window(&index);
    index.runRecordPicker(list, options, [window, person](const std::shared_ptr<GEDCOMRecord>& picked, const Dictionary&) {
        auto from = std::dynamic_pointer_cast<INDIRecord>(picked);
        if (!window || !from) return;
        // After the picker's sheet has gone, so the two sheets never overlap.
        QTimer::singleShot(0, window, [window, person, from] {
            if (!window || toldGone(window->document().gedcomModel(), {person.get(), from.get()}, window)) return;
            auto* panel = new RelationshipPanel(person, from, *window);
            panel->beginRelationshipSheet(window);
        });
    });
    return true;
}

RelationshipPanel::RelationshipPanel(std::shared_ptr<INDIRecord> to, std::shared_ptr<INDIRecord> from,
                                     IndexWindow& index)
    : KLSheet(kSheetName, &index), index_(index), toRecord_(std::move(to)), fromRecord_(std::move(from)) {
    setWindowTitle(localized("Find Relationship"));
    search_ = std::make_unique<RelationshipSearch>(index.document().gedcomModel(), toRecord_, fromRecord_);

    auto* layout = new QVBoxLayout(this);
    auto* names = new QGridLayout;
    names->addWidget(new QLabel(localized("Relationship of"), this), 0, 0);
    fromNameText_ = new QLabel(this);
    names->addWidget(fromNameText_, 0, 1);
    names->addWidget(new QLabel(localized("to"), this), 1, 0);
    toNameText_ = new QLabel(this);
    names->addWidget(toNameText_, 1, 1);
    names->setColumnStretch(1, 1);
    layout->addLayout(names);

    // Starts with one row because an empty result still shows a line of text there.
    relationships_ = new QTableWidget(1, 1, this);
    relationships_->setObjectName("relationships");
    relationships_->setHorizontalHeaderLabels({localized("Relationship")});
    relationships_->horizontalHeader()->setStretchLastSection(true);
    relationships_->verticalHeader()->hide();
    relationships_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    relationships_->setSelectionBehavior(QAbstractItemView::SelectRows);
    relationships_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(relationships_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { rowDoubleClicked(row); });
    layout->addWidget(relationships_, 1);
    cutShortText_ = new QLabel(localized("The search stopped early: the list may be incomplete."), this);
    cutShortText_->setObjectName("cutShortText");
    cutShortText_->setWordWrap(true);
    cutShortText_->hide();
    layout->addWidget(cutShortText_);

    auto* buttons = new QHBoxLayout;
    relatedHelpButton_ = new QPushButton("?", this);
    relatedHelpButton_->setObjectName("relatedHelpButton");
    relatedHelpButton_->setProperty("helpAnchor", QString::fromLatin1(HelpTopics::kRelated.data(), qsizetype(HelpTopics::kRelated.size())));
    relatedHelpButton_->setProperty("helpPrefix", "index_");
    connect(relatedHelpButton_, &QPushButton::clicked, this, &KLSheet::contextHelpTopic);
    buttons->addWidget(relatedHelpButton_);
    searchProgress_ = new QProgressBar(this);
    // Equal minimum and maximum make Qt show a busy bar, which suits a search whose length is not
    // known.
    searchProgress_->setRange(0, 0);
    searchProgress_->setTextVisible(false);
    buttons->addWidget(searchProgress_, 1);
    chartButton_ = new QPushButton(localized("Chart"), this);
    // The tag is what lets getChart go on to draw after it has stopped a running search; a sender
    // without the property reads as 0.
    chartButton_->setProperty("tag", kChartTag);
    chartButton_->setEnabled(false);
    connect(chartButton_, &QPushButton::clicked, this, [this] { getChart(chartButton_); });
    buttons->addWidget(chartButton_);
    doneButton_ = new QPushButton(localized("Stop"), this);
    doneButton_->setDefault(true);
    connect(doneButton_, &QPushButton::clicked, this, &RelationshipPanel::doneClick);
    buttons->addWidget(doneButton_);
    layout->addLayout(buttons);
    resize(420, 320);

    // windowDidLoad
    toNameText_->setText(qt(toRecord_->altViewName()));
    fromNameText_->setText(qt(fromRecord_->altViewName()));
    search_->start();
    // A search that is already over needs no timer, so the finished state is set at once and
    // timer_ stays null.
    if (!search_->searching()) {
        trackSearchProgress(false);
        return;
    }
    reloadTable();
    timer_ = new QTimer(this);
    // The search is polled from the main thread, so the widgets are touched only there and not by
    // the worker.
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, [this] { trackSearchProgress(true); });
    timer_->start();
}

// Defined here, where RelationshipSearch is a complete type, since the unique_ptr in the header
// sees only a forward declaration.
RelationshipPanel::~RelationshipPanel() = default;

// The deletion is deferred because the sheet is still running its own end code when the callback
// comes.
void RelationshipPanel::beginRelationshipSheet(QWidget* window) {
    // relationshipDone: the panel goes when its sheet ends.
    startSheet(window, [](KLSheet& sheet, const Value&) { sheet.deleteLater(); });
}

bool RelationshipPanel::searching() const { return search_->searching(); }

void RelationshipPanel::beep() {
    ++beeps_;
    QApplication::beep();
}

void RelationshipPanel::reloadTable() {
    const auto rows = search_->results();
    // The table keeps at least one row: no results give 1 row for the message, 3 results give 3
    // rows.
    const int shown = std::max<int>(1, static_cast<int>(rows.size()));
    const int selected = relationships_->currentRow();
    relationships_->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        QString text;
        if (row < static_cast<int>(rows.size()))
            text = qt(rows[static_cast<std::size_t>(row)].name);
        else if (row == 0)
            text = search_->searching() ? localized("(no relationships found yet)")
                                        : localized("No relationships were found");
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The table owns its items and deletes the one this replaces, so old rows are not freed by
        // hand.
        relationships_->setItem(row, 0, item);
    }
    // The current row is kept by its number across a refill, with the first row as the fallback.
    // The message row is not selected here, as it stands for no result.
    if (!rows.empty()) relationships_->selectRow(selected >= 0 && selected < shown ? selected : 0);
    // One result is enough to enable the chart, even while the search goes on.
    chartButton_->setEnabled(!rows.empty());
}

void RelationshipPanel::trackSearchProgress(bool fromTimer) {
    if (search_->searching()) {
        const std::size_t count = search_->resultCount();
        // The table is refilled only when the count has grown, so a tick without news leaves the
        // user's scrolling and selection alone.
        if (count > foundResults_) {
            foundResults_ = count;
            reloadTable();
        }
        return;
    }
    // Clearing timer_ tells later calls that polling is over. It is deleted later because this may
    // be running inside the timer's own timeout signal.
    if (fromTimer && timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    // The worker is waited for before cutShort and the last results are read, so the final rows
    // are complete.
    search_->wait();
    doneButton_->setText(localized("Close"));
    searchProgress_->hide();
    cutShortText_->setVisible(search_->cutShort());
    foundResults_ = search_->resultCount();
    reloadTable();
}

void RelationshipPanel::doneClick() {
    if (search_->searching()) {
        // The walk ends at its next family; what it found stays.
        search_->stop();
        search_->wait();
        // Finishes the sheet now instead of at the next tick; the button then reads Close, and a
        // second click ends the sheet.
        trackSearchProgress(timer_ != nullptr);
        return;
    }
    endWithCode(CancelCode);
}

void RelationshipPanel::rowDoubleClicked(int row) {
    // With no results the message still fills row 0, but 0 < 0 fails, so a double click on it
    // beeps.
    if (row >= 0 && static_cast<std::size_t>(row) < search_->resultCount())
        getChart(chartButton_);
    else
        beep();
}

void RelationshipPanel::getChart(QObject* sender) {
    if (search_->searching()) {
        search_->stop();
        search_->wait();
        trackSearchProgress(timer_ != nullptr);
        // After a stop, a null sender or one tagged 0 gets no chart; the chart button goes on with
        // the rows found so far.
        if (!sender || sender->property("tag").toInt() == 0) return;
    }
    // Read after the stop above, so the selected row is looked up in the finished list.
    const auto rows = search_->results();
    const int row = relationships_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        beep();
        return;
    }
    // Checked again here because the sheet may have been open for a long time since the first
    // check.
    if (toldGone(index_.document().gedcomModel(), {toRecord_.get(), fromRecord_.get()}, this)) return;
    const ChartColors colors = ChartColors::fromDefaults(index_.userDefaults(), false);
    RelationshipChart::Colors css;
    css.male = RelationshipChart::translateColor(colorOf(colors.maleCell), nullptr, false);
    css.female = RelationshipChart::translateColor(colorOf(colors.femaleCell), nullptr, false);
    // The style stays null when the window has no style library, and the chart is made with that.
    const auto style = index_.styleLibrary() ? index_.styleLibrary()->indexStyleForType("Ancest", nullptr) : nullptr;
    GEDCOMModel& model = index_.document().gedcomModel();
    RelationshipChart chart(toRecord_, fromRecord_, style, &model, css);
    const std::string page = chart.chartPage(rows[static_cast<std::size_t>(row)]);
    ReportsMenu* reports = ReportsMenu::of(index_);
    if (!reports) reports = ReportsMenu::addReportsMenu(index_);
    reports->addOpenReport(page, chart.title());
    // An empty list has returned above, so this means exactly one result. The close waits for the
    // event loop because a click or double click in this sheet is still being handled.
    if (rows.size() <= 1) QTimer::singleShot(0, this, &RelationshipPanel::doneClick);
}

}  // namespace kl
