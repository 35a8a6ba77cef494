// The document's windows over doubles of the record browser: opening,
// reusing and fronting browsers, the finders, the key window's record,
// closing every window but the index window, and all of them at once when
// the document closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "IndexTestSupport.h"
#include "index/DocumentWindows.h"
#include "model/ISScripting.h"

namespace kl {
namespace {

using RecordPtr = std::shared_ptr<GEDCOMRecord>;

// Every double stands for its own platform window (its own address).
class FakeBrowser : public BrowserWindow {
public:
    // One pointer serves both relations: child decides whether linked is answered as the parent
    // browser or as the linked one, and the other getter answers null. The log is held by
    // reference, so it must outlive the double.
    FakeBrowser(RecordPtr record, std::string pane, BrowserWindow* linked, bool child, std::vector<std::string>& log)
        : record_(std::move(record)), pane_(std::move(pane)), linked_(linked), child_(child), log_(log) {}
    ~FakeBrowser() override {
        // Runs in the destructor's body, before the members are destroyed, so the callback may
        // still ask this browser for its record.
        if (going) going();
    }
    RecordPtr theRecord() const override { return record_; }
    std::string paneID() const override { return pane_; }
    BrowserWindow* linkedBrowser() const override { return child_ ? nullptr : linked_; }
    BrowserWindow* parentBrowser() const override { return child_ ? linked_ : nullptr; }
    bool isChildBrowser() const override { return child_; }
    void changeRecord(const RecordPtr& record, const std::string& pane) override {
        record_ = record;
        pane_ = pane;
        log_.push_back("change " + record->grecordID() + " " + pane);
    }
    // Logs the record's id, while close() below logs "close?". A test that compares the whole log
    // therefore also proves which of the two ways a browser was closed.
    void browserClose() override { log_.push_back("close " + record_->grecordID()); }
    void showWindow() override { log_.push_back("front " + record_->grecordID()); }
    bool typedIn() const override { return typing; }
    void showBesideTyping() override { log_.push_back("beside " + record_->grecordID()); }
    void close() override { log_.push_back("close?"); }
    // The double's own address is its window. A test that wants it in front must put this same
    // pointer into the fixture's frontToBack.
    const void* window() const override { return this; }
    bool startLinkMmPanel() override {
        log_.push_back("link " + record_->grecordID());
        return canLink;
    }
    bool canLink = true;
    // The user types in it.
    bool typing = false;
    // What the window does as it is destroyed.
    std::function<void()> going;

private:
    RecordPtr record_;
    std::string pane_;
    BrowserWindow* linked_;
    bool child_;
    std::vector<std::string>& log_;
};

class FakeWindow : public DocumentWindowController {
public:
    FakeWindow(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void showWindow() override {}
    // Only logs. The double does not take itself out of the controller list, so whoever closes it
    // has to do that.
    void close() override { log_.push_back("close " + name_); }
    const void* window() const override { return this; }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class FakeTree : public RelativesWindow {
public:
    FakeTree(RecordPtr root, std::string style) : root_(std::move(root)), style_(std::move(style)) {}
    RecordPtr rootRecord() const override { return root_; }
    std::string viewStyle() const override { return style_; }
    void showWindow() override {}
    void close() override {}

private:
    RecordPtr root_;
    std::string style_;
};

class FakeServer : public ISInterpreter {
public:
    std::shared_ptr<Object> scriptObject(const std::string&) override { return nullptr; }
    // Keeps the value so that a test can read what the script would have received.
    void setReturnValue(Value value) override { returned = std::move(value); }
    Value returnValue() override { return returned; }
    Value returned;
};

// Members are destroyed in reverse order, so windows and the browsers it holds go while log, which
// the doubles refer to, still exists.
struct WindowsFixture : test::IndexFixture {
    std::vector<std::string> log;
    std::vector<const void*> frontToBack;
    bool optionHeld = false;
    DocumentWindows windows{*scratch.defaults};

    // The index window is registered before any browser can be made, since browsers() counts on
    // it. @R1@ is a report record beside the three people, for the rules that treat reports
    // differently.
    WindowsFixture() {
        read(test::people({"A", "B", "C"}) + "0 @R1@ _RPT\n1 TITL Report\n");
        windows.makeWindowControllers(std::make_shared<FakeWindow>("index", log));
        DocumentWindows::Platform platform;
        platform.windowsFrontToBack = [this] { return frontToBack; };
        // The key window is simply the first of the list, or null when no window is open.
        platform.keyWindow = [this] { return frontToBack.empty() ? nullptr : frontToBack.front(); };
        platform.newWindowModifierHeld = [this] { return optionHeld; };
        platform.makeBrowser = [this](const RecordPtr& r, BrowserWindow* parent, const std::string& pane) {
            // The double gets child = false, so a browser made here can be linked to another but
            // is never a child. Tests that need a child browser build and add it themselves.
            auto b = std::make_shared<FakeBrowser>(r, pane, parent, false, log);
            // A new browser comes in front and so becomes the key window. The list holds bare
            // addresses, and neither fronting nor closing a double changes it, so a test that
            // needs another order inserts the window again.
            frontToBack.insert(frontToBack.begin(), b.get());
            return b;
        };
        windows.setPlatform(platform);
    }
    // Writes to the same defaults that windows was built on. The tests call this after
    // construction, so the setting must still take effect then.
    void reuse(bool on) { scratch.defaults->setObject(on, DocumentWindows::kReuseWindows); }
    // The index window is one of the controllers and is not counted. It must be there: with an
    // empty list the unsigned subtraction would wrap around.
    std::size_t browsers() const { return windows.windowControllers().size() - 1; }
};

TEST(OpenBrowser, AnOpenRecordIsFrontedAndSwitchesPane) {
    WindowsFixture f;
    auto* first = f.windows.openRecordBrowser(f.record("@I1@"), std::string("Main"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.windows.openRecordBrowser(f.record("@I1@"), std::string("Main")), first);
    EXPECT_EQ(f.browsers(), 1u);
    f.log.clear();
    // Same record, other pane: the open browser is kept and turned, so the log shows it coming
    // forward first and changing pane after that, with no new window.
    f.windows.openRecordBrowser(f.record("@I1@"), std::string("Events"));
    EXPECT_EQ(f.log, (std::vector<std::string>{"front @I1@", "change @I1@ Events"}));
}

TEST(OpenBrowser, ANewMultimediaRecordIsLinkedInItsOwnMainBrowser) {
    WindowsFixture f;
    EXPECT_FALSE(f.windows.linkNewMMRecord(f.record("@I1@"))) << "no browser shows it";
    // The cast holds because the fixture's platform makes nothing but FakeBrowser objects.
    auto* browser = static_cast<FakeBrowser*>(f.windows.openRecordBrowser(f.record("@I1@")));
    f.log.clear();
    EXPECT_TRUE(f.windows.linkNewMMRecord(f.record("@I1@")));
    EXPECT_EQ(f.log, std::vector<std::string>{"link @I1@"});
    // The browser is still found, but its refusal to start the panel is passed on as the result.
    // The false above came from having no browser at all.
    browser->canLink = false;
    EXPECT_FALSE(f.windows.linkNewMMRecord(f.record("@I1@"))) << "a browser without the sheet";
    EXPECT_FALSE(f.windows.linkNewMMRecord(nullptr));
}

TEST(OpenBrowser, ReuseReplacesTheFrontmostMainBrowser) {
    WindowsFixture f;
    f.reuse(true);
    auto* browser = f.windows.openRecordBrowser(f.record("@I1@"));
    // The same pointer with another record shows that the window was turned, not closed and opened
    // anew.
    EXPECT_EQ(f.windows.openRecordBrowser(f.record("@I2@")), browser);
    EXPECT_EQ(browser->theRecord(), f.record("@I2@"));
    EXPECT_EQ(f.browsers(), 1u);
}

// One row of the reuse rule. @I1@ is opened first, then second under the row's conditions;
// browsers is the count afterwards, 1 when the first window was turned to the new record and 2
// when another was opened.
struct ReuseCase {
    const char* name;
    bool reuseOn;
    bool option;
    bool allowReuse;
    const char* second;
    std::size_t browsers;
};

class ReuseRule : public testing::TestWithParam<ReuseCase> {};

TEST_P(ReuseRule, NewWindowWhenTheUserOrTheRecordAsks) {
    const ReuseCase& c = GetParam();
    WindowsFixture f;
    f.reuse(c.reuseOn);
    f.windows.openRecordBrowser(f.record("@I1@"));
    // Set only after the first open, so the modifier can affect nothing but the second one.
    f.optionHeld = c.option;
    f.windows.openRecordBrowser(f.record(c.second), std::nullopt, nullptr, c.allowReuse);
    EXPECT_EQ(f.browsers(), c.browsers);
}

// The first row is the one case that reuses. Each other row changes a single column of it, so a
// failing row names the condition that is no longer respected.
INSTANTIATE_TEST_SUITE_P(DocumentWindows, ReuseRule,
                         testing::Values(ReuseCase{"ReuseOn", true, false, true, "@I2@", 1},
                                         ReuseCase{"ReuseOff", false, false, true, "@I2@", 2},
                                         ReuseCase{"OptionHeld", true, true, true, "@I2@", 2},
                                         ReuseCase{"NewBrowserCommand", true, false, false, "@I2@", 2},
                                         ReuseCase{"ReportGetsItsOwn", true, false, true, "@R1@", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client's or a script's show turns no window the user types in, to
// another record or another pane: with "Reuse Windows" on the record goes
// to the next reusable window back, else to a new one, and each comes
// forward beside the typing. The user's own show turns it as before.
TEST(OpenBrowser, AShowAsideTurnsNoWindowTheUserTypesIn) {
    WindowsFixture f;
    f.reuse(true);
    auto* typed = static_cast<FakeBrowser*>(f.windows.openRecordBrowser(f.record("@I1@"), std::string("Main")));
    ASSERT_NE(typed, nullptr);
    typed->typing = true;
    f.log.clear();
    // The typed-in window is the only browser and must be passed over, so a new one is made. The
    // log then holds just "beside @I2@": nothing was changed and nothing was fronted over the
    // typing.
    BrowserWindow* shown = f.windows.showRecordBrowserAside(f.record("@I2@"));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, typed);
    EXPECT_EQ(typed->theRecord(), f.record("@I1@"));
    EXPECT_EQ(f.log, std::vector<std::string>{"beside @I2@"});
    EXPECT_EQ(f.windows.showRecordBrowserAside(f.record("@I3@")), shown) << "a window not typed in is reused";
    EXPECT_EQ(shown->theRecord(), f.record("@I3@"));
    f.log.clear();
    // @I1@ is already shown in the typed-in window, so that window is the answer, but the wish for
    // the Events pane is dropped and the pane stays Main.
    EXPECT_EQ(f.windows.showRecordBrowserAside(f.record("@I1@"), std::string("Events")), typed);
    EXPECT_EQ(f.log, std::vector<std::string>{"beside @I1@"});
    EXPECT_EQ(typed->paneID(), "Main");
    EXPECT_EQ(f.browsers(), 2u);
    // Making the second browser put it in front, so the typed-in one is moved back there. The
    // user's own open then takes the frontmost window although typing is still true.
    f.frontToBack.insert(f.frontToBack.begin(), typed);
    EXPECT_EQ(f.windows.openRecordBrowser(f.record("@I2@")), typed);
    EXPECT_EQ(typed->theRecord(), f.record("@I2@"));
}

TEST(OpenBrowser, AReportWindowIsNeverReusedAndNeitherIsALinkedBrowser) {
    WindowsFixture f;
    f.reuse(true);
    auto* report = f.windows.openRecordBrowser(f.record("@R1@"));
    // With a null record the finder answers a window that may be reused. Only the report is open,
    // so there is none.
    EXPECT_EQ(f.windows.findRecordWindow(nullptr, nullptr), nullptr);
    auto* linked = f.windows.openAssociatedRecordBrowser(f.record("@I3@"), report);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(f.windows.findRecordWindow(nullptr, nullptr), nullptr) << "a linked browser is not reusable";
    // Asking again for the same record from the same opener finds the linked browser instead of
    // making a second one.
    EXPECT_EQ(f.windows.openAssociatedRecordBrowser(f.record("@I3@"), report), linked);
    // Reuse is on, yet neither the report nor the linked browser may be taken, so this is the
    // third window.
    f.windows.openRecordBrowser(f.record("@I2@"));
    EXPECT_EQ(f.browsers(), 3u);
}

TEST(OpenBrowser, AScriptServerReceivesTheNewBrowser) {
    WindowsFixture f;
    FakeServer server;
    auto* browser = f.windows.openRecordBrowser(f.record("@I1@"), std::nullopt, &server);
    EXPECT_EQ(server.returned.objectAs<BrowserWindow>().get(), browser);
}

TEST(OpenBrowser, WithoutARecordBrowserNothingOpens) {
    test::ScratchDefaults scratch;
    test::IndexFixture f;
    f.read(test::people({"A"}));
    // No platform is set here, so nothing can make a browser, and the open must answer null. A
    // null record gets the same answer.
    DocumentWindows bare(*scratch.defaults);
    EXPECT_EQ(bare.openRecordBrowser(f.record("@I1@")), nullptr);
    EXPECT_EQ(bare.openRecordBrowser(nullptr), nullptr);
}

TEST(Finders, ChildBrowsersTreesAndTheKeyWindow) {
    WindowsFixture f;
    auto* parent = f.windows.openRecordBrowser(f.record("@I1@"));
    // The child shows the same record as its parent, so a search by record alone could confuse the
    // two; only isChildBrowser tells them apart.
    auto child = std::make_shared<FakeBrowser>(f.record("@I1@"), "Child", parent, true, f.log);
    f.windows.addWindowController(child);
    EXPECT_EQ(f.windows.findWindowWithParent(parent), child.get());
    EXPECT_EQ(f.windows.findRecordWindow(f.record("@I1@"), nullptr), parent) << "a child is never the main browser";
    auto tree = std::make_shared<FakeTree>(f.record("@I2@"), "Ancest");
    f.windows.addWindowController(tree);
    EXPECT_EQ(f.windows.findRecordTree(f.record("@I2@"), "Ancest"), tree.get());
    // A tree matches on both record and style, so the right person in another style is not found.
    EXPECT_EQ(f.windows.findRecordTree(f.record("@I2@"), "Descend"), nullptr);
    // The child was added to the controllers but not to frontToBack, so the parent is still the
    // key window.
    EXPECT_EQ(f.windows.keyWindowController(), parent);
    EXPECT_EQ(f.windows.keyWindowRecord(), f.record("@I1@"));
    EXPECT_EQ(f.windows.keyWindowRecords().size(), 1u);
    f.frontToBack.insert(f.frontToBack.begin(), tree.get());
    EXPECT_EQ(f.windows.keyWindowRecord(), nullptr) << "a tree window answers no selection here";
    EXPECT_EQ(f.windows.findWindowController(nullptr), nullptr);
}

TEST(Closing, CloseAllBrowsersLeavesOnlyTheIndexWindowWhateverTheOrder) {
    WindowsFixture f;
    f.windows.openRecordBrowser(f.record("@I1@"));
    // A window that is no browser stands between two browsers, so the closing has to cope with
    // mixed kinds and with a list that shrinks as it goes.
    f.windows.addWindowController(std::make_shared<FakeWindow>("search", f.log));
    f.windows.openRecordBrowser(f.record("@I2@"));
    auto* index = f.windows.indexController();
    f.log.clear();
    f.windows.closeAllBrowsers();
    ASSERT_EQ(f.windows.windowControllers().size(), 1u);
    EXPECT_EQ(f.windows.indexController(), index);
    // Browsers are closed through browserClose and the search window through close, in the order
    // they were added. The index window logs nothing.
    EXPECT_EQ(f.log, (std::vector<std::string>{"close @I1@", "close search", "close @I2@"}));
}

TEST(Closing, CloseMeWaitsForTheNextTurn) {
    WindowsFixture f;
    auto* browser = f.windows.openRecordBrowser(f.record("@I1@"));
    // The close is only queued: the browser stays in the list, and its pointer stays usable, until
    // the dispatcher runs.
    f.windows.closeMe(browser);
    EXPECT_EQ(f.browsers(), 1u);
    f.dispatcher.drain();
    EXPECT_EQ(f.browsers(), 0u);
}

// Closing a database takes all its windows down at once. A browser goes
// before the one it was opened from, and a window that asks, as it goes,
// for a close on the next turn leaves no request behind: that turn would
// find the windows gone.
TEST(Closing, TheWindowsGoNewestFirstAndLeaveNoRequestBehind) {
    WindowsFixture f;
    {
        // A separate set of windows in its own scope. The local pointers opened and opener are
        // destroyed before it, which leaves it the last owner, so the browsers die inside its
        // destructor.
        DocumentWindows windows(*f.scratch.defaults);
        windows.makeWindowControllers(std::make_shared<FakeWindow>("index", f.log));
        auto opener = std::make_shared<FakeBrowser>(f.record("@I1@"), "", nullptr, false, f.log);
        auto opened = std::make_shared<FakeBrowser>(f.record("@I2@"), "", opener.get(), false, f.log);
        // Each browser asks to be closed while it is being destroyed, so closeMe is called on
        // windows that are themselves going down.
        for (FakeBrowser* browser : {opener.get(), opened.get()})
            browser->going = [&windows, &f, browser] {
                f.log.push_back("gone " + browser->theRecord()->grecordID());
                windows.closeMe(browser);
            };
        windows.addWindowController(opener);
        windows.addWindowController(opened);
    }
    EXPECT_EQ(f.log, (std::vector<std::string>{"gone @I2@", "gone @I1@"}));
    // A request left in the queue would run after the windows object has gone out of scope.
    EXPECT_EQ(f.dispatcher.pendingCount(), 0u);
}

TEST(Closing, TheIndexControllerOpensRecordsThroughTheWindows) {
    WindowsFixture f;
    auto index = std::make_shared<IndexController>(f.doc, f.styles, &f.view);
    index->setWindows(&f.windows);
    index->windowDidLoad();
    // False keeps the row from being edited in place; the call queues the opening of the row's
    // record instead.
    EXPECT_FALSE(index->shouldEditRecordRow(0));
    EXPECT_EQ(f.browsers(), 0u) << "the browser opens on the next turn";
    f.dispatcher.drain();
    ASSERT_EQ(f.browsers(), 1u);
    // Row 0 was asked for, so the browser must be found under the first listed record, in the
    // order the list shows.
    EXPECT_EQ(f.windows.findRecordWindow(index->listedRecords()[0], nullptr)->theRecord(), index->listedRecords()[0]);
}

}  // namespace
}  // namespace kl
