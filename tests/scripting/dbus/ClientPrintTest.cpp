// A client's print of the document's front window (the list, a record, a
// tree chart, a stored report) to a PDF file is answered once the print has
// ended: ok with the file whole by then, or failed with the reason and no
// file when the file cannot be written, and no alert left for the user.
// While a print runs, the document reads as printing to anyone who asks. A
// chart a client shows is the front window, and what it prints, as soon as
// the client is answered; a stored report printed as soon as its show is
// answered prints the report, not the blank page it starts as.
#include "AppOnTheBus.h"
#include "RecordWindowFields.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMessageBox>
#include <QPrinter>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "browser/ui/BrowserController.h"
#include "charts/ReportCommands.h"
#include "charts/ui/RelativesController.h"
#include "document/GEDCOMModel.h"
#include "index/DocumentWindows.h"
#include "index/ui/IndexPrintView.h"
#include "index/ui/IndexWindow.h"
#include "model/INDIRecord.h"
#include "scripting/OutsideScripting.h"
#include "support/PdfText.h"

// A namespace of its own: the folder's tests are built as one unit.
namespace kl::client_print {
namespace {

namespace fs = std::filesystem;

constexpr int kRawTimeoutMilliseconds = 25000;
constexpr const char* kRawConnection = "client-print-raw-client";
// Another client: one client's requests are served in turn.
constexpr const char* kOtherConnection = "client-print-other-client";

class ClientPrint;

// The front window the client prints, brought there as a client brings it.
struct FrontWindow {
    const char* name;
    const char* windowType;  // what the document's windowType reads then
    std::function<void(ClientPrint&)> bringForward;
};

void PrintTo(const FrontWindow& w, std::ostream* out) { *out << w.name; }

class ClientPrint : public test::RecordWindowsOnTheBus, public ::testing::WithParamInterface<FrontWindow> {
protected:
    void SetUp() override {
        RecordWindowsOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        RelativesController::install(*defaults);
    }
    void TearDown() override {
        BrowserController::setPrintPanel(nullptr);
        IndexPrintView::setPrintPanel(nullptr);
        QDBusConnection::disconnectFromBus(kRawConnection);
        QDBusConnection::disconnectFromBus(kOtherConnection);
        RecordWindowsOnTheBus::TearDown();
    }

public:
    static QDBusConnection raw(const char* client = kRawConnection) {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, client);
    }
    // The call's answer, the event loop serving the bus meanwhile.
    static QDBusPendingCall send(const QDBusMessage& call, const char* client = kRawConnection) {
        QDBusPendingCall pending = raw(client).asyncCall(call, kRawTimeoutMilliseconds);
        test::spinUntil([&] { return pending.isFinished(); });
        return pending;
    }
    std::string documentPath() {
        if (!documentPath_.empty()) return documentPath_;
        QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                          KinloreScriptingDBus::kApplicationInterface, "DocumentAt");
        call << qlonglong(0);
        const QDBusMessage reply = send(call).reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return documentPath_ = reply.arguments().front().value<QDBusObjectPath>().path().toStdString();
    }
    QDBusMessage command(const std::string& path, const char* name, const QVariantMap& given = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, QString::fromStdString(path),
                                                          KinloreScriptingDBus::kObjectInterface, "Command");
        QVariantMap arguments;
        for (auto it = given.constBegin(); it != given.constEnd(); ++it)
            arguments.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value())));
        call << QString::fromLatin1(name) << arguments;
        return call;
    }
    QDBusMessage print(const fs::path& pdf, bool showDialog = false) {
        return command(documentPath(), "handlePrintScriptCommand",
                       {{"ShowPrintDialog", showDialog},
                        {"PrintSettings", QVariantMap{{"NSJobDisposition", QString("NSPrintSaveJob")},
                                                      {"NSJobSavingURL", QString::fromStdString(pdf.string())}}}});
    }
    QDBusMessage readDocument(const char* property) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, QString::fromStdString(documentPath()),
                                           KinloreScriptingDBus::kObjectInterface, "Get");
        call << QString::fromLatin1(property);
        return call;
    }
    static std::string textOf(const QDBusPendingCall& read) {
        const QDBusMessage reply = read.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return "(no answer)";
        QVariant value = reply.arguments().front();
        if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
        return value.toString().toStdString();
    }
    // A command sent to one of the sample's records.
    void toRecord(const std::string& id, const char* name) {
        const QDBusPendingCall done =
            send(command(documentPath() + "/records/" + OutsideScripting::escapeID(id), name));
        ASSERT_FALSE(done.isError()) << done.error().message().toStdString();
    }
    void bringForward() {
        const FrontWindow& front = GetParam();
        front.bringForward(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(test::spinUntil([&] { return textOf(send(readDocument("windowType"))) == front.windowType; }))
            << textOf(send(readDocument("windowType")));
    }
    static std::string alertShown() {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return (box->text() + " " + box->informativeText()).toStdString();
        return {};
    }
    static std::string readAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A PDF file as its writer leaves it once done: the header first, the
    // end-of-file mark last.
    static bool whole(const fs::path& pdf) {
        const std::string text = readAll(pdf);
        const auto last = text.find_last_not_of("\r\n");
        return text.starts_with("%PDF-") && last != std::string::npos && text.substr(0, last + 1).ends_with("%%EOF");
    }

private:
    std::string documentPath_;
};

const FrontWindow kWindows[] = {
    {"List", "IndexController", [](ClientPrint&) {}},
    {"Record", "BrowserController", [](ClientPrint& t) { t.toRecord("@I1@", "scriptShowBrowser"); }},
    {"Chart", "AncestorController", [](ClientPrint& t) { t.toRecord("@I1@", "handleShowAncestorsScriptCommand"); }},
    {"Report", "BrowserController",
     [](ClientPrint& t) {
         auto report = ReportCommands::addReport(t.document->gedcomModel(),
                                                 "<div><h1>Households of the mill</h1><p>Kept at Brennow</p></div>",
                                                 "Census", std::nullopt, 12);
         ASSERT_NE(report, nullptr);
         t.toRecord(report->grecordID(), "scriptShowBrowser");
     }},
};

// Where the file is to go, and whether it can be written there.
struct Target {
    const char* name;
    std::function<fs::path(const fs::path& root)> make;
    bool written;
};

const Target kTargets[] = {
    {"AFolderThatIsThere", [](const fs::path& root) { return root / "printed.pdf"; }, true},
    {"AMissingFolder", [](const fs::path& root) { return root / "no such folder" / "printed.pdf"; }, false},
    {"AFileInPlaceOfTheFolder",
     [](const fs::path& root) {
         std::ofstream(root / "notes.txt") << "not a folder\n";
         return root / "notes.txt" / "printed.pdf";
     },
     false},
    {"AReadOnlyFolder",
     [](const fs::path& root) {
         const fs::path locked = root / "locked";
         fs::create_directories(locked);
         fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return locked / "printed.pdf";
     },
     false},
};

TEST_P(ClientPrint, IsAnsweredOnceTheFileIsWholeOrWithWhyNothingWasWritten) {
    bringForward();
    if (HasFatalFailure()) return;
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.name);
        const fs::path pdf = target.make(root());
        // Whoever may write into a read-only folder (the superuser) meets
        // no refusal there.
        if (!target.written && fs::exists(pdf.parent_path()) && fs::is_directory(pdf.parent_path()) &&
            ::access(pdf.parent_path().c_str(), W_OK) == 0)
            continue;
        const QDBusPendingCall printed = send(print(pdf));
        ASSERT_TRUE(printed.isFinished());
        // Looked at as the answer comes, before the program runs again.
        const bool there = fs::exists(pdf);
        const bool complete = there && whole(pdf);
        if (target.written) {
            EXPECT_FALSE(printed.isError()) << printed.error().message().toStdString();
            EXPECT_TRUE(complete) << (there ? "the file was not whole yet" : "no file yet");
        } else {
            ASSERT_TRUE(printed.isError()) << "told ok";
            EXPECT_EQ(printed.error().message().toStdString(),
                      "The document could not be printed. The file \"" + pdf.string() + "\" could not be written.");
            EXPECT_FALSE(there);
            EXPECT_EQ(alertShown(), "") << "the client is told, not the user";
        }
        EXPECT_FALSE(document->printingStatusFlag());
        EXPECT_EQ(textOf(send(readDocument("windowType"))), GetParam().windowType) << "the window stays in front";
    }
}

// A print that waits on its print panel: meanwhile another client reads the
// document as printing, and the client that asked is not answered; once
// the panel prints, it is answered with the file whole.
TEST_P(ClientPrint, ReadsAsPrintingUntilThePrintHasEnded) {
    bringForward();
    if (HasFatalFailure()) return;
    const fs::path pdf = root() / "through the panel.pdf";
    std::optional<QDBusPendingCall> printed;
    std::string printingMeanwhile;
    bool answeredMeanwhile = true;
    const auto panel = [&](QPrinter& printer, QWidget*) {
        printingMeanwhile = textOf(send(readDocument("printing"), kOtherConnection));
        answeredMeanwhile = printed && printed->isFinished();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    BrowserController::setPrintPanel(panel);
    IndexPrintView::setPrintPanel(panel);
    printed.emplace(raw().asyncCall(print(pdf, true), kRawTimeoutMilliseconds));
    ASSERT_TRUE(test::spinUntil([&] { return printed->isFinished(); }));
    const bool complete = fs::exists(pdf) && whole(pdf);
    EXPECT_FALSE(printed->isError()) << printed->error().message().toStdString();
    EXPECT_TRUE(complete);
    EXPECT_EQ(printingMeanwhile, "true");
    EXPECT_FALSE(answeredMeanwhile);
    EXPECT_EQ(textOf(send(readDocument("printing"))), "false");
}

// A client that shows a chart and at once reads or prints the front window
// finds the chart there, whenever the desktop gets round to activating it.
class ClientShowsChart : public ClientPrint {};

// The command run as the client's request runs it, and the front window
// read before the program turns again: the desktop has had no chance to
// activate the chart, as on a busy desktop where that comes later.
TEST_F(ClientShowsChart, ItIsInFrontBeforeTheDesktopActivatesIt) {
    ASSERT_TRUE(test::spinUntil([&] { return textOf(send(readDocument("windowType"))) == "IndexController"; }));
    auto person = document->gedcomModel().recordWithID("@I1@");
    ASSERT_NE(person, nullptr);
    const ScriptReply shown =
        person->handleScriptCommand("handleShowAncestorsScriptCommand", Dictionary{{"initTreeMode", Value("trCH")}});
    ASSERT_FALSE(shown.failed()) << shown.error.value_or("");
    DocumentWindowController* front = indexWindow()->documentWindows().frontGEDCOMcontroller();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->windowType(), "AncestorController");
}

// Sent together, so that nothing waits between them: the chart, the front
// window's type, and its print.
TEST_F(ClientShowsChart, ItIsTheFrontWindowWhenTheAnswerComes) {
    ASSERT_TRUE(test::spinUntil([&] { return textOf(send(readDocument("windowType"))) == "IndexController"; }));
    std::string printedWindow = "(nothing printed)";
    const fs::path pdf = root() / "chart.pdf";
    const auto panel = [&](QPrinter& printer, QWidget* window) {
        printedWindow = qobject_cast<RelativesController*>(window) ? "chart" : "another window";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    IndexPrintView::setPrintPanel(panel);
    const QDBusPendingCall shown =
        raw().asyncCall(command(documentPath() + "/records/" + OutsideScripting::escapeID("@I1@"),
                                "handleShowAncestorsScriptCommand", {{"initTreeMode", QString("trCH")}}),
                        kRawTimeoutMilliseconds);
    const QDBusPendingCall front = raw().asyncCall(readDocument("windowType"), kRawTimeoutMilliseconds);
    const QDBusPendingCall printed = raw().asyncCall(print(pdf, true), kRawTimeoutMilliseconds);
    ASSERT_TRUE(test::spinUntil([&] { return shown.isFinished() && front.isFinished() && printed.isFinished(); }));
    ASSERT_FALSE(shown.isError()) << shown.error().message().toStdString();
    EXPECT_EQ(textOf(front), "AncestorController");
    EXPECT_FALSE(printed.isError()) << printed.error().message().toStdString();
    EXPECT_EQ(printedWindow, "chart");
}

// A client shows a stored report and prints the front window to a file,
// the print sent right behind the show: the file holds the report, an HTML
// report's page and a text report's text alike.
class ClientShowsReport : public ClientPrint {};

TEST_F(ClientShowsReport, ItsPrintRightAfterTheShowHoldsTheReport) {
    if (!test::hasTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"html", "<div><h1>Households of the mill</h1><p>Kept at Brennow</p></div>"},
        {"text", "Households of the mill\nKept at Brennow\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto report =
            ReportCommands::addReport(document->gedcomModel(), each.body, "Census", std::nullopt, 12);
        ASSERT_NE(report, nullptr);
        const fs::path pdf = root() / (std::string(each.name) + ".pdf");
        const QDBusPendingCall shown = raw().asyncCall(
            command(documentPath() + "/records/" + OutsideScripting::escapeID(report->grecordID()), "scriptShowBrowser"),
            kRawTimeoutMilliseconds);
        const QDBusPendingCall printed = raw().asyncCall(print(pdf), kRawTimeoutMilliseconds);
        ASSERT_TRUE(test::spinUntil([&] { return shown.isFinished() && printed.isFinished(); }));
        ASSERT_FALSE(shown.isError()) << shown.error().message().toStdString();
        ASSERT_FALSE(printed.isError()) << printed.error().message().toStdString();
        EXPECT_TRUE(whole(pdf));
        const auto text = test::readPdfText(pdf);
        ASSERT_TRUE(text);
        std::string words;
        for (const auto& word : text->words) words += word.text + " ";
        EXPECT_NE(words.find("Households of the mill"), std::string::npos) << "printed: '" << words << "'";
        EXPECT_NE(words.find("Brennow"), std::string::npos) << "printed: '" << words << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ClientPrint, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<FrontWindow>& info) { return info.param.name; });

}  // namespace
}  // namespace kl::client_print
