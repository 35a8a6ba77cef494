// The images of a format, read through the Qt image port: any image
// format in, PNG out; dot-files of the folder passed over, and what is no
// file kept as it is; no two pictures saved as one file.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>

#include <sys/stat.h>

#include "../EditorTestSupport.h"
#include "editor/FormatDocument.h"
#include "editor/ui/QtImagePort.h"

namespace kl {
namespace {

using namespace test;

class FormatImages : public EditorTest {
protected:
    fs::path makeFormat() {
        const fs::path package = scratch("Images.kfrmt");
        writeFile(package / "INDI Record Editing.txt", "");
        writeList(package / "formatVersion.plist", Value(Dictionary{{"KLFormatVersionID", 21.5}}));
        return package;
    }
    void writeImage(const fs::path& file, const char* format) {
        fs::create_directories(file.parent_path());
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << format;
    }
    QtImagePort port_;
};

TEST_F(FormatImages, AreReadInAnyFormatAndWrittenAsPNG) {
    if (!QImageWriter::supportedImageFormats().contains("tiff")) GTEST_SKIP() << "no TIFF image plugin installed";
    const fs::path package = makeFormat();
    writeImage(package / "images/Logo.tiff", "TIFF");
    writeImage(package / "images/Mark.png", "PNG");
    writeFile(package / "images/.DS_Store", "junk");
    writeFile(package / "images/.directory", "[Desktop Entry]");
    writeFile(package / "images/.svn/entries", "svn");
    FormatDocument document(&port_);
    std::string error;
    ASSERT_TRUE(document.readFromURL(package, FormatDocument::formatType, &error)) << error;
    const ItemList& images = *document.listForName("Images");
    ASSERT_EQ(images.count(), 2u);
    EXPECT_EQ(images.nameAtIndex(0), "Logo");
    EXPECT_EQ(images.objectNamed("Logo")->type(), ImageType);

    const fs::path saved = scratch("Saved.kfrmt");
    ASSERT_TRUE(document.writeToURL(saved, FormatDocument::formatType, package, &error)) << error;
    EXPECT_EQ(entryNames(saved / "images"), (std::vector<std::string>{".svn", "Logo.png", "Mark.png"}));
    const QImage logo(QString::fromStdString((saved / "images/Logo.png").string()), "PNG");
    EXPECT_EQ(logo.size(), QSize(4, 3));
    EXPECT_EQ(logo.pixelColor(0, 0), QColor(Qt::darkCyan));
}

// Kinlore II's buttons pass over what is no file in "images"; the editor
// did not open such a format at all. Each is kept by a save as it was: a
// folder with what it holds, a link as the same link.
TEST_F(FormatImages, WhatIsNoFileIsPassedOverAndKept) {
    const fs::path package = makeFormat();
    writeImage(package / "images/Mark.png", "PNG");
    writeFile(package / "images/drafts/Mark draft.png", "draft");
    fs::create_symlink("drafts", package / "images/latest");
    fs::create_symlink("gone.png", package / "images/Missing.png");
    fs::create_symlink("/dev/zero", package / "images/Zero.png");
    ASSERT_EQ(::mkfifo((package / "images/Pipe.png").c_str(), 0600), 0);
    FormatDocument document(&port_);
    std::string error;
    ASSERT_TRUE(document.readFromURL(package, FormatDocument::formatType, &error)) << error;
    const ItemList& images = *document.listForName("Images");
    ASSERT_EQ(images.count(), 1u);
    EXPECT_EQ(images.nameAtIndex(0), "Mark");

    const fs::path saved = scratch("Saved.kfrmt");
    ASSERT_TRUE(document.writeToURL(saved, FormatDocument::formatType, package, &error)) << error;
    EXPECT_EQ(readFile(saved / "images/Mark.png"), readFile(package / "images/Mark.png"));
    EXPECT_EQ(readFile(saved / "images/drafts/Mark draft.png"), "draft");
    for (const char* link : {"latest", "Missing.png", "Zero.png"}) {
        ASSERT_TRUE(fs::is_symlink(saved / "images" / link)) << link;
        EXPECT_EQ(fs::read_symlink(saved / "images" / link), fs::read_symlink(package / "images" / link)) << link;
    }
}

// A picture renamed so that it would be saved as the file another picture
// is saved as ("Logo.png", kept as it came, beside the picture "Logo"):
// the save is refused, naming the file, and the package stays as it was.
TEST_F(FormatImages, TwoPicturesAreNeverSavedAsOneFile) {
    const fs::path package = makeFormat();
    writeImage(package / "images/Logo.png", "PNG");
    writeFile(package / "images/Mark", "no picture");
    FormatDocument document(&port_);
    std::string error;
    ASSERT_TRUE(document.readFromURL(package, FormatDocument::formatType, &error)) << error;
    ItemList& images = *document.listForName("Images");
    ASSERT_NE(images.objectNamed("Mark"), nullptr);
    images.objectNamed("Mark")->setName("Logo.png");
    images.sortTemplates();
    const std::map<std::string, std::string> before = folderContents(package);

    EXPECT_FALSE(document.writeToURL(package, FormatDocument::formatType, package, &error));
    EXPECT_EQ(error, "Could not save a template \"images/Logo.png\": the format holds another file of this name; "
                     "rename the picture.");
    EXPECT_TRUE(folderContents(package) == before);
}

}  // namespace
}  // namespace kl
