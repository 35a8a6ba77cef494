// Typing into a note of 1.1 MB in one paragraph, in its record window as
// the user opens it, with spelling checked as they type: a letter typed in
// the middle and taken back, in turn. "uncut" shows the same note as one
// laid-out paragraph, as the view did before it showed long paragraphs in
// pieces.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>

#include <cstdio>
#include <string>

#include "BrowserBench.h"
#include "QtBench.h"
#include "cells/ui/KLSpellCheckField.h"
#include "cells/ui/SpellChecker.h"
#include "foundation/UserDefaults.h"

namespace {

// Words of a will and its inventory, some the dictionary does not know.
std::string oneParagraph(std::size_t bytes) {
    static const char* const words[] = {"the",     "testator", "bequeathed", "unto",   "his",    "daughter",
                                        "Margery", "Whitcombe", "one",       "featherbed", "bolster", "and",
                                        "pewter",  "dishes",   "of",         "Tewkesbury", "parish", "yeoman"};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) text += std::string(words[(i * 7 + i / 5) % 18]) + ' ';
    return text;
}

// The note's record window, its text view in front with the cursor in the
// middle of the paragraph.
struct NoteWindow {
    bench::BrowserWindow window;
    kl::KLSpellCheckField* view = nullptr;

    explicit NoteWindow(const std::string& note) : window(gedcom(note)) {
        auto record = window.doc.gedcomModel().recordWithID("@N1@");
        auto* handle = static_cast<kl::BrowserController::Handle*>(window.windows->openRecordBrowser(record));
        kl::BrowserController* browser = handle->controller();
        browser->resize(620, 800);
        browser->show();
        // The pane is built once the window is shown.
        for (int i = 0; i < 50 && !view; ++i) {
            bench::BrowserWindow::settle();
            for (auto* text : browser->findChildren<kl::KLSpellCheckField*>())
                if (text->toPlainText().size() > qsizetype(note.size() / 2)) view = text;
        }
        if (!view)
            for (auto* text : browser->findChildren<kl::KLSpellCheckField*>())
                fprintf(stderr, "text view of %lld characters\n", (long long)text->toPlainText().size());
    }
    static std::string gedcom(const std::string& note) {
        return "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Wren/\n1 NOTE @N1@\n0 @N1@ NOTE " + note + "\n0 TRLR\n";
    }
    void typeInMiddle() {
        QTextCursor middle = view->textCursor();
        middle.setPosition(view->document()->characterCount() / 2);
        view->setTextCursor(middle);
        view->setFocus();
    }
};

void checkSpelling() {
    kl::UserDefaults::standard().setObject(kl::Value(true), kl::kCheckSpellingAsYouType);
    kl::UserDefaults::standard().setObject(kl::Value(false), kl::kAutomaticSpellCorrection);
    kl::KLSpellCheckField::storeSpellingSetting(kl::kCheckSpellingAsYouType, true);
}

void BM_KeystrokeInOneParagraphNote(benchmark::State& state) {
    const bool cut = state.range(0) != 0;
    const std::string note = oneParagraph(1100 * 1024);
    NoteWindow w(note);
    if (!w.view) {
        state.SkipWithError("the note's text view was not found");
        return;
    }
    checkSpelling();
    if (!cut) {
        w.view->setCutsLongParagraphs(false);
        w.view->setPlainText(QString::fromStdString(note));
    }
    w.typeInMiddle();
    bench::BrowserWindow::settle();
    int typed = 0;
    for (auto _ : state) {
        const bool back = typed++ % 2;
        QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_E, Qt::NoModifier, back ? "" : "e");
        QCoreApplication::sendEvent(w.view, &press);
        // The repaint and the spelling of what is shown, as the event loop
        // runs them after a key.
        bench::BrowserWindow::settle();
    }
    state.counters["blocks"] = double(w.view->document()->blockCount());
    state.SetLabel(cut ? "in pieces" : "uncut");
}
BENCHMARK(BM_KeystrokeInOneParagraphNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
