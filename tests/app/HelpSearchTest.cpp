// Searching the help pages: every word must be in the page's text (not its
// markup), without regard to case; pages with more mentions come first.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "app/HelpSearch.h"
#include "support/TurkishLocale.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class HelpSearchTest : public testing::AppHomeTest {};

TEST_F(HelpSearchTest, FindsPagesWithEveryWordMostMentionsFirst) {
    const fs::path book = root_ / "book";
    fs::create_directories(book / "Editing");
    std::ofstream(book / "index.html") << "<html><head><title>Front</title><style>p { merge: none }</style></head>"
                                          "<body><p>Merge once.</p><a href=\"merge.html\">x</a></body></html>";
    std::ofstream(book / "Editing" / "merge.html") << "<title>Merging &amp; Joining</title><p>Merge two records; "
                                                      "MERGE them again, merge.</p>";
    std::ofstream(book / "Editing" / "other.html") << "<title>Other</title><p>Records only.</p>";
    std::ofstream(book / "notes.txt") << "merge merge merge";
    const auto hits = HelpSearch::search(book, "merge");
    ASSERT_EQ(hits.size(), 2u) << "the style sheet and the link are markup; a text file is no page";
    EXPECT_EQ(hits[0].title, "Merging & Joining");
    EXPECT_EQ(hits[0].page, fs::path("Editing/merge.html"));
    EXPECT_EQ(hits[0].mentions, 3) << "in any case";
    EXPECT_EQ(hits[1].title, "Front");
    EXPECT_EQ(HelpSearch::search(book, "merge records").size(), 1u) << "every word must be there";
    EXPECT_TRUE(HelpSearch::search(book, "   ").empty());
    EXPECT_TRUE(HelpSearch::search(root_ / "no such folder", "merge").empty());
}

// The page's words and the searched ones fold alike under any locale: under
// a Turkish one the C library leaves "I" as it is.
TEST_F(HelpSearchTest, FindsAWordInAnyCaseUnderATurkishLocale) {
    test::TurkishLocale turkish;
    if (!turkish.made()) GTEST_SKIP() << test::TurkishLocale::missing;
    const fs::path book = root_ / "book";
    fs::create_directories(book);
    std::ofstream(book / "index.html") << "<TITLE>Links</TITLE><P>LINKS to Indexes.</P><SCRIPT>links()</SCRIPT>";
    const auto hits = HelpSearch::search(book, "links indexes");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "Links");
    EXPECT_EQ(hits[0].mentions, 3) << "twice \"links\", once \"indexes\"; the script is markup";
}

}  // namespace
}  // namespace kl
