/*
 * Underlines misspelt words in a multi-line text view, corrects and curls what is typed, and shows
 * very long paragraphs as short pieces. A key press passes through the soft-break step, automatic
 * correction and smart replacement, in that order, before the base class types it. Settings travel
 * through the stored defaults: a toggle writes there and posts a notification, upon which a view
 * reads them again. Repaints queue a look at the visible range, which tells the highlighter what
 * part of a long paragraph to mark. Positions come in two kinds, shown (soft breaks counted) and
 * stored (left out), and must be converted before they index the text.
 */
#include "cells/ui/KLSpellCheckField.h"

#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

#include "app/ui/AppAlerts.h"
#include "app/ui/SoftBreaks.h"
#include "cells/ui/PaneTyping.h"
#include "cells/ui/SpellChecker.h"
#include "foundation/UserDefaults.h"

namespace kl {

namespace {

// Both the straight and the curly form count, since smart quotes turn the one typed into the
// other. correctionBefore relies on this: otherwise the apostrophe of "don't" would end the word
// "don" and could have it replaced.
bool isApostrophe(QChar c) { return c == u'\'' || c == u'\u2019'; }

bool softBefore(const QTextBlock& block) { return soft_breaks::before(block); }

// A piece of a paragraph cut for showing (see KLSpellCheckField).
bool isPiece(const QTextBlock& block) { return softBefore(block) || (block.next().isValid() && softBefore(block.next())); }

// Works on a copy, so the format of the block it was taken from keeps its mark; everything but the
// soft-break property is carried over.
QTextBlockFormat withoutSoftBreak(QTextBlockFormat format) {
    format.clearProperty(soft_breaks::kSoftBreakBefore);
    return format;
}

// Marks the misspelt words of each paragraph Qt asks about: only the
// paragraph being typed in after a keystroke, all of them after a load. A
// long paragraph (a note of a megabyte in one paragraph) is marked only
// around the part shown: Qt lays out the whole paragraph with every
// underline at each keystroke, and marking all of it cost about a second a
// key. The part is marked again once scrolling shows text outside it. The
// pieces a view shows such a paragraph in are marked the same way, so that
// opening the note does not check all of it.
class SpellingHighlighter : public QSyntaxHighlighter {
public:
    explicit SpellingHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        // This style is also how KLSpellCheckField::misspelledRanges recognises a mark, so the two
        // must change together.
        mark_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        mark_.setUnderlineColor(Qt::red);
    }
    // Switching off needs the new pass as much as switching on: highlightBlock then sets no
    // format, and Qt drops the underlines a block had. The same state again does nothing, which is
    // why a learned word calls rehighlight() directly.
    void setEnabled(bool on) {
        if (on == enabled_) return;
        enabled_ = on;
        rehighlight();
    }
    bool enabled() const { return enabled_; }

    // The document positions the view shows now. A long paragraph whose
    // marked part does not hold them is marked again.
    void showing(int from, int to) {
        // Kept even while checking is off, so that a later setEnabled(true) marks around what is
        // really on view.
        shownFrom_ = from;
        shownTo_ = std::max(from, to);
        if (!enabled_) return;
        for (QTextBlock block = document()->findBlock(shownFrom_); block.isValid() && block.position() <= shownTo_;
             block = block.next()) {
            // Short paragraphs were marked whole by highlightBlock, so scrolling never changes
            // them.
            if (!markedAroundShown(block)) continue;
            // Only what is shown of the block need be marked.
            const int from = std::max(shownFrom_, block.position());
            // A block's length counts its closing separator, so position + length - 1 is the end
            // of its text.
            const int to = std::min(shownTo_, block.position() + block.length() - 1);
            const auto marked = marked_.find(block.blockNumber());
            // Marking can cause a repaint, which queues another call of showing(). This test ends
            // that circle: once the visible part lies inside the recorded range, nothing is marked
            // again.
            if (marked != marked_.end() && marked->first <= from && to <= marked->second) continue;
            rehighlightBlock(block);
        }
    }

protected:
    void highlightBlock(const QString& text) override {
        if (!enabled_) return;
        int from = 0;
        int to = static_cast<int>(text.size());
        const QTextBlock block = currentBlock();
        if (markedAroundShown(block)) {
            const int at = block.position();
            // The shown range is in document positions, the text in positions of this block. With
            // the block at 50000, 60000 characters long, and 70000 to 71000 on view, characters
            // 16000 to 25000 are checked. A block wholly outside the margin is clamped to an empty
            // range at one of its ends.
            from = std::clamp(shownFrom_ - at - KLSpellCheckField::kMarkedAround, 0, to);
            to = std::clamp(shownTo_ - at + KLSpellCheckField::kMarkedAround, from, to);
            // Whole words only.
            while (from > 0 && !text[from - 1].isSpace()) --from;
            while (to < text.size() && !text[to].isSpace()) ++to;
            // Recorded after widening to whole words and as document positions, which is what
            // showing() compares with.
            marked_[block.blockNumber()] = {at + from, at + to};
        } else {
            // A paragraph may have been long before an edit; its old range must not outlive that.
            marked_.remove(block.blockNumber());
        }
        // The checker counts from the start of the slice, so `from` is added back: a word at 12 in
        // a slice starting at 16000 is marked at 16012.
        for (const auto& [start, length] : SpellChecker::shared().misspelledRanges(QStringView(text).mid(from, to - from)))
            setFormat(from + start, length, mark_);
    }

private:
    // A long paragraph, or a piece of one cut for showing.
    static bool markedAroundShown(const QTextBlock& block) {
        // Pieces are far below the length limit, so only their soft breaks tell that they belong
        // to a long paragraph.
        return block.length() > KLSpellCheckField::kLongParagraph || isPiece(block);
    }

    bool enabled_ = false;
    QTextCharFormat mark_;
    int shownFrom_ = 0;
    int shownTo_ = 0;
    // Long paragraphs by number: the document positions marked.
    QHash<int, std::pair<int, int>> marked_;
};

// The header knows only the Qt base class, as the real one is local to this source. The cast holds
// because the constructor stores nothing else in highlighter_.
SpellingHighlighter* spelling(QSyntaxHighlighter* highlighter) { return static_cast<SpellingHighlighter*>(highlighter); }

}  // namespace

// Decides from the single character before the cursor. With quotes on, a double quote typed after
// "say " opens, and one typed after "say “hi" closes.
std::optional<TypedReplacement> smartReplacement(QStringView before, QChar typed, bool quotes, bool dashes) {
    const QChar last = before.isEmpty() ? QChar() : before.back();
    if (quotes && (typed == u'"' || typed == u'\'')) {
        // A quote opens after nothing, a blank or an opening bracket or quote.
        const bool opening = before.isEmpty() || last.isSpace() || QStringView(u"([{\u2014\u2013\u201c\u2018").contains(last);
        if (typed == u'"') return TypedReplacement{opening ? QStringLiteral("\u201c") : QStringLiteral("\u201d"), 0};
        // The apostrophe of "don't" follows a letter, so it becomes the closing form, which is
        // also the right apostrophe.
        return TypedReplacement{opening ? QStringLiteral("\u2018") : QStringLiteral("\u2019"), 0};
    }
    // The 1 makes the caller take the first hyphen away along with the insertion. A third hyphen
    // then finds an em dash before it and stays a hyphen.
    if (dashes && typed == u'-' && last == u'-') return TypedReplacement{QStringLiteral("\u2014"), 1};
    return std::nullopt;
}

// `cursor` and the range in the answer are offsets into `text`; a caller with a document adds the
// block's position. Nothing is changed here.
std::optional<Correction> correctionBefore(QStringView text, int cursor, QChar typed) {
    // Hyphens and apostrophes are punctuation too, but may stand inside a word, so they do not end
    // one.
    const bool endsWord = typed.isSpace() || (typed.isPunct() && !isApostrophe(typed) && typed != u'-');
    if (!endsWord || cursor <= 0 || cursor > text.size()) return std::nullopt;
    // Only the last word of the text before the cursor can have just ended.
    int from = cursor;
    while (from > 0 && !text[from - 1].isSpace()) --from;
    // For "see (teh" with the cursor at 8, the chunk is "(teh" from 4. If the checker finds the
    // word at 1 with length 3, the correction starts at 5 with length 3.
    const QStringView chunk = text.mid(from, cursor - from);
    const auto words = SpellChecker::words(chunk);
    if (words.empty()) return std::nullopt;
    const auto [start, length] = words.back();
    // The word must touch the cursor. After "teh)" a typed space finds the bracket between, so a
    // word is considered only at the character that ends it, and one the user has gone past is
    // left alone.
    if (start + length != chunk.size()) return std::nullopt;
    SpellChecker& checker = SpellChecker::shared();
    const QString word = chunk.mid(start, length).toString();
    if (checker.isCorrect(word)) return std::nullopt;
    const QStringList guesses = checker.suggestions(word);
    // A word the checker has no guess for stays as typed.
    if (guesses.isEmpty()) return std::nullopt;
    return Correction{from + start, length, guesses.front()};
}

KLSpellCheckField::KLSpellCheckField(QWidget* parent) : QPlainTextEdit(parent) {
    // Made before setUpSpellCheck, which switches it on or off at once. The document is its Qt
    // parent and deletes it.
    highlighter_ = new SpellingHighlighter(document());
    setUpSpellCheck();
    // What the view shows is looked at once the repaint asked for has been
    // laid out, never from inside the highlighter.
    connect(this, &QPlainTextEdit::updateRequest, this, [this] {
        // Many repaints in one turn lead to a single look.
        if (showingQueued_) return;
        showingQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the marking, so that a repaint the marking itself causes can queue
            // the next look.
            showingQueued_ = false;
            const QRect shown = viewport()->rect();
            spelling(highlighter_)->showing(cursorForPosition(shown.topLeft()).position(),
                                            cursorForPosition(shown.bottomRight()).position());
        });
    });
}

KLSpellCheckField::~KLSpellCheckField() = default;

// The first reading is made by hand, because the observer runs only at a later post.
void KLSpellCheckField::setUpSpellCheck() {
    setContinuousSpellCheckNow();
    spellObservation_ = NotificationCenter::defaultCenter().addObserver(
        kContinuousSpellCheckingChanged, nullptr, [this](const Notification&) { setContinuousSpellCheckNow(); });
}

void KLSpellCheckField::setContinuousSpellCheckNow() {
    const auto& defaults = UserDefaults::standard();
    const bool wasOn = continuous_;
    // Holds the user's setting even when there is no dictionary. The menu shows it as such, and
    // focusInEvent needs it to tell the user why nothing is underlined.
    continuous_ = defaults.boolForKey(kCheckSpellingAsYouType);
    correction_ = defaults.boolForKey(kAutomaticSpellCorrection);
    // The dictionary loads on first need, not for a view that never checks.
    const bool available = continuous_ && SpellChecker::shared().isAvailable();
    // When checking was on and stays on, setEnabled would see no change and return, so the
    // document is marked again directly. In the other cases setEnabled does the work, and leaves
    // marking off without a dictionary.
    auto* marks = spelling(highlighter_);
    // A word learned elsewhere may have lost its mark here.
    if (wasOn && continuous_ && marks->enabled())
        marks->rehighlight();
    else
        marks->setEnabled(continuous_ && available);
}

// Stored before the post: the observers read the defaults again and would otherwise find the old
// value.
void KLSpellCheckField::storeSpellingSetting(const char* key, bool on) {
    UserDefaults::standard().setObject(Value(on), key);
    NotificationCenter::defaultCenter().post(kContinuousSpellCheckingChanged, nullptr);
}

void KLSpellCheckField::toggleContinuousSpellChecking() { storeSpellingSetting(kCheckSpellingAsYouType, !continuous_); }

void KLSpellCheckField::toggleAutomaticSpellingCorrection() {
    storeSpellingSetting(kAutomaticSpellCorrection, !correction_);
}

QString KLSpellCheckField::learnSpelling(const QString& word) {
    QString problem = SpellChecker::shared().learnWord(word);
    // The same post as for a changed setting, since each view answers it by marking its text
    // again. It is sent even when there is a problem to report.
    NotificationCenter::defaultCenter().post(kContinuousSpellCheckingChanged, nullptr);
    return problem;
}

void KLSpellCheckField::reportMissingDictionary(QWidget* window) {
    // One flag for the whole run, shared by all windows.
    static bool told = false;
    const SpellChecker& checker = SpellChecker::shared();
    if (told || checker.isAvailable()) return;
    // Set before the alert is shown, so that a focus change during the alert cannot bring up a
    // second one.
    told = true;
    AppAlerts::infoAlert(checker.problem().toStdString(), std::string("Install the package hunspell-en-us to have spelling checked."),
                         window);
}

void KLSpellCheckField::setSmartStuff(bool on) {
    smartQuotes_ = on;
    smartDashes_ = on;
}

// Reads the underlines the highlighter left in the block layouts and does not ask the checker. The
// answer is therefore empty while checking is off, and covers only the marked part of a long
// paragraph.
std::vector<std::pair<int, int>> KLSpellCheckField::misspelledRanges() const {
    std::vector<std::pair<int, int>> marked;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                marked.emplace_back(block.position() + range.start, range.length);
    return marked;
}

namespace {

// The states are passed in because a view shows its own members while a one-line field shows the
// stored settings.
void addToggles(QMenu* menu, QObject* context, bool continuous, bool correction) {
    struct Toggle {
        const char* title;
        const char* key;
        bool on;
    } const toggles[] = {{"Check Spelling While Typing", kCheckSpellingAsYouType, continuous},
                         {"Correct Spelling Automatically", kAutomaticSpellCorrection, correction}};
    for (const Toggle& toggle : toggles) {
        QAction* item = menu->addAction(KLSpellCheckField::tr(toggle.title));
        item->setCheckable(true);
        item->setChecked(toggle.on);
        // Key and state are copied, as the local table is gone when an item is chosen. What gets
        // stored is the opposite of the state the menu showed.
        QObject::connect(item, &QAction::triggered, context,
                         [key = toggle.key, on = toggle.on] { KLSpellCheckField::storeSpellingSetting(key, !on); });
    }
}

}  // namespace

void KLSpellCheckField::addSpellingActions(QMenu* menu) {
    addToggles(menu, this, continuous_, correction_);
    QMenu* substitutions = menu->addMenu(tr("Substitutions"));
    QAction* quotes = substitutions->addAction(tr("Smart Quotes"));
    quotes->setCheckable(true);
    quotes->setChecked(smartQuotes_);
    // Unlike the spelling toggles above, the substitutions are neither stored nor posted; they
    // change this view alone.
    connect(quotes, &QAction::triggered, this, [this](bool on) { smartQuotes_ = on; });
    QAction* dashes = substitutions->addAction(tr("Smart Dashes"));
    dashes->setCheckable(true);
    dashes->setChecked(smartDashes_);
    connect(dashes, &QAction::triggered, this, [this](bool on) { smartDashes_ = on; });
}

void KLSpellCheckField::addSpellingGuesses(QMenu* menu, int position) {
    if (!continuous_ || position < 0) return;
    SpellChecker& checker = SpellChecker::shared();
    // Null for an empty menu. insertAction then appends, and the separator is left out as it would
    // have nothing to part.
    QAction* first = menu->actions().value(0);
    if (!checker.isAvailable()) {
        QAction* why = new QAction(checker.problem(), menu);
        why->setEnabled(false);
        menu->insertAction(first, why);
        if (first) menu->insertSeparator(first);
        return;
    }
    QTextCursor cursor(document());
    // characterCount includes the final separator: "abc" counts 4 and its last valid position is
    // 3. Qt ignores a position past the end, which would leave the cursor at 0 and look up the
    // wrong word.
    cursor.setPosition(std::min(position, document()->characterCount() - 1));
    const QTextBlock block = cursor.block();
    const int inBlock = cursor.position() - block.position();
    for (const auto& [start, length] : checker.misspelledRanges(block.text())) {
        // Both ends belong to the word: for one at 4 with length 3, positions 4 to 7 match, so a
        // click just behind the last letter counts.
        if (inBlock < start || inBlock > start + length) continue;
        const int from = block.position() + start;
        // The range is fixed while the menu is built. Inserting over a selection removes the old
        // word and puts in the guess as one undo step.
        insertGuessItems(menu, block.text().mid(start, length), this, [this, from, length](const QString& guess) {
            QTextCursor replace(document());
            replace.setPosition(from);
            replace.setPosition(from + length, QTextCursor::KeepAnchor);
            replace.insertText(guess);
        });
        return;
    }
}

void KLSpellCheckField::insertGuessItems(QMenu* menu, const QString& word, QWidget* owner,
                                         const std::function<void(const QString&)>& replace) {
    // Everything is inserted before this same item, which keeps the order of insertion: guesses,
    // "Learn Spelling", separator. Asking for the first item anew each time would reverse it.
    QAction* first = menu->actions().value(0);
    const QStringList guesses = SpellChecker::shared().suggestions(word);
    if (guesses.isEmpty()) {
        QAction* none = new QAction(tr("No Guesses Found"), menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    for (const QString& guess : guesses.mid(0, 8)) {
        QAction* item = new QAction(guess, menu);
        // The callback is copied into the connection, since the reference passed in need not live
        // until an item is chosen.
        connect(item, &QAction::triggered, menu, [replace, guess] { replace(guess); });
        menu->insertAction(first, item);
    }
    QAction* learn = new QAction(tr("Learn Spelling"), menu);
    // The guarded pointer allows for the owner being deleted while the menu is open; the alert
    // then has no parent window.
    connect(learn, &QAction::triggered, menu, [owner = QPointer<QWidget>(owner), word] {
        const QString problem = learnSpelling(word);
        if (!problem.isEmpty()) AppAlerts::infoAlert(problem.toStdString(), std::nullopt, owner ? owner->window() : nullptr);
    });
    menu->insertAction(first, learn);
    if (first) menu->insertSeparator(first);
}

void KLSpellCheckField::addStoredSpellingActions(QMenu* menu) {
    const auto& defaults = UserDefaults::standard();
    // There is no view here to act as context, so the menu itself is, and the connections end with
    // it.
    addToggles(menu, menu, defaults.boolForKey(kCheckSpellingAsYouType), defaults.boolForKey(kAutomaticSpellCorrection));
}

bool KLSpellCheckField::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void KLSpellCheckField::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    // A view that does not cut can leave the insertion to Qt.
    if (!cutsLongParagraphs_) return insertPlainText(source->text());
    // Each line typed or pasted starts a paragraph of its own, never a
    // piece of the one it was pasted into.
    QTextCursor cursor = textCursor();
    // The removal and the insertion become one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertStoredText(cursor, source->text());
    cursor.endEditBlock();
    // textCursor() hands out a copy, so the view's own cursor moves only when it is set.
    setTextCursor(cursor);
    ensureCursorVisible();
}

// ---- long paragraphs shown in pieces

void KLSpellCheckField::setCutsLongParagraphs(bool on) { cutsLongParagraphs_ = on; }

bool KLSpellCheckField::hasSoftBreaks() const { return cutsLongParagraphs_ && soft_breaks::any(*document()); }

void KLSpellCheckField::insertStoredText(QTextCursor& cursor, QStringView text) {
    soft_breaks::insertText(cursor, text, kLongParagraph, kShownPiece);
}

void KLSpellCheckField::setPlainText(const QString& text) {
    bool cut = false;
    // A text no longer than the limit cannot hold a paragraph that is, so it need not be searched.
    if (cutsLongParagraphs_ && text.size() > kLongParagraph) {
        for (qsizetype start = 0; start < text.size() && !cut;) {
            // Measures each line until one is too long. A line of 500 characters and one of 25000
            // give lengths 500 and then 25501 - 501 = 25000, which is over the limit; exactly
            // 20000 would not be cut.
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0) end = text.size();
            cut = end - start > kLongParagraph;
            start = end + 1;
        }
    }
    if (!cut) return QPlainTextEdit::setPlainText(text);
    // Qt lays out a whole paragraph again at every keystroke, a second a key
    // for a paragraph of a megabyte; a piece of a few thousand characters
    // costs a few milliseconds. The breaks between pieces are soft: shown
    // as the ends of lines, never part of the text read back.
    QPlainTextEdit::setPlainText(QString());
    // Filling the view is no edit to undo. The earlier setting is put back afterwards, not simply
    // switched on.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    insertStoredText(cursor, text);
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(undo);
    // The insertion marked the document as modified, though the user typed nothing.
    document()->setModified(false);
    // The insertion happened at the view's cursor and pushed it along to the end.
    moveCursor(QTextCursor::Start);
}

QString KLSpellCheckField::toPlainText() const {
    // Qt's version is not virtual: called through a QPlainTextEdit pointer, it would return a line
    // break at every soft break.
    return cutsLongParagraphs_ ? soft_breaks::plainText(*document()) : QPlainTextEdit::toPlainText();
}

int KLSpellCheckField::storedPosition(int shownPosition) const {
    // If two soft breaks lie before shown position 4500, the stored position is 4498.
    return cutsLongParagraphs_ ? soft_breaks::storedPosition(*document(), shownPosition) : shownPosition;
}

int KLSpellCheckField::shownPosition(int storedPosition) const {
    return cutsLongParagraphs_ ? soft_breaks::shownPosition(*document(), storedPosition) : storedPosition;
}

QMimeData* KLSpellCheckField::createMimeDataFromSelection() const {
    if (!hasSoftBreaks()) return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    // The selection is in shown positions but toPlainText has no soft breaks, so without
    // converting, a copy from a later piece would start too far along.
    const int from = storedPosition(cursor.selectionStart());
    const int to = storedPosition(cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(toPlainText().mid(from, to - from));
    return data;
}

// Keys that would stop at a soft break, or take it alone away, step over
// it: the user sees no character there.
bool KLSpellCheckField::stepOverSoftBreak(QKeyEvent* event) {
    // True means the key is fully dealt with. On false the base class still acts on it, possibly
    // from a cursor moved here first.
    if (!cutsLongParagraphs_ || isReadOnly()) return false;
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    // A soft break is a property of the block after it. So the cursor touches one at the start of
    // a marked block, or at the end of a block whose successor is marked.
    const bool atStart = cursor.position() == block.position() && softBefore(block);
    const bool atEnd = cursor.position() == block.position() + block.length() - 1 && block.next().isValid() &&
                       softBefore(block.next());
    const int key = event->key();
    const bool back = key == Qt::Key_Backspace || key == Qt::Key_Left;
    const bool forward = key == Qt::Key_Delete || key == Qt::Key_Right;
    const bool deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A new block takes over the format of the one it is split from. In a piece that follows a
        // soft break the user's Return would thus become soft too and vanish from the text read
        // back.
        if (!softBefore(block) || (event->modifiers() & Qt::ShiftModifier)) return false;
        // The new paragraph is the user's: its break is a hard one.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertBlock(withoutSoftBreak(cursor.blockFormat()));
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    }
    // Deleting a selection needs no step, and neither does a key pressed away from the break.
    if ((deleting && cursor.hasSelection()) || !((back && atStart) || (forward && atEnd))) return false;
    const QTextCursor::MoveMode mode =
        deleting || !(event->modifiers() & Qt::ShiftModifier) ? QTextCursor::MoveAnchor : QTextCursor::KeepAnchor;
    // Backspace at 2001, just behind a break, moves to 2000, and the base class then removes the
    // character before that. Shift with an arrow keeps the anchor so the selection grows; a
    // deleting key must not, or it would remove just the break.
    cursor.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter, mode);
    setTextCursor(cursor);
    return false;
}

void KLSpellCheckField::keyPressEvent(QKeyEvent* event) {
    if (PaneTyping::isMenuLetter(*event)) {
        // An ignored key goes on to the parent widget instead of being typed.
        event->ignore();
        return;
    }
    if (stepOverSoftBreak(event)) return;
    const QString typed = event->text();
    // One character without Ctrl or Alt; shortcuts and longer input skip correction and smart
    // punctuation.
    const bool plain = typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!plain || isReadOnly()) return QPlainTextEdit::keyPressEvent(event);
    QTextCursor cursor = textCursor();
    if (correction_ && !cursor.hasSelection() && SpellChecker::shared().isAvailable()) {
        const QTextBlock block = cursor.block();
        // The correction comes first and does not end the handling: the typed character still
        // follows, by way of smart replacement or the base class.
        if (auto fix = correctionBefore(block.text(), cursor.position() - block.position(), typed[0])) {
            // A second cursor does the replacing, so the view's own is not left with a selection
            // and is carried along behind the new word.
            QTextCursor replace(document());
            replace.setPosition(block.position() + fix->start);
            replace.setPosition(block.position() + fix->start + fix->length, QTextCursor::KeepAnchor);
            replace.insertText(fix->replacement);
        }
    }
    cursor = textCursor();
    if (!cursor.hasSelection()) {
        const QTextBlock block = cursor.block();
        const QString before = block.text().left(cursor.position() - block.position());
        if (auto smart = smartReplacement(before, typed[0], smartQuotes_, smartDashes_)) {
            // For an em dash this selects the hyphen already there, so the insertion replaces it;
            // with 0 nothing is selected. The return below keeps the base class from typing the
            // plain character as well.
            cursor.setPosition(cursor.position() - smart->replacesBefore, QTextCursor::KeepAnchor);
            cursor.insertText(smart->text);
            setTextCursor(cursor);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void KLSpellCheckField::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // Asked in this order so that the dictionary is not loaded for a view with checking off. The
    // alert waits for a later turn, when the focus change is over.
    if (continuous_ && !SpellChecker::shared().isAvailable() && !isReadOnly())
        QTimer::singleShot(0, this, [this] { reportMissingDictionary(window()); });
}

}  // namespace kl
