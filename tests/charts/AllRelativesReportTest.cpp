// The all-relatives report: relationship sections with step-parents and
// removed cousins, the subject alone without families or generations, and
// the table's columns.
#include <gtest/gtest.h>

#include "charts/AllRelativesReport.h"
#include "charts/ReportCommands.h"
#include "charts/ReportsTestSupport.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

using test::ReportFixture;

// Ada's father Bo married Dee after Cy; Eli is Dee's son by him. Bo's
// brother Kai is the grandfather of Mo. Ned has no family at all.
const char* kKin =
    "0 @I1@ INDI\n1 NAME Ada /Vell/\n1 SEX F\n1 BIRT\n2 DATE 1950\n1 FAMC @F1@\n1 FAMS @F3@\n"
    "0 @I2@ INDI\n1 NAME Bo /Vell/\n1 SEX M\n1 FAMC @F5@\n1 FAMS @F1@\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Cy /Rand/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Dee /Olm/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Eli /Vell/\n1 SEX M\n1 FAMC @F2@\n"
    "0 @I6@ INDI\n1 NAME Fin /Tass/\n1 SEX M\n1 FAMC @F3@\n1 FAMS @F4@\n"
    "0 @I7@ INDI\n1 NAME Gil /Tass/\n1 SEX M\n1 FAMS @F3@\n"
    "0 @I8@ INDI\n1 NAME Hal /Tass/\n1 SEX M\n1 FAMC @F4@\n"
    "0 @I9@ INDI\n1 NAME Ian /Vell/\n1 SEX M\n1 FAMS @F5@\n"
    "0 @I10@ INDI\n1 NAME Jo /Pram/\n1 SEX F\n1 FAMS @F5@\n"
    "0 @I11@ INDI\n1 NAME Kai /Vell/\n1 SEX M\n1 FAMC @F5@\n1 FAMS @F6@\n"
    "0 @I12@ INDI\n1 NAME Lu /Vell/\n1 SEX F\n1 FAMC @F6@\n1 FAMS @F7@\n"
    "0 @I13@ INDI\n1 NAME Mo /Vell/\n1 SEX M\n1 FAMC @F7@\n"
    "0 @I14@ INDI\n1 NAME Ned /Solo/\n1 SEX M\n1 BIRT\n2 DATE 1901\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n"
    "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I4@\n1 CHIL @I5@\n"
    "0 @F3@ FAM\n1 HUSB @I7@\n1 WIFE @I1@\n1 CHIL @I6@\n"
    "0 @F4@ FAM\n1 HUSB @I6@\n1 CHIL @I8@\n"
    "0 @F5@ FAM\n1 HUSB @I9@\n1 WIFE @I10@\n1 CHIL @I2@\n1 CHIL @I11@\n"
    "0 @F6@ FAM\n1 HUSB @I11@\n1 CHIL @I12@\n"
    "0 @F7@ FAM\n1 WIFE @I12@\n1 CHIL @I13@\n";

// The report's maker sits in a registry that outlives the test. The constructor registers it and
// the destructor puts a null maker in its place, so other tests don't find it by accident.
class AllRelatives : public ::testing::Test, public ReportFixture {
protected:
    AllRelatives() : ReportFixture(kKin) { AllRelativesReport::registerReport(); }
    ~AllRelatives() override { RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAllRelatives, nullptr); }
    // Goes through the same command as the program. The body comes from the fixture's host, so it
    // can still be read after the call, as the table test does.
    std::string run(const std::string& subject, int64_t flags, int generations) {
        ReportCommands commands(doc, host);
        const Value options(Dictionary{{"outputFlags", Value(flags)},
                                       {"maxGenerations", Value(generations)},
                                       {"theRecord", Value(record(subject))}});
        EXPECT_TRUE(commands.allRelatives(options));
        return host.body();
    }
};

// Continues behind each match, so matches never overlap. An empty piece is not allowed, since the
// search would not move forward.
std::size_t countInReport(const std::string& text, const std::string& piece) {
    std::size_t found = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++found;
    return found;
}

TEST_F(AllRelatives, ListsGroupRelativesUnderTheirRelationshipWithStepParentsAndRemovedCousins) {
    const std::string body = run("@I1@", 0, 10);
    EXPECT_EQ(host.stored.front()->viewName().rfind("All Relatives of Ada Vell (", 0), 0u)
        << host.stored.front()->viewName();
    // Closest first; each heading once, opening its own list.
    std::size_t last = 0;
    // The sections follow the distance from Ada: Fin is her child, Bo, Cy and Dee her parents, Eli
    // her sibling, Hal her grandchild, Ian and Jo her grandparents, Kai her uncle, and Lu and Mo
    // her cousins.
    for (const char* section : {"Individual", "Children", "Parents", "Siblings", "Grandchildren", "Grandparents",
                                "Aunts and Uncles", "1st Cousins"}) {
        const std::string heading = std::string("<h2>") + section + "</h2>\n<ul class='ahnen'>\n";
        // The count is what catches a missing heading, because find would then give npos, which
        // passes the order check below.
        EXPECT_EQ(countInReport(body, heading), 1u) << section << "\n" << body;
        EXPECT_GT(body.find(heading), last) << section;
        last = body.find(heading);
    }
    EXPECT_NE(body.find("<li>1. <a href='//@I1@'>Vell, Ada</a>"), std::string::npos) << body;
    EXPECT_NE(body.find("<a href='//@I4@'>Olm, Dee</a> (step)<br>\n"), std::string::npos) << "the father's other wife";
    // The line break directly after the name shows that no remark was added, though Eli shares
    // only his father with Ada.
    EXPECT_NE(body.find("<a href='//@I5@'>Vell, Eli</a><br>"), std::string::npos) << "a half-brother is a sibling";
    // Mo is the child of Ada's first cousin Lu. He is listed among the first cousins, with the
    // difference in generations added as a remark.
    EXPECT_NE(body.find("<a href='//@I13@'>Vell, Mo</a> (once removed)"), std::string::npos);
    EXPECT_EQ(body.find("@I7@"), std::string::npos) << "a spouse is no blood relative";
    EXPECT_EQ(body.find("@I14@"), std::string::npos);
    // Of the fourteen people two are left out, the husband Gil and the unconnected Ned, which
    // leaves twelve items, Ada's own included.
    EXPECT_EQ(countInReport(body, "<li>"), 12u);
    EXPECT_TRUE(body.ends_with("</li>\n</ul>\n\n</div>"));
}

TEST_F(AllRelatives, TheGenerationLimitBoundsBothDirections) {
    // One step up reaches Bo, Cy and the step-mother Dee, and one step down reaches Fin. Eli
    // belongs here too, as he is found through a parent. Hal is two steps down and Ian two steps
    // up, and Kai and Lu can be reached only through the grandparents, so they stay out.
    const std::string body = run("@I1@", 0, 1);
    for (const char* near : {"@I2@", "@I3@", "@I4@", "@I5@", "@I6@"}) EXPECT_NE(body.find(near), std::string::npos) << near;
    for (const char* far : {"@I8@", "@I9@", "@I11@", "@I12@"}) EXPECT_EQ(body.find(far), std::string::npos) << far;
}

// Sam's grandmother Yola, his mother's mother, was also the second wife of
// his father's father: met first as a step-grandmother, she is still his
// grandmother, and her mother Pia his great-grandmother.
const char* kStepAndBlood =
    "0 @I1@ INDI\n1 NAME Bert /Ash/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
    "0 @I2@ INDI\n1 NAME Xena /Ash/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Yola /Birk/\n1 SEX F\n1 FAMC @F5@\n1 FAMS @F2@\n1 FAMS @F4@\n"
    "0 @I4@ INDI\n1 NAME Zeno /Birk/\n1 SEX M\n1 FAMS @F4@\n"
    "0 @I5@ INDI\n1 NAME Fabian /Ash/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F3@\n"
    "0 @I6@ INDI\n1 NAME Mona /Birk/\n1 SEX F\n1 FAMC @F4@\n1 FAMS @F3@\n"
    "0 @I7@ INDI\n1 NAME Sam /Ash/\n1 SEX M\n1 FAMC @F3@\n"
    "0 @I8@ INDI\n1 NAME Pia /Cole/\n1 SEX F\n1 FAMS @F5@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I5@\n"
    "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n"
    "0 @F3@ FAM\n1 HUSB @I5@\n1 WIFE @I6@\n1 CHIL @I7@\n"
    "0 @F4@ FAM\n1 HUSB @I4@\n1 WIFE @I3@\n1 CHIL @I6@\n"
    "0 @F5@ FAM\n1 WIFE @I8@\n1 CHIL @I3@\n";

TEST_F(AllRelatives, AStepParentWhoIsAlsoAParentIsListedAsAncestorWithHerForebears) {
    // Replaces the records the fixture was built with, so it must come before the run: @I7@ is Gil
    // in the first family and Sam in this one.
    read(kStepAndBlood);
    const std::string body = run("@I7@", 0, 10);
    // Yola is reached on two paths, as the second wife of Sam's grandfather Bert and as the mother
    // of his mother Mona. The blood relationship must win in whichever order the two are met, so
    // her name is followed by the line break and not by the step remark.
    EXPECT_NE(body.find("<a href='//@I3@'>Birk, Yola</a><br>"), std::string::npos) << "a grandmother\n" << body;
    EXPECT_EQ(body.find("<a href='//@I3@'>Birk, Yola</a> (step)"), std::string::npos) << body;
    // Pia can be reached only through Yola. Finding her shows that the search still climbs from
    // Yola after meeting her as a step-grandmother, where it would otherwise end.
    EXPECT_NE(body.find("<a href='//@I8@'>Cole, Pia</a>"), std::string::npos) << "her mother\n" << body;
    EXPECT_NE(body.find("<a href='//@I2@'>Ash, Xena</a>"), std::string::npos) << body;
}

TEST_F(AllRelatives, TheSubjectAloneWithoutFamiliesOrGenerations) {
    // Three ways to end with the subject alone: Ned has no families to follow, and for Ada the
    // limit of 0 stops the search before it starts, once as a list and once as a table.
    struct Case {
        const char* subject;
        int generations;
        int64_t flags;
        const char* expected;
    };
    const Case cases[] = {
        {"@I14@", 10, 0, "<h2>Individual</h2>\n<ul class='ahnen'>\n<li>1. <a href='//@I14@'>Solo, Ned</a>"},
        {"@I1@", 0, 0, "<h2>Individual</h2>\n<ul class='ahnen'>\n<li>1. <a href='//@I1@'>Vell, Ada</a>"},
        {"@I1@", 0, 0x20000, "<tbody>\n<tr>\n<td><a href='//@I1@'>Vell, Ada</a></td>\n<td>Self</td>\n</tr>\n</tbody>"},
    };
    for (const Case& c : cases) {
        host.stored.clear();
        const std::string body = run(c.subject, c.flags, c.generations);
        EXPECT_NE(body.find(c.expected), std::string::npos) << c.subject << " " << c.generations << "\n" << body;
        // A list has an li tag per person and a table a row that opens with a td, so the sum
        // counts people in either style. The table's heading row opens with a th and is not
        // counted.
        EXPECT_EQ(countInReport(body, "<li>") + countInReport(body, "<tr>\n<td>"), 1u) << body;
    }
}

TEST_F(AllRelatives, TheTableSortsByNameWithAColumnPerDetailButChildren) {
    struct Case {
        int64_t flags;
        const char* headings;
    };
    // The three runs differ in one flag each: 0x20 for the children adds no column, 0x1 adds the
    // birth date. The run with the birth date has to stay last, because the checks after the loop
    // read its report from the host.
    const Case cases[] = {{0x20000, "<th>Name</th><th>Relationship</th>\n</tr></thead>"},
                          {0x20000 | 0x20, "<th>Name</th><th>Relationship</th>\n</tr></thead>"},
                          {0x20000 | 0x1, "<th>Name</th><th>Relationship</th>\n<th>Birth Date</th>\n</tr></thead>"}};
    for (const Case& c : cases) {
        host.stored.clear();
        const std::string body = run("@I1@", c.flags, 10);
        EXPECT_NE(body.find(c.headings), std::string::npos) << std::hex << c.flags << "\n" << body;
        EXPECT_TRUE(body.ends_with("</tbody>\n</table>\n</div>"));
    }
    const std::string body = host.body();
    EXPECT_NE(body.find("<td><a href='//@I1@'>Vell, Ada</a></td>\n<td>Self</td>\n<td>1950</td>\n"), std::string::npos)
        << body;
    // The table has no section headings, so the relationship is written out in each row; the list
    // needs just the remark, as its heading already says first cousins.
    EXPECT_NE(body.find("<td><a href='//@I13@'>Vell, Mo</a></td>\n<td>1st cousin, once removed</td>"),
              std::string::npos)
        << body;
    // The rows follow the displayed name, which starts with the surname, and not the closeness of
    // the relationship: Ada comes after Hal although she is the subject.
    EXPECT_LT(body.find(">Olm, Dee<"), body.find(">Pram, Jo<"));
    EXPECT_LT(body.find(">Tass, Hal<"), body.find(">Vell, Ada<"));
}

TEST_F(AllRelatives, TheDetailListStyleGivesEachRelativeASubListWithoutItsName) {
    // The limit of 0 keeps the report to Ada, so the checks below speak of a single entry.
    const std::string body = run("@I1@", 0x10000 | 0x1, 0);
    EXPECT_NE(body.find("<li>1. <a href='//@I1@'>Vell, Ada</a>\n<ul class='subahnen'>"), std::string::npos) << body;
    EXPECT_NE(body.find("1950"), std::string::npos);
    // In this style the details stand in the inner list, so the line break that sets them off in
    // the plain list must not appear.
    EXPECT_EQ(body.find("<br>"), std::string::npos);
}

}  // namespace
}  // namespace kl
