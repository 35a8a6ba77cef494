/*
 * Sets up a file panel that takes several existing files at once, and tells package folders by
 * their extension.
 */
#include "editor/ui/OpenPanel.h"

#include "editor/Template.h"

namespace kl {

namespace fs = std::filesystem;

OpenPanel::OpenPanel(QWidget* parent)
    : FilePanel(parent, tr("Open"), {}, tr("Formats, extensions and scripts (*.kfrmt *.kplug *.py *.klscpt)")) {
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
}

// With the error code overload, a missing or unreadable path answers false instead of throwing.
bool OpenPanel::isPackage(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && hasExtensionAmong(path.filename().string(), {"kfrmt", "kplug"});
}

std::vector<fs::path> OpenPanel::choose(QWidget* parent) {
    OpenPanel panel(parent);
    if (panel.exec() != QDialog::Accepted) return {};
    return panel.chosenPaths();
}

}  // namespace kl
