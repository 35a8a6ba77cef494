// The lists table of the index window shows each list's icon: the record
// types their own pictures, reports, albums and other types theirs.
#include <gtest/gtest.h>

#include <QIcon>
#include <QTableView>

#include <filesystem>
#include <map>
#include <string>

#include "IndexWindowFixture.h"
#include "app/ui/LibraryIcons.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "index/IndexController.h"
#include "index/ui/ListsTableModel.h"

namespace kl {
namespace {

class ListIconsTest : public test::IndexWindowFixture {
protected:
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
    EXPECT_NE(seen["INDI"], seen["FAM"]);
    EXPECT_NE(seen["_RPT"], seen[album->recordType()]);
    EXPECT_NE(seen["INDI"], seen["_XYZ"]);

    window->resize(720, 420);
    settle();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "index-list-icons.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(path.string())));
}

}  // namespace
}  // namespace kl
