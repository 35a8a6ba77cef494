#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/BinaryPropertyList.h"
#include "support/DeepPropertyList.h"
#include "support/ScratchPath.h"
#include "foundation/BinaryPreferences.h"
#include "foundation/GermanLocale.h"
#include "foundation/Numbers.h"
#include "foundation/PropertyList.h"
#include "foundation/ValuePrinter.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct Marker : Object {};

Data allBytes() {
    Data d;
    for (int i = 0; i < 256; ++i) d.push_back(std::uint8_t(i));
    return d;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

Dictionary nestedDictionary() {
    Array inner{Value(1), Value("two"), Value(Array{Value(3.5), Value(Array{})})};
    Dictionary leaf{{"zeta", Value(true)}, {"alpha", Value(Data{1, 2, 3})}};
    return Dictionary{{"zeta", Value(1)},
                      {"Alpha", Value(inner)},
                      {"mid", Value(leaf)},
                      {"", Value("empty key")},
                      {"date", Value(Date::fromSeconds(86400))}};
}

struct RoundTripCase {
    const char* name;
    Value value;
};

class PropertyListRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PropertyListRoundTrip, XmlWrittenReadsBackEqual) {
    const Value& value = GetParam().value;
    std::string error;
    auto xml = PropertyList::writeXML(value, &error);
    ASSERT_TRUE(xml) << error;
    auto back = PropertyList::read(*xml, &error);
    ASSERT_TRUE(back) << error << "\n" << *xml;
    EXPECT_EQ(*back, value) << *xml;
}

// The same value in a binary list another program wrote, each object once
// or each met again referred to where it is met, reads as the XML writer's
// list of it: the two forms keep one set of rules.
TEST_P(PropertyListRoundTrip, BinaryReadsBackEqualToXml) {
    const Value& value = GetParam().value;
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "objects shared" : "each object once");
        const auto binary = test::BinaryListWriter(share).write(value);
        if (!binary) GTEST_SKIP() << "no binary list holds this date to the microsecond";
        std::string error;
        const auto back = PropertyList::read(*binary, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, value);
    }
}

const RoundTripCase roundTripCases[] = {
    {"true", Value(true)},
    {"false", Value(false)},
    {"zero", Value(0)},
    {"negative", Value(-5)},
    {"int64max", Value(std::numeric_limits<long long>::max())},
    {"int64min", Value(std::numeric_limits<long long>::min())},
    {"real", Value(45.5)},
    {"tenth", Value(0.1)},
    {"tiny", Value(-1.234567890123e-300)},
    {"huge", Value(1e300)},
    {"emptyString", Value("")},
    {"markup", Value("a<b & c>d \"q\" 'a'")},
    {"unicode", Value("Bräutigam \xE2\x82\xAC \xF0\x9D\x84\x9E")},
    // Characters XML cannot hold, as a pasted note may bring them.
    {"controlCharacters", Value("a\x01" "b\x0C" "c\x1B[0m\x1F\t\r\n")},
    {"controlCharacterInKey", Value(Dictionary{{"k\x02", Value("v\x03")}})},
    {"planeSixteenBesideControls", Value("\x01\xF4\x8F\xBC\x80 \xF4\x8F\xBF\xBD")},
    // Strings are bytes: a file name from an older system, an imported ID.
    {"latin1FileName", Value("Famille_\xE9t\xE9.ged")},
    {"latin1Key", Value(Dictionary{{"Famille_\xE9t\xE9", Value("x")}})},
    {"loneContinuationAndCutSequence", Value("\x80x\xE2\x82")},
    {"overlongAndSurrogate", Value("\xC0\x80 \xED\xA0\x80")},
    {"beyondUnicode", Value("\xF4\x90\x80\x80 \xF8")},
    {"nonCharacters", Value("@I\xEF\xBF\xBE" "1@ \xEF\xBF\xBF")},
    {"nonCharacterKey", Value(Dictionary{{"\xEF\xBF\xBE", Value(1)}})},
    {"zeroByte", Value(std::string("a\0b", 3))},
    {"everyByte", Value([] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += char(i);
         return s;
     }())},
    {"escapeCharactersTyped", Value("\xF4\x8F\xBC\x81\xF4\x8F\xBF\xBF \xF4\x8F\xBB\xBF")},
    {"carriageReturns", Value(std::string(3, '\r') + "a\r\nb\r")},
    {"keysOfEveryKind", Value(Dictionary{{std::string("a\0b", 3), 1}, {"\r&<>", 2}, {"\xFF\x01", 3}, {"\xE2\x82\xAC", 4}})},
    // libxml2 takes a text of 10,000,000 bytes unless told otherwise.
    {"textAtTheParserBound", Value(std::string(10'000'000, 'x'))},
    {"textOverTheParserBound", Value(std::string(10'000'001, 'x'))},
    {"dataOverTheParserBound", Value(Data(7'600'000, 0xA5))},
    {"emptyData", Value(Data{})},
    {"dataAtLineEnds", Value(Array{Value(Data(53, 1)), Value(Data(54, 2)), Value(Data(55, 3)), Value(Data(109, 4))})},
    {"realsAtTheEnds", Value(Array{Value(kInfinity), Value(-kInfinity), Value(-0.0), Value(5e-324), Value(1e22)})},
    {"allBytes", Value(allBytes())},
    {"epoch", Value(Date::fromSeconds(0))},
    {"before2001", Value(Date::fromSeconds(-1000000000))},
    {"after2001", Value(Date::fromSeconds(700000000))},
    // ISO 8601 years, beyond the 32-bit seconds of the format library.
    {"year1", Value(Date::fromSeconds(-63113904000))},     // 0001-01-01T00:00:00Z
    {"year1931", Value(Date::fromSeconds(-2177582400))},   // 1931-12-31T12:00:00Z
    {"year2070", Value(Date::fromSeconds(2177452800))},    // 2070-01-01T00:00:00Z
    {"year9999", Value(Date::fromSeconds(252423993599))},  // 9999-12-31T23:59:59Z
    {"halfSecond", Value(Date::fromSeconds(-10000000000, 500000))},
    {"firstDayOfYear0", Value(Date::fromSeconds(-63145526400))},      // 0000-01-01T00:00:00Z
    {"lastMicrosecondOf9999", Value(Date::fromMicroseconds(252423993599999999))},
    {"emptyArray", Value(Array{})},
    {"emptyDictionary", Value(Dictionary{})},
    {"mixedArray", Value(Array{Value(1), Value("x"), Value(false), Value(Date::fromSeconds(60))})},
    {"nested", Value(nestedDictionary())},
    {"arrayOfDictionaries", Value(Array{Value(nestedDictionary()), Value(Dictionary{{"b", 1}, {"a", 2}})})},
    {"emptyOfEveryKind", Value(Dictionary{{"", Value("")}, {"array", Array{}}, {"dictionary", Dictionary{}}, {"data", Data{}}})},
    // Met at one level and again further down.
    {"sameValuesAtManyLevels",
     Value(Array{Value(nestedDictionary()), Value(Array{Value(nestedDictionary()), Value("\x01"),
                                                        Value(Array{Value(nestedDictionary()), Value("\x01")})})})},
};

INSTANTIATE_TEST_SUITE_P(AllTypes, PropertyListRoundTrip, ::testing::ValuesIn(roundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyListRead, DictionaryKeepsKeyOrderOfTheFile) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>b</key><integer>1</integer><key>a</key><integer>2</integer>"
        "<key>c</key><string>3</string></dict></plist>";
    auto v = PropertyList::read(xml);
    ASSERT_TRUE(v && v->dictionary());
    EXPECT_EQ(v->dictionary()->keys(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(PropertyListWrite, DictionaryIsWrittenInInsertionOrder) {
    auto xml = PropertyList::writeXML(Value(Dictionary{{"zeta", 1}, {"alpha", 2}, {"mid", 3}}));
    ASSERT_TRUE(xml);
    const auto z = xml->find("<key>zeta</key>"), a = xml->find("<key>alpha</key>"), m = xml->find("<key>mid</key>");
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(z, a);
    EXPECT_LT(a, m);
}

TEST(PropertyListWrite, DatesAndDataUseTheirOwnElements) {
    auto xml = PropertyList::writeXML(
        Value(Array{Value(Date::fromSeconds(0)), Value(Data{'h', 'i'}), Value(Date::fromSeconds(-63113904000)), Value(Date::fromSeconds(1, 250000))}));
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<date>2001-01-01T00:00:00Z</date>"), std::string::npos) << *xml;
    EXPECT_NE(xml->find("<date>0001-01-01T00:00:00Z</date>"), std::string::npos) << *xml;
    EXPECT_NE(xml->find("<date>2001-01-01T00:00:01.25Z</date>"), std::string::npos) << *xml;
    const auto data = xml->find("<data>");
    ASSERT_NE(data, std::string::npos) << *xml;
    EXPECT_LT(xml->find("aGk=", data), xml->find("</data>", data)) << *xml;
}

// ---- binary lists, made by the format library itself ----

struct PlistDeleter {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

std::string toBinary(plist_t root) {
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    std::string out(bin, length);
    plist_to_bin_free(bin);
    return out;
}

std::string sampleBinary() {
    Plist root(plist_new_dict());
    plist_dict_set_item(root.get(), "zeta", plist_new_string("last letter"));
    plist_dict_set_item(root.get(), "alpha", plist_new_uint(static_cast<std::uint64_t>(-42)));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_real(45.5));
    plist_array_append_item(list, plist_new_bool(1));
    plist_array_append_item(list, plist_new_data("\0\1\2", 3));
    plist_array_append_item(list, plist_new_date(3600, 0));
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "k", plist_new_string("Gr\xC3\xBC\xC3\x9F" "e"));
    plist_array_append_item(list, inner);
    plist_dict_set_item(root.get(), "list", list);
    return toBinary(root.get());
}

TEST(PropertyListRead, BinaryListReadsEveryType) {
    const std::string bin = sampleBinary();
    ASSERT_EQ(bin.substr(0, 6), "bplist");
    std::string error;
    auto v = PropertyList::read(bin, &error);
    ASSERT_TRUE(v) << error;
    const Value expected(Dictionary{
        {"zeta", "last letter"},
        {"alpha", -42},
        {"list", Array{Value(45.5), Value(true), Value(Data{0, 1, 2}), Value(Date::fromSeconds(3600)),
                       Value(Dictionary{{"k", "Gr\xC3\xBC\xC3\x9F" "e"}})}}});
    EXPECT_EQ(*v, expected);
}

// Another program's binary list is read by the rules of the writer: the
// escape characters of its strings and keys are bytes again, and its dates,
// 64-bit floats of seconds from 2001, are read whole to the microsecond.
// A date that is no point in time is refused, naming where it sits.
std::string binaryWithDate(double seconds) {
    Plist root(plist_new_dict());
    plist_dict_set_item(root.get(), "Created", plist_new_date(0, 0));
    std::string bin = toBinary(root.get());
    const std::size_t marker = bin.find('\x33', 8);
    std::uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    for (int k = 0; k < 8; ++k) bin[marker + 1 + std::size_t(k)] = char(bits >> (56 - 8 * k));
    return bin;
}

TEST(PropertyListRead, BinaryListsReadByTheWritersRules) {
    Plist escaped(plist_new_dict());
    plist_dict_set_item(escaped.get(), "caf\xF4\x8F\xBF\xA9", plist_new_string("c\xF4\x8F\xBC\x81t\xF4\x8F\xBC\x9Bl"));
    const struct {
        const char* name;
        std::string bytes;
        std::optional<Value> value;  // nullopt: refused
    } cases[] = {
        {"escapes", toBinary(escaped.get()), Value(Dictionary{{"caf\xE9", "c\x01t\x1Bl"}})},
        {"1931", binaryWithDate(-2198664000.0), Value(Dictionary{{"Created", Date::fromSeconds(-2198664000)}})},
        {"2070", binaryWithDate(2177452800.0), Value(Dictionary{{"Created", Date::fromSeconds(2177452800)}})},
        {"year1Fraction", binaryWithDate(-63113904000.5),
         Value(Dictionary{{"Created", Date::fromSeconds(-63113904001, 500000)}})},
        {"quarterBefore2001", binaryWithDate(-0.25), Value(Dictionary{{"Created", Date::fromSeconds(-1, 750000)}})},
        {"microseconds", binaryWithDate(1.000001), Value(Dictionary{{"Created", Date::fromSeconds(1, 1)}})},
        {"lastSecondOf9999", binaryWithDate(252423993599.0),
         Value(Dictionary{{"Created", Date::fromSeconds(252423993599)}})},
        // The float nearest to the last microsecond of 9999 is year 10000:
        // read as it is, which no list this program writes can hold.
        {"year10000", binaryWithDate(252423993600.0), Value(Dictionary{{"Created", Date::fromSeconds(252423993600)}})},
        {"notANumber", binaryWithDate(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {"infinite", binaryWithDate(-std::numeric_limits<double>::infinity()), std::nullopt},
        {"farBeyond", binaryWithDate(1e300), std::nullopt},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto v = PropertyList::read(c.bytes, &error);
        if (!c.value) {
            EXPECT_FALSE(v) << c.name;
            EXPECT_EQ(error, "The property list holds a date that cannot be read exactly at \"Created\".") << c.name;
            continue;
        }
        ASSERT_TRUE(v) << c.name << ": " << error;
        EXPECT_EQ(*v, *c.value) << c.name;
    }
}

// Objects written byte by byte, as no library writes them all: object 0
// the root, offsets of two bytes, references of one.
std::string handMadeBinary(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        table += char(out.size() >> 8);
        table += char(out.size() & 0xFF);
        out += object;
    }
    const std::size_t tableAt = out.size();
    out += table + std::string(6, '\0') + '\2' + '\1';
    for (const std::uint64_t v : {std::uint64_t(objects.size()), std::uint64_t(0), std::uint64_t(tableAt)})
        for (int k = 7; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
    return out;
}

// Object `index`'s offset in the table moved to `offset`.
std::string withOffset(std::string list, std::size_t objects, std::size_t index, std::uint16_t offset) {
    const std::size_t entry = list.size() - 32 - 2 * objects + 2 * index;
    list[entry] = char(offset >> 8);
    list[entry + 1] = char(offset & 0xFF);
    return list;
}

// Object 0 an array of references to objects 1 and 65 by turns, which
// share a slot in any table of 64 read objects.
std::string alternatingFarApart() {
    std::vector<std::string> objects(66, "\x08");
    objects[0] = "\xA4\x01\x41\x01\x41";
    objects[1] = "\x53one";
    objects[65] = "\x5Asixty-five";
    return handMadeBinary(objects);
}

// The kinds the format library writes beyond those above: integers past
// the signed range, identifiers, empty values.
std::string libraryKinds() {
    Plist root(plist_new_dict());
    plist_dict_set_item(root.get(), "max", plist_new_uint(std::numeric_limits<std::uint64_t>::max()));
    plist_dict_set_item(root.get(), "half", plist_new_uint(std::uint64_t(1) << 63));
    plist_dict_set_item(root.get(), "uid", plist_new_uid(300));
    plist_dict_set_item(root.get(), "tenth", plist_new_real(0.1));
    plist_dict_set_item(root.get(), "empty", plist_new_string(""));
    plist_dict_set_item(root.get(), "none", plist_new_array());
    plist_dict_set_item(root.get(), "nothing", plist_new_dict());
    return toBinary(root.get());
}

// Every object kind, the same object met more than once, and damage that
// must be refused rather than read outside the bytes or forever.
TEST(PropertyListRead, BinaryObjectsReadByTheirKindsAndDamageIsRefused) {
    constexpr const char* kUnreadable = "The data is not a readable property list.";
    const std::string uint128 = std::string("\x14", 1) + std::string(15, '\0') + '\7';
    const std::string cycle = handMadeBinary({"\xA1\x01", std::string("\xA1\x00", 2)});
    const std::string twoObjects = handMadeBinary({"\xA1\x01", "\x09"});
    const struct {
        const char* name;
        std::string bytes;
        std::optional<Value> value;  // nullopt: refused with `error`
        const char* error;
    } cases[] = {
        {"set", handMadeBinary({"\xC2\x01\x02", std::string("\x10\x05"), "\x09"}), Value(Array{Value(5), Value(true)}),
         nullptr},
        {"integerWidths",
         handMadeBinary({"\xA5\x01\x02\x03\x04\x05", "\x10\xFF", std::string("\x11\x01\x00", 3),
                         std::string("\x12\x00\x01\x00\x00", 5), "\x13" + std::string(8, '\xFF'), uint128}),
         Value(Array{Value(255), Value(256), Value(65536), Value(-1), Value(7)}), nullptr},
        {"floatAndDouble", handMadeBinary({"\xA2\x01\x02", std::string("\x22\x40\x20\x00\x00", 5),
                                           std::string("\x23\x3F\xB9\x99\x99\x99\x99\x99\x9A", 9)}),
         Value(Array{Value(2.5), Value(0.1)}), nullptr},
        {"utf16SurrogatePair", handMadeBinary({std::string("\x63\xD8\x3D\xDE\x00\x00\x41", 7)}),
         Value("\xF0\x9F\x98\x80" "A"), nullptr},
        {"asciiEndsAtNul", handMadeBinary({std::string("\x53" "a\0b", 4)}), Value("a"), nullptr},
        {"utf16KeyEndsAtNul", handMadeBinary({"\xD1\x01\x02", std::string("\x63\x00k\x00\x00\x00x", 7), "\x09"}),
         Value(Dictionary{{"k", true}}), nullptr},
        {"countAfterTheMarker", handMadeBinary({"\x5F\x10\x03" "abc"}), Value("abc"), nullptr},
        {"uidOfThreeBytes", handMadeBinary({"\x82\x01\x02\x03"}), Value(0x010203), nullptr},
        {"dataAndDate",
         handMadeBinary(
             {"\xA2\x01\x02", std::string("\x42\x00\xFF", 3), std::string("\x33\x40\xAC\x20\x00\0\0\0\0", 9)}),
         Value(Array{Value(Data{0, 0xFF}), Value(Date::fromSeconds(3600))}), nullptr},
        {"repeatedKeyKeepsItsPlace",
         handMadeBinary({"\xD3\x01\x02\x01\x03\x04\x05", "\x51k", "\x51j", "\x10\x01", "\x10\x02", "\x10\x03"}),
         Value(Dictionary{{"k", 3}, {"j", 2}}), nullptr},
        {"libraryKinds", libraryKinds(),
         Value(Dictionary{{"max", -1},
                          {"half", std::numeric_limits<std::int64_t>::min()},
                          {"uid", 300},
                          {"tenth", 0.1},
                          {"empty", ""},
                          {"none", Array{}},
                          {"nothing", Dictionary{}}}),
         nullptr},
        {"sharedLeavesFarApart", alternatingFarApart(),
         Value(Array{Value("one"), Value("sixty-five"), Value("one"), Value("sixty-five")}), nullptr},
        {"sharedContainer", handMadeBinary({"\xA2\x01\x01", "\xA1\x02", "\x51x"}),
         Value(Array{Value(Array{Value("x")}), Value(Array{Value("x")})}), nullptr},
        {"cycle", cycle, std::nullopt, "The property list refers to itself."},
        {"referenceBeyondTheObjects", handMadeBinary({"\xA1\x05", "\x09"}), std::nullopt, kUnreadable},
        {"offsetIntoTheTable", withOffset(twoObjects, 2, 1, std::uint16_t(twoObjects.size() - 36)), std::nullopt,
         kUnreadable},
        {"offsetIntoTheHeader", withOffset(twoObjects, 2, 1, 3), std::nullopt, kUnreadable},
        {"trailerCutShort", twoObjects.substr(0, twoObjects.size() - 1), std::nullopt, kUnreadable},
        {"textRunningIntoTheTable", handMadeBinary({"\x55" "ab"}), std::nullopt, kUnreadable},
        {"keyNotText", handMadeBinary({"\xD1\x01\x02", "\x10\x01", "\x09"}), std::nullopt, kUnreadable},
        {"integerOfThirtyTwoBytes", handMadeBinary({"\x15" + std::string(32, '\1')}), std::nullopt, kUnreadable},
        {"nullObject", handMadeBinary({"\xA1\x01", std::string(1, '\0')}), std::nullopt, kUnreadable},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto v = PropertyList::read(c.bytes, &error);
        if (!c.value) {
            EXPECT_FALSE(v) << c.name;
            EXPECT_EQ(error, c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(v) << c.name << ": " << error;
        EXPECT_EQ(*v, *c.value) << c.name;
    }
}

// ---- damaged input answers an error, never a crash ----

struct BadInputCase {
    const char* name;
    std::string bytes;
};

std::string deeplyNested(int depth) {
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</plist>";
}

class PropertyListBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(PropertyListBadInput, AnswersAnError) {
    std::string error;
    auto v = PropertyList::read(GetParam().bytes, &error);
    EXPECT_FALSE(v);
    EXPECT_FALSE(error.empty());
}

const BadInputCase badInputCases[] = {
    {"empty", ""},
    {"text", "this is not a property list"},
    {"unclosedXml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
    {"unknownElement", "<?xml version=\"1.0\"?><plist version=\"1.0\"><thing/></plist>"},
    {"binaryMagicOnly", "bplist00"},
    {"binaryJunk", std::string("bplist00\xff\xff\xff\xff\x00\x01garbage-garbage-garbage-garbage", 42)},
    {"tooDeep", deeplyNested(PropertyList::maxDepth + 10)},
};

INSTANTIATE_TEST_SUITE_P(Garbage, PropertyListBadInput, ::testing::ValuesIn(badInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lists the library would recurse into level by level (and so overflow the
// stack of the reading thread) or build without end are refused from the
// bytes alone, with the reason.
struct BoundsCase {
    const char* name;
    std::string bytes;
    const char* reason;  // nullptr: the list reads
};

class PropertyListBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PropertyListBounds, DeepOrEndlessListsAreRefusedWithTheReason) {
    std::string error;
    const auto value = PropertyList::read(GetParam().bytes, &error);
    if (!GetParam().reason) {
        EXPECT_TRUE(value) << error;
        return;
    }
    EXPECT_FALSE(value);
    EXPECT_EQ(error, GetParam().reason);
}

std::string selfReferringBinary() {
    std::string list = test::deepBinaryPropertyList(2);
    list[12] = 0;  // object 0's reference to object 1 now names object 0
    return list;
}

// Closing tags inside comments close nothing.
std::string deepBehindComments() {
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < PropertyList::maxDepth + 10; ++i) s += "<array><!-- </array> -->";
    return s;
}

using test::DeepForm;

const BoundsCase boundsCases[] = {
    {"xmlMillionLevels", test::deepXMLPropertyList(1000000), test::kNestedTooDeeply},
    {"binaryTwoHundredThousandLevels", test::deepBinaryPropertyList(200000), test::kNestedTooDeeply},
    {"xmlAtTheBound", test::deepXMLPropertyList(PropertyList::maxDepth + 1), nullptr},
    {"binaryAtTheBound", test::deepBinaryPropertyList(PropertyList::maxDepth + 1), nullptr},
    {"xmlOneBeyond", test::deepXMLPropertyList(PropertyList::maxDepth + 2), test::kNestedTooDeeply},
    {"binaryOneBeyond", test::deepBinaryPropertyList(PropertyList::maxDepth + 2), test::kNestedTooDeeply},
    {"xmlDeepBehindComments", deepBehindComments(), test::kNestedTooDeeply},
    // Tags that a scan for '<' and '>' misreads: they nest as XML has them.
    {"quotedEmptyTagMillionLevels", test::deepXMLPropertyList(1000000, DeepForm::QuotedEmptyTag), test::kNestedTooDeeply},
    {"quotedEmptyTagAtTheBound", test::deepXMLPropertyList(PropertyList::maxDepth + 1, DeepForm::QuotedEmptyTag),
     nullptr},
    {"quotedEmptyTagOneBeyond", test::deepXMLPropertyList(PropertyList::maxDepth + 2, DeepForm::QuotedEmptyTag),
     test::kNestedTooDeeply},
    {"quotedCloseInInstructionMillionLevels",
     test::deepXMLPropertyList(1000000, DeepForm::QuotedCloseInInstruction), test::kNestedTooDeeply},
    {"quotedCloseInInstructionAtTheBound",
     test::deepXMLPropertyList(PropertyList::maxDepth + 1, DeepForm::QuotedCloseInInstruction), nullptr},
    {"quotedCloseInInstructionOneBeyond",
     test::deepXMLPropertyList(PropertyList::maxDepth + 2, DeepForm::QuotedCloseInInstruction), test::kNestedTooDeeply},
    // As XML each array closes within its own level.
    {"quotedInstructionEndMillionLevels", test::deepXMLPropertyList(1000000, DeepForm::QuotedInstructionEnd),
     test::kMoreThanOneTopValue},
    {"quotedInstructionEndAtTheBound",
     test::deepXMLPropertyList(PropertyList::maxDepth + 1, DeepForm::QuotedInstructionEnd),
     test::kMoreThanOneTopValue},
    {"binarySharedChildrenDoubling", test::deepBinaryPropertyList(64, 2), test::kTooMuchMade},
    {"binaryReferringToItself", selfReferringBinary(), "The property list refers to itself."},
    // 4 KB and 6 KB that would make 148 MB and 168 MB of XML: four
    // million 16-byte strings, eight million empty ones.
    {"binaryFourMillionShortStrings", test::fourMillionStringsList(), test::kTooMuchMade},
    {"binaryEightMillionEmptyStrings", test::eightMillionValuesList(), test::kTooMuchMade},
    // 54 KB and 3 KB that would make 200 GB and 1 GB of one string.
    {"binaryOneStringMadeFourMillionTimes", test::sharedBinaryPropertyList("Shared", 2000, 2000, 50000),
     test::kTooMuchMade},
    {"binaryOneStringMadeMillionTimes", test::sharedBinaryPropertyList("Shared", 1000, 1000, 1000),
     test::kTooMuchMade},
    // The library's text forms are not measured, so not read at all.
    {"json", "{\"a\": [1, 2]}", "The data is not a readable property list."},
    {"jsonMillionLevels", std::string(1000000, '[') + std::string(1000000, ']'),
     "The data is not a readable property list."},
    {"openStep", "{ a = (1, 2); }", "The data is not a readable property list."},
    {"openStepMillionLevels", std::string(1000000, '(') + std::string(1000000, ')'),
     "The data is not a readable property list."},
    {"xmlAfterBlanks", " \n<?xml version=\"1.0\"?><plist version=\"1.0\"><true/></plist>", nullptr},
    // Text that is not XML is refused with the parser's reason.
    {"mismatchedTag", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array></dict></plist>",
     "The property list is not readable XML: Opening and ending tag mismatch: array line 2 and dict (line 2)."},
};

INSTANTIATE_TEST_SUITE_P(Hostile, PropertyListBounds, ::testing::ValuesIn(boundsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the bound, by the XML form ----

// A dictionary of 60 texts of a megabyte and one of `rest` bytes, then
// `value` two levels down: a binary list refers to the one megabyte text
// 60 times over, so that measuring it costs little.
Value padded(const Value& value, std::size_t rest, std::size_t megabyte = std::size_t(1) << 20) {
    Array pad(60, Value(std::string(megabyte, 'x')));
    pad.push_back(Value(std::string(rest, 'x')));
    return Value(Dictionary{{"pad", Value(std::move(pad))}, {"value", Value(Array{value})}});
}

// The rest that makes the XML form of padded(value, rest) take the 64 MB a
// list may hold.
std::size_t restToTheBound(const Value& value) {
    const auto shell = PropertyList::writeXML(padded(value, 0, 0));
    return shell ? PropertyList::maxFileSize - shell->size() - 60 * (std::size_t(1) << 20) : 0;
}

// A binary list whose XML form takes exactly the 64 MB a list may hold
// reads equal, whatever kind of value it holds and however often it refers
// to it; one byte more, or one empty value more, and it is refused before
// anything is made. Each kind is measured by what the writer writes of it.
TEST(PropertyListBound, ABinaryListIsReadUpToItsXmlFormTakingTheBound) {
    const Value nested(nestedDictionary());
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"leaves",
         Value(Array{Value("a<b & c>d \"q\""), Value("Br\xC3\xA4utigam \xF0\x9D\x84\x9E"), Value("a\x01\r\n\t"),
                     Value("Famille_\xE9t\xE9"), Value(std::string("a\0b", 3)), Value("\xF4\x8F\xBC\x81 \xEF\xBF\xBE"),
                     Value(""), Value(Dictionary{{std::string("k\0\x02\xFF&", 5), 1}}), Value(-42),
                     Value(std::numeric_limits<long long>::min()), Value(0.1), Value(-0.0), Value(kInfinity),
                     Value(5e-324), Value(1e22), Value(true), Value(false), Value(Date::fromSeconds(0)),
                     Value(Date::fromSeconds(-63113904000)), Value(Date::fromSeconds(252423993599)),
                     Value(Date::fromSeconds(-10000000000, 500000)), Value(Data{}), Value(Data(54, 7)),
                     Value(Data(55, 8)), Value(allBytes())})},
        // The same dictionary, written once, met at three levels.
        {"containers", Value(Array{Value(Array{}), Value(Dictionary{}), nested,
                                   Value(Array{nested, Value(Array{nested})})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t rest = restToTheBound(c.value);
        ASSERT_GT(rest, 0u);
        Value oneValueMore = padded(c.value, rest);
        oneValueMore.dictionary()->get("value")->array()->push_back(Value(""));
        const struct {
            const char* name;
            Value list;
            bool reads;
        } variants[] = {
            {"at the bound", padded(c.value, rest), true},
            {"one byte more", padded(c.value, rest + 1), false},
            {"one empty string more", std::move(oneValueMore), false},
        };
        for (const auto& v : variants) {
            SCOPED_TRACE(v.name);
            const auto binary = test::BinaryListWriter(true).write(v.list);
            ASSERT_TRUE(binary);
            std::string error;
            const auto back = PropertyList::read(*binary, &error);
            if (!v.reads) {
                EXPECT_FALSE(back);
                EXPECT_EQ(error, test::kTooMuchMade);
                continue;
            }
            ASSERT_TRUE(back) << error;
            EXPECT_TRUE(*back == v.list);
        }
    }
}

// An XML list is measured the same way, by what it would be written as
// rather than by its own text: spelled without the writer's tabs, the list
// at the bound reads equal, and one byte or one value more is refused,
// though its text is shorter than the bound.
TEST(PropertyListBound, AnXmlListIsMeasuredAsItWouldBeWritten) {
    // No text of it spans lines, whose tabs would be the text's own.
    const Value value(Array{Value(nestedDictionary()), Value(Array{Value("a<b&\r"), Value(Data(100, 9))})});
    const std::size_t rest = restToTheBound(value);
    ASSERT_GT(rest, 0u);
    const auto written = PropertyList::writeXML(padded(value, rest));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), PropertyList::maxFileSize);
    std::string text = *written;
    std::erase(text, '\t');
    std::string error;
    const auto back = PropertyList::read(text, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(*back == padded(value, rest));

    std::string oneByteMore = text;
    oneByteMore.insert(oneByteMore.find("</string>"), "x");
    std::string oneValueMore = text;
    oneValueMore.insert(oneValueMore.find("<array>", oneValueMore.find("<key>value</key>")) + 7, "<true/>");
    for (const std::string* more : {&oneByteMore, &oneValueMore}) {
        ASSERT_LT(more->size(), PropertyList::maxFileSize);
        EXPECT_FALSE(PropertyList::read(*more, &error));
        EXPECT_EQ(error, test::kTooMuchMade);
    }
}

// XML text as other writers leave it reads to the values it spells.
TEST(PropertyListRead, XmlTextReadsAsWritten) {
    const auto list = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
               body + "</plist>";
    };
    const struct {
        const char* name;
        std::string text;
        Value value;
    } cases[] = {
        {"escapesAndCdata", list("<string>a &amp; &#x42;<![CDATA[<c>]]><!-- d --></string>"), Value("a & B<c>")},
        {"spacesKeptInStrings", list("<array><string> x\n</string><key>k</key></array>"),
         Value(Array{Value(" x\n"), Value("k")})},
        {"numbersAmidSpaces", list("<array><integer> -12 </integer><integer>0x1F</integer><real>\n2.5e3 </real>"
                                   "<integer>18446744073709551615</integer></array>"),
         Value(Array{Value(-12), Value(31), Value(2500.0), Value(-1)})},
        {"booleansWritten" , list("<array><true></true><false/></array>"), Value(Array{Value(true), Value(false)})},
        {"dataAcrossLines", list("<data>\n\taGVs\n\tbG8=\n</data>"), Value(Data{'h', 'e', 'l', 'l', 'o'})},
        {"dateWithFraction", list("<date>2001-01-02T00:00:01.5Z</date>"), Value(Date::fromSeconds(86401, 500000))},
        {"dateBefore1970", list("<date>1969-12-31T23:59:59Z</date>"), Value(Date::fromSeconds(-978307201))},
        {"textBetweenValuesPassedOver", list("<dict>x<key>a</key>y<integer>1</integer>z</dict>"),
         Value(Dictionary{{"a", 1}})},
        {"withoutPlistElement", "<dict><key>a</key><string>b</string></dict>", Value(Dictionary{{"a", "b"}})},
        // As this program's writer left strings before they were escaped:
        // their bytes as they stood, which the parser alone refuses.
        {"latin1AsWrittenBefore", list("<dict><key>GEDCOM File Name</key><string>Famille_\xE9t\xE9.ged</string>"
                                       "<key>caf\xE9</key><true/></dict>"),
         Value(Dictionary{{"GEDCOM File Name", "Famille_\xE9t\xE9.ged"}, {"caf\xE9", true}})},
        {"nonCharacterAsWrittenBefore", list("<string>@I\xEF\xBF\xBE" "1@</string>"), Value("@I\xEF\xBF\xBE" "1@")},
        {"controlsAsWrittenBefore", list("<string>a\x01\x1F</string>"), Value("a\x01\x1F")},
        {"longTextAsWrittenBefore", list("<string>" + std::string(10'000'001, 'y') + "</string>"),
         Value(std::string(10'000'001, 'y'))},
        // Another encoding named by the list is the parser's to read.
        {"latin1Declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xE9</string></plist>",
         Value("caf\xC3\xA9")},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto v = PropertyList::read(c.text, &error);
        ASSERT_TRUE(v) << c.name << ": " << error;
        EXPECT_EQ(*v, c.value) << c.name;
    }
}

struct RefusedTextCase {
    const char* name;
    std::string text;
    const char* reason;
};

TEST(PropertyListRead, ListsThatDoNotReadAreRefusedWithTheReason) {
    const RefusedTextCase cases[] = {
        {"unknownElement", "<plist><array><thing/></array></plist>",
         "The property list holds an unknown element <thing>."},
        {"elementInString", "<plist><string>a<b/></string></plist>",
         "The property list holds an element <b> inside <string>."},
        {"valueWithoutKey", "<plist><dict><string>a</string></dict></plist>",
         "A dictionary in the property list holds a value without a key."},
        {"keyWithoutValue", "<plist><dict><key>a</key></dict></plist>",
         "A dictionary in the property list holds a key without a value."},
        {"twoValues", "<plist><true/><false/></plist>", test::kMoreThanOneTopValue},
        {"emptyPlist", "<plist/>", "The data is not a readable property list."},
        {"wordForInteger", "<plist><integer>twelve</integer></plist>",
         "The property list holds <integer> text that does not read: \"twelve\"."},
        {"integerTooLarge", "<plist><integer>-9223372036854775809</integer></plist>",
         "The property list holds <integer> text that does not read: \"-9223372036854775809\"."},
        {"commaReal", "<plist><real>2,5</real></plist>",
         "The property list holds <real> text that does not read: \"2,5\"."},
        {"dateWithoutTime", "<plist><date>2001-01-01</date></plist>",
         "The property list holds <date> text that does not read: \"2001-01-01\"."},
        {"dataNotBase64", "<plist><data>a!b=</data></plist>",
         "The property list holds <data> text that does not read: \"a!b=\"."},
        {"cutShort", "<plist><array><true/>",
         "The property list is not readable XML: Extra content at the end of the document (line 1)."},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::read(c.text, &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

// A list from elsewhere (a package, the clipboard) reads nothing beyond its
// own text: no file or address its document type or entities name, and no
// entity grows it.
TEST(PropertyListRead, EntitiesAndDocumentTypesReadNothingElse) {
    const fs::path secret = test::scratchPath("kl-plist-secret");
    std::ofstream(secret) << "SECRET";
    const fs::path dtd = test::scratchPath("kl-plist-dtd");
    std::ofstream(dtd) << "<!ENTITY e \"SECRET\">";
    std::string laughs = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    const std::string cases[] = {
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"" + secret.string() + "\">]><plist><string>&x;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><plist><string>&x;</string></plist>",
        "<!DOCTYPE plist SYSTEM \"" + dtd.string() + "\"><plist><string>&e;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY x \"inner\">]><plist><string>&x;</string></plist>",
        "<!DOCTYPE plist [" + laughs + "]><plist><string>&l9;</string></plist>",
        "<!DOCTYPE plist [" + laughs + "]><plist><array a=\"&l9;\"/></plist>",
        // A text past the parser's bound is read only from lists that
        // declare no entities.
        "<!DOCTYPE plist [<!ENTITY x \"inner\">]><plist><string>" + std::string(10'000'001, 'y') +
            "</string></plist>",
    };
    for (const std::string& text : cases) {
        std::string error;
        const auto v = PropertyList::read(text, &error);
        EXPECT_FALSE(v) << text << "\n" << (v && v->string() ? *v->string() : std::string());
        EXPECT_FALSE(error.empty()) << text;
    }
    fs::remove(secret);
    fs::remove(dtd);
}

// Every list the program ships (formats, packages, its own lists) reads,
// is written, and reads back the same.
TEST(PropertyListRead, EveryShippedListReadsBackAsWritten) {
    int lists = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KL_SOURCE_DIR) / "resources")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist") continue;
        ++lists;
        std::string error;
        const auto first = PropertyList::readFile(entry.path(), &error);
        ASSERT_TRUE(first) << error;
        const auto xml = PropertyList::writeXML(*first, &error);
        ASSERT_TRUE(xml) << entry.path() << ": " << error;
        const auto again = PropertyList::read(*xml, &error);
        ASSERT_TRUE(again) << entry.path() << ": " << error;
        EXPECT_EQ(*again, *first) << entry.path();
    }
    EXPECT_GT(lists, 0);
}

TEST(PropertyListRead, EveryTruncationOfABinaryListIsSurvived) {
    const std::string bin = sampleBinary();
    for (std::size_t n = 0; n < bin.size(); ++n) {
        auto v = PropertyList::read(std::string_view(bin).substr(0, n));
        EXPECT_FALSE(v) << "prefix of " << n << " bytes";
    }
}

TEST(PropertyListRead, EveryCorruptedByteOfABinaryListIsSurvived) {
    const std::string bin = sampleBinary();
    for (std::size_t i = 0; i < bin.size(); ++i) {
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string damaged = bin;
            damaged[i] = char(damaged[i] ^ flip);
            (void)PropertyList::read(damaged);  // any answer but a crash
        }
    }
}

TEST(PropertyListRead, EveryTruncationOfAnXmlListIsSurvived) {
    auto xml = PropertyList::writeXML(Value(nestedDictionary()));
    ASSERT_TRUE(xml);
    for (std::size_t n = 0; n < xml->size(); ++n) (void)PropertyList::read(std::string_view(*xml).substr(0, n));
}

// ---- values a property list cannot hold ----

struct UnwritableCase {
    const char* name;
    Value value;
    const char* messagePart;
};

class PropertyListUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(PropertyListUnwritable, AnswersAnErrorNamingThePlace) {
    std::string error;
    EXPECT_FALSE(PropertyList::writeXML(GetParam().value, &error));
    EXPECT_NE(error.find(GetParam().messagePart), std::string::npos) << error;
}

const UnwritableCase unwritableCases[] = {
    {"objectAtTop", Value(std::make_shared<Marker>()), "object"},
    {"objectInDictionary",
     Value(Dictionary{{"ok", 1}, {"albums", Array{Value(1), Value(std::make_shared<Marker>())}}}), "albums/1"},
    {"nullInArray", Value(Array{Value(1), Value()}), "null"},
    {"dateAfterYear9999", Value(Date::fromSeconds(252423993600)), "years 0 to 9999"},
    {"dateBeforeYear0", Value(Date::fromSeconds(-63145526401)), "years 0 to 9999"},
    {"dateAtTheEndOfTheCount", Value(Date::fromMicroseconds(std::numeric_limits<std::int64_t>::max())), "years 0 to 9999"},
    {"dateAtTheStartOfTheCount", Value(Date::fromMicroseconds(std::numeric_limits<std::int64_t>::min())), "years 0 to 9999"},
};

INSTANTIATE_TEST_SUITE_P(Values, PropertyListUnwritable, ::testing::ValuesIn(unwritableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- files ----

class PropertyListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::scratchPath("kl-plist");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(PropertyListFiles, WrittenFileReadsBackAndLeavesNoTemporaryFile) {
    for (bool atomically : {true, false}) {
        const fs::path path = folder_ / "settings.plist";
        std::string error;
        ASSERT_TRUE(PropertyList::writeFile(Value(nestedDictionary()), path, &error, atomically)) << error;
        auto back = PropertyList::readDictionaryFile(path, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, nestedDictionary());
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
}

TEST_F(PropertyListFiles, FailedWriteKeepsTheOldFile) {
    const fs::path path = folder_ / "attributes.plist";
    ASSERT_TRUE(PropertyList::writeFile(Value(Dictionary{{"a", 1}}), path));
    std::string error;
    EXPECT_FALSE(PropertyList::writeFile(Value(Dictionary{{"a", std::make_shared<Marker>()}}), path, &error));
    auto back = PropertyList::readDictionaryFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (Dictionary{{"a", 1}}));
}

TEST_F(PropertyListFiles, UnreadableFilesAnswerErrors) {
    std::ofstream(folder_ / "garbage.plist") << "not a list";
    ASSERT_TRUE(PropertyList::writeFile(Value(Array{Value(1)}), folder_ / "array.plist"));
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"missing", folder_ / "missing.plist"},
        {"folder", folder_},
        {"garbage", folder_ / "garbage.plist"},
        {"notADictionary", folder_ / "array.plist"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::readDictionaryFile(c.path, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// A binary list of 100,000 items as python3's plistlib writes it (values
// met before written once and referred to again, a dictionary in the
// order it was made) reads back equal and in order. Its speed is the
// benchmark's to show.
TEST_F(PropertyListFiles, ALongBinaryListAnotherProgramWroteReadsBackInOrder) {
    constexpr int kItems = 100'000;
    const fs::path list = folder_ / "long.plist";
    const std::string script =
        "import plistlib, sys\n"
        "items = [i if i % 3 == 0 else 'item %d' % i if i % 3 == 1 else 'same' for i in range(" +
        std::to_string(kItems) +
        ")]\n"
        "index = {'key %d' % (999 - i): ['same', i] for i in range(1000)}\n"
        "with open(sys.argv[1], 'wb') as out:\n"
        "    plistlib.dump({'items': items, 'index': index}, out, fmt=plistlib.FMT_BINARY, sort_keys=False)\n";
    std::ofstream(folder_ / "make.py") << script;
    const std::string command = "/usr/bin/python3 '" + (folder_ / "make.py").string() + "' '" + list.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Array items;
    for (int i = 0; i < kItems; ++i)
        items.push_back(i % 3 == 0 ? Value(i) : i % 3 == 1 ? Value("item " + std::to_string(i)) : Value("same"));
    Dictionary index;
    for (int i = 0; i < 1000; ++i) index.set("key " + std::to_string(999 - i), Value(Array{Value("same"), Value(i)}));
    std::string error;
    const auto back = PropertyList::readDictionaryFile(list, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->keys(), (std::vector<std::string>{"items", "index"}));
    const Array* read = back->get("items")->array();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ((*read)[i], items[i]) << "item " << i;
    EXPECT_EQ(back->get("index")->dictionary()->keys(), index.keys());
    EXPECT_EQ(*back->get("index"), Value(index));
}

// A list whose top dictionary holds 200,000 keys, in no sorted order, in
// either form as another program writes it, reads back equal and in the
// file's order; a key written twice keeps its first place and its last
// value, as it always has. Its speed is the benchmark's to show. The lists
// are written here byte by byte: the writers at hand take longer over
// them than the reader.
TEST_F(PropertyListFiles, ADictionaryOfManyKeysReadsBackEqualInOrder) {
    constexpr std::uint32_t kKeys = 200'000;
    const auto keyOf = [](std::uint32_t i) { return "key " + std::to_string(i * 7919 % kKeys); };
    Dictionary keys;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // Object 0 the dictionary, then each key, then each integer; offsets
    // and references of four bytes.
    const auto bigEndian = [](std::string& out, std::uint64_t v, int width) {
        for (int k = width - 1; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
    };
    std::string binary = "bplist00";
    std::string table;
    bigEndian(table, binary.size(), 4);
    binary += "\xDF\x12";
    bigEndian(binary, kKeys, 4);
    for (std::uint32_t i = 0; i < 2 * kKeys; ++i) bigEndian(binary, 1 + i, 4);
    for (std::uint32_t i = 0; i < kKeys; ++i) {
        const std::string key = keyOf(i);
        keys.set(key, Value(int(i)));
        xml += "\t<key>" + key + "</key>\n\t<integer>" + std::to_string(i) + "</integer>\n";
        bigEndian(table, binary.size(), 4);
        binary += char(0x50 | key.size());
        binary += key;
    }
    for (std::uint32_t i = 0; i < kKeys; ++i) {
        bigEndian(table, binary.size(), 4);
        binary += '\x12';
        bigEndian(binary, i, 4);
    }
    const std::uint64_t tableAt = binary.size();
    binary += table + std::string(6, '\0') + '\4' + '\4';
    bigEndian(binary, 1 + 2 * std::uint64_t(kKeys), 8);
    bigEndian(binary, 0, 8);
    bigEndian(binary, tableAt, 8);
    xml += "\t<key>key 5</key>\n\t<integer>-1</integer>\n</dict>\n</plist>\n";
    ASSERT_EQ(keys.size(), std::size_t(kKeys));
    std::ofstream(folder_ / "keys.plist", std::ios::binary) << xml;
    std::ofstream(folder_ / "keys-binary.plist", std::ios::binary) << binary;

    std::string error;
    const auto fromBinary = PropertyList::readDictionaryFile(folder_ / "keys-binary.plist", &error);
    ASSERT_TRUE(fromBinary) << error;
    EXPECT_EQ(fromBinary->keys(), keys.keys());
    EXPECT_TRUE(*fromBinary == keys);

    const auto fromXML = PropertyList::readDictionaryFile(folder_ / "keys.plist", &error);
    ASSERT_TRUE(fromXML) << error;
    keys.set("key 5", Value(-1));
    EXPECT_EQ(fromXML->keys(), keys.keys());
    EXPECT_TRUE(*fromXML == keys);
}

// An entry of the top dictionary whose value does not read, in either
// form, is left out and named with the reason, the others kept; a list
// that does not read as a whole is still refused.
TEST_F(PropertyListFiles, EntriesWhoseValuesDoNotReadAreLeftOutByThemselves) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>Font Size</key><integer>17</integer>";
    const std::string tail = "<key>Zoom</key><real>1.5</real></dict></plist>\n";
    const std::string farDate = "The property list holds <date> text that does not read: \"10000-01-01T00:00:00Z\".";
    const std::string nanDate = "The property list holds a date that cannot be read exactly at \"Checked\".";
    const struct {
        const char* name;
        std::string bytes;
        std::optional<Dictionary> kept;  // nullopt: refused
        std::vector<PropertyList::LeftOut> leftOut;
    } cases[] = {
        {"xmlFarDate", head + "<key>Checked</key><date>10000-01-01T00:00:00Z</date>" + tail,
         Dictionary{{"Font Size", 17}, {"Zoom", 1.5}}, {{"Checked", farDate}}},
        {"xmlDeepInAnEntry",
         head + "<key>Styles</key><dict><key>Default</key><array><integer>two</integer><date>x</date></array></dict>" +
             tail,
         Dictionary{{"Font Size", 17}, {"Zoom", 1.5}},
         {{"Styles", "The property list holds <integer> text that does not read: \"two\"."}}},
        {"xmlBrokenAfterIt", head + "<key>Checked</key><date>never</date><key>Zoom</key><real>1.5", std::nullopt, {}},
        {"xmlTopArray", "<plist><array><date>never</date></array></plist>", std::nullopt, {}},
        {"binaryNaN", test::binaryPreferences(std::numeric_limits<double>::quiet_NaN()),
         Dictionary{{"Font Size", 17}, {"Recent", Array{Value("a.gedpkg")}}, {"Zoom", 1.5}},
         {{"Checked", nanDate}}},
        {"binaryInfinite", binaryWithDate(std::numeric_limits<double>::infinity()), Dictionary{},
         {{"Created", "The property list holds a date that cannot be read exactly at \"Created\"."}}},
        // One date object under two keys: each place is named.
        {"binarySharedNaN",
         handMadeBinary({"\xD3\x01\x02\x03\x04\x04\x05", "\x51" "A", "\x51" "B", "\x51" "C",
                         std::string("\x33\x7F\xF8\0\0\0\0\0\0", 9), "\x10\x01"}),
         Dictionary{{"C", 1}},
         {{"A", "The property list holds a date that cannot be read exactly at \"A\"."},
          {"B", "The property list holds a date that cannot be read exactly at \"B\"."}}},
    };
    for (const auto& c : cases) {
        const fs::path path = folder_ / (std::string(c.name) + ".plist");
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::vector<PropertyList::LeftOut> leftOut;
        std::string error;
        const auto kept = PropertyList::readDictionaryFile(path, leftOut, &error);
        EXPECT_EQ(kept, c.kept) << c.name << ": " << error;
        if (!c.kept) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(leftOut.size(), c.leftOut.size()) << c.name;
        for (std::size_t i = 0; i < leftOut.size(); ++i) {
            EXPECT_EQ(leftOut[i].key, c.leftOut[i].key) << c.name;
            EXPECT_EQ(leftOut[i].reason, c.leftOut[i].reason) << c.name;
        }
        // Read whole, the same list is refused as before.
        EXPECT_FALSE(PropertyList::readDictionaryFile(path)) << c.name;
    }
}

// A list that never ends or is vast is refused before it is read, with a
// message naming the file, rather than read until memory runs out.
TEST_F(PropertyListFiles, EndlessAndHugeFilesAreRefusedUnread) {
    fs::create_symlink("/dev/zero", folder_ / "zero.plist");
    ASSERT_EQ(::mkfifo((folder_ / "pipe.plist").c_str(), 0600), 0);
    {
        std::ofstream huge(folder_ / "huge.plist");
        huge << "<plist>";
    }
    // Sparse: the size is there without the disk space.
    fs::resize_file(folder_ / "huge.plist", PropertyList::maxFileSize + 1);
    for (const char* name : {"zero.plist", "pipe.plist", "huge.plist"}) {
        std::string error;
        EXPECT_FALSE(PropertyList::readFile(folder_ / name, &error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

// The writer and readFile agree on the size of a list: the largest list
// written reads back, one byte more is refused when written, with the reason.
TEST_F(PropertyListFiles, ListsUpToTheFileBoundAreWrittenAndNoLarger) {
    const auto overhead = PropertyList::writeXML(Value(""));
    ASSERT_TRUE(overhead);
    const std::size_t largest = PropertyList::maxFileSize - overhead->size();
    const fs::path path = folder_ / "large.plist";
    std::string error;
    ASSERT_TRUE(PropertyList::writeFile(Value(std::string(largest, 'x')), path, &error)) << error;
    const auto back = PropertyList::readFile(path, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_TRUE(back->string());
    EXPECT_EQ(back->string()->size(), largest);

    EXPECT_FALSE(PropertyList::writeFile(Value(std::string(largest + 1, 'x')), path, &error));
    EXPECT_NE(error.find("64 MB"), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(path), PropertyList::maxFileSize);
}

// Writers of one file, at once, take turns through its one temporary: the
// file always reads as one writer's whole list, and when they are done no
// temporary is left beside it.
TEST_F(PropertyListFiles, WritersOfOneFileAtOnceTakeTurns) {
    const fs::path path = folder_ / "shared.plist";
    constexpr int kWriters = 3, kRounds = 40;
    const auto listOf = [](int writer, int round) {
        return Value(Dictionary{{"writer", writer}, {"round", round}, {"text", std::string(20'000 + writer, 'w')}});
    };
    ASSERT_TRUE(PropertyList::writeFile(listOf(0, -1), path));
    std::atomic<int> failed{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int w = 1; w <= kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round)
                if (!PropertyList::writeFile(listOf(w, round), path)) ++failed;
        });
    std::thread reader([&] {
        while (!done) {
            const auto back = PropertyList::readDictionaryFile(path);
            if (!back || *back != listOf(int(back->get("writer")->toInteger()), int(back->get("round")->toInteger())))
                ++failed;
        }
    });
    for (std::thread& writer : writers) writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(PropertyListFiles, WritingIntoAMissingFolderFails) {
    std::string error;
    EXPECT_FALSE(PropertyList::writeFile(Value(1), folder_ / "no" / "such.plist", &error));
    EXPECT_FALSE(error.empty());
}

// ---- number text under a decimal-comma locale ----

TEST(NumberTextUnderGermanLocale, StaysWithThePoint) {
    locale_t german = test::GermanLocale::get();
    if (!german) GTEST_SKIP() << "no German locale on this machine";
    test::ThreadLocaleScope scope(german);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 45.5);
    if (std::string(probe) != "45,5") GTEST_SKIP() << "locale has no decimal comma";

    EXPECT_EQ(formatNumber(45.5), "45.5");
    EXPECT_EQ(parseDouble("45.5"), 45.5);
    auto xml = PropertyList::writeXML(Value(45.5));
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<real>45.5</real>"), std::string::npos) << *xml;
    auto back = PropertyList::read(
        std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><real>45.5</real></plist>"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Value(45.5));
}

}  // namespace
}  // namespace kl
