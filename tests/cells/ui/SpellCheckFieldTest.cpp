// The spelling settings of every record text view follow one toggle; misspelt
// words are marked and corrected, quotes and dashes made smart on request;
// the views take pasted text as plain text only.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cells/ui/KLSpellCheckField.h"
#include "cells/ui/KLTextField.h"
#include "cells/ui/SpellChecker.h"
#include "foundation/UserDefaults.h"

namespace kl {
namespace {

// Keeps the settings in a temporary folder, so that the toggles under test don't change those of
// the person running them. TearDown points the standard settings away from the folder before
// folder_ is destroyed and the folder removed with it.
class SpellCheckFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        UserDefaults::configureStandard(UserDefaults::defaultDomain, folder_.path().toStdString());
        // Both settings are written out, so each test starts with marking on and correction off
        // whatever the defaults are.
        UserDefaults::standard().setObject(Value(true), kCheckSpellingAsYouType);
        UserDefaults::standard().setObject(Value(false), kAutomaticSpellCorrection);
    }
    void TearDown() override { UserDefaults::configureStandard(UserDefaults::defaultDomain); }

    QTemporaryDir folder_;
};

TEST_F(SpellCheckFieldTest, ToggleInOneViewReachesEveryView) {
    KLSpellCheckField first, second;
    ASSERT_TRUE(first.isContinuousSpellCheckingEnabled());

    second.toggleContinuousSpellChecking();
    EXPECT_FALSE(UserDefaults::standard().boolForKey(kCheckSpellingAsYouType));
    EXPECT_FALSE(first.isContinuousSpellCheckingEnabled());
    EXPECT_FALSE(second.isContinuousSpellCheckingEnabled());

    // This time the other view does the toggling, so neither of the two is special.
    first.toggleAutomaticSpellingCorrection();
    EXPECT_TRUE(UserDefaults::standard().boolForKey(kAutomaticSpellCorrection));
    EXPECT_TRUE(second.isAutomaticSpellingCorrectionEnabled());
}

TEST_F(SpellCheckFieldTest, MenuTogglesShowAndChangeTheSetting) {
    KLSpellCheckField view;
    QMenu menu;
    view.addSpellingActions(&menu);
    // The tests below rely on this order: the checking toggle comes first and the Substitutions
    // submenu last.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[2]->text(), "Substitutions");
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    menu.actions()[0]->trigger();
    EXPECT_FALSE(view.isContinuousSpellCheckingEnabled());
}

TEST_F(SpellCheckFieldTest, PastesPlainTextOnly) {
    KLSpellCheckField view;
    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here. It
    // carries both forms, which leaves the choice of the plain one to the view.
    auto* rich = new QMimeData;
    rich->setHtml("<b>Bold</b> text");
    rich->setText("Bold text");
    QGuiApplication::clipboard()->setMimeData(rich);
    view.insertPlainText("x ");
    view.paste();
    EXPECT_EQ(view.toPlainText(), "x Bold text");
    // Qt writes bold text with this weight in its HTML. The check is needed because toPlainText
    // would read the same had the formatting come along.
    EXPECT_FALSE(view.document()->toHtml().contains("font-weight:700"));
}

// ---- checking, guesses, learned words and substitutions

class SpellingTest : public SpellCheckFieldTest {
protected:
    // The folder is new for each test, so the word list does not exist yet and no word counts as
    // learned. The assertion makes these tests fail with the checker's own message where the
    // dictionary is not installed.
    void SetUp() override {
        SpellCheckFieldTest::SetUp();
        words_ = std::filesystem::path(folder_.path().toStdString()) / SpellChecker::userWordsName;
        SpellChecker::shared().load(dictionary, words_);
        ASSERT_TRUE(SpellChecker::shared().isAvailable()) << SpellChecker::shared().problem().toStdString();
    }
    void TearDown() override {
        // The checker is shared by the whole process and the two smart flags are static, so words
        // and flags left behind would change the tests that follow. Loading with an empty path
        // lets go of the list in the temporary folder.
        SpellChecker::shared().load(dictionary, {});
        KLTextField::smartQuotes = KLTextField::smartDashes = false;
        SpellCheckFieldTest::TearDown();
    }
    static QStringList titles(const QMenu& menu) {
        QStringList found;
        for (const QAction* item : menu.actions()) found << item->text();
        return found;
    }

    // The path has no extension: the checker adds it, as the missing dictionary test shows by
    // expecting a name that ends in .aff.
    static constexpr const char* dictionary = "/usr/share/hunspell/en_US";
    std::filesystem::path words_;
};

// Each pair is the start and length of a word in UTF-16 units, not in UTF-8 bytes: the typographic
// apostrophe counts as one, so the second don't is 10, 5. Quotes around a word are left out, a
// hyphen parts two words, and words with digits, web addresses and mail addresses are passed over
// whole. After the web address, which fills 4 to 31, the next word starts at 33.
TEST(SpellCheckerWords, SplitsTextIntoTheWordsWorthChecking) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> words;
    } const cases[] = {
        {"Jhon was borm", {{0, 4}, {5, 3}, {9, 4}}},
        {"don't and don\u2019t", {{0, 5}, {6, 3}, {10, 5}}},
        {"'quoted'", {{1, 6}}},
        {"well-known", {{0, 4}, {5, 5}}},
        {"the 1st and 2nd", {{0, 3}, {8, 3}}},
        {"see https://kinlore.example/wrds or mail me@exmple.org.", {{0, 3}, {33, 2}, {36, 4}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SpellChecker::words(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST_F(SpellingTest, MarksMisspeltWordsAndOffersGuessesAndLearnSpelling) {
    KLSpellCheckField view, other;
    other.setPlainText("Vessland");
    view.setPlainText("Jhon was borm in Vessland");
    using Ranges = std::vector<std::pair<int, int>>;
    // Jhon starts at 0, borm at 9 and Vessland at 17; the correct words between them give no
    // range.
    EXPECT_EQ(view.misspelledRanges(), (Ranges{{0, 4}, {9, 4}, {17, 8}}));

    QMenu menu;
    // Position 11 lies inside borm, which covers 9 to 12; the 6 used below lies inside was, which
    // covers 5 to 7.
    view.addSpellingGuesses(&menu, 11);
    EXPECT_TRUE(titles(menu).contains("born"));
    QMenu onCorrect;
    view.addSpellingGuesses(&onCorrect, 6);
    EXPECT_TRUE(onCorrect.actions().isEmpty()) << "no guesses for a correct word";

    for (QAction* item : menu.actions())
        if (item->text() == "born") item->trigger();
    // The guess is as long as the word it replaces, so Vessland still starts at 17 in the check
    // that follows.
    EXPECT_EQ(view.toPlainText(), "Jhon was born in Vessland");
    EXPECT_EQ(view.misspelledRanges(), (Ranges{{0, 4}, {17, 8}}));

    QMenu onName;
    view.addSpellingGuesses(&onName, 20);
    QAction* learn = nullptr;
    for (QAction* item : onName.actions())
        if (item->text() == "Learn Spelling") learn = item;
    ASSERT_NE(learn, nullptr);
    learn->trigger();
    EXPECT_EQ(view.misspelledRanges(), (Ranges{{0, 4}}));
    // The other view got its text before the word was learned and is not touched since, so
    // learning has to reach views that are already open.
    EXPECT_TRUE(other.misspelledRanges().empty()) << "learned in every view";

    // The word is the user's from now on, in the library's list.
    std::ifstream list(words_);
    std::string line;
    ASSERT_TRUE(std::getline(list, line));
    EXPECT_EQ(line, "Vessland");
    // A checker of its own, not the shared one, can know the word only from the file, which shows
    // that the list is read back as well as written.
    SpellChecker again;
    again.load(dictionary, words_);
    EXPECT_TRUE(again.isCorrect("Vessland"));
}

// A learned word is known after a restart in whatever form it was learned
// and whatever form it is met in: the typographic apostrophe of smart
// quotes or a paste, the typewriter's, the modifier letter, and accents
// composed or combining.
TEST_F(SpellingTest, ALearnedWordIsKnownAfterARestartInAnyFormOfItsMarks) {
    struct Case {
        const char* learned;
        std::vector<const char*> met;
    } const cases[] = {
        {"Mc\u2019Gonaglex", {"Mc\u2019Gonaglex", "Mc'Gonaglex"}},
        {"O'Vesslandx", {"O'Vesslandx", "O\u2019Vesslandx"}},
        {"Ha\u02BCulanix", {"Ha\u02BCulanix", "Ha'ulanix", "Ha\u2019ulanix"}},
        {"A\u030Adegardx", {"\u00C5degardx", "A\u030Adegardx"}},
        {"\u00F8deg\u00E5rdx", {"\u00F8deg\u00E5rdx", "\u00F8dega\u030Ardx"}},
    };
    using Ranges = std::vector<std::pair<int, int>>;
    for (const Case& c : cases) {
        const QString learned = QString::fromUtf8(c.learned);
        KLSpellCheckField view;
        view.setPlainText("In " + learned);
        // The word starts at 3, after "In ", and a combining mark counts as a unit of its own: the
        // A with its ring and degardx make 9. The check also proves that the word is still
        // unknown, so that neither the dictionary nor an earlier case explains the result below.
        ASSERT_EQ(view.misspelledRanges(), (Ranges{{3, int(learned.size())}})) << c.learned;
        QMenu menu;
        view.addSpellingGuesses(&menu, 4);
        QAction* learn = nullptr;
        for (QAction* item : menu.actions())
            if (item->text() == "Learn Spelling") learn = item;
        ASSERT_NE(learn, nullptr) << c.learned;
        learn->trigger();
        for (const char* met : c.met) {
            KLSpellCheckField other;
            other.setPlainText(QString::fromUtf8(met));
            EXPECT_TRUE(other.misspelledRanges().empty()) << c.learned << " met as " << met << " before a restart";
        }
    }
    // The program starts again with the list as it was written.
    SpellChecker::shared().load(dictionary, words_);
    for (const Case& c : cases)
        for (const char* met : c.met) {
            // A new view for each form, made after the reload, gets its answer from the list on
            // disk and not from marks worked out earlier.
            KLSpellCheckField view;
            view.setPlainText(QString::fromUtf8(met));
            EXPECT_TRUE(view.misspelledRanges().empty()) << c.learned << " met as " << met << " after a restart";
        }
    // One letter more than a learned word is still a mistake, so a learned word does not cover
    // longer ones that begin with it.
    KLSpellCheckField unlearned;
    unlearned.setPlainText("Mc\u2019Gonaglexx");
    EXPECT_EQ(unlearned.misspelledRanges().size(), 1u) << "only the words learned";
}

// A note of a megabyte in one paragraph: Qt lays out the whole paragraph
// with every underline at each keystroke, and marking all of it cost about
// a second a key. Only the words around the part shown are marked; those
// shown after scrolling are marked then.
TEST_F(SpellingTest, ALongParagraphIsMarkedOnlyAroundThePartShown) {
    KLSpellCheckField view;
    view.resize(400, 300);
    view.show();
    QString text;
    while (text.size() < (1 << 20)) text += QStringLiteral("Jhon was borm in Vessland and ");
    view.setPlainText(text);
    using Ranges = std::vector<std::pair<int, int>>;
    // The repeated piece has 30 characters and three misspelt words. The text stops growing at
    // 34953 pieces, 1048590 characters, which makes 104859 misspelt words; the limit of a fiftieth
    // used below is then 2097 marks.
    const int words = static_cast<int>(text.size() / 30) * 3;
    // True if some mark starts within 100 characters of the position. The slack leaves room for
    // correct words in between and for the letter typed later, which moves the text along by one.
    auto shownNear = [&](int position) {
        const Ranges marks = view.misspelledRanges();
        return std::any_of(marks.begin(), marks.end(), [&](const auto& mark) { return std::abs(mark.first - position) < 100; });
    };
    // Marking may follow the display with a delay, so the test lets the event loop run until the
    // marks appear instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNear(0); }));
    EXPECT_LT(view.misspelledRanges().size(), static_cast<std::size_t>(words / 50)) << "not all " << words;

    // The cursor stands at the start after setPlainText, so the letter lands before the first
    // word. The limit must hold after the edit too, or each keystroke would bring back the cost of
    // marking the whole paragraph.
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_TRUE(view.toPlainText().startsWith("aJhon"));
    EXPECT_LT(view.misspelledRanges().size(), static_cast<std::size_t>(words / 50));

    view.moveCursor(QTextCursor::End);
    view.ensureCursorVisible();
    // The position is the start of the last repeated piece, whose first word is misspelt.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNear(static_cast<int>(text.size()) - 30); }))
        << "the words shown at the end are marked";
    EXPECT_LT(view.misspelledRanges().size(), static_cast<std::size_t>(words / 50));
}

TEST_F(SpellingTest, TurningCheckingOffClearsTheMarksAndOnBringsThemBack) {
    KLSpellCheckField view;
    view.setPlainText("Jhon");
    EXPECT_EQ(view.misspelledRanges().size(), 1u);
    view.toggleContinuousSpellChecking();
    EXPECT_TRUE(view.misspelledRanges().empty());
    QMenu menu;
    // Position 1 is inside the misspelt word, so the menu stays empty because checking is off and
    // not for want of a mistake.
    view.addSpellingGuesses(&menu, 1);
    EXPECT_TRUE(menu.actions().isEmpty());
    view.toggleContinuousSpellChecking();
    EXPECT_EQ(view.misspelledRanges().size(), 1u);
}

// The typed text goes through the real key events, since a correction is set off by the character
// that ends the word: the space after Jhon turns it into John, while Jhon with nothing after it
// stays. In the third case neither the apostrophe after dont nor the space that follows it changes
// anything.
TEST_F(SpellingTest, AutomaticCorrectionReplacesAWordWhenItEnds) {
    struct Case {
        bool on;
        const char* typed;
        const char* shown;
    } const cases[] = {
        {true, "Jhon was here.", "John was here."},
        {true, "Jhon", "Jhon"},  // not ended yet
        {true, "dont' go", "dont' go"},
        {false, "Jhon was here.", "Jhon was here."},
    };
    for (const Case& c : cases) {
        // The setting is stored before the view and the field are made, and both follow it, so one
        // expected text serves for the two.
        KLSpellCheckField::storeSpellingSetting(kAutomaticSpellCorrection, c.on);
        KLSpellCheckField view;
        QTest::keyClicks(&view, c.typed);
        EXPECT_EQ(view.toPlainText().toStdString(), c.shown) << c.typed;
        KLTextField field(nullptr);
        QTest::keyClicks(&field, c.typed);
        EXPECT_EQ(field.text().toStdString(), c.shown) << "one-line field: " << c.typed;
    }
}

// The character before a quote decides its direction: at the start, after a space or after a
// bracket it opens, after a letter it closes. The mark inside Ma's therefore takes the closing
// form, which is also the apostrophe. Two hyphens become one long dash.
TEST_F(SpellingTest, SmartQuotesAndDashesOnlyWhenTurnedOn) {
    struct Case {
        bool on;
        const char* typed;
        const char* shown;
    } const cases[] = {
        {false, "\"Ma's\" -- 'old'", "\"Ma's\" -- 'old'"},
        {true, "\"Ma's\" -- 'old'", "\u201cMa\u2019s\u201d \u2014 \u2018old\u2019"},
        {true, "(\"a\")", "(\u201ca\u201d)"},
    };
    for (const Case& c : cases) {
        KLSpellCheckField view;
        view.setSmartStuff(c.on);
        QTest::keyClicks(&view, c.typed);
        EXPECT_EQ(view.toPlainText(), QString::fromUtf8(c.shown)) << c.typed;
        // Unlike the view, which has a switch of its own, the one-line fields share these static
        // flags.
        KLTextField::smartQuotes = KLTextField::smartDashes = c.on;
        KLTextField field(nullptr);
        QTest::keyClicks(&field, c.typed);
        EXPECT_EQ(field.text(), QString::fromUtf8(c.shown)) << "one-line field: " << c.typed;
    }
}

TEST_F(SpellingTest, TheSubstitutionsMenuTurnsSmartQuotesOnForOneView) {
    KLSpellCheckField view, other;
    QMenu menu;
    view.addSpellingActions(&menu);
    QMenu* substitutions = menu.actions().last()->menu();
    ASSERT_NE(substitutions, nullptr);
    ASSERT_EQ(titles(*substitutions), (QStringList{"Smart Quotes", "Smart Dashes"}));
    substitutions->actions()[0]->trigger();
    EXPECT_TRUE(view.smartQuotes());
    EXPECT_FALSE(view.smartDashes());
    EXPECT_FALSE(other.smartQuotes());
}

TEST_F(SpellingTest, AOneLineFieldUnderlinesAndOffersGuesses) {
    KLTextField field(nullptr);
    field.setText("Millr of Vesland");
    using Ranges = std::vector<std::pair<int, int>>;
    EXPECT_EQ(field.misspelledRanges(), (Ranges{{0, 5}, {9, 7}}));
    // Position 2 lies inside Millr. The caller owns the menu it gets, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(field.makeContextMenu(2));
    EXPECT_TRUE(titles(*menu).contains("Miller"));
    EXPECT_TRUE(titles(*menu).contains("Learn Spelling"));
    field.setReadOnly(true);
    EXPECT_TRUE(field.misspelledRanges().empty()) << "a locked field is not checked";
}

TEST_F(SpellingTest, AWordListThatCannotBeWrittenIsReportedAndTheWordKeptForTheRun) {
    const auto blocker = std::filesystem::path(folder_.path().toStdString()) / "file";
    // The temporary stream is closed at the end of the statement, so an ordinary file stands where
    // the list's folder would have to be. Nothing can be created beneath a file, whatever rights
    // the test runs with.
    std::ofstream(blocker) << "x";
    SpellChecker::shared().load(dictionary, blocker / SpellChecker::userWordsName);
    const QString problem = KLSpellCheckField::learnSpelling("Vessland");
    EXPECT_TRUE(problem.contains(QString::fromStdString((blocker / SpellChecker::userWordsName).string())))
        << problem.toStdString();
    EXPECT_TRUE(SpellChecker::shared().isCorrect("Vessland"));
}

TEST_F(SpellingTest, AMissingDictionaryIsNamedOnceAndNothingIsMarked) {
    SpellChecker::shared().load("/nonexistent/en_XX", words_);
    EXPECT_FALSE(SpellChecker::shared().isAvailable());
    EXPECT_TRUE(SpellChecker::shared().problem().contains("/nonexistent/en_XX.aff"));
    KLSpellCheckField view;
    view.setPlainText("Jhon was borm");
    EXPECT_TRUE(view.misspelledRanges().empty());
    QMenu menu;
    // Without a dictionary the menu still says why there are no guesses: its first entry carries
    // the problem and is disabled, as there is nothing to choose.
    view.addSpellingGuesses(&menu, 1);
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_TRUE(menu.actions()[0]->text().contains("/nonexistent/en_XX.aff"));
    EXPECT_FALSE(menu.actions()[0]->isEnabled());

    QWidget window;
    KLSpellCheckField::reportMissingDictionary(&window);
    // The box is a child of the window and goes with it, so counting the children before and after
    // the second call shows whether another was opened.
    auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->text().contains("/nonexistent/en_XX.aff"));
    KLSpellCheckField::reportMissingDictionary(&window);
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1) << "once in a run";
    KLTextField field(nullptr);
    field.setText("Jhon");
    EXPECT_TRUE(field.misspelledRanges().empty());
}

}  // namespace
}  // namespace kl
