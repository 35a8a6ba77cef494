#pragma once
// The file name a save panel proposes is often made from a record's data (a
// report's title, a person's name, a file a record links to). Such text is
// hostile to a file name: a "/" makes it a path that leaves the folder the
// panel shows, a double quote makes Qt's panel read the name as a list of
// quoted names and save under one part, a line break or a leading dot (a
// hidden file, "..") is nothing the user meant. plainFileName makes a name
// that stays one plain file name in the shown folder.
//
// Ownership: a free function over values. Thread: any.
#include <cstddef>
#include <string>
#include <string_view>

namespace kl {

// The longest name proposed, in bytes. Linux takes 255 bytes for a name,
// and writers add to it: a safe save writes "name.kl-saving" beside the
// target first.
inline constexpr std::size_t kPlainFileNameBytes = 200;

// `name` with `extension` (none when empty) as one plain file name: "/" and
// "\" become "-", a double quote a single one, control characters a space;
// leading dots, spaces and "~" (read as a home folder) go, as do trailing
// spaces; text that is no UTF-8 becomes U+FFFD. The name is cut to at most
// kPlainFileNameBytes with its extension, never inside a character, and is
// `fallback` when nothing is left.
std::string plainFileName(std::string_view name, std::string_view extension = {},
                          std::string_view fallback = "Untitled");

}  // namespace kl
