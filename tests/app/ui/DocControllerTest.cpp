// The document controller: every corpus file opened through it, the
// character-set question and its Cancel, Cancel during a read, the title
// and edited mark, Save / Don't Save / Cancel, Save As, Revert, recent
// documents and autosave timers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string_view>
#include <thread>

#include "DocumentSteps.h"
#include "ShownPanels.h"
#include "UiTestSupport.h"
#include "app/ui/AppToolbars.h"
#include "app/ui/DocController.h"
#include "app/ui/DocumentWindow.h"
#include "app/ui/ProgressController.h"
#include "app/ui/QtAutosaveTimer.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "document/CharacterSetQuestion.h"
#include "document/ConsolidationRun.h"
#include "document/DocumentUI.h"
#include "document/ExportOptions.h"
#include "document/GEDCOMDocument.h"
#include "foundation/ByteSink.h"
#include "foundation/MainThreadHold.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/SavesTakenIn.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using SaveAnswer = DocController::SaveAnswer;

constexpr const char* kSmallTree =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Bo /Lee/\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n";

class AnswerQuestion : public CharacterSetQuestion {
public:
    std::optional<CharacterSetChoice> getCharacterSet(const std::optional<std::string>&, std::uint32_t) override {
        ++asked;
        return answer;
    }
    std::optional<CharacterSetChoice> answer = CharacterSetChoice{4, "UTF-8"};
    int asked = 0;
};

// The progress panel's Cancel pressed as soon as the worker runs.
class CancellingProgress : public DocumentUI {
public:
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string&, const std::string&, double) override {
        task.cancelAction();
        return nullptr;
    }
};

// Cancel pressed only once the worker has finished, before its end was
// taken in and the panel went: the main thread is busy meanwhile, so the
// end waits in the event loop's queue.
class LateCancellingProgress : public DocumentUI {
public:
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string&, const std::string&, double) override {
        while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        task.cancelAction();
        return nullptr;
    }
};

// The real panel, shown on the event loop's next turn instead of a second
// into the work.
class PanelAtOnce : public QtDocumentUI {
public:
    bool pauseIn(KLProgress&, double) override { return true; }
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                       double interval) override {
        return ProgressController::showWhileRunning(task, title, label, 0, interval, window(),
                                                    [&task](ProgressController& panel) {
                                                        if (auto* document = dynamic_cast<GEDCOMDocument*>(&task))
                                                            followDocumentSteps(panel, *document);
                                                        else
                                                            followSteps(panel, task);
                                                    });
    }
};

class Documents : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        controller = std::make_unique<DocController>(*defaults);
        controller->setCharacterSetQuestion(&question);
        DocController::Prompts prompts;
        prompts.askSaveChanges = [this](const QString& name) {
            asked.push_back(name.toStdString());
            return saveAnswer;
        };
        prompts.savePath = [this](const QString&) { return savePath; };
        prompts.confirmRevert = [](const QString&) { return true; };
        prompts.confirmAutosave = [] { return true; };
        // A Save As onto a package that is there: the user would have
        // answered the panel's question about it with Replace.
        prompts.confirmReplace = [](const QString&, const QString&) { return true; };
        prompts.alert = [this](const QString& m, const QString& i) { alerts.push_back((m + " | " + i).toStdString()); };
        controller->setPrompts(prompts);
    }
    void TearDown() override {
        controller.reset();
        AppHome::TearDown();
    }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = root() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    DocumentWindow* windowOf(GEDCOMDocument& document) {
        return dynamic_cast<DocumentWindow*>(controller->windowForDocument(document));
    }
    // A small tree opened and saved as Tree.gedpkg, its waits behind
    // `progress` from then on.
    GEDCOMDocument* savedTree(DocumentUI& progress) {
        controller->setProgressUI(&progress);
        GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
        if (!document) return nullptr;
        savePath = root() / "Tree";
        return test::savedAs(*controller, *document) ? document : nullptr;
    }

    AnswerQuestion question;
    std::unique_ptr<DocController> controller;
    std::vector<std::string> asked;
    std::vector<std::string> alerts;
    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    std::optional<fs::path> savePath;
};

// ---- the corpus

std::vector<fs::path> corpusGEDCOMFiles() {
    std::vector<fs::path> files;
    for (const fs::path& file : test::corpusFiles()) {
        std::string extension = file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (extension == ".ged") files.push_back(file);
    }
    return files;
}

class OpenCorpus : public Documents, public ::testing::WithParamInterface<fs::path> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OpenCorpus);

TEST_P(OpenCorpus, OpensInAWindowWithTitleAndCounts) {
    std::string error;
    GEDCOMDocument* document = test::openedDocument(*controller, GetParam(), &error);
    if (GetParam().filename() == "bogus.ged") {
        EXPECT_EQ(document, nullptr);
        EXPECT_EQ(error, "The file does not appear to be a GEDCOM file.");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], "The document \u201Cbogus.ged\u201D could not be opened. | " + error);
        EXPECT_TRUE(controller->documents().empty());
        return;
    }
    ASSERT_NE(document, nullptr) << error;
    DocumentWindow* window = windowOf(*document);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QString title = "Untitled (from " + QString::fromStdString(GetParam().stem().string()) + ")";
    EXPECT_EQ(window->windowTitle(), title + "[*]");
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_FALSE(window->countLines().isEmpty());
    EXPECT_EQ(controller->documentForPath(GetParam()), document);
    // Opening it again brings the same document forward.
    EXPECT_EQ(test::openedDocument(*controller, GetParam()), document);
    EXPECT_EQ(controller->documents().size(), 1u);
}

KL_CORPUS_PRESENCE_TEST(OpenCorpusFiles)

INSTANTIATE_TEST_SUITE_P(Files, OpenCorpus, ::testing::ValuesIn(corpusGEDCOMFiles()), [](const auto& info) {
    std::string name = fs::relative(info.param, test::corpusFolder()).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// ---- the character-set question and cancelling

// A read's note on its file (a character set guessed) comes once the
// database's window is up, so that the window does not come up over it.
TEST_F(Documents, AReadsNoteOnItsFileComesOverTheWindowOfItsDatabase) {
    std::vector<std::pair<std::string, bool>> told;  // the message, and whether a window of a database was up
    DocController::Prompts prompts;
    prompts.alert = [&](const QString& message, const QString&) {
        bool windowUp = false;
        for (GEDCOMDocument* open : controller->documents())
            if (QMainWindow* window = controller->windowForDocument(*open); window && window->isVisible()) windowUp = true;
        told.emplace_back(message.toStdString(), windowUp);
    };
    controller->setPrompts(prompts);
    const std::string guessed = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ren\xe9 /Cl\xe9ment/\n";
    ASSERT_NE(test::openedDocument(*controller, write("guessed.ged", guessed + "0 TRLR\n")), nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].first.starts_with("The character set in the file (UTF-8) did not work")) << told[0].first;
    EXPECT_TRUE(told[0].second) << "the note came before its window";
}

// Only a set the reader does not know is asked about.
TEST_F(Documents, AnUnknownCharacterSetAsksAndCancelGivesTheReadersError) {
    const fs::path file = write("plain.ged", "0 HEAD\n1 CHAR KOI8-R\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n");
    question.answer = std::nullopt;
    std::string error;
    EXPECT_EQ(test::openedDocument(*controller, file, &error), nullptr);
    EXPECT_EQ(question.asked, 1);
    EXPECT_EQ(error, "The character set could not be determined and the user cancelled selection of one.");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "The document \u201Cplain.ged\u201D could not be opened. | " + error);
    EXPECT_TRUE(controller->documents().empty());

    question.answer = CharacterSetChoice{4, "UTF-8"};
    ASSERT_NE(test::openedDocument(*controller, file, &error), nullptr) << error;
    EXPECT_EQ(question.asked, 2);
}

TEST_F(Documents, CancelDuringAReadLeavesTheDocumentUnopened) {
    CancellingProgress progress;
    controller->setProgressUI(&progress);
    // The Cancel comes as soon as the worker runs, but a read that has
    // already finished rightly stands; tens of thousands of records keep
    // this one running well past that moment, even on an idle machine.
    std::string tree = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 40000; ++i)
        tree += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann /Lind/\n1 BIRT\n2 DATE 1 MAR 1850\n";
    tree += "0 TRLR\n";
    std::string error;
    EXPECT_EQ(test::openedDocument(*controller, write("tree.ged", tree), &error), nullptr);
    EXPECT_EQ(error, "") << "a cancelled read is the user's own choice, with nothing to tell";
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_TRUE(controller->recentDocuments().recentDocumentURLs().empty());
}

TEST_F(Documents, ACancelAfterTheReadFinishedStillOpensTheDocument) {
    LateCancellingProgress progress;
    controller->setProgressUI(&progress);
    std::string error;
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree), &error);
    ASSERT_NE(document, nullptr) << error;
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(windowOf(*document)->countLines().contains("INDI\t2"));
}

TEST_F(Documents, ACancelClickedInThePanelAfterTheReadFinishedStillOpensTheDocument) {
    PanelAtOnce progress;
    controller->setProgressUI(&progress);
    bool clicked = false;
    // The end's take-in closes the panel; the click must come between the
    // worker's end and that take-in: the read is long enough to still run
    // when the panel is up, and the wait for its end serves no events, as a
    // click already on its way would find the end still queued.
    test::whenShown<ProgressController>([&](ProgressController& panel) {
        while (panel.progressObject().stillRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        panel.cancelButton()->click();
        clicked = true;
    });
    std::string tree = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 40000; ++i)
        tree += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann /Lind/\n1 BIRT\n2 DATE 1 MAR 1850\n";
    tree += "0 TRLR\n";
    std::string error;
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", tree), &error);
    EXPECT_TRUE(clicked);
    ASSERT_NE(document, nullptr) << error;
    EXPECT_EQ(document->readWriteStatus(), GEDCOMDocument::Done);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(test::shownTopLevel<ProgressController>(), nullptr) << "the panel went with the read";
}

TEST_F(Documents, AMissingFileIsAlerted) {
    std::string error;
    EXPECT_EQ(test::openedDocument(*controller, root() / "gone.gedpkg", &error), nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(error.find("gone.gedpkg"), std::string::npos);
}

// ---- closing, saving, reverting

TEST_F(Documents, ClosingAnEditedDocumentAsksSaveDontSaveOrCancel) {
    struct Case {
        const char* label;
        SaveAnswer answer;
        bool choosesPath;
        bool closes;
        bool saved;
    } cases[] = {{"Cancel", SaveAnswer::Cancel, true, false, false},
                 {"DontSave", SaveAnswer::DontSave, true, true, false},
                 {"Save", SaveAnswer::Save, true, true, true},
                 {"SaveButPanelCancelled", SaveAnswer::Save, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path package = root() / (std::string(c.label) + ".gedpkg");
        GEDCOMDocument* document = test::openedDocument(*controller, write(std::string(c.label) + ".ged", kSmallTree));
        ASSERT_NE(document, nullptr);
        asked.clear();
        saveAnswer = c.answer;
        savePath = c.choosesPath ? std::optional<fs::path>(root() / c.label) : std::nullopt;
        EXPECT_EQ(test::closed(*controller, *document), c.closes);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Untitled (from " + std::string(c.label) + ")");
        EXPECT_EQ(controller->documents().empty(), c.closes);
        EXPECT_EQ(fs::exists(package / (std::string(c.label) + ".ged")), c.saved);
        if (!c.closes) {
            saveAnswer = SaveAnswer::DontSave;
            EXPECT_TRUE(test::closed(*controller, *document));
        }
    }
}

TEST_F(Documents, SaveAsWritesAPackageThatReopensUnedited) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Saved";
    ASSERT_TRUE(test::saved(*controller, *document));
    const fs::path package = root() / "Saved.gedpkg";
    EXPECT_TRUE(fs::exists(package / "Saved.ged"));
    EXPECT_EQ(controller->windowForDocument(*document)->windowTitle(), "Saved[*]");
    EXPECT_FALSE(controller->windowForDocument(*document)->isWindowModified());
    EXPECT_EQ(controller->recentDocuments().recentDocumentURLs().front(), package);
    EXPECT_EQ(controller->documentForPath(package), document);
    ASSERT_TRUE(test::closed(*controller, *document));
    EXPECT_TRUE(asked.empty());

    GEDCOMDocument* again = test::openedDocument(*controller, package.string() + "/");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isDocumentEdited());
    EXPECT_EQ(controller->displayName(*again), "Saved");
    const QStringList counts = windowOf(*again)->countLines();
    EXPECT_TRUE(counts.contains("INDI\t2")) << counts.join(", ").toStdString();
    EXPECT_TRUE(counts.contains("FAM\t1"));
    // Saving a package in place needs no panel.
    savePath.reset();
    again->updateChangeCount(GEDCOMDocument::Change::Done);
    EXPECT_TRUE(test::saved(*controller, *again));
    EXPECT_FALSE(again->isDocumentEdited());
}

// A save to a path without the panel (a script's) of a database that has
// no window here: the package gets its extension, and a place another
// open database is stored in is refused, that database's package as it was.
TEST_F(Documents, SavingADatabaseWithoutAWindowToAPathNamesThePackageAndSparesAnOpenOne) {
    GEDCOMDocument* open = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(open, nullptr);
    savePath = root() / "Saved";
    ASSERT_TRUE(test::saved(*controller, *open));
    const fs::path taken = root() / "Saved.gedpkg" / "Saved.ged";
    const auto before = fs::last_write_time(taken);
    const auto beforeSize = fs::file_size(taken);

    std::unique_ptr<GEDCOMDocument> loose = GEDCOMDocument::makeUntitled(false);
    std::string error;
    EXPECT_TRUE(test::savedTo(*controller, *loose, root() / "Loose", &error)) << error;
    EXPECT_TRUE(fs::exists(root() / "Loose.gedpkg" / "Loose.ged"));
    EXPECT_FALSE(fs::exists(root() / "Loose"));

    EXPECT_FALSE(test::savedTo(*controller, *loose, root() / "." / "Saved", &error));
    EXPECT_EQ(error, "Another open document is stored there; close it first.");
    EXPECT_EQ(fs::last_write_time(taken), before);
    EXPECT_EQ(fs::file_size(taken), beforeSize);
}

// Save As onto a folder of the user's that is not a database: refused with
// its reason, the folder and the document as they were.
TEST_F(Documents, SaveAsOntoAnOrdinaryFolderIsRefusedAndDeletesNothing) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    const fs::path folder = root() / "Photos.gedpkg";
    fs::create_directories(folder / "1901");
    std::ofstream(folder / "1901" / "wedding.jpg", std::ios::binary) << "jpeg";
    savePath = folder;
    EXPECT_FALSE(test::savedAs(*controller, *document));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].ends_with(" could not be saved. | The database could not be saved. '" + folder.string() +
                                    "' is a folder that is not a Kinlore II database."))
        << alerts[0];
    std::ifstream photo(folder / "1901" / "wedding.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(photo), {}), "jpeg");
    EXPECT_TRUE(document->isDocumentEdited());
}

// A package whose GEDCOM file ends early opens, but Save asks where to put
// the database instead of writing over what is left of it.
TEST_F(Documents, SavingAPackageThatEndedEarlyAsksForANewPlace) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Whole";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    ASSERT_TRUE(test::closed(*controller, *document));
    const fs::path gedcom = root() / "Whole.gedpkg" / "Whole.ged";
    std::ifstream in(gedcom, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    text.erase(text.find("0 TRLR"));
    std::ofstream(gedcom, std::ios::binary | std::ios::trunc) << text;

    GEDCOMDocument* cut = test::openedDocument(*controller, root() / "Whole.gedpkg");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->isDocumentEdited());
    EXPECT_TRUE(cut->readWriteMessage().value_or("").starts_with("The database's GEDCOM file ends early"));
    savePath = root() / "Recovered";
    ASSERT_TRUE(test::saved(*controller, *cut));
    EXPECT_TRUE(fs::exists(root() / "Recovered.gedpkg" / "Recovered.ged"));
    std::ifstream kept(gedcom, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text) << "the damaged package is left alone";
}

TEST_F(Documents, RevertReadsTheSavedPackageAgain) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    test::reverted(*controller, *document);  // nothing saved yet
    EXPECT_EQ(controller->documents(), std::vector<GEDCOMDocument*>{document});
    savePath = root() / "Kept";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    document->gedcomModel().createNewRecordOfType("INDI");
    document->updateChangeCount(GEDCOMDocument::Change::Done);

    test::reverted(*controller, *document);
    ASSERT_EQ(controller->documents().size(), 1u);
    GEDCOMDocument* reverted = controller->documents().front();
    EXPECT_FALSE(reverted->isDocumentEdited());
    EXPECT_TRUE(windowOf(*reverted)->countLines().contains("INDI\t2"));
    EXPECT_EQ(controller->displayName(*reverted), "Kept");
}

// A change the user makes while a revert reads the saved version would be
// dropped with the database the read replaces: the database is kept as it
// is then, and the user is told. The autosave leaves the database alone
// while it is being reverted.
TEST_F(Documents, AChangeWhileARevertReadsKeepsTheDatabaseAsItIsThen) {
    DocumentUI progress;
    GEDCOMDocument* document = savedTree(progress);
    ASSERT_NE(document, nullptr);
    std::atomic<bool> reading{false}, changed{false};
    GEDCOMDocument::setReadStarting([&](const fs::path&) {
        reading = true;
        for (int wait = 0; !changed && wait < test::kGiveUpMilliseconds; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    struct Unhook {
        std::atomic<bool>& changed;
        ~Unhook() {
            changed = true;
            GEDCOMDocument::setReadStarting(nullptr);
        }
    } unhook{changed};
    const struct {
        const char* name;
        void (*change)(GEDCOMDocument&);
        std::size_t sources;  // after it
    } cases[] = {
        {"an edit",
         [](GEDCOMDocument& d) {
             d.gedcomModel().createNewRecordOfType("SOUR");
             d.updateChangeCount(GEDCOMDocument::Change::Done);
         },
         1},
        {"an undo", [](GEDCOMDocument& d) { d.undo().undo(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reading = false;
        changed = false;
        alerts.clear();
        // The change the revert is asked to drop.
        document->undo().beginUndoGrouping();
        document->undo().registerUndo(document, [] {});
        document->undo().endUndoGrouping();
        ASSERT_TRUE(document->isDocumentEdited());
        controller->revertDocument(*document);
        ASSERT_TRUE(test::spinUntil([&] { return reading.load(); }));
        document->doAutoSave();
        EXPECT_FALSE(document->saving()) << "an autosave while the revert reads";
        c.change(*document);
        changed = true;
        ASSERT_TRUE(test::spinUntil([&] { return !controller->opening(); })) << "the revert never ended";
        EXPECT_EQ(controller->documents(), std::vector<GEDCOMDocument*>{document});
        EXPECT_EQ(document->gedcomModel().numberOfType("SOUR"), c.sources);
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_EQ(alerts, std::vector<std::string>{"The document \u201CTree\u201D was not reverted. | It was changed "
                                                   "while its saved version was read; it is kept as it is now."});
    }
    // With nothing changed meanwhile it is reverted.
    changed = true;
    document->gedcomModel().createNewRecordOfType("SOUR");
    document->updateChangeCount(GEDCOMDocument::Change::Done);
    test::reverted(*controller, *document);
    ASSERT_EQ(controller->documents().size(), 1u);
    EXPECT_NE(controller->documents().front(), document);
    EXPECT_EQ(controller->documents().front()->gedcomModel().numberOfType("SOUR"), 0u);
    EXPECT_FALSE(controller->documents().front()->isDocumentEdited());
}

// The window's edited mark follows the change count: an edit after a save
// marks it, undoing the edit returns to the saved state, redoing marks it
// again.
TEST_F(Documents, TheEditedMarkFollowsEditsUndoAndRedo) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    QMainWindow* window = controller->windowForDocument(*document);
    EXPECT_TRUE(window->isWindowModified());  // an import is a new, unsaved database
    savePath = root() / "Marked";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    EXPECT_FALSE(window->isWindowModified());

    document->undo().beginUndoGrouping();
    document->gedcomModel().createNewRecordOfType("INDI");
    document->undo().setActionName("New Individual");
    document->undo().endUndoGrouping();
    EXPECT_TRUE(window->isWindowModified());
    document->undo().undo();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_FALSE(document->isDocumentEdited());
    document->undo().redo();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), "Marked[*]");
    // A save clears the mark and the history.
    ASSERT_TRUE(test::saved(*controller, *document));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_FALSE(document->undo().canUndo());
}

TEST_F(Documents, AWindowTakesTheStoredToolbarStyle) {
    AppController::initialize(*defaults);
    AppController::setToolbarStylePreference(3, *defaults);
    GEDCOMDocument* document = controller->newDocument();
    ASSERT_NE(document, nullptr);
    QMainWindow* window = controller->windowForDocument(*document);
    EXPECT_EQ(AppToolbars::toolbarStyle(*window), 3);
    EXPECT_EQ(window->iconSize(), QSize(28, 28));
    EXPECT_EQ(window->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(Documents, NewDocumentsAreNumberedUntitledWindows) {
    GEDCOMDocument* first = controller->newDocument();
    GEDCOMDocument* second = controller->newDocument();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(controller->windowForDocument(*first)->windowTitle(), "Untitled[*]");
    EXPECT_EQ(controller->windowForDocument(*second)->windowTitle(), "Untitled 2[*]");
    EXPECT_TRUE(test::closedAll(*controller));
    EXPECT_FALSE(controller->hasDocumentsOfClass());
}

TEST_F(Documents, APackageGetsARunningAutosaveTimerFromThePreference) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Timed";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    ASSERT_TRUE(test::closed(*controller, *document));

    defaults->setObject(Value(5), "Autosave minutes");
    UserDefaults::standard().setObject(Value(5), "Autosave minutes");
    GEDCOMDocument* package = test::openedDocument(*controller, root() / "Timed.gedpkg");
    ASSERT_NE(package, nullptr);
    auto* timer = dynamic_cast<QtAutosaveTimer*>(package->autosaveTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(timer->intervalMilliseconds(), 5 * 60 * 1000);
    UserDefaults::standard().removeObjectForKey("Autosave minutes");
}

TEST_F(Documents, TheWindowsCloseBoxGoesThroughTheQuestion) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    saveAnswer = SaveAnswer::Cancel;
    controller->windowForDocument(*document)->close();
    ASSERT_TRUE(test::spinUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(controller->documents().size(), 1u);
    saveAnswer = SaveAnswer::DontSave;
    controller->windowForDocument(*document)->close();
    EXPECT_TRUE(test::spinUntil([&] { return controller->documents().empty(); }));
}

// File > Save over a package another program saved since it was opened:
// the question comes first; Cancel keeps the other program's package with
// no alert, Save Anyway replaces it.
TEST_F(Documents, SaveAsksBeforeReplacingAnotherProgramsSave) {
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Shared";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    const fs::path package = root() / "Shared.gedpkg";

    // The other program: its own document of the same package, saved.
    {
        GEDCOMDocument other;
        ASSERT_TRUE(other.readFromURL(package, GEDCOMDocument::kPackageType));
        other.gedcomModel().createNewRecordOfType("INDI");
        ASSERT_TRUE(other.saveToURL(package));
    }
    auto peopleSaved = [&] {
        GEDCOMDocument reread;
        EXPECT_TRUE(reread.readFromURL(package, GEDCOMDocument::kPackageType));
        return reread.gedcomModel().numberOfType("INDI");
    };
    ASSERT_EQ(peopleSaved(), 3u);

    document->gedcomModel().createNewRecordOfType("SOUR");
    document->updateChangeCount(GEDCOMDocument::Change::Done);
    QAction* save = test::menuItem(*controller->windowForDocument(*document), "&File", "&Save");
    ASSERT_NE(save, nullptr);
    std::vector<std::string> questions;
    auto answer = [&](const QString& button, const QString& screenshot) {
        test::whenModal<QMessageBox>([&, button, screenshot](QMessageBox& box) {
            questions.push_back((box.text() + " | " + box.informativeText()).toStdString());
            if (!screenshot.isEmpty()) {
                EXPECT_TRUE(box.grab().save(QString(KL_BINARY_DIR) + "/" + screenshot));
            }
            for (QAbstractButton* each : box.buttons())
                if (each->text() == button) each->click();
        });
    };
    answer("Cancel", "save-over-changes.png");
    save->trigger();
    ASSERT_TRUE(test::spinUntil([&] { return !questions.empty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(questions[0],
              "The database package 'Shared.gedpkg' was changed by another program since it was opened or saved. | "
              "Saving now replaces those changes with the records of this window.");
    EXPECT_TRUE(alerts.empty()) << alerts[0];
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(peopleSaved(), 3u);

    answer("Save Anyway", "");
    save->trigger();
    ASSERT_TRUE(test::spinUntil([&] { return !document->isDocumentEdited(); }));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(peopleSaved(), 2u);
    EXPECT_TRUE(alerts.empty()) << alerts[0];
}

// A save runs to its end however it was asked for: its panel shows no
// Cancel, and Escape does not stop it.
TEST_F(Documents, TheSavesPanelHasNoCancel) {
    PanelAtOnce progress;
    GEDCOMDocument* document = savedTree(progress);
    ASSERT_NE(document, nullptr);
    const fs::path package = root() / "Tree.gedpkg";
    // The records wait to be written until the panel was looked at.
    std::atomic<bool> looked{false};
    document->setSinkFactory([&looked](const fs::path& file) -> std::unique_ptr<ByteSink> {
        const MainThreadHold::Pause letGo;
        for (int wait = 0; !looked && wait < test::kGiveUpMilliseconds; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::make_unique<FileSink>(file);
    });
    const struct {
        const char* door;
        std::function<void()> ask;
    } doors[] = {
        {"File > Save",
         [&] {
             QAction* save = test::menuItem(*controller->windowForDocument(*document), "&File", "&Save");
             ASSERT_NE(save, nullptr);
             // The menu's command runs on the loop's next turn.
             save->trigger();
             EXPECT_TRUE(test::spinUntil([&] { return !document->isDocumentEdited(); }));
         }},
        {"Save As",
         [&] {
             savePath = root() / "Tree";
             EXPECT_TRUE(test::savedAs(*controller, *document));
         }},
        {"Autosave", [&] { document->doAutoSave(); }},
        {"Closing's Save",
         [&] {
             saveAnswer = SaveAnswer::Save;
             EXPECT_TRUE(test::closed(*controller, *document));
         }},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.door);
        looked = false;
        document->gedcomModel().createNewRecordOfType("SOUR");
        document->updateChangeCount(GEDCOMDocument::Change::Done);
        bool hidden = false, ranOn = false;
        test::whenShown<ProgressController>([&](ProgressController& panel) {
            hidden = panel.cancelButton()->isHidden();
            QTest::keyClick(&panel, Qt::Key_Escape);
            ranOn = panel.isVisible() && panel.progressObject().stillRunning();
            looked = true;
        });
        const std::size_t sources = document->gedcomModel().numberOfType("SOUR");
        door.ask();
        // The last door closes the database once its save is over.
        EXPECT_TRUE(test::spinUntil(
            [&] { return looked && (controller->documents().empty() || !document->workUnderWay()); }));
        EXPECT_TRUE(looked) << "the panel came up";
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(ranOn) << "Escape did not stop the save";
        EXPECT_TRUE(alerts.empty()) << alerts.front();
        GEDCOMDocument reread;
        ASSERT_TRUE(reread.readFromURL(package, GEDCOMDocument::kPackageType));
        EXPECT_EQ(reread.gedcomModel().numberOfType("SOUR"), sources) << "the save ran to its end";
    }
}

// While a save's (or a consolidation's) worker runs, a second door is
// asked once from the event loop, as a key, a timer or a client's request
// would ask it while the windows stay live.
class AskedInTheWait : public QtDocumentUI {
public:
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                       double interval) override {
        if (auto door = std::exchange(second, nullptr))
            QTimer::singleShot(0, &loop_, [this, door] {
                asked = true;
                door();
            });
        return QtDocumentUI::showProgress(task, title, label, interval);
    }
    // The document's saves wait in their last step until a door was asked.
    void holdSavesOf(GEDCOMDocument& document) {
        document.setPathSync([this](const fs::path&) {
            for (int wait = 0; !asked && wait < test::kGiveUpMilliseconds; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    }
    std::function<void()> second;
    std::atomic<bool> asked{false};

private:
    QObject loop_;
};

// Two saves of one database asked together, the second while the first's
// worker is in its last step: they run one
// at a time (never two folders written at once), neither is told failed,
// and the package holds every change. A second save with nothing to add is
// left out; one to another package, or after a change made meanwhile, runs
// after the first.
TEST_F(Documents, TwoSavesAskedTogetherRunOneAtATime) {
    AskedInTheWait progress;
    GEDCOMDocument* document = savedTree(progress);
    ASSERT_NE(document, nullptr);
    const fs::path package = root() / "Tree.gedpkg", copy = root() / "Copy.gedpkg";
    auto savingFolders = [&] {
        std::size_t folders = 0;
        for (const auto& entry : fs::directory_iterator(root()))
            if (entry.path().filename().string().find("saving-") != std::string::npos) ++folders;
        return folders;
    };
    std::atomic<std::size_t> mostAtOnce{0}, writes{0};
    document->setSinkFactory([&](const fs::path& file) -> std::unique_ptr<ByteSink> {
        mostAtOnce = std::max<std::size_t>(mostAtOnce, savingFolders());
        ++writes;
        return std::make_unique<FileSink>(file);
    });
    progress.holdSavesOf(*document);
    auto sourcesIn = [](const fs::path& saved) {
        GEDCOMDocument reread;
        EXPECT_TRUE(reread.readFromURL(saved, GEDCOMDocument::kPackageType));
        return reread.gedcomModel().numberOfType("SOUR");
    };
    auto change = [&] {
        document->gedcomModel().createNewRecordOfType("SOUR");
        document->updateChangeCount(GEDCOMDocument::Change::Done);
    };
    auto fileSave = [&] {
        QAction* save = test::menuItem(*controller->windowForDocument(*document), "&File", "&Save");
        ASSERT_NE(save, nullptr);
        save->trigger();
    };
    const struct {
        const char* second;
        std::function<void()> ask;
        std::size_t writes;  // by both saves
        bool toCopy;         // the second writes the copy
    } doors[] = {
        {"File > Save", fileSave, 1, false},
        {"Save As onto its own package", [&] { savePath = package; test::savedAs(*controller, *document); }, 1, false},
        {"Autosave", [&] { document->doAutoSave(); }, 1, false},
        {"a client's save in place", [&] { EXPECT_TRUE(document->saveAndCloseDocument("")); }, 1, false},
        {"a change, then File > Save",
         [&] {
             change();
             test::saved(*controller, *document);
         },
         2, false},
        {"a client's save to another package",
         [&] {
             std::string error;
             EXPECT_TRUE(document->saveAndCloseDocument(copy.string(), &error)) << error;
         },
         2, true},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.second);
        savePath = package;
        change();
        mostAtOnce = 0;
        writes = 0;
        progress.asked = false;
        progress.second = door.ask;
        fileSave();
        ASSERT_TRUE(test::spinUntil([&] { return progress.asked && !document->isDocumentEdited(); }));
        ASSERT_TRUE(test::spinUntil([&] { return !document->workUnderWay(); }));
        EXPECT_TRUE(alerts.empty()) << alerts.front();
        EXPECT_EQ(mostAtOnce.load(), 1u) << "one save at a time";
        EXPECT_EQ(writes.load(), door.writes);
        EXPECT_EQ(sourcesIn(door.toCopy ? copy : package), document->gedcomModel().numberOfType("SOUR"));
        EXPECT_EQ(savingFolders(), 0u);
        alerts.clear();
    }
}

// A database's window closed while its save waits for the worker: the
// close comes once the save is over, with nothing left to ask about, and
// the package holds every change.
TEST_F(Documents, ClosingTheWindowWhileItsDatabaseIsSavedClosesItAfterTheSave) {
    AskedInTheWait progress;
    GEDCOMDocument* document = savedTree(progress);
    ASSERT_NE(document, nullptr);
    progress.holdSavesOf(*document);
    document->gedcomModel().createNewRecordOfType("SOUR");
    document->updateChangeCount(GEDCOMDocument::Change::Done);
    saveAnswer = SaveAnswer::DontSave;
    progress.second = [&] { controller->windowForDocument(*document)->close(); };
    EXPECT_TRUE(test::saved(*controller, *document));
    EXPECT_TRUE(progress.asked);
    ASSERT_TRUE(test::spinUntil([&] { return controller->documents().empty(); }));
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    GEDCOMDocument reread;
    ASSERT_TRUE(reread.readFromURL(root() / "Tree.gedpkg", GEDCOMDocument::kPackageType));
    EXPECT_EQ(reread.gedcomModel().numberOfType("SOUR"), 1u);
}

// File > Revert to Saved asked while the database is saved (the menu
// command taken while the save's worker runs): the revert comes once the save is
// over, instead of taking the database from under it, and reads the
// package that save wrote.
TEST_F(Documents, RevertingWhileTheDatabaseIsSavedRevertsAfterTheSave) {
    AskedInTheWait progress;
    GEDCOMDocument* document = savedTree(progress);
    ASSERT_NE(document, nullptr);
    document->setPathSync([&](const fs::path&) {
        for (int wait = 0; !progress.asked && wait < test::kGiveUpMilliseconds; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    document->gedcomModel().createNewRecordOfType("SOUR");
    document->updateChangeCount(GEDCOMDocument::Change::Done);
    progress.second = [&] {
        QAction* revert = test::menuItem(*controller->windowForDocument(*document), "&File", "Re&vert to Saved");
        ASSERT_NE(revert, nullptr);
        revert->trigger();
        // The menu's command runs on the event loop's next turn, while the
        // save's worker still waits.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    EXPECT_TRUE(test::saved(*controller, *document));
    EXPECT_TRUE(progress.asked);
    ASSERT_TRUE(test::spinUntil([&] {
        const auto open = controller->documents();
        return open.size() == 1u && open.front() != document;
    }));
    GEDCOMDocument* reverted = controller->documents().front();
    EXPECT_FALSE(reverted->isDocumentEdited());
    EXPECT_EQ(reverted->gedcomModel().numberOfType("SOUR"), 1u);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A database's window closed while a consolidation of its multimedia runs
// on its worker (the close box or File > Close taken meanwhile): the
// close comes once the consolidation has relinked the records, and asks
// about the change it made.
TEST_F(Documents, ClosingTheWindowWhileItsMultimediaIsConsolidatedClosesItAfterTheRun) {
    AskedInTheWait progress;
    controller->setProgressUI(&progress);
    const fs::path picture = write("picture.jpg", "not really a picture");
    GEDCOMDocument* document = test::openedDocument(*controller, 
        write("media.ged", "0 HEAD\n1 CHAR UTF-8\n0 @O1@ OBJE\n1 FILE " + picture.string() + "\n1 FORM jpg\n0 TRLR\n"));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Media";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    const fs::path copies = root() / "copies";
    fs::create_directories(copies);
    saveAnswer = SaveAnswer::DontSave;
    QAction* close = test::menuItem(*controller->windowForDocument(*document), "&File", "&Close");
    ASSERT_NE(close, nullptr);
    // The command is handled on a turn of the event loop while the run's
    // worker still copies.
    std::atomic<bool> closeAsked{false};
    progress.second = [&] {
        QTimer::singleShot(0, [&] {
            close->trigger();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            closeAsked = true;
        });
    };
    {
        ConsolidationRun run(*document, copies.string(), false, true);
        run.setRecordHandled([&](int) {
            for (int wait = 0; !closeAsked && wait < test::kGiveUpMilliseconds; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Looked at as the run is taken in: the close has not come yet.
        std::optional<std::size_t> openAtTheEnd;
        bool editedAtTheEnd = false;
        run.start([&] {
            openAtTheEnd = controller->documents().size();
            editedAtTheEnd = document->isDocumentEdited();
        });
        ASSERT_TRUE(test::spinUntil([&] { return run.finished(); }));
        EXPECT_TRUE(closeAsked);
        EXPECT_TRUE(progress.asked);
        EXPECT_EQ(run.changedLinks(), 1);
        EXPECT_EQ(openAtTheEnd, 1u);
        EXPECT_TRUE(editedAtTheEnd);
    }
    ASSERT_TRUE(test::spinUntil([&] { return controller->documents().empty(); }));
    EXPECT_EQ(asked, std::vector<std::string>{"Media"});
    EXPECT_TRUE(fs::exists(copies / "picture.jpg"));
}

// An export shows its panel beside the live windows while its worker
// writes the records taken as it began; its Cancel leaves the file as it
// was (or, when the export had ended first, whole), and the program goes
// on: the database is saved afterwards.
TEST_F(Documents, AnExportShowsItsPanelAndItsCancelLeavesTheFileAsItWas) {
    QtDispatcher dispatcher;
    Dispatcher::Scope mainThread(dispatcher);
    PanelAtOnce progress;
    controller->setProgressUI(&progress);
    std::string tree = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 20000; ++i)
        tree += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann" + std::to_string(i) + " /Lind/\n1 BIRT\n2 DATE 1850\n";
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", tree + "0 TRLR\n"));
    ASSERT_NE(document, nullptr);
    ExportOptions::setExportCharacterSet("UTF-8");
    ExportOptions::setCurrentEncodingByIndex(2, *defaults);
    ExportOptions::setCurrentLineEndingByIndex(1, *defaults);
    ExportOptions::setExportStyle(3, *defaults);
    const fs::path out = write("out.ged", "the old file\n");
    std::string title, label;
    bool running = false;
    // However slow the main thread is kept, the written file waits for the
    // panel: its Cancel comes while the export still runs.
    std::atomic<bool> panelUp{false};
    document->setExportPlacing([&panelUp] {
        for (int step = 0; !panelUp && step < test::kGiveUpMilliseconds; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    test::whenShown<ProgressController>([&](ProgressController& panel) {
        running = panel.progressObject().stillRunning();
        title = panel.progressStep()->text().toStdString();
        label = panel.numTask()->text().toStdString();
        panel.cancelButton()->click();
        panelUp = true;
    });
    std::optional<bool> exported;
    document->startExport(out, ExportOptions::currentChoice(), true,
                          [&exported](bool done, const std::string&) { exported = done; });
    ASSERT_TRUE(test::spinUntil([&] { return exported.has_value(); }));
    document->setExportPlacing({});
    const bool written = *exported;
    EXPECT_EQ(title, "Exporting GEDCOM file 'out.ged'");
    EXPECT_EQ(label, "Records Saved:");
    std::ifstream in(out, std::ios::binary);
    const std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(left == "the old file\n", !written);
    EXPECT_TRUE(left == "the old file\n" || left.ends_with("0 TRLR\n"));
    EXPECT_FALSE(fs::exists(GEDCOMDocument::exportTemporary(out)));
    if (!written) {
        EXPECT_TRUE(running) << "cancelled while it ran";
    }
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    savePath = root() / "Tree";
    EXPECT_TRUE(test::savedAs(*controller, *document));
    EXPECT_TRUE(fs::exists(root() / "Tree.gedpkg" / "Tree.ged"));
}

// Another database's autosave that comes while a database is exported
// (its timer handled while the export's worker runs) writes its package as every
// save does, not in the line endings the export was asked for.
TEST_F(Documents, AnAutosaveDuringAnotherDatabasesExportWritesItsOwnPackage) {
    QtDispatcher dispatcher;
    Dispatcher::Scope mainThread(dispatcher);
    AskedInTheWait progress;
    GEDCOMDocument* saved = savedTree(progress);
    ASSERT_NE(saved, nullptr);
    std::string tree = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 2000; ++i)
        tree += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann" + std::to_string(i) + " /Lind/\n";
    GEDCOMDocument* exported = test::openedDocument(*controller, write("other.ged", tree + "0 TRLR\n"));
    ASSERT_NE(exported, nullptr);
    ExportOptions::setExportCharacterSet("UTF-8");
    ExportOptions::setCurrentEncodingByIndex(2, *defaults);
    ExportOptions::setExportStyle(3, *defaults);
    const fs::path package = root() / "Tree.gedpkg" / "Tree.ged";
    for (const int ending : {0, 2}) {
        SCOPED_TRACE(ending);
        ExportOptions::setCurrentLineEndingByIndex(ending, *defaults);
        saved->gedcomModel().createNewRecordOfType("SOUR");
        saved->updateChangeCount(GEDCOMDocument::Change::Done);
        progress.second = [&] { saved->doAutoSave(); };
        const fs::path out = root() / "out.ged";
        std::optional<bool> done;
        exported->startExport(out, ExportOptions::currentChoice(), true,
                              [&done](bool told, const std::string&) { done = told; });
        ASSERT_TRUE(test::spinUntil([&] { return done && progress.asked && !saved->workUnderWay(); }));
        EXPECT_TRUE(*done);
        EXPECT_FALSE(saved->isDocumentEdited());
        std::ifstream in(package, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find('\r'), std::string::npos);
        GEDCOMDocument reread;
        ASSERT_TRUE(reread.readFromURL(root() / "Tree.gedpkg", GEDCOMDocument::kPackageType));
        EXPECT_EQ(reread.gedcomModel().numberOfType("SOUR"), saved->gedcomModel().numberOfType("SOUR"));
        std::ifstream copy(out, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(written.ends_with(ending == 0 ? "0 TRLR\r" : "0 TRLR\r\n"));
        EXPECT_TRUE(alerts.empty()) << alerts.front();
        progress.asked = false;
    }
    ExportOptions::setCurrentLineEndingByIndex(1, *defaults);
}

TEST(DocumentTypes, PackagesByExtensionOrFolder) {
    EXPECT_EQ(DocController::typeForPath("/x/Tree.gedpkg/"), GEDCOMDocument::kPackageType);
    EXPECT_EQ(DocController::typeForPath("/x/Tree.gedpkg"), GEDCOMDocument::kPackageType);
    EXPECT_EQ(DocController::typeForPath("/x/tree.ged"), GEDCOMDocument::kGEDCOMType);
    EXPECT_EQ(DocController::typeForPath(fs::temp_directory_path()), GEDCOMDocument::kPackageType);
}

// File > Open... starts in the folder of the front document's file, else in
// the user's documents folder; never in the process's working folder.
TEST_F(Documents, TheOpenPanelStartsInTheFrontDocumentsFolder) {
    fs::create_directories(root() / "Documents");
    fs::create_directories(root() / "papers");
    const fs::path file = write("papers/tree.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n");
    PanelAtOnce progress;
    controller->setProgressUI(&progress);
    auto panelFolderFrom = [](QMainWindow* window) {
        QAction* open = nullptr;
        for (QAction* menu : window->menuBar()->actions())
            if (menu->menu() && menu->text() == "&File")
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == "&Open…") open = item;
        EXPECT_NE(open, nullptr);
        QString shown;
        if (!open) return shown;
        test::whenModal<QFileDialog>([&shown](QFileDialog& panel) {
            shown = panel.directory().absolutePath();
            panel.reject();
        });
        open->trigger();
        EXPECT_TRUE(test::processUntil([&] { return !shown.isEmpty(); }));
        return shown;
    };
    GEDCOMDocument* untitled = controller->newDocument();
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(panelFolderFrom(windowOf(*untitled)).toStdString(), (root() / "Documents").string())
        << "an untitled document has no folder of its own";
    GEDCOMDocument* opened = test::openedDocument(*controller, file);
    ASSERT_NE(opened, nullptr);
    windowOf(*opened)->activateWindow();
    EXPECT_EQ(panelFolderFrom(windowOf(*opened)).toStdString(), (root() / "papers").string());
    EXPECT_EQ(controller->documents().size(), 2u) << "the panel was cancelled";
}

// File > Save As... of an open package shows the folder that holds it, with
// the package named, so that a new name is written beside it; File >
// Open... lists the package as a file and Return opens it.
TEST_F(Documents, SaveAsBesideTheOpenPackageAndOpenAPackageWithReturn) {
    PanelAtOnce progress;
    controller->setProgressUI(&progress);
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Old";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    const fs::path old = root() / "Old.gedpkg";
    ASSERT_TRUE(fs::exists(old / "Old.ged"));
    // The real panels from here on.
    DocController::Prompts prompts;
    prompts.askSaveChanges = [](const QString&) { return SaveAnswer::DontSave; };
    prompts.alert = [this](const QString& m, const QString& i) { alerts.push_back((m + " | " + i).toStdString()); };
    controller->setPrompts(prompts);

    QMainWindow* window = controller->windowForDocument(*document);
    QAction* saveAs = test::menuItem(*window, "&File", "Save &As…");
    ASSERT_NE(saveAs, nullptr);
    std::string shown, named;
    test::whenModal<QFileDialog>([&](QFileDialog& panel) {
        shown = panel.directory().absolutePath().toStdString();
        auto* name = panel.findChild<QLineEdit*>("fileNameEdit");
        named = name->text().toStdString();
        // Typed as the user types: the package named at the start is no
        // longer the choice.
        name->setFocus();
        if (!name->hasFocus()) panel.findChild<QListView*>("listView")->clearSelection();
        name->selectAll();
        QTest::keyClicks(name, "New");
        static_cast<QDialog&>(panel).accept();
    });
    const test::SavesTakenIn saves(*document);
    saveAs->trigger();
    // The package is written on the save's worker; the database takes its
    // name when the save's end is taken in.
    ASSERT_TRUE(test::processUntil([&] { return saves.count() == 1 && !document->workUnderWay(); }));
    EXPECT_TRUE(fs::exists(root() / "New.gedpkg" / "New.ged"));
    EXPECT_EQ(shown, root().string());
    EXPECT_EQ(named, "Old.gedpkg");
    EXPECT_FALSE(fs::exists(old / "New.gedpkg")) << "nothing is written inside the open package";
    EXPECT_EQ(controller->displayName(*document), "New");
    ASSERT_TRUE(test::closed(*controller, *document));

    GEDCOMDocument* untitled = controller->newDocument();
    ASSERT_NE(untitled, nullptr);
    QAction* open = test::menuItem(*controller->windowForDocument(*untitled), "&File", "&Open…");
    ASSERT_NE(open, nullptr);
    bool chose = false;
    test::whenModal<QFileDialog>([&](QFileDialog& panel) {
        panel.setDirectory(QString::fromStdString(root().string()));
        auto* list = panel.findChild<QListView*>("listView");
        QModelIndex package;
        test::processUntil([&] {
            const QModelIndex top = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(top); ++r)
                if (list->model()->index(r, 0, top).data().toString() == "Old.gedpkg")
                    package = list->model()->index(r, 0, top);
            return package.isValid();
        });
        list->setCurrentIndex(package);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        chose = true;
    });
    open->trigger();
    ASSERT_TRUE(test::processUntil([&] { return chose && controller->documentForPath(old) != nullptr; }));
    EXPECT_EQ(controller->displayName(*controller->documentForPath(old)), "Old");
}

// File > Save As... through the panel. The panel adds ".gedpkg" only to
// a name with no dot in it and asks about the name it returns; the
// extension the save adds to "Tree.v2" makes another name, whose package
// is replaced only on the user's word. Answered Cancel, nothing is
// written and the database stays on its file with its changes.
struct TypedNameCase {
    const char* label;
    const char* typed;
    const char* existing;  // a package already there, or nullptr
    bool replace;          // the answer to whichever question comes
    const char* written;   // the package the database is saved to, or nullptr
    bool saveAsks;         // the save's question about the package
    bool panelAsks;        // the panel's own question about the name chosen
};

const TypedNameCase kTypedNameCases[] = {
    {"AnotherDotAnsweredCancel", "Tree.v2", "Tree.v2.gedpkg", false, nullptr, true, false},
    {"AnotherDotAnsweredReplace", "Tree.v2", "Tree.v2.gedpkg", true, "Tree.v2.gedpkg", true, false},
    {"AnotherDotNothingThere", "Fresh.v2", nullptr, true, "Fresh.v2.gedpkg", false, false},
    // Asked once, by the panel, about the name it returns.
    {"TypedWithTheExtension", "Tree.v2.gedpkg", "Tree.v2.gedpkg", true, "Tree.v2.gedpkg", false, true},
    {"NoDotThePanelAdds", "Tree", "Tree.gedpkg", true, "Tree.gedpkg", false, true},
};

class SaveAsTypedName : public Documents, public ::testing::WithParamInterface<TypedNameCase> {};

// Every file of a package, by its path inside it, with its bytes.
std::map<std::string, std::string> packageFiles(const fs::path& package) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(package)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), package).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST_P(SaveAsTypedName, AsksBeforeReplacingThePackageThePanelDidNotAskAbout) {
    const TypedNameCase& row = GetParam();
    GEDCOMDocument* document = test::openedDocument(*controller, write("tree.ged", kSmallTree));
    ASSERT_NE(document, nullptr);
    savePath = root() / "Old";
    ASSERT_TRUE(test::savedAs(*controller, *document));
    const fs::path old = root() / "Old.gedpkg";
    std::map<std::string, std::string> before;
    if (row.existing) {
        // Another database's package, saved by this program.
        GEDCOMDocument* other = test::openedDocument(
            *controller, write("other.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Cy /Moe/\n0 TRLR\n"));
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(test::savedTo(*controller, *other, root() / row.existing));
        ASSERT_TRUE(test::closed(*controller, *other));
        before = packageFiles(root() / row.existing);
        ASSERT_FALSE(before.empty());
    }
    document->gedcomModel().createNewRecordOfType("SOUR");
    document->updateChangeCount(GEDCOMDocument::Change::Done);

    // The real panel from here on; the save's question answered here.
    std::vector<std::string> saveQuestions, panelQuestions;
    DocController::Prompts prompts;
    prompts.askSaveChanges = [](const QString&) { return SaveAnswer::DontSave; };
    prompts.alert = [this](const QString& m, const QString& i) { alerts.push_back((m + " | " + i).toStdString()); };
    prompts.confirmReplace = [&](const QString& message, const QString&) {
        saveQuestions.push_back(message.toStdString());
        return row.replace;
    };
    controller->setPrompts(prompts);
    QMainWindow* window = controller->windowForDocument(*document);
    QAction* saveAs = test::menuItem(*window, "&File", "Save &As…");
    ASSERT_NE(saveAs, nullptr);
    bool chosen = false;
    test::whenModal<QFileDialog>([&](QFileDialog& panel) {
        auto* name = panel.findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        if (!name->hasFocus()) panel.findChild<QListView*>("listView")->clearSelection();
        name->selectAll();
        QTest::keyClicks(name, row.typed);
        if (row.panelAsks)
            test::whenModal<QMessageBox>([&](QMessageBox& question) {
                panelQuestions.push_back(question.text().toStdString());
                question.button(row.replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        static_cast<QDialog&>(panel).accept();
        chosen = true;
    });
    const test::SavesTakenIn saves(*document);
    saveAs->trigger();
    // Over with the save taken in, or with Cancel in the question.
    ASSERT_TRUE(test::processUntil([&] {
        return chosen && (saves.count() == 1 ? !document->workUnderWay() : !row.replace && !saveQuestions.empty());
    }));

    const std::string asked = std::string("\u201c") + (row.existing ? row.existing : "") +
                              "\u201d already exists. Do you want to replace it?";
    EXPECT_EQ(saveQuestions, row.saveAsks ? std::vector<std::string>{asked} : std::vector<std::string>{});
    EXPECT_EQ(panelQuestions.size(), row.panelAsks ? 1u : 0u);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    if (std::string_view(row.typed).ends_with(".v2")) {
        EXPECT_FALSE(fs::exists(root() / row.typed)) << "nothing under the name as typed";
    }
    if (row.written) {
        const fs::path package = root() / row.written;
        EXPECT_EQ(controller->documentForPath(package), document);
        EXPECT_EQ(controller->displayName(*document).toStdString(), package.stem().string());
        EXPECT_FALSE(document->isDocumentEdited());
        GEDCOMDocument reread;
        ASSERT_TRUE(reread.readFromURL(package, GEDCOMDocument::kPackageType));
        EXPECT_EQ(reread.gedcomModel().numberOfType("SOUR"), 1u) << "the database's records, not the other's";
        EXPECT_EQ(reread.gedcomModel().numberOfType("INDI"), 2u);
    } else {
        EXPECT_EQ(packageFiles(root() / row.existing), before) << "the package is left byte for byte";
        EXPECT_EQ(saves.count(), 0);
        EXPECT_FALSE(document->workUnderWay());
        EXPECT_EQ(controller->documentForPath(old), document);
        EXPECT_EQ(controller->displayName(*document), "Old");
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Panel, SaveAsTypedName, ::testing::ValuesIn(kTypedNameCases), test::CaseName());

// Where the desktop binds no standard keys (a bare X server, offscreen),
// Quit and Preferences… still answer Ctrl+Q and Ctrl+,.
TEST_F(Documents, QuitAndPreferencesKeepTheirShortcutsWithoutADesktopTheme) {
    GEDCOMDocument* document = controller->newDocument();
    ASSERT_NE(document, nullptr);
    QMainWindow* window = controller->windowForDocument(*document);
    QAction* preferences = test::menuItem(*window, "&File", "Preferences…");
    QAction* quit = test::menuItem(*window, "&File", "&Quit");
    ASSERT_TRUE(preferences && quit);
    EXPECT_EQ(preferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

}  // namespace
}  // namespace kl
