#pragma once
// AppMenuTags: the tags of the items that every window's File, Edit,
// Bookmarks and Help menus share, so that a format's menu link (its
// MenuCommands name) can find them in whichever window it is clicked.
// The thousands name the menu, the rest the item, as for the record
// window's own menus.
namespace kl::app_menu_tags {

inline constexpr int kSave = 1001;
inline constexpr int kSaveAs = 1002;
inline constexpr int kPageSetup = 1003;
inline constexpr int kPrint = 1004;
inline constexpr int kCloseWindow = 1005;

inline constexpr int kUndo = 2001;
inline constexpr int kRedo = 2002;

inline constexpr int kRefreshBookmarks = 11001;
inline constexpr int kBookmarksHelp = 11002;

inline constexpr int kHelp = 12001;
inline constexpr int kSearchHelp = 12002;
inline constexpr int kQuickStart = 12003;
inline constexpr int kFormatHelp = 12004;
inline constexpr int kAbout = 12005;

}  // namespace kl::app_menu_tags
