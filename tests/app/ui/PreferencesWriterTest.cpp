// What goes wrong with a program's preferences is told in a window, once a
// run and naming the reason, however many changes meet it: a file that
// leaves no room for what the run sets (set aside), a full disk, a folder
// that cannot be written. The window holds nothing up, and nothing is left
// beside the preferences.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/PreferencesWriter.h"
#include "app/ui/UiTestSupport.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

std::vector<QMessageBox*> troubleWindows() {
    std::vector<QMessageBox*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->objectName() == "preferencesTrouble" && box->isVisible()) windows.push_back(box);
    }
    return windows;
}

// Returns once what was queued to the writer by now has run: its write of
// the changes made, its word about what went wrong.
void afterTheWriter(PreferencesWriter& writer) {
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(&writer, [reached] { *reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::processUntil([reached] { return *reached; })) << "the writer was never reached";
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int fault = 0;
PropertyList::WriteStep faultStep = PropertyList::WriteStep::Create;

TEST(PreferencesWriter, ToldOnceARunInAWindowAndNothingLeftBeside) {
    // The file there at the start.
    enum class Found { None, NearTheBound, Damaged };
    const struct {
        const char* name;
        Found found;
        PropertyList::WriteStep step;
        int error;
        const char* reason;
        std::vector<std::string> left;
    } cases[] = {
        {"a file leaving no room",
         Found::NearTheBound,
         PropertyList::WriteStep::Create,
         0,
         "64 MB",
         {"Kinlore II (unreadable).plist", "Kinlore II.plist"}},
        {"a file that does not read",
         Found::Damaged,
         PropertyList::WriteStep::Create,
         0,
         "kept as \"Kinlore II (unreadable).plist\"",
         {"Kinlore II (unreadable).plist", "Kinlore II.plist"}},
        // The system's own words for the error, in the user's language.
        {"a full disk", Found::None, PropertyList::WriteStep::Write, ENOSPC, nullptr, {"Kinlore II.plist"}},
        {"a read-only folder", Found::None, PropertyList::WriteStep::Create, EROFS, nullptr, {"Kinlore II.plist"}},
    };
    Logger::setSink([](const std::string&) {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = test::scratchPath("kl-preferences-writer");
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.found == Found::Damaged) std::ofstream(folder / "Kinlore II.plist") << "<plist><dict><key>Zoom";
        if (c.found == Found::NearTheBound) {
            // It takes the bound but for 1,218 bytes.
            const auto overhead = PropertyList::writeXML(Value(Dictionary{{"Shared", ""}}));
            ASSERT_TRUE(overhead);
            std::ofstream(folder / "Kinlore II.plist", std::ios::binary)
                << *PropertyList::writeXML(Value(Dictionary{
                       {"Shared", std::string(PropertyList::maxFileSize - 1218 - overhead->size(), 'x')}}));
        }
        {
            UserDefaults defaults("Kinlore II", folder);
            fault = c.error;
            faultStep = c.step;
            PropertyList::setWriteFaultForTesting(
                [](PropertyList::WriteStep step) { return step == faultStep ? fault : 0; });
            {
                PreferencesWriter writer(defaults);
                // Each change is saved on its own turn, and once more as the
                // program quits.
                for (int change = 0; change < 3; ++change) {
                    // More than the 1,218 bytes the file leaves.
                    ASSERT_TRUE(defaults.setObject(Value(std::string(2000 + change, 's')), "Recent Searches"));
                    afterTheWriter(writer);
                }
                defaults.synchronize();
                afterTheWriter(writer);
                const std::vector<QMessageBox*> windows = troubleWindows();
                ASSERT_EQ(windows.size(), 1u);
                // A notice: the windows and the bus go on while it is up.
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                const std::string reason = c.reason ? c.reason : std::strerror(c.error);
                EXPECT_NE(windows[0]->informativeText().toStdString().find(reason), std::string::npos)
                    << windows[0]->informativeText().toStdString();
                windows[0]->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            PropertyList::setWriteFaultForTesting(nullptr);
        }
        EXPECT_TRUE(troubleWindows().empty());
        EXPECT_EQ(namesIn(folder), c.left);
        EXPECT_EQ(UserDefaults("Kinlore II", folder).stringForKey("Recent Searches"), std::string(2002, 's'));
        fs::remove_all(folder);
    }
    Logger::setSink({});
}

}  // namespace
}  // namespace kl
