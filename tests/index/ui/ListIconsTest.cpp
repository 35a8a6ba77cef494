// The lists table of the index window shows each list's icon: the record
// types their own pictures, reports, albums and other types theirs; the
// multimedia list's picture column shows a file that is no picture by its
// type's icon.
#include <gtest/gtest.h>

#include <QIcon>
#include <QTableView>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "IndexWindowFixture.h"
#include "app/ui/LibraryIcons.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/ListsTableModel.h"

namespace kl {
namespace {

// Icons are compared as images drawn at 16 by 16, because QIcon has no equality operator; both
// sides of a comparison must therefore use that same size.
class ListIconsTest : public test::IndexWindowFixture {
protected:
    // The key's position in the records index is used directly as the row of the lists model, so
    // this relies on both keeping the same order. The checks are EXPECT rather than ASSERT because
    // ASSERT cannot be used in a function that returns a value.
    QImage iconOfList(const std::string& key) {
        const long row = doc->gedcomModel().recordsIndex().recordTypeIndex(key);
        EXPECT_GE(row, 0) << key;
        const QVariant shown =
            window->listsModel()->data(window->listsModel()->index(static_cast<int>(row), 0), Qt::DecorationRole);
        EXPECT_TRUE(shown.canConvert<QIcon>()) << key;
        return qvariant_cast<QIcon>(shown).pixmap(QSize(16, 16)).toImage();
    }
};

TEST_F(ListIconsTest, EveryListShowsTheIconOfItsKind) {
    open("0 @I1@ INDI\n1 NAME Ann /Apple/\n0 @F1@ FAM\n1 HUSB @I1@\n0 @S1@ SOUR\n1 TITL Parish book\n"
         "0 @N1@ NOTE A note\n0 @P1@ _PLC\n1 NAME Millbrook\n0 @R1@ _RPT\n1 TITL Report\n"
         "0 @X1@ _XYZ\n1 NAME Odd\n");
    // The album's key is known only once it exists, so the table below asks the album for its
    // recordType().
    const auto album = window->controller().createAlbum();
    settle();

    struct Case {
        std::string list;
        QIcon expected;
    };
    const Case cases[] = {
        {"INDI", LibraryIcons::recordTypeIcon("INDI")}, {"FAM", LibraryIcons::recordTypeIcon("FAM")},
        {"SOUR", LibraryIcons::recordTypeIcon("SOUR")}, {"NOTE", LibraryIcons::recordTypeIcon("NOTE")},
        {"_PLC", LibraryIcons::recordTypeIcon("_PLC")}, {"_RPT", LibraryIcons::klIcon("ReportIcon")},
        {album->recordType(), LibraryIcons::klIcon("AlbumIcon")}, {"_XYZ", LibraryIcons::klIcon("FolderIcon")},
        {"HEAD", LibraryIcons::klIcon("FolderIcon")},
    };
    std::map<std::string, QImage> seen;
    for (const auto& c : cases) {
        const QImage shown = iconOfList(c.list);
        EXPECT_FALSE(shown.isNull()) << c.list;
        EXPECT_EQ(shown, c.expected.pixmap(QSize(16, 16)).toImage()) << c.list;
        seen[c.list] = shown;
    }
    // The loop would still pass if several icon names led to one picture; these pairs show that
    // the pictures really differ.
    EXPECT_NE(seen["INDI"], seen["FAM"]);
    EXPECT_NE(seen["_RPT"], seen[album->recordType()]);
    EXPECT_NE(seen["INDI"], seen["_XYZ"]);

    window->resize(720, 420);
    settle();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "index-list-icons.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(path.string())));
}

TEST_F(ListIconsTest, TheMultimediaListShowsAFileThatIsNoPictureByTheIconOfItsType) {
    struct Case {
        const char* id;
        const char* file;  // nullptr: a file found nowhere
        const char* format;
    };
    const Case cases[] = {{"@O1@", "deed.pdf", "pdf"}, {"@O2@", "lullaby.mp3", "mp3"}, {"@O3@", nullptr, "pdf"}};
    std::string text;
    for (const Case& c : cases) {
        const auto file = root() / (c.file ? c.file : "missing.pdf");
        // The files hold plain text, so they exist on disk but cannot be decoded as pictures. For
        // @O3@ only the path to missing.pdf goes into the record and no file is written.
        if (c.file) std::ofstream(file) << "not a picture\n";
        text += std::string("0 ") + c.id + " OBJE\n1 FILE " + file.string() + "\n2 FORM " + c.format + "\n";
    }
    open(text);
    window->controller().selectRecordType("OBJE");
    settle();
    window->performCommand(IndexMenuValidation::Tag::PortraitColumn);
    settle();
    const int column = window->recordsModel()->plan().portraitColumn;
    ASSERT_GE(column, 0);
    // Finds the record's row by its ID in the listed order, so the test does not depend on how the
    // table is sorted. An ID that is not listed gives a null image.
    auto pictureOf = [&](const std::string& id) {
        const auto order = window->controller().listedRecords();
        for (std::size_t row = 0; row < order.size(); ++row)
            if (order[row]->grecordID() == id)
                return window->recordsModel()
                    ->data(window->recordsModel()->index(static_cast<int>(row), column), Qt::DecorationRole)
                    .value<QPixmap>()
                    .toImage();
        return QImage();
    };
    const QImage pdf = pictureOf("@O1@"), mp3 = pictureOf("@O2@");
    // Both must be present before they are compared: a null image beside a real one would also
    // count as different.
    ASSERT_FALSE(pdf.isNull());
    ASSERT_FALSE(mp3.isNull());
    EXPECT_NE(pdf, mp3);
    // Images of different sizes compare unequal too, so equal sizes show that the difference lies
    // in the pixels.
    EXPECT_EQ(pdf.size(), mp3.size());
    // @O3@ has the same pdf format as @O1@, so the empty cell comes from the absent file and not
    // from its type.
    EXPECT_TRUE(pictureOf("@O3@").isNull()) << "a file found nowhere shows nothing";
}

}  // namespace
}  // namespace kl
