// Record pages in the web engine: a page's style sheet and script work as
// in a browser, its record links open records, a link aimed at a frame
// stays in the pane and one that asks for a new window goes through the
// same policy; the page measures its height (asking again while it has
// none); a stored report prints through the engine; and a hostile page
// shows without running anything from the record data, reading local
// files or following script addresses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/AppController.h"
#include "app/ui/UiTestSupport.h"
#include "browser/ui/BrowserTestSupport.h"
#include "cells/EditPaneCell.h"
#include "cells/WebPaneLinks.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/WebPageRules.h"
#include "cells/ui/WebPaneView.h"
#include "charts/ReportCommands.h"
#include "model/ReportRecord.h"
#include "support/PdfText.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPages =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Wren /Ashby/\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n"
    "0 @N1@ NOTE <div><h1>Orchard</h1><p>Kept by <a href='//@I1@'>Wren</a>.</p></div>\n"
    // What a hostile file may hold: script, a script address, handlers,
    // a link to a record that is not there, markup that never closes.
    "0 @N2@ NOTE <div><h1>Hostile</h1><script>document.title = 'ran';</script>"
    "<a id='j' href=\"javascript:document.title='clicked'\">j</a><img src=x onerror=\"document.title='error'\">"
    "<a id='gone' href='//@I9@'>gone</a><p><b>never closed<table><tr><td>cell</div>\n"
    "0 TRLR\n";

// What a script answers in the program's own world ("<no answer>" when
// nothing comes).
QString evaluate(QWebEnginePage& page, const QString& script,
                 quint32 world = QWebEngineScript::ApplicationWorld) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, world, [answer](const QVariant& value) { *answer = value; });
    test::processUntil([&] { return answer->has_value(); });
    return answer->has_value() ? (*answer)->toString() : QStringLiteral("<no answer>");
}

class RecordPages : public BrowserWindows {
protected:
    BrowserController* openOn(const std::string& id) { return openRecordOf(window, "pages.ged", kPages, id); }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return doc->gedcomModel().recordWithID(id); }
    bool opened(const std::string& id) {
        return test::processUntil([&] {
            for (BrowserController* b : browsers(*window))
                if (b->theRecord() == record(id)) return true;
            return false;
        });
    }
    // A page of the test's own beside a style sheet, loaded in the pane.
    fs::path writePage(const std::string& name, const std::string& body) {
        const fs::path folder = root() / "pages";
        fs::create_directories(folder);
        std::ofstream(folder / "sheet.css") << "h1 { color: rgb(10, 20, 30); } p.wide { width: 321px; }";
        std::ofstream(folder / name) << "<!DOCTYPE html>\n<html><head><title>Page</title>"
                                        "<link rel='stylesheet' type='text/css' href='file://"
                                     << (folder / "sheet.css").string() << "'></head><body>" << body
                                     << "</body></html>";
        return folder / name;
    }
    static bool loaded(WebPaneView& page, const QString& marker) {
        return test::processUntil(
            [&] { return !page.isLoading() && evaluate(*page.page(), "document.body.textContent").contains(marker); });
    }
    // A click of the user's on the element: some navigations (a new
    // window) the engine allows only from a real gesture.
    static void clickOn(WebPaneView& page, const QString& id) {
        const QString box = evaluate(*page.page(), QString("(function () { var r = document.getElementById('%1')"
                                                            ".getBoundingClientRect(); return Math.round(r.left + r.width / 2)"
                                                            " + ',' + Math.round(r.top + r.height / 2); })()")
                                                        .arg(id));
        const QStringList at = box.split(',');
        ASSERT_EQ(at.size(), 2) << box.toStdString();
        QWidget* target = page.focusProxy() ? page.focusProxy() : &page;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
    }
    static void screenshot(BrowserController& browser, const char* name) {
        browser.resize(700, 560);
        browser.show();
        settle();
        // A resize rebuilds the window, and its page loads again.
        if (WebPaneView* page = browser.textPaneScroller()->webPane())
            test::processUntil([&] {
                return !browser.needsReload() && !page->isLoading() &&
                       evaluate(*page->page(), "document.readyState") == "complete";
            });
        // Under a real display (xvfb-run) the page itself is in the picture.
        QScreen* screen = browser.window()->screen();
        const QPixmap shot = QGuiApplication::platformName() == "xcb" && screen
                                 ? screen->grabWindow(browser.window()->winId())
                                 : browser.window()->grab();
        EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(KL_BINARY_DIR) / name).string())));
    }
    IndexWindow* window = nullptr;
};

TEST_F(RecordPages, AWindowWithoutAPageMakesNoWebView) {
    BrowserController* browser = openOn("@I1@");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->textPaneScroller()->webPane(), nullptr);
    EXPECT_TRUE(browser->findChildren<QWebEngineView*>().isEmpty()) << "the engine is not asked for";
}

TEST_F(RecordPages, APageRunsItsStyleAndScriptAndItsLinksStayInThePolicy) {
    // Records open in windows of their own, so this page stays shown.
    defaults->setObject(Value(false), "Reuse Windows");
    BrowserController* browser = openOn("@N1@");
    ASSERT_NE(browser, nullptr);
    WebPaneView* page = browser->textPaneScroller()->webPane();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(loaded(*page, "Orchard"));
    EXPECT_EQ(evaluate(*page->page(), "document.querySelector('a').href"), "kinlore:@I1@")
        << "the note's record link reaches the engine with the program's scheme";
    // Taken before the test's own page is shown: a resize rebuilds the
    // window, which shows its record's page again.
    screenshot(*browser, "record-page.png");

    const fs::path inner = root() / "pages" / "inner.html";
    fs::create_directories(inner.parent_path());
    // The frame's page says so to the page around it when it has loaded.
    std::ofstream(root() / "pages" / "inner.html") << "<p>inner</p><script>parent.postMessage('inner shown', '*');</script>";
    const fs::path file = writePage(
        "styled.html",
        "<h1>Styled</h1><p class='wide' id='out'>waiting</p>"
        "<script>document.getElementById('out').textContent = 'ran ' + (2 + 3);"
        "window.addEventListener('message', function (e) { document.getElementById('out').textContent = e.data; });"
        "</script>"
        "<a id='rec' href='//@I1@'>Wren</a> <a id='fam' href='kinlore:@F1@'>family</a>"
        "<iframe name='side' src='about:blank'></iframe><a id='framed' target='side' href='inner.html'>in frame</a>"
        "<a id='outside' target='_blank' href='https://example.org/away'>away</a>");
    browser->textPaneScroller()->loadURLDocument(file.string());
    ASSERT_TRUE(loaded(*page, "ran 5"));
    EXPECT_EQ(evaluate(*page->page(), "getComputedStyle(document.querySelector('h1')).color"), "rgb(10, 20, 30)");
    EXPECT_EQ(evaluate(*page->page(), "String(document.getElementById('out').getBoundingClientRect().width)"), "321");

    std::vector<std::string> desktop;
    AppController::setAddressOpener([&](const std::string& address) { desktop.push_back(address); });
    // A record link clicked in the page opens the record; the page stays.
    evaluate(*page->page(), "document.getElementById('rec').click(); 0");
    EXPECT_TRUE(opened("@I1@"));
    evaluate(*page->page(), "document.getElementById('fam').click(); 0");
    EXPECT_TRUE(opened("@F1@"));
    EXPECT_EQ(page->url(), QUrl::fromLocalFile(QString::fromStdString(file.string())));
    // Aimed at a frame: it loads there; a new window: decided as a click,
    // so an outside address goes to the desktop and no window opens.
    evaluate(*page->page(), "document.getElementById('framed').click(); 0");
    EXPECT_TRUE(loaded(*page, "inner shown"));
    clickOn(*page, "outside");
    ASSERT_TRUE(test::processUntil([&] { return !desktop.empty(); }));
    EXPECT_EQ(desktop, std::vector<std::string>{"https://example.org/away"});
    EXPECT_EQ(page->url(), QUrl::fromLocalFile(QString::fromStdString(file.string())));
    // A frame may not be sent to a file the pages may not read.
    EXPECT_FALSE(page->decideNavigation(QUrl("file:///etc/hostname"), false, true));
    EXPECT_TRUE(page->decideNavigation(QUrl::fromLocalFile(QString::fromStdString(inner.string())), false, true));
    AppController::setAddressOpener(nullptr);
}

TEST_F(RecordPages, AHostilePageShowsWithoutRunningOrReadingAnything) {
    BrowserController* browser = openOn("@N2@");
    ASSERT_NE(browser, nullptr);
    WebPaneView* page = browser->textPaneScroller()->webPane();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(loaded(*page, "Hostile")) << "broken markup still shows";
    EXPECT_TRUE(evaluate(*page->page(), "document.body.textContent").contains("cell"));
    EXPECT_EQ(evaluate(*page->page(), "document.title"), "Kinlore II Report") << "no script of the note ran";
    EXPECT_EQ(evaluate(*page->page(), "String(document.querySelectorAll('script').length)"), "0");

    // A link to a record that is not in the file tells that the record is
    // not found, and offers nothing to the desktop.
    std::vector<std::string> desktop;
    AppController::setAddressOpener([&](const std::string& address) { desktop.push_back(address); });
    evaluate(*page->page(), "Array.from(document.querySelectorAll('a')).find(function (a) {"
                            " return a.href.indexOf('@I9@') >= 0; }).click(); 0");
    QMessageBox* told = nullptr;
    ASSERT_TRUE(test::processUntil([&] {
        for (QMessageBox* b : browser->findChildren<QMessageBox*>())
            if (b->isVisible()) told = b;
        return told != nullptr;
    }));
    EXPECT_EQ(told->text().toStdString(), WebPaneLinks::kNotOpenedMessage);
    EXPECT_EQ(told->informativeText().toStdString(), WebPaneLinks::kNotFoundDetails);
    told->accept();
    settle();
    EXPECT_TRUE(desktop.empty());
    AppController::setAddressOpener(nullptr);

    // The same markup written straight into a page (past the page
    // builder): the script address does nothing when clicked, and the
    // page's script reads no file outside the working folders.
    const fs::path file = writePage(
        "raw.html",
        "<p id='out'>waiting</p><a id='j' href=\"javascript:document.title='clicked'\">j</a>"
        "<a id='spaced' href=\" JaVaScRiPt:document.title='clicked'\">k</a>"
        "<form id='f' action=\"javascript:document.title='sent'\"><button id='go'>go</button></form>"
        "<script>var out = document.getElementById('out');"
        "function read(address) { try { var r = new XMLHttpRequest(); r.open('GET', address, false); r.send();"
        "  return 'read ' + r.responseText.length; } catch (e) { return 'refused'; } }"
        "out.textContent = read('file:///etc/hostname') + ', own ' + read('sheet.css');"
        "throw new Error('a page whose script throws');</script><p>after the throw</p>");
    ASSERT_TRUE(page->loadURLDocument(file.string()));
    ASSERT_TRUE(loaded(*page, "refused,"));
    EXPECT_TRUE(evaluate(*page->page(), "document.body.textContent").contains("after the throw"));
    EXPECT_TRUE(evaluate(*page->page(), "document.getElementById('out').textContent").startsWith("refused, own read"))
        << evaluate(*page->page(), "document.getElementById('out').textContent").toStdString();
    for (const char* link : {"j", "spaced", "go"}) {
        SCOPED_TRACE(link);
        evaluate(*page->page(), QString("document.getElementById('%1').click(); 0").arg(link));
        settle();
        // Whatever ran would have run by the time the page answers again.
        EXPECT_EQ(evaluate(*page->page(), "document.title", QWebEngineScript::MainWorld), "Page");
    }
}

TEST_F(RecordPages, APageMeasuresItsHeightAndAsksAgainWhileItHasNone) {
    BrowserController* browser = openOn("@N1@");
    ASSERT_NE(browser, nullptr);
    WebPaneView* page = browser->textPaneScroller()->webPane();
    ASSERT_NE(page, nullptr);
    std::vector<double> heights;
    page->setSizeReport([&](double, double height) { heights.push_back(height); });
    ASSERT_TRUE(page->loadURLDocument(writePage("tall.html", "<div style='height: 400px'>tall</div>").string()));
    ASSERT_TRUE(test::processUntil([&] { return !heights.empty(); }));
    EXPECT_GE(heights.back(), 408) << "the body's height and 8";

    // An empty body has no height yet: asked ten times, then given up.
    heights.clear();
    ASSERT_TRUE(page->loadURLDocument(writePage("empty.html", "").string()));
    ASSERT_TRUE(test::processUntil([&] { return page->retries() == WebPaneView::kMaxRetries + 1; }));
    EXPECT_TRUE(heights.empty());
    // A stopped pane gives up at the next empty answer.
    page->myStopLoading();
    page->checkIfDidFinishLoading(false);
    ASSERT_TRUE(test::processUntil([&] { return page->retries() == WebPaneView::kMaxRetries + 3; }));
    settle();
    EXPECT_EQ(page->retries(), WebPaneView::kMaxRetries + 3);
    EXPECT_TRUE(heights.empty());
}

TEST_F(RecordPages, AStoredReportShowsAndPrintsThroughTheEngine) {
    ASSERT_TRUE(openOn("@N1@"));
    auto report = ReportCommands::addReport(
        doc->gedcomModel(), "<div><h1>Households of the mill</h1><p>Kept by <a href='//@I1@'>Wren Ashby</a></p></div>",
        "Census", std::nullopt, 12);
    BrowserController* browser = openOn(report->grecordID());
    ASSERT_NE(browser, nullptr);
    WebPaneView* page = browser->textPaneScroller()->webPane();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(loaded(*page, "Households"));
    evaluate(*page->page(), "document.querySelector('a').click(); 0");
    EXPECT_TRUE(opened("@I1@")) << "the report's link opens its record: "
                                << evaluate(*page->page(), "document.body.innerHTML").toStdString();

    const fs::path pdf = root() / "census.pdf";
    browser = openOn(report->grecordID());
    ASSERT_NE(browser, nullptr);
    std::optional<std::optional<std::string>> printed;
    browser->printWithDialog(false,
                             Dictionary{{"NSJobDisposition", "NSPrintSaveJob"}, {"NSJobSavingURL", "file://" + pdf.string()}},
                             [&](const std::optional<std::string>& failure) { printed = failure; });
    ASSERT_TRUE(test::processUntil([&] { return printed.has_value(); }));
    ASSERT_EQ(*printed, std::nullopt) << **printed;
    const auto text = test::readPdfText(pdf);
    ASSERT_TRUE(text.has_value());
    std::string words;
    for (const auto& word : text->words) words += word.text + " ";
    EXPECT_NE(words.find("Households of the mill"), std::string::npos) << words;
    EXPECT_NE(words.find("Wren Ashby"), std::string::npos) << words;
    screenshot(*browser, "stored-report.png");
}

}  // namespace
}  // namespace kl
