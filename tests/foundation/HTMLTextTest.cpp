// Recognising stored HTML blocks and escaping every other text for a page.
#include <gtest/gtest.h>

#include "foundation/HTMLText.h"
#include "support/TurkishLocale.h"

namespace kl {
namespace {

// offset is the expected answer of isHTMLText(): the index just past the opening div tag, or 0
// when the text is no div block.
struct DivCase {
    const char* text;
    std::size_t offset;
};

// Shared by the plain and the Turkish run. In the second row two blanks and the 15 characters of
// the opening tag give 17; letter case and blanks around the block do not matter.
const DivCase kDivCases[] = {
    {"<div>x</div>", 5},
    {"  <DIV class='a'>x</Div>\n", 17},
    {"<div>", 0},           // no closing tag
    {"<div\n>x</div>", 0},  // the opening tag runs over a line end
    {"<p>x</p>", 0},
    {"x <div>y</div>", 0},
    {"", 0},
    {"   ", 0},
};

TEST(HTMLText, RecognisesDivBlocks) {
    for (const DivCase& c : kDivCases) EXPECT_EQ(isHTMLText(c.text), c.offset) << c.text;
}

// Tag names are ASCII whatever the locale: under a Turkish one "<DIV" was
// no "<div", and a stored HTML note was escaped as plain text.
TEST(HTMLText, RecognisesDivBlocksUnderATurkishLocale) {
    test::TurkishLocale turkish;
    // Without a Turkish locale on the machine the test would prove nothing, so it is skipped.
    if (!turkish.made()) GTEST_SKIP() << test::TurkishLocale::missing;
    for (const DivCase& c : kDivCases) EXPECT_EQ(isHTMLText(c.text), c.offset) << c.text;
    EXPECT_EQ(safeHTMLText("<DIV>Ida</DIV>", true, false, nullptr), "<DIV>Ida</DIV>");
}

TEST(HTMLText, EscapesPlainText) {
    struct Case {
        const char* text;
        bool enclose, newLines;
        const char* expected;
    };
    // CRLF and a lone CR both become one line feed. With newLines a line end becomes a paragraph
    // break instead, and enclose adds the outer paragraph; the two are independent, so
    // "a</p>\n<p>b" comes without outer tags. Letters outside ASCII pass unchanged.
    const Case cases[] = {
        {"Boston & <Co> \"Old\"", false, false, "Boston &amp; &lt;Co&gt; &quot;Old&quot;"},
        {"a\r\nb\rc\nd", false, false, "a\nb\nc\nd"},
        {"a\r\nb", false, true, "a</p>\n<p>b"},
        {"a<b", true, false, "<p>a&lt;b</p>\n"},
        {"", false, false, ""},
        {"Zürich", false, false, "Zürich"},
    };
    for (const Case& c : cases) {
        // Starts as true so that the call has to write false.
        bool isHTML = true;
        EXPECT_EQ(safeHTMLText(c.text, c.enclose, c.newLines, &isHTML), c.expected) << c.text;
        EXPECT_FALSE(isHTML) << c.text;
    }
}

TEST(HTMLText, LeavesHTMLBlocksEscapedOnlyByTrimming) {
    bool isHTML = false;
    // Both flags are set, yet a div block gets no paragraph tags and its bare "&" stays; just the
    // blanks around it go.
    EXPECT_EQ(safeHTMLText("\n <div>a & b</div> \r\n", true, true, &isHTML), "<div>a & b</div>");
    EXPECT_TRUE(isHTML);
    EXPECT_EQ(safeHTMLText("<div>x</div>", false, false), "<div>x</div>");
}

TEST(HTMLText, EscapesRecordDataForEveryContext) {
    // Unlike safeHTMLText(), escapeHTML() makes no exception for a div. It escapes both kinds of
    // quote, so the value cannot end an attribute whichever quote encloses it.
    const std::string hostile = "X\" autofocus onfocus='alert(1)' <div><script>a&b</script></div>";
    EXPECT_EQ(escapeHTML(hostile),
              "X&quot; autofocus onfocus=&#39;alert(1)&#39; &lt;div&gt;&lt;script&gt;a&amp;b&lt;/script&gt;&lt;/div&gt;");
    // A stored HTML block is record data like any other here.
    EXPECT_EQ(escapeHTML("<div>x</div>"), "&lt;div&gt;x&lt;/div&gt;");
    EXPECT_EQ(scriptString("a'b\"c\\</script>\n\xe2\x80\xa8"), "a\\'b\\\"c\\\\\\u003c/script\\u003e\\n\\u2028");
    // jsonString() adds the enclosing quotes itself, while scriptString() leaves them to its
    // caller.
    EXPECT_EQ(jsonString("it's <b>&"), "\"it\\u0027s \\u003cb\\u003e\\u0026\"");
}

TEST(HTMLText, LetsOnlyAllowedSchemesIntoAddresses) {
    struct Case {
        const char* address;
        // Whether an address without a scheme is let through, such as "#g1" or a record link
        // beginning with "//".
        bool relative;
        const char* expected;
    };
    // An empty result means refused. Schemes are compared without regard to case, and control
    // characters do not hide one: the row with \x01 and a tab still counts as javascript, even
    // where relative addresses are allowed. What passes keeps its spelling and is escaped for an
    // attribute.
    const Case cases[] = {
        {"https://example.org/a?b=1&c='2'", false, "https://example.org/a?b=1&amp;c=&#39;2&#39;"},
        {"HTTP://example.org", false, "HTTP://example.org"},
        {"mailto:a@b.org", false, "mailto:a@b.org"},
        {"javascript:alert(1)", false, ""},
        {" \x01JaVa\tScRiPt:alert(1)", true, ""},
        {"file:///etc/passwd", true, ""},
        {"vbscript:x", false, ""},
        {"data:text/html,<script>", false, ""},
        {"//@I1'@", false, ""},
        {"//@I1'@", true, "//@I1&#39;@"},
        {"#g1", true, "#g1"},
        {"www.example.org/a:b", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlURL(c.address, {"http", "https", "mailto"}, c.relative), c.expected) << c.address;
}

TEST(HTMLText, SanitizingKeepsMarkupAndTakesOutWhatRuns) {
    struct Case {
        const char* html;
        const char* expected;
    };
    // Kept attributes come out in double quotes with their values escaped anew. Script, svg and
    // iframe elements go with their content, whereas a form loses its tags and keeps its fields.
    // Numeric references are decoded before the scheme is judged, so "jav&#x09;ascript:" is
    // refused. A file address is kept on an image or a stylesheet link but not on an anchor. A tag
    // cut off by the end of the text is dropped.
    const Case cases[] = {
        {"<div class='a'><b>x</b> &amp; y</div>", "<div class=\"a\"><b>x</b> &amp; y</div>"},
        {"<div><script>alert(1)</script>z</div>", "<div>z</div>"},
        {"<div><SCRIPT src=x></SCRIPT >z</div>", "<div>z</div>"},
        {"<img src=x onerror=alert(1) ONLOAD='y'>", "<img src=\"x\">"},
        {"<img src='file:///m/pic.jpg'><a href='file:///etc/passwd'>p</a>", "<img src=\"file:///m/pic.jpg\"><a>p</a>"},
        {"<a href=\"jav&#x09;ascript:alert(1)\">a</a>", "<a>a</a>"},
        {"<a href=\"&#106;avascript:alert(1)\">a</a>", "<a>a</a>"},
        {"<a href=\"java&Tab;script:x\">a</a>", "<a href=\"java&amp;Tab;script:x\">a</a>"},
        {"<a href='//@I1@' title='a>b'>n</a>", "<a href=\"//@I1@\" title=\"a&gt;b\">n</a>"},
        // The record links the editing commands write.
        {"<a href=\"kinlore:@F1@\">f</a><a href='KINLORE:head'>h</a>", "<a href=\"kinlore:@F1@\">f</a><a href=\"KINLORE:head\">h</a>"},
        {"<p title=\"</p><img src=x onerror=alert(1)>\">t</p>", "<p title=\"&lt;/p&gt;&lt;img src=x onerror=alert(1)&gt;\">t</p>"},
        // Read as a browser that runs scripts reads it: the image is outside.
        {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>", "<img src=\"x\">\">"},
        {"<svg><g onload=alert(1)></svg>ok", "ok"},
        {"<iframe srcdoc='<script>x</script>'></iframe>", ""},
        {"<meta http-equiv=refresh content='0;url=javascript:x'><base href='javascript:x'>",
         "<meta content=\"0;url=javascript:x\">"},
        {"<link rel=stylesheet href='file:///lib/report.css'><link rel=x href='javascript:x'>",
         "<link rel=\"stylesheet\" href=\"file:///lib/report.css\"><link rel=\"x\">"},
        {"<!--><script>alert(1)</script>-->", "<!---->-->"},
        {"<!-- <script>alert(1)</script> -->ok", "<!--  script alert(1) /script  -->ok"},
        {"<!-- a --!><img src=x onerror=y>", "<!-- a --><img src=\"x\">"},
        {"<style>p { color: red } <img onerror=x></style>", "<style>p { color: red } \\3c img onerror=x></style>"},
        {"a < b <3 </ x>c", "a &lt; b &lt;3 c"},
        {"<div><img src=x onerror=alert(1)", "<div>"},
        {"<form action='javascript:x'><input formaction='javascript:y' value='v'></form>", "<input value=\"v\">"},
        {"<a href='https://x.org/?a=1&amp;b=2'>k</a>", "<a href=\"https://x.org/?a=1&amp;b=2\">k</a>"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizeHTML(c.html), c.expected) << c.html;
}

}  // namespace
}  // namespace kl
