#pragma once
// Putting a whole new file in a target's place: the bytes go to a temporary
// beside the target, made exclusively (never through a link or into
// another writer's file), and are renamed over it, so the target is either
// the whole new file or as it was. A temporary left by a killed writer is
// removed before the next one is made, and by whoever opens the target.
//
// Free functions; safe on any thread for different targets.
#include <filesystem>
#include <string_view>

namespace kl {

// Answers 0, or the errno of the first failure (the temporary is gone then).
int replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                        const std::filesystem::path& temporary);
// Removes a file or link at `temporary`; never follows a link, never
// removes a folder.
void removeLeftoverFile(const std::filesystem::path& temporary);

}  // namespace kl
