// Spell checking a long note in a record text view: the whole note checked
// once it opens, then a keystroke in the middle of it. The note is 100 kB of
// the royal tree's text (names, titles, places, dates), one paragraph per
// record, so many words are names the dictionary does not know.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include <fstream>
#include <memory>
#include <string>

#include "QtBench.h"
#include "cells/ui/KLSpellCheckField.h"
#include "cells/ui/SpellChecker.h"
#include "foundation/UserDefaults.h"

namespace {

QString royalNote() {
    std::ifstream in(KL_TESTDATA "/gedcom/gedcom-parse/compat-paf2.ged", std::ios::binary);
    std::string note, line;
    while (note.size() < 100 * 1024 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("0 ")) {
            if (!note.empty()) note += '\n';
            continue;
        }
        // The value after the level and the tag.
        const auto tag = line.find(' ');
        const auto value = tag == std::string::npos ? tag : line.find(' ', tag + 1);
        if (value != std::string::npos) note += line.substr(value + 1) + ' ';
    }
    return QString::fromLatin1(note.data(), qsizetype(note.size()));
}

void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    kl::UserDefaults::standard().setObject(kl::Value(true), kl::kCheckSpellingAsYouType);
    kl::UserDefaults::standard().setObject(kl::Value(false), kl::kAutomaticSpellCorrection);
    kl::SpellChecker::shared();  // the dictionary is loaded once per run, not per note
}

// Opening a note: the text shown and every paragraph checked, with no word
// seen before.
void BM_CheckNoteAfterOpen(benchmark::State& state) {
    prepare();
    const QString note = royalNote();
    for (auto _ : state) {
        state.PauseTiming();
        kl::SpellChecker::shared().forgetAnswers();
        auto view = std::make_unique<kl::KLSpellCheckField>();
        state.ResumeTiming();
        view->setPlainText(note);
        benchmark::DoNotOptimize(view->document()->lastBlock().layout()->formats().size());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["kB"] = double(note.size()) / 1024;
}
BENCHMARK(BM_CheckNoteAfterOpen)->Unit(benchmark::kMillisecond);

// The same without checking: what the text view itself costs.
void BM_OpenNoteUnchecked(benchmark::State& state) {
    prepare();
    const QString note = royalNote();
    kl::KLSpellCheckField::storeSpellingSetting(kl::kCheckSpellingAsYouType, false);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<kl::KLSpellCheckField>();
        state.ResumeTiming();
        view->setPlainText(note);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    kl::KLSpellCheckField::storeSpellingSetting(kl::kCheckSpellingAsYouType, true);
}
BENCHMARK(BM_OpenNoteUnchecked)->Unit(benchmark::kMillisecond);

// One letter typed into the middle of the open note.
void BM_KeystrokeInCheckedNote(benchmark::State& state) {
    prepare();
    kl::KLSpellCheckField view;
    view.setPlainText(royalNote());
    QTextCursor middle(view.document()->findBlockByNumber(view.document()->blockCount() / 2));
    view.setTextCursor(middle);
    int typed = 0;
    for (auto _ : state) {
        const bool back = typed++ % 2;
        QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_E, Qt::NoModifier, back ? "" : "e");
        QCoreApplication::sendEvent(&view, &press);
    }
    state.counters["misspelt in note"] = double(view.misspelledRanges().size());
}
BENCHMARK(BM_KeystrokeInCheckedNote)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
