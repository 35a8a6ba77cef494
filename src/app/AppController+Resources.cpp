/*
 * Finds the folder of property lists the program ships with and reads lists from it as
 * dictionaries. One path guarded by one mutex holds the answer: it is either set from outside or
 * worked out at the first request and then kept.
 */
#include <mutex>

#include "app/AppController.h"
#include "foundation/Exception.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::filesystem::path& chosenFolder() {
    static std::filesystem::path folder;
    return folder;
}

// The "resources" folder beside the program (a build tree), else the one
// an install puts under <prefix>/share/kinlore for <prefix>/bin.
std::filesystem::path besideProgram() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A relative path, so it is resolved against the current directory.
    if (error) return "resources";
    const auto beside = program.parent_path() / "resources";
    if (std::filesystem::is_directory(beside, error)) return beside;
    // Up from the binary's folder to its prefix: a program in /usr/bin gets
    // /usr/share/kinlore/resources.
    return program.parent_path().parent_path() / "share" / "kinlore" / "resources";
}

}  // namespace

std::filesystem::path AppController::resourcesFolder() {
    std::lock_guard lock(folderMutex());
    // An empty path means nothing is chosen yet, so setting an empty folder makes the next call
    // search again.
    if (chosenFolder().empty()) chosenFolder() = besideProgram();
    return chosenFolder();
}

void AppController::setResourcesFolder(std::filesystem::path folder) {
    std::lock_guard lock(folderMutex());
    chosenFolder() = std::move(folder);
}

Dictionary AppController::readBundleDictionary(std::string_view name) {
    const auto path = resourcesFolder() / (std::string(name) + ".plist");
    auto dictionary = PropertyList::readDictionaryFile(path);
    if (!dictionary)
        raise("NSInternalInconsistencyException",
              "Could not read library dictionary file named '" + std::string(name) + ".plist'");
    return *dictionary;
}

}  // namespace kl
