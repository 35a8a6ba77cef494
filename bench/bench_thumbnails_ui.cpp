// Thumbnails of a folder of photographs: generateAllThumbnails over JPEGs
// of 3000 x 2000 pixels with one worker and with one per core (images per
// second as the items rate). The photographs are made once into
// /tmp/kl-thumbnail-bench (KL_BENCH_IMAGES of them, 1,000 unless set) and
// kept there for later runs. And the index window's portrait column over
// 10,000 people whose pictures all have thumbnails, scrolled a page per
// frame (each frame reads the thumbnails of the rows coming into view).
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "QtBench.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtThumbnailImaging.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/RecordsTableModel.h"
#include "document/GEDCOMDocument.h"
#include "foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// Two benchmarks with separate fixtures, each fetched through bench::keptOpen before its timed
// loop. The first regenerates the thumbnails of a document whose OBJE records name image files on
// disk; the second scrolls an index window whose thumbnails were stored in the document
// beforehand. imageCount() decides how many files are written, how many records name them and what
// the final count is checked against. It is never below 1, and a setting that is not a number
// gives 1.
int imageCount() {
    const char* set = std::getenv("KL_BENCH_IMAGES");
    return set ? std::max(1, std::atoi(set)) : 1000;
}

fs::path photographs() {
    const fs::path folder = "/tmp/kl-thumbnail-bench";
    fs::create_directories(folder);
    for (int i = 0; i < imageCount(); ++i) {
        const fs::path file = folder / ("photo" + std::to_string(i) + ".jpg");
        // An existing file is used as it is, so a change to the drawing below shows only once the
        // folder has been emptied.
        if (fs::exists(file)) continue;
        // Gradients and shapes, so the JPEG holds detail as a photograph does.
        QImage image(3000, 2000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 3000, 2000);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 91) % 360, 120, 60));
        painter.fillRect(image.rect(), gradient);
        for (int k = 0; k < 60; ++k) {
            painter.setBrush(QColor::fromHsv((i + k * 13) % 360, 180, 200));
            // The remainders keep the corner below x 2800 and y 1800. For photo 1 and k = 20, x is
            // 2981 % 2800 = 181, y is 1667 and the ellipse measures 100 x 70.
            painter.drawEllipse((k * 149 + i) % 2800, (k * 83 + i * 7) % 1800, 40 + k * 3, 30 + k * 2);
        }
        painter.end();
        image.save(QString::fromStdString(file.string()), "JPEG", 85);
    }
    return folder;
}

struct PhotoDatabase {
    PhotoDatabase() {
        kl::UserDefaults::configureStandard("Kinlore II Thumbnail Bench", fs::temp_directory_path() / "kl-thumbnail-bench-config");
        kl::QtThumbnailImaging::install();
        const fs::path folder = photographs();
        std::string text = "0 HEAD\n";
        // Record ids count from 1 and file names from 0, so @M1@ names photo0.jpg.
        for (int i = 0; i < imageCount(); ++i)
            text += "0 @M" + std::to_string(i + 1) + "@ OBJE\n1 FILE photo" + std::to_string(i) + ".jpg\n";
        document.setMultimediaRoot({folder.string() + "/"});
        // Undo registration stays off for the life of this fixture, during the timed passes as
        // well as the load.
        document.undo().disableUndoRegistration();
        document.gedcomModel().setInputGed(text + "0 TRLR\n");
        document.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    }
    kl::GEDCOMDocument document;
};

void BM_GenerateAllThumbnails(benchmark::State& state) {
    auto& db = bench::keptOpen<PhotoDatabase>();
    // The limit is set by a static call and would outlast this run, so it is set to 0 at the end.
    kl::GedpkgThumbnails::setWorkerLimit(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        // Each pass begins without thumbnails; the deletion is part of the measured time.
        db.document.imageThumbs().deleteAllThumbnails();
        db.document.imageThumbs().generateAllThumbnails();
    }
    if (db.document.imageThumbs().count() != static_cast<std::size_t>(imageCount()))
        state.SkipWithError("not every photograph got its thumbnail");
    state.SetItemsProcessed(state.iterations() * imageCount());
    kl::GedpkgThumbnails::setWorkerLimit(0);
}
// Real time is used because CPU time would cover just the benchmark's own thread, not the workers.
BENCHMARK(BM_GenerateAllThumbnails)->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Member order matters: the dispatcher and its scope exist before the document and window are made
// and are destroyed after them. Likewise folder must precede defaults, and defaults must precede
// styles.
struct PortraitWindow {
    kl::QtDispatcher dispatcher;
    kl::Dispatcher::Scope scope{dispatcher};
    fs::path folder = fs::temp_directory_path() / "kl-thumbnail-bench-index";
    kl::UserDefaults defaults{"Kinlore II", folder};
    std::shared_ptr<kl::IndexStyleLibrary> styles = std::make_shared<kl::IndexStyleLibrary>(defaults);
    kl::GEDCOMDocument doc;
    std::unique_ptr<kl::IndexWindow> window;

    PortraitWindow() {
        std::string text = "0 HEAD\n";
        // Each turn adds a person and the picture record it points to: @I7@ links to @M7@, whose
        // file is p7.jpg. Those files are not created, as the thumbnails are set directly below.
        for (int i = 1; i <= 10000; ++i)
            text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Bench/\n1 OBJE @M" +
                    std::to_string(i) + "@\n0 @M" + std::to_string(i) + "@ OBJE\n1 FILE p" + std::to_string(i) + ".jpg\n";
        doc.undo().disableUndoRegistration();
        doc.gedcomModel().setInputGed(text + "0 TRLR\n");
        doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc.undo().enableUndoRegistration();
        // A thumbnail of a photograph's size and detail for every picture.
        QImage photo(192, 128, QImage::Format_RGB32);
        for (int i = 1; i <= 10000; ++i) {
            photo.fill(QColor::fromHsv(i % 360, 160, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "JPEG", 85);
            // The length is passed explicitly because JPEG data can contain zero bytes, which
            // would cut the string short.
            doc.setThumbnail(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                             "@M" + std::to_string(i) + "@");
        }
        window = std::make_unique<kl::IndexWindow>(doc, styles, defaults);
        window->resize(1000, 700);
        window->show();
        window->controller().selectRecordType("INDI");
        window->performCommand(kl::IndexMenuValidation::Tag::PortraitColumn);
        // Lets the window handle its pending show, resize and column events before the first timed
        // frame.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    ~PortraitWindow() {
        // The window goes before its folder is removed. The error code overload keeps a failed
        // removal from throwing out of the destructor.
        window.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// One frame: a page down and the repaint that reads the new rows' pictures.
void BM_ScrollPortraitColumn(benchmark::State& state) {
    auto& w = bench::keptOpen<PortraitWindow>();
    QTableView* table = w.window->recordsTable();
    QScrollBar* bar = table->verticalScrollBar();
    for (auto _ : state) {
        // Wraps to the top when a full page would pass the end: with a page step of 20 and a
        // maximum of 9980, 9970 leads to 0, while 9960 still leads to 9980.
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        // repaint() draws at once, where update() would only queue the work for an event loop that
        // does not run here.
        table->viewport()->repaint();
    }
    state.counters["rowsPerPage"] = bar->pageStep();
    state.counters["rows"] = w.window->recordsModel()->rowCount();
}
BENCHMARK(BM_ScrollPortraitColumn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
