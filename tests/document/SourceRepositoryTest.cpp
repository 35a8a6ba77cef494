// Sources, repositories and submitters in a store: source names and merge
// rules, the one repository a source may have, repositories whose back
// links are worked out from the sources, and the protected main submitter.
#include <gtest/gtest.h>

#include "RecordKindsTestSupport.h"
#include "model/REPORecord.h"
#include "model/ReportOptions.h"
#include "model/SOURRecord.h"
#include "model/SUBMRecord.h"

namespace kl {
namespace {

using test::RecordKindsFixture;
using SourceFixture = RecordKindsFixture;

// The lines go directly beneath "0 @S1@ SOUR", so an empty string stands for a source that has
// neither short title nor title.
struct SourceNameCase {
    const char* lines;
    const char* viewName;
    const char* ipnName;
};

// An empty ABBR counts as no short title, so the second case falls through to TITL and keeps only
// what comes before the CONT line. With no title either, the name is built from the ID. The last
// two cases sit on both sides of the cut: 30 characters stay whole, while 31 become the first 30
// plus "...". Only ipnName is cut; viewName keeps all 31.
TEST_F(SourceFixture, ViewNameFromShortTitleThenTitleAndIpnNameCutAtThirty) {
    const SourceNameCase cases[] = {
        {"1 ABBR Short\n1 TITL Long title\n", "Short", "Short"},
        {"1 ABBR\n1 TITL First line\n2 CONT second line\n", "First line", "First line"},
        {"", "Source ID @S1@", "Source ID @S1@"},
        {"1 TITL 123456789012345678901234567890\n", "123456789012345678901234567890",
         "123456789012345678901234567890"},
        {"1 TITL 1234567890123456789012345678901\n", "1234567890123456789012345678901",
         "123456789012345678901234567890..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Every case reads a record with the same ID @S1@, so each gets a store of its own and
        // nothing carries over from the case before.
        StoreFixture fresh;
        fresh.read(std::string("0 HEAD\n0 @S1@ SOUR\n") + c.lines + "0 TRLR\n");
        fresh.model.runSimplifyGEDCOM(3);
        auto source = fresh.model.recordWithID("@S1@", "SOUR");
        EXPECT_EQ(source->viewName(), c.viewName);
        EXPECT_EQ(source->ipnName(), c.ipnName);
    }
}

// Title and _TYPE must both match, and case counts in neither. A missing _TYPE is a kind of its
// own: @S1@ has the same title as @S3@, yet the two do not merge because only @S3@ says "book".
TEST_F(SourceFixture, SourcesMergeByTitleAndKindIgnoringCase) {
    load("0 @S1@ SOUR\n1 TITL Parish Book\n0 @S2@ SOUR\n1 TITL parish book\n"
         "0 @S3@ SOUR\n1 TITL Parish Book\n1 _TYPE book\n0 @S4@ SOUR\n1 TITL Parish Book\n1 _TYPE Article\n"
         "0 @S5@ SOUR\n1 TITL PARISH BOOK\n1 _TYPE BOOK\n");
    auto s = [&](const char* id) { return get<SOURRecord>(id); };
    EXPECT_TRUE(s("@S1@")->canMergeWith(*s("@S2@")));
    EXPECT_FALSE(s("@S3@")->canMergeWith(*s("@S4@")));
    EXPECT_TRUE(s("@S3@")->canMergeWith(*s("@S5@")));
    EXPECT_FALSE(s("@S1@")->canMergeWith(*s("@S3@")));
}

TEST_F(SourceFixture, ASourceTakesOneRepository) {
    load("0 @R1@ REPO\n1 NAME Archive\n0 @R2@ REPO\n1 NAME Library\n0 @S1@ SOUR\n1 TITL T\n");
    auto source = get<SOURRecord>("@S1@");
    // drop returns the reason for a refusal, so an empty result means the repository was attached.
    // The second drop of @R1@ would fit both refusals, and the more exact one, about the same
    // repository, is the one given. The body at the end shows that neither refused drop left a
    // line behind.
    EXPECT_FALSE(source->drop(get("@R1@")));
    EXPECT_EQ(source->drop(get("@R1@")), "The dropped repository is already attached to this record.");
    EXPECT_EQ(source->drop(get("@R2@")), "The source record is already attached to a repository.");
    EXPECT_EQ(body("@S1@"), "1 TITL T\n1 REPO @R1@\n");
}

// A record outside a store keeps a set title aside and goes on reading as empty until
// installRecord applies it. The carriage return becomes a line feed, which is why viewName,
// showing only the first line, gives "A".
TEST_F(SourceFixture, SettersWaitForTheStoreAndTurnReturnsIntoLineFeeds) {
    auto source = std::make_shared<SOURRecord>("@S9@");
    source->setSourceTitle("A\rB");
    EXPECT_EQ(source->sourceTitle(), "");
    model.installRecord(source);
    EXPECT_EQ(source->sourceTitle(), "A\nB");
    EXPECT_EQ(source->viewName(), "A");
}

// Three records cite @S1@, but the sentence names just the first and sums up the rest as "other
// records". @I2@ and @I3@ have no names and never show. With ReportLinks the ampersand of the
// address is escaped both in the href and in the visible text. ReportList gives an array with one
// line per fact in place of a sentence.
TEST_F(SourceFixture, ReportNamesTheFirstCitingRecord) {
    load("0 @I1@ INDI\n1 NAME Ann /Lind/\n0 @I2@ INDI\n0 @I3@ INDI\n"
         "0 @S1@ SOUR\n1 TITL Parish Book\n1 AUTH Pastor\n1 PUBL Town Press\n1 _TYPE Book\n"
         "0 @S2@ SOUR\n1 TITL Site\n1 _TYPE web page\n1 _URL http://x.org/?a&b\n");
    for (const char* id : {"@I1@", "@I2@", "@I3@"}) cite(id, "SOUR", "@S1@");
    EXPECT_EQ(get("@S1@")->reportDescription(0).toString(),
              "Pastor, \"Parish Book.\" Publisher: Town Press. This source is cited by the Ann Lind record and "
              "other records.");
    EXPECT_EQ(get("@S2@")->reportDescription(ReportLinks).toString(),
              "Unknown authors, \"Site.\" The web page is <a href='http://x.org/?a&amp;b'>http://x.org/?a&amp;b</a>. "
              "This source is cited by no records.");
    const Value lines = get("@S1@")->reportDescription(ReportList);
    ASSERT_TRUE(lines.array());
    EXPECT_EQ(lines.array()->front().toString(), "Source Title: Parish Book");
    EXPECT_EQ(lines.array()->back().toString(), "Cited by: the Ann Lind record and other records.");
    EXPECT_EQ(get("@S1@")->reportDescription(ReportSay).toString(),
              "The source title is \"Parish Book.\" This source is a book. It is cited by the Ann Lind record and "
              "other records.");
}

using RepositoryFixture = RecordKindsFixture;

// hasCrossRefs is already true while no source points here, so it does not tell whether the
// repository is in use; isConnected does. The list of sources is found on request, and crossRefIDs
// stays empty even when two sources are attached.
TEST_F(RepositoryFixture, BackLinksAreWorkedOutFromTheSources) {
    load("0 @R1@ REPO\n0 @S1@ SOUR\n1 TITL A\n0 @S2@ SOUR\n1 TITL B\n");
    auto repository = get<REPORecord>("@R1@");
    EXPECT_EQ(repository->viewName(), "Repository ID @R1@");
    EXPECT_FALSE(repository->isConnected());
    EXPECT_TRUE(repository->hasCrossRefs());
    EXPECT_TRUE(repository->crossRefsOnTheFly().empty());

    // The sources are attached in the order @S2@, @S1@, and the list still comes back as @S1@,
    // @S2@, so it does not follow the order of linking.
    get<SOURRecord>("@S2@")->drop(repository);
    get<SOURRecord>("@S1@")->drop(repository);
    EXPECT_TRUE(repository->isConnected());
    EXPECT_EQ(repository->crossRefsOnTheFly(), (std::vector<std::string>{"@S1@", "@S2@"}));
    EXPECT_TRUE(repository->crossRefIDs().empty());  // nothing stored

    // Deleting must find the sources by the same search, as the repository stores no IDs to
    // follow. Without that, both sources would keep a REPO line to a record that is gone.
    model.deleteRecord(repository);
    EXPECT_EQ(body("@S1@"), "1 TITL A\n");
    EXPECT_EQ(body("@S2@"), "1 TITL B\n");
}

// As with a source title, the name is held back until the record is installed; before that,
// viewName falls back to the ID.
TEST_F(RepositoryFixture, NameSetBeforeInstallingTakesEffectAfterwards) {
    auto repository = std::make_shared<REPORecord>("@R7@");
    repository->setViewName("County Archive");
    EXPECT_EQ(repository->viewName(), "Repository ID @R7@");
    model.installRecord(repository);
    EXPECT_EQ(repository->viewName(), "County Archive");
}

// Phone and mail share one sentence with a plural verb, and the full stop must follow the closing
// link tag with no blank between.
TEST_F(RepositoryFixture, SentenceWithPhoneAndMailLinkEndsWithoutBlank) {
    load("0 @R1@ REPO\n1 NAME Archive\n1 ADDR Main St 1\n1 PHON 555\n1 _EMAIL a@b.org\n");
    EXPECT_EQ(get("@R1@")->reportDescription(ReportLinks).toString(),
              "The repository's name is Archive. It's address is Main St 1. It's phone number and email address "
              "are 555 and <a href='mailto:a@b.org'>a@b.org</a>.");
}

using SubmitterFixture = RecordKindsFixture;

// The main submitter is the one the header's SUBM line names, here @U1@, so the test reads a whole
// text with its own header. canBeDeleted returns the reason against deleting, and nullopt when
// there is none. The report sentence draws the same distinction.
TEST_F(SubmitterFixture, TheMainSubmitterCannotBeDeleted) {
    read("0 HEAD\n1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME Main\n0 @U2@ SUBM\n1 NAME Other\n0 TRLR\n");
    EXPECT_EQ(get<SUBMRecord>("@U1@")->canBeDeleted(0), "you cannot delete the main submitter");
    EXPECT_EQ(get<SUBMRecord>("@U2@")->canBeDeleted(0), std::nullopt);
    EXPECT_EQ(get("@U1@")->reportDescription(0).toString(),
              "Main is the main submitter for the genealogy data in this file.");
    EXPECT_EQ(get("@U2@")->reportDescription(0).toString(),
              "Other is an alternate submitter for the genealogy data in this file.");
}

// SUBM, ANCI and DESI can each point to a submitter, and all three must go, in individuals and
// families alike. The NAME line shows that nothing else is taken, and the family is left with an
// empty body.
TEST_F(SubmitterFixture, DeletingASubmitterRemovesEveryKindOfLinkToIt) {
    load("0 @U2@ SUBM\n0 @I1@ INDI\n1 SUBM @U2@\n1 ANCI @U2@\n1 DESI @U2@\n1 NAME Ann /Lind/\n"
         "0 @F1@ FAM\n1 SUBM @U2@\n");
    model.deleteRecord(get("@U2@"));
    EXPECT_EQ(body("@I1@"), "1 NAME Ann /Lind/\n");
    EXPECT_EQ(body("@F1@"), "");
}

}  // namespace
}  // namespace kl
