#pragma once
// SoftBreaks: the record text views show a paragraph of tens of thousands
// of characters as pieces, each a block of its own, because Qt lays out a
// whole block again at every keystroke. The break between two pieces is
// soft: it is shown as the end of a line but is no part of the text. The
// block after a soft break carries kSoftBreakBefore in its block format.
// These helpers read and change such a document as its text, for the view
// and for anything else that holds the document (the script commands on
// the focused text).
//
// Thread: main thread.
#include <QString>
#include <QStringView>
#include <QTextFormat>

#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace kl::soft_breaks {

inline constexpr int kSoftBreakBefore = QTextFormat::UserProperty + 1;

bool before(const QTextBlock& block);
bool any(const QTextDocument& document);
// The document's text as QTextDocument::toPlainText gives it, less the
// soft breaks.
QString plainText(const QTextDocument& document);
// Between positions in the document (soft breaks counted) and positions in
// its text.
int storedPosition(const QTextDocument& document, int shownPosition);
int shownPosition(const QTextDocument& document, int storedPosition);
// Where a line longer than `longer` characters is cut into pieces of at
// most `piece`: after a blank where there is one in the piece's second half.
std::vector<qsizetype> pieceEnds(QStringView line, int longer, int piece);
// Inserts text at the cursor: each line after the first starts a paragraph
// of its own (never inheriting a soft break), and a line longer than
// `longer` is cut into pieces of `piece` (never, for `longer` 0).
void insertText(QTextCursor& cursor, QStringView text, int longer = 0, int piece = 0);

}  // namespace kl::soft_breaks
