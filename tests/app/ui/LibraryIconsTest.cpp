// The library's icons: every stock key gives a picture, multimedia files
// get their type's icon (or the no-permission one), the drawn genealogy
// pictures are built in, and a desktop without an icon theme still gets
// icons from the fallback theme.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <set>
#include <string>
#include <vector>

#include "app/ui/LibraryIcons.h"

namespace kl {
namespace {

// Both helpers and the pairwise comparison go through this one size, so two pictures differ by
// what they draw and not by how large they were asked for. A null icon yields a null image here.
QImage pictureOf(const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); }

// A single pixel with non-zero alpha is enough. This catches an icon that has a name but paints
// nothing, which a check with isNull alone would let through.
bool drawsSomething(const QIcon& icon) {
    const QImage image = pictureOf(icon);
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

// Restores the desktop's theme names a test changed.
class ThemeNames {
public:
    // QIcon keeps the theme names for the whole process, so a test must construct this before its
    // first setThemeName call. The destructor then puts them back even when an ASSERT leaves the
    // test early.
    ThemeNames() : theme_(QIcon::themeName()), fallback_(QIcon::fallbackThemeName()) {}
    ~ThemeNames() {
        QIcon::setThemeName(theme_);
        QIcon::setFallbackThemeName(fallback_);
    }

private:
    QString theme_, fallback_;
};

TEST(LibraryIcons, EveryStockKeyDrawsAndAnUnknownKeyGivesNone) {
    for (const char* key : {"URLIcon", "FileNotFoundIcon", "FileNoImageIcon", "AlbumIcon", "WarnIcon", "FolderIcon",
                            "ReportIcon", "CommentIcon", "FileNoPermission"})
        EXPECT_TRUE(drawsSomething(LibraryIcons::klIcon(key))) << key;
    EXPECT_TRUE(LibraryIcons::klIcon("NoSuchIcon").isNull());
    EXPECT_TRUE(LibraryIcons::klIcon("").isNull());
}

TEST(LibraryIcons, FileTypesGetTheirOwnIconsAndUnreadableFilesTheNoPermissionOne) {
    LibraryIcons::useIconTheme();
    // Format words as multimedia records store them, in either case.
    const std::vector<std::string> types{"pdf", "JPEG", "mp3"};
    // The names go into a set, so two types sharing an icon would make it smaller than the list:
    // three types must leave three names.
    std::set<QString> names;
    for (const auto& type : types) {
        const QIcon icon = LibraryIcons::mmIconForFileType(type, true);
        EXPECT_TRUE(drawsSomething(icon)) << type;
        EXPECT_NE(icon.name(), LibraryIcons::klIcon("FileNoImageIcon").name()) << type << " has a type icon";
        names.insert(icon.name());
    }
    EXPECT_EQ(names.size(), types.size()) << "each type looks different";
    // Two spellings of one format must meet at the same icon, unlike the three types above.
    EXPECT_EQ(LibraryIcons::mmIconForFileType("jpg", true).name(), LibraryIcons::mmIconForFileType("jpeg", true).name());

    // The expected value is a stock key that goes through klIcon, not a theme's icon name, so the
    // table doesn't depend on what a theme calls its icons. The first case shows that a known type
    // gives way when the file can't be read; "../pdf" shows that a path ending in a known type
    // isn't taken for that type.
    struct Case {
        std::string type;
        bool canRead;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"pdf", false, "FileNoPermission"},
        {"", true, "FileNoImageIcon"},
        {"no-such-kind-of-file", true, "FileNoImageIcon"},
        {"../pdf", true, "FileNoImageIcon"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryIcons::mmIconForFileType(c.type, c.canRead).name(), LibraryIcons::klIcon(c.expected).name())
            << c.type;
}

TEST(LibraryIcons, PaneAndPortraitNamesReachTheSameIcons) {
    LibraryIcons::useIconTheme();
    // Here "pdfIcon" must reach what the type "pdf" reaches, while "URLIcon", which ends the same
    // way, must stay a stock key. The bare "Icon" names no type and gets the no-image picture.
    EXPECT_EQ(LibraryIcons::iconForImageName("pdfIcon").name(), LibraryIcons::mmIconForFileType("pdf", true).name());
    EXPECT_EQ(LibraryIcons::iconForImageName("URLIcon").name(), LibraryIcons::klIcon("URLIcon").name());
    EXPECT_EQ(LibraryIcons::iconForImageName("Icon").name(), LibraryIcons::klIcon("FileNoImageIcon").name());
    EXPECT_EQ(LibraryIcons::iconForPortrait("mp3", true).name(), LibraryIcons::mmIconForFileType("mp3", true).name());
    EXPECT_EQ(LibraryIcons::iconForPortrait("mp3", false).name(), LibraryIcons::klIcon("FileNoPermission").name());
    // A portrait name that is itself a stock key keeps its own picture although canRead is false;
    // only a type such as "mp3" turns into the no-permission icon.
    EXPECT_EQ(LibraryIcons::iconForPortrait("FileNotFoundIcon", false).name(),
              LibraryIcons::klIcon("FileNotFoundIcon").name());
}

TEST(LibraryIcons, DrawnRecordTypePicturesAreBuiltInAndDistinct) {
    const std::vector<QIcon> drawn{
        LibraryIcons::recordTypeIcon("INDI"), LibraryIcons::recordTypeIcon("FAM"), LibraryIcons::recordTypeIcon("SOUR"),
        LibraryIcons::recordTypeIcon("NOTE"), LibraryIcons::recordTypeIcon("_PLC"), LibraryIcons::klIcon("AlbumIcon"),
        LibraryIcons::klIcon("ReportIcon")};
    // Each picture is compared with those before it, so the seven make 21 pairs. Pixels are
    // compared because different names could still show the same drawing.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(drawsSomething(drawn[i])) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(pictureOf(drawn[i]), pictureOf(drawn[j])) << i << " " << j;
    }
    EXPECT_EQ(LibraryIcons::recordTypeIcon("_XYZ").name(), LibraryIcons::klIcon("FolderIcon").name())
        << "a type without a picture of its own is a folder";
}

TEST(LibraryIcons, ADesktopWithoutAnIconThemeStillGetsThemeIcons) {
    ThemeNames keep;
    QIcon::setThemeName(QString());
    QIcon::setFallbackThemeName(QString());
    // With both names cleared, no theme may supply "folder". If one still did, the checks below
    // would pass without useIconTheme having done anything.
    ASSERT_FALSE(QIcon::hasThemeIcon("folder"));
    LibraryIcons::useIconTheme();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    EXPECT_EQ(LibraryIcons::klIcon("FolderIcon").name(), "folder") << "from the fallback theme, not the style";
    EXPECT_TRUE(drawsSomething(LibraryIcons::klIcon("FolderIcon")));
    EXPECT_TRUE(drawsSomething(LibraryIcons::mmIconForFileType("pdf", true)));
    // The drawing check above would also pass for the general no-image picture, so the name has to
    // differ as well.
    EXPECT_NE(LibraryIcons::mmIconForFileType("pdf", true).name(), LibraryIcons::klIcon("FileNoImageIcon").name());
}

TEST(LibraryIcons, ADesktopThemeKeepsItsNameAndTheFallbackFillsItsGaps) {
    ThemeNames keep;
    QIcon::setThemeName("hicolor");  // a theme with no file or folder icons
    LibraryIcons::useIconTheme();
    // The name must survive useIconTheme: the folder icon below has to come through the fallback,
    // not through replacing the desktop's choice.
    EXPECT_EQ(QIcon::themeName(), "hicolor");
    EXPECT_EQ(LibraryIcons::klIcon("FolderIcon").name(), "folder");
    EXPECT_TRUE(drawsSomething(LibraryIcons::klIcon("FolderIcon")));
}

}  // namespace
}  // namespace kl
