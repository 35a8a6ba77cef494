#pragma once
// An extension package on disk for tests: a folder with one script and the
// manifest that names it as the package's main script under a menu command.
#include <filesystem>
#include <fstream>
#include <string>

namespace kl::test {

inline void writeExtension(const std::filesystem::path& package, const std::string& menuCommand,
                           const std::string& script) {
    std::filesystem::create_directories(package);
    std::ofstream(package / "main.klscpt") << script;
    std::ofstream(package / "manifest.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>menu command</key><string>"
        << menuCommand
        << "</string>\n"
           "<key>main</key><dict><key>main.klscpt</key><string></string></dict>\n</dict>\n</plist>\n";
}

}  // namespace kl::test
