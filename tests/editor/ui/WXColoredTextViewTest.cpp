// The coloured text view: the shipped internal-script module shown in its
// colours, colours following typing, deleting and undo, Return keeping the
// indentation, Tab's replacement and re-indenting.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

#include "../EditorTestSupport.h"
#include "editor/TextEditing.h"
#include "editor/ui/WXColoredTextView.h"

namespace kl {
namespace {

// Looks the expected colour up by name in the same component table the view is given, so the tests
// hold whatever the palette's values are. A kind without that component gives an invalid QColor.
QColor colorOf(const std::string& kind, const std::string& component) {
    for (const ColorComponent& c : SyntaxColorizer::componentsForKind(kind, false))
        if (c.name == component) return QColor::fromRgbF(float(c.color.red), float(c.color.green), float(c.color.blue));
    return {};
}

// Each test gets a fresh view. A test calls show() first, moves the caret with caretTo(), sends
// keys, then checks modes by position in the text as it then stands.
class ColoredView : public ::testing::Test {
protected:
    // May be called again within a test: the text is replaced, while settings such as the tab
    // replacement stay on the view.
    void show(const std::string& kind, const QString& text) {
        view_.setColorComponents(SyntaxColorizer::componentsForKind(kind, false));
        view_.setString(text);
        view_.resize(640, 420);
        view_.show();
        view_.setFocus();
    }
    // Returns the first match at or after from. A missing piece fails the test by name but does
    // not stop it, and -1 is returned.
    int find(const QString& piece, int from = 0) const {
        const int at = view_.toPlainText().indexOf(piece, from);
        EXPECT_GE(at, 0) << piece.toStdString();
        return at;
    }
    // textCursor() hands out a copy, so the moved cursor has to be set back. setPosition() also
    // drops any selection, so typed keys insert and replace nothing.
    void caretTo(int position) {
        QTextCursor cursor = view_.textCursor();
        cursor.setPosition(position);
        view_.setTextCursor(cursor);
    }
    // Mode and painted colour agree at a position.
    void expectMode(int position, const char* mode, const std::string& kind = "txt") {
        EXPECT_EQ(view_.modeAt(position).toStdString(), mode) << "at " << position;
        // Plain text carries no colour of its own, so an invalid colour is expected and no lookup
        // is made. The std::string makes this a comparison of characters and not of pointers.
        if (std::string(mode) == "Text")
            EXPECT_FALSE(view_.foregroundAt(position).isValid()) << "at " << position;
        else
            EXPECT_EQ(view_.foregroundAt(position), colorOf(kind, mode)) << "at " << position;
    }

    WXColoredTextView view_;
};

TEST_F(ColoredView, ShowsTheShippedModuleInItsColours) {
    const std::string module =
        test::readFile(test::shippedResources() / "KinloreIIAppSupport/Modules/Kinlore Helpers.klscpt");
    ASSERT_FALSE(module.empty());
    show("klscpt", QString::fromStdString(module));
    expectMode(find("! Kinlore Helpers"), "Comments", "klscpt");
    expectMode(find("sub AgeInYears"), "Commands", "klscpt");
    expectMode(find("endsub"), "Commands", "klscpt");
    expectMode(find("#fromYear"), "Expressions", "klscpt");
    expectMode(find("local #parts"), "Commands", "klscpt");
    expectMode(find("\", \""), "Strings", "klscpt");
    expectMode(find("AgeInYears"), "Text", "klscpt");
    // A keyword inside a comment is the comment's.
    expectMode(find("load \"Kinlore Helpers\""), "Comments", "klscpt");

    // Monospaced as laid out: the font's own flag depends on what the
    // machine's font configuration says of it, not on how it draws.
    const QFontMetricsF metrics(view_.font());
    // Six narrow letters are as wide as six wide ones only in a fixed-pitch font.
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance("iiiiii"), metrics.horizontalAdvance("WWWWWW"));
    EXPECT_EQ(QFontInfo(view_.font()).pointSize(), 12);

    const QString path = QStringLiteral(KL_BINARY_DIR "/colored-script.png");
    // The picture is there to be looked at; the test checks only that it could be written.
    EXPECT_TRUE(view_.grab().save(path));
}

TEST_F(ColoredView, TypingColoursTheTouchedLines) {
    show("txt", QStringLiteral("title \"x\"\n\nend"));
    // The first line is 9 characters long, so the pair of line ends is found at 9 and the caret
    // goes to 10, on the empty line.
    caretTo(find("\n\n") + 1);
    QTest::keyClicks(&view_, "if #a != 1 ! note");
    const int line = find("if #a");
    expectMode(line, "Commands");
    expectMode(find("#a"), "Expressions");
    // A lone "!" begins a comment, but the one in "!=" must not.
    expectMode(find("!="), "Text");
    expectMode(find("! note"), "Comments");
    // The recoloured range is the typed line, from the line end before it.
    const auto [location, length] = view_.lastRecoloredRange();
    // 18 characters: the line end at 9 and the 17 typed after it.
    EXPECT_EQ(view_.toPlainText().mid(location, length), QStringLiteral("\nif #a != 1 ! note"));

    // Deleting the "!" that begins the comment turns the rest to plain text.
    caretTo(find("! note") + 1);
    QTest::keyClick(&view_, Qt::Key_Backspace);
    expectMode(find(" note"), "Text");
    // Undo brings the comment back.
    QTest::keyClick(&view_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(view_.toPlainText().contains("! note"));
    // Two past the "!" is the "n" of "note", which was never deleted: its colour must come back
    // too, not just that of the restored character.
    expectMode(find("! note") + 2, "Comments");
}

TEST_F(ColoredView, TypingInsideAQuoteRecoloursTheWholeQuote) {
    // The quote opens at 6 and closes two lines further down, so recolouring just the typed line
    // would start in the middle of a string.
    show("txt", QStringLiteral("title \"one\n  x\ntwo\"\nset y"));
    caretTo(find("two"));
    QTest::keyClicks(&view_, "a");
    const auto [location, length] = view_.lastRecoloredRange();
    // The range runs from the opening quote at 6 through the closing one, 14 characters with the
    // new "a".
    EXPECT_EQ(view_.toPlainText().mid(location, length), QStringLiteral("\"one\n  x\natwo\""));
    expectMode(find("atwo"), "Strings");
    expectMode(find("set y"), "UserCommands");
}

TEST_F(ColoredView, ReturnKeepsTheLinesIndentation) {
    // Return copies the blanks that stand before the caret. In the second case the caret is after
    // the first of two tabs: that one tab is copied and the other moves down with the rest, giving
    // two again. At the line's start nothing is copied.
    struct Case {
        QString text;
        int caret;
        QString after;
    } cases[] = {{QStringLiteral("\t\t x"), 4, QStringLiteral("\t\t x\n\t\t ")},
                 {QStringLiteral("\t\t x"), 1, QStringLiteral("\t\n\t\t x")},
                 {QStringLiteral("x"), 0, QStringLiteral("\nx")}};
    for (const Case& c : cases) {
        show("txt", c.text);
        caretTo(c.caret);
        QTest::keyClick(&view_, Qt::Key_Return);
        EXPECT_EQ(view_.toPlainText(), c.after) << c.text.toStdString();
    }
    view_.setTrackIndents(false);
    show("txt", QStringLiteral("  x"));
    caretTo(3);
    QTest::keyClick(&view_, Qt::Key_Return);
    EXPECT_EQ(view_.toPlainText(), QStringLiteral("  x\n"));
}

TEST_F(ColoredView, TabIsReplacedOnlyWhenAReplacementIsSet) {
    show("txt", QString());
    QTest::keyClick(&view_, Qt::Key_Tab);
    EXPECT_EQ(view_.toPlainText(), QStringLiteral("\t"));
    view_.setTabReplacement(QStringLiteral("  "));
    // Empties the text again; the replacement set above must outlast this.
    show("txt", QString());
    QTest::keyClick(&view_, Qt::Key_Tab);
    EXPECT_EQ(view_.toPlainText(), QStringLiteral("  "));
}

TEST_F(ColoredView, ReindentingRecoloursTheNewText) {
    show("txt", QStringLiteral("if #a\ncell GroupBox\ntext x\nendgroup\nendif"));
    view_.indentCommands(QStringLiteral("  "), templateIndentKeywords(false));
    // "cell GroupBox" opens a level inside the "if", so "text x" is two levels deep, and each
    // closing keyword returns to the level of its opener.
    EXPECT_EQ(view_.toPlainText(), QStringLiteral("if #a\n  cell GroupBox\n    text x\n  endgroup\nendif"));
    // The added blanks move "text x" from position 20 to 26, so colours left at the old positions
    // would show here.
    expectMode(find("text x"), "UserCommands");
    expectMode(find("#a"), "Expressions");
}

TEST_F(ColoredView, TextOutsideTheBasicPlaneKeepsItsColoursInPlace) {
    // The character takes four bytes in UTF-8 but two units in a QString. "#b" is therefore at 9
    // in the view and at 11 in bytes, and positions counted in bytes would colour the wrong place.
    show("txt", QString::fromUtf8("set \"\xF0\x9F\x98\x80\" #b"));
    expectMode(find("#b"), "Expressions");
    expectMode(find("\""), "Strings");
    // The blank between the closing quote and "#b", where a shift of one unit either way would
    // show.
    expectMode(find("\" #") + 1, "Text");
}

}  // namespace
}  // namespace kl
