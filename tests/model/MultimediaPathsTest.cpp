// Multimedia files on disk: resolving stored paths against root folders and
// the document's folder, format words, export paths, copying that never
// overwrites, attaching files, root-folder changes and image metadata.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MediaTestSupport.h"
#include "RecordTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "model/ImageMetadata.h"
#include "model/OBJERecord.h"
#include "support/CaseName.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

// A scratch home "<tmp>/Users/me" with ~/Pictures/2010/a.jpg, a second root
// "<tmp>/Volumes/Media/" and a document in ~/Trees.
class MediaFiles : public ::testing::Test {
protected:
    // Comes first so that HOME points to the scratch folder before the other members are built,
    // and is restored after they are gone. The path of the second root below is also computed from
    // it.
    ScratchHome scratch;
    RecordEnvironment environment;
    MediaStore store;
    std::string media = scratch.outside("Volumes/Media/").string();

    void SetUp() override {
        ScratchHome::touch(scratch.home() / "Pictures/2010/a.jpg");
        ScratchHome::touch(scratch.outside("Volumes/Media/b.jpg"));
        ScratchHome::touch(scratch.home() / "Trees/beside.png");
        // Lies in no root, outside the home folder and not beside the document, so its path has to
        // stay absolute.
        ScratchHome::touch(scratch.outside("Elsewhere/c.pdf"));
        // One root begins with a tilde and one is absolute, so matching has to cope with both
        // forms.
        store.roots = {"~/Pictures/", media};
        // The document itself is not created. Its path is used for the folder it would lie in.
        store.file = scratch.home() / "Trees/family.gedpkg";
    }

    // A test with several objects has to pass different IDs, since each is stored under its own.
    std::shared_ptr<OBJERecord> object(const std::string& lines, const std::string& id = "@M1@") {
        return store.add<OBJERecord>(id, "OBJE", lines);
    }
    // Roots and document are read from the store at each call, so a test can change them and
    // resolve again.
    std::optional<OBJERecord::Resolved> resolve(const std::string& path) {
        return OBJERecord::multimediaFile(path, store.roots, store.file);
    }
};

// ---- resolution

struct ResolveCase {
    const char* label;
    std::string path;   // "~" and "$" (the scratch folder) are put in
    const char* stored;  // nullptr: found nowhere
    std::string root;   // "" for no root
};

// Lets a failing row print its label in place of the raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.label; }

// The table is built before any scratch folder exists, so its rows hold "$" and the real path is
// put in while the test runs. A tilde is left alone, because stored paths and roots may rightly
// begin with one.
std::string expand(const std::string& text, const ScratchHome& scratch) {
    std::string out;
    for (char c : text) out += c == '$' ? scratch.rootText() : std::string(1, c);
    return out;
}

class Resolution : public MediaFiles, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolution, FindsTheStoredFormAndRoot) {
    const auto& c = GetParam();
    const std::string path = expand(c.path, scratch);
    // A tilde in the input becomes the real home folder, so the resolver gets the full path that a
    // file dialog would give. The expected texts keep theirs, which shows that the resolver
    // shortens the home folder itself.
    auto found = resolve(!path.empty() && path.front() == '~' ? scratch.home().string() + path.substr(1) : path);
    if (!c.stored) {
        EXPECT_EQ(found, std::nullopt) << c.label;
        return;
    }
    ASSERT_TRUE(found) << c.label;
    EXPECT_EQ(found->stored, expand(c.stored, scratch)) << c.label;
    // A result without a root and the empty text in the table are treated as the same.
    EXPECT_EQ(found->root.value_or(""), expand(c.root, scratch)) << c.label;
}

// A path that leads nowhere is tried again by its bare file name, first in the roots and then
// beside the document. Old/Folder/b.jpg is thus found as b.jpg in Media. Roots are not searched in
// depth: plain a.jpg is found nowhere, as the file lies one folder down in 2010. A path ending in
// a separator has no file name left to try.
INSTANTIATE_TEST_SUITE_P(
    Table, Resolution,
    ::testing::Values(
        ResolveCase{"full path in the home root", "~/Pictures/2010/a.jpg", "2010/a.jpg", "~/Pictures/"},
        ResolveCase{"full path in an absolute root", "$/Volumes/Media/b.jpg", "b.jpg", "$/Volumes/Media/"},
        ResolveCase{"full path beside the document", "~/Trees/beside.png", "beside.png", "~/Trees/"},
        ResolveCase{"outside every root", "$/Elsewhere/c.pdf", "$/Elsewhere/c.pdf", ""},
        ResolveCase{"dotted full path", "~/Pictures/../Trees/../Pictures/2010/a.jpg",
                    "2010/a.jpg", "~/Pictures/"},
        ResolveCase{"stored relative path", "2010/a.jpg", "2010/a.jpg", "~/Pictures/"},
        ResolveCase{"stale folders, file in a root", "Old/Folder/b.jpg", "b.jpg", "$/Volumes/Media/"},
        ResolveCase{"missing absolute path, name in a root", "/Gone/Disk/b.jpg", "b.jpg", "$/Volumes/Media/"},
        ResolveCase{"missing absolute path, name beside", "/Gone/beside.png", "beside.png", "~/Trees/"},
        ResolveCase{"Windows path kept as written, name in a root", "C:\\Media\\b.jpg", "b.jpg", "$/Volumes/Media/"},
        ResolveCase{"colon path kept as written, name beside", "Disk:Trees:beside.png", "beside.png", "~/Trees/"},
        ResolveCase{"Windows folder path", "C:\\Media\\", nullptr, ""},
        ResolveCase{"found nowhere", "a.jpg", nullptr, ""},
        ResolveCase{"empty", "", nullptr, ""}), ::kl::test::CaseName());

TEST_F(MediaFiles, AbsolutePathsOutsideTheHomeStayAbsoluteWithoutADocument) {
    store.file.reset();
    auto found = resolve(scratch.outside("Elsewhere/c.pdf").string());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->root, std::nullopt);
    // With no root there is nothing to put in front, so the stored form is already the full path.
    EXPECT_EQ(found->fullPath(), scratch.outside("Elsewhere/c.pdf").string());
    EXPECT_EQ(resolve("beside.png"), std::nullopt) << "no document folder to look in";
}

TEST_F(MediaFiles, RootsMatchWholeFoldersOnly) {
    // PicturesOld begins with the same letters as the root Pictures, so a comparison of plain text
    // would wrongly take it in.
    ScratchHome::touch(scratch.home() / "PicturesOld/d.jpg");
    auto found = resolve((scratch.home() / "PicturesOld/d.jpg").string());
    ASSERT_TRUE(found);
    // The file is in no root but under the home folder, so it is stored with a tilde and not as an
    // absolute path.
    EXPECT_EQ(found->stored, "~/PicturesOld/d.jpg");
    // Paths are compared part by part, and the closing slash of the root counts as its last part.
    // What remains after the root is the relative path.
    EXPECT_EQ(OBJERecord::mmFile({"~", "Pictures", "a.jpg"}, {"~", "Pictures", "/"}), "a.jpg");
    EXPECT_EQ(OBJERecord::mmFile({"~"}, {"~", "Pictures", "/"}), std::nullopt);
    // The root folder itself is not a file inside the root, so nothing remains to be stored.
    EXPECT_EQ(OBJERecord::mmFile({"~", "Pictures"}, {"~", "Pictures", "/"}), std::nullopt);
}

TEST_F(MediaFiles, DefaultLibraryAndRealRoots) {
    EXPECT_EQ(OBJERecord::defaultMMLibrary(store.file), "~/Trees");
    // The closing slash must not count as a level of its own, or the library would be the document
    // package and not the folder around it.
    EXPECT_EQ(OBJERecord::defaultMMLibrary(fs::path(scratch.home() / "Trees/family.gedpkg/")), "~/Trees");
    EXPECT_EQ(OBJERecord::defaultMMLibrary(std::nullopt), std::nullopt);
    EXPECT_TRUE(OBJERecord::inRealMMLibrary("~/Pictures/", store.roots, store.file));
    // The document's folder counts as a library although it is not listed among the roots.
    EXPECT_TRUE(OBJERecord::inRealMMLibrary("~/Trees/", store.roots, store.file));
    // Without its closing slash the same folder is not recognised, so callers have to pass the
    // form that the roots use.
    EXPECT_FALSE(OBJERecord::inRealMMLibrary("~/Trees", store.roots, store.file));
}

TEST_F(MediaFiles, StandardizedPaths) {
    const std::string home = scratch.home().string();
    // The single dot goes away and "b/.." cancels out, leaving a/c.jpg below the home folder.
    EXPECT_EQ(OBJERecord::standardizedPath("~/a/./b/../c.jpg"), home + "/a/c.jpg");
    EXPECT_EQ(OBJERecord::standardizedPath("/x/y/"), "/x/y");
    // A relative path stays relative and is not completed with the current folder.
    EXPECT_EQ(OBJERecord::standardizedPath("rel/../p.jpg"), "p.jpg");
}

// ---- format words and export paths

struct FormatCase {
    const char* path;
    const char* format;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.path; }

class FormatWords : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatWords, FromTheExtension) {
    // No folder is given and these files do not exist, so the answer rests on the name alone.
    EXPECT_EQ(OBJERecord::getMmFileFormat(GetParam().path, std::nullopt), GetParam().format);
}

// Up to twelve characters count as an extension: the row ending in l has twelve and passes, the
// one ending in m has thirteen and gives "?". Upper and lower case stay as written, a space spoils
// the word, and letters outside ASCII are allowed.
INSTANTIATE_TEST_SUITE_P(Table, FormatWords,
                         ::testing::Values(FormatCase{"a/photo.jpeg", "jpeg"}, FormatCase{"SCAN.TIF", "TIF"},
                                           FormatCase{"x.abcdefghijkl", "abcdefghijkl"},
                                           FormatCase{"x.abcdefghijklm", "?"}, FormatCase{"x.jp g", "?"},
                                           FormatCase{"noextension", "?"}, FormatCase{"x.", "?"},
                                           FormatCase{"x.\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}), ::kl::test::CaseName());

TEST(ExportPaths, RelativeBelowTheExportedFileElseUnchanged) {
    EXPECT_EQ(OBJERecord::exportMultimediaFile("/Users/me/Export/images/a.jpg", "/Users/me/Export/tree.ged"),
              "images/a.jpg");
    EXPECT_EQ(OBJERecord::exportMultimediaFile("/Users/me/Other/a.jpg", "/Users/me/Export/tree.ged"),
              "/Users/me/Other/a.jpg");
    // The folder itself has no part below it, and an empty relative path would name nothing, so
    // the path is returned unchanged.
    EXPECT_EQ(OBJERecord::exportMultimediaFile("/Users/me/Export", "/Users/me/Export/tree.ged"), "/Users/me/Export");
}

// ---- the object's file

TEST_F(MediaFiles, FullPathsAndReadFullPath) {
    auto photo = object("1 FILE 2010/a.jpg\n2 FORM jpg\n");
    EXPECT_EQ(photo->readFullPath(), (scratch.home() / "Pictures/2010/a.jpg").string());
    auto site = object("1 FILE http://x.org/\n2 FORM url\n", "@M2@");
    bool url = false;
    // A web address has no path, and neither has a lost file. The flag tells the two apart.
    EXPECT_EQ(site->mmFileFullPathOrURL(&url), std::nullopt);
    EXPECT_TRUE(url);
    // Here the address itself is handed out, unlike in the call above.
    EXPECT_EQ(site->readFullPath(), "http://x.org/");
    EXPECT_EQ(object("1 FILE\n", "@M3@")->readFullPath(), "");
    // An object without a file name and one whose file is lost both read as empty text.
    EXPECT_EQ(object("1 FILE lost.jpg\n", "@M4@")->readFullPath(), "");
}

TEST_F(MediaFiles, CopyingNeverOverwrites) {
    auto photo = object("1 FILE 2010/a.jpg\n");
    const fs::path target = scratch.outside("Out/a.jpg");
    ScratchHome::touch(target, "keep me");
    // The flag chooses the form of the error: false gives a sentence for people, true a short key.
    // The sentence shows just the last part of each path, which is why both names read a.jpg.
    const auto error = photo->cpMmFileToPath(target.string(), false);
    EXPECT_EQ(error, "File Manager error copying file 'a.jpg' to file 'a.jpg'");
    EXPECT_EQ(ScratchHome::read(target), "keep me");
    EXPECT_EQ(photo->cpMmFileToPath(target.string(), true), "copyFailed");

    const fs::path free = scratch.outside("Out/copy.jpg");
    // No value means success.
    EXPECT_EQ(photo->cpMmFileToPath(free.string(), true), std::nullopt);
    EXPECT_EQ(ScratchHome::read(free), "data");
    // The copy made two steps earlier now occupies the target, so the script's way of copying is
    // refused too, and with the sentence form.
    EXPECT_EQ(photo->scriptCopyFileToPath(Dictionary{{"destPath", Value(free.string())}}),
              "File Manager error copying file 'a.jpg' to file 'copy.jpg'");
}

TEST_F(MediaFiles, CopyingWithoutAFile) {
    auto site = object("1 FILE http://x.org/\n2 FORM url\n");
    // This file has a name but lies in no root, which is a different refusal from that for a web
    // address.
    auto lost = object("1 FILE lost.jpg\n", "@M2@");
    const std::string target = scratch.outside("Out/x").string();
    EXPECT_EQ(site->cpMmFileToPath(target, true), "cannotCopy");
    EXPECT_EQ(site->cpMmFileToPath(target, false), "Cannot copy a URL to a file");
    EXPECT_EQ(lost->cpMmFileToPath(target, false), "The file for this multimedia object could not be found");
    // None of the failed attempts may leave an empty file behind.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(MediaFiles, CopyingIntoAFolderMakesANewNameForATakenOne) {
    auto photo = object("1 FILE 2010/a.jpg\n");
    const fs::path folder = scratch.outside("Library");
    // The plain name and the first numbered one are both taken, so the search for a free name has
    // to go on to "a 2.jpg". The number goes before the extension, which keeps the format readable
    // from the name.
    ScratchHome::touch(folder / "a.jpg", "older");
    ScratchHome::touch(folder / "a 1.jpg", "older too");
    std::string error;
    auto copied = photo->copyMmFileIntoFolder(folder.string(), &error);
    ASSERT_TRUE(copied) << error;
    EXPECT_EQ(*copied, (folder / "a 2.jpg").string());
    EXPECT_EQ(ScratchHome::read(folder / "a.jpg"), "older");
    EXPECT_EQ(ScratchHome::read(folder / "a 1.jpg"), "older too");
    EXPECT_EQ(ScratchHome::read(*copied), "data");
    // A name that nobody uses comes back as it is, without a number.
    EXPECT_EQ(OBJERecord::uniqueFileName((folder / "none").string()), (folder / "none").string());
}

TEST_F(MediaFiles, AttachingOnlyAPathKeepsTitleFormatAndMediaType) {
    auto photo = object("1 _DATE 1900\n1 FILE old.jpg\n2 FORM jpg\n3 MEDI photo\n2 TITL Beach\n");
    store.thumbs["@M1@"] = "jpeg";
    const std::string before = photo->gedcomString();
    // Attaching changes several lines. The group joins them, so that the single undo below brings
    // back the whole record.
    store.undo.beginUndoGrouping();
    // Neither the missing values nor the empty text may wipe what the record holds.
    photo->attachMultimedia("2010/a.jpg", std::nullopt, std::nullopt, std::string());
    store.undo.endUndoGrouping();
    // The lines under FILE are written anew with the title ahead of the format. Without the undo
    // further down, the old order would be lost.
    EXPECT_EQ(photo->gedcomString().substr(0, photo->gedcomString().find("1 _DATE")),
              "0 @M1@ OBJE\n1 FILE 2010/a.jpg\n2 TITL Beach\n2 FORM jpg\n3 MEDI photo\n");
    EXPECT_TRUE(store.thumbs.empty()) << "the old thumbnail shows another file";
    store.undo.undo();
    EXPECT_EQ(photo->gedcomString(), before);
}

TEST_F(MediaFiles, AFileWithoutAnExtensionTellsAPicturesFormatByItsFirstBytes) {
    const fs::path folder = scratch.outside("Scans");
    // The length is given because the text contains zero bytes and would otherwise end at the
    // first one.
    ScratchHome::touch(folder / "portrait", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    ScratchHome::touch(folder / "letter", "plain words");
    // A bare name needs the folder to be opened, and the folder has to end in a slash. The next
    // line gives the same file as a full path and no folder.
    EXPECT_EQ(OBJERecord::getMmFileFormat("portrait", folder.string() + "/"), "png");
    EXPECT_EQ(OBJERecord::getMmFileFormat((folder / "portrait").string(), std::nullopt), "png");
    EXPECT_EQ(OBJERecord::getMmFileFormat((folder / "letter").string(), std::nullopt), "?");
    // An extension settles the format by itself, so it does not matter that this file does not
    // exist.
    EXPECT_EQ(OBJERecord::getMmFileFormat("scan.TIFF", std::nullopt), "TIFF");
}

TEST_F(MediaFiles, AttachingToARecordWithoutFile) {
    auto bare = object("1 _DATE 1900\n");
    // Unlike missing values, empty texts are given values, yet an empty format is no use and the
    // extension supplies one.
    bare->attachMultimedia("x.pdf", std::string(""), std::string(""), std::string("(unknown)"));
    // The new FILE line goes in front of the _DATE line that was there before.
    auto file = bare->structures().front();
    EXPECT_EQ(file->gedcomString(), "1 FILE x.pdf\n2 TITL\n2 FORM pdf\n") << "the name tells the format";
}

// ---- root folders

TEST_F(MediaFiles, RemovingARootWritesOutItsFilesOnly) {
    auto inPictures = object("1 FILE 2010/a.jpg\n");
    auto inMedia = object("1 FILE b.jpg\n", "@M2@");
    auto site = object("1 FILE http://x.org/\n2 FORM url\n", "@M3@");
    // The root is still listed at this moment, so the relative path can be resolved once more and
    // written out with a tilde.
    store.postRootWillBeRemoved("~/Pictures/");
    EXPECT_EQ(inPictures->mmFileName(), "~/Pictures/2010/a.jpg");
    EXPECT_EQ(inMedia->mmFileName(), "b.jpg");
    EXPECT_EQ(site->mmFileName(), "http://x.org/");
    // The roots change first and the news follows, since the records read the new list when they
    // hear of it.
    store.roots = {media};
    store.postRootsChanged();
    // The path written out before lies in none of the remaining roots, so it is not shortened
    // again.
    EXPECT_EQ(inPictures->mmFileName(), "~/Pictures/2010/a.jpg");
    EXPECT_EQ(inPictures->readFullPath(), (scratch.home() / "Pictures/2010/a.jpg").string());
}

TEST_F(MediaFiles, ANewRootTakesInFilesThatLieInIt) {
    auto loose = object("1 FILE ~/Pictures/2010/a.jpg\n");
    // The new root lies deeper than the usual one, so all of ~/Pictures/2010/ is cut off and a.jpg
    // remains.
    store.roots = {"~/Pictures/2010/"};
    store.postRootsChanged();
    EXPECT_EQ(loose->mmFileName(), "a.jpg");
    // Both stores post under the same name, so the sender is what keeps their records apart.
    MediaStore other;
    other.roots = {};
    other.postRootsChanged();
    EXPECT_EQ(loose->mmFileName(), "a.jpg") << "another store's roots are not ours";
}

TEST_F(MediaFiles, PortraitsNameWhatStandsForTheObject) {
    writeTinyJpeg(scratch.home() / "Pictures/tiny.jpg");
    auto image = object("1 FILE tiny.jpg\n2 FORM jpg\n");
    // The file is called a.jpg while its format says pdf, and the icon follows the format.
    auto pdf = object("1 FILE 2010/a.jpg\n2 FORM pdf\n", "@M2@");
    auto site = object("1 FILE http://x.org/\n2 FORM url\n", "@M3@");
    auto lost = object("1 FILE lost.jpg\n", "@M4@");
    std::string full;
    EXPECT_EQ(image->portraitImage(&full).imagePath, (scratch.home() / "Pictures/tiny.jpg").string());
    EXPECT_EQ(full, (scratch.home() / "Pictures/tiny.jpg").string());
    EXPECT_EQ(pdf->portraitImage(&full).iconName, "pdf");
    // The full path is an optional extra, so callers that do not need it pass null.
    EXPECT_EQ(site->portraitImage(nullptr).iconName, "URLIcon");
    EXPECT_EQ(lost->portraitImage(nullptr).iconName, "FileNotFoundIcon");
    // A stored thumbnail is found by the object's ID and is handed out even though the image file
    // can be read.
    store.thumbs["@M1@"] = "thumb";
    EXPECT_EQ(image->portraitImage(nullptr).thumbnail, "thumb");
    EXPECT_EQ(image->reportDescription(0x400).toString(),
              "The image file for this object is at " + (scratch.home() / "Pictures/tiny.jpg").string() + ".");
    EXPECT_EQ(pdf->reportDescription(0x400 | 0x4000).toString(), "This object is a non-image document.");
}

// A pipe named like a document would block the window that asks whether it
// can be read until something writes to it; a folder is no document either.
// The pipe is held open here so that a reader that tried would not wait but
// wrongly find it readable.
TEST_F(MediaFiles, OnlyRegularFilesAreReadable) {
    const fs::path pipe = scratch.home() / "Pictures/pipe.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading and writing, the pipe has both ends in this process, so the call does not
    // wait for a partner.
    const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    fs::create_directories(scratch.home() / "Pictures/folder.pdf");
    auto piped = object("1 FILE pipe.pdf\n2 FORM pdf\n");
    auto folder = object("1 FILE folder.pdf\n2 FORM pdf\n", "@M2@");
    auto plain = object("1 FILE 2010/a.jpg\n2 FORM pdf\n", "@M3@");
    // All three files exist and have the same format word, so the kind of file is the one thing
    // that can make the answers differ.
    EXPECT_FALSE(piped->portraitImage(nullptr).canRead);
    EXPECT_FALSE(folder->portraitImage(nullptr).canRead);
    // The content is no real PDF. What counts here is that a regular file can be opened, not that
    // it can be shown.
    EXPECT_TRUE(plain->portraitImage(nullptr).canRead);
    ::close(held);
}

TEST_F(MediaFiles, ReportListShowsRelativeAndFullPaths) {
    auto photo = object("1 FILE 2010/a.jpg\n2 FORM jpg\n2 TITL A\n");
    // The full path is worked out from the relative one through the roots. Both are listed, so a
    // reader can see which root supplied the file.
    const Value lines = photo->reportDescription(0x10000);
    ASSERT_TRUE(lines.array());
    std::vector<std::string> texts;
    for (const auto& line : *lines.array()) texts.push_back(line.toString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Multimedia Object: A", "Relative Path: 2010/a.jpg",
                                                "Full Path: " + (scratch.home() / "Pictures/2010/a.jpg").string(),
                                                "Format: jpg"}));
}

// ---- image metadata

TEST_F(MediaFiles, KeywordsAndPositionFromATaggedJpeg) {
    const fs::path photo = scratch.home() / "Pictures/tagged.jpg";
    writeTinyJpeg(photo);
    // The parts are degrees, minutes and seconds: 45 + 30/60 = 45.5 and 122 + 40/60 + 30/3600 =
    // 122.675. South and west make them negative.
    tagJpeg(photo, {{"Beach", "Family"}, "45/1 30/1 0/1", "S", "122/1 40/1 30/1", "W"});
    auto properties = OBJERecord::getFileProperties(photo.string());
    ASSERT_TRUE(properties);
    ASSERT_TRUE(properties->get("iptcKeywords"));
    EXPECT_TRUE(*properties->get("iptcKeywords") == Value(Array{Value("Beach"), Value("Family")}));
    // Latitude comes first, and both numbers have five decimals.
    EXPECT_EQ(properties->get("GPSinPhoto")->toString(), "-45.50000,-122.67500");
}

TEST_F(MediaFiles, NorthEastPositionsStayPositiveAndLowerCaseReferencesCount) {
    const fs::path photo = scratch.home() / "Pictures/ne.jpg";
    writeTinyJpeg(photo);
    // 10 + 15/60 = 10.25 stays positive for N, while the small w still makes the longitude -2.
    tagJpeg(photo, {{}, "10/1 15/1 0/1", "N", "2/1 0/1 0/1", "w"});
    auto properties = OBJERecord::getFileProperties(photo.string());
    ASSERT_TRUE(properties);
    // Without keywords the entry is missing altogether; it is not an empty array.
    EXPECT_EQ(properties->get("iptcKeywords"), nullptr);
    EXPECT_EQ(properties->get("GPSinPhoto")->toString(), "10.25000,-2.00000");
}

TEST_F(MediaFiles, FilesWithoutMetadataOrDamagedAnswerNone) {
    const fs::path plain = scratch.home() / "Pictures/plain.jpg";
    writeTinyJpeg(plain);
    // An image that can be read but has nothing to tell gives no dictionary at all, so callers
    // need not test for an empty one.
    EXPECT_EQ(OBJERecord::getFileProperties(plain.string()), std::nullopt);
    EXPECT_TRUE(ImageMetadata::isImageFile(plain.string()));

    // Begins like a JPEG and breaks off after five bytes, so reading fails part of the way
    // through. The answer has to be none and not an exception.
    const std::string damaged = ScratchHome::touch(scratch.home() / "bad.jpg", std::string("\xFF\xD8\xFF\xE1\x7F", 5));
    EXPECT_EQ(OBJERecord::getFileProperties(damaged), std::nullopt);
    // A folder and a missing path are answered in the same way as a damaged file.
    EXPECT_EQ(OBJERecord::getFileProperties((scratch.home() / "Pictures").string()), std::nullopt);
    EXPECT_EQ(OBJERecord::getFileProperties("/no/such/file.jpg"), std::nullopt);
    // The name ends in .png but the content is the word "data", so the content decides and not the
    // extension.
    EXPECT_FALSE(ImageMetadata::isImageFile((scratch.home() / "Trees/beside.png").string()));
}

TEST_F(MediaFiles, DroppedFilesAndLinksBecomeImageInfo) {
    const fs::path photo = scratch.home() / "Pictures/drop me.jpg";
    writeTinyJpeg(photo);
    tagJpeg(photo, {{"Drop"}, std::nullopt, "N", std::nullopt, "E"});
    // Without a caption the key is left out, while keywords are read from the file at once.
    Dictionary file = OBJERecord::droppedImageInfo(photo.string(), std::nullopt);
    EXPECT_EQ(file.get("ImagePath")->toString(), photo.string());
    EXPECT_EQ(file.get("Caption"), nullptr);
    EXPECT_TRUE(file.get("iptcKeywords"));
    // The %20 has to be turned back into a space, or the path would name no file. After that the
    // link is treated like a plain path, without the mark for web addresses.
    Dictionary fileURL = OBJERecord::droppedImageInfo("file://" + scratch.home().string() + "/Pictures/drop%20me.jpg",
                                                      std::string("Mine"));
    EXPECT_EQ(fileURL.get("ImagePath")->toString(), photo.string());
    EXPECT_EQ(fileURL.get("Caption")->toString(), "Mine");
    EXPECT_EQ(fileURL.get("isWebURL"), nullptr);
    Dictionary web = OBJERecord::droppedImageInfo("https://x.org/p.jpg", std::string("Web"));
    EXPECT_EQ(web.get("isWebURL")->toBool(), true);
}

TEST_F(MediaFiles, DroppedImagePropertiesFillTheObject) {
    auto photo = object("1 FILE 2010/a.jpg\n2 FORM jpg\n");
    // 12 March 2010, midday, in seconds from 1 January 2001.
    const std::int64_t seconds = 290088000;
    Dictionary info{{"DateAsTimerInterval", Value(static_cast<long long>(seconds))},
                    {"Comment", Value("At the beach")},
                    {"GPSinPhoto", Value("1.00000,2.00000")}};
    // True means that the record was changed.
    EXPECT_TRUE(photo->addImageProperties(info));
    EXPECT_EQ(photo->mmObjectDate(), "12 MAR 2010");
    ASSERT_EQ(photo->notesIDs().size(), 1u);
    auto place = photo->firstChildWithTag("_LOC");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->findContentsWithTag("_GPS", 2), "1.00000,2.00000");

    // The second position replaces the first inside the same _LOC line, so the pointer taken
    // earlier shows the new value and no second place appears.
    EXPECT_TRUE(photo->addImageProperties(Dictionary{{"GPSinPhoto", Value("3.00000,4.00000")}}));
    EXPECT_EQ(photo->findChildren("_LOC", false).size(), 1u);
    EXPECT_EQ(place->findContentsWithTag("_GPS", 2), "3.00000,4.00000");

    // The store finds the note by its text and returns the one already linked, and the date equals
    // the one held, so there is nothing to write.
    EXPECT_FALSE(photo->addImageProperties(Dictionary{{"DateAsTimerInterval", Value(static_cast<long long>(seconds))},
                                                      {"Comment", Value("At the beach")}}))
        << "the same date and an already linked note change nothing";
    EXPECT_EQ(photo->notesIDs().size(), 1u);
}

}  // namespace
}  // namespace kl::test
