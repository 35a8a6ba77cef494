/*
 * Shown text and stored text differ by one character for each block that carries the soft mark,
 * and these functions convert between the two by walking the blocks and testing that mark.
 * insertText() builds marked blocks at the cuts pieceEnds() chooses, while plainText() and the two
 * position functions take the marked breaks out again or count them.
 */
#include "app/ui/SoftBreaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kl::soft_breaks {

namespace {

// A new block takes the format it is given, so a paragraph started from within a cut line would
// carry the mark on unless it is cleared here.
QTextBlockFormat hardFormat(QTextBlockFormat format) {
    format.clearProperty(kSoftBreakBefore);
    return format;
}

}  // namespace

bool before(const QTextBlock& block) { return block.blockFormat().boolProperty(kSoftBreakBefore); }

bool any(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (before(block)) return true;
    return false;
}

QString plainText(const QTextDocument& document) {
    const QString shown = document.toPlainText();
    // Each block break is one character of the shown text: the soft ones go.
    QString text;
    // One past the last break dropped. With "abcd", a soft break and "ef", the second block is at
    // 5: characters 0 to 3 are copied, the break at 4 is skipped, and the tail from 5 gives
    // "abcdef".
    qsizetype from = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!before(block)) continue;
        if (text.isEmpty()) text.reserve(shown.size());
        const qsizetype at = block.position() - 1;
        text += QStringView(shown).mid(from, at - from);
        from = at + 1;
    }
    if (from == 0) return shown;
    text += QStringView(shown).mid(from);
    return text;
}

int storedPosition(const QTextDocument& document, int shownPosition) {
    int soft = 0;
    for (QTextBlock block = document.begin(); block.isValid() && block.position() <= shownPosition;
         block = block.next())
        if (before(block)) ++soft;
    return shownPosition - soft;
}

int shownPosition(const QTextDocument& document, int storedPosition) {
    int shown = storedPosition;
    // The limit moves with each break counted, because block positions include the soft breaks
    // before them.
    for (QTextBlock block = document.begin(); block.isValid() && block.position() <= shown; block = block.next())
        if (before(block)) ++shown;
    return shown;
}

std::vector<qsizetype> pieceEnds(QStringView line, int longer, int piece) {
    std::vector<qsizetype> ends;
    // A piece of 1 could be moved back to its own start by the surrogate rule below and the loop
    // would never advance, hence at least 2.
    if (longer <= 0 || piece < 2 || line.size() <= longer) return ends;
    qsizetype start = 0;
    while (line.size() - start > piece) {
        qsizetype end = start + piece;
        qsizetype blank = end;
        while (blank > start + piece / 2 && !line[blank - 1].isSpace()) --blank;
        if (line[blank - 1].isSpace()) end = blank;
        else if (line[end - 1].isHighSurrogate()) --end;  // never inside a character
        ends.push_back(end);
        start = end;
    }
    return ends;
}

void insertText(QTextCursor& cursor, QStringView text, int longer, int piece) {
    const QTextBlockFormat hard = hardFormat(cursor.blockFormat());
    QTextBlockFormat soft = hard;
    soft.setProperty(kSoftBreakBefore, true);
    qsizetype start = 0;
    // Text that ends in a newline gets one more round with an empty line, which leaves an empty
    // last paragraph.
    for (bool first = true;; first = false) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        const QStringView line = text.mid(start, end - start);
        if (!first) cursor.insertBlock(hard);
        qsizetype done = 0;
        for (const qsizetype cut : pieceEnds(line, longer, piece)) {
            cursor.insertText(line.mid(done, cut - done).toString());
            cursor.insertBlock(soft);
            done = cut;
        }
        cursor.insertText(line.mid(done).toString());
        if (end == text.size()) break;
        start = end + 1;
    }
}

}  // namespace kl::soft_breaks
