// The command line: files made absolute once each, options apart.
#include <gtest/gtest.h>

#include <fstream>

#include "app/LaunchArguments.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Checks how LaunchArguments sorts a command line into files, the separate-instance switch and
// unknown options. Each table row is parsed against the folder "/work" by the parameterized test,
// which compares all three results, order included. The last test uses the constructor that takes
// argc and argv, with real files in a scratch folder, because a name beginning with "-" is judged
// there by whether such a file exists.
struct ArgumentsCase {
    const char* label;
    std::vector<std::string> arguments;
    Paths files;
    bool separate;
    std::vector<std::string> unknown;
};

// "Tree.gedpkg/" and "./Tree.gedpkg" both come to "/work/Tree.gedpkg", which is why that row
// expects a single file.
const ArgumentsCase kCases[] = {
    {"None", {}, {}, false, {}},
    {"RelativeAndAbsolute", {"a.ged", "/data/Tree.gedpkg"}, {"/work/a.ged", "/data/Tree.gedpkg"}, false, {}},
    {"PackageWithSlashIsOneDocument", {"Tree.gedpkg/", "./Tree.gedpkg"}, {"/work/Tree.gedpkg"}, false, {}},
    {"DotsResolved", {"../x/b.ged"}, {"/x/b.ged"}, false, {}},
    {"Options", {"--separate-instance", "-v", "c.ged"}, {"/work/c.ged"}, true, {"-v"}},
    {"DashFileAfterSeparator", {"--", "-odd.ged"}, {"/work/-odd.ged"}, false, {}},
    {"NamesWithBlanks", {"My Tree; $(x).ged"}, {"/work/My Tree; $(x).ged"}, false, {}},
};

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, SplitIntoFilesAndOptions) {
    const LaunchArguments parsed(GetParam().arguments, "/work");
    EXPECT_EQ(parsed.files(), GetParam().files);
    EXPECT_EQ(parsed.separateInstance(), GetParam().separate);
    EXPECT_EQ(parsed.unknownOptions(), GetParam().unknown);
}

// The label becomes part of the test's name, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, Arguments, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// main() hands over its argv as the system gave it: a name that is not
// UTF-8 keeps its bytes, and a name that begins with "-" is a file when it
// names one.
TEST(CommandLine, NamesKeepTheirBytesAndExistingDashNamesAreFiles) {
    const fs::path folder = test::scratchPath("kl-arguments");
    fs::create_directories(folder);
    const std::string notUTF8 = "bad\xff\xfe.ged";
    for (const std::string& name : {notUTF8, std::string("-lead.ged")}) std::ofstream(folder / name) << "0 HEAD\n";
    struct Case {
        // These pointers borrow their text from literals and from notUTF8, which must therefore
        // outlive the cases.
        std::vector<const char*> argv;  // after the program's name
        Paths files;
        std::vector<std::string> unknown;
    };
    // The same missing name appears twice: alone it is an unknown option, after "--" it is a file
    // without having to exist.
    const Case cases[] = {
        {{notUTF8.c_str()}, {folder / notUTF8}, {}},
        {{"-lead.ged"}, {folder / "-lead.ged"}, {}},
        {{"-missing.ged", "-v"}, {}, {"-missing.ged", "-v"}},
        {{"--", "-missing.ged"}, {folder / "-missing.ged"}, {}},
    };
    for (const Case& c : cases) {
        // The parser expects the program's name first, as main() gets it, and the count below
        // includes it.
        std::vector<const char*> argv{"kinlore"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        const LaunchArguments parsed(int(argv.size()), argv.data(), folder);
        EXPECT_EQ(parsed.files(), c.files) << c.argv.front();
        EXPECT_EQ(parsed.unknownOptions(), c.unknown) << c.argv.front();
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kl
