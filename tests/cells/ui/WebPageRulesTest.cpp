// What the web engine runs under apart from any one page: as root its
// sandbox is turned off unless the user has said otherwise (Chromium would
// end the program at its first web view), and the record pages' profile
// goes only after the pages still open on it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "cells/ui/WebPageRules.h"
#include "cells/ui/WebPaneView.h"

namespace kl {
namespace {

constexpr const char* kSandbox = "QTWEBENGINE_DISABLE_SANDBOX";

// The variable as the test found it comes back afterwards.
class SavedVariable {
public:
    explicit SavedVariable(const char* name)
        : name_(name), value_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {}
    ~SavedVariable() {
        if (value_) qputenv(name_, *value_);
        else qunsetenv(name_);
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> value_;
};

TEST(WebEngineSandbox, IsTurnedOffOnlyForRootAndOnlyWhenTheUserHasNotSetIt) {
    const SavedVariable saved(kSandbox);
    struct Case {
        bool root;
        std::optional<const char*> before;
        bool turnedOff;
        std::optional<const char*> after;
    } cases[] = {
        {true, std::nullopt, true, "1"},
        {true, "1", false, "1"},
        {true, "", false, ""},
        {false, std::nullopt, false, std::nullopt},
        {false, "1", false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root ? "root, " : "user, ") + (c.before ? *c.before : "unset"));
        if (c.before) qputenv(kSandbox, *c.before);
        else qunsetenv(kSandbox);
        EXPECT_EQ(WebPageRules::sandboxMustBeOff(c.root, c.before.has_value()), c.turnedOff);
        EXPECT_EQ(WebPageRules::turnSandboxOffForRoot(c.root), c.turnedOff);
        ASSERT_EQ(qEnvironmentVariableIsSet(kSandbox), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(qgetenv(kSandbox), QByteArray(*c.after));
        }
    }
}

std::vector<QString>& engineWarnings() {
    static std::vector<QString> warnings;
    return warnings;
}

TEST(RecordPageProfile, GoesAfterThePagesStillOpenOnIt) {
    // A window the user never closed, its page still on the profile.
    auto* window = new QWidget;
    auto* view = new WebPaneView(window);
    window->show();
    QPointer<QWebEnginePage> page = view->page();
    ASSERT_TRUE(WebPageRules::recordPageProfileMade());
    engineWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains("Release of profile")) engineWarnings().push_back(text);
    });
    WebPageRules::releaseRecordPageProfile();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(engineWarnings().empty()) << engineWarnings().front().toStdString();
    EXPECT_TRUE(page.isNull()) << "the page went first";
    EXPECT_FALSE(WebPageRules::recordPageProfileMade());
    // The view that showed it may still go without touching it.
    delete window;

    // A page made afterwards gets a profile again.
    QWidget again;
    auto* next = new WebPaneView(&again);
    EXPECT_TRUE(WebPageRules::recordPageProfileMade());
    EXPECT_NE(next->page(), nullptr);
}

}  // namespace
}  // namespace kl
