// The places subsystem in the running program: the place events report
// from the index window's Reports menu, and the Derev Azeduze opened from
// the index window's toolbar, browsing local pages.
#include <gtest/gtest.h>

#include <QApplication>

#include <QTest>

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTextEdit>
#include <QUrl>
#include <QLabel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest/QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

#include <fstream>

#include "app/Preferences.h"
#include "app/ui/PreferencesController.h"
#include "app/ui/StartScreenController.h"
#include "browser/ui/BrowserTestSupport.h"
#include "charts/ui/ReportsMenu.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "index/ui/IndexToolbarWidget.h"
#include "model/GEDCOMStructure.h"
#include "model/ReportRecord.h"
#include "places/PlaceAdvisor.h"
#include "places/Map_BOXCell.h"
#include "places/ui/DerevAzeduze.h"
#include "places/ui/MapCellView.h"
#include "places/ui/PlaceWebView.h"
#include "places/ui/PlacesDesktop.h"
#include "places/ui/ImportPlace.h"
#include "places/ui/SearchPlace.h"
#include "cells/ChoiceCells.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"


namespace kl {
namespace {


// Runs the place features inside the whole program: the place events report, the advisor window
// with its web pages, the map in a place's record window, and the sheets that import and search
// for places. The fixture installs the features, and a test then sets preferences, opens the
// sample and works through menus, toolbars and fields. Pages load and scripts answer
// asynchronously, so the tests poll with processUntil. Network traffic is replaced by local files,
// an interceptor that blocks web addresses, or a small server on this machine. Handlers shared by
// the process must be reset, as they refer to the fixture.
class PlacesWindow : public BrowserWindows {
protected:
    void SetUp() override {
        BrowserWindows::SetUp();
        ReportsMenu::addToIndexWindows(application->docController());
        PlacesDesktop::install(application->docController(), *defaults);
        // Addresses meant for the desktop's browser are noted in opened, and no browser is
        // started.
        AppController::setAddressOpener([this](const std::string& address) { opened.push_back(address); });
    }
    void TearDown() override {
        // The opener holds this fixture's address, so it has to go before the fixture does.
        AppController::setAddressOpener(nullptr);
        DerevAzeduze::uninstall();
        IndexWindow::setValidateStarter(nullptr);
        // Lets pending deletions of windows run before the base class takes the application apart.
        settle();
        BrowserWindows::TearDown();
    }
    // There may be no list for the type while no report is stored; that reads as an empty one.
    std::vector<std::shared_ptr<GEDCOMRecord>> reports() {
        const auto list = doc->gedcomModel().recordsIndex().listForType("_RPT");
        return list ? list->order() : std::vector<std::shared_ptr<GEDCOMRecord>>{};
    }
    // Looks the item up by its tag, so that the check of its text in the test means something.
    static QAction* placeEventsItem(IndexWindow& window) {
        for (QAction* item : ReportsMenu::of(window)->menu()->actions())
            if (item->data().toInt() == PlacesDesktop::kPlaceEventsReportTag) return item;
        return nullptr;
    }
    // A local page with the title and body, as a file address.
    std::string page(const std::string& name, const std::string& title, const std::string& body = "") {
        const auto path = root() / name;
        // The stream is a temporary, closed at the end of this statement, so the page is complete
        // on disk before its address is handed out. The charset line keeps accented titles intact.
        std::ofstream(path) << "<html><head><meta charset='utf-8'><title>" << title << "</title></head><body>"
                            << body << "</body></html>";
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString().toStdString();
    }
    // The title arrives once the page has been read, so it doubles as the sign that loading got
    // that far.
    static bool showsTitle(DerevAzeduze& advisor, const std::string& title) {
        return test::processUntil([&] { return advisor.placeWeb()->title().toStdString() == title; });
    }
    static bool enabled(DerevAzeduze& advisor, const char* identifier) {
        // The toolbar's state is brought up to date first; without this the answer could belong to
        // the page before.
        advisor.toolbar()->validateVisibleItems();
        return advisor.toolbar()->actionForIdentifier(identifier)->isEnabled();
    }
    // The map of place @P1@ in a record window opened afresh, so the page is
    // built on the settings of now; nullptr when it does not come.
    MapCellView* freshMapOfP1(IndexWindow& window) {
        // The old windows must be gone before the new one is opened, or the wait for exactly one
        // window could be met by an old one with an old page.
        for (BrowserController* b : browsers(window)) b->close();
        if (!test::processUntil([&] { return browsers(window).empty(); })) return nullptr;
        window.documentWindows().openRecordBrowser(doc->gedcomModel().recordWithID("@P1@"));
        // A window exists before its pane does; builds tells when the cells can be looked through.
        if (!test::processUntil([&] { return browsers(window).size() == 1 && browsers(window)[0]->builds() > 0; }))
            return nullptr;
        for (const auto& cell : browsers(window)[0]->backgroundView().customCells())
            if (auto* map = dynamic_cast<Map_BOXCell*>(cell.get())) return dynamic_cast<MapCellView*>(map->view());
        return nullptr;
    }
    // Map settings whose OpenLayers library is a file that is not there.
    Map_BOXCell::Settings withoutLibrary(int api) {
        Map_BOXCell::Settings settings;
        settings.mappingAPI = api;
        // The file is not created by these tests, so the library fails to load without any use of
        // the network.
        settings.openLayers =
            QUrl::fromLocalFile(QString::fromStdString((root() / "no-ol.js").string())).toString().toStdString();
        return settings;
    }

    // In the order they were asked for, so back() is the latest address.
    std::vector<std::string> opened;
};

// The menu item follows the selection: off for an individual, on for a place. Triggering it stores
// a new report record and opens it.
TEST_F(PlacesWindow, PlaceEventsReportListsTheEventsOfTheSelectedPlace) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    QAction* item = placeEventsItem(*window);
    ASSERT_NE(item, nullptr) << "the Reports menu offers the report";
    EXPECT_EQ(item->text(), "Place Events Report");

    window->controller().selectAnyRecord(doc->gedcomModel().recordWithID("@I1@"));
    settle();
    // The item is checked when the menu is about to show, so the signal is sent by hand after each
    // change of selection.
    emit ReportsMenu::of(*window)->menu()->aboutToShow();
    EXPECT_FALSE(item->isEnabled()) << "an individual is no place";

    window->controller().selectAnyRecord(doc->gedcomModel().recordWithID("@P1@"));
    settle();
    emit ReportsMenu::of(*window)->menu()->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    // Reports already in the document do not count; the wait below is for one more than now.
    const std::size_t before = reports().size();
    item->trigger();
    ASSERT_TRUE(test::processUntil([&] { return reports().size() > before; }));
    settle();
    // The new report is expected at the end of the list.
    auto report = std::dynamic_pointer_cast<ReportRecord>(reports().back());
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->viewName().starts_with("Radavizu, Lower Vessmark, Vessland (")) << report->viewName();
    const std::string body = report->body();
    EXPECT_NE(body.find("<p>The place <b>Radavizu, Lower Vessmark, Vessland</b> is cited by "), std::string::npos)
        << body;
    // The start of a link to an individual's record, which is how a citing person is listed.
    EXPECT_NE(body.find("<li><a href='//@I"), std::string::npos) << body;
    // The message shows the last 80 characters. The size is compared first because an unsigned
    // subtraction on a shorter body would wrap round.
    EXPECT_TRUE(body.ends_with("</ol>\n</div>")) << body.substr(body.size() > 80 ? body.size() - 80 : 0);
    BrowserController* shown = nullptr;
    for (BrowserController* browser : browsers(*window))
        if (browser->theRecord() == report) shown = browser;
    EXPECT_NE(shown, nullptr) << "the stored report opens in a record window";
}

// The Derev Azeduze window left open after the last database closed keeps
// the start screen away when the program comes to the front again; once
// the user closes it, the start screen comes back.
TEST_F(PlacesWindow, TheStartScreenStaysAwayWhileTheDerevAzeduzeWindowIsOpen) {
    defaults->setObject(Value(page("home.html", "The Place Advisor", "<h1>The Place Advisor</h1>")),
                        "Mundora Alias Web Site");
    // The start screen has to be wanted at all, or its absence below would prove nothing about the
    // advisor.
    defaults->setObject(Value(true), "Show Startup Screen");
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    window->toolbar()->actionForIdentifier("DerevAzeduze")->trigger();
    ASSERT_TRUE(DerevAzeduze::hasDerevAzeduze());
    // Becomes null when the window is deleted, which the wait after close relies on.
    QPointer<DerevAzeduze> advisor = DerevAzeduze::sharedDerevAzeduze();
    window->close();
    ASSERT_TRUE(test::processUntil([&] { return !application->hasOpenDatabases(); }));
    // Closing the last database may bring the start screen up by itself. It is put away so that
    // what follows depends on the activation alone.
    if (application->startScreen()) application->startScreen()->close();
    ASSERT_TRUE(test::processUntil([&] { return application->startScreen() == nullptr; }));

    // Stands for the program coming to the front; nothing has to change while the advisor is open.
    application->appController().applicationDidBecomeActive();
    settle();
    EXPECT_EQ(application->startScreen(), nullptr);

    advisor->close();
    // The deletion comes after close returns, so the second activation has to wait for it.
    ASSERT_TRUE(test::processUntil([&] { return advisor.isNull(); }));
    application->appController().applicationDidBecomeActive();
    settle();
    ASSERT_NE(application->startScreen(), nullptr);
    application->startScreen()->close();
}

TEST_F(PlacesWindow, TheToolbarItemOpensTheAdvisorWhosePageTitlesEnableItsCommands) {
    // A home page whose title names no place, set before the advisor is made so that it is what
    // the advisor loads.
    defaults->setObject(Value(page("home.html", "The Place Advisor",
                                   "<h1>The Place Advisor</h1><p>Choose a country.</p>")),
                        "Mundora Alias Web Site");
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    QAction* show = window->toolbar()->actionForIdentifier("DerevAzeduze");
    ASSERT_NE(show, nullptr);
    show->trigger();
    ASSERT_TRUE(DerevAzeduze::hasDerevAzeduze());
    DerevAzeduze* advisor = DerevAzeduze::sharedDerevAzeduze();
    EXPECT_EQ(advisor->windowTitle(), "Derev Azeduze");
    ASSERT_TRUE(showsTitle(*advisor, "The Place Advisor"));
    // Both commands need a place code, and this title holds none. Opening the advisor in the
    // browser needs just the address.
    EXPECT_FALSE(enabled(*advisor, "CopyToPlaceRecord"));
    EXPECT_FALSE(enabled(*advisor, "SearchForPlace"));
    EXPECT_TRUE(enabled(*advisor, "OpenAdvisorInBrowser"));
    EXPECT_EQ(advisor->searchResults()->height(), 0) << "the results pane starts collapsed";

    // The title separates code and name by two U+205F spaces; placeCode below gives them back as
    // ordinary spaces. The page also holds one web link and one file link for the steps that
    // follow.
    advisor->placeWeb()->loadDocumentPath(page("lyon.html", "FR:\u205F\u205FLyon, Rhône, France",
                                               "<h1>Lyon</h1><a id='out' href='https://elsewhere.example/'>More</a>"
                                               "<a id='local' href='file:///etc/passwd'>Local</a>"));
    ASSERT_TRUE(showsTitle(*advisor, "FR:\u205F\u205FLyon, Rhône, France"));
    EXPECT_EQ(advisor->placeWeb()->placeCode(), "FR:  Lyon, Rhône, France");
    EXPECT_TRUE(enabled(*advisor, "CopyToPlaceRecord"));
    EXPECT_TRUE(enabled(*advisor, "SearchForPlace"));

    // A followed link opens in the desktop's browser; the advisor stays.
    const QUrl shownPage = advisor->placeWeb()->url();
    // The service's pages run no script of their own: the test clicks from
    // the program's side.
    advisor->placeWeb()->page()->runJavaScript("document.getElementById('out').click();",
                                               QWebEngineScript::ApplicationWorld);
    // The first address noted in this test, so a non-empty list is enough to wait for.
    ASSERT_TRUE(test::processUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), "https://elsewhere.example/");
    settle();
    // The page was not left: the link went to the opener and its navigation was refused.
    EXPECT_EQ(advisor->placeWeb()->url(), shownPage);
    // Any other link is only opened once the user agrees to its target.
    advisor->placeWeb()->page()->runJavaScript("document.getElementById('local').click();",
                                               QWebEngineScript::ApplicationWorld);
    // This question belongs to the advisor window, so it is looked for among the advisor's
    // children and not as the application's modal widget.
    QMessageBox* question = nullptr;
    ASSERT_TRUE(test::processUntil([&] {
        for (QMessageBox* b : advisor->findChildren<QMessageBox*>())
            if (b->isVisible()) question = b;
        return question != nullptr;
    }));
    // The user is shown the exact target before deciding.
    EXPECT_TRUE(question->informativeText().contains("“file:///etc/passwd”"));
    question->buttons().front()->click();
    settle();
    // The latest entry is still the web link, so the file address did not reach the opener.
    EXPECT_EQ(opened.back(), "https://elsewhere.example/") << "Cancel opens nothing";

    advisor->toolbar()->actionForIdentifier("OpenAdvisorInBrowser")->trigger();
    // What is opened is the stored address itself, not the address of the Lyon page on show.
    EXPECT_EQ(opened.back(), defaults->stringForKey("Mundora Alias Web Site"));
    // Its Help item opens the advisor's page of the help book.
    advisor->toolbar()->actionForIdentifier("WindowHelp")->trigger();
    EXPECT_TRUE(opened.back().ends_with("/Kinlore_Help/Editing/derevazeduze.html")) << opened.back();

    // Under a real display (xvfb-run) the page itself is in the picture.
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "derev-azeduze.png";
    advisor->show();
    settle();
    QScreen* screen = advisor->screen();
    // Without a screen, or on a platform other than xcb, the widget draws itself into the picture.
    const QPixmap shot = QGuiApplication::platformName() == "xcb" && screen ? screen->grabWindow(advisor->winId())
                                                                           : advisor->grab();
    EXPECT_TRUE(shot.save(QString::fromStdString(path.string())));
}

// With this computer's web sharing chosen, the Help menu's Derev Azeduze
// page and the one the Derev Azeduze window opens in the browser are the
// same address.
TEST_F(PlacesWindow, TheHelpMenusPageAndTheAdvisorsPageAreOneAddress) {
    // A session that names its user only by LOGNAME.
    test::ScopedVariable user("USER", "");
    // With USER empty, this is where the ~ama in the expected address comes from.
    test::ScopedVariable login("LOGNAME", "ama");
    for (const int useLocal : {1, 2}) {
        SCOPED_TRACE(useLocal);
        defaults->setObject(Value(useLocal), "Use Local Place Data");
        // Emptied in each round so that the two addresses compared belong to the same setting.
        opened.clear();
        // Showing the window notes no address, which is why two entries are expected after three
        // calls.
        ASSERT_TRUE(DerevAzeduze::showDerevAzeduze(PlaceAdvisor::ShowAdvisorTag));
        ASSERT_TRUE(DerevAzeduze::showDerevAzeduze(PlaceAdvisor::OpenInBrowserTag));
        // The Help menu's way to the page. Its address comes second and must equal the one from
        // the window.
        application->showDerevAzeduze(0);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1], opened[0]);
        EXPECT_TRUE(opened[0].starts_with("http://")) << opened[0];
        EXPECT_NE(opened[0].find("/~ama/"), std::string::npos) << opened[0];
    }
}

// Called directly, since the toolbar would have these commands disabled on such a page. Each must
// explain itself with its own message: one speaks of a place, the other of a country.
TEST_F(PlacesWindow, CommandsWithoutAPlaceCodeExplainWhy) {
    defaults->setObject(Value(page("home.html", "The Place Advisor")), "Mundora Alias Web Site");
    ASSERT_TRUE(DerevAzeduze::showDerevAzeduze(PlaceAdvisor::ShowAdvisorTag));
    DerevAzeduze* advisor = DerevAzeduze::sharedDerevAzeduze();
    ASSERT_TRUE(showsTitle(*advisor, "The Place Advisor"));
    struct Case {
        // A pointer to the member function, so that both commands run through the same steps.
        void (DerevAzeduze::*command)();
        const char* message;
    };
    for (const Case& c : {Case{&DerevAzeduze::copyToPlaceRecord,
                               "The place code for the current selected place could not be determined"},
                          Case{&DerevAzeduze::searchForPlace,
                               "The place code for the current selected country could not be determined"}}) {
        (advisor->*c.command)();
        // A fresh pointer in each round; one kept from the round before could end the wait at
        // once.
        QPointer<QMessageBox> box;
        ASSERT_TRUE(test::processUntil([&] {
            for (QMessageBox* b : advisor->findChildren<QMessageBox*>())
                if (b->isVisible()) box = b;
            return !box.isNull();
        }));
        EXPECT_EQ(box->text().toStdString(), c.message);
        // Dismissed and settled before the next command, so that the search for a visible box
        // cannot find this one again.
        box->buttons().front()->click();
        settle();
    }
}

// Both key sequences are tried on a window opened anew.
TEST_F(PlacesWindow, EscapeOrCtrlWClosesTheAdvisor) {
    defaults->setObject(Value(page("home.html", "The Place Advisor")), "Mundora Alias Web Site");
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        ASSERT_TRUE(DerevAzeduze::showDerevAzeduze(PlaceAdvisor::ShowAdvisorTag));
        QPointer<DerevAzeduze> advisor = DerevAzeduze::sharedDerevAzeduze();
        ASSERT_TRUE(advisor && advisor->isVisible());
        // Shortcuts go to the active window, which showing alone does not settle in a test.
        QApplication::setActiveWindow(advisor.data());
        QTest::keySequence(advisor.data(), keys);
        // Hidden or deleted both count as closed; the guarded pointer is read first so that a
        // deleted window is not touched.
        EXPECT_TRUE(test::processUntil([&] { return advisor.isNull() || !advisor->isVisible(); }));
        settle();
    }
}

// An ordinary address is let through and remembered. The service's not-found page is refused,
// reported in an alert, and ends the advisor.
TEST_F(PlacesWindow, APageTheServiceCannotFindClosesTheAdvisor) {
    defaults->setObject(Value(page("home.html", "The Place Advisor")), "Mundora Alias Web Site");
    ASSERT_TRUE(DerevAzeduze::showDerevAzeduze(PlaceAdvisor::ShowAdvisorTag));
    QPointer<DerevAzeduze> advisor = DerevAzeduze::sharedDerevAzeduze();
    ASSERT_TRUE(showsTitle(*advisor, "The Place Advisor"));
    // The alert runs application-modal: answer it once it shows.
    QString told;
    // Polls because the alert runs its own event loop inside decidePolicyForNavigation: the call
    // does not return until something presses the button, so the timer has to be running
    // beforehand.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text() + "|" + box->informativeText();
            box->buttons().front()->click();
        }
    });
    answer.start(20);
    // True lets the navigation go on, and the address becomes the recent one.
    EXPECT_TRUE(advisor->placeWeb()->decidePolicyForNavigation(QUrl("https://places.example/FR.html"),
                                                               PlaceAdvisor::Other));
    EXPECT_EQ(advisor->placeWeb()->recentNavigation(), "https://places.example/FR.html");
    // The refusal blocks here until the timer has answered the alert.
    EXPECT_FALSE(advisor->placeWeb()->decidePolicyForNavigation(QUrl("https://places.example/404-header.html"),
                                                                PlaceAdvisor::Other));
    // The window is deleted after the call, not during it, so its end is waited for.
    ASSERT_TRUE(test::processUntil([&] { return advisor.isNull(); }));
    EXPECT_EQ(told, "The place advisor could not be loaded due to server or internet connection error.|"
                    "404 Page Not Found");
    EXPECT_FALSE(DerevAzeduze::hasDerevAzeduze()) << "the next use makes a new advisor";
}

// What a page's script answers (in the page's own world), "<no answer>"
// when it does not answer in time.
QString evaluate(QWebEnginePage& page, const QString& script) {
    // Shared with the callback, since an answer may still arrive after the wait has given up and
    // this function's locals are gone.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    test::processUntil([&] { return answer->has_value(); });
    // An answer of undefined or null still counts as an answer and turns into an empty string,
    // which differs from the text for none.
    return answer->has_value() ? (*answer)->toString() : QStringLiteral("<no answer>");
}

// Waits for the map page to have drawn its plain map.
bool plainMapDrawn(QWebEnginePage& page) {
    // Asks over and over, because the page puts its plain map in place by script after the title
    // is set.
    return test::processUntil(
        [&] { return evaluate(page, "document.getElementById('plain') ? 'drawn' : 'waiting'") == "drawn"; });
}

// No network: every web address fails as it does offline.
class Offline : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        // Other schemes pass, so the pages written to local files load as usual.
        if (scheme == "http" || scheme == "https") info.block(true);
    }
};

struct OfflineInstalled {
    // Put on the default profile, so it is in force for pages loaded while this object lives.
    OfflineInstalled() { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&offline); }
    // The destructor's body runs before the member is destroyed, so the profile does not keep a
    // pointer to a dead interceptor.
    ~OfflineInstalled() { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr); }
    Offline offline;
};

TEST_F(PlacesWindow, WithoutANetworkTheMapShowsTheBoxOnAPlainGroundAndSaysWhy) {
    // Created before the first window, so that no page loads ahead of the block.
    OfflineInstalled offline;
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    // The hosted service's script cannot load; neither can an OpenLayers
    // library that is not there.
    for (int api : {0, 1}) {
        SCOPED_TRACE(api);
        // The source has to be in place before the record window is opened, because the page is
        // written from the settings of that moment. The value of api is copied, as the lambda is
        // kept after this statement.
        Map_BOXCell::setSettingsSource([api, this] { return withoutLibrary(api); });
        MapCellView* view = freshMapOfP1(*window);
        ASSERT_NE(view, nullptr);
        BrowserController& browser = *browsers(*window)[0];
        ASSERT_TRUE(test::processUntil([&] { return view->webView()->title() == "Place Map"; }));
        QWebEnginePage& page = *view->webView()->page();
        ASSERT_TRUE(plainMapDrawn(page));
        // Joins four facts with bars: that the notice is visible, its text, the top edge of the
        // box, and the titles of the zoom buttons. In the drawing y grows downwards, so latitudes
        // are negated and the sample's northern edge of 54.14 becomes -54.14.
        const QString state = evaluate(page, R"(
            [getComputedStyle(document.getElementById('offline')).display,
             document.getElementById('offline').textContent,
             document.getElementById('plain-box').getAttribute('y'),
             Array.from(document.querySelectorAll('.plain-zoom button')).map(b => b.title).join('+')].join('|'))");
        EXPECT_EQ(state, "block|The background map needs a network connection.|-54.14|Zoom in+Zoom out");
        // Under a real display (xvfb-run) the plain map is in the picture.
        if (api == 1) {
            browser.window()->show();
            settle();
            // Time for the page to reach the screen; its title and its elements can be there
            // before its pixels.
            QTest::qWait(800);
            QScreen* screen = browser.window()->screen();
            const QPixmap shot = QGuiApplication::platformName() == "xcb" && screen
                                     ? screen->grabWindow(browser.window()->winId())
                                     : browser.window()->grab();
            EXPECT_TRUE(shot.save(
                QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / "place-map-offline.png").string())));
        }
        // The zoom control works without any library.
        const QString before = evaluate(page, "document.getElementById('plain').getAttribute('viewBox')");
        // The first of the two buttons is 'Zoom in'. The closing 0 gives the script a plain value
        // to return.
        evaluate(page, "document.querySelector('.plain-zoom button').click(); 0");
        EXPECT_NE(evaluate(page, "document.getElementById('plain').getAttribute('viewBox')"), before);
        // A page of the program still cannot read other local files.
        EXPECT_EQ(evaluate(page, R"((function () {
            try { var r = new XMLHttpRequest(); r.open('GET', 'file:///etc/hostname', false); r.send();
                  return 'read ' + r.responseText; } catch (e) { return 'refused'; } })())"),
                  "refused");
    }
    // The source refers to this test's fixture and would otherwise outlive it.
    Map_BOXCell::setSettingsSource(nullptr);
}

// Offline the box keeps the colours and see-through fill of the online
// map, whichever way the map page passes them (the hosted service's page
// gives each alpha beside its colour, OpenLayers' inside it).
TEST_F(PlacesWindow, WithoutANetworkTheBoxKeepsTheColoursAndOpacityOfTheOnlineMap) {
    OfflineInstalled offline;
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    for (int api : {0, 1}) {
        SCOPED_TRACE(api);
        Map_BOXCell::setSettingsSource([api, this] {
            Map_BOXCell::Settings settings = withoutLibrary(api);
            // Channels run from 0 to 1 here and from 0 to 255 on the page: 0.4 becomes 102, and
            // the fill's 0.8 below becomes 204.
            settings.stroke = Color{0, 0.4, 0, 0.6};
            settings.fill = Color{0, 0, 0.8, 0.25};
            return settings;
        });
        MapCellView* view = freshMapOfP1(*window);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(test::processUntil([&] { return view->webView()->title() == "Place Map"; }));
        QWebEnginePage& page = *view->webView()->page();
        // The check below multiplies the colour's alpha by the element's opacity, so both ways
        // give the same figure: a plain rgb fill with opacity 0.25 is 1 * 0.25, and an rgba fill
        // with alpha 0.25 and opacity 1 is 0.25 * 1.
        ASSERT_TRUE(plainMapDrawn(page));
        // What is drawn: each colour's red, green, blue and its alpha times
        // the element's opacity.
        EXPECT_EQ(evaluate(page, R"((function () {
            var style = getComputedStyle(document.getElementById('plain-box'));
            function paint(colour, opacity) {
                var parts = colour.match(/[0-9.]+/g);
                var alpha = parts.length > 3 ? Number(parts[3]) : 1;
                return parts.slice(0, 3).join(',') + ' ' + (alpha * Number(opacity)).toFixed(2);
            }
            return 'fill ' + paint(style.fill, style.fillOpacity) +
                   ' stroke ' + paint(style.stroke, style.strokeOpacity);
        })())").toStdString(),
                  "fill 0,0,204 0.25 stroke 0,102,0 0.60");
    }
    Map_BOXCell::setSettingsSource(nullptr);
}

// The Maps preference and the map cell agree: a stored choice shows under
// its own name in the Preferences window, a record window then loads that
// map, and picking the name stores the choice.
TEST_F(PlacesWindow, TheMapsPreferenceNamesTheMapTheRecordWindowsLoad) {
    // What is compared is the page written for the map, so nothing has to load from the web.
    OfflineInstalled offline;
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    // Finds the menu by the tag it carries, since the preferences window may hold several menus.
    const auto mapsMenu = [](QWidget& preferences) -> QComboBox* {
        for (auto* menu : preferences.findChildren<QComboBox*>())
            if (menu->property("tag").toInt() == Preferences::MappingAPI) return menu;
        return nullptr;
    };
    struct Row {
        long long stored;
        const char* label;
        const char* page;  // what only that map's page holds
    };
    // The numbers are the stored values, the same 0 and 1 the other map tests pass as api.
    const Row rows[] = {{0, "Google Maps", "maps.googleapis.com"}, {1, "OpenLayers", "new ol.Map("}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Stored before the preferences window and the record window are made, as both are
        // expected to pick it up on opening. No settings source is set in this test, so the map
        // follows the preference.
        defaults->setObject(Value(row.stored), "Select Mapping API");
        PreferencesController shown(*defaults);
        ASSERT_NE(mapsMenu(shown), nullptr);
        EXPECT_EQ(mapsMenu(shown)->currentText().toStdString(), row.label);
        MapCellView* view = freshMapOfP1(*window);
        ASSERT_NE(view, nullptr);
        // A path shows that a page was written; until then the text could not hold the library's
        // mark.
        ASSERT_TRUE(test::processUntil([&] { return !view->pagePath().empty(); })) << view->text();
        EXPECT_NE(view->text().find(row.page), std::string::npos);
    }

    // Picked by name in the window the File menu opens.
    QAction* item = nullptr;
    // Searched by its text among the window's actions, as the user would find it in the menu.
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == "Preferences…") item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(test::processUntil([&] { return application->preferences() && application->preferences()->isVisible(); }));
    QComboBox* maps = mapsMenu(*application->preferences());
    ASSERT_NE(maps, nullptr);
    for (const Row& row : rows) {
        const int index = maps->findText(row.label);
        ASSERT_GE(index, 0) << row.label;
        maps->setCurrentIndex(index);
        // Qt sends activated for a user's choice, not for setCurrentIndex, so the signal is sent
        // by hand for the choice to be stored.
        emit maps->activated(index);
        EXPECT_EQ(defaults->integerForKey("Select Mapping API"), row.stored) << row.label;
    }
}

TEST_F(PlacesWindow, MapPointsShowTheShippedIconOfTheirCode) {
    OfflineInstalled offline;
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    Map_BOXCell::setSettingsSource([this] {
        // OpenLayers' page without its library, so the points are drawn on the plain map as
        // images.
        Map_BOXCell::Settings settings = withoutLibrary(1);
        // The icons are taken from the shipped resources, so the names on the page must match
        // files that exist.
        settings.iconBase = Map_BOXCell::iconBaseOf(shipped());
        return settings;
    });
    MapCellView* view = freshMapOfP1(*window);
    ASSERT_NE(view, nullptr);
    BrowserController& browser = *browsers(*window)[0];
    ASSERT_TRUE(test::processUntil([&] { return view->webView()->title() == "Place Map"; }));
    // The page names each point's icon by its code ("other" without one).
    for (const char* icon : {"BDG.png", "CH.png", "MILL.png", "other.png"})
        EXPECT_NE(view->text().find(Map_BOXCell::iconBaseOf(shipped()) + icon), std::string::npos) << icon;
    QWebEnginePage& page = *view->webView()->page();
    ASSERT_TRUE(plainMapDrawn(page));
    // Four points on the sample place, matching the four icon names checked above.
    EXPECT_EQ(evaluate(page, "document.querySelectorAll('image.plain-point').length"), "4");
    // Every icon is a picture the page could read.
    evaluate(page, R"(window.icons = Array.from(document.querySelectorAll('image.plain-point')).map(i => {
        var m = new Image(); m.src = i.getAttribute('href'); return m; }); 0)");
    // Loading goes on after the script returns, so the widths are polled. A picture that could not
    // be read ends with width 0, and a good one here is 24 wide. The list hangs on window to be
    // there for the later scripts.
    ASSERT_TRUE(test::processUntil(
        [&] { return evaluate(page, "window.icons.map(m => m.complete ? m.naturalWidth : 0).join(' ')") == "24 24 24 24"; }))
        << evaluate(page, "window.icons.map(m => m.complete ? m.naturalWidth : 0).join(' ')").toStdString();
    browser.window()->show();
    settle();
    QTest::qWait(500);
    QScreen* screen = browser.window()->screen();
    const QPixmap shot = QGuiApplication::platformName() == "xcb" && screen
                             ? screen->grabWindow(browser.window()->winId())
                             : browser.window()->grab();
    EXPECT_TRUE(
        shot.save(QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / "place-map-icons.png").string())));
    Map_BOXCell::setSettingsSource(nullptr);
}

// Icons under a local base are written into the page as data; whatever cannot or must not be read
// keeps its address.
TEST(MapIcons, OnlyLocalIconsThatExistGoIntoThePageAsData) {
    const QString base = QString::fromStdString(
        Map_BOXCell::iconBaseOf(std::filesystem::path(KL_SOURCE_DIR) / "resources"));
    // Five mentions: one icon twice in different surroundings, one that is missing, one path that
    // leads out of the icon folder, and one on the web.
    const QString page = "a '" + base + "BDG.png' b \"" + base + "NOPE.png\" c " + base + "../x.png d " + base +
                         "BDG.png e https://icons.example/CH.png";
    const QString shown = MapCellView::inlineIcons(page, base);
    // Both mentions of BDG.png are replaced, the quoted one and the bare one.
    EXPECT_EQ(shown.count("data:image/png;base64,iVBOR"), 2) << shown.toStdString();
    EXPECT_TRUE(shown.contains(base + "NOPE.png")) << "a missing icon keeps its address";
    EXPECT_TRUE(shown.contains(base + "../x.png")) << "no other file is read";
    EXPECT_TRUE(shown.contains("https://icons.example/CH.png"));
    // A base that is not a local file leaves the page exactly as it was.
    EXPECT_EQ(MapCellView::inlineIcons(page, "https://icons.example/"), page) << "only local icons are read";
}

// Unlike the not-found page, which closes the advisor, a failed load leaves the window open with a
// page of its own that repeats the message.
TEST_F(PlacesWindow, OfflineTheAdvisorStaysOpenWithItsMessage) {
    OfflineInstalled offline;
    // A web address, which the interceptor blocks, so the very first load fails.
    defaults->setObject(Value("https://places.example/home.html"), "Mundora Alias Web Site");
    QString told;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->buttons().front()->click();
        }
    });
    // Started before the advisor is opened, because its alert is modal and needs the timer to
    // press the button.
    answer.start(20);
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    window->documentWindows().openRecordBrowser(doc->gedcomModel().recordWithID("@P1@"));
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }));
    // The record window's toolbar item opens the advisor.
    QAction* show = browsers(*window)[0]->toolbar()->actionForIdentifier("DerevAzeduze");
    ASSERT_NE(show, nullptr);
    show->trigger();
    ASSERT_TRUE(DerevAzeduze::hasDerevAzeduze());
    QPointer<DerevAzeduze> advisor = DerevAzeduze::sharedDerevAzeduze();
    // The text is filled in by the timer, so this waits until the alert has been seen and
    // answered.
    ASSERT_TRUE(test::processUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told.toStdString(), PlaceWebView::kLoadingError);
    // The title belongs to the page shown in place of the one that failed.
    ASSERT_TRUE(showsTitle(*advisor, PlaceWebView::kOfflineTitle));
    settle();
    ASSERT_FALSE(advisor.isNull()) << "the advisor stays after OK";
    EXPECT_TRUE(advisor->isVisible());
    EXPECT_TRUE(DerevAzeduze::hasDerevAzeduze());
    // The script gives no text although the body has some, as the plain-text check below shows.
    // That difference proves that scripts are off, not that the page is blank.
    EXPECT_TRUE(evaluate(*advisor->placeWeb()->page(), "document.body.textContent").isEmpty())
        << "the advisor's pages run no script";
    // Shared with the callback for the same reason as in evaluate.
    auto shown = std::make_shared<std::optional<QString>>();
    advisor->placeWeb()->page()->toPlainText([shown](const QString& text) { *shown = text; });
    ASSERT_TRUE(test::processUntil([&] { return shown->has_value(); }));
    EXPECT_TRUE((*shown)->contains(PlaceWebView::kLoadingError)) << (*shown)->toStdString();
}

TEST_F(PlacesWindow, APlaceRecordShowsItsBoxOnAMapThatFollowsEdits) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    window->controller().selectAnyRecord(doc->gedcomModel().recordWithID("@P1@"));
    settle();
    QTest::keyClick(window->recordsTable(), Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }));
    BrowserController& browser = *browsers(*window)[0];
    Map_BOXCell* map = nullptr;
    for (const auto& cell : browser.backgroundView().customCells())
        if (auto* found = dynamic_cast<Map_BOXCell*>(cell.get())) map = found;
    // The map comes from the template of the record, so its absence points at the template and not
    // at the drawing.
    ASSERT_NE(map, nullptr) << "the _BOX template's expression field is a map";
    auto* view = dynamic_cast<MapCellView*>(map->view());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::processUntil([&] { return !view->pagePath().empty(); })) << view->text();
    // The north edge of the sample's bounds, written with six decimals into the page.
    EXPECT_TRUE(view->text().find("north: 54.140000") != std::string::npos) << view->text();
    ASSERT_TRUE(test::processUntil([&] { return view->webView()->title() == "Place Map"; }))
        << view->webView()->title().toStdString();
    // Under a real display (xvfb-run) the page itself is in the picture.
    browser.window()->show();
    settle();
    QTest::qWait(500);
    QScreen* screen = browser.window()->screen();
    const QPixmap shot = QGuiApplication::platformName() == "xcb" && screen
                             ? screen->grabWindow(browser.window()->winId())
                             : browser.window()->grab();
    EXPECT_TRUE(shot.save(QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / "place-map.png").string())));

    // A bounds text that does not read shows its message instead.
    auto bounds = map->structure()->firstChildWithTag("_BNDS");
    // Latitudes end at 90, so 95 and 96 cannot form a box, though the text has the right shape.
    bounds->setContents("(95, 18.41), (96, 18.49)");
    settle();
    // The pane may have been built again since: the map is looked for anew.
    for (const auto& cell : browser.backgroundView().customCells())
        if (auto* found = dynamic_cast<Map_BOXCell*>(cell.get())) view = dynamic_cast<MapCellView*>(found->view());
    ASSERT_NE(view, nullptr);
    // No page remains for bounds that do not read; the label with the message takes its place.
    EXPECT_TRUE(view->pagePath().empty());
    EXPECT_FALSE(view->messageLabel()->text().isEmpty());
}

// The map beside the fields is drawn again from what the user types into the
// window: the bounds, the style and a point's position, each committed as the
// user commits it, without the window being opened again.
TEST_F(PlacesWindow, TypingIntoAPlaceRecordWindowRedrawsItsMap) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    Map_BOXCell::setSettingsSource([this] {
        Map_BOXCell::Settings settings = withoutLibrary(1);
        // The invalid domain is reserved and does not resolve, so icon addresses can be told apart
        // in the page's text without being fetched.
        settings.iconBase = "https://icons.invalid/";
        return settings;
    });
    MapCellView* view = freshMapOfP1(*window);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::processUntil([&] { return !view->pagePath().empty(); })) << view->text();
    BrowserController& browser = *browsers(*window)[0];
    // The window has to be shown for its fields to take the focus and the typed keys.
    browser.show();
    settle();
    // The map of the pane as it is now (a rebuilt pane has another one).
    const auto mapView = [&]() -> MapCellView* {
        // Goes through the cells on each call; a pointer kept from earlier could belong to a pane
        // that has since been rebuilt.
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* map = dynamic_cast<Map_BOXCell*>(cell.get())) return dynamic_cast<MapCellView*>(map->view());
        return nullptr;
    };
    // The one-line field of the nth structure of that tag and level.
    const auto field = [&](const std::string& tag, int level, int nth) -> QLineEdit* {
        for (const auto& cell : browser.backgroundView().customCells()) {
            auto* value = dynamic_cast<EditValueCell*>(cell.get());
            // Cells with another tag or level, or without a view, are passed over before counting,
            // so nth counts just the fields that fit.
            if (!value || value->editTag() != tag || value->editLevel() != level || !value->view()) continue;
            // Counts down from zero-based nth: with 1, the first fitting cell is skipped and
            // leaves 0, and the second is taken.
            if (nth-- > 0) continue;
            if (auto* cellView = dynamic_cast<QtCellView*>(value->view())) return qobject_cast<QLineEdit*>(cellView->widget());
        }
        return nullptr;
    };
    // A choice of the style menu, or a text typed into a one-line field.
    const auto choose = [&](const std::string& tag, const QString& title) {
        // Narrows down in steps: a popup cell with the tag, its button, then the menu entry with
        // the title. False means that no such entry exists.
        for (const auto& cell : browser.backgroundView().customCells())
            if (dynamic_cast<PopupMenuEditValue*>(cell.get()) && cell->editTag() == tag)
                if (auto* cellView = dynamic_cast<QtCellView*>(cell->view()))
                    if (auto* button = qobject_cast<QPushButton*>(cellView->widget()))
                        for (QAction* item : button->menu()->actions())
                            if (item->text() == title) {
                                item->trigger();
                                // Returns at once, because the choice may rebuild the pane and
                                // with it the cells this loop is going through.
                                return true;
                            }
        return false;
    };
    struct Row {
        const char* tag;
        int level, nth;
        const char* typed;
        const char* drawn;  // what the new page holds
        const char* shown;  // the page's reading of it, once loaded
    };
    // Gives 'loading' until the page's script has defined place. After that it lists south, north
    // and style, a bar, and label, position and icon of each point, for example '53.5 54.2
    // SATELLITE | ...'.
    const char* reading = "typeof place === 'undefined' ? 'loading' : [place.south, place.north, place.style].join(' ') + "
                          "' | ' + place.points.map(function (p) { return [p.label, p.lat, p.lon, p.icon].join(' '); })"
                          ".join('; ')";
    // The order matters, since edits add up. The second row changes the south alone and keeps 54.2
    // from the first, the third keeps both, and the last row's text runs on into the latitude
    // 54.15 typed for the second point two rows earlier.
    const Row rows[] = {
        {"_BNDS", 2, 0, "(54.1, 18.41), (54.2, 18.49)", "north: 54.200000", "54.1 54.2 ROADMAP |"},
        {"_BNDS", 2, 0, "(53.5, 18.41), (54.2, 18.49)", "south: 53.500000", "53.5 54.2 ROADMAP |"},
        {"_STYLE", 2, 0, "Satellite", "style: \"SATELLITE\"", "53.5 54.2 SATELLITE |"},
        {"_GPS", 3, 1, "(54.15, 18.47)", "\"lat\": 54.150000, \"lon\": 18.470000", "Saint Anne Chapel 54.15 18.47"},
        {"_POI", 2, 2, "Water Mill", "\"label\": \"Water Mill\"", "Water Mill 54.131 18.471"},
        {"_CODE", 3, 0, "CH", "icons.invalid/CH.png\"}, {\"lat\": 54.15", "Harbour Bridge 54.112 18.428 https://icons.invalid/CH.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // The style is picked from a menu; the other rows are typed.
        if (std::string(row.tag) == "_STYLE") {
            ASSERT_TRUE(choose(row.tag, row.typed));
        } else {
            QLineEdit* line = field(row.tag, row.level, row.nth);
            ASSERT_NE(line, nullptr) << row.tag;
            line->setFocus();
            // With everything selected, the first key replaces the old text instead of adding to
            // it.
            line->selectAll();
            QTest::keyClicks(line, row.typed);
            // Leaving the field by Tab is what commits the value.
            QTest::keyClick(line, Qt::Key_Tab);
        }
        // Waits for the text with the new value and also for a written page, since the text alone
        // does not show that a page stands behind it.
        EXPECT_TRUE(test::processUntil([&] {
            MapCellView* now = mapView();
            return now && now->text().find(row.drawn) != std::string::npos && !now->pagePath().empty();
        })) << (mapView() ? mapView()->text() : std::string("no map"));
        // The page in the pane is the new one, not only the text behind it.
        // The pane may be built again meanwhile: its map is asked afresh.
        QString answer;
        EXPECT_TRUE(test::processUntil([&] {
            MapCellView* now = mapView();
            if (!now) return false;
            // The pane may be replaced while the answer is awaited, which deletes this page; the
            // guarded pointer notices.
            QPointer<QWebEnginePage> page = now->webView()->page();
            // Owned together with the callback, which may run after this round has ended.
            auto reply = std::make_shared<QString>();
            page->runJavaScript(reading, [reply](const QVariant& value) { *reply = value.toString(); });
            // Ends on an answer or on the loss of the page, so a rebuilt pane does not cost the
            // whole waiting time.
            test::processUntil([&] { return !page || !reply->isEmpty(); });
            answer = *reply;
            // A lost page or an answer of 'loading' is false, and the outer wait then asks the map
            // that is there now.
            return page && answer.contains(row.shown);
        })) << answer.toStdString();
    }
    Map_BOXCell::setSettingsSource(nullptr);
}

// A tiny place-data service on this machine: canned replies by the request
// text after "/cgi-bin/", 404 for anything else.
class LocalPlaceService {
public:
    LocalPlaceService() {
        // No port is named, so the system picks a free one; base() reads it back and is useful
        // just after this call.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    // The request line reads like 'GET /cgi-bin/name HTTP/1.1', so the second word
                    // is the path.
                    const QByteArray path = head.split(' ').value(1);
                    // '/cgi-bin/' has nine characters; what follows, query included, is both the
                    // key into replies and the entry in asked. Requests that end in 404 are noted
                    // too.
                    asked.push_back(path.mid(9).toStdString());
                    auto reply = replies.find(asked.back());
                    // Keys are compared as sent, percent-encoding included, so a reply has to be
                    // registered under the encoded request.
                    const QByteArray body = reply == replies.end() ? "missing" : QByteArray::fromStdString(reply->second);
                    // The length counts bytes of UTF-8, not letters: the ô of Rhône counts as two.
                    socket->write((reply == replies.end() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n") +
                                  QByteArray("Content-Type: text/plain\r\nContent-Length: ") +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Qt sends what is still waiting to be written before it closes the
                    // connection.
                    socket->disconnectFromHost();
                });
                // The socket is freed once the connection is over, and not inside its own
                // readyRead handler.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/cgi-bin/"; }

    QTcpServer server;
    // Looked up when a request comes in, so a test may fill it at any time before the request is
    // made.
    std::map<std::string, std::string> replies;
    std::vector<std::string> asked;
};

// Adds the local service and the helpers for sheets and their alerts. The service is a member, so
// it is still there while TearDown closes the windows that may be talking to it.
class PlaceSheets : public PlacesWindow {
protected:
    // The advisor showing Lyon, its requests going to the local service.
    DerevAzeduze* advisorOnLyon() {
        // Goes through the home page first and waits for its title, so that the Lyon page is
        // loaded into an advisor that has finished its first load. A step that fails gives
        // nullptr.
        defaults->setObject(Value(page("home.html", "The Place Advisor")), "Mundora Alias Web Site");
        if (!openSample()) return nullptr;
        DerevAzeduze::showDerevAzeduze(PlaceAdvisor::ShowAdvisorTag);
        DerevAzeduze* advisor = DerevAzeduze::sharedDerevAzeduze();
        if (!showsTitle(*advisor, "The Place Advisor")) return nullptr;
        advisor->placeWeb()->loadDocumentPath(page("lyon.html", "FR: Lyon, Rhône, France"));
        if (!showsTitle(*advisor, "FR: Lyon, Rhône, France")) return nullptr;
        // Set once the page is up. The page came from a file; what the sheets ask for from now on
        // goes to the local service.
        advisor->placeWeb()->setRequestURL(service.base());
        return advisor;
    }
    template <class Sheet>
    static Sheet* shownSheet(DerevAzeduze& advisor) {
        Sheet* shown = nullptr;
        // Sheets open without blocking, so they are waited for; nullptr comes back when none shows
        // in time.
        test::processUntil([&] {
            for (Sheet* sheet : advisor.findChildren<Sheet*>())
                if (sheet->isVisible()) shown = sheet;
            return shown != nullptr;
        });
        return shown;
    }
    static void saveShot(QWidget& widget, const char* name) {
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / name).string())));
    }
    // Answers the next application-modal or sheet alert, giving its texts.
    static std::string answerAlert(QWidget& window) {
        QPointer<QMessageBox> box;
        test::processUntil([&] {
            for (QMessageBox* b : window.findChildren<QMessageBox*>())
                if (b->isVisible()) box = b;
            // Alerts attached to the window are preferred; failing that, the application's modal
            // box is taken if there is one.
            if (!box) box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return !box.isNull();
        });
        // A readable text in place of a crash: the comparison in the test then fails and shows it.
        if (!box) return "<no alert>";
        // Copied before the click, as the box may be deleted once it is answered.
        const std::string told = (box->text() + "|" + box->informativeText()).toStdString();
        box->buttons().front()->click();
        return told;
    }

    LocalPlaceService service;
};

// Follows a copy from the three downloads through the sheet's choices to the record, its window
// and its undo.
TEST_F(PlaceSheets, CopyToPlaceWritesTheDownloadedPlaceAndOpensIt) {
    // One reply each for details, map box and points of interest. The levels stand percent-encoded
    // in the keys, ô as C3 B4.
    service.replies = {
        {"fetchLevel2Details.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon",
         R"({"comment": "On two rivers", "event_dict": {"0": {"level_of_origin": "local", "property_type": "Population",
            "_VALUE": "415000"}}, "wikipedia_URL": "https://wiki.example/Lyon"})"},
        {"fetchLevel2MapInfo.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon",
         R"({"level2": {"sw_bb_lat": "45.7", "sw_bb_lon": "4.77", "ne_bb_lat": "45.8", "ne_bb_lon": "4.9"}})"},
        {"fetchLevel2POIs.py?country=FR&level1=Rh%C3%B4ne&level2=Lyon&bb_factor=0.0",
         R"({"0": {"POI_lat": "45.76", "POI_lon": "4.83", "point_name": "Old Bridge", "URL_descriptive": "https://b.example/"},
             "1": {"POI_lat": "45.75", "POI_lon": "4.82", "point_name": "Mill"}})"}};
    DerevAzeduze* advisor = advisorOnLyon();
    ASSERT_NE(advisor, nullptr);
    ASSERT_TRUE(enabled(*advisor, "CopyToPlaceRecord"));
    advisor->toolbar()->actionForIdentifier("CopyToPlaceRecord")->trigger();
    ImportPlace* sheet = shownSheet<ImportPlace>(*advisor);
    ASSERT_NE(sheet, nullptr);
    // The levels run from the country inwards, the reverse of the name on the page, with the code
    // FR in place of France.
    EXPECT_EQ(sheet->levels(), (std::vector<std::string>{"FR", "Rhône", "Lyon"}));
    EXPECT_EQ(sheet->placeFld()->currentText(), "Lyon, Rhône, France");
    // The document has no place of this name yet, so the button offers a new record.
    EXPECT_EQ(sheet->okButton()->text(), "New");
    ASSERT_TRUE(test::processUntil([&] { return sheet->okButton()->isEnabled(); })) << "the download ends";
    // Exactly the three requests registered above, with none repeated.
    EXPECT_EQ(service.asked.size(), 3u);
    EXPECT_TRUE(sheet->poisWithURLBox()->isEnabled());
    // Of the two points just Old Bridge has an address; Mill counts for the other box.
    EXPECT_EQ(sheet->poisWithURLBox()->text(), "Include 1 POI that has a URL");
    // Ticks the points without an address and leaves the other box alone, which is why Mill gets
    // into the record and Old Bridge does not.
    sheet->poisWithoutURLBox()->setChecked(true);
    saveShot(*sheet, "import-place-sheet.png");

    sheet->placeFld()->setEditText("Radavizu, Lower Vessmark, Vessland");
    EXPECT_EQ(sheet->okButton()->text(), "Merge") << "the sample has that place";
    // Put back before the click, or the download would be merged into the sample's place.
    sheet->placeFld()->setEditText("Lyon, Rhône, France");
    sheet->okButton()->click();
    // The record is written after the click returns, so it is looked for until it appears.
    ASSERT_TRUE(test::processUntil([&] { return doc->gedcomModel().placeForName("Lyon, Rhône, France") != nullptr; }));
    auto record = doc->gedcomModel().placeForName("Lyon, Rhône, France");
    const std::string text = record->gedcomString();
    // The downloaded property type becomes the contents of the fact line, and its value the line
    // below it.
    EXPECT_NE(text.find("1 _PFACT Population\n2 _VALUE 415000\n"), std::string::npos) << text;
    // The box corners of the reply are put together as two pairs, south-west and then north-east.
    EXPECT_NE(text.find("1 _BOX Lyon\n2 _BNDS (45.7, 4.77), (45.8, 4.9)\n2 _POI Mill\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Old Bridge"), std::string::npos) << text;
    // advisorOnLyon does not hand out the index window it opened, so it is found among the
    // top-level widgets.
    IndexWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* index = qobject_cast<IndexWindow*>(widget)) window = index;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::processUntil([&] {
        for (BrowserController* browser : browsers(*window))
            if (browser->theRecord() == record) return true;
        return false;
    })) << "the place opens in a record window";
    // The record with its box, facts and points was added as one step.
    doc->undoManager()->undo();
    EXPECT_EQ(doc->gedcomModel().placeForName("Lyon, Rhône, France"), nullptr) << "one undo takes the copy back";
}

// No replies are registered, so the first download meets a 404.
TEST_F(PlaceSheets, AFailedDownloadEndsTheSheetWithAnAlert) {
    DerevAzeduze* advisor = advisorOnLyon();
    ASSERT_NE(advisor, nullptr);
    advisor->copyToPlaceRecord();
    ASSERT_NE(shownSheet<ImportPlace>(*advisor), nullptr);
    const std::string told = answerAlert(*advisor);
    // The part before the bar is the alert's main text; the service's reason is looked for in the
    // whole.
    EXPECT_EQ(told.substr(0, told.find('|')), "Error downloading place information");
    EXPECT_NE(told.find("Not Found"), std::string::npos) << told;
    // The sheet may be hidden and not yet deleted, so either state counts as ended.
    EXPECT_TRUE(advisor->findChildren<ImportPlace*>().empty() ||
                !advisor->findChildren<ImportPlace*>().front()->isVisible());
}

// A search without results keeps the sheet open for another try; one with results fills the pane
// under the page.
TEST_F(PlaceSheets, SearchShowsTheNamesFoundUnderThePage) {
    service.replies = {{"fetchSubstringCaseInsensitiveMatchingNames.py?placeName=Ly&country=FR",
                        R"({"0": {"n": "Lyon, Rhône, France"}, "1": {"n": "lyre, Somewhere, France"}})"},
                       {"fetchSubstringCaseInsensitiveMatchingNames.py?placeName=Q&country=FR", "{}"}};
    DerevAzeduze* advisor = advisorOnLyon();
    ASSERT_NE(advisor, nullptr);
    advisor->toolbar()->actionForIdentifier("SearchForPlace")->trigger();
    SearchPlace* sheet = shownSheet<SearchPlace>(*advisor);
    ASSERT_NE(sheet, nullptr);
    // The sheet is deleted once it ends, and the next one is often made at
    // its address: a guarded pointer, which forgets a deleted sheet, tells
    // them apart.
    const QPointer<SearchPlace> first(sheet);
    EXPECT_EQ(sheet->label()->text().toStdString(), "Search for place within the country 'France'");
    // An empty text disables the button, so no request can go out for it.
    sheet->findString()->clear();
    EXPECT_FALSE(sheet->okButton()->isEnabled()) << "nothing to search for";
    // The service answers this text with an empty object, which is a successful reply holding no
    // names.
    sheet->findString()->setText("Q");
    // Contained and case sensitive together call the substring script, the one registered above,
    // and leave the case to be checked here.
    sheet->containedButton()->setChecked(true);
    sheet->caseSensitiveBox()->setChecked(true);
    sheet->okButton()->click();
    ASSERT_TRUE(test::processUntil([&] { return sheet->downloadLabel()->text() == "No places found"; }));
    EXPECT_TRUE(sheet->okButton()->isEnabled()) << "another try";
    saveShot(*sheet, "search-place-sheet.png");

    // The script finds two names for 'Ly', but 'lyre' differs in case and is dropped, hence one
    // match.
    sheet->findString()->setText("Ly");
    sheet->okButton()->click();
    // The pane was empty until now, so any text in it comes from this search.
    ASSERT_TRUE(test::processUntil([&] { return !advisor->searchResults()->toPlainText().isEmpty(); }));
    EXPECT_EQ(advisor->searchResults()->toPlainText().toStdString(),
              "Search for 'Ly' in country 'France' (contained in place name, case sensitive)\nFound one match.\n\n"
              "Lyon, Rhône, France");
    EXPECT_GT(advisor->searchResults()->height(), 0) << "the results pane opens";

    // The next sheet shows the last text; Cancel folds the pane away.
    advisor->searchForPlace();
    SearchPlace* again = nullptr;
    // Once the first sheet is deleted, first holds null and any visible sheet counts; until then
    // it is left out by its address.
    ASSERT_TRUE(test::processUntil([&] {
        for (SearchPlace* s : advisor->findChildren<SearchPlace*>())
            if (s->isVisible() && s != first.data()) again = s;
        return again != nullptr;
    }));
    EXPECT_EQ(again->findString()->text(), "Ly");
    again->cancelClick();
    settle();
    // Cancel takes effect without a new search: the pane goes back to the height of 0 it starts
    // with.
    EXPECT_EQ(advisor->searchResults()->height(), 0);
}

}  // namespace
}  // namespace kl
