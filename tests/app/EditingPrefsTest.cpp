/*
 * Checks how EditingPrefs reads, looks up, changes and writes the variables, fonts and colours of
 * a format. Most tests take the list from completeFile(), alter one part, pass it to readSettings
 * and then look at the answers and at changed(), which tells whether there is something to write.
 * The lookups depend on setInDarkMode, while the AsIs forms take the name as given. The last tests
 * use a folder on disk, where readFormat must come before writeFormat, since a write is measured
 * against what was last read or written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/EditingPrefs.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"

namespace kl {
namespace {

// The items are told apart by position: font, colour, underline. Pass a colour whenever an
// underline is given, or the underline lands in the colour's place.
Value fontItem(const Font& font, std::optional<Color> color = {}, std::optional<int> underline = {}) {
    Array items{Value(AppController::archive(font))};
    if (color) items.push_back(Value(AppController::archive(*color)));
    if (underline) items.push_back(Value(*underline));
    return Value(std::move(items));
}

Value colorItem(const Color& color) { return Value(AppController::archive(color)); }

// A variable row is label, variable name, type and value, in that order. The tests below rely on
// it when they take item 1 as the name and item 3 as the value.
Value entry(const char* label, const char* name, const char* type, Value value) {
    return Value(Array{Value(label), Value(name), Value(type), std::move(value)});
}

std::vector<std::string> labelsOf(const VariablesList& group) {
    std::vector<std::string> labels;
    for (const auto& e : group.variables()) labels.push_back(e[0].toString());
    return labels;
}

// A file in which every font and colour already has its dark variant, so
// reading it needs to make nothing.
Dictionary completeFile() {
    Dictionary fonts;
    for (const auto& name : EditingPrefs::requiredFonts()) {
        fonts.set(name, fontItem({"DejaVu Sans", 11, 0}, Color{0.1, 0.2, 0.3, 1}, 0));
        fonts.set(name + " Dark", fontItem({"DejaVu Sans", 11, 0}, Color{0.9, 0.8, 0.7, 1}, 0));
    }
    // Set after the loop so that this face, colour and underline stand even if the required names
    // include Title. The differences from the other fonts let a test see which entry an answer
    // came from.
    fonts.set("Title", fontItem({"DejaVu Serif", 18, Font::Bold}, Color{0, 0, 0.5, 1}, 1));
    fonts.set("Title Dark", fontItem({"DejaVu Serif", 18, Font::Bold}, Color{0.7, 0.7, 1, 1}, 1));
    Dictionary colors{{"Window Background", colorItem(Color::white(0.9))},
                      {"Window Background Dark", colorItem(Color::white(0.2))},
                      {"Editing Background", colorItem(Color::white(1))},
                      {"Editing Background Dark", colorItem(Color::white(0.1))},
                      {"Frame", colorItem({0.2, 0.4, 0.6, 1})},
                      {"Frame Dark", colorItem({0.6, 0.4, 0.2, 1})}};
    // A row of type Group opens a new group for the rows after it. The two rows before the first
    // Group are standard settings and go to the built-in groups 0 and 1, so Label Width is entry 0
    // of group 2, Place Style entry 1 of group 2 and Event Width entry 0 of group 3. Line Spacing
    // is given as text on purpose, to show that a number in a string is read and kept as one.
    Array variables{entry("Left Margin", "#leftSkip", "Number", Value(14)),
                    entry("Line Spacing", "#lineSkip", "Number", Value("7")),
                    Value(Array{Value("Group"), Value(""), Value("Group"), Value("")}),
                    entry("Label Width", "#labelWidth", "Number", Value(120)),
                    entry("Place Style", "#placeStyle", "Text", Value("short")),
                    Value(Array{Value("Events"), Value(""), Value("Group"), Value("")}),
                    entry("Event Width", "#eventWidth", "Number", Value(300.5))};
    return Dictionary{{"Variables", Value(variables)}, {"Fonts", Value(fonts)}, {"Colors", Value(colors)}};
}

TEST(EditingPrefsVariables, AFileWithoutVariablesGetsTheEightDefaults) {
    EditingPrefs prefs;
    prefs.readSettings(Dictionary{}, "Plain");
    const auto& groups = prefs.formatVariables();
    ASSERT_EQ(groups.size(), 2u) << "the empty format group is removed";
    EXPECT_EQ(groups[0]->listName(), "Margin Settings");
    EXPECT_EQ(groups[1]->listName(), "Default Settings");
    EXPECT_EQ(labelsOf(*groups[0]),
              (std::vector<std::string>{"Left Margin", "Right Margin", "Top Margin", "Bottom Margin"}));
    EXPECT_EQ(labelsOf(*groups[1]), (std::vector<std::string>{"Line Spacing", "Cell Spacing", "Default Cell Width",
                                                              "Default Cell Height"}));
    // The eight defaults are written as plain rows, without rows for the two built-in groups.
    // Index 6 is therefore the third of the second group, Default Cell Width, and it carries a
    // fifth item that the rows from entry() lack.
    const Array written = *prefs.dictionary().get("Variables")->array();
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ((*written[6].array())[1], Value("#cellWidth$"));
    EXPECT_EQ((*written[6].array())[2], Value("Number"));
    EXPECT_EQ((*written[6].array())[4], Value(7));

    // In the order of the labels checked above: four margins, two spacings, then cell width and
    // height.
    const double expected[] = {10, 10, 10, 10, 5, 5, 72, 22};
    const double actual[] = {prefs.leftSkip(), prefs.rightSkip(), prefs.topMargin(),    prefs.bottomMargin(),
                             prefs.lineSkip(), prefs.cellSkip(),  prefs.defaultWidth(), prefs.defaultHeight()};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << i;
    // Four of the eight reach the starting table: the side margins and the two spacings. The top
    // and bottom margins and the cell size are left out of it.
    EXPECT_EQ(prefs.initializeVariables(),
              (Variables{{"#leftSkip", "10"}, {"#rightSkip", "10"}, {"#lineSkip", "5"}, {"#cellSkip", "5"}}));
}

TEST(EditingPrefsVariables, FormatVariablesFillTheirGroupsAndTheStartingTable) {
    EditingPrefs prefs;
    Dictionary file = completeFile();
    // A row with two items instead of four is passed over: it stops nothing, and its variable must
    // not turn up in the table.
    file.get("Variables")->array()->push_back(Value(Array{Value("short"), Value("#ignored")}));
    prefs.readSettings(file, "Classic");
    const auto& groups = prefs.formatVariables();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[2]->listName(), "Group") << "a leading group entry names the first format group";
    EXPECT_EQ(labelsOf(*groups[2]), (std::vector<std::string>{"Label Width", "Place Style"}));
    EXPECT_EQ(groups[3]->listName(), "Events");
    EXPECT_DOUBLE_EQ(prefs.leftSkip(), 14);
    EXPECT_DOUBLE_EQ(prefs.lineSkip(), 7);
    // The file gives no right margin, so the default of 10 fills in beside the values it does
    // give.
    EXPECT_DOUBLE_EQ(prefs.rightSkip(), 10);
    // The table holds text whatever type the file used: 120 becomes "120" without a fraction and
    // 300.5 keeps its own.
    const Variables table = prefs.initializeVariables();
    EXPECT_EQ(table.at("#leftSkip"), "14");
    EXPECT_EQ(table.at("#lineSkip"), "7");
    EXPECT_EQ(table.at("#labelWidth"), "120");
    EXPECT_EQ(table.at("#placeStyle"), "short");
    EXPECT_EQ(table.at("#eventWidth"), "300.5");
    EXPECT_FALSE(table.count("#cellWidth$"));
    EXPECT_FALSE(table.count("#ignored"));
}

TEST(EditingPrefsVariables, TemplateRunsPutTheSpacingVariablesBack) {
    Variables vars{{"#leftSkip", "10"}, {"#lineSkip", "5"}, {"#cellSkip", "5"}, {"#other", "x"}};
    // The snapshot covers the spacing variables, including which of them were missing. #rightSkip
    // is not there yet, so restoring removes the "3" set later instead of keeping it; #leftSkip
    // goes from "40" back to "10"; #other is no spacing variable and keeps "y".
    const Variables saved = EditingPrefs::storeSystemVariables(vars);
    vars["#leftSkip"] = "40";
    vars["#rightSkip"] = "3";
    vars["#other"] = "y";
    EditingPrefs::restoreSystemVariables(saved, vars);
    EXPECT_EQ(vars, (Variables{{"#leftSkip", "10"}, {"#lineSkip", "5"}, {"#cellSkip", "5"}, {"#other", "y"}}));
}

TEST(EditingPrefsVariables, EditingAValueAppliesItOnlyWhenItDiffers) {
    EditingPrefs prefs;
    prefs.readSettings(completeFile(), "Classic");
    ASSERT_FALSE(prefs.changed());
    // Counts the posts. Despite its name, this notification also announces edited variables, as
    // the count of 2 below shows.
    int posted = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        EditingPrefs::fontChangedNotification, nullptr, [&](const Notification&) { ++posted; });

    EXPECT_FALSE(prefs.editVariable(0, 0, "14")) << "same text";
    // A group or an entry out of range is refused with false, and like an unchanged text it
    // neither posts nor marks a change.
    EXPECT_FALSE(prefs.editVariable(9, 0, "1"));
    EXPECT_FALSE(prefs.editVariable(0, 99, "1"));
    EXPECT_EQ(posted, 0);
    EXPECT_FALSE(prefs.changed());

    ASSERT_TRUE(prefs.editVariable(0, 0, "20"));
    EXPECT_DOUBLE_EQ(prefs.leftSkip(), 20);
    EXPECT_EQ(prefs.initializeVariables().at("#leftSkip"), "20");
    ASSERT_TRUE(prefs.editVariable(2, 1, "long"));
    EXPECT_EQ(prefs.initializeVariables().at("#placeStyle"), "long");
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(prefs.changed());
}

// A value typed in the Preferences keeps the type the file gave the
// setting, so that the file written back holds a number where it held one.
TEST(EditingPrefsVariables, ATypedValueKeepsTheTypeTheFileGaveIt) {
    // The type already in the file decides what is written. "20" over the integer 14 is stored as
    // 20, "9" over the text "7" stays text, and "280" over the real 300.5 becomes 280.0. A typed
    // value that does not fit an integer changes the type: "150.5" is stored as a real and "wide"
    // as text.
    const struct {
        const char* name;
        std::size_t group, entry;
        const char* variable;
        const char* typed;
        Value written;
    } cases[] = {
        {"an integer margin", 0, 0, "#leftSkip", "20", Value(20)},
        {"a margin given as text", 1, 0, "#lineSkip", "9", Value("9")},
        {"an integer of the format", 2, 0, "#labelWidth", "150", Value(150)},
        {"a fraction over an integer", 2, 0, "#labelWidth", "150.5", Value(150.5)},
        {"a word over an integer", 2, 0, "#labelWidth", "wide", Value("wide")},
        {"a text setting", 2, 1, "#placeStyle", "12", Value("12")},
        {"a real", 3, 0, "#eventWidth", "280", Value(280.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditingPrefs prefs;
        prefs.readSettings(completeFile(), "Classic");
        ASSERT_TRUE(prefs.editVariable(c.group, c.entry, c.typed));
        // The starting table shows the text as typed, so "280" stays "280" there although the file
        // gets a real.
        EXPECT_EQ(prefs.initializeVariables().at(c.variable), c.typed);
        Value written;
        // Kept in a local because the loop walks an array inside it; a temporary dictionary could
        // be gone before the first row is read. If no row matches, written stays a default value
        // and the comparison fails.
        const Dictionary list = prefs.dictionary();
        for (const Value& row : *list.get("Variables")->array())
            if ((*row.array())[1] == Value(c.variable)) written = (*row.array())[3];
        EXPECT_EQ(written, c.written);
    }
}

// ---- Fonts and colours ----------------------------------------------------------

TEST(EditingPrefsFonts, ACompleteFileNeedsNothingMade) {
    EditingPrefs prefs;
    prefs.readSettings(completeFile(), "Classic");
    EXPECT_FALSE(prefs.changed());
    // A line is a light name together with its dark variant, so 7 lines make 14 fonts, and the six
    // colours of the file make 3 lines.
    EXPECT_EQ(prefs.numberOfFontLines(), 7);
    EXPECT_EQ(prefs.numberOfFonts(), 14);
    EXPECT_EQ(prefs.numberOfColorLines(), 3);
    // Light names first, then their dark names in the same order.
    for (int i = 0; i < prefs.numberOfFontLines(); ++i)
        EXPECT_EQ(*prefs.fontNameAtIndex(i + prefs.numberOfFontLines()), *prefs.fontNameAtIndex(i) + " Dark");
    EXPECT_EQ(prefs.fontNameAtIndex(99), std::nullopt);
    EXPECT_EQ(prefs.fontUnderlineNamed("Title"), 1);
}

TEST(EditingPrefsFonts, ALightFontWithoutDarkGetsOneWithTheSameFaceAndColour) {
    EditingPrefs prefs;
    Dictionary file = completeFile();
    file.get("Fonts")->dictionary()->remove("Title Dark");
    prefs.readSettings(file, "Classic");
    // Filling in a missing variant counts as a change, so the made entry is also part of what
    // dictionary() writes.
    EXPECT_TRUE(prefs.changed());
    EXPECT_EQ(prefs.fontNamed("Title Dark"), (Font{"DejaVu Serif", 18, Font::Bold}));
    EXPECT_EQ(prefs.fontColorNamedAsIs("Title Dark"), (Color{0, 0, 0.5, 1}));
    EXPECT_TRUE(prefs.dictionary().get("Fonts")->dictionary()->contains("Title Dark"));
}

TEST(EditingPrefsFonts, ADarkOnlyFontAlsoGetsItsLightName) {
    EditingPrefs prefs;
    Dictionary file = completeFile();
    file.get("Fonts")->dictionary()->remove("Title");
    prefs.readSettings(file, "Classic");
    EXPECT_TRUE(prefs.changed());
    EXPECT_EQ(prefs.fontNamed("Title"), (Font{"DejaVu Serif", 18, Font::Bold}));
    // The colour is the dark entry's own, copied unaltered: nothing is lightened or darkened when
    // one variant is made from the other.
    EXPECT_EQ(prefs.fontColorNamedAsIs("Title"), (Color{0.7, 0.7, 1, 1}));
}

TEST(EditingPrefsFonts, TheDarkFontAlwaysSharesTheLightFace) {
    EditingPrefs prefs;
    Dictionary file = completeFile();
    file.get("Fonts")->dictionary()->set("Title Dark", fontItem({"Comic", 30, 0}, Color{1, 1, 1, 1}, 0));
    prefs.readSettings(file, "Classic");
    // A dark entry with another face is overruled when looked up, but that alone does not make the
    // settings changed.
    EXPECT_FALSE(prefs.changed());
    prefs.setInDarkMode(true);
    EXPECT_EQ(prefs.fontNamed("Title"), (Font{"DejaVu Serif", 18, Font::Bold}));
    EXPECT_EQ(prefs.fontColorNamed("Title"), (Color{1, 1, 1, 1})) << "the dark entry keeps its own colour";
    EXPECT_EQ(prefs.fontUnderlineNamed("Title"), 1) << "and takes the light underline";
}

// With both variants gone there is nothing to copy from, so a stock font stands in. Unlike a
// variant made from its partner, it does not count as a change.
TEST(EditingPrefsFonts, MissingRequiredFontsAreCourierWithoutMarkingAChange) {
    EditingPrefs prefs;
    Dictionary file = completeFile();
    file.get("Fonts")->dictionary()->remove("Label Text");
    file.get("Fonts")->dictionary()->remove("Label Text Dark");
    prefs.readSettings(file, "Classic");
    EXPECT_FALSE(prefs.changed());
    EXPECT_EQ(prefs.fontNamed("Label Text"), (Font{"Courier", 12, 0}));
    EXPECT_EQ(prefs.fontColorNamed("Label Text"), Color::black());
    EXPECT_EQ(prefs.fontUnderlineNamed("Label Text"), 0);
    prefs.setInDarkMode(true);
    EXPECT_EQ(prefs.fontNamed("Label Text"), (Font{"Courier", 12, 0})) << "no dark variant: the light one";
}

TEST(EditingPrefsFonts, UnreadableFontDataGivesTheSystemFont) {
    EditingPrefs prefs;
    Dictionary file = completeFile();
    const std::string junk = "not an archive";
    // The first item is no font archive and the second is a number where a colour archive belongs.
    // Both fall back separately, to the system font and to black, and the system font differs from
    // the Courier given for a missing entry.
    file.get("Fonts")->dictionary()->set("Title", Value(Array{Value(Data(junk.begin(), junk.end())), Value(3)}));
    prefs.readSettings(file, "Classic");
    EXPECT_EQ(prefs.fontNamed("Title"), (Font{"Helvetica", 12, 0}));
    EXPECT_EQ(prefs.fontColorNamed("Title"), Color::black());
}

TEST(EditingPrefsColors, BackgroundsDefaultsAndDarkVariants) {
    EditingPrefs prefs;
    // Frame alone is given. Both backgrounds have to come from the defaults, and the dark variants
    // from those or from Frame's own colour.
    prefs.readSettings(Dictionary{{"Colors", Value(Dictionary{{"Frame", colorItem({0.2, 0.4, 0.6, 1})}})}},
                       "Plain");
    EXPECT_TRUE(prefs.changed());
    EXPECT_EQ(prefs.colorNamed("Window Background"), Color::lightGray());
    EXPECT_EQ(prefs.colorNamed("Editing Background"), Color::white(1));
    EXPECT_EQ(prefs.colorNamedAsIs("Frame Dark"), (Color{0.2, 0.4, 0.6, 1}));
    EXPECT_EQ(prefs.colorNamedAsIs("Window Background Dark"), Color::gray());
    // Three light names come first and their dark names follow in the same order. Index 3 is
    // therefore the dark partner of index 0, which is Frame.
    EXPECT_EQ(prefs.numberOfColors(), 6);
    EXPECT_EQ(*prefs.colorNameAtIndex(3), "Frame Dark");
}

// An empty color means that the name is expected to be unknown.
struct ColorLookupCase {
    const char* name;
    bool dark;
    std::optional<Color> color;
};

TEST(EditingPrefsColors, LookupsPreferTheDarkVariantThenStockColours) {
    EditingPrefs prefs;
    prefs.readSettings(completeFile(), "Classic");
    // The colours of the file come first, in their dark variant when the mode is dark. A name the
    // file lacks is looked up among the stock colours, which have no dark variant, so lightGray is
    // the same in both modes. Letter case counts: "blue" is found and "Blue" is not.
    const ColorLookupCase cases[] = {
        {"Frame", false, Color{0.2, 0.4, 0.6, 1}},
        {"Frame", true, Color{0.6, 0.4, 0.2, 1}},
        {"blue", false, Color{0, 0, 1, 1}},
        {"lightGray", true, Color::lightGray()},
        {"Blue", false, std::nullopt},
        {"nosuch", false, std::nullopt},
    };
    for (const auto& c : cases) {
        prefs.setInDarkMode(c.dark);
        EXPECT_EQ(prefs.colorNamed(c.name), c.color) << c.name << " dark " << c.dark;
    }
}

TEST(EditingPrefsColors, SettersMarkTheChangeAndNotify) {
    EditingPrefs prefs;
    prefs.readSettings(completeFile(), "Classic");
    int posted = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        EditingPrefs::fontChangedNotification, nullptr, [&](const Notification&) { ++posted; });
    prefs.setColor({0, 1, 0, 1}, "Frame");
    prefs.setFont({"Courier", 9, 0}, "Title");
    prefs.setFontColor({1, 0, 0, 1}, "Title");
    prefs.setFontUnderline(2, "Title");
    // One post for each of the four setters; they are not gathered into one.
    EXPECT_EQ(posted, 4);
    EXPECT_TRUE(prefs.changed());
    EXPECT_EQ(prefs.colorNamed("Frame"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(prefs.fontUnderlineNamed("Title"), 2);
}

// ---- Writing ------------------------------------------------------------------------

TEST(EditingPrefsWriting, TheDictionaryReadsBackTheSame) {
    EditingPrefs first;
    first.readSettings(completeFile(), "Classic");
    // Puts an edited value among the untouched ones, so the round trip covers both.
    first.editVariable(3, 0, "280");
    const Dictionary written = first.dictionary();

    EditingPrefs second;
    second.readSettings(written, "Classic");
    // Reading back its own output must leave nothing to fill in. A change here would mean that
    // dictionary() left out an entry that reading has to make again.
    EXPECT_FALSE(second.changed());
    EXPECT_EQ(second.dictionary(), written);
    EXPECT_EQ(second.initializeVariables(), first.initializeVariables());
    // Asserted, not just expected, because the loop below indexes both lists with the same g.
    ASSERT_EQ(second.formatVariables().size(), first.formatVariables().size());
    for (std::size_t g = 0; g < first.formatVariables().size(); ++g) {
        EXPECT_EQ(second.formatVariables()[g]->listName(), first.formatVariables()[g]->listName());
        EXPECT_EQ(labelsOf(*second.formatVariables()[g]), labelsOf(*first.formatVariables()[g]));
    }
    for (const char* name : {"Title", "Title Dark", "Editing Text"})
        EXPECT_EQ(second.fontNamed(name), first.fontNamed(name)) << name;
    EXPECT_EQ(second.colorNamedAsIs("Frame Dark"), first.colorNamedAsIs("Frame Dark"));
}

TEST(EditingPrefsWriting, FormatFolderFileRoundTrips) {
    namespace fs = std::filesystem;
    // The process id keeps runs side by side apart. The format folder lies one level below, so
    // removing its parent at the end clears everything.
    const fs::path folder = fs::temp_directory_path() / ("kl-prefs-" + std::to_string(::getpid())) / "Classic.kfrmt";
    fs::create_directories(folder);
    EditingPrefs prefs;
    std::string error;
    // There is no file in the folder yet: reading must fail and say why.
    EXPECT_FALSE(prefs.readFormat(folder, &error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(PropertyList::writeFile(Value(completeFile()), folder / EditingPrefs::fileName));
    ASSERT_TRUE(prefs.readFormat(folder, &error)) << error;
    EXPECT_EQ(prefs.formatVariables()[2]->listName(), "Group");
    // Replaces the settings with plain ones in between. The four groups after the next read show
    // that reading starts afresh and does not add to what was there.
    prefs.readSettings(Dictionary{}, "Plain");
    ASSERT_TRUE(prefs.readFormat(folder));
    EXPECT_EQ(prefs.formatVariables().size(), 4u);
    ASSERT_TRUE(prefs.writeFormat(folder, &error)) << error;
    EditingPrefs again;
    ASSERT_TRUE(again.readFormat(folder));
    EXPECT_EQ(again.dictionary(), prefs.dictionary());
    fs::remove_all(folder.parent_path());
}

// Kinlore Editor saves the same file while Kinlore II has the format in
// use: what Kinlore II writes (before it reads a format, and at quit) is
// what it changed since it read or last wrote the file, over the file as
// the editor left it.
TEST(EditingPrefsWriting, OnlyWhatChangedHereGoesOverTheFileAsItIsNow) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kl-prefs-merge-" + std::to_string(::getpid())) / "Classic.kfrmt";
    fs::create_directories(folder);
    const fs::path file = folder / EditingPrefs::fileName;
    ASSERT_TRUE(PropertyList::writeFile(Value(completeFile()), file));
    EditingPrefs prefs;
    ASSERT_TRUE(prefs.readFormat(folder));
    // Confirms that entry 0 of group 2 is the one meant before it is edited by position below.
    ASSERT_EQ(EditingPrefs::variableText((*prefs.formatVariables()[2]->variableAtIndex(0))[1]), "#labelWidth");
    // One change of each kind: a variable, one part of a font and a colour. Each is to be merged
    // by itself.
    ASSERT_TRUE(prefs.editVariable(2, 0, "150"));
    prefs.setFontUnderline(1, "Label Text");
    prefs.setColor(Color{1, 0.5, 0, 1}, "Editing Background");

    // Meanwhile the editor saved its own changes: another variable, a new
    // row, the face of the font whose underline Kinlore II changed, another
    // colour.
    Dictionary editor = completeFile();
    // A reference into the editor's own dictionary, so the changes made through it are the ones
    // written. Row 6 is Event Width, counting the two group rows.
    Array& rows = *editor.get("Variables")->array();
    (*rows[6].array())[3] = Value(500);
    rows.push_back(entry("Notes Height", "#notesHeight", "Number", Value(200)));
    // Colour and underline are the same as in the file first read, so the face is the editor's one
    // change to this font. The merge must work on the parts of a font: the whole entry from either
    // side would lose the other's change.
    editor.get("Fonts")->dictionary()->set("Label Text", fontItem({"DejaVu Sans Mono", 11, 0}, Color{0.1, 0.2, 0.3, 1}, 0));
    editor.get("Colors")->dictionary()->set("Frame", colorItem({0, 1, 0, 1}));
    ASSERT_TRUE(PropertyList::writeFile(Value(editor), file));

    std::string error;
    ASSERT_TRUE(prefs.writeFormat(folder, &error)) << error;
    // A successful write clears the mark and becomes the new starting point for telling what
    // changed here.
    EXPECT_FALSE(prefs.changed());
    EditingPrefs after;
    ASSERT_TRUE(after.readFormat(folder));
    const Variables table = after.initializeVariables();
    EXPECT_EQ(table.at("#labelWidth"), "150");
    EXPECT_EQ(table.at("#eventWidth"), "500");
    EXPECT_EQ(table.at("#notesHeight"), "200");
    EXPECT_EQ(after.fontNamed("Label Text"), (Font{"DejaVu Sans Mono", 11, 0}));
    EXPECT_EQ(after.fontUnderlineNamed("Label Text"), 1);
    EXPECT_EQ(after.colorNamedAsIs("Frame"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(after.colorNamedAsIs("Editing Background"), (Color{1, 0.5, 0, 1}));

    // The editor changes the width again; Kinlore II, with nothing changed
    // since its write, leaves it; changed again here, the later wins.
    Dictionary again = *PropertyList::readDictionaryFile(file);
    for (Value& row : *again.get("Variables")->array())
        if ((*row.array())[1] == Value("#labelWidth")) (*row.array())[3] = Value(175);
    ASSERT_TRUE(PropertyList::writeFile(Value(again), file));
    ASSERT_TRUE(prefs.writeFormat(folder));
    // prefs still holds 150 for this width, but that was written before and is no longer a change.
    // The file must come out exactly as the editor left it, with 175.
    EXPECT_EQ(*PropertyList::readDictionaryFile(file), again);
    ASSERT_TRUE(prefs.editVariable(2, 0, "190"));
    ASSERT_TRUE(prefs.writeFormat(folder));
    ASSERT_TRUE(after.readFormat(folder));
    // 190 was typed here after the last write, so it goes over the editor's 175, while the row the
    // editor added is still kept.
    EXPECT_EQ(after.initializeVariables().at("#labelWidth"), "190");
    EXPECT_EQ(after.initializeVariables().at("#notesHeight"), "200");
    fs::remove_all(folder.parent_path());
}

// Another writer left the file damaged, or as a list holding none of the
// settings (no writer means that as every setting removed): Kinlore II's
// next write puts its own settings there whole, the one it changed with
// them, not that one alone.
TEST(EditingPrefsWriting, AFileHoldingNoSettingsGetsTheSettingsWhole) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kl-prefs-none-" + std::to_string(::getpid())) / "Classic.kfrmt";
    fs::create_directories(folder);
    const fs::path file = folder / EditingPrefs::fileName;
    // The rows go from bytes that cannot be parsed to lists that parse but hold no setting. Empty
    // lists count as none, and so does a group row, which is just a heading. Merging one change
    // into such a file would leave a file with that change alone.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"damaged", "garbage <<<\n"},
        {"not a dictionary", *PropertyList::writeXML(Value(Array{}))},
        {"an empty dictionary", *PropertyList::writeXML(Value(Dictionary{}))},
        {"none of the settings", *PropertyList::writeXML(Value(Dictionary{{"Other", "x"}}))},
        {"empty lists of colours and fonts",
         *PropertyList::writeXML(Value(Dictionary{{"Colors", Dictionary{}}, {"Fonts", Dictionary{}}}))},
        {"an empty list of variables", *PropertyList::writeXML(Value(Dictionary{{"Variables", Array{}}}))},
        {"group rows alone",
         *PropertyList::writeXML(
             Value(Dictionary{{"Variables", Array{Value(Array{Value("Events"), Value(""), Value("Group"), Value("")})}},
                              {"Colors", Dictionary{}}}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The complete file has to be back before each read, as the case before left its own
        // result there. The damage is done after the read, so prefs holds the full settings when
        // it writes.
        ASSERT_TRUE(PropertyList::writeFile(Value(completeFile()), file));
        EditingPrefs prefs;
        ASSERT_TRUE(prefs.readFormat(folder));
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before writeFormat looks at it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        prefs.setColor(Color{1, 0.5, 0, 1}, "Editing Background");
        std::string error;
        ASSERT_TRUE(prefs.writeFormat(folder, &error)) << error;
        // Compares the whole list, not just the changed colour. A file that still cannot be read
        // gives an empty optional, which is unequal to any dictionary and fails too.
        EXPECT_EQ(PropertyList::readDictionaryFile(file), prefs.dictionary());
    }
    fs::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace kl
