#pragma once
// OpenPanel: File ▸ Open… of Kinlore Editor. Its documents are of two
// sorts: format and extension packages, which are folders, and scripts,
// which are files. The panel lists both, and choosing a package opens it
// rather than entering it. Main thread only.
#include <filesystem>
#include <vector>

#include "app/ui/FilePanel.h"

namespace kl {

class OpenPanel : public FilePanel {
    Q_OBJECT
public:
    explicit OpenPanel(QWidget* parent = nullptr);

    // Whether a path is a folder the editor opens as a document.
    static bool isPackage(const std::filesystem::path& path);
    // Runs the panel modally; empty when cancelled.
    static std::vector<std::filesystem::path> choose(QWidget* parent);
};

}  // namespace kl
