// Standalone pages made from HTML blocks: the style sheet chosen and where
// it is linked (or, for export, carried), the block's own head, local images copied for display, the
// map placeholders, and a page written again once its folder is made anew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "cells/HTMLPage.h"
#include "document/GEDCOMModel.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are, with no change of line ends. A file that cannot be opened gives an
// empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder must exist, since a stream does not create it. The temporary stream closes at the end
// of the statement, so the text can be read back at once.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// How a page links a style sheet: blanks as "%20".
std::string address(const fs::path& path) {
    // Blanks are the one character encoded, which is enough for the paths made here.
    std::string text = "file://";
    for (char c : path.string()) text += c == ' ' ? std::string("%20") : std::string(1, c);
    return text;
}

class HTMLPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The blanks in this name and in "lib dir" make each test go through the encoding of
        // addresses.
        root = fs::path(::testing::TempDir()) / ("html page " + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "lib dir" / "Formats");
        fs::create_directories(root / "work");
        fs::create_directories(root / "app");
        writeFile(root / "lib dir/Formats/report.css", "body{}");
        writeFile(root / "sheet.css", "p{}");
        writeFile(root / "picture.png", "png");
        setting.libraryCSS = root / "lib dir/Formats/report.css";
        // Named but not written, so a test that wants the program's own sheet must create it
        // first.
        setting.programCSS = root / "app/report.css";
        // The trailing slash is part of the setting, and remakeWorkingFolder below returns its
        // folder in the same form.
        setting.workingFolder = (root / "work").string() + "/";
        // Counts from 1 in each test, which makes the names of copied images predictable, such as
        // "i1-picture.png".
        setting.nextIndex = [this] { return ++index; };
        // The database has two multimedia files, the sheet as @O1@ and the picture as @O2@.
        // Whatever else a test puts into the folder belongs to no record.
        model.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @O1@ OBJE\n1 FILE " + (root / "sheet.css").string() +
                          "\n1 FORM css\n0 @O2@ OBJE\n1 FILE " +
                          (root / "picture.png").string() + "\n1 FORM png\n0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, false);
    }
    void TearDown() override { fs::remove_all(root); }


    // Returns the page's text, or the path of its file when the request sets url. A failure comes
    // back as "failed: " and the reason, so it shows up in the comparison that fails. The call to
    // prepare is evaluated before the argument of value_or, so error is already filled when it is
    // read.
    std::string page(const std::string& html, HTMLPage::Request request = {}) {
        request.model = &model;
        std::string error;
        return HTMLPage::prepare(html, request, &error, setting).value_or("failed: " + error);
    }

    fs::path root;
    HTMLPage::Setting setting;
    std::int64_t index = 0;
    GEDCOMModel model;
};

TEST_F(HTMLPageTest, WrapsTheBlockInAPageWithTheLibrarySheet) {
    // The page links a copy in the working folder, not the sheet in the library.
    const std::string css = address(root / "work/report.css");
    EXPECT_EQ(page("<div>hi</div>"), "<!DOCTYPE html>\n<html lang='en'>\n<head>\n"
                                     "  <title>Kinlore II Report</title>\n"
                                     "  <meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>\n"
                                     "  <link rel='stylesheet' type='text/css' href='" +
                                         css + "'>\n</head>\n<body>\n<div>hi</div>\n</body>\n</html>");
    EXPECT_TRUE(fs::exists(root / "work/report.css"));
}

// An exported page is read elsewhere: the sheet is in its head, not an
// address of a file of this machine; a "</" in the sheet cannot end the
// element early, and a sheet that cannot be read is left out with the note.
TEST_F(HTMLPageTest, ExportCarriesTheSheetInItsOwnHead) {
    HTMLPage::Request request;
    request.isReport = true;
    request.forExport = true;
    // Both "</" in this sheet must be written as "<\/", the one of the script as well as the one
    // of the style, while the rest of the sheet stays as it is.
    writeFile(setting.libraryCSS, "p { color: teal }\n/* </style><script>x</script> */");
    const std::string text = page("<div>r</div>", request);
    EXPECT_EQ(text.find("file:"), std::string::npos) << text;
    EXPECT_NE(text.find("  <style>\np { color: teal }\n/* <\\/style><script>x<\\/script> */\n  </style>\n</head>"),
              std::string::npos)
        << text;
    // An export carries the sheet's text, so no copy is left in the working folder.
    EXPECT_FALSE(fs::exists(root / "work/report.css"));

    fs::remove(setting.libraryCSS);
    // A folder in the sheet's place gives a path that exists but cannot be read as a file, which
    // is a different case from a missing sheet.
    fs::create_directories(setting.libraryCSS);
    const std::string unread = page("<div>r</div>", request);
    EXPECT_EQ(unread.find("<style>"), std::string::npos) << unread;
    EXPECT_NE(unread.find(std::string("<body>") + HTMLPage::kCSSWarning), std::string::npos) << unread;
}

TEST_F(HTMLPageTest, AttachedSheetIsCopiedAndAMissingOneWarns) {
    // The marker names a record, and the file of that record is copied and linked in place of the
    // library's sheet.
    EXPECT_NE(page("<div><!--CSS @O1@ -->x</div>").find(address(root / "work/sheet.css")),
              std::string::npos);
    // No record has the ID @O7@. The page is still made, with the warning first in its body, and
    // it does not fall back to the library's sheet.
    const std::string missing = page("<div><!--CSS @O7@ -->x</div>");
    EXPECT_NE(missing.find(std::string("<body>") + HTMLPage::kCSSWarning + "\n"), std::string::npos);
    EXPECT_EQ(missing.find("<link"), std::string::npos);
}

TEST_F(HTMLPageTest, AMissingReportSheetIsRestoredFromTheProgram) {
    fs::remove(setting.libraryCSS);
    HTMLPage::Request request;
    request.isReport = true;
    // Neither the library nor the program has a sheet yet, so the page carries the warning.
    EXPECT_NE(page("<div>r</div>", request).find(HTMLPage::kCSSWarning), std::string::npos);
    writeFile(setting.programCSS, "body{color:red}");
    EXPECT_EQ(page("<div>r</div>", request).find(HTMLPage::kCSSWarning), std::string::npos);
    // The program's sheet was copied back into the library itself, not just used for this one
    // page.
    EXPECT_EQ(readFile(setting.libraryCSS), "body{color:red}");
}

// The tags of the block's head are found in any case and dropped. What they held goes last into
// the page's head, and the block closes up to "<div>body</div>".
TEST_F(HTMLPageTest, TheBlocksOwnHeadGoesIntoThePageHead) {
    const std::string text = page("<div><HEAD><style>p{}</style></Head>body</div>");
    const auto headEnd = text.find("</head>");
    EXPECT_NE(text.find("<style>p{}</style>\n</head>"), std::string::npos) << text;
    // Searching from the end of the head proves that the block stands in the body.
    EXPECT_NE(text.find("<div>body</div>", headEnd), std::string::npos) << text;
}

TEST_F(HTMLPageTest, MapPlaceholdersFollowTheMappingInterface) {
    setting.mapKey = "KEY";
    setting.openLayers = "ol.js";
    HTMLPage::Request request;
    request.addMap = true;
    // Both placeholders stand in one block, so each check shows that one is filled in and that the
    // other is left as written: the key by default, the script under mapping interface 1.
    const std::string html = "<div>YOUR_API_KEY $OPENLAYERS$</div>";
    EXPECT_NE(page(html, request).find("<div>KEY $OPENLAYERS$</div>"), std::string::npos);
    setting.mappingAPI = 1;
    EXPECT_NE(page(html, request).find("<div>YOUR_API_KEY ol.js</div>"), std::string::npos);
}

TEST_F(HTMLPageTest, AFileCopiesLocalImagesAndLeavesWebOnes) {
    HTMLPage::Request request;
    // With url set, prepare writes the page to a file and returns its path instead of the text.
    request.url = true;
    const std::string html = "<div><img src='file://" + (root / "picture.png").string() +
                             "'><img src=\"https://example.org/a.png\"><img src=''></div>";
    const std::string file = page(html, request);
    ASSERT_EQ(fs::path(file).parent_path(), root / "work") << file;
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(fs::path(file).filename().string().rfind("web-", 0), 0u);
    const std::string text = readFile(file);
    const fs::path copy = root / "work" / ("i1-picture.png");
    EXPECT_TRUE(fs::exists(copy));
    // The block is written back in the checked form: attributes in double quotes.
    EXPECT_NE(text.find("<img src=\"file://" + copy.string() + "\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<img src=\"https://example.org/a.png\">"), std::string::npos);
}

// A note is anybody's text: an image address in it may name any file of the
// user's, and every showing copied it (600 MB a showing, /etc/hostname among
// them). Only the database's own multimedia files are copied, once.
TEST_F(HTMLPageTest, OnlyTheDatabasesOwnMediaAreCopiedAndOnlyOnce) {
    writeFile(root / "private.txt", "the user's own");
    // The link has the extension of a picture but no record names it, so neither it nor the file
    // it leads to may be copied.
    fs::create_symlink(root / "private.txt", root / "linked.png");
    HTMLPage::Request request;
    request.url = true;
    const std::string html = "<div><img src='file://" + (root / "private.txt").string() + "'><img src='file://" +
                             (root / "linked.png").string() + "'><img src='file://" + (root / "picture.png").string() +
                             "'></div>";
    // The page is shown twice with the same images, to see whether the second showing makes copies
    // again.
    const std::string first = readFile(page(html, request));
    const std::string second = readFile(page(html, request));
    std::vector<std::string> copies;
    // Pages and style sheets are expected in this folder, so they are left out and what remains
    // are the copied images.
    for (const auto& entry : fs::directory_iterator(root / "work"))
        if (entry.path().extension() != ".html" && entry.path().extension() != ".css")
            copies.push_back(entry.path().filename().string());
    EXPECT_EQ(copies, std::vector<std::string>{"i1-picture.png"}) << "the picture once, nothing else";
    for (const std::string& text : {first, second}) {
        EXPECT_NE(text.find("file://" + (root / "work/i1-picture.png").string()), std::string::npos) << text;
        EXPECT_NE(text.find("file://" + (root / "private.txt").string()), std::string::npos) << "left to the pane";
    }
}

TEST_F(HTMLPageTest, APageIsWrittenAgainAfterItsFolderIsMade) {
    // Without the folder the page cannot be written, which makes prepare call remakeWorkingFolder,
    // once, and then write again.
    fs::remove_all(root / "work");
    int remade = 0;
    setting.remakeWorkingFolder = [&] {
        ++remade;
        fs::create_directories(root / "work");
        return std::optional<std::string>((root / "work").string() + "/");
    };
    HTMLPage::Request request;
    request.url = true;
    const std::string file = page("<div>x</div>", request);
    EXPECT_EQ(remade, 1);
    EXPECT_TRUE(fs::exists(file)) << file;

    fs::remove_all(root / "work");
    // An empty result means that no folder could be made. Then prepare returns no page and must
    // give a reason in error.
    setting.remakeWorkingFolder = [] { return std::optional<std::string>(); };
    std::string error;
    EXPECT_FALSE(HTMLPage::prepare("<div>x</div>", request, &error, setting));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kl
