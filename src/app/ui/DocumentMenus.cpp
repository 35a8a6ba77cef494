/*
 * Builds a document window's record menus and carries out what the document's commands ask of the
 * desktop. A tagged item goes through performCommand to the shared DocumentCommands object, which
 * calls back into this class as its host for alerts, sheets, the clipboard and record selection.
 * The list of tagged actions links the menus together: opening a menu validates only the items in
 * that list, and lookup by tag searches it. The window's own knowledge arrives through hooks, and
 * those that are unset give an empty result, do nothing or use a default.
 */
#include "app/ui/DocumentMenus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/AppController.h"
#include "app/NewFileSettings.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/MultimediaOptions.h"
#include "app/ui/NewFileOptions.h"
#include "app/ui/PageLayoutSheet.h"
#include "app/ui/TempolinClient.h"
#include "document/GEDCOMDocument.h"
#include "app/ui/FamilySearchTermsSheet.h"
#include "app/ui/SpeechReader.h"
#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"
#include "model/HEADRecord.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// How Tempolin is started: the program, and the start time in milliseconds that is handed to the
// client with it.
struct TempolinProgram {
    QString program = TempolinClient::defaultProgram();
    int startMilliseconds = 10000;
};

// Being local to the function, the object is built on first use, so defaultProgram() does not run
// while the program's statics are being initialised.
TempolinProgram& tempolinProgram() {
    static TempolinProgram program;
    return program;
}

}  // namespace

// Replaces the one shared setting, so it affects the dates sent from every window from then on.
void DocumentMenus::setTempolinProgram(const QString& program, int startMilliseconds) {
    tempolinProgram() = {program, startMilliseconds};
}

// The window is the QObject parent and deletes this object. The command object gets *this as its
// host while construction is still under way; the addresses are set in the body, once it exists.
DocumentMenus::DocumentMenus(QMainWindow& window, GEDCOMDocument& doc, UserDefaults& defaults, Window hooks)
    : QObject(&window), window_(window), doc_(doc), defaults_(defaults), hooks_(std::move(hooks)),
      commands_(doc.gedcomModel(), doc.undo(), *this) {
    readAddresses();
}

// The preferences window may have changed them since the window opened.
void DocumentMenus::readAddresses() {
    // A key that is not set becomes an empty address, which also replaces an address read earlier.
    commands_.setGenealogySearchAddress(defaults_.stringForKey(kGenealogySearchKey).value_or(std::string()));
    commands_.setTempolinDownloadAddress(defaults_.stringForKey(kTempolinDownloadKey).value_or(std::string()));
}

// Callers should fetch the commands anew for each use instead of keeping the reference, since the
// addresses are refreshed only on the way through here.
DocumentCommands& DocumentMenus::commands() {
    readAddresses();
    return commands_;
}

// Either menu may be null: without an Edit menu Copy Special is left out, while a missing Records
// menu is created on the menu bar. The result belongs to the window, so the caller must not delete
// it.
DocumentMenus* DocumentMenus::addDocumentMenus(QMainWindow& window, GEDCOMDocument& doc, UserDefaults& defaults,
                                               QMenu* edit, QMenu* records, Window hooks) {
    auto* menus = new DocumentMenus(window, doc, defaults, std::move(hooks));
    if (edit) {
        edit->addSeparator();
        menus->addItem(edit, tr("Copy Special"), kCopySpecialTag);
        // Passing menus as the context object ends the connection when it is destroyed, so the
        // captured pointer is not used after that.
        connect(edit, &QMenu::aboutToShow, menus, [menus, edit] { menus->validateMenu(edit); });
    }
    if (!records) {
        records = new QMenu(tr("&Records"), &window);
        window.menuBar()->addMenu(records);
    }
    records->addSeparator();
    QMenu* made = records->addMenu(tr("New"));
    menus->newMenu_ = made;
    struct Item {
        const char* title;
        int tag;
    };
    // The order here is the order in the menu, and the entry with a null title becomes a
    // separator. The tag, not the title, decides which command runs, so titles can be reworded
    // freely.
    const Item newItems[] = {
        {"Individual (Male)", kNewMaleTag}, {"Individual (Female)", kNewFemaleTag}, {"Family...", kNewFamilySheetTag},
        {"Family with Spouses", kNewFamilyWithSpousesTag}, {"Family with Children", kNewFamilyWithChildrenTag},
        {nullptr, 0}, {"Place", 4104}, {"Source", 4105}, {"Multimedia", kNewMultimediaTag}, {"Repository", 4107},
        {"Submitter", 4108}, {"Submission", kNewSubmissionTag}, {"Note", 4110}, {"Research Log", 4112},
        {"Book Style", kNewBookTag}, {"Report", 4114},
    };
    for (const Item& item : newItems) {
        if (!item.title)
            made->addSeparator();
        else
            menus->addItem(made, tr(item.title), item.tag);
    }
    // The submenu needs its own connection, because validating the Records menu looks at that
    // menu's direct items and does not descend into submenus.
    connect(made, &QMenu::aboutToShow, menus, [menus, made] { menus->validateMenu(made); });

    menus->homeMenu_ = records->addMenu(tr("Home Records"));
    connect(menus->homeMenu_, &QMenu::aboutToShow, menus, &DocumentMenus::fillHomeMenu);
    // Filling once now puts the home items in the tagged list, so action() finds them before the
    // menu has ever been opened.
    menus->fillHomeMenu();

    records->addSeparator();
    menus->addItem(records, tr("Read to Me"), kReadToMeTag);
    // Made without addItem, so it carries no tag: validateMenu skips it and action() cannot find
    // it. That is why the pointer is kept. The genealogy item below works the same way.
    menus->tempolin_ = records->addAction(tr("Send Date to Tempolin"), menus, [menus] {
        menus->commands_.openTempolin();
    });
    records->addAction(tr("Multimedia Options..."), menus, [menus] { menus->showMultimediaOptions(); });
    records->addSeparator();
    menus->addItem(records, tr("Search the Web"), kWebSearchTag);
    menus->addItem(records, tr("Search Map"), kMapSearchTag);
    menus->genealogy_ = records->addAction(tr("Search Genealogy Records..."), menus, [menus] {
        menus->commands_.tryFamilySearch();
    });
    connect(records, &QMenu::aboutToShow, menus, [menus, records] { menus->validateMenu(records); });
    return menus;
}

// The tag is kept twice: in the item's data for validation and lookup, and in the lambda for
// running the command. Changing the data later would therefore not change what the item does.
QAction* DocumentMenus::addItem(QMenu* menu, const QString& title, int tag) {
    QAction* item = menu->addAction(title);
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, tag] { performCommand(tag); });
    actions_.push_back(item);
    return item;
}

// Gives the first item with the tag, or null. Home items are replaced at each refill, so a pointer
// to one should not be kept.
QAction* DocumentMenus::action(int tag) const {
    for (QAction* item : actions_)
        if (item->data().toInt() == tag) return item;
    return nullptr;
}

void DocumentMenus::validateMenu(QMenu* menu) {
    for (QAction* item : menu->actions()) {
        // Separators, submenu entries and untagged items are not in the list and keep their state.
        if (std::find(actions_.begin(), actions_.end(), item) == actions_.end()) continue;
        const auto answer = validateMenuTag(item->data().toInt());
        // No answer means the tag is not served here, so the item is left as it stands.
        if (!answer) continue;
        item->setEnabled(answer->enabled);
        if (answer->title) item->setText(tr(answer->title->c_str()));
    }
}

// Rebuilds the submenu from the document's header each time it opens, so changed home records show
// up.
void DocumentMenus::fillHomeMenu() {
    for (QAction* item : homeMenu_->actions()) {
        // The item must leave the list before it is deleted, or validation and lookup would meet a
        // dangling pointer. removeAction only detaches it, so the deletion is separate, and
        // deleteLater puts it off until control is back in the event loop.
        actions_.erase(std::remove(actions_.begin(), actions_.end(), item), actions_.end());
        homeMenu_->removeAction(item);
        item->deleteLater();
    }
    const auto header = std::dynamic_pointer_cast<HEADRecord>(doc_.gedcomModel().header());
    const std::vector<std::string> titles =
        header ? header->homeRecordsMenuTitles() : std::vector<std::string>(1, HEADRecord::kNoHomeRecord);
    // The position in the title list is coded into the tag: the third title, n = 2, gets
    // kHomeRecordTag + 2. Tags must therefore follow the header's order. Without a header the
    // single kNoHomeRecord title is shown.
    for (std::size_t n = 0; n < titles.size(); ++n) addItem(homeMenu_, qt(titles[n]), kHomeRecordTag + static_cast<int>(n));
}

bool DocumentMenus::performCommand(int tag) {
    readAddresses();
    // The toolbar's save item is the document's too.
    if (tag == 1004) {
        // Saving goes through the shared controller rather than the command object. The tag counts
        // as served even when there is no controller.
        if (DocController* controller = DocController::sharedDocumentController()) controller->saveDocument(doc_);
        return true;
    }
    return commands_.performCommand(tag);
}

std::optional<DocumentMenuAnswer> DocumentMenus::validateMenuTag(int tag) {
    // The merge, relationship and tree items are validated by the
    // document though other windows run them.
    const bool validated = tag == kMergeTwoFilesTag || tag == kFindRelationshipTag || tag == kAncestorsTag ||
                           tag == kDescendantsTag;
    if (!validated && !DocumentCommands::handlesTag(tag)) return std::nullopt;
    // The number of open documents is one of the facts the answer rests on; without a controller
    // this document is counted as the only one.
    const DocController* controller = DocController::sharedDocumentController();
    return DocumentCommands::validateMenuTag(tag, commands_.facts(controller ? controller->documents().size() : 1));
}

PageLayoutSheet* DocumentMenus::runPageLayout(int context) {
    return PageLayoutSheet::runPageLayout(doc_, &window_, context);
}

MultimediaOptions* DocumentMenus::showMultimediaOptions() {
    MultimediaOptions* options = MultimediaOptions::forDocument(doc_);
    if (!options) options = new MultimediaOptions(doc_, &window_);
    // The title is set at each showing, so it follows a changed file name. A file family.ged gives
    // "family Multimedia Options"; a document without a file leaves the title alone.
    if (const auto file = doc_.fileURL())
        options->setWindowTitle(tr("%1 Multimedia Options").arg(qt(file->stem().string())));
    options->showWindow();
    return options;
}

MultimediaOptions* DocumentMenus::noShowMultimediaOptions() {
    if (MultimediaOptions* options = MultimediaOptions::forDocument(doc_)) {
        options->cancelUpdates();
        options->close();
        return options;
    }
    return new MultimediaOptions(doc_, &window_);
}

// ---- DocumentCommandsHost

DocumentMenus::RecordPtr DocumentMenus::keyWindowRecord() { return hooks_.keyRecord ? hooks_.keyRecord() : nullptr; }

std::vector<DocumentMenus::RecordPtr> DocumentMenus::keyWindowRecords() {
    return hooks_.keyRecords ? hooks_.keyRecords() : std::vector<RecordPtr>();
}

std::optional<std::string> DocumentMenus::selectedBrowserText() {
    return hooks_.selectedText ? hooks_.selectedText() : std::nullopt;
}

void DocumentMenus::selectRecord(const RecordPtr& record) {
    if (hooks_.select) hooks_.select(record);
}

// Opening waits for a later pass of the event loop, after the calling command has returned. The
// queued call is dropped if this object goes first, and the weak pointer means a record freed in
// the meantime is neither kept alive nor opened.
void DocumentMenus::openRecordLater(const RecordPtr& record, bool linkFile) {
    if (!hooks_.open) return;
    QMetaObject::invokeMethod(
        this, [this, weak = std::weak_ptr<GEDCOMRecord>(record), linkFile] {
            if (const auto alive = weak.lock()) hooks_.open(alive, linkFile);
        },
        Qt::QueuedConnection);
}

void DocumentMenus::beep() {
    if (hooks_.beep)
        hooks_.beep();
    else
        QApplication::beep();
}

void DocumentMenus::informationalAlert(const std::string& message, const std::string& information) {
    AppAlerts::infoAlert(message, information, &window_);
}

void DocumentMenus::criticalAlert(const std::string& message, const std::string& information) {
    AppAlerts::criticalAlert(message, information, &window_);
}

void DocumentMenus::askQuestion(const std::string& message, const std::string& information,
                                const std::vector<std::string>& buttons, bool critical, Answer answer) {
    // Missing buttons become nullopt: with two names given, at(2) is empty and no third title is
    // passed. Names after the third are ignored.
    const auto at = [&](std::size_t i) -> AppAlerts::Title {
        return i < buttons.size() ? AppAlerts::Title(buttons[i]) : std::nullopt;
    };
    AppAlerts::beginAlertSheet(&window_, critical ? AlertButtons::Critical : AlertButtons::Informational, message, information,
                               AlertButtons(at(0), at(1), at(2)),
                               [answer = std::move(answer)](int response) { answer(response - 1000); });
}

void DocumentMenus::showNewFamilySheet(std::function<void(int, const Array&)> ended) {
    auto* sheet = new NewFileOptions(&doc_, NewFileSettings::NewFamily, &window_);
    sheet->startSheet(&window_, [ended = std::move(ended)](KLSheet& done, const Value& code) {
        // The settings are copied out before the sheet is scheduled for deletion, so the handler
        // works on its own copy. The downcast holds because this sheet was created as a
        // NewFileOptions just above; the search terms sheet follows the same pattern.
        const Array settings = static_cast<NewFileOptions&>(done).fileSettings();
        done.deleteLater();
        ended(static_cast<int>(code.toInteger(KLSheet::CancelCode)), settings);
    });
}

void DocumentMenus::showSearchTermsSheet(const Terms& terms, std::function<void(int, const Terms&)> ended) {
    auto* sheet = new FamilySearchTermsSheet(terms, &window_);
    sheet->startSheet(&window_, [ended = std::move(ended)](KLSheet& done, const Value& code) {
        const Terms entered = static_cast<FamilySearchTermsSheet&>(done).terms();
        done.deleteLater();
        ended(static_cast<int>(code.toInteger(KLSheet::CancelCode)), entered);
    });
}

void DocumentMenus::setClipboardText(const std::string& text) { QApplication::clipboard()->setText(qt(text)); }

void DocumentMenus::speak(const std::string& text, double minVolume, const std::string& title) {
    Logger::log(title);
    SpeechReader::readText(
        text, minVolume, title, &window_, [this] { beep(); },
        [this](const std::string& message, const std::string& information) {
            AppAlerts::infoAlert(message, information, &window_);
        });
}

void DocumentMenus::sendDateToTempolin(const std::string& date, std::function<void(bool sent)> done) {
    const TempolinProgram& program = tempolinProgram();
    // Tempolin may come after this window has gone: then nobody is told.
    QPointer<DocumentMenus> self(this);
    TempolinClient::enterDateText(
        qt(date),
        [self, done = std::move(done)](bool sent) {
            if (self && done) done(sent);
        },
        program.program, program.startMilliseconds);
}

void DocumentMenus::openAddress(const std::string& address) { AppController::openAddress(address); }

void DocumentMenus::launchSearch(const std::string& words, int tag) { AppController::launchGoogleSearch(words, tag); }

}  // namespace kl
