/*
 * Sorts the command line into files to open, the separate-instance flag and unknown options. The
 * argc form drops the program name and delegates to the vector form, which handles the arguments
 * in order and passes each file to addFile. After a "--" everything that follows is a file, even
 * "--separate-instance".
 */
#include "app/LaunchArguments.h"

#include <algorithm>

namespace kl {

namespace fs = std::filesystem;

namespace {

// Whether the argument names something that exists (a file "-lead.ged").
bool names(const std::string& argument, const fs::path& workingFolder) {
    // The link itself is examined, so a dangling link still counts as an existing name. The error
    // code keeps a failed lookup from throwing; it counts as not existing.
    std::error_code error;
    const fs::path path = fs::path(argument).is_absolute() ? fs::path(argument) : workingFolder / argument;
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<std::string> afterProgram(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (argv[i]) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace

LaunchArguments::LaunchArguments(int argc, const char* const* argv, const fs::path& workingFolder)
    : LaunchArguments(afterProgram(argc, argv), workingFolder) {}

LaunchArguments::LaunchArguments(const std::vector<std::string>& arguments, const fs::path& workingFolder) {
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // An empty argument would otherwise resolve to the working folder itself and be opened as
        // a file.
        if (argument.empty()) continue;
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == separateInstanceOption) {
            separateInstance_ = true;
        } else if (!optionsEnded && argument.front() == '-' && !names(argument, workingFolder)) {
            unknownOptions_.push_back(argument);
        } else {
            addFile(argument, workingFolder);
        }
    }
}

// A package is a folder: "Tree.gedpkg/" and "Tree.gedpkg" are one document.
void LaunchArguments::addFile(const std::string& argument, const fs::path& workingFolder) {
    fs::path path = fs::path(argument).is_absolute() ? fs::path(argument) : workingFolder / argument;
    path = path.lexically_normal();
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    // Compared after normalising, so "a.ged" and "./a.ged" give one entry, and first-seen order is
    // kept.
    if (std::find(files_.begin(), files_.end(), path) == files_.end()) files_.push_back(path);
}

}  // namespace kl
