// The question a start asks when the program's System resources differ from
// the installed ones: Cancel keeps the System library as it is, OK merges
// (the user's own files stay) and Clean Install replaces it whole. The
// question's window is shot for a look.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <fstream>
#include <sstream>

#include "UiTestSupport.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/InstallResources.h"
#include "app/ui/KinloreApplication.h"
#include "foundation/PropertyList.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class InstallQuestion : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        start();
        system = AppController::sharedLibrary()->rootLibraryPath();
        bundled = *LibraryFolder::systemVersion(shipped() / "KinloreIIAppSupport/version.plist");
    }
    void TearDown() override {
        application.reset();
        AppHome::TearDown();
    }
    // A start of the program, through its start queue.
    void start() {
        application.reset();
        application = std::make_unique<KinloreApplication>(*defaults);
        application->setAlertPresenter([this](const std::string& m, const std::string& i) { alerts.push_back(m + " | " + i); });
        ASSERT_TRUE(application->launch());
        ASSERT_TRUE(test::spinUntil([&] { return !application->appController().startQueue(); }));
    }
    // The installed System library as an older program left it, with a
    // script of the user's in it.
    void makeOlderSystem() {
        PropertyList::writeFile(Value(Dictionary{{"System Version ID", Array{Value(1)}}}), system / "version.plist");
        std::ofstream(system / "Scripts/Mine.klscpt") << "the user's own";
    }
    std::optional<std::int64_t> installedVersion() const { return LibraryFolder::systemVersion(system / "version.plist"); }
    // Starts again and answers the question with the button of that title.
    std::vector<std::string> startAnswering(const QString& button) {
        std::vector<std::string> seen;
        test::whenModal<InstallResources>([&](InstallResources& question) {
            seen.push_back(question.windowTitle().toStdString());
            EXPECT_TRUE(question.updateLabel()->isVisible());
            EXPECT_FALSE(question.restoreLabel()->isVisible());
            if (button == "OK") {
                const fs::path shot = fs::path(KL_BINARY_DIR) / "install-question.png";
                EXPECT_TRUE(question.grab().save(QString::fromStdString(shot.string())));
            }
            for (QPushButton* each : question.findChildren<QPushButton*>())
                if (each->text() == button) each->click();
        });
        start();
        return seen;
    }

    std::unique_ptr<KinloreApplication> application;
    std::vector<std::string> alerts;
    fs::path system;
    std::int64_t bundled = 0;
};

TEST_F(InstallQuestion, CancelKeepsTheSystemLibraryOKMergesAndCleanInstallReplacesIt) {
    EXPECT_EQ(installedVersion(), bundled) << "the first start installs without asking";

    makeOlderSystem();
    EXPECT_EQ(startAnswering("Cancel"), std::vector<std::string>{"Update System Resources"});
    EXPECT_EQ(installedVersion(), 1);
    EXPECT_TRUE(fs::exists(system / "Scripts/Mine.klscpt"));

    EXPECT_EQ(startAnswering("OK").size(), 1u);
    EXPECT_EQ(installedVersion(), bundled);
    EXPECT_TRUE(fs::exists(system / "Scripts/Mine.klscpt")) << "a merge keeps the user's file";

    makeOlderSystem();
    EXPECT_EQ(startAnswering("Clean Install").size(), 1u);
    EXPECT_EQ(installedVersion(), bundled);
    EXPECT_FALSE(fs::exists(system / "Scripts/Mine.klscpt"));
    EXPECT_TRUE(fs::is_directory(system / "Radavizu/Brennow.gedpkg"));

    // Equal versions ask nothing.
    start();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(InstallQuestion, ARestoreAsksAsARestore) {
    InstallResources question(true);
    EXPECT_TRUE(question.isRestore());
    EXPECT_EQ(question.windowTitle(), "Restore System Resources");
    EXPECT_FALSE(question.updateLabel()->isVisibleTo(&question));
    EXPECT_TRUE(question.restoreLabel()->isVisibleTo(&question));
}

}  // namespace
}  // namespace kl
