/*
 * Opens files and addresses for a button, through a set of callbacks shared by the whole program.
 * A cell with a path or address handles its own click; one without falls back on the record link
 * of LinkButton. Files go through openWithHelper(), which ends in confirmedMultimediaClick()
 * unless the user must be asked first.
 */
#include "cells/MultimediaCell.h"

#include <filesystem>

#include "cells/CellPane.h"
#include "cells/WebPaneLinks.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"

namespace kl {

namespace {

MultimediaCell::Workspace& installed() {
    // Its callbacks are empty until setWorkspace() fills them, so each use tests the callback
    // first.
    static MultimediaCell::Workspace workspace;
    return workspace;
}

std::string lastComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// True means that nothing more is to be done: the file opened, or the empty-file alert was shown.
// Otherwise the opening is tried a second time.
bool tryOpen(const std::function<bool()>& open, const std::string& path) {
    if (open()) return true;
    // An empty file is a placeholder whose data lives elsewhere: say so
    // rather than trying again.
    if (MultimediaCell::isZeroSize(path, true)) return true;
    return open();
}

}  // namespace

void MultimediaCell::setWorkspace(Workspace workspace) { installed() = std::move(workspace); }
const MultimediaCell::Workspace& MultimediaCell::workspace() { return installed(); }

std::string MultimediaCell::pathExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // "photo.JPG" gives "JPG" with its case kept; "README" and ".jpg" give an empty text.
    return extension.empty() ? extension : extension.substr(1);
}

void MultimediaCell::confirmedMultimediaClick(const std::string& path, const std::string& application, int option) {
    const Workspace& desk = installed();
    if (option == 2) {
        if (desk.beep) desk.beep();
        return;
    }
    if (option != 0 && option != 1) return;
    // Option 0 tries the named application and then the default one, option 1 only the default. A
    // missing callback counts as a failed opening.
    if (option == 0) {
        auto withApplication = [&] { return desk.openFileWithApplication && desk.openFileWithApplication(path, application); };
        if (tryOpen(withApplication, path)) return;
    }
    auto withDefault = [&] { return desk.openFile && desk.openFile(path); };
    if (tryOpen(withDefault, path)) return;
    if (desk.criticalAlert)
        desk.criticalAlert("The clicked object could not be opened.",
                           "Error opening multimedia object named '" + lastComponent(path) + "'.");
}

bool MultimediaCell::isZeroSize(const std::string& path, bool doAlert) {
    std::error_code error;
    const auto size = std::filesystem::file_size(expandTilde(path), error);
    // A file whose size cannot be read, such as a missing one, is not reported as empty.
    if (error || size != 0) return false;
    if (doAlert && installed().criticalAlert)
        installed().criticalAlert("The multimedia file '" + lastComponent(path) + "' has zero size",
                                  "An empty file might be in the cloud and needs to be downlaoded before attaching or "
                                  "viewing");
    return true;
}

MultimediaCell::MultimediaCell(const CellRect& frame, const EditingPrefs* prefs,
                               const std::shared_ptr<GEDCOMObject>& structure)
    : LinkButton(frame, prefs, structure, "MultimediaCell") {
    setBordered(false);
}

bool MultimediaCell::respondsTo(std::string_view selector) const {
    return selector == "setMmPath:" || selector == "setCellURL:" || selector == "setMmForm:" ||
           LinkButton::respondsTo(selector);
}

bool MultimediaCell::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    const std::string first = values.empty() ? std::string() : values.front();
    if (selector == "setMmPath:") setMmPath(first);
    else if (selector == "setCellURL:") setCellURL(first);
    else if (selector == "setMmForm:") mmForm_ = first;
    else return LinkButton::takeProperty(selector, values);
    return true;
}

void MultimediaCell::setMmPath(const std::optional<std::string>& path) {
    // Path and address share mmPath_, and isURL_ tells them apart, so the later setter wins.
    mmPath_ = path;
    isURL_ = false;
}

void MultimediaCell::setCellURL(const std::string& address) {
    mmPath_ = address;
    isURL_ = true;
}

void MultimediaCell::buttonClick(bool optionDown) {
    if (!mmPath_) {
        LinkButton::buttonClick(optionDown);
        return;
    }
    if (isURL_) {
        if (const auto& open = installed().openURL)
            WebPaneLinks::openOutside(*mmPath_, [open, address = *mmPath_] { open(address); });
        return;
    }
    // Comes after the address case, so TargetNone blocks only files.
    if (windowTarget() == TargetNone) return;
    const std::string format = mmForm_ ? *mmForm_ : pathExtension(*mmPath_);
    openWithHelper(*mmPath_, format);
}

}  // namespace kl
