// The multimedia options window, reached through Records > Multimedia
// Options...: root folders added by the button and by a dropped folder (and
// dragged out as folders), changed, and removed by the Delete key, each
// undone in the window; the
// thumbnail size's refusals; thumbnails generated and then shown by the
// portrait column without the image files; and a consolidation into a
// chosen folder that relinks the records and is undone in one step; the
// window kept on the screen, frame and all. With the window's screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "app/AppController.h"
#include "app/ui/DocController.h"
#include "app/ui/FilePanel.h"
#include "app/ui/MultimediaOptions.h"
#include "app/ui/QtThumbnailImaging.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "app/ui/WindowCascade.h"
#include "document/ConsolidationRun.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/RecordsTableModel.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Tag = IndexMenuValidation::Tag;

// What the windows do while a consolidation's worker copies: the run's
// panel is asked for once the worker runs, and its end is taken in from the
// event loop afterwards.
class WhileTheRunCopies : public DocumentUI {
public:
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                       double interval) override {
        if (dynamic_cast<ConsolidationRun*>(&task))
            if (const auto edit = std::exchange(meanwhile, nullptr)) edit();
        return DocumentUI::showProgress(task, title, label, interval);
    }
    std::function<void()> meanwhile;
};

class MultimediaOptionsTest : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        UserDefaults::configureStandard("Kinlore II Media Test", root() / "config-standard");
        AppController::initialize(UserDefaults::standard());
        QtThumbnailImaging::install();
        picture(library / "Photos/Smith/a.jpg", 1200, 800);
        picture(library / "b.jpg", 600, 900);
        fs::create_directories(root() / "more");
        std::ofstream(root() / "family.ged")
            << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Stone/\n1 OBJE @O1@\n"
               "0 @I2@ INDI\n1 NAME Ben /Stone/\n1 OBJE @O2@\n"
               "0 @O1@ OBJE\n1 FILE Photos/Smith/a.jpg\n0 @O2@ OBJE\n1 FILE b.jpg\n0 TRLR\n";
        controller = std::make_unique<DocController>(UserDefaults::standard());
        controller->setProgressUI(&whileTheRunCopies);
        IndexWindow::installWindowFactory(*controller, UserDefaults::standard());
        std::string error;
        doc = test::openedDocument(*controller, root() / "family.ged", &error);
        ASSERT_NE(doc, nullptr) << error;
        doc->setMultimediaRoot({slash(library)});
        window = dynamic_cast<IndexWindow*>(controller->windowForDocument(*doc));
        ASSERT_NE(window, nullptr);
        window->show();
        settle();
        options = openThroughMenu();
        ASSERT_NE(options, nullptr);
    }
    void TearDown() override {
        controller.reset();
        GedpkgThumbnails::setImaging(nullptr);
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        AppHome::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static void picture(const fs::path& file, int width, int height) {
        fs::create_directories(file.parent_path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG"));
    }
    MultimediaOptions* openThroughMenu() {
        for (QAction* bar : window->menuBar()->actions())
            if (bar->menu() && bar->menu()->title().remove('&') == "Records")
                for (QAction* item : bar->menu()->actions())
                    if (item->text() == "Multimedia Options...") item->trigger();
        settle();
        return MultimediaOptions::forDocument(*doc);
    }
    template <class T>
    T* child(const char* name) {
        return options->findChild<T*>(name);
    }
    void click(const char* name) {
        QPushButton* pressed = child<QPushButton>(name);
        ASSERT_NE(pressed, nullptr) << name;
        pressed->click();
        settle();
    }
    // The folder chooser the window opened, answered with the folder.
    void choose(const fs::path& folder) {
        FilePanel* panel = options->chooser();
        ASSERT_NE(panel, nullptr) << "no folder chooser";
        // Opened in the folder, Choose takes the folder shown.
        panel->setDirectory(QString::fromStdString(folder.string()));
        panel->accept();
        settle();
    }
    void undo() {
        options->findChild<QAction*>("undo")->trigger();
        settle();
    }
    std::vector<std::string> shownRoots() const {
        std::vector<std::string> shown;
        for (int row = 0; row < options->rootFolders()->count(); ++row)
            shown.push_back(options->rootFolders()->item(row)->text().toStdString());
        return shown;
    }
    std::string link(const char* id) {
        return std::dynamic_pointer_cast<OBJERecord>(doc->gedcomModel().recordWithID(id))->mmFileName();
    }
    QMessageBox* alert() {
        const auto boxes = options->findChildren<QMessageBox*>();
        return boxes.empty() ? nullptr : boxes.back();
    }
    // Roots as the window keeps them: "~" for the (test's) home folder.
    std::string slash(const fs::path& folder) { return abbreviateWithTilde(folder.string()) + "/"; }

    fs::path library = root() / "library";
    WhileTheRunCopies whileTheRunCopies;
    std::unique_ptr<DocController> controller;
    GEDCOMDocument* doc = nullptr;
    IndexWindow* window = nullptr;
    MultimediaOptions* options = nullptr;
};

TEST_F(MultimediaOptionsTest, RootFoldersAreAddedChangedAndRemovedEachOneUndoStep) {
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(shownRoots(), std::vector<std::string>{slash(library)});

    click("addRoot");
    choose(root() / "more");
    EXPECT_EQ(doc->multimediaRoot(), (std::vector<std::string>{slash(library), slash(root() / "more")}));
    EXPECT_EQ(shownRoots(), doc->multimediaRoot());
    EXPECT_EQ(doc->undo().undoActionName(), "Add Root Folder");
    click("addRoot");
    choose(root() / "more");
    EXPECT_EQ(doc->multimediaRoot().size(), 2u) << "a folder that is a root already is only selected";
    EXPECT_EQ(options->rootFolders()->currentRow(), 1);

    options->rootFolders()->setCurrentRow(1);
    click("changeRoot");
    fs::create_directories(root() / "other");
    choose(root() / "other");
    ASSERT_EQ(doc->multimediaRoot().size(), 2u);
    EXPECT_EQ(doc->multimediaRoot()[1], slash(root() / "other"));
    EXPECT_EQ(doc->undo().undoActionName(), "Change Root Folder");
    undo();
    EXPECT_EQ(doc->multimediaRoot()[1], slash(root() / "more"));

    options->rootFolders()->setCurrentRow(1);
    QTest::keyClick(options->rootFolders(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(doc->multimediaRoot(), std::vector<std::string>{slash(library)});
    EXPECT_EQ(doc->undo().undoActionName(), "Remove Root Folder");
    undo();
    EXPECT_EQ(shownRoots(), (std::vector<std::string>{slash(library), slash(root() / "more")}));
    undo();
    EXPECT_EQ(shownRoots(), std::vector<std::string>{slash(library)});

    options->rootFolders()->setCurrentRow(-1);
    options->rootFolders()->clearSelection();
    QTest::keyClick(options->rootFolders(), Qt::Key_Delete);
    EXPECT_EQ(doc->multimediaRoot().size(), 1u) << "nothing selected: a beep, nothing removed";
}

TEST_F(MultimediaOptionsTest, DroppedFoldersBecomeRootsAndOtherDropsAreRefused) {
    fs::create_directories(root() / "dropped");
    std::ofstream(root() / "note.txt") << "a file";
    auto drop = [this](std::vector<fs::path> paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
        data.setUrls(urls);
        QWidget* target = options->rootFolders()->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        settle();
        return dropped.isAccepted();
    };
    EXPECT_TRUE(drop({root() / "dropped", root() / "note.txt", library}));
    EXPECT_EQ(doc->multimediaRoot(), (std::vector<std::string>{slash(library), slash(root() / "dropped")}))
        << "only the folder that is no root yet";
    EXPECT_EQ(doc->undo().undoActionName(), "Add Root Folder");
    EXPECT_FALSE(drop({root() / "note.txt"}));

    // A root dragged out of the list is the folder itself.
    QAbstractItemModel* rows = options->rootFolders()->model();
    std::unique_ptr<QMimeData> dragged(rows->mimeData({rows->index(1, 0)}));
    ASSERT_TRUE(dragged);
    ASSERT_EQ(dragged->urls().size(), 1);
    EXPECT_EQ(dragged->urls().front().toLocalFile().toStdString(), (root() / "dropped").string());
    undo();
    EXPECT_EQ(shownRoots(), std::vector<std::string>{slash(library)});
}

TEST_F(MultimediaOptionsTest, ThumbnailSizesOutsideTheRangeAreRefused) {
    QLineEdit* size = child<QLineEdit>("thumbnailSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text(), "192");
    for (const char* refused : {"10", "2000", "big"}) {
        size->setText(refused);
        emit size->editingFinished();
        EXPECT_EQ(size->text(), "192") << refused;
    }
    size->setText("200");
    emit size->editingFinished();
    EXPECT_EQ(UserDefaults::standard().integerForKey(GedpkgThumbnails::kSizeKey), 200);
    EXPECT_EQ(doc->imageThumbs().thumbnailSize(), 200);
}

TEST_F(MultimediaOptionsTest, TheHelpButtonOpensTheWindowsPage) {
    std::vector<std::string> shown;
    AppController::setAddressOpener([&](const std::string& address) { shown.push_back(address); });
    AppController::setHelpViewer([&](const fs::path& page, const std::string& anchor) {
        shown.push_back(page.string() + "#" + anchor);
    });
    click("helpButton");
    AppController::setAddressOpener(nullptr);
    AppController::setHelpViewer(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Kinlore_Help/Multimedia/mmoptions.html"), std::string::npos) << shown[0];
}

// Stands in for a window manager that frames a window only once it is on
// screen, as X11 ones do: the title bar and borders come after the window
// showed.
class LateFramer : public QObject {
public:
    explicit LateFramer(QWindow* handle) { handle->installEventFilter(this); }
    bool framed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) framed = true;
        return false;
    }
};

// The window is fitted again once framed, so its whole frame stays on the
// screen.
TEST_F(MultimediaOptionsTest, ReopensWithItsWholeFrameOnTheScreenWhenFramedLate) {
    WindowCascade::keepWindowsOnScreen();
    options->hide();
    settle();
    // Its inside fills the free area's bottom right corner exactly.
    const QRect free = options->screen()->availableGeometry();
    QRect inside(QPoint(), options->size());
    inside.moveBottomRight(free.bottomRight());
    options->setGeometry(inside);
    const QMargins frame(1, 20, 1, 5);
    LateFramer framer(options->windowHandle());
    WindowCascade::setFrameReader([&](const QWindow&) { return framer.framed ? frame : QMargins(); });
    struct Reset {
        ~Reset() { WindowCascade::setFrameReader(nullptr); }
    } reset;
    ASSERT_EQ(openThroughMenu(), options);
    ASSERT_TRUE(test::spinUntil([&] { return options->isVisible() && framer.framed; }));
    EXPECT_TRUE(test::spinUntil([&] { return free.contains(options->geometry().marginsAdded(frame)); }))
        << options->geometry().x() << "," << options->geometry().y() << " " << options->width() << "x"
        << options->height() << " on " << free.width() << "x" << free.height();
    EXPECT_EQ(options->size(), inside.size());
}

TEST_F(MultimediaOptionsTest, GeneratedThumbnailsAreWhatThePortraitColumnShows) {
    child<QCheckBox>("saveThumbnails")->setChecked(true);
    EXPECT_TRUE(doc->saveThumbnailsInFile());
    click("generateThumbnails");
    ASSERT_EQ(doc->imageThumbs().count(), 2u);
    const auto size = GedpkgThumbnails::imaging()->imageSizeOfData(*doc->getThumbnail("@O1@"));
    EXPECT_EQ(size, (PixelSize{192, 128}));

    // The files go; the column still shows the pictures, from the thumbnails.
    fs::remove_all(library);
    window->performCommand(Tag::PortraitColumn);
    settle();
    const auto& order = window->controller().listedRecords();
    ASSERT_EQ(order.size(), 2u);
    for (int row = 0; row < 2; ++row) {
        auto shown = [&] {
            return window->recordsModel()->data(window->recordsModel()->index(row, 0), Qt::DecorationRole).value<QPixmap>();
        };
        // Read off the main thread, shown once it arrives.
        EXPECT_TRUE(test::spinUntil([&] { return !shown().isNull(); })) << order[static_cast<std::size_t>(row)]->grecordID();
    }

    click("deleteThumbnails");
    EXPECT_EQ(doc->imageThumbs().count(), 0u);
}

// Pictures shown in the portrait column make their thumbnails; with the
// thumbnails kept in the package that is still no change to save.
TEST_F(MultimediaOptionsTest, ThumbnailsMadeToShowThePortraitColumnAreNoChange) {
    child<QCheckBox>("saveThumbnails")->setChecked(true);
    ASSERT_TRUE(doc->saveThumbnailsInFile());
    // As just after a save, with no thumbnail made yet.
    doc->imageThumbs().clear();
    doc->updateChangeCount(GEDCOMDocument::Change::Cleared);
    window->performCommand(Tag::PortraitColumn);
    settle();
    const auto& order = window->controller().listedRecords();
    ASSERT_EQ(order.size(), 2u);
    for (int row = 0; row < 2; ++row) {
        auto shown = [&] {
            return window->recordsModel()->data(window->recordsModel()->index(row, 0), Qt::DecorationRole).value<QPixmap>();
        };
        // Read off the main thread, shown once it arrives.
        EXPECT_TRUE(test::spinUntil([&] { return !shown().isNull(); })) << order[static_cast<std::size_t>(row)]->grecordID();
    }
    settle();
    EXPECT_EQ(doc->imageThumbs().count(), 2u);
    EXPECT_FALSE(doc->isDocumentEdited()) << "showing is no edit";
}

// Thumbnails follow "Thumbnail Compression": once the field changes, each
// made at the old compression is made again from its file when it is next
// shown, and Generate Thumbnails remakes the rest; a picture whose file is
// gone keeps showing the thumbnail it has.
TEST_F(MultimediaOptionsTest, ThumbnailsAreMadeAgainAtANewCompression) {
    // A picture with detail, so the compression shows in its bytes.
    {
        QImage image(900, 600, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
        ASSERT_TRUE(image.save(QString::fromStdString((library / "Photos/Smith/a.jpg").string()), "JPEG"));
        ASSERT_TRUE(image.save(QString::fromStdString((library / "b.jpg").string()), "JPEG"));
    }
    click("generateThumbnails");
    ASSERT_EQ(doc->imageThumbs().count(), 2u);
    const std::string first = *doc->getThumbnail("@O1@");
    const std::string second = *doc->getThumbnail("@O2@");

    QLineEdit* compression = child<QLineEdit>("thumbnailCompression");
    ASSERT_NE(compression, nullptr);
    compression->selectAll();
    QTest::keyClicks(compression, "0.1");
    QTest::keyClick(compression, Qt::Key_Return);
    settle();
    ASSERT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("Thumbnail Compression"), 0.1);

    fs::remove(library / "b.jpg");
    window->performCommand(Tag::PortraitColumn);
    settle();
    for (int row = 0; row < 2; ++row) {
        auto shown = [&] {
            return window->recordsModel()->data(window->recordsModel()->index(row, 0), Qt::DecorationRole).value<QPixmap>();
        };
        // Read off the main thread, shown once it arrives.
        EXPECT_TRUE(test::spinUntil([&] { return !shown().isNull(); })) << row;
    }
    // The remade thumbnail is stored once its picture was read.
    EXPECT_TRUE(test::spinUntil([&] {
        auto thumb = doc->getThumbnail("@O1@");
        return thumb && thumb->size() < first.size();
    })) << "made again at the new compression";
    EXPECT_EQ(doc->getThumbnail("@O2@"), second) << "without its file the old one stays";

    // Back at the old compression, Generate Thumbnails makes it again too.
    compression->selectAll();
    QTest::keyClicks(compression, "0.85");
    QTest::keyClick(compression, Qt::Key_Return);
    click("generateThumbnails");
    EXPECT_EQ(doc->getThumbnail("@O1@")->size(), first.size());
}

TEST_F(MultimediaOptionsTest, ConsolidationCopiesRelinksAndIsUndoneInOneStep) {
    click("chooseDestination");
    fs::create_directories(root() / "gathered");
    choose(root() / "gathered");
    EXPECT_EQ(child<QLineEdit>("destination")->text().toStdString(), slash(root() / "gathered"));
    child<QRadioButton>("keepSubfoldersNo")->setChecked(true);

    const auto shot = fs::path(KL_BINARY_DIR) / "multimedia-options-window.png";
    EXPECT_TRUE(options->grab().save(QString::fromStdString(shot.string())));

    click("consolidate");
    // The files are copied while the window stays live; the end, taken in
    // from the event loop, relinks and tells.
    ASSERT_TRUE(test::spinUntil([&] { return alert() != nullptr; }));
    EXPECT_TRUE(fs::exists(root() / "gathered/a.jpg"));
    EXPECT_TRUE(fs::exists(root() / "gathered/b.jpg"));
    EXPECT_EQ(link("@O1@"), "a.jpg");
    EXPECT_EQ(shownRoots(), std::vector<std::string>{slash(root() / "gathered")});
    QMessageBox* told = alert();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text().toStdString(),
              "The consolidation copied 2 objects and changed 2 relative paths in multimedia records.");
    told->close();
    settle();
    EXPECT_FALSE(MultimediaOptions::keepSubfolders()) << "the choice is kept for the next run";
    MultimediaOptions::setConsolidationChoices(true, true);

    undo();
    EXPECT_EQ(link("@O1@"), "Photos/Smith/a.jpg");
    EXPECT_EQ(shownRoots(), std::vector<std::string>{slash(library)});
}

// A file link the user changes while the files are copied is the newer
// choice: it stays, the alert names its record, and the undo takes back the
// other record's relink alone.
TEST_F(MultimediaOptionsTest, ALinkChangedWhileTheFilesAreCopiedStaysAndTheAlertNamesIt) {
    picture(library / "typed.jpg", 50, 50);
    fs::create_directories(root() / "gathered");
    child<QLineEdit>("destination")->setText(QString::fromStdString((root() / "gathered").string()));
    whileTheRunCopies.meanwhile = [this] {
        auto record = doc->gedcomModel().recordWithID("@O2@");
        doc->undo().beginUndoGrouping();
        record->findStructureWithTag("FILE")->setContents("typed.jpg");
        doc->undo().endUndoGrouping();
    };
    click("consolidate");
    ASSERT_TRUE(test::spinUntil([&] { return alert() != nullptr; }));
    EXPECT_FALSE(whileTheRunCopies.meanwhile) << "the link was changed while the run copied";
    QMessageBox* told = alert();
    EXPECT_EQ(told->text().toStdString(),
              "The consolidation copied 2 objects and changed 1 relative paths in multimedia records.");
    EXPECT_NE(told->informativeText().toStdString().find("were left as they are now: O2."), std::string::npos)
        << told->informativeText().toStdString();
    told->close();
    settle();
    EXPECT_EQ(link("@O1@"), "Photos/Smith/a.jpg");
    EXPECT_EQ(doc->multimediaFilePath(link("@O1@")), (root() / "gathered/Photos/Smith/a.jpg").string());
    EXPECT_EQ(link("@O2@"), "typed.jpg");
    EXPECT_EQ(shownRoots(), (std::vector<std::string>{slash(root() / "gathered"), slash(library)}))
        << "the left link is still found";
    undo();
    EXPECT_EQ(doc->multimediaFilePath(link("@O1@")), (library / "Photos/Smith/a.jpg").string());
    EXPECT_EQ(link("@O2@"), "typed.jpg");
    EXPECT_EQ(shownRoots(), std::vector<std::string>{slash(library)});
}

TEST_F(MultimediaOptionsTest, ADestinationThatCannotBeMadeIsToldAndNothingIsCopied) {
    std::ofstream(root() / "plain") << "x";
    child<QLineEdit>("destination")->setText(QString::fromStdString((root() / "plain/inside").string()));
    click("consolidate");
    QMessageBox* told = alert();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(), "The destination folder does not exist and could not be created.");
    told->close();
    EXPECT_EQ(link("@O1@"), "Photos/Smith/a.jpg");
    EXPECT_EQ(doc->multimediaRoot(), std::vector<std::string>{slash(library)});
}

}  // namespace
}  // namespace kl
