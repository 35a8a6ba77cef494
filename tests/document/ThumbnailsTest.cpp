// Package thumbnails: their size, when they are made, remade or dropped,
// the generation over a document's multimedia records (its skips, failures
// and cancel), the package's "thumbs" folder and the export that carries
// them. Images are read through a stand-in imaging whose "files" are text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sstream>

#include "DocumentTestSupport.h"
#include "document/ExportOptions.h"
#include "document/GedpkgThumbnails.h"
#include "foundation/Exception.h"
#include "foundation/UserDefaults.h"
#include "model/OBJERecord.h"

namespace kl::test {
namespace {

// "IMG w h" is a picture of w x h pixels; "CUT w h" one whose size reads but
// whose pixels do not (a cut-off file); anything else holds no image. A
// thumbnail is written as "JPG w h q".
class TextImaging : public ThumbnailImaging {
public:
    std::optional<PixelSize> imageSize(const fs::path& file) const override { return parse(readFile(file)); }
    std::optional<PixelSize> imageSizeOfData(const std::string& bytes) const override { return parse(bytes); }
    // The order of steps matters to the tests: the hook runs first, then the stop is asked for,
    // then the file is judged. A hook that cancels therefore stops the very read it was called
    // from. Only a read that gets to the end adds to made, so that counter equals the number of
    // thumbnails produced.
    std::optional<std::string> jpegOfImage(const fs::path& file, PixelSize size, double compression,
                                           std::string* error, const std::function<bool()>& stopped) const override {
        if (onMake) onMake();
        // As a reader asks while it reads the file.
        if (stopped && stopped()) {
            ++stoppedReads;
            return std::nullopt;
        }
        if (readFile(file).starts_with("CUT")) {
            if (error) *error = "the file is cut off";
            return std::nullopt;
        }
        ++made;
        std::ostringstream out;
        out << "JPG " << size.width << ' ' << size.height << ' ' << compression;
        return out.str();
    }
    // JPG is accepted beside IMG and CUT so that a finished thumbnail can be measured too.
    // Whatever follows the two numbers is ignored, be it the compression of a thumbnail or padding
    // after a picture. Fewer than two numbers gives nullopt.
    static std::optional<PixelSize> parse(const std::string& text) {
        std::istringstream in(text);
        std::string kind;
        PixelSize size;
        if (!(in >> kind >> size.width >> size.height) || (kind != "IMG" && kind != "CUT" && kind != "JPG"))
            return std::nullopt;
        return size;
    }
    // The counters are mutable because jpegOfImage is const, and atomic because several workers
    // may call it at once.
    mutable std::atomic<int> made{0};
    mutable std::atomic<int> stoppedReads{0};
    // Called on whichever thread makes the thumbnail and without a lock, so a hook with state of
    // its own needs the worker limit set to one.
    std::function<void()> onMake;
};

class Thumbnails : public ::testing::Test {
protected:
    // The defaults move to a folder inside the scratch folder before the document is made, so no
    // stored thumbnail size of the user's reaches the tests; they count on 192 when none is set.
    // Imaging and defaults are shared by the whole process, which is why TearDown puts both back.
    void SetUp() override {
        UserDefaults::configureStandard("Kinlore II Thumbnails Test", scratch / "config");
        GedpkgThumbnails::setImaging(imaging);
        document = fixture.make();
        document->setMultimediaRoot({(scratch / "media").string() + "/"});
    }
    void TearDown() override {
        GedpkgThumbnails::setImaging(nullptr);
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
    }
    // Multimedia records @M1@... linked to the names, in order.
    void load(const std::vector<std::string>& names) {
        std::string text = "0 HEAD\n";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += "0 @M" + std::to_string(i + 1) + "@ OBJE\n1 FILE " + names[i] + "\n";
        // Reading the records must not leave an undo step, and the cleared change count makes the
        // document start as unedited. Tests that ask isDocumentEdited rely on this.
        document->undo().disableUndoRegistration();
        document->gedcomModel().setInputGed(text + "0 TRLR\n");
        document->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        document->undo().enableUndoRegistration();
        document->updateChangeCount(GEDCOMDocument::Change::Cleared);
    }
    void picture(const std::string& name, const std::string& content) { writeFile(scratch / "media" / name, content); }
    GedpkgThumbnails& thumbs() { return document->imageThumbs(); }
    // nullopt means either that no thumbnail is held for the ID or that its bytes are not a
    // picture.
    std::optional<PixelSize> thumbSize(const std::string& id) {
        auto bytes = thumbs().getThumbnail(id);
        return bytes ? TextImaging::parse(*bytes) : std::nullopt;
    }

    // Members are destroyed in reverse order, so the document goes before the fixture that made
    // it, and the scratch folder goes last, after everything that may still use files in it.
    ScratchFolder scratch;
    std::shared_ptr<TextImaging> imaging = std::make_shared<TextImaging>();
    DocumentFixture fixture;
    std::unique_ptr<GEDCOMDocument> document;
};

// An empty thumbnail is the expected answer for a picture without width or height.
struct SizeCase {
    PixelSize image;
    int size;
    std::optional<PixelSize> thumbnail;
};

class ThumbnailSize : public ::testing::TestWithParam<SizeCase> {};

// The longer side becomes the size and the other side is scaled with it, dropping the fraction:
// 7000 x 4999 at 192 gives 4999 * 192 / 7000 = 137.1, so 137, and 193 x 2 gives 1.98, so 1. A
// picture whose longer side is already within the size keeps its own measures.
TEST_P(ThumbnailSize, LongerSideComesDownToTheSizeAndNothingIsEnlarged) {
    EXPECT_EQ(GedpkgThumbnails::thumbnailPixelSize(GetParam().image, GetParam().size), GetParam().thumbnail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailSize,
    ::testing::Values(SizeCase{{1000, 10}, 192, PixelSize{192, 1}}, SizeCase{{10, 1000}, 192, PixelSize{1, 192}},
                      SizeCase{{3000, 2000}, 192, PixelSize{192, 128}}, SizeCase{{7000, 4999}, 192, PixelSize{192, 137}},
                      SizeCase{{100, 80}, 192, PixelSize{100, 80}}, SizeCase{{192, 192}, 192, PixelSize{192, 192}},
                      SizeCase{{193, 2}, 192, PixelSize{192, 1}}, SizeCase{{0, 10}, 192, std::nullopt},
                      SizeCase{{10, 0}, 192, std::nullopt}));

// The longer side is compared with the size, whichever side it is: 192 against 193 or 191 is one
// off and passes, 192 against 200 is eight off and does not. Only the thumbnail is looked at, not
// the picture behind it, so a small picture kept at 100 x 80 does not count as current at 192.
TEST(ThumbnailCurrency, WithinOnePixelOfTheSizeIsCurrent) {
    EXPECT_TRUE(GedpkgThumbnails::isCurrent({192, 128}, 193)) << "192 -> 193 keeps them";
    EXPECT_TRUE(GedpkgThumbnails::isCurrent({128, 192}, 191));
    EXPECT_FALSE(GedpkgThumbnails::isCurrent({192, 128}, 200)) << "192 -> 200 remakes them";
    EXPECT_FALSE(GedpkgThumbnails::isCurrent({100, 80}, 192));
}

TEST_F(Thumbnails, MakingOneCachesItAndIsNoChangeOfTheDocument) {
    picture("wide.jpg", "IMG 1000 10");
    load({"wide.jpg"});
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the package keeps thumbnails" : "the package keeps none");
        document->setSaveThumbnailsInFile(kept);
        // Cleared after the setting is changed, so that an edited document at the end could only
        // come from making the thumbnail. The cache is emptied too, or the second round would find
        // the thumbnail of the first.
        document->updateChangeCount(GEDCOMDocument::Change::Cleared);
        thumbs().clear();
        bool got = false;
        auto made = thumbs().makeThumbnail(scratch / "media/wide.jpg", "@M1@", got);
        EXPECT_TRUE(got);
        ASSERT_TRUE(made);
        EXPECT_EQ(TextImaging::parse(*made), (PixelSize{192, 1}));
        EXPECT_EQ(thumbs().getThumbnail("@M1@"), made);
        EXPECT_FALSE(document->isDocumentEdited()) << "a thumbnail made to show a picture is no edit";
    }
}

TEST_F(Thumbnails, SizeZeroMakesNoneAndLeavesTheFullImageToTheCaller) {
    picture("a.jpg", "IMG 1000 800");
    load({"a.jpg"});
    thumbs().setThumbnailSize(0);
    EXPECT_EQ(UserDefaults::standard().integerForKey(GedpkgThumbnails::kSizeKey), 0);
    // Starts as true so that the later check proves makeThumbnail itself sets it to false.
    bool got = true;
    EXPECT_EQ(thumbs().makeThumbnail(scratch / "media/a.jpg", "@M1@", got), std::nullopt);
    EXPECT_FALSE(got);
    thumbs().generateAllThumbnails();
    EXPECT_EQ(thumbs().count(), 0u);
    EXPECT_EQ(imaging->made.load(), 0);
}

// The pictures fail at different points: cut.jpg has a readable size and fails only when its
// pixels are read, empty.jpg and text.jpg have no size at all, and flat.jpg has a width of zero,
// for which no thumbnail size exists. None of them may leave an entry in the cache.
TEST_F(Thumbnails, UnreadablePicturesMakeNoThumbnailAndNothingHalfMade) {
    picture("cut.jpg", "CUT 3000 2000");
    picture("empty.jpg", "");
    picture("text.jpg", "just some words");
    picture("flat.jpg", "IMG 0 20");
    load({"cut.jpg", "empty.jpg", "text.jpg", "flat.jpg"});
    bool got = true;
    for (const char* name : {"cut.jpg", "empty.jpg", "text.jpg", "flat.jpg"}) {
        EXPECT_EQ(thumbs().makeThumbnail(scratch / "media" / name, "@M1@", got), std::nullopt) << name;
        EXPECT_FALSE(got) << name;
    }
    EXPECT_EQ(thumbs().count(), 0u);
}

TEST_F(Thumbnails, GenerationMakesWhatIsMissingSkipsWhatCannotBeReadAndCountsEveryRecord) {
    picture("a.jpg", "IMG 3000 2000");
    picture("b.png", "IMG 50 40");
    picture("cut.jpg", "CUT 3000 2000");
    picture("empty.jpg", "");
    // Six records, two of which can give a thumbnail: the rest are a web link, a cut-off file, an
    // empty one and one never written. The done count must still reach six, or progress would stop
    // short of the total.
    load({"a.jpg", "b.png", "http://example.com/c.jpg", "cut.jpg", "empty.jpg", "gone.jpg"});
    document->setSaveThumbnailsInFile(true);
    thumbs().generateAllThumbnails();
    EXPECT_EQ(thumbs().thumbnailsDone(), 6) << "web links and failures still count as done";
    EXPECT_EQ(thumbs().thumbnailsToDo(), 6);
    EXPECT_FALSE(thumbs().stillRunning());
    EXPECT_EQ(thumbSize("@M1@"), (PixelSize{192, 128}));
    EXPECT_EQ(thumbSize("@M2@"), (PixelSize{50, 40})) << "a small picture is kept at its own size";
    EXPECT_EQ(thumbs().count(), 2u) << "no thumbnail of a web link, a cut-off, empty or missing file";
    EXPECT_TRUE(document->isDocumentEdited());
}

// A pipe named like a picture would hold a worker, and the panel waiting
// for it, until something wrote to it.
TEST_F(Thumbnails, GenerationPassesOverAPipe) {
    picture("a.jpg", "IMG 300 200");
    fs::create_directories(scratch / "media");
    ASSERT_EQ(::mkfifo((scratch / "media/pipe.jpg").c_str(), 0600), 0);
    load({"pipe.jpg", "a.jpg"});
    thumbs().generateAllThumbnails();
    EXPECT_EQ(thumbs().thumbnailsDone(), 2);
    EXPECT_EQ(thumbs().count(), 1u);
    bool got = true;
    EXPECT_EQ(thumbs().makeThumbnail(scratch / "media/pipe.jpg", "@M1@", got), std::nullopt);
    EXPECT_FALSE(got);
}

// The made counter tells a kept thumbnail from one made again with the same result. At 193 the old
// 192 x 128 is within one pixel and stays; at 200 it is remade as 200 x 133, since 2000 * 200 /
// 3000 is 133.3.
TEST_F(Thumbnails, ASmallChangeOfSizeKeepsThemALargerOneRemakesThem) {
    picture("a.jpg", "IMG 3000 2000");
    load({"a.jpg"});
    thumbs().generateAllThumbnails();
    ASSERT_EQ(imaging->made.load(), 1);
    thumbs().generateAllThumbnails();
    EXPECT_EQ(imaging->made.load(), 1) << "a current thumbnail is not made again";
    thumbs().setThumbnailSize(193);
    thumbs().generateAllThumbnails();
    EXPECT_EQ(imaging->made.load(), 1);
    EXPECT_EQ(thumbSize("@M1@"), (PixelSize{192, 128}));
    thumbs().setThumbnailSize(200);
    thumbs().generateAllThumbnails();
    EXPECT_EQ(imaging->made.load(), 2);
    EXPECT_EQ(thumbSize("@M1@"), (PixelSize{200, 133}));
}

TEST_F(Thumbnails, CancellingStopsTheRunAndKeepsWhatWasMade) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
        picture(names.back(), "IMG 400 300");
    }
    load(names);
    // One worker, so the pictures are read in turn: the user presses Cancel
    // while the third is being read, which stops it there.
    GedpkgThumbnails::setWorkerLimit(1);
    int reads = 0;
    // The first two reads finish. The third cancels from inside the hook, and the stop check that
    // follows sees it at once, which gives three done, one stopped read and two thumbnails.
    imaging->onMake = [this, &reads] {
        if (++reads == 3) thumbs().cancelAction();
    };
    thumbs().generateAllThumbnails();
    // The limit belongs to the class and not to this document, so left in place it would hold for
    // the tests that run after this one.
    GedpkgThumbnails::setWorkerLimit(0);
    EXPECT_FALSE(thumbs().stillRunning());
    EXPECT_EQ(thumbs().thumbnailsDone(), 3);
    EXPECT_EQ(imaging->stoppedReads.load(), 1) << "the picture being read stops with Cancel";
    EXPECT_EQ(thumbs().count(), 2u);
    EXPECT_EQ(thumbs().count(), static_cast<std::size_t>(imaging->made.load()));
    // The hook refers to the local counter, while the imaging outlives the test body. With it
    // gone, the second run reads freely and makes the 198 thumbnails still to do.
    imaging->onMake = nullptr;
    thumbs().generateAllThumbnails();
    EXPECT_EQ(thumbs().count(), 200u) << "generating again makes the rest";
}

TEST_F(Thumbnails, DeletingARecordOrAllDropsThem) {
    picture("a.jpg", "IMG 300 200");
    picture("b.jpg", "IMG 300 200");
    load({"a.jpg", "b.jpg"});
    thumbs().generateAllThumbnails();
    ASSERT_EQ(thumbs().count(), 2u);
    document->setSaveThumbnailsInFile(true);
    // Switching the setting may count as a change, so the count is cleared again; the edited state
    // checked below then comes from deleting the record.
    document->updateChangeCount(GEDCOMDocument::Change::Cleared);
    auto record = document->gedcomModel().recordWithID("@M1@");
    document->gedcomModel().deleteRecord(record);
    EXPECT_FALSE(thumbs().getThumbnail("@M1@"));
    EXPECT_TRUE(document->isDocumentEdited());

    thumbs().setThumbnailSize(150);
    // Written to the defaults behind the back of the thumbnails, which were last told 150. Getting
    // 120 afterwards shows that deleteAllThumbnails goes back to the stored value.
    UserDefaults::standard().setObject(Value(int64_t{120}), GedpkgThumbnails::kSizeKey);
    thumbs().deleteAllThumbnails();
    EXPECT_EQ(thumbs().count(), 0u);
    EXPECT_EQ(thumbs().thumbnailSize(), 120) << "the size is read again";
}

// The thumbnail exists before both saves, so the setting alone decides whether the "thumbs" folder
// is written. The text file added by hand must not be counted when the package is opened.
TEST_F(Thumbnails, APackageKeepsThumbnailsOnlyWhenAskedAndReadsBackOnlyImages) {
    picture("a.jpg", "IMG 300 200");
    load({"a.jpg"});
    thumbs().generateAllThumbnails();
    const fs::path first = scratch / "first.gedpkg";
    ASSERT_TRUE(document->saveToURL(first));
    EXPECT_FALSE(fs::exists(first / "thumbs")) << "not saved unless the document says so";

    document->setSaveThumbnailsInFile(true);
    const fs::path second = scratch / "second.gedpkg";
    ASSERT_TRUE(document->saveToURL(second));
    EXPECT_EQ(readFile(second / "thumbs/@M1@.jpg"), *thumbs().getThumbnail("@M1@"));

    writeFile(second / "thumbs/notes.txt", "not a picture");
    // The package opens as a second document inside the fixture, apart from the one that saved it,
    // so its count comes from the package and not from a cache already filled.
    ASSERT_TRUE(fixture.openPackage(second));
    EXPECT_EQ(fixture.document->imageThumbs().count(), 1u);
    EXPECT_TRUE(fixture.document->imageThumbs().getThumbnail("@M1@"));
}

// A package is anybody's. Its thumbnails are read when first asked for, not
// at open (a file of gigabytes there cost minutes and gigabytes), and only
// from small regular files inside it: a "thumbs" that links to the user's
// own pictures never carries them into the next package saved.
TEST_F(Thumbnails, PackageThumbnailsAreReadWhenAskedForOnlyFromSmallFilesInside) {
    picture("a.jpg", "IMG 300 200");
    // b.jpg and c.jpg are never written, so only @M1@ gets a thumbnail and the names for @M2@ and
    // @M3@ are free in the package for the files placed there next.
    load({"a.jpg", "b.jpg", "c.jpg"});
    thumbs().generateAllThumbnails();
    document->setSaveThumbnailsInFile(true);
    const fs::path package = scratch / "hostile.gedpkg";
    ASSERT_TRUE(document->saveToURL(package));
    // Seven characters of picture text plus the limit in blanks, so seven bytes too many. The
    // start would still parse as a picture, which leaves the length as the only ground for
    // refusing it.
    writeFile(package / "thumbs/@M2@.jpg", "IMG 9 9" + std::string(GedpkgThumbnails::kMaxFileBytes, ' '));
    ASSERT_EQ(::mkfifo((package / "thumbs/@M3@.jpg").c_str(), 0600), 0);

    ASSERT_TRUE(fixture.openPackage(package));
    // Replaced after the package was opened: had the thumbnails been read at open, the old content
    // would come back instead of this one.
    writeFile(package / "thumbs/@M1@.jpg", "IMG 7 7");
    GedpkgThumbnails& opened = fixture.document->imageThumbs();
    EXPECT_EQ(opened.getThumbnail("@M1@"), "IMG 7 7") << "read when asked for, not at open";
    EXPECT_FALSE(opened.getThumbnail("@M2@")) << "too large for a thumbnail";
    EXPECT_FALSE(opened.getThumbnail("@M3@")) << "a pipe is no file";

    // The same package with "thumbs" leading to pictures of the user's.
    fs::rename(package / "thumbs", scratch / "mine");
    // With the oversized file and the pipe gone, what remains is a small regular file that was
    // accepted a moment ago. Only the link that now leads to it can be the reason for refusing it.
    fs::remove(scratch / "mine/@M2@.jpg");
    fs::remove(scratch / "mine/@M3@.jpg");
    fs::create_directory_symlink(scratch / "mine", package / "thumbs");
    ASSERT_TRUE(fixture.openPackage(package));
    EXPECT_FALSE(fixture.document->imageThumbs().getThumbnail("@M1@"));
    fixture.document->setSaveThumbnailsInFile(true);
    ASSERT_TRUE(fixture.document->saveToURL(scratch / "next.gedpkg"));
    EXPECT_FALSE(fs::exists(scratch / "next.gedpkg/thumbs/@M1@.jpg"));
}

// The two failures weigh differently. When the folder itself cannot be made, because a file has
// its name, the call throws. When a single thumbnail cannot be written, because a folder has its
// name, it is passed over and the call still returns true.
TEST_F(Thumbnails, AThumbnailThatCannotBeWrittenIsLeftOutButAMissingFolderStopsTheSave) {
    picture("a.jpg", "IMG 300 200");
    load({"a.jpg"});
    thumbs().generateAllThumbnails();
    const fs::path blocked = scratch / "blocked";
    writeFile(blocked, "a file where the folder should be");
    EXPECT_THROW(thumbs().writeThumbnailsTo(blocked, true), NamedException) << "no folder: the save fails whole";
    fs::create_directories(scratch / "thumbs/@M1@.jpg");  // a folder in the file's place
    EXPECT_TRUE(thumbs().writeThumbnailsTo(scratch / "thumbs", true));
    EXPECT_TRUE(fs::is_directory(scratch / "thumbs/@M1@.jpg"));
}

TEST_F(Thumbnails, AnExportThatCarriesThumbnailsMakesTheMissingOnesFirst) {
    picture("a.jpg", "IMG 300 200");
    load({"a.jpg"});
    UserDefaults& defaults = UserDefaults::standard();
    ExportOptions::setExportCharacterSet("UTF-8");
    ExportOptions::setCurrentLineEndingByIndex(1, defaults);
    ExportOptions::setExportStyle(5, defaults);
    const fs::path out = scratch / "out.ged";
    ASSERT_TRUE(document->exportFinally(out));
    // The cache must still be empty here, so that the thumbnail counted after the second export
    // can only have been made by that export. Both write to the same path, so the text searched at
    // the end is that of the second.
    EXPECT_EQ(thumbs().count(), 0u) << "a style without thumbnails makes none";
    ExportOptions::setExportStyle(4, defaults);
    ASSERT_TRUE(document->exportFinally(out));
    EXPECT_EQ(thumbs().count(), 1u);
    EXPECT_NE(readFile(out).find("1 _NSDATA Thumbnail"), std::string::npos);
    ExportOptions::setExportStyle(3, defaults);
}

}  // namespace
}  // namespace kl::test
