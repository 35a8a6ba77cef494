// The named chart styles: the reserved default, names with blanks, saving
// over and removing, what applying one changes, a damaged stored style,
// and the styles found again by the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/AppController.h"
#include "charts/TreeStyles.h"
#include "document/IndexStyle.h"
#include "foundation/UserDefaults.h"
#include "index/IndexStyleLibrary.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

// Saves, applies and removes named chart styles against real user defaults in a scratch folder.
// TreeStyles works on the defaults and the style library together: saving captures the outline
// columns and chart settings in force, applying puts them back. Calling start again stands for the
// next run of the program, since new objects are made over the same folder and can know only what
// was stored. The resources folder is shared by the whole process, so each test sets it first and
// restores it at the end.
class ChartStyles : public ::testing::Test {
protected:
    void SetUp() override {
        saved = AppController::resourcesFolder();
        AppController::setResourcesFolder(std::filesystem::path(KL_SOURCE_DIR) / "resources");
        folder = test::madeScratchFolder("kl-tree-styles");
        start();
    }
    void TearDown() override {
        // Taken down in the reverse of the order they were built, and before the folder goes, so
        // that nothing still uses the defaults when their files are removed.
        styles.reset();
        library.reset();
        defaults.reset();
        // With an error code, a folder that cannot be removed does not throw and fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        AppController::setResourcesFolder(saved);
    }
    // A run of the program: the defaults as registered at launch.
    void start() {
        // Both were built on the current defaults, so they have to go before those are replaced.
        styles.reset();
        library.reset();
        defaults = std::make_unique<UserDefaults>("Kinlore II", folder);
        AppController::initialize(*defaults);
        library = std::make_unique<IndexStyleLibrary>(*defaults);
        styles = std::make_unique<TreeStyles>(*defaults, *library);
    }
    std::vector<std::string> ancestLabels() { return library->indexStyleForType("Ancest", nullptr)->label(); }

    std::filesystem::path saved, folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<IndexStyleLibrary> library;
    std::unique_ptr<TreeStyles> styles;
};

TEST_F(ChartStyles, NamesAreTrimmedAndTheDefaultIsReserved) {
    struct Case {
        const char* name;
        TreeStyles::SaveCheck check;
    };
    // Saved first so that "Wide " collides with it once the blank is trimmed.
    ASSERT_TRUE(styles->save("Wide"));
    const Case cases[] = {{"  Narrow \n", TreeStyles::SaveCheck::Fine},
                          {"", TreeStyles::SaveCheck::InvalidName},
                          {" \t", TreeStyles::SaveCheck::InvalidName},
                          {" Default Style ", TreeStyles::SaveCheck::InvalidName},
                          {"Wide ", TreeStyles::SaveCheck::Exists}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(styles->checkName(c.name), c.check);
    }
    EXPECT_FALSE(styles->save(" Default Style"));
    EXPECT_FALSE(styles->save(""));
    ASSERT_TRUE(styles->save("  Narrow \n"));
    // The default leads, and the rest follow in the order they were saved, with trimmed names.
    EXPECT_EQ(styles->names(), (std::vector<std::string>{"Default Style", "Wide", "Narrow"}));
    EXPECT_FALSE(defaults->dictionaryForKey(TreeStyles::kTreeStylesKey)->contains("Default Style"))
        << "the default is never stored";
    // Removing the default or an unknown name does nothing and does not stop "Wide" from going.
    styles->remove({"Wide", "Default Style", "Nothing"});
    EXPECT_EQ(styles->names(), (std::vector<std::string>{"Default Style", "Narrow"}));
}

TEST_F(ChartStyles, ApplyingChangesTheOutlineColumnsAndTheChartSettings) {
    // Taken before a column is deleted, since the library's style is changed in place.
    const auto shipped = ancestLabels();
    library->indexStyleForType("Ancest", nullptr)->deleteColumn(0);
    defaults->setObject(Value(240.0), "Tree Row Width");
    ASSERT_TRUE(styles->save("Broad"));

    // The default brings back both halves, columns and width, though it was never saved. "Broad"
    // then has to undo that again, one column short and 240 wide.
    ASSERT_TRUE(styles->apply("Default Style"));
    EXPECT_EQ(ancestLabels(), shipped);
    EXPECT_EQ(defaults->doubleForKey("Tree Row Width"), 180.0);

    ASSERT_TRUE(styles->apply("Broad"));
    EXPECT_EQ(ancestLabels().size(), shipped.size() - 1);
    EXPECT_EQ(defaults->doubleForKey("Tree Row Width"), 240.0);
    EXPECT_FALSE(styles->apply("Gone"));
}

TEST_F(ChartStyles, ADamagedStoredStyleIsRefusedAndKept) {
    // Three kinds of damage: "Broken" is no dictionary, "Half" has no Descend or Settings, and
    // "Sneaky" is complete but carries a key that is no chart setting.
    defaults->setObject(Value(Dictionary{{"Broken", Value("not a style")},
                                         {"Half", Value(Dictionary{{"Ancest", Value(Array{})}})},
                                         {"Sneaky", Value(Dictionary{{"Ancest", Value(Array{})},
                                                                     {"Descend", Value(Array{})},
                                                                     {"Settings", Value(Dictionary{
                                                                                      {"Tree Row Width", 99.0},
                                                                                      {"Index Column Settings", 1}})}})}}),
                        TreeStyles::kTreeStylesKey);
    const auto before = ancestLabels();
    for (const char* name : {"Broken", "Half"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(styles->apply(name));
        // A refused style must leave the columns untouched, not half applied.
        EXPECT_EQ(ancestLabels(), before);
    }
    EXPECT_EQ(styles->names(), (std::vector<std::string>{"Default Style", "Broken", "Half", "Sneaky"}))
        << "nothing is lost";
    // Only chart settings are taken from a stored style.
    ASSERT_TRUE(styles->apply("Sneaky"));
    EXPECT_EQ(defaults->doubleForKey("Tree Row Width"), 99.0);
    // Had the stored 1 been copied over, this key would no longer hold a dictionary.
    EXPECT_TRUE(defaults->dictionaryForKey("Index Column Settings").has_value());
}

TEST_F(ChartStyles, SavedStylesAreFoundByTheNextRun) {
    defaults->setObject(Value(3), "Initial Generations");
    ASSERT_TRUE(styles->save("Short"));
    start();
    EXPECT_EQ(styles->names(), (std::vector<std::string>{"Default Style", "Short"}));
    // Moved away from 3 so that the value below can only come from the stored style, not from the
    // setting that outlived the restart.
    defaults->setObject(Value(7), "Initial Generations");
    ASSERT_TRUE(styles->apply("Short"));
    EXPECT_EQ(defaults->integerForKey("Initial Generations"), 3);
}

}  // namespace
}  // namespace kl
