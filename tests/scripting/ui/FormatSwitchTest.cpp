// Changing Kinlore II's interface format by each road the user has (the
// Browser Styles menu, Restore Default Format, a package opened as a file,
// Kinlore Editor's Save and Run): an open Preferences window follows, and
// a System format that cannot be opened is told and never ends the program
// with its databases' work.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTreeWidget>

#include "app/AppController.h"
#include "app/EditingPrefs.h"
#include "app/LibraryFolder.h"
#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/PreferencesController.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "foundation/PropertyList.h"
#include "foundation/TildePath.h"
#include "scripting/ui/ScriptsDesktop.h"
#include "support/ExtensionsMenu.h"
#include "support/AppWithScripts.h"
#include "support/EditedDatabase.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

enum class Road { BrowserStyles, OpenedAsFile, SaveAndRun };

class FormatSwitch : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        test::makeAppWithScripts(*defaults, application, scripts, &alerts);
        scripts->setBeep([] {});
        ASSERT_TRUE(application->launch());
        ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() != nullptr; }));
        ASSERT_TRUE(test::spinUntil([&] { return !application->appController().startQueue(); }));
        library = AppController::sharedLibrary();
        system = library->systemDefaultFormat();
        // A user format of its own: the System one with its layout group
        // renamed and a wider label column.
        plain = library->libraryFile("Formats") / "Plain.kfrmt";
        fs::copy(system, plain, fs::copy_options::recursive);
        Dictionary editing = *PropertyList::readDictionaryFile(plain / "Editing.plist");
        Array rows = *editing.get("Variables")->array();
        for (Value& row : rows) {
            Array fields = *row.array();
            if (fields[0].toString() == "Layout") fields[0] = Value("Plain Layout");
            if (fields[1].toString() == "#labelWidth") fields[3] = Value(140);
            row = Value(std::move(fields));
        }
        editing.set("Variables", Value(std::move(rows)));
        ASSERT_TRUE(PropertyList::writeFile(Value(std::move(editing)), plain / "Editing.plist"));
        library->buildScriptsMenu();
    }
    void TearDown() override {
        scripts.reset();
        application.reset();
        AppHome::TearDown();
    }

    QMenu* extensionsMenu() {
        return test::extensionsMenuOf(*application->emptyWindow());
    }
    static QAction* find(QMenu* menu, const QString& title) {
        if (!menu) return nullptr;
        emit menu->aboutToShow();
        return test::menuItemTitled(*menu, title);
    }
    void pick(QAction* item) {
        ASSERT_NE(item, nullptr);
        item->trigger();
        QApplication::processEvents();
    }
    void restoreDefaultFormat() { pick(find(extensionsMenu(), "Restore Default Format")); }
    void usePlain(Road road) {
        switch (road) {
            case Road::BrowserStyles: {
                QAction* styles = find(extensionsMenu(), "Browser Styles");
                ASSERT_TRUE(styles && styles->menu());
                return pick(find(styles->menu(), "Plain"));
            }
            case Road::OpenedAsFile:
                return application->openFiles({plain});
            case Road::SaveAndRun:
                // What the bus's RunScript hands over.
                // The format opens on a later turn: the callers wait for it.
                EXPECT_FALSE(scripts->runFromOutside(plain));
                return;
        }
    }
    std::string current() const { return library->templates().templateFolder(); }
    std::string stored() const { return expandTilde(defaults->stringForKey(LibraryFolder::currentFormatKey).value_or("")); }

    // The top-level rows of the Format Layout outline.
    std::vector<std::string> outlineGroups() const {
        std::vector<std::string> groups;
        QTreeWidget* outline = application->preferences()->editingProperties();
        for (int i = 0; i < outline->topLevelItemCount(); ++i)
            groups.push_back(outline->topLevelItem(i)->text(0).toStdString());
        return groups;
    }
    static bool hasGroup(const std::vector<std::string>& groups, const std::string& name) {
        return std::find(groups.begin(), groups.end(), name) != groups.end();
    }
    // The label column's width as a format's Editing.plist keeps it.
    static std::string labelWidthIn(const fs::path& format) {
        const auto editing = PropertyList::readDictionaryFile(format / "Editing.plist");
        if (!editing) return "(unreadable)";
        for (const Value& row : *editing->get("Variables")->array())
            if ((*row.array())[1].toString() == "#labelWidth") return EditingPrefs::variableText((*row.array())[3]);
        return "(none)";
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope mainThread{dispatcher};
    std::unique_ptr<KinloreApplication> application;
    std::shared_ptr<ScriptsDesktop> scripts;
    LibraryFolder* library = nullptr;
    fs::path system, plain;
    std::vector<std::string> alerts;
};

TEST_F(FormatSwitch, AnOpenPreferencesWindowFollowsTheFormatAndEditsLandOnIt) {
    application->showPreferences();
    ASSERT_NE(application->preferences(), nullptr);
    const struct {
        const char* name;
        Road road;
        const char* edit;
    } cases[] = {{"Browser Styles", Road::BrowserStyles, "150"},
                 {"opened as a file", Road::OpenedAsFile, "160"},
                 {"Save and Run", Road::SaveAndRun, "170"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usePlain(c.road);
        ASSERT_TRUE(test::processUntil([&] { return current() == plain.string() + "/"; })) << current();
        const std::vector<std::string> groups = outlineGroups();
        ASSERT_TRUE(hasGroup(groups, "Plain Layout")) << "the outline still shows the format left";
        EXPECT_FALSE(hasGroup(groups, "Layout"));

        QTreeWidget* outline = application->preferences()->editingProperties();
        QTreeWidgetItem* width = nullptr;
        for (int i = 0; i < outline->topLevelItemCount(); ++i)
            if (outline->topLevelItem(i)->text(0) == "Plain Layout") width = outline->topLevelItem(i)->child(0);
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->text(0).toStdString(), "Label Column Width");
        width->setText(1, c.edit);

        // Leaving the format writes its settings back: the edit is the
        // user format's, and the System format's stays as it was.
        restoreDefaultFormat();
        EXPECT_EQ(current(), system.string() + "/");
        EXPECT_TRUE(hasGroup(outlineGroups(), "Layout"));
        EXPECT_EQ(labelWidthIn(plain), c.edit);
        EXPECT_EQ(labelWidthIn(system), "110");
    }
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// Each road that opens the System format, with the System format gone and
// an edited database open: the alert names the format and the reason,
// "Quit" asks about the database as any quit does, and when the user
// cancels the program goes on with the format it had.
TEST_F(FormatSwitch, ASystemFormatThatCannotOpenIsToldAndNeverEndsTheProgram) {
    int asked = 0;
    GEDCOMDocument* document = test::editedNewDatabase(application->docController(), asked);
    ASSERT_NE(document, nullptr);

    const fs::path away = system.parent_path() / "Put Away";
    const struct {
        const char* name;
        // The current format is broken too, and opened again by this road.
        std::optional<Road> reopen;
        std::vector<std::string> before;  // alerts before the Quit / Try Again one
    } cases[] = {
        {"Restore Default Format", std::nullopt, {}},
        {"the current format opened as a file", Road::OpenedAsFile, {"The format file 'Plain.kfrmt' could not be opened"}},
        {"Save and Run of the current format", Road::SaveAndRun, {"The format file 'Plain.kfrmt' could not be opened"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usePlain(Road::BrowserStyles);
        ASSERT_EQ(current(), plain.string() + "/");
        alerts.clear();
        asked = 0;
        fs::rename(system, away);
        if (c.reopen) fs::rename(plain / "Editing.plist", plain / "Editing.kept");

        std::vector<std::string> told;
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            told.push_back(box.text().toStdString() + " | " + box.informativeText().toStdString());
            for (QAbstractButton* button : box.buttons())
                if (button->text() == "Quit") button->click();
        });
        if (c.reopen)
            usePlain(*c.reopen);
        else
            restoreDefaultFormat();
        ASSERT_TRUE(test::processUntil([&] { return asked == 1; })) << "Quit asks about the edited database";

        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0],
                  "The system level 'Default Format.kfrmt' could not be opened and Kinlore II now cannot continue. | "
                  "File error opening initial editing format or reopening previous format\n\nYou may need to "
                  "reinstall Kinlore II.");
        EXPECT_EQ(alerts, c.before);
        EXPECT_FALSE(application->terminated());
        EXPECT_EQ(application->docController().documents().size(), 1u);
        EXPECT_EQ(current(), plain.string() + "/");
        EXPECT_EQ(stored(), plain.string());

        fs::rename(away, system);
        if (c.reopen) fs::rename(plain / "Editing.kept", plain / "Editing.plist");
        restoreDefaultFormat();
        ASSERT_EQ(current(), system.string() + "/");
    }
    document->updateChangeCount(GEDCOMDocument::Change::Cleared);
}

// The first start of a newer build makes the System format current; when
// it cannot be opened the start goes on with the user's format, and "Quit"
// ends the program the ordinary way.
TEST_F(FormatSwitch, AFirstRunWithABrokenSystemFormatStartsWithTheUsersFormat) {
    usePlain(Road::BrowserStyles);
    ASSERT_EQ(current(), plain.string() + "/");
    scripts.reset();
    application.reset();
    fs::rename(system / "Editing.plist", system / "Editing.kept");
    defaults->setObject(Value(0), "Last Version Run");

    test::makeAppWithScripts(*defaults, application, scripts, &alerts);
    std::vector<std::string> told;
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        told.push_back(box.text().toStdString());
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Quit") button->click();
    });
    ASSERT_TRUE(application->launch());
    EXPECT_EQ(told, std::vector<std::string>{"The system level 'Default Format.kfrmt' could not be opened and Kinlore "
                                             "II now cannot continue."});
    EXPECT_EQ(AppController::sharedLibrary()->templates().templateFolder(), plain.string() + "/");
    EXPECT_TRUE(test::processUntil([&] { return application->terminated(); })) << "Quit quits";
    fs::rename(system / "Editing.kept", system / "Editing.plist");
}

}  // namespace
}  // namespace kl
