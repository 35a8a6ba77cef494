#pragma once
// KLSpellCheckField: the base of every multi-line text view that shows record
// text. Its spelling settings follow two user defaults, and a change made in
// any one view ("Continuous Spell Checking has Changed") reaches them all.
// While checking is on, misspelt words are underlined as the user types; the
// context menu offers the checker's guesses for the word under the click and
// "Learn Spelling", which adds it to the user's word list and clears its mark
// in every view. With automatic correction on, a misspelt word is replaced by
// the first guess when a space or punctuation ends it. Smart quotes and
// dashes are off unless the user turns them on for the view. The views
// paste plain text only.
//
// Thread: main thread.
#include <QPlainTextEdit>
#include <QString>

#include <functional>

#include <optional>
#include <utility>
#include <vector>

#include "foundation/NotificationCenter.h"

class QSyntaxHighlighter;
class QTextCursor;

namespace kl {

inline constexpr const char* kCheckSpellingAsYouType = "Check spelling as you type";
inline constexpr const char* kAutomaticSpellCorrection = "Automatic spell correction";
inline constexpr const char* kContinuousSpellCheckingChanged = "Continuous Spell Checking has Changed";

// What typing one character turns into, shared by the text views and the
// one-line fields: the text to insert and how many characters before the
// cursor it replaces.
struct TypedReplacement {
    QString text;
    int replacesBefore = 0;
};
// Smart quotes and dashes: a straight quote becomes an opening or closing
// curly one by what stands before it; a hyphen typed after a hyphen makes
// the pair an em dash. Nothing for any other character.
std::optional<TypedReplacement> smartReplacement(QStringView before, QChar typed, bool quotes, bool dashes);
// Automatic correction when a character that ends a word is typed: the
// range of the misspelt word just before the cursor and its replacement.
struct Correction {
    int start = 0;
    int length = 0;
    QString replacement;
};
std::optional<Correction> correctionBefore(QStringView text, int cursor, QChar typed);

class KLSpellCheckField : public QPlainTextEdit {
    Q_OBJECT
public:
    // A paragraph longer than this (in characters) is checked only around
    // the part shown, kMarkedAround characters either side.
    static constexpr int kLongParagraph = 20000;
    static constexpr int kMarkedAround = 4000;
    // The pieces a long paragraph is shown in, in characters at most.
    static constexpr int kShownPiece = 2000;

    explicit KLSpellCheckField(QWidget* parent = nullptr);
    ~KLSpellCheckField() override;

    bool isContinuousSpellCheckingEnabled() const { return continuous_; }
    bool isAutomaticSpellingCorrectionEnabled() const { return correction_; }

    // Re-reads both defaults; called for every post of the notification.
    void setContinuousSpellCheckNow();

    // Menu actions: store the opposite of this view's state and tell every
    // view, this one included.
    void toggleContinuousSpellChecking();
    void toggleAutomaticSpellingCorrection();

    // Smart quotes and dashes of this view.
    void setSmartStuff(bool on);
    bool smartQuotes() const { return smartQuotes_; }
    bool smartDashes() const { return smartDashes_; }

    // The underlined words, as (position, length) in the document.
    std::vector<std::pair<int, int>> misspelledRanges() const;

    // A view of record text (a note may be one paragraph of a megabyte)
    // shows a paragraph longer than kLongParagraph as pieces of at most
    // kShownPiece characters, each laid out on its own, joined by soft
    // breaks: the ends of shown lines that are no part of the text.
    // setPlainText cuts, toPlainText and copies leave the soft breaks out,
    // and the arrow, Backspace and Delete keys step over them. These two
    // hide QPlainTextEdit's own; everything that reads or sets the text
    // of a view goes through the view's class.
    void setCutsLongParagraphs(bool on);
    void setPlainText(const QString& text);
    QString toPlainText() const;
    // Between positions in the document shown (soft breaks counted) and
    // positions in the text (toPlainText).
    int storedPosition(int shownPosition) const;
    int shownPosition(int storedPosition) const;

    // The two toggles as checkable actions, and the substitutions, for a
    // context menu.
    void addSpellingActions(QMenu* menu);
    // The guesses for the misspelt word at a text position (none for -1),
    // "Learn Spelling" and a separator, put at the top.
    void addSpellingGuesses(QMenu* menu, int position = -1);
    // The same for a one-line field, which has no state of its own: the
    // items show and toggle the stored settings.
    static void addStoredSpellingActions(QMenu* menu);
    // Stores a setting and tells every view.
    static void storeSpellingSetting(const char* key, bool on);
    // Learns a word and clears its marks in every view. The answer is a
    // message when the word list could not be written.
    static QString learnSpelling(const QString& word);
    // Puts up to eight guesses for a misspelt word (or "No Guesses Found"),
    // "Learn Spelling" and a separator in front of the menu's first item;
    // `replace` puts a chosen guess into the text. `owner` parents alerts.
    static void insertGuessItems(QMenu* menu, const QString& word, QWidget* owner,
                                 const std::function<void(const QString&)>& replace);
    // Tells the user once in a run, on this window, when there is no
    // dictionary to check with.
    static void reportMissingDictionary(QWidget* window);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void setUpSpellCheck();
    bool hasSoftBreaks() const;
    // Inserts text at the cursor: its lines as paragraphs, long ones cut.
    static void insertStoredText(QTextCursor& cursor, QStringView text);
    bool stepOverSoftBreak(QKeyEvent* event);

    bool cutsLongParagraphs_ = false;
    bool continuous_ = false;
    bool correction_ = false;
    bool smartQuotes_ = false;
    bool smartDashes_ = false;
    QSyntaxHighlighter* highlighter_ = nullptr;
    bool showingQueued_ = false;
    Observation spellObservation_;
};

}  // namespace kl
