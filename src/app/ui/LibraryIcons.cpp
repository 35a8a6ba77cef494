/*
 * Turns icon keys, file formats, record types and record lists into a QIcon. Fixed keys go through
 * klIcon to a table whose entries name a bundled picture, freedesktop theme names and a Qt style
 * icon. File formats go through the MIME database to a theme icon, with klIcon as the way out when
 * nothing matches. Theme lookups need the search paths and fallback theme set first, so the
 * functions that make them call readyTheme beforehand. That flag and the cache of bundled pictures
 * are shared state without a lock.
 */
#include "app/ui/LibraryIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "document/RecordsList.h"

namespace kl::LibraryIcons {

namespace {

// Themes tried, in order, when the desktop names none; the first found in
// the icon search paths is used.
const char* const kFallbackThemes[] = {"Adwaita", "breeze", "gnome", "hicolor"};

// A theme counts as installed when its index.theme lies under one of Qt's current search paths, so
// the answer depends on the paths added before the call.
bool themeInstalled(const QString& name) {
    const QStringList paths = QIcon::themeSearchPaths();
    return std::any_of(paths.begin(), paths.end(),
                       [&](const QString& path) { return QFileInfo::exists(path + "/" + name + "/index.theme"); });
}

// The freedesktop icon folders. A platform plugin without a desktop theme
// (offscreen, minimal, some Wayland set-ups) gives Qt none at all.
QStringList desktopIconFolders() {
    QStringList folders;
    const QString home = QDir::homePath();
    folders << home + "/.icons";
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", home + "/.local/share");
    folders << dataHome + "/icons";
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // Covers a variable that is unset as well as one set to nothing. The default then yields
    // /usr/local/share/icons and /usr/share/icons, in that order.
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(':', Qt::SkipEmptyParts)) folders << dir + "/icons";
    folders << QStringLiteral("/usr/share/pixmaps");
    return folders;
}

// New folders go behind the paths Qt already has, so those keep their precedence. Folders already
// listed or not on disk are left out, which makes a second call harmless.
void addDesktopIconFolders() {
    QStringList paths = QIcon::themeSearchPaths();
    bool added = false;
    for (const QString& folder : desktopIconFolders())
        if (!paths.contains(folder) && QFileInfo(folder).isDir()) {
            paths << folder;
            added = true;
        }
    if (added) QIcon::setThemeSearchPaths(paths);
}

QString fallbackTheme() {
    for (const char* name : kFallbackThemes)
        if (themeInstalled(QString::fromLatin1(name))) return QString::fromLatin1(name);
    return {};
}

// One table entry. A drawn picture wins outright; otherwise the theme names are tried in order,
// and last is used when the theme has none of them.
struct StockIcon {
    std::vector<const char*> themeNames;  // freedesktop names, best first
    const char* drawn = nullptr;          // our own picture, for names no theme has
    QStyle::StandardPixmap last = QStyle::SP_FileIcon;
};

const std::map<std::string, StockIcon>& stockIcons() {
    static const std::map<std::string, StockIcon> icons{
        {"URLIcon", {{"text-html", "web-browser", "applications-internet"}, nullptr, QStyle::SP_DriveNetIcon}},
        {"FileNotFoundIcon", {{"image-missing", "dialog-question"}, nullptr, QStyle::SP_MessageBoxQuestion}},
        {"FileNoImageIcon", {{"text-x-generic", "application-x-generic", "unknown"}, nullptr, QStyle::SP_FileIcon}},
        {"AlbumIcon", {{}, "album", QStyle::SP_DirIcon}},
        {"WarnIcon", {{"dialog-warning"}, nullptr, QStyle::SP_MessageBoxWarning}},
        {"FolderIcon", {{"folder", "inode-directory"}, nullptr, QStyle::SP_DirIcon}},
        {"ReportIcon", {{}, "report", QStyle::SP_FileIcon}},
        {"CommentIcon", {{}, "note", QStyle::SP_FileIcon}},
        {"FileNoPermission",
         {{"emblem-unreadable", "changes-prevent", "dialog-password"}, nullptr, QStyle::SP_MessageBoxCritical}},
    };
    return icons;
}

QIcon drawn(const char* name) {
    // Tables ask for their icons at every paint: each picture is read once.
    static std::map<std::string, QIcon> read;
    // try_emplace puts an empty icon in the map only for a new name, so added is true just once
    // per picture and later calls skip the load.
    auto [at, added] = read.try_emplace(name);
    if (added) at->second = QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name)));
    return at->second;
}

bool themeReady = false;

// The theme set-up looks at the disk: it runs once, unless asked again.
void readyTheme() {
    if (!themeReady) useIconTheme();
}

// Gives a null icon when the theme has none of the names; callers test isNull to move on to their
// next choice.
QIcon themed(const std::vector<const char*>& names) {
    for (const char* name : names)
        if (QIcon::hasThemeIcon(QString::fromLatin1(name))) return QIcon::fromTheme(QString::fromLatin1(name));
    return {};
}

QIcon makeStock(const StockIcon& stock) {
    if (stock.drawn) return drawn(stock.drawn);
    if (QIcon icon = themed(stock.themeNames); !icon.isNull()) return icon;
    return QApplication::style()->standardIcon(stock.last);
}

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

void useIconTheme() {
    // Set before the early return below, so a system without a fallback theme is not searched
    // again at each icon request.
    themeReady = true;
    // Must come before fallbackTheme, which looks for themes only in the search paths.
    addDesktopIconFolders();
    const QString fallback = fallbackTheme();
    if (fallback.isEmpty()) return;
    if (QIcon::fallbackThemeName() != fallback) QIcon::setFallbackThemeName(fallback);
    // Without a theme of its own the desktop's lookups find nothing at all,
    // not even in the fallback.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(fallback);
}

// An unknown key gives a null icon rather than a placeholder; iconForImageName and iconForPortrait
// rely on this to tell stock keys from file formats.
QIcon klIcon(const std::string& key) {
    const auto& icons = stockIcons();
    const auto found = icons.find(key);
    if (found == icons.end()) return {};
    readyTheme();
    return makeStock(found->second);
}

QIcon mmIconForFileType(const std::string& type, bool canRead) {
    if (!canRead) return klIcon("FileNoPermission");
    readyTheme();
    // The format word is the file's extension, or close to it ("jpeg").
    const std::string word = lowered(type);
    // A separator would turn the made-up file name into a path. Otherwise "JPEG" becomes
    // "file.jpeg", and each matching MIME type is tried by its own icon, then by its generic one.
    if (!word.empty() && word.find_first_of("/\\") == std::string::npos) {
        const QMimeDatabase mimes;
        for (const QMimeType& mime : mimes.mimeTypesForFileName(QStringLiteral("file.") + QString::fromStdString(word))) {
            if (QIcon::hasThemeIcon(mime.iconName())) return QIcon::fromTheme(mime.iconName());
            if (QIcon::hasThemeIcon(mime.genericIconName())) return QIcon::fromTheme(mime.genericIconName());
        }
    }
    return klIcon("FileNoImageIcon");
}

QIcon iconForImageName(const std::string& name) {
    if (QIcon stock = klIcon(name); !stock.isNull()) return stock;
    constexpr std::string_view suffix = "Icon";
    // "JPEGIcon" is looked up as the format "JPEG". The name must be longer than the suffix, so a
    // bare "Icon" gets the generic file icon instead of an empty format.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return mmIconForFileType(name.substr(0, name.size() - suffix.size()), true);
    return klIcon("FileNoImageIcon");
}

// A stock key is answered before canRead is looked at, so the no-permission icon appears only for
// names taken as file formats.
QIcon iconForPortrait(const std::string& name, bool canRead) {
    if (QIcon stock = klIcon(name); !stock.isNull()) return stock;
    return mmIconForFileType(name, canRead);
}

QIcon recordTypeIcon(const std::string& type) {
    static const std::map<std::string, const char*> drawnTypes{
        {"INDI", "person"}, {"FAM", "family"}, {"SOUR", "source"}, {"NOTE", "note"}, {"_PLC", "place"},
    };
    if (const auto found = drawnTypes.find(type); found != drawnTypes.end()) return drawn(found->second);
    // Media records take the theme's image icon; without one they share the folder icon with the
    // types not listed above.
    if (type == "OBJE") {
        readyTheme();
        if (QIcon icon = themed({"image-x-generic"}); !icon.isNull()) return icon;
    }
    return klIcon("FolderIcon");
}

QIcon listIcon(const RecordsList& list) {
    switch (list.listType()) {
        case ListReports: return klIcon("ReportIcon");
        case ListCorrupted: return klIcon("WarnIcon");
        case ListUserAlbum: return klIcon("AlbumIcon");
        default: return recordTypeIcon(list.recordType());
    }
}

}  // namespace kl::LibraryIcons
