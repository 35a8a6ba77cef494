// The readers of package and library files, over folders built from the
// bytes: a format's templates and lists (Templates), property lists, a
// package's thumbnails (GedpkgThumbnails, the decoding cost check) and the
// Bookmarks and Scripts menus (LibraryMenus). The first byte's bits put
// hostile entries among the files: a template that links to /dev/zero, a
// pipe named like a template, a thumbs folder that links out of the
// package, links that loop in the library folders. Any of these hanging,
// reading without end or reading outside is a finding (by -timeout and the
// sanitizers); what is read must be refused or read whole.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/LibraryMenus.h"
#include "document/GedpkgThumbnails.h"
#include "document/ImageCost.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/RegularFile.h"
#include "foundation/UserDefaults.h"
#include "script/Templates.h"

namespace {

namespace fs = std::filesystem;

// Where each part of the input goes, in order.
constexpr const char* kFiles[] = {
    "Format.kfrmt/Editing.plist",     "Format.kfrmt/INDI Record Editing.txt", "Format.kfrmt/INDIEvents.plist",
    "Format.kfrmt/formatVersion.plist", "Format.kfrmt/English.plist",       "Tree.gedpkg/thumbs/@M1@.jpg",
    "Tree.gedpkg/thumbs/@M2@.jpg",    "Library/Bookmarks/Archives/Parish.webloc",
    "Library/Scripts/Tools/Tool.kplug/manifest.plist"};

std::vector<std::string_view> parts(std::string_view bytes) {
    constexpr std::string_view kSeparator = "\n--file--\n";
    std::vector<std::string_view> out;
    while (out.size() + 1 < std::size(kFiles)) {
        const std::size_t cut = bytes.find(kSeparator);
        if (cut == std::string_view::npos) break;
        out.push_back(bytes.substr(0, cut));
        bytes.remove_prefix(cut + kSeparator.size());
    }
    out.push_back(bytes);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kl;
    static const bool quiet = [] {
        Logger::setSink([](const std::string&) {});
        // A loaded format stores its path: in the run's own settings.
        UserDefaults::configureStandard("Kinlore II Fuzz", fuzz::scratchFolder() / "config");
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const unsigned hostile = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path root = fuzz::scratchFolder() / "library-run";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    for (const char* folder : {"Format.kfrmt", "Tree.gedpkg/thumbs", "Library/Bookmarks/Archives",
                               "Library/Scripts/Tools/Tool.kplug", "outside"})
        fs::create_directories(root / folder);
    const auto input = parts(bytes);
    for (std::size_t i = 0; i < input.size(); ++i) fuzz::writeBytes(root / kFiles[i], input[i]);
    fuzz::writeBytes(root / "outside/@M3@.jpg", input.front());

    if (hostile & 1) fs::create_symlink("/dev/zero", root / "Format.kfrmt/B Editing.txt", ignored);
    if (hostile & 2) ::mkfifo((root / "Format.kfrmt/C Editing.txt").c_str(), 0600);
    if (hostile & 4) {
        fs::remove_all(root / "Tree.gedpkg/thumbs", ignored);
        fs::create_directory_symlink(root / "outside", root / "Tree.gedpkg/thumbs", ignored);
    }
    if (hostile & 8) {
        fs::create_directory_symlink(".", root / "Library/Bookmarks/Here", ignored);
        fs::create_directory_symlink(".", root / "Library/Bookmarks/Again", ignored);
        fs::create_directory_symlink("..", root / "Library/Scripts/Tools/Up", ignored);
    }
    if (hostile & 16) ::mkfifo((root / "Format.kfrmt/English.plist.pipe").c_str(), 0600);
    if (hostile & 32) fs::create_symlink(root / "outside/@M3@.jpg", root / "Format.kfrmt/D Editing.txt", ignored);

    // A format, as Kinlore II loads it.
    Templates templates;
    try {
        templates.readFormatAtPath(root / "Format.kfrmt");
        if (hostile & 33) std::abort();  // a template outside the format was taken in
    } catch (const NamedException&) {
    }

    // Property lists, as any reader of a package or library takes them.
    for (const std::string_view part : input) {
        std::string error;
        (void)PropertyList::read(part, &error);
        (void)image_cost::refusal(part);
    }

    // A package's thumbnails: read when asked for, only from inside.
    GedpkgThumbnails thumbs;
    thumbs.readThumbnailsFrom(root / "Tree.gedpkg");
    for (const auto& [id, jpeg] : thumbs.thumbnails()) {
        if (id == "@M3@" || jpeg.size() > GedpkgThumbnails::kMaxFileBytes) std::abort();
        (void)image_cost::refusal(jpeg);
    }
    std::string why;
    (void)regular_file::readInside(root / "Tree.gedpkg", "thumbs/@M1@.jpg", GedpkgThumbnails::kMaxFileBytes, &why);

    // The library's menus.
    LibraryMenus menus([&](const std::string& relative) { return root / "Library" / relative; },
                       [&](const std::string& relative) { return root / "System" / relative; });
    menus.buildBookmarksMenu();
    menus.buildScriptsMenu("English", "");
    return 0;
}
