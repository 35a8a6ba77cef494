#pragma once
// RegularFile: reading a file whose name came from somewhere the user does
// not control (a package, a library folder, a record's multimedia link).
// Such a name may stand for a named pipe (an open that waits for a writer
// for ever), a device (/dev/zero never ends) or a file of gigabytes. Only a
// regular file is read, up to a size the caller names; anything else is
// refused at once with a sentence that names the file. The open never
// waits for a pipe's writer, and the kind and size are taken from the open
// file, not the path, so a file swapped for a pipe meanwhile is refused too.
//
// readInside adds InsidePath: a package's file is read only when the name
// leads to a place inside the package (no absolute path, no "..", no link
// leading out).
//
// Ownership: free functions over values. Thread: any.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kl {

namespace regular_file {

// Whether `path` is a regular file that can be opened for reading, with
// *why telling why not (the file named). Never blocks on a pipe.
bool isReadable(const std::filesystem::path& path, std::string* why = nullptr);

// The whole of `path` when it is a regular file of at most `maxBytes`;
// nullopt with *why telling why (the file named) otherwise.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes, std::string* why = nullptr);

// The file `named` inside `folder` (InsidePath), read as above.
std::optional<std::string> readInside(const std::filesystem::path& folder, const std::filesystem::path& named,
                                      std::size_t maxBytes, std::string* why = nullptr);

// "12 MB", "300 KB": a limit as a sentence shows it.
std::string sizeText(std::size_t bytes);

}  // namespace regular_file

}  // namespace kl
