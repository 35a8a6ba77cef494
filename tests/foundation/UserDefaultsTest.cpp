#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

#include "support/ScratchPath.h"
#include "foundation/BinaryPreferences.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "foundation/ValuePrinter.h"
#include "support/CaseName.h"
#include "support/DeepPropertyList.h"
#include "support/ListDates.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct Marker : Object {};

// Each test gets its own XDG_CONFIG_HOME, so nothing reaches the user's files.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = test::scratchPath("kl-defaults");
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(home_);
    }
    fs::path folder() const { return home_ / "Kinlore II"; }
    fs::path file(const std::string& domain = "Kinlore II") const { return folder() / (domain + ".plist"); }

    static Dictionary registered() {
        return Dictionary{{"Show Startup Screen", true},
                          {"Font Size", 12},
                          {"Zoom", 1.25},
                          {"Date Format", "DD MMM YYYY"},
                          {"Recent", Array{Value("a.gedpkg"), Value("b.gedpkg")}},
                          {"Colours", Dictionary{{"fg", "black"}}},
                          {"Bookmark", Data{1, 2, 3}}};
    }

    fs::path home_;
    std::optional<std::string> saved_;
};

TEST_F(UserDefaultsTest, FileLivesUnderXdgConfigHome) {
    UserDefaults defaults("Tempolin");
    EXPECT_EQ(defaults.filePath(), file("Tempolin"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsReadBackThroughEveryGetter) {
    UserDefaults defaults;
    defaults.registerDefaults(registered());
    EXPECT_TRUE(defaults.boolForKey("Show Startup Screen"));
    EXPECT_EQ(defaults.integerForKey("Font Size"), 12);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("Zoom"), 1.25);
    EXPECT_EQ(defaults.stringForKey("Date Format"), "DD MMM YYYY");
    EXPECT_EQ(defaults.arrayForKey("Recent"), (Array{Value("a.gedpkg"), Value("b.gedpkg")}));
    EXPECT_EQ(defaults.dictionaryForKey("Colours"), (Dictionary{{"fg", "black"}}));
    EXPECT_EQ(defaults.dataForKey("Bookmark"), (Data{1, 2, 3}));
    EXPECT_EQ(defaults.objectForKey("Font Size"), Value(12));
}

TEST_F(UserDefaultsTest, AbsentKeysAnswerNothing) {
    UserDefaults defaults;
    EXPECT_TRUE(defaults.objectForKey("nope").isNull());
    EXPECT_FALSE(defaults.stringForKey("nope"));
    EXPECT_EQ(defaults.integerForKey("nope"), 0);
    EXPECT_EQ(defaults.doubleForKey("nope"), 0.0);
    EXPECT_FALSE(defaults.boolForKey("nope"));
    EXPECT_FALSE(defaults.arrayForKey("nope"));
    EXPECT_FALSE(defaults.dictionaryForKey("nope"));
    EXPECT_FALSE(defaults.dataForKey("nope"));
}

TEST_F(UserDefaultsTest, ReadingWritesNothing) {
    {
        UserDefaults defaults;
        defaults.registerDefaults(registered());
        const Dictionary all = registered();
        for (const auto& key : all.keys()) (void)defaults.objectForKey(key);
        EXPECT_TRUE(defaults.synchronize());
        defaults.removeObjectForKey("Font Size");  // nothing stored: no change
        EXPECT_FALSE(defaults.hasUnsavedChanges());
    }
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(UserDefaultsTest, SynchronizedValuesReachANewInstance) {
    const Dictionary values{{"Show Startup Screen", false},
                            {"Font Size", 14},
                            {"Zoom", 0.5},
                            {"Date Format", "YYYY-MM-DD"},
                            {"Recent", Array{Value("c.gedpkg")}},
                            {"Colours", Dictionary{{"fg", "red"}, {"bg", "white"}}},
                            {"Bookmark", Data{9}},
                            {"Checked", Date::fromSeconds(1000)}};
    {
        UserDefaults defaults;
        for (std::size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(defaults.setObject(values.valueAt(i), values.keyAt(i)));
        EXPECT_TRUE(defaults.hasUnsavedChanges());
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_FALSE(defaults.hasUnsavedChanges());
    }
    ASSERT_TRUE(fs::exists(file()));
    UserDefaults again;
    again.registerDefaults(registered());
    EXPECT_EQ(again.dictionaryRepresentation().size(), registered().size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.objectForKey(values.keyAt(i)), values.valueAt(i)) << values.keyAt(i);
    EXPECT_EQ(again.stringForKey("Date Format"), "YYYY-MM-DD");
    EXPECT_FALSE(again.boolForKey("Show Startup Screen"));
}

// Dates in the preferences, from the first day of year 0 to the last
// microsecond of 9999, come back from each run's save as they were read:
// none moves by a day or a few microseconds, and none stops the save.
TEST_F(UserDefaultsTest, DatesAreSavedEachRunAsTheyWereRead) {
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const char* date : test::kListDates) list += "<key>" + std::string(date) + "</key><date>" + date + "</date>";
    fs::create_directories(folder());
    std::ofstream(file()) << list << "</dict></plist>\n";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        UserDefaults defaults;
        ASSERT_TRUE(defaults.setObject(Value(run), "Runs"));
        ASSERT_TRUE(defaults.synchronize());
    }
    std::ifstream in(file());
    const std::string saved(std::istreambuf_iterator<char>(in), {});
    for (const char* date : test::kListDates)
        EXPECT_NE(saved.find("<date>" + std::string(date) + "</date>"), std::string::npos) << date << "\n" << saved;
}

TEST_F(UserDefaultsTest, UnsavedChangesAreWrittenOnDestruction) {
    { UserDefaults("Kinlore Editor").setObject(7, "Tab Width"); }
    UserDefaults again("Kinlore Editor");
    EXPECT_EQ(again.integerForKey("Tab Width"), 7);
    EXPECT_FALSE(fs::exists(file()));  // other domains untouched
}

TEST_F(UserDefaultsTest, RemovedValueFallsBackToTheRegisteredOne) {
    UserDefaults defaults;
    defaults.registerDefaults(registered());
    defaults.setObject(20, "Font Size");
    EXPECT_EQ(defaults.integerForKey("Font Size"), 20);
    defaults.removeObjectForKey("Font Size");
    EXPECT_EQ(defaults.integerForKey("Font Size"), 12);
    defaults.setObject(30, "Font Size");
    defaults.setObject(Value(), "Font Size");
    EXPECT_EQ(defaults.integerForKey("Font Size"), 12);
}

struct WrongTypeCase {
    const char* key;
    Value stored;
};

class UserDefaultsWrongType : public UserDefaultsTest, public ::testing::WithParamInterface<WrongTypeCase> {};

// A value edited by hand or left by an older version must not leak a
// wrong type into the program: the typed getters answer the default.
TEST_P(UserDefaultsWrongType, TypedGetterAnswersTheRegisteredDefault) {
    {
        UserDefaults writer;
        writer.setObject(GetParam().stored, GetParam().key);
    }
    UserDefaults defaults;
    defaults.registerDefaults(registered());
    const std::string key = GetParam().key;
    EXPECT_EQ(defaults.objectForKey(key), GetParam().stored);  // the raw value stays visible
    const Value expected = *registered().get(key);
    switch (expected.type()) {
    case Value::Type::Bool: EXPECT_EQ(defaults.boolForKey(key), expected.toBool()); break;
    case Value::Type::Integer: EXPECT_EQ(defaults.integerForKey(key), expected.toInteger()); break;
    case Value::Type::Real: EXPECT_EQ(defaults.doubleForKey(key), expected.toReal()); break;
    case Value::Type::String: EXPECT_EQ(defaults.stringForKey(key), *expected.string()); break;
    case Value::Type::Array: EXPECT_EQ(defaults.arrayForKey(key), *expected.array()); break;
    case Value::Type::Dictionary: EXPECT_EQ(defaults.dictionaryForKey(key), *expected.dictionary()); break;
    case Value::Type::Data: EXPECT_EQ(defaults.dataForKey(key), *expected.data()); break;
    default: FAIL() << "no getter for this type";
    }
}

const WrongTypeCase wrongTypeCases[] = {
    {"Show Startup Screen", Value("maybe")},
    {"Show Startup Screen", Value(Array{})},
    {"Font Size", Value("twelve")},
    {"Font Size", Value("12abc")},
    {"Font Size", Value(Data{1})},
    {"Zoom", Value(Dictionary{{"a", 1}})},
    {"Date Format", Value(Array{Value("x")})},
    {"Date Format", Value(Date::fromSeconds(5))},
    {"Recent", Value("a.gedpkg")},
    {"Colours", Value(Array{Value("black")})},
    {"Bookmark", Value("AQID")},
};

INSTANTIATE_TEST_SUITE_P(Stored, UserDefaultsWrongType, ::testing::ValuesIn(wrongTypeCases), ::kl::test::CaseName());

TEST_F(UserDefaultsTest, NumbersAndFlagsStoredAsTextStillRead) {
    UserDefaults defaults;
    defaults.registerDefaults(registered());
    const struct {
        Value stored;
        bool flag;
        std::int64_t integer;
    } cases[] = {{Value("YES"), true, 0}, {Value("no"), false, 0}, {Value(" 42 "), true, 42}, {Value(1), true, 1}};
    for (const auto& c : cases) {
        defaults.setObject(c.stored, "Show Startup Screen");
        defaults.setObject(c.stored, "Font Size");
        EXPECT_EQ(defaults.boolForKey("Show Startup Screen"), c.flag);
        if (c.integer) {
            EXPECT_EQ(defaults.integerForKey("Font Size"), c.integer);
        }
    }
}

TEST_F(UserDefaultsTest, ValuesAListCannotHoldAreRefused) {
    UserDefaults defaults;
    EXPECT_FALSE(defaults.setObject(Value(std::make_shared<Marker>()), "Window"));
    EXPECT_FALSE(defaults.setObject(Value(Array{Value(1), Value()}), "Window"));
    EXPECT_TRUE(defaults.objectForKey("Window").isNull());
    EXPECT_FALSE(defaults.hasUnsavedChanges());
}

// A file that does not read gives the defaults for this run and is never
// written over: it is kept beside under a name that says so, and the log
// says why. An earlier kept file is not replaced.
TEST_F(UserDefaultsTest, UnreadableFileIsKeptBesideAndTheRunStartsOnTheDefaults) {
    fs::create_directories(folder());
    const std::string damaged = "<plist><dict><key>Font Size</key><integer>30</integer><key>Zoom";
    std::ofstream(folder() / "Kinlore II (unreadable).plist") << "earlier";
    std::ofstream(file()) << damaged;
    std::vector<std::string> logged;
    Logger::setSink([&](const std::string& line) { logged.push_back(line); });
    {
        UserDefaults defaults;
        defaults.registerDefaults(registered());
        EXPECT_EQ(defaults.integerForKey("Font Size"), 12);
        ASSERT_TRUE(defaults.setObject(Value(14), "Font Size"));
        ASSERT_TRUE(defaults.synchronize());
    }
    Logger::setSink({});
    const fs::path kept = folder() / "Kinlore II (unreadable 2).plist";
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    std::ifstream earlier(folder() / "Kinlore II (unreadable).plist");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Preferences could not be read"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("Kinlore II (unreadable 2).plist"), std::string::npos) << logged[0];
    UserDefaults again;
    EXPECT_EQ(again.integerForKey("Font Size"), 14);
}

// A preferences file of a few kilobytes that would make one string, long,
// short or empty, millions of times over is set aside as an unreadable one is, the log
// naming it and why, and the run starts on the defaults; one that makes
// its string fewer times is read whole.
TEST_F(UserDefaultsTest, AFileMakingMoreThanTheLargestListHoldsIsKeptBeside) {
    const std::pair<std::string, std::string> format{"Date Format", "YYYY"};
    const struct {
        const char* name;
        std::string list;
        bool read;
    } cases[] = {
        {"2,000 x 2,000 x 50,000 bytes", test::sharedBinaryPropertyList("Shared", 2000, 2000, 50000, format), false},
        {"1,000 x 1,000 x 1,000 bytes", test::sharedBinaryPropertyList("Shared", 1000, 1000, 1000, format), false},
        {"2,000 x 2,000 x 16 bytes", test::sharedBinaryPropertyList("Shared", 2000, 2000, 16, format), false},
        {"2,895 x 2,895 empty strings at the top", test::eightMillionValuesList(), false},
        {"100 x 100 x 1,000 bytes", test::sharedBinaryPropertyList("Shared", 100, 100, 1000, format), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << c.list;
        std::vector<std::string> logged;
        Logger::setSink([&](const std::string& line) { logged.push_back(line); });
        UserDefaults defaults;
        Logger::setSink({});
        defaults.registerDefaults(registered());
        EXPECT_EQ(defaults.stringForKey("Date Format"), c.read ? "YYYY" : "DD MMM YYYY");
        const std::optional<Array> shared = defaults.arrayForKey("Shared");
        EXPECT_EQ(shared ? shared->size() : 0u, c.read ? 100u : 0u);
        const fs::path kept = folder() / "Kinlore II (unreadable).plist";
        if (c.read) {
            EXPECT_TRUE(logged.empty());
            EXPECT_FALSE(fs::exists(kept));
            continue;
        }
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], "Preferences could not be read: \"" + file().string() + "\": " + test::kTooMuchMade +
                                 " They are kept as \"Kinlore II (unreadable).plist\"; this run starts on the defaults.");
        std::ifstream in(kept, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.list);
    }
}

// A preferences file another program wrote, one of whose values cannot be
// read (a binary date that is NaN) or cannot be written again (year
// 10000): either way, in either form, only that preference is left out and
// named in the log; every other one is kept across two runs, and nothing
// is set aside.
struct OneBadValueCase {
    const char* name;
    std::string bytes;
    bool readThisRun;  // the first run still holds the value as read
};

class UserDefaultsOneBadValue : public UserDefaultsTest, public ::testing::WithParamInterface<OneBadValueCase> {};

TEST_P(UserDefaultsOneBadValue, CostsThatPreferenceAloneAcrossTwoRuns) {
    fs::create_directories(folder());
    std::ofstream(file(), std::ios::binary) << GetParam().bytes;
    std::vector<std::string> logged;
    Logger::setSink([&](const std::string& line) { logged.push_back(line); });
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        UserDefaults defaults;
        defaults.registerDefaults(registered());
        EXPECT_EQ(defaults.integerForKey("Font Size"), 17);
        EXPECT_EQ(defaults.arrayForKey("Recent"), (Array{Value("a.gedpkg")}));
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("Zoom"), 1.5);
        EXPECT_EQ(defaults.objectForKey("Checked").isDate(), run == 1 && GetParam().readThisRun);
        ASSERT_TRUE(defaults.setObject(Value(run), "Runs"));
        ASSERT_TRUE(defaults.synchronize());
    }
    Logger::setSink({});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "a file set aside";
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged[0].starts_with("Preference \"Checked\" is left out of the ")) << logged[0];
    for (const std::string& line : logged) EXPECT_EQ(line.find("could not be read"), std::string::npos) << line;
}

std::string xmlPreferences(const std::string& checked) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>Font Size</key><integer>17</integer><key>Checked</key>" + checked +
           "<key>Recent</key><array><string>a.gedpkg</string></array><key>Zoom</key><real>1.5</real></dict></plist>\n";
}

const OneBadValueCase oneBadValueCases[] = {
    {"binaryNaN", test::binaryPreferences(std::numeric_limits<double>::quiet_NaN()), false},
    {"binaryInfinite", test::binaryPreferences(std::numeric_limits<double>::infinity()), false},
    {"binaryYear10000", test::binaryPreferences(252423993600.0), true},
    {"xmlYear10000", xmlPreferences("<date>10000-01-01T00:00:00Z</date>"), false},
    {"xmlNoDate", xmlPreferences("<date>yesterday</date>"), false},
};
INSTANTIATE_TEST_SUITE_P(Stored, UserDefaultsOneBadValue, ::testing::ValuesIn(oneBadValueCases),
                         ::kl::test::CaseName());

// The names in the preferences folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A list of "Shared", one string, whose XML form takes `bytes` in all.
std::string listTaking(std::uintmax_t bytes) {
    const auto overhead = PropertyList::writeXML(Value(Dictionary{{"Shared", ""}}));
    if (!overhead || overhead->size() > bytes) std::abort();
    const auto xml = PropertyList::writeXML(Value(Dictionary{{"Shared", std::string(bytes - overhead->size(), 'x')}}));
    if (!xml || xml->size() != bytes) std::abort();
    return *xml;
}

// A file read is one the program can write back with what the run sets: a
// file that leaves room for it is saved whole, and read whole at the next
// start; one that does not (down to one that takes the bound but for 1,218
// bytes) is set aside as an unreadable one is when the run saves, told
// once, and what the run set is saved alone, at once and from then on.
// Nothing is left beside but the file set aside.
TEST_F(UserDefaultsTest, AFileLeavingNoRoomForWhatTheRunSetsIsSetAsideWhenItSaves) {
    // What the run sets takes some 200 kB.
    const std::string searches(200'000, 'k');
    const struct {
        const char* name;
        std::uintmax_t bytes;
        bool room;
    } cases[] = {
        {"leaving the room", PropertyList::maxFileSize - 300'000, true},
        {"leaving too little", PropertyList::maxFileSize - 100'000, false},
        {"1,218 bytes under the bound", PropertyList::maxFileSize - 1218, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << listTaking(c.bytes);
        std::vector<std::string> logged;
        Logger::setSink([&](const std::string& line) { logged.push_back(line); });
        std::vector<UserDefaults::Trouble> told;
        {
            UserDefaults defaults;
            defaults.setTroubleObserver([&](const UserDefaults::Trouble& trouble) { told.push_back(trouble); });
            defaults.registerDefaults(registered());
            EXPECT_TRUE(defaults.objectForKey("Shared").isString());
            ASSERT_TRUE(defaults.setObject(Value(searches), "Recent Searches"));
            ASSERT_TRUE(defaults.setObject(Value(14), "Font Size"));
            EXPECT_TRUE(defaults.synchronize());
            EXPECT_EQ(defaults.objectForKey("Shared").isString(), c.room);
            ASSERT_TRUE(defaults.setObject(Value(15), "Font Size"));
            EXPECT_TRUE(defaults.synchronize());
        }
        Logger::setSink({});
        for (int start = 0; start < 2; ++start) {
            UserDefaults again;
            EXPECT_EQ(again.integerForKey("Font Size"), 15);
            EXPECT_EQ(again.stringForKey("Recent Searches"), searches);
            EXPECT_EQ(again.objectForKey("Shared").isString(), c.room);
            ASSERT_TRUE(again.setObject(Value(16 + start), "Zoom"));
        }
        if (c.room) {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(logged.empty());
            EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"Kinlore II.plist"});
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].kind, UserDefaults::Trouble::SetAside);
        EXPECT_NE(told[0].reason.find("64 MB"), std::string::npos) << told[0].reason;
        EXPECT_NE(told[0].reason.find("Kinlore II (unreadable).plist"), std::string::npos) << told[0].reason;
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], "Preferences set aside: " + told[0].reason);
        EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"Kinlore II (unreadable).plist", "Kinlore II.plist"}));
        EXPECT_EQ(fs::file_size(folder() / "Kinlore II (unreadable).plist"), c.bytes);
    }
}

// A save that fails, whatever the reason (the list past the bound, a full
// disk, a folder that cannot be written), is told with that reason at each
// try, keeps the file as it was and leaves no temporary beside it; the
// changes stay pending and are saved once the reason is gone.
TEST_F(UserDefaultsTest, ASaveThatFailsIsToldWithItsReasonAndLeavesNothingBeside) {
    static int fault = 0;
    static PropertyList::WriteStep faultStep = PropertyList::WriteStep::Create;
    const struct {
        const char* name;
        PropertyList::WriteStep step;
        int error;  // 0: no fault, the list is too large
        const char* reason;
    } cases[] = {
        {"past the bound", PropertyList::WriteStep::Write, 0, "64 MB"},
        {"full disk", PropertyList::WriteStep::Write, ENOSPC, "No space left on device"},
        {"read-only folder", PropertyList::WriteStep::Create, EROFS, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        {
            UserDefaults first;
            ASSERT_TRUE(first.setObject(Value(12), "Font Size"));
            ASSERT_TRUE(first.synchronize());
        }
        const std::string before = [&] {
            std::ifstream in(file(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        std::vector<UserDefaults::Trouble> told;
        UserDefaults defaults;
        defaults.setTroubleObserver([&](const UserDefaults::Trouble& trouble) { told.push_back(trouble); });
        ASSERT_TRUE(defaults.setObject(Value(14), "Font Size"));
        // Two values the list may each hold, but not both.
        const std::string half(PropertyList::maxFileSize / 2, 'x');
        if (c.error == 0) {
            ASSERT_TRUE(defaults.setObject(Value(half), "Notes"));
            ASSERT_TRUE(defaults.setObject(Value(half), "More Notes"));
        }
        fault = c.error;
        faultStep = c.step;
        PropertyList::setWriteFaultForTesting(
            [](PropertyList::WriteStep step) { return step == faultStep ? fault : 0; });
        Logger::setSink([](const std::string&) {});
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(defaults.synchronize());
        Logger::setSink({});
        PropertyList::setWriteFaultForTesting(nullptr);
        ASSERT_EQ(told.size(), 2u);
        for (const auto& trouble : told) {
            EXPECT_EQ(trouble.kind, UserDefaults::Trouble::NotSaved);
            EXPECT_NE(trouble.reason.find(c.reason), std::string::npos) << trouble.reason;
        }
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"Kinlore II.plist"});
        std::ifstream in(file(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        EXPECT_TRUE(defaults.hasUnsavedChanges());
        if (c.error == 0) defaults.removeObjectForKey("More Notes");
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(told.size(), 2u);
        EXPECT_EQ(UserDefaults().integerForKey("Font Size"), 14);
    }
}

// A write killed half way leaves its temporary beside the preferences; the
// next save takes it over, so none is left, whatever is there: a file cut
// short, or a link (which is not followed: what it names stays as it was).
TEST_F(UserDefaultsTest, ATemporaryAKilledWriteLeftIsGoneAfterTheNextSave) {
    const fs::path temporary = folder() / "Kinlore II.plist.kl-saving";
    const fs::path elsewhere = home_ / "elsewhere.txt";
    const struct {
        const char* name;
        bool link;
    } cases[] = {{"a file cut short", false}, {"a link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        std::ofstream(elsewhere) << "not ours";
        if (c.link)
            fs::create_symlink(elsewhere, temporary);
        else
            std::ofstream(temporary) << "<?xml version=\"1.0\"?><plist><dict><key>Font Size</key>";
        {
            UserDefaults defaults;
            ASSERT_TRUE(defaults.setObject(Value(15), "Font Size"));
            EXPECT_TRUE(defaults.synchronize());
        }
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"Kinlore II.plist"});
        EXPECT_EQ(UserDefaults().integerForKey("Font Size"), 15);
        std::ifstream in(elsewhere);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not ours");
    }
}

// Two runs of the program (a separate instance beside the first) read the
// same file and save their changes in turn: each save keeps what the other
// saved, the later of two changes to one preference wins, and a removal
// stays removed.
TEST_F(UserDefaultsTest, TwoRunsSavingInTurnKeepEachOthersPreferences) {
    {
        UserDefaults first;
        ASSERT_TRUE(first.setObject(Value(12), "Font Size"));
        ASSERT_TRUE(first.setObject(Value("DD MMM YYYY"), "Date Format"));
        ASSERT_TRUE(first.setObject(Value(Dictionary{{"INDI", 1}}), "Index Column Settings"));
        ASSERT_TRUE(first.synchronize());
    }
    UserDefaults one, other;
    ASSERT_TRUE(one.setObject(Value(16), "Font Size"));
    ASSERT_TRUE(one.setObject(Value(0.75), "Zoom"));
    ASSERT_TRUE(other.setObject(Value(Dictionary{{"INDI", 2}}), "Index Column Settings"));
    ASSERT_TRUE(other.setObject(Value(18), "Font Size"));
    other.removeObjectForKey("Date Format");
    ASSERT_TRUE(one.synchronize());
    ASSERT_TRUE(other.synchronize());
    const Dictionary expected{{"Font Size", 18}, {"Index Column Settings", Dictionary{{"INDI", 2}}}, {"Zoom", 0.75}};
    auto onDisk = PropertyList::readDictionaryFile(file());
    ASSERT_TRUE(onDisk);
    for (const char* key : {"Font Size", "Index Column Settings", "Zoom"})
        EXPECT_EQ(onDisk->get(key) ? *onDisk->get(key) : Value(), *expected.get(key)) << key;
    EXPECT_FALSE(onDisk->contains("Date Format"));
    EXPECT_EQ(other.doubleForKey("Zoom"), 0.75) << "the later run took the other's value";

    // The first run saves again: what it changed since is all it puts over
    // the file.
    ASSERT_TRUE(one.setObject(Value(true), "Show Startup Screen"));
    ASSERT_TRUE(one.synchronize());
    onDisk = PropertyList::readDictionaryFile(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk->get("Font Size"), Value(18));
    EXPECT_FALSE(onDisk->contains("Date Format"));
    EXPECT_EQ(*onDisk->get("Show Startup Screen"), Value(true));
    EXPECT_EQ(one.integerForKey("Font Size"), 18);
}

TEST_F(UserDefaultsTest, StandardCanBePointedAtAFolder) {
    const fs::path elsewhere = home_ / "elsewhere";
    UserDefaults::configureStandard("Tempolin", elsewhere);
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_EQ(standard.filePath(), elsewhere / "Tempolin.plist");
    standard.registerDefaults(registered());
    standard.setObject(3, "Registers");
    EXPECT_TRUE(standard.synchronize());
    EXPECT_TRUE(fs::exists(elsewhere / "Tempolin.plist"));

    // Repointing drops what was registered and read for the old domain.
    UserDefaults::configureStandard("Kinlore II");
    EXPECT_EQ(standard.filePath(), file());
    EXPECT_TRUE(standard.objectForKey("Registers").isNull());
    EXPECT_TRUE(standard.objectForKey("Font Size").isNull());
    UserDefaults::configureStandard("Tempolin", elsewhere);
    EXPECT_EQ(standard.integerForKey("Registers"), 3);
    UserDefaults::configureStandard("Kinlore II", home_ / "unused");
}

TEST_F(UserDefaultsTest, WorkersReadWhileTheMainThreadWrites) {
    UserDefaults defaults;
    defaults.registerDefaults(registered());
    std::atomic<bool> stop{false};
    std::atomic<long> badReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const auto size = defaults.integerForKey("Font Size");
                if (size < 12) ++badReads;
                (void)defaults.arrayForKey("Recent");
            }
        });
    for (int i = 0; i < 2000; ++i) {
        defaults.setObject(12 + i, "Font Size");
        defaults.setObject(Array{Value(i)}, "Recent");
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(defaults.integerForKey("Font Size"), 12 + 1999);
    defaults.removeObjectForKey("Font Size");
    defaults.removeObjectForKey("Recent");
}

}  // namespace
}  // namespace kl
