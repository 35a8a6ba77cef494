/*
 * Answers a text browser's requests for pages, pictures and style sheets out of one folder.
 * loadResource makes each name a full address, resolves its path, checks that it lies within
 * folder_ and reads it up to the limit for its kind. page_ links the calls: a page request sets
 * it, and the pictures and style sheets that follow are resolved against it.
 */
#include "app/ui/PackagePageBrowser.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>

#include <optional>
#include <string>
#include <system_error>

#include "document/ImageCost.h"
#include "foundation/HTMLText.h"
#include "foundation/InsidePath.h"
#include "foundation/RegularFile.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// Follows symbolic links in the part of the path that exists, so a link is judged by its target.
// On an error the path is only tidied as text: "a/../b" becomes "b".
fs::path realPath(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : real;
}

QImage placeholderPicture() {
    QImage box(32, 32, QImage::Format_ARGB32);
    box.fill(QColor(236, 236, 236));
    QPainter painter(&box);
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(0, 0, 31, 31);
    painter.drawLine(0, 0, 31, 31);
    painter.drawLine(0, 31, 31, 0);
    return box;
}

// The reason is escaped because it can hold file names, where "<" or "&" would be read as markup.
QByteArray placeholderPage(const std::string& why) {
    return QByteArray::fromStdString("<html><body><p><b>This page cannot be shown.</b></p><p>" +
                                     escapeHTML(why) + "</p></body></html>");
}

}  // namespace

PackagePageBrowser::PackagePageBrowser(QWidget* parent) : QTextBrowser(parent) {}

// Kept in resolved form, the same form loadResource gives a path before comparing the two.
void PackagePageBrowser::setFolder(const fs::path& folder) { folder_ = realPath(folder); }

QVariant PackagePageBrowser::loadResource(int type, const QUrl& name) {
    QUrl url = name;
    if (url.isRelative()) url = (type == QTextDocument::HtmlResource ? source() : page_).resolved(name);
    // Other schemes are not fetched ("data:" pictures come with the page and
    // the document reads them itself). A null answer lets the document read
    // a file itself, so a file address always gets an answer here.
    if (!url.isLocalFile()) return QVariant();
    if (type == QTextDocument::HtmlResource) page_ = url;

    const fs::path path = realPath(fs::path(url.toLocalFile().toStdString()));
    std::string why;
    std::optional<std::string> bytes;
    const std::size_t limit = type == QTextDocument::ImageResource        ? maxPictureBytes
                              : type == QTextDocument::StyleSheetResource ? maxStyleSheetBytes
                                                                          : maxPageBytes;
    // With no folder set, every file is refused; bytes then stays empty and the reason goes to the
    // placeholder page.
    if (folder_.empty() || !InsidePath::isWithin(path, folder_))
        why = "\"" + path.string() + "\" lies outside \"" + folder_.string() + "\".";
    else
        bytes = regular_file::read(path, limit, &why);

    switch (type) {
    case QTextDocument::ImageResource: {
        // Judged on the encoded bytes before decoding, since a small file can unpack into a huge
        // picture.
        if (!bytes || image_cost::refusal(*bytes)) return placeholderPicture();
        QByteArray data = QByteArray::fromStdString(*bytes);
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        QImage picture;
        if (!reader.read(&picture)) return placeholderPicture();
        return picture;
    }
    case QTextDocument::StyleSheetResource:
        return bytes ? QString::fromUtf8(bytes->data(), qsizetype(bytes->size())) : QString();
    default:
        return bytes ? QByteArray::fromStdString(*bytes) : placeholderPage(why);
    }
}

}  // namespace kl
