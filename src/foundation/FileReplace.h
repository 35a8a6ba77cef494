#pragma once
// Putting a whole new file in a target's place: the bytes go to a temporary
// beside the target, made exclusively (never through a link or into
// another writer's file), and are renamed over it, so the target is either
// the whole new file or as it was. A temporary left by a killed writer is
// removed before the next one is made, and by whoever opens the target.
//
// Free functions; safe on any thread for different targets.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kl {

// Answers 0, or the errno of the first failure (the temporary is gone then).
// `place`, when given, is asked once the bytes are written, right before
// they take the target's place: false leaves the target as it was and
// answers ECANCELED.
int replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                        const std::filesystem::path& temporary, const std::function<bool()>& place = {});
// The longest name a file system takes for one folder entry (ext4 and most
// others: 255 bytes).
inline constexpr std::size_t kMaxNameBytes = 255;

// `name` as the start of a temporary's name that adds `reserve` bytes to
// it: the name itself when the whole fits in kMaxNameBytes; otherwise cut
// (never inside a UTF-8 sequence) and ended with "~" and a hash of the
// whole name, so that every name a user could save to has a temporary, two
// long names that start alike have different ones, and one name has the
// same one each time (its leftovers are found again).
std::string boundedNameStart(const std::string& name, std::size_t reserve);
// target's folder / (boundedNameStart(target's name) + suffix).
std::filesystem::path temporaryBeside(const std::filesystem::path& target, std::string_view suffix);
// Removes a file or link at `temporary`; never follows a link, never
// removes a folder.
void removeLeftoverFile(const std::filesystem::path& temporary);

}  // namespace kl
