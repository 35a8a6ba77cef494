#pragma once
// PackagePageBrowser: a page view over the files of one folder (a package's
// documentation, a help book). A page and everything it names (pictures,
// style sheets, the pages its links lead to) are read only as regular files
// inside that folder and of bounded size: a picture that names /dev/zero
// would be read without end, a named pipe would block the program for
// good, and a page that climbs out of its package would show any file of
// the user's. Whatever is refused shows as a placeholder: a short page
// saying why, or a small crossed box for a picture. Addresses of other
// schemes are not fetched.
//
// Ownership: a widget, owned by its parent. Thread: main thread.
#include <QTextBrowser>

#include <cstddef>
#include <filesystem>

namespace kl {

class PackagePageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr std::size_t maxPageBytes = std::size_t(8) << 20;
    static constexpr std::size_t maxPictureBytes = std::size_t(32) << 20;
    static constexpr std::size_t maxStyleSheetBytes = std::size_t(1) << 20;

    explicit PackagePageBrowser(QWidget* parent = nullptr);

    // The folder whose files may be shown; set before a page of it is.
    void setFolder(const std::filesystem::path& folder);
    const std::filesystem::path& folder() const { return folder_; }

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::filesystem::path folder_;
    QUrl page_;  // the page last loaded: relative names are read beside it
};

}  // namespace kl
