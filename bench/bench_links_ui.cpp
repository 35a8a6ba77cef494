// Link buttons and multimedia cells through their widgets: a record window
// whose pane holds 200 source links (laid out by the shipped Default
// Format), re-titling them all when the source they link to is renamed,
// and a multimedia cell showing a 3000 x 2000 JPEG from a stored thumbnail
// and from the file; and a pane of 50 "Attach..." buttons built as
// create-link buttons and, for comparison, as the read-only placeholders
// they replaced.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "BrowserBench.h"
#include "QtBench.h"
#include "browser/ui/BrowserController.h"
#include "app/LibraryFolder.h"
#include "cells/CellKinds.h"
#include "cells/CreateLinkButton.h"
#include "cells/LinkButton.h"
#include "cells/StandInCell.h"
#include "script/Templates.h"
#include "cells/MultimediaCell.h"
#include "cells/ui/LinkViews.h"
#include "cells/ui/WidgetCellView.h"
#include "document/GEDCOMModel.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace {

// The 200 citation lines are identical and all point at one source record, which is written after
// them. That gives the pane many links whose text hangs on a single title.
std::string citingIndividual() {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Tamsin /Orrell/\n1 SEX F\n";
    for (int i = 0; i < 200; ++i) text += "1 SOUR @S1@\n";
    text += "0 @S1@ SOUR\n1 TITL Parish book of Hollin Cross\n";
    return text + "0 TRLR\n";
}

struct LinkWindow : bench::BrowserWindow {
    kl::StructureRef title;

    // The title is looked up in the body because the document belongs to the base, which has to be
    // constructed from the text first. The lookup is used unchecked, so the generated text must
    // keep its @S1@ record with a TITL line.
    LinkWindow() : BrowserWindow(citingIndividual()) {
        title = doc.gedcomModel().recordWithID("@S1@")->findChild("TITL", false);
    }
    // Counts the cells the pane really holds by their class, so the reported figure comes from the
    // layout and not from the 200 lines written into the text.
    int links() const {
        int count = 0;
        for (const auto& cell : browser->backgroundView().customCells())
            if (dynamic_cast<kl::LinkButton*>(cell.get())) ++count;
        return count;
    }
};

LinkWindow& shown() { return bench::keptOpen<LinkWindow>(); }

void BM_PaneWith200Links(benchmark::State& state) {
    auto& w = shown();
    for (auto _ : state) {
        // The old cells go first, so each round builds into an emptied pane. The removal sits
        // inside the timed loop and is part of the figure.
        w.browser->backgroundView().removeCustomCells(false);
        benchmark::DoNotOptimize(w.browser->buildCustomEditNow(true));
    }
    state.counters["links"] = w.links();
}
BENCHMARK(BM_PaneWith200Links)->Unit(benchmark::kMillisecond);

// Every link follows the source's title: one edit re-titles all of them.
void BM_RenameRetitles200Links(benchmark::State& state) {
    auto& w = shown();
    int round = 0;
    // The growing number makes each round of a run set a text different from the round before:
    // "copy 1", then "copy 2".
    for (auto _ : state) w.title->setContents("Parish book, copy " + std::to_string(++round));
    int retitled = 0;
    // Compared after the timing with the last title set, so a link still showing an earlier copy
    // is left out of the count.
    for (const auto& cell : w.browser->backgroundView().customCells())
        if (dynamic_cast<kl::LinkButton*>(cell.get()) && cell->text() == w.title->contents()) ++retitled;
    state.counters["retitled"] = retitled;
}
BENCHMARK(BM_RenameRetitles200Links)->Unit(benchmark::kMillisecond);

// An individual with none of the 50 links its template offers: every one
// is an "Attach..." button.
struct AttachWindow : bench::BrowserWindow {
    // The base opens its window before the templates are replaced, and the body does not rebuild
    // the pane; buildAttachPane does that. The templates belong to the shared library, so the new
    // layout is not private to this window.
    AttachWindow()
        : BrowserWindow("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Tamsin /Orrell/\n1 SEX F\n0 TRLR\n") {
        kl::Templates& templates = kl::AppController::sharedLibrary()->templates();
        // The whole set is taken out, two entries are replaced and the set is handed back, which
        // keeps the other templates in place.
        kl::Dictionary all = templates.templatesByName();
        std::string pane = "Cell static \"Person\"\nNewline\n";
        for (int i = 0; i < 50; ++i) pane += "Show NOTE\n";
        all.set("INDI Record Editing.txt", kl::Value(pane));
        all.set("NOTE Editing.txt", kl::Value("Cell createlinkbutton \"Attach...\"\nSizetofit\nNewline\n"));
        templates.setTemplatesByName(std::move(all));
    }
    template <class Cell>
    int count() const {
        int found = 0;
        for (const auto& cell : browser->backgroundView().customCells())
            if (dynamic_cast<Cell*>(cell.get())) ++found;
        return found;
    }
};

// Both variants run the same loop over the same kind of window and differ only in what the
// "createlinkbutton" kind makes, so their times can be compared directly. The maker is registered
// by kind name, outside the window, and therefore has to be in place before the first build.
void buildAttachPane(benchmark::State& state, bool placeholders) {
    auto& w = bench::keptOpen<AttachWindow>();
    if (placeholders)
        kl::CellKinds::setMaker("createlinkbutton", [](const kl::CellSeed& seed) {
            return std::make_shared<kl::StandInCell>(seed.kind, seed.structure, seed.tag, seed.level, seed.frame,
                                                     seed.prefs);
        });
    for (auto _ : state) {
        w.browser->backgroundView().removeCustomCells(false);
        benchmark::DoNotOptimize(w.browser->buildCustomEditNow(true));
    }
    // The class counted follows the variant. The count is read before the maker is cleared, from
    // the cells of the last round.
    state.counters["buttons"] = placeholders ? w.count<kl::StandInCell>() : w.count<kl::CreateLinkButton>();
    // Cleared after the loop so that the placeholder maker does not outlast this run and reach a
    // later one that wants real buttons.
    kl::CellKinds::setMaker("createlinkbutton", nullptr);
}

void BM_PaneWith50AttachButtons(benchmark::State& state) { buildAttachPane(state, false); }
BENCHMARK(BM_PaneWith50AttachButtons)->Unit(benchmark::kMillisecond);

void BM_PaneWith50AttachPlaceholders(benchmark::State& state) { buildAttachPane(state, true); }
BENCHMARK(BM_PaneWith50AttachPlaceholders)->Unit(benchmark::kMillisecond);

// The folder is a temporary one, deleted with this object, so the path is good only while the
// Picture lives.
struct Picture {
    QTemporaryDir folder;
    std::string path;
    std::string thumbnail;
    Picture() {
        kl::installLinkDesktop();
        QImage photo(3000, 2000, QImage::Format_RGB32);
        QPainter painter(&photo);
        // A new QImage of this size has undefined pixels; the fill covers them all before the
        // ellipse is drawn.
        painter.fillRect(photo.rect(), QColor(120, 140, 90));
        painter.setPen(QPen(Qt::white, 40));
        painter.drawEllipse(photo.rect().adjusted(200, 200, -200, -200));
        // Painting is ended before the image is saved and scaled below.
        painter.end();
        path = folder.filePath("photo.jpg").toStdString();
        photo.save(QString::fromStdString(path), "JPEG", 90);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // 3000 x 2000 and 300 x 200 are both 3:2, so keeping the aspect ratio still yields exactly
        // 300 x 200.
        photo.scaled(300, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "JPEG", 85);
        thumbnail = bytes.toStdString();
    }
};

// A multimedia cell made, given its picture at thumbnail height and shown.
void showPicture(benchmark::State& state, bool fromThumbnail) {
    // Just one of the two members is set: the stored bytes for the thumbnail, the path for the
    // file. The image is measured inside the loop, so that work is timed in each round.
    auto& picture = bench::keptOpen<Picture>();
    kl::CellImage source;
    if (fromThumbnail) source.data = picture.thumbnail;
    else source.path = picture.path;
    QWidget pane;
    for (auto _ : state) {
        kl::MultimediaCell cell({0, 0, 200, 150}, nullptr, nullptr);
        auto measured = kl::ButtonCell::measureImage(source);
        if (!measured) state.SkipWithError("the picture does not read");
        cell.cellNSImage(*measured);
        // The width follows from a height of 150: 3000 * 150 / 2000 is 225, and 300 * 150 / 200 is
        // 225 as well, so both sources are shown at the same size.
        cell.cellImageSize(measured->width * 150 / measured->height, 150);
        cell.setView(kl::makeLinkView(cell));
        auto* view = dynamic_cast<kl::WidgetCellView*>(cell.view());
        view->widget()->setParent(&pane);
        view->widget()->repaint();
        // The pane owns the widget once it is its parent and would otherwise gather one more child
        // each round. Deleting it here also takes it out of the pane while the cell it shows still
        // exists.
        delete view->widget();
    }
}

void BM_MultimediaFromThumbnail(benchmark::State& state) { showPicture(state, true); }
BENCHMARK(BM_MultimediaFromThumbnail)->Unit(benchmark::kMillisecond);

void BM_MultimediaFromFile(benchmark::State& state) { showPicture(state, false); }
BENCHMARK(BM_MultimediaFromFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
