// The subroutines of the script module the program ships, loaded as a
// script loads them and called as their comments say, give what the
// comments promise. Every subroutine of the module has cases here.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

const fs::path kModules = fs::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Modules";

// The names after "sub" at the start of the module's lines.
std::set<std::string> subroutinesOf(const fs::path& module) {
    std::ifstream in(module);
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, name;
        if (words >> word >> name && word == "sub") names.insert(name);
    }
    return names;
}

struct Call {
    const char* call;
    const char* result;
};

TEST(ShippedModule, EverySubroutineGivesWhatItsCommentSays) {
    const std::map<std::string, std::vector<Call>> calls{
        {"AgeInYears",
         {{"AgeInYears(1850, 1900)", "50"},
          {"AgeInYears(\"\", 1900)", ""},
          {"AgeInYears(1850, \"\")", ""},
          {"AgeInYears(\"c1850\", 1900)", ""},
          {"AgeInYears(1850, \"<1901\")", ""}}},
        {"SurnameFirst",
         {{"SurnameFirst(\"Wren /Ashby/\")", "Ashby, Wren"},
          {"SurnameFirst(\"Wren Ivo /Ashby/\")", "Ashby, Wren Ivo"},
          {"SurnameFirst(\"Wren Ivo /Ashby/ Jr.\")", "Ashby, Wren Ivo"},
          {"SurnameFirst(\"/Ashby/\")", "Ashby"},
          {"SurnameFirst(\"Wren\")", "Wren"},
          // An unknown surname written as an empty one.
          {"SurnameFirst(\"Albert Augustus Charles//\")", "Albert Augustus Charles"},
          {"SurnameFirst(\"Harold //\")", "Harold"},
          {"SurnameFirst(\"Harold / /\")", "Harold"},
          {"SurnameFirst(\"//\")", ""}}},
    };
    const std::set<std::string> shipped = subroutinesOf(kModules / "Kinlore Helpers.klscpt");
    ASSERT_FALSE(shipped.empty());
    for (const std::string& name : shipped) EXPECT_TRUE(calls.contains(name)) << name << " has no case";

    ScriptHarness harness;
    for (const auto& [name, cases] : calls) {
        for (const Call& c : cases) {
            SCOPED_TRACE(c.call);
            // The caller's own variables of the same names stay as they were.
            const std::string script = std::string("load \"Kinlore Helpers\"\n#parts = \"mine\"\n") + c.call +
                                       "\nwrite (\"[\" & #returnValue$ & \"]\"), #parts";
            const ScriptOutcome outcome = harness.run(script, {}, kModules);
            EXPECT_EQ(outcome.report, "");
            EXPECT_EQ(outcome.output, "[" + std::string(c.result) + "],mine");
        }
    }
}

}  // namespace
}  // namespace kl::test
