#pragma once
// LibraryIcons: the library's stock icons by the names the rest of the
// program asks for ("URLIcon", "FolderIcon", ...), the icon of a multimedia
// file by its format word, and the icons of the index window's lists.
//
// Icons come from the desktop's icon theme by their freedesktop names. A
// desktop that sets no theme, or a theme that lacks a name, falls back to a
// theme shipped with the program's dependencies, and last to the widget
// style's own pictures, so no caller ever gets an empty icon for a known
// name. The genealogy pictures no theme has (person, family, source, note,
// place, album, report) are drawn here and built into the program.
//
// Thread: main thread (QIcon).
#include <QIcon>

#include <string>

namespace kl {

class RecordsList;

namespace LibraryIcons {

// Makes the theme lookups work when the desktop names no theme: the
// fallback theme becomes the theme, and it also stands in for names the
// desktop's theme lacks. Cheap; safe to call again after the theme changed.
void useIconTheme();

// The stock icon of a library key; a null icon for an unknown key.
QIcon klIcon(const std::string& key);

// A multimedia file's icon by its format word ("pdf", "jpeg", "mp3", ...):
// the theme's icon for the file type when the file can be read,
// "FileNoImageIcon" when the theme has none, "FileNoPermission" when the
// file cannot be read.
QIcon mmIconForFileType(const std::string& type, bool canRead);

// What a button shows for an icon name a record pane gives it: a stock key,
// or "<format>Icon" for a file that is no picture.
QIcon iconForImageName(const std::string& name);

// What stands for a multimedia record that is no picture: a stock key
// ("URLIcon", "FileNotFoundIcon"), or its bare format word.
QIcon iconForPortrait(const std::string& name, bool canRead);

// The picture of a record type ("INDI", "FAM", ...); the folder for types
// that have none of their own.
QIcon recordTypeIcon(const std::string& type);

// The icon a list shows in the index window's lists table.
QIcon listIcon(const RecordsList& list);

}  // namespace LibraryIcons
}  // namespace kl
