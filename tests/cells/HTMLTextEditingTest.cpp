// The text rules of HTML blocks: conversion of plain text, where edits land
// inside the block, the markup of the editing commands, the style-sheet
// marker and record links rewritten for export or collected.
#include <gtest/gtest.h>

#include <memory>

#include "cells/HTMLTextEditing.h"
#include "document/GEDCOMModel.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

using Range = HTMLTextEditing::Range;

// The name comes from the first line of the text and is written into a comment right after the
// opening tag. The paragraphs flag changes only the body: "Title\n\nbody" stays as it is without
// it and becomes two p elements with it, while the name is "Title" both times. Empty text still
// gives a complete block, under a placeholder name.
TEST(HTMLTextConversion, NamesTheBlockByItsFirstLine) {
    struct Case {
        std::string text;
        bool paragraphs;
        std::string html;
    };
    // Ten characters over the limit for a name: the name keeps 50 and gains "...", while the body
    // keeps all 60.
    const std::string sixty(60, 'x');
    const Case cases[] = {
        {"", false, "<div><!--name Unnamed html text -->\n</div>"},
        {"Title\n\nbody", false, "<div><!--name Title -->\nTitle\n\nbody\n</div>"},
        {"Title\n\nbody", true, "<div><!--name Title -->\n<p>Title\n</p>\n\n<p>body\n</p>\n</div>"},
        {sixty, false, "<div><!--name " + std::string(50, 'x') + "... -->\n" + sixty + "\n</div>"},
    };
    for (const Case& c : cases) EXPECT_EQ(HTMLTextEditing::makeHTMLText(c.text, c.paragraphs), c.html) << c.text;
}

// Each letter takes two bytes in UTF-8, so the line has 55 characters but 110 bytes. The limit of
// 50 counts characters; a cut at byte 50 would keep only 25 letters. The expected position 5 is
// the length of "<div>".
TEST(HTMLTextConversion, CutsALongNameOnACharacterBoundary) {
    std::string line;
    for (int i = 0; i < 55; ++i) line += "\xC3\xA9";  // é
    const std::string html = HTMLTextEditing::makeHTMLText(line, false);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "\xC3\xA9";
    EXPECT_EQ(html.find("<!--name " + fifty + "... -->"), 5u);
}

TEST(HTMLInsertRange, KeepsEditsInsideTheBlockBody) {
    const std::string text = "<div class='n'>body text</div>\n";
    // The opening tag fills offsets 0 to 14 and the nine characters of "body text" fill 15 to 23,
    // so a permitted range lies between 15 and 24.
    const std::size_t start = 15, end = 24;
    struct Case {
        Range selection, expected;
    };
    // Both ends are clamped to the body. {3, 15} covers 3 to 18, of which 15 to 18 remains, hence
    // length 3; {20, 10} ends at 30 and is cut back to 24, hence length 4. A selection with
    // nothing in the body becomes an empty range at the nearer edge.
    const Case cases[] = {
        {{0, 0}, {start, 0}},           // before the opening tag
        {{3, 15}, {start, 3}},          // starts inside the tag: cut
        {{2, 4}, {start, 0}},           // wholly inside the tag
        {{17, 3}, {17, 3}},             // inside the body
        {{20, 10}, {20, end - 20}},     // runs past the closing tag
        {{28, 0}, {end, 0}},            // after the closing tag
    };
    for (const Case& c : cases)
        EXPECT_EQ(HTMLTextEditing::insertTextRange(text, c.selection), c.expected) << c.selection.location;
}

// Empty input to a list still gives one placeholder item, so the user has something to overwrite.
// The flag of listText chooses between ol and ul, and the number given to tagText chooses the
// element: 0 is a link with an empty address, 5 is h2.
TEST(HTMLEditingCommands, MakeTheirMarkup) {
    EXPECT_EQ(HTMLTextEditing::paragraphText("one\n\ntwo\n"), "<p>one\n</p>\n\n<p>two\n</p>\n");
    EXPECT_EQ(HTMLTextEditing::listText("", true), "<ol>\n<li>item</li>\n</ol>\n");
    EXPECT_EQ(HTMLTextEditing::listText("a\nb", false), "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n");
    EXPECT_EQ(HTMLTextEditing::tagText("x", 0), "<a href=\"\">x</a>");
    EXPECT_EQ(HTMLTextEditing::tagText("x", 5), "<h2>x</h2>");
    EXPECT_EQ(HTMLTextEditing::recordLinkText("@I3@", "Ada"), "<a href=\"kinlore:@I3@\">Ada</a>");
}

// The lines start at offsets 0, 3 and 6. A widened range takes in the closing line feed of its
// last line: {1, 3} ends at 4, inside "cd", and so grows to 0 through 5. The last line has no line
// feed, which is why its length is 2 and not 3.
TEST(HTMLEditingCommands, WidenParagraphsToWholeLines) {
    const std::string text = "ab\ncd\nef";
    EXPECT_EQ(HTMLTextEditing::lineRange(text, {4, 0}), (Range{3, 3}));
    EXPECT_EQ(HTMLTextEditing::lineRange(text, {1, 3}), (Range{0, 6}));
    EXPECT_EQ(HTMLTextEditing::lineRange(text, {7, 0}), (Range{6, 2}));
}

// The leading blank line is skipped and "a b c" sets three columns. Fields split at spaces or
// commas. The short row "1,2" is filled up with "col 3", and the empty piece after the last line
// feed becomes a whole row of placeholders.
TEST(HTMLEditingCommands, TableTakesItsHeaderFromTheFirstLineWithFields) {
    EXPECT_EQ(HTMLTextEditing::tableText("\na b c\n1,2\n"),
              "<table border='1' cellspacing='0' cellpadding='3'>\n"
              "\n<thead>\n<tr>\n<th>a</th> <th>b</th> <th>c</th> \n</tr>\n</thead>\n\n<tbody>"
              "\n<tr>\n<td>1</td> <td>2</td> <td>col 3</td> \n</tr>\n"
              "\n<tr>\n<td>col 1</td> <td>col 2</td> <td>col 3</td> \n</tr>\n"
              "</tbody>\n\n</table>\n");
    // Quotes hold a field together, so the space in "first name" does not split it.
    EXPECT_NE(HTMLTextEditing::tableText("\"first name\", age").find("<th>first name</th> <th>age</th>"),
              std::string::npos);
    const std::string empty = HTMLTextEditing::tableText("");
    std::size_t rows = 0;
    // Counts every row, the header's included, so the default table has the header and three more.
    for (std::size_t at = empty.find("<tr>"); at != std::string::npos; at = empty.find("<tr>", at + 1)) ++rows;
    EXPECT_EQ(rows, 4u);
    EXPECT_NE(empty.find("<th>col 1</th> <th>col 2</th> <th>col 3</th>"), std::string::npos);
}

// The marker is unique in the block: a different ID replaces the old marker, and the same ID
// changes nothing and returns false. Text without an opening tag is left alone, also with false.
TEST(HTMLStyleSheetMarker, GoesAfterTheOpeningTagOnce) {
    std::string text = "<div>body</div>";
    EXPECT_TRUE(HTMLTextEditing::attachCSSComment(text, "@O1@"));
    EXPECT_EQ(text, "<div><!--CSS @O1@ -->body</div>");
    EXPECT_FALSE(HTMLTextEditing::attachCSSComment(text, "@O1@"));
    EXPECT_TRUE(HTMLTextEditing::attachCSSComment(text, "@O2@"));
    EXPECT_EQ(text, "<div><!--CSS @O2@ -->body</div>");
    std::string plain = "just text";
    EXPECT_FALSE(HTMLTextEditing::attachCSSComment(plain, "@O1@"));
    EXPECT_EQ(plain, "just text");
}

// The model knows one person, @I1@, and one family, @F1@. The IDs @I9@ and @X9@ in the tests below
// are absent on purpose, to stand for links to unknown records.
class RecordLinks : public ::testing::Test {
protected:
    void SetUp() override {
        model.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Quill/\n0 @F1@ FAM\n0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, false);
    }
    GEDCOMModel model;
};

// With neither formats nor model, each link to a record shrinks to its text, whatever the case of
// the tag, the kind of quotes or a leading "//". Web addresses and kinlore: links pass through
// untouched.
TEST_F(RecordLinks, ExportWithoutFormatsKeepsOnlyTheLinkText) {
    std::string text = "<div>See <a href=\"@I1@\">Ada</a>, <A HREF='//@F1@'>them</a>, "
                       "<a href=\"https://example.org\">web</a> and <a href=\"kinlore:@I1@\">k</a>.</div>";
    HTMLTextEditing::convertForExport(text, nullptr, nullptr);
    EXPECT_EQ(text, "<div>See Ada, them, <a href=\"https://example.org\">web</a> and "
                    "<a href=\"kinlore:@I1@\">k</a>.</div>");
}

TEST_F(RecordLinks, ExportRewritesKnownRecordsToTheirFiles) {
    // The ID replaces %@ without its at signs, so @I1@ with "p%@.html" gives pI1.html. The
    // lower-case "fam" key still has to match a FAM record.
    const HTMLTextEditing::LinkFormats formats{{"INDI", "p%@.html"}, {"fam", "f%@.html"}};
    // The third link has no quotes and names an unknown record, so only its text "gone" is left.
    std::string text = "<a href=\"@I1@\">Ada</a> <a href='//@F1@'>F</a> <a href=@I9@ >gone</a> end";
    HTMLTextEditing::convertForExport(text, &formats, &model);
    EXPECT_EQ(text, "<a href=\"pI1.html\">Ada</a> <a href='fF1.html'>F</a> gone end");
}

TEST_F(RecordLinks, ExportStopsAtAnAnchorThatNeverCloses) {
    std::string text = "<a href=\"@I1@\">Ada and more";
    HTMLTextEditing::convertForExport(text, nullptr, nullptr);
    EXPECT_EQ(text, "<a href=\"@I1@\">Ada and more");
}

// Two of the five links count. "/@I1@" has one slash where none or two are accepted, @X9@ is not
// in the model, and the last address lacks its closing quote. The family comes first because the
// text names it first, although the model lists the person first.
TEST_F(RecordLinks, CollectsTheLinkedRecordsInTextOrder) {
    const auto records = HTMLTextEditing::collectLinks(
        "<a href='@F1@'>f</a><a href=\"/@I1@\">skip</a><a href=\"@X9@\">none</a><a href=\"//@I1@\">i</a>"
        "<a href=\"@I1@>dead</a>",
        model);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->grecordID(), "@F1@");
    EXPECT_EQ(records[1]->grecordID(), "@I1@");
}

// Null entries are skipped, and a list with nothing else gives an empty string, without the spaces
// that otherwise surround the result.
TEST_F(RecordLinks, DroppedRecordsBecomeLinksOrNames) {
    const std::vector<std::shared_ptr<GEDCOMRecord>> records{model.recordWithID("@I1@"), nullptr};
    EXPECT_EQ(HTMLTextEditing::droppedRecordsText(records, true),
              " <a href=\"kinlore:@I1@\">" + records[0]->altViewName() + "</a> ");
    EXPECT_EQ(HTMLTextEditing::droppedRecordsText(records, false), " " + records[0]->altViewName() + " ");
    EXPECT_EQ(HTMLTextEditing::droppedRecordsText({nullptr}, true), "");
    // A name is text in the link, never markup; the ID cannot end the address.
    GEDCOMModel hostile;
    hostile.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @I'1@ INDI\n1 NAME <img src=x onerror=alert(1)>\n0 TRLR\n");
    hostile.setRecordsFromStringVerifyIDs(true, false);
    EXPECT_EQ(HTMLTextEditing::droppedRecordsText({hostile.recordWithID("@I'1@")}, true),
              " <a href=\"kinlore:@I&#39;1@\">&lt;img src=x onerror=alert(1)&gt;</a> ");
}

}  // namespace
}  // namespace kl
