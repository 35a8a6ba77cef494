// A line of ten thousand generations, as a script may ask the Ahnentafel
// and all-relatives reports to walk (more than a walk by recursion can
// take on a thread's stack under the sanitizers): both reports finish and
// reach its top.
#include <gtest/gtest.h>

#include <string>

#include "charts/AhnentafelReport.h"
#include "charts/AllRelativesReport.h"
#include "charts/ReportCommands.h"
#include "charts/ReportsTestSupport.h"

namespace kl {
namespace {

constexpr int kGenerations = 10000;

// I0 is the child of I1, I1 of I2, and so on up to I<kGenerations>.
std::string line() {
    std::string text;
    for (int g = 0; g <= kGenerations; ++g) {
        const std::string id = std::to_string(g);
        text += "0 @I" + id + "@ INDI\n1 NAME Gen" + id + " /Line/\n1 SEX M\n";
        if (g < kGenerations) text += "1 FAMC @F" + id + "@\n";
        if (g > 0) text += "1 FAMS @F" + std::to_string(g - 1) + "@\n";
    }
    for (int g = 0; g < kGenerations; ++g)
        text += "0 @F" + std::to_string(g) + "@ FAM\n1 HUSB @I" + std::to_string(g + 1) + "@\n1 CHIL @I" +
                std::to_string(g) + "@\n";
    return text;
}

class DeepLine : public ::testing::Test, public test::ReportFixture {
protected:
    DeepLine() : ReportFixture(line()) {
        AhnentafelReport::registerReport();
        AllRelativesReport::registerReport();
    }
    ~DeepLine() override {
        RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAhnentafel, nullptr);
        RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAllRelatives, nullptr);
    }
    Value options(const char* subject) {
        return Value(Dictionary{{"outputFlags", Value(int64_t{0})},
                                {"maxGenerations", Value(4 * kGenerations)},
                                {"theRecord", Value(record(subject))}});
    }
};

TEST_F(DeepLine, BothReportsWalkTheWholeLine) {
    const std::string top = "<a href='//@I" + std::to_string(kGenerations) + "@'>";
    struct Case {
        const char* name;
        bool (ReportCommands::*command)(const Value&);
    };
    for (const Case& c : {Case{"Ahnentafel", &ReportCommands::ahnentafel},
                          Case{"all relatives", &ReportCommands::allRelatives}}) {
        SCOPED_TRACE(c.name);
        host.stored.clear();
        ReportCommands commands(doc, host);
        ASSERT_TRUE((commands.*c.command)(options("@I0@")));
        ASSERT_EQ(host.stored.size(), 1u);
        const std::string body = host.stored.front()->body();
        EXPECT_NE(body.find(top), std::string::npos);
        EXPECT_TRUE(body.ends_with("</div>"));
    }
}

}  // namespace
}  // namespace kl
