// File names proposed from record data stay one plain name in the folder a
// save panel shows, whatever the data holds.
#include <gtest/gtest.h>

#include <string>

#include "foundation/PlainFileName.h"
#include "foundation/Utf8.h"

namespace kl {
namespace {

// Runs a table of awkward names through plainFileName and compares the whole result. Slashes and
// backslashes become dashes, double quotes single ones, and a run of line breaks and tabs one
// blank. Dots, blanks and tildes are dropped only at the front: "../../.bashrc" loses its first
// two dots, then the dash made from the slash ends the stripping.
TEST(PlainFileNameTest, HostileNamesBecomePlainFileNames) {
    struct Case {
        // A std::string rather than a char pointer, so that the zero byte in the "nul" row doesn't
        // end the name early.
        std::string name;
        const char* extension;
        std::string proposed;
    } cases[] = {
        {"Census (1)", "html", "Census (1).html"},
        {"Ahnentafel of John /Smith/", "html", "Ahnentafel of John -Smith-.html"},
        {"../../.bashrc", "txt", "-..-.bashrc.txt"},
        {"C:\\Users\\ann", "txt", "C:-Users-ann.txt"},
        {"The \"Old\" Mill", "html", "The 'Old' Mill.html"},
        {"\"a\" \"b\"", "txt", "'a' 'b'.txt"},
        {"Line one\nline two\r\n\tend", "txt", "Line one line two end.txt"},
        {std::string("nul\0byte", 8), "txt", "nul byte.txt"},
        {"\x1b[31mred\x7f", "txt", "[31mred.txt"},
        {"...hidden", "html", "hidden.html"},
        {" . ~root", "", "root"},
        {"trailing   ", "txt", "trailing.txt"},
        {"", "html", "Untitled.html"},
        {"..", "html", "Untitled.html"},
        {"\n\t ", "txt", "Untitled.txt"},
        {"photo", ".jpg", "photo.jpg"},
        {"Bad\xff" "byte", "txt", "Bad\xef\xbf\xbd" "byte.txt"},
        {"Ωμέγα", "html", "Ωμέγα.html"},
        {"name", "j/p\"g", "name.j-p'g"},
    };
    for (const Case& c : cases) EXPECT_EQ(plainFileName(c.name, c.extension), c.proposed) << c.name;
    // The slash turns into a dash, which counts as a name, so the fallback "Report" stays unused;
    // ". ." strips to nothing and needs it.
    EXPECT_EQ(plainFileName("/", "pdf", "Report"), "-.pdf");
    EXPECT_EQ(plainFileName(". .", "pdf", "Report"), "Report.pdf");
}

TEST(PlainFileNameTest, LongNamesAreCutBetweenCharactersAndKeepTheirExtension) {
    std::string twoByte;
    for (int i = 0; i < 300; ++i) twoByte += "\u00e9";
    struct Case {
        std::string name;
        const char* extension;
    } cases[] = {
        {std::string(1000, 'a'), "html"},
        {std::string(1000, 'a') + "/", "txt"},
        // Cuts that fall inside a two-byte character, for either parity.
        {twoByte, "html"},
        {"x" + twoByte, "txt"},
        {std::string(180, 'a') + "          " + twoByte, "txt"},
    };
    for (const Case& c : cases) {
        const std::string proposed = plainFileName(c.name, c.extension);
        SCOPED_TRACE(proposed);
        EXPECT_LE(proposed.size(), kPlainFileNameBytes);
        // The length isn't exact, since a cut may step back off half a character and drop the
        // blanks before it.
        EXPECT_GE(proposed.size(), kPlainFileNameBytes - 12) << "as long as allowed, or nearly";
        EXPECT_TRUE(proposed.ends_with(std::string(".") + c.extension));
        std::size_t count = 0;
        // The step is the count decodeAt sets, so the walk goes character by character; no name
        // holds the replacement character itself, so meeting one means a split character.
        for (std::size_t i = 0; i < proposed.size(); i += count)
            EXPECT_NE(utf8::decodeAt(proposed, i, &count), utf8::ReplacementCharacter) << "at byte " << i;
    }
    EXPECT_EQ(plainFileName("short", std::string(300, 'e')), "short." + std::string(kPlainFileNameBytes / 4, 'e'))
        << "a long extension may not crowd out the name";
    // ".txt" takes four bytes, so the cut leaves the letters and two blanks, which must go too:
    // the result is two bytes under the limit.
    EXPECT_EQ(plainFileName(std::string(kPlainFileNameBytes - 6, 'a') + "   b", "txt"),
              std::string(kPlainFileNameBytes - 6, 'a') + ".txt")
        << "no blank before the extension where the cut fell";
}

}  // namespace
}  // namespace kl
