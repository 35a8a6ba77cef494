// The application's column styles: one shared object per type, album styles
// from their document, reverting to the default, and the styles kept in the
// user defaults between runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "IndexTestSupport.h"
#include "app/AppController.h"
#include "document/IndexStyle.h"

namespace kl {
namespace {

// Asking with the document and then with nullptr must give the same object for an ordinary type,
// since a column change made through one caller has to be seen by the others. The picker styles
// are separate objects even for the same type.
TEST(StyleLibrary, OneStylePerTypeSharedByEveryCaller) {
    test::IndexFixture f;
    auto indi = f.styles.indexStyleForType("INDI", &f.doc);
    EXPECT_EQ(f.styles.indexStyleForType("INDI", nullptr), indi);
    EXPECT_EQ(indi->label(), (std::vector<std::string>{"Record Name"}));
    EXPECT_NE(f.styles.panelStyleForType("INDI"), indi) << "pickers keep styles of their own";
}

// The document owns this style and the library hands out that very pointer. Without a document the
// album type still yields a style, with two columns, so the result can be used directly.
TEST(StyleLibrary, AlbumStylesBelongToTheirDocument) {
    test::IndexFixture f;
    auto album = f.styles.indexStyleForType("User Album 7", &f.doc);
    EXPECT_EQ(album, f.doc.albumStyle("User Album 7"));
    EXPECT_EQ(album->label(), (std::vector<std::string>{"Record Type", "Record Name"}));
    EXPECT_EQ(f.styles.indexStyleForType("User Album 7", nullptr)->numberOfColumns(), 2u);
}

// A given array replaces the columns of the type, while std::nullopt drops the replacement and
// brings the default column back.
TEST(StyleLibrary, ReplacingAndForgettingAStyle) {
    test::IndexFixture f;
    f.styles.replaceIndexPreference(Array{Dictionary{{"Label", "Title"}, {"Expression", "TITL"}}}, "SOUR");
    EXPECT_EQ(f.styles.indexStyleForType("SOUR", &f.doc)->label(), (std::vector<std::string>{"Title"}));
    f.styles.replaceIndexPreference(std::nullopt, "SOUR");
    EXPECT_EQ(f.styles.indexStyleForType("SOUR", &f.doc)->label(), (std::vector<std::string>{"Record Name"}));
}

// The first library is gone before the second is built over the same defaults, so what the second
// one shows must have come through saveStyles, which writes both tables.
TEST(StyleLibrary, StylesComeBackInTheNextRun) {
    test::ScratchDefaults scratch;
    {
        IndexStyleLibrary library(*scratch.defaults);
        library.indexStyleForType("FAM", nullptr)->addRemovePortraitCol(0);
        library.panelStyleForType("NOTE")->setWidth(222, 0);
        library.saveStyles();
    }
    IndexStyleLibrary next(*scratch.defaults);
    auto fam = next.indexStyleForType("FAM", nullptr);
    EXPECT_EQ(fam->label(), (std::vector<std::string>{"Portrait", "Record Name"}));
    EXPECT_EQ(fam->portraitColumn(), 0);
    EXPECT_EQ(next.panelStyleForType("NOTE")->widthForColumn(0), 222);
}

// A picker table that lost most of its styles is taken for damaged: the
// shipped table replaces it. Five or more are the user's own.
TEST(StyleLibrary, AFewStoredPickerStylesGiveWayToTheShippedOnes) {
    // The resources folder is set for the whole process, so it is put back at the end. The loop
    // uses EXPECT rather than ASSERT, so a failed case still reaches that line.
    const std::filesystem::path saved = AppController::resourcesFolder();
    AppController::setResourcesFolder(std::filesystem::path(KL_SOURCE_DIR) / "resources");
    struct Case {
        std::size_t stored;
        bool kept;
    };
    // Four and five are the two sides of the limit.
    for (const Case c : {Case{0, false}, Case{4, false}, Case{5, true}}) {
        SCOPED_TRACE(c.stored);
        test::ScratchDefaults scratch;
        Dictionary table;
        const char* types[] = {"INDI", "FAM", "SOUR", "NOTE", "OBJE"};
        for (std::size_t i = 0; i < c.stored; ++i)
            table.set(types[i], Value(Array{Dictionary{{"Label", "Mine"}, {"Expression", "view"}}}));
        // With zero styles the key stays absent, which is a different start from an empty table.
        if (c.stored > 0) scratch.defaults->setObject(Value(table), IndexStyleLibrary::kPanelColumnSettings);
        IndexStyleLibrary library(*scratch.defaults);
        const auto indi = library.panelStyleForType("INDI")->label();
        if (c.kept) {
            EXPECT_EQ(indi, (std::vector<std::string>{"Mine"}));
        } else {
            EXPECT_EQ(indi, (std::vector<std::string>{"Name", "Life Span", "ID"}));
            EXPECT_EQ(library.panelStyleForType("@EVT")->label(), (std::vector<std::string>{"Event"}));
        }
        EXPECT_EQ(library.indexStyleForType("INDI", nullptr)->label(), (std::vector<std::string>{"Record Name"}))
            << "the index styles are another table";
    }
    AppController::setResourcesFolder(saved);
}

}  // namespace
}  // namespace kl
