// The parts of the outside scripting interface that need no program
// around them: record IDs as path elements, and which format package a
// value of currentInterfaceFormat names.
#include <gtest/gtest.h>

#include <set>

#include "model/GEDCOMStructure.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/DocumentsApplication.h"
#include "scripting/OutsideScripting.h"
#include "scripting/ScriptApplication.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

TEST(OutsideScripting, RecordIDsTravelAsPathElementsAndBack) {
    const struct {
        const char* id;
        const char* element;
    } cases[] = {
        {"@I1@", "I1"},
        {"@F_2@", "F_5F2"},
        {"@a-b.c@", "a_2Db_2Ec"},
        {"@Ä1@", "_C3_841"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(OutsideScripting::escapeID(c.id), c.element);
        const std::string id(c.id);
        EXPECT_EQ(OutsideScripting::unescapeID(c.element), id.substr(1, id.size() - 2));
    }
    // What no escaping made names no record.
    for (const char* broken : {"I_", "I_4", "I_ZZ", "_"}) EXPECT_EQ(OutsideScripting::unescapeID(broken), "") << broken;
}

// One answer that holds many lines (a bulk read of every family's
// structures) names each of them: the looking for lines that have gone
// stays in proportion to the lines named, and lines nothing holds any more
// still go.
TEST(OutsideScripting, NamingTheLinesOfALargeAnswerLooksThroughItsTableInProportion) {
    DocumentsApplication application([] { return std::vector<GEDCOMDocument*>{}; });
    ApplicationScripting commands(application, {});
    OutsideScripting outside(application, commands);
    constexpr std::size_t kLines = 20000;
    std::vector<StructureRef> answer;
    std::set<std::string> paths;
    for (std::size_t i = 0; i < kLines; ++i) {
        answer.push_back(GEDCOMStructure::make(nullptr, 1, "NOTE", std::to_string(i)));
        paths.insert(outside.pathOf(answer.back()));
    }
    EXPECT_EQ(paths.size(), kLines);
    EXPECT_LE(outside.forgettingVisits(), 4 * kLines);
    // Named again while the answer holds them, the lines keep their paths.
    for (std::size_t i : {std::size_t{0}, std::size_t{7}, kLines - 1})
        EXPECT_TRUE(paths.contains(outside.pathOf(answer[i]))) << i;

    // The answer is sent; lines named one at a time and let go keep the
    // looking in proportion too.
    answer.clear();
    const std::size_t before = outside.forgettingVisits();
    for (std::size_t i = 0; i < 3 * kLines; ++i) outside.pathOf(GEDCOMStructure::make(nullptr, 1, "NOTE", "x"));
    EXPECT_GT(outside.forgettingVisits(), before);
    EXPECT_LE(outside.forgettingVisits() - before, 8 * kLines);
}

TEST(OutsideScripting, TheInterfaceFormatValueNamesALibraryFormatOrAPath) {
    ScriptApplication application;
    ApplicationScripting::Ports ports;
    ports.libraryFile = [](const std::string& relative) { return fs::path("/user/") / relative; };
    ports.rootLibraryFile = [](const std::string& relative) { return fs::path("/system/") / relative; };
    ApplicationScripting scripting(application, ports);
    const struct {
        const char* value;
        const char* path;  // nullptr: no format
    } cases[] = {
        {"$USER/My Format", "/user/Formats/My Format.kfrmt"},
        {"$SYSTEM/Default Format", "/system/Formats/Default Format.kfrmt"},
        {"/home/anna/Plain", "/home/anna/Plain.kfrmt"},
        {"$USER", nullptr},
        {"$USER/", nullptr},
        {"$SYSTEM", nullptr},
        {"$HOME/My Format", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto path = scripting.interfaceFormatPath(c.value);
        if (!c.path) {
            EXPECT_FALSE(path.has_value());
            EXPECT_EQ(scripting.setCurrentInterfaceFormat(c.value), "The specified interface format file cannot be found.");
        } else {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, fs::path(c.path));
        }
    }
    // A format that cannot be opened is refused as such.
    EXPECT_EQ(scripting.setCurrentInterfaceFormat("/nowhere/Plain"), "The interface format could not be opened");
}

}  // namespace
}  // namespace kl
