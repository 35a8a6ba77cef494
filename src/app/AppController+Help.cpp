// Help pages, the documentation of formats and extensions, and the pages
// of the product's web site.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>

#include "app/AppController.h"
#include "app/LocalWebSharing.h"
#include "foundation/InsidePath.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/Numbers.h"
#include "foundation/RegularFile.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// A static inside the function is created on first use, so the mutex is ready even for a call made
// while other globals are still being constructed.
std::mutex& viewerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to shared state: hold viewerMutex while reading or replacing it.
AppController::HelpViewer& viewer() {
    static AppController::HelpViewer installed;
    return installed;
}

constexpr const char* kContextPrefix = "index_";

}  // namespace

// Everything but the unreserved characters and "/" is percent-encoded, so
// blanks in folder names survive the hand-over.
std::string AppController::fileAddress(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string address = "file://";
    // The bytes are taken as unsigned, which isalnum requires and which keeps the shift below from
    // giving a negative index for bytes above 127.
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            address += char(c);
        } else {
            address += '%';
            // The high four bits give the first digit and the low four the second: a blank, 0x20,
            // becomes "%20".
            address += hex[c >> 4];
            address += hex[c & 15];
        }
    }
    return address;
}

namespace {

// A documentation page of a package: a name from the package's own data
// (a manifest's "help", a language), so it is shown only where it leads to
// a regular file inside the package; a page linked out of it, or a device
// or pipe named like one, is no page. A missing page is one only when
// `orMissing` (the viewer then says that it cannot be shown).
std::optional<fs::path> packagePage(const fs::path& package, const std::string& name, bool orMissing = false) {
    std::string why;
    auto page = InsidePath::resolve(package, name, &why);
    if (!page) {
        Logger::log("No documentation page {} in {}: {}", name, package.string(), why);
        return std::nullopt;
    }
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone counts as existing and
    // is left to the readable-file test instead of passing as a missing page.
    if (orMissing && !fs::exists(fs::symlink_status(*page, error))) return page;
    if (!regular_file::isReadable(*page)) return std::nullopt;
    return page;
}

void openPage(const fs::path& page, const std::string& anchor) {
    AppController::HelpViewer show;
    {
        // The viewer is copied under the lock and called after it is released. Called under the
        // lock, a viewer that used setHelpViewer would wait forever on a mutex its own thread
        // holds.
        std::lock_guard lock(viewerMutex());
        show = viewer();
    }
    if (show)
        show(page, anchor);
    else
        Logger::log("No help viewer for {}", page.string());
}

}  // namespace

std::string AppController::shortVersionString() {
    int beta = 0;
    // The beta number is decoded only because the call delivers it; the short version leaves it
    // out.
    const double version = decodeVersionNumber(appVersionNumber, &beta);
    return formatFixed(version, 1);
}

std::string AppController::versionLine(bool alwaysWithBuild, int buildNumber) {
    std::string line = "Version " + shortVersionString();
    // Build 1 is normally left unmentioned: version 2.5 gives "Version 2.5" for build 1 and
    // "Version 2.5(b3)" for build 3.
    if (alwaysWithBuild || buildNumber >= 2) line += "(b" + std::to_string(buildNumber) + ")";
    return line;
}

fs::path AppController::helpFolder() { return resourcesFolder() / helpFolderName; }

void AppController::setHelpViewer(HelpViewer show) {
    std::lock_guard lock(viewerMutex());
    viewer() = std::move(show);
}

void AppController::showHelpPage(const fs::path& page, const std::string& anchor, bool inBrowser, HelpViewer window) {
    // Everything is captured by value because the closure is also handed to openAddress as its
    // failure handler and must not depend on this call's arguments. A window passed by the caller
    // takes precedence over the installed viewer.
    auto inWindow = [page, anchor, window = std::move(window)] {
        if (window)
            window(page, anchor);
        else
            openPage(page, anchor);
    };
    if (!inBrowser) {
        inWindow();
        return;
    }
    // With no browser that opens it the page would not show at all.
    openAddress(fileAddress(page), [page, inWindow = std::move(inWindow)] {
        Logger::log("No browser opened {}", page.string());
        inWindow();
    });
}

// The page name serves as both file and anchor. With a prefix given, "Editing/reports" opens
// Editing/reports.html at "Editing_reportsAnchor"; without one the anchor stays equal to the page
// name.
void AppController::showAnchor(const std::string& page, const std::optional<std::string>& prefix,
                               UserDefaults& defaults) {
    std::string anchor = page;
    if (prefix) {
        std::replace(anchor.begin(), anchor.end(), '/', '_');
        anchor += "Anchor";
    }
    showHelpPage(helpFolder() / (page + ".html"), anchor, defaults.boolForKey("Open Help in Browser"));
}

// The names have no ".html", which showAnchor adds, and may contain a folder. An unknown tag gives
// nullopt, which showHelp turns into the index page.
std::optional<std::string> AppController::helpPageForTag(int tag) {
    static const std::map<int, const char*> pages{
        {7004, "Quick"},          {7500, "Editing/exportgedcom"}, {7504, "Editing/reports"},
        {7509, "Editing/attach"}, {7510, "Editing/attach"},       {7511, "Editing/event"},
        {7512, "Editing/attachnotes"}, {7513, "Editing/mergerecords"}, {7514, "Editing/citation"},
        {7515, "Editing/mmlink"}, {7516, "Editing/researchlink"}, {7517, "Customization/appsupport"},
    };
    const auto found = pages.find(tag);
    if (found == pages.end()) return std::nullopt;
    return found->second;
}

void AppController::showHelp(std::optional<int> tag, UserDefaults& defaults) {
    // A missing tag and an unknown one both fall through to the index, opened without an anchor.
    if (const auto page = tag ? helpPageForTag(*tag) : std::nullopt) {
        showAnchor(*page, std::string(kContextPrefix), defaults);
        return;
    }
    showHelpPage(helpFolder() / "index.html", {}, defaults.boolForKey("Open Help in Browser"));
}

void AppController::copyHelpStyleSheet(const fs::path& folder) {
    const fs::path sheet = folder / "helpType.css";
    std::error_code error;
    // copy_file without options refuses to overwrite, so the old sheet has to go first. If it
    // cannot be removed, the copy fails too and both failures are logged.
    if (fs::exists(sheet, error) && !fs::remove(sheet, error))
        Logger::log("Error removing previous helpType.css file");
    fs::copy_file(resourcesFolder() / "KinloreEditor" / "helpType.css", sheet, error);
    if (error) Logger::log("Error copying helpType.css file to extension or browser style documentation files");
}

std::optional<fs::path> AppController::formatHelpPage(const fs::path& format, const std::string& language) {
    // A format without a page in the wanted language falls back to English; an empty language goes
    // straight there, since its file name would be just ".html".
    auto page = language.empty() ? std::nullopt : packagePage(format, language + ".html");
    if (!page) page = packagePage(format, "English.html");
    if (!page) return std::nullopt;
    // The sheet is copied only once a page is found, so a format without documentation gets no
    // stray file.
    copyHelpStyleSheet(format);
    return page;
}

std::optional<fs::path> AppController::extensionHelpPage(const fs::path& extension) {
    const auto manifest = PropertyList::readFile(extension / "manifest.plist");
    // These pointers reach into manifest, which therefore has to stay alive until the help name
    // has been used.
    const Dictionary* entries = manifest ? manifest->dictionary() : nullptr;
    const Value* help = entries ? entries->get("help") : nullptr;
    if (!help || !help->string() || help->string()->empty()) return std::nullopt;
    // A page that the manifest names but the package lacks is still returned, so the viewer can
    // report it.
    auto page = packagePage(extension, *help->string(), true);
    if (!page) return std::nullopt;
    copyHelpStyleSheet(extension);
    return page;
}

void AppController::showTutorials(int tag) {
    // Only tag 7005 leads to the general tutorials; any other tag opens the scripting page.
    openWebAddress(std::string(productSite) + (tag == 7005 ? "/tutorials/index.html" : "/tutorials/scripting.html"));
}

void AppController::showFormatsWebSite() { openWebAddress(std::string(productSite) + "/interfaces/index.html"); }

void AppController::showScriptsWebSite() { openWebAddress(std::string(productSite) + "/extensions/index.html"); }

void AppController::showTorvickWebSite() { openWebAddress(std::string(productSite) + "/"); }

void AppController::showDiscussionGroup() { openWebAddress(discussionGroupSite); }

void AppController::sendTorvickEmail() {
    // The subject is part of an address, so its blanks are already written as %20.
    openWebAddress("mailto:" + std::string(supportAddress) + "?subject=Re:%20Kinlore%20II");
}

std::string AppController::derevAzeduzeAddress(int useLocalPlaceData, const std::string& localAddress,
                                               const std::string& loginName) {
    if (useLocalPlaceData != 1 && useLocalPlaceData != 2) return std::string(productSite) + "/Mundora.html";
    const std::string host = useLocalPlaceData == 2 ? localAddress + ":8080" : localAddress;
    return "http://" + host + "/~" + loginName + "/Kinlore%20II/Mundora.html";
}

// Picks the first address without a colon, which rules out IPv6, that is not 127.0.0.1. If none is
// left the answer is "localhost", and why, when given, lists what was tried.
std::string localWebSharingAddress(const std::vector<std::string>& addresses, std::string* why) {
    for (const std::string& address : addresses)
        if (address.find(':') == std::string::npos && address != "127.0.0.1") return address;
    if (why) {
        std::string all;
        for (const std::string& address : addresses) all += (all.empty() ? "" : ", ") + address;
        *why = "No IP address found among (" + all + ")";
    }
    return "localhost";
}

bool AppController::emptyPlaceAdivsorCache(std::string* reason) {
    const fs::path caches = cachesFolder();
    // No caches folder or no cache inside it counts as success, since nothing needs emptying.
    if (caches.empty()) return true;
    const fs::path cache = caches / bundleIdentifier;
    std::error_code error;
    if (!fs::exists(cache, error)) return true;
    fs::remove_all(cache, error);
    if (!error) return true;
    if (reason) *reason = error.message();
    return false;
}

}  // namespace kl
