/*
 * Builds the dictionary of default settings that initialize hands to registerDefaults.
 * registrationDefaults passes one dictionary through a helper for each subject, and each helper
 * adds its entries to it. Plain values go in through put and putAll, while fonts and colors go
 * through defaultData, which archives them into data first. The keys are the exact strings that
 * other code looks up, so changing one here separates a default from its readers.
 */
#include <cstdlib>

#include "app/AppController.h"

namespace kl {

namespace {

// Alpha defaults to 1, so a color is opaque unless a fourth number is given, as the map box colors
// do.
constexpr Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }

void put(Dictionary& values, std::string key, Value value) { values.set(std::move(key), std::move(value)); }

// The elements of an initializer list are const, so each value is copied into put and not moved.
void putAll(Dictionary& values, std::initializer_list<std::pair<const char*, Value>> entries) {
    for (const auto& [key, value] : entries) put(values, key, value);
}

// Colors cannot share putAll: they have to be archived by defaultData, the form that unarchive
// reads back.
void putColors(Dictionary& values, std::initializer_list<std::pair<const char*, Color>> entries) {
    for (const auto& [key, color] : entries) AppController::defaultData(color, key, values);
}

void generalPreferences(Dictionary& values) {
    put(values, "Show GEDCOM Source Editor", false);
    // The third number is the traits field, and 0 is also what a font archive without traits reads
    // as.
    AppController::defaultData(Font{"Courier", 12, 0}, "Source Editor Font", values);
    AppController::defaultData(Font{"Lucida Grande", 12, 0}, "Index Window Font", values);
    putColors(values, {{"GEDCOM Source Error Color", rgb(1, 0, 0)},
                       {"GEDCOM Source Error Color Dark", rgb(1.0, 0.6, 0.6)}});
    // The keys for changed dates, UUIDs and fast saves are read once during launch by
    // configureDatesAndRecords. "Open Help in Browser" is looked up each time showHelp or
    // showAnchor runs.
    putAll(values, {{"Tracked Record Changed Dates", true},
                    {"Insert UUIDs", true},
                    {"Allow Fast Saves", true},
                    {"Check for Updates", true},
                    {"Open Help in Browser", true},
                    {"Reuse Windows", true}});
    // The toolbar style is worked out elsewhere and receives the same dictionary to fill.
    AppController::initializeToolbarStyle(values);
    putAll(values, {{"Add Creation Date to New Records", true},
                    {"Warn on link to non-library file", true},
                    {"Warn before creating new place from user text", true},
                    {"Check spelling as you type", true},
                    {"Automatic spell correction", false},
                    {"GEDCOM Export Line Ending", "\n"},
                    {"GEDCOM Export Character Set", "UTF-8"},
                    {"Maximum Length of GEDCOM Line", 240},
                    {"GEDCOM Export Style", 0},
                    {"Path to current editing format", AppController::defaultFormatPath()},
                    {"Preferred format language", "English"},
                    {"Tree Styles", Dictionary{}}});
}

void datePreferences(Dictionary& values) {
    // "GEDCOM Date Words Format" is stored one higher than the date code receives:
    // configureDatesAndRecords subtracts 1, so the 3 here arrives as 2.
    putAll(values, {{"GEDCOM Date Style", 1},
                    {"GEDCOM Date Month Case", 3},
                    {"GEDCOM Date Leading Zeros", 2},
                    {"GEDCOM Date Escape Code", 3},
                    {"GEDCOM Date AC and BC", 2},
                    {"GEDCOM Date Words Format", 3},
                    {"Search User Months", false},
                    {"Ignore User Date Format", false},
                    {"Assume dd/mm/yy if Ambiguous", false},
                    {"Assume Century if Needed", 20},
                    {"User-Defined Months", Array{}}});
}

void libraryPreferences(Dictionary& values) {
    // These three defaults come from dictionaries in the bundle. updateUserPreferences reads
    // "PanelIndex" again to replace stored panel columns from before preferences version 1.1, so
    // both places must name the same resource.
    put(values, "Index Column Settings", AppController::readBundleDictionary("Index"));
    put(values, "Panel Column Settings", AppController::readBundleDictionary("PanelIndex"));
    put(values, "Helper Applications", AppController::readBundleDictionary("HelperApps"));
    // "Last Version Run" starts at 0, below the stamp of a released build, so
    // applicationDidFinishLaunching takes a new user through the first-run steps. "Use Local Place
    // Data" at 0 makes derevAzeduzeAddress choose the product site.
    putAll(values, {{"Last Version Run", 0},
                    {"Show Startup Screen", true},
                    {"Drag File Index", 1},
                    {"User Name", "user"},
                    {"Use Local Place Data", 0},
                    {"Mundora Alias Web Site", "https://www.kinlore.org/Mundora.html"},
                    // The outside genealogy search: a public service that
                    // answers the record's terms on these paths and keys.
                    {"Genealogy Search Address", "https://www.familysearch.org"},
                    {"Tempolin Download Address", std::string(AppController::productSite) + "/KLDown.html"},
                    {"Select Mapping API", 0}});
}

// The two entries that package thumbnails read.
void thumbnailPreferences(Dictionary& values) {
    putAll(values, {{"Thumbnail Size", 192}, {"Thumbnail Compression", 0.85}});
}

void mapAndScriptPreferences(Dictionary& values) {
    putColors(values, {{"Map Bounding Box Stroke Color", rgb(1, 0, 0, 0.8)},
                       {"Map Bounding Box Fill Color", rgb(1, 0, 0, 0.08)}});
    // launchSteps compares the python path with exactly this string before it stores python3
    // instead. With another path here that replacement would no longer take place.
    putAll(values, {{"Autosave minutes", 61},
                    {"Autosave prompts", true},
                    {"Path to python", "/usr/bin/python"},
                    {"Path to ruby", "/usr/bin/ruby"},
                    {"Report counter", 1}});
}

}  // namespace

// The font is stored as archive data and not as a plain value, so readers have to go through
// unarchive.
void AppController::defaultData(const Font& value, std::string key, Dictionary& values) {
    values.set(std::move(key), Value(archive(value)));
}

void AppController::defaultData(const Color& value, std::string key, Dictionary& values) {
    values.set(std::move(key), Value(archive(value)));
}

void AppController::defaultTreePreferences(Dictionary& values) {
    // The measurements are written as 10.0 or 48.0 to enter as doubles, while counts, flags and
    // orientations enter as ints. Keep the decimal point when changing a measurement.
    putAll(values, {{"Initial Generations", 5},
                    {"Maximum Generations", 100},
                    {"Use Tree Chart Mode First", true},
                    {"Tree Name Alignment", 2},
                    {"Tree Top Margin", 10.0},
                    {"Tree Row Spacing", 10.0},
                    {"Tree Row Width", 180.0},
                    {"Tree Row Minimum Height", 0.0},
                    {"Tree Portrait Height", 48.0},
                    {"Tree Generation Lines Thickness", 1.5},
                    {"Tree Left Margin", 10.0},
                    {"Tree Column Spacing", 32.0},
                    {"Tree Cell Padding", 3.0},
                    {"Tree Spouse Indent", 8.0},
                    {"Tree Cell Border Line Thickness", 0.8},
                    {"Ancestor Tree Orientation Flags", 2},
                    {"Ancestor Tree Portrait Orientation", 1},
                    {"Descendant Tree Orientation Flags", 2},
                    {"Descendant Tree Portrait Orientation", 1},
                    {"Show Page Lines in Charts", false}});
    const Color black = Color::black(), white = Color::white(1);
    // A dark variant has its own key, the light key followed by " Dark", apart from the two noted
    // below. Text and background need to change together, as black on white here becomes white on
    // a 0.13 gray.
    putColors(values, {{"Male Tree Outline Text Color", rgb(0, 0, 0.66)},
                       {"Female Tree Outline Text Color", rgb(0.73, 0, 0)},
                       {"Male Tree Chart Cell Color", rgb(0.5, 0.75, 1.0)},
                       {"Female Tree Chart Cell Color", rgb(1.0, 0.5, 1.0)},
                       {"Male Tree Chart Text Color", black},
                       {"Female Tree Chart Text Color", black},
                       {"Tree Chart Background Color", white},
                       {"Tree Chart Cell Border Color", black},
                       {"Tree Chart Line Color", black},
                       {"Male Tree Outline Text Color Dark", rgb(0.52, 0.78, 1.0)},
                       {"Female Tree Outline Text Color Dark", rgb(1.0, 0.59, 1.0)},
                       // Stored files have always used these two keys
                       // without a blank before "Dark".
                       {"Male Tree Chart Cell ColorDark", rgb(0, 0, 0.72)},
                       {"Female Tree Chart Cell ColorDark", rgb(0.68, 0, 0)},
                       {"Male Tree Chart Text Color Dark", white},
                       {"Female Tree Chart Text Color Dark", white},
                       {"Tree Chart Background Color Dark", Color::white(0.13)},
                       {"Tree Chart Cell Border Color Dark", white},
                       {"Tree Chart Line Color Dark", white}});
    defaultData(Font{"Lucida Grande", 12, 0}, "Tree Outline Font", values);
    defaultData(Font{"Helvetica", 10, 0}, "Tree Chart Font", values);
}

// Gives the default format's path under the user's data folder, shortened to start with "~" where
// it lies in the home folder. With HOME=/home/user and no XDG_DATA_HOME the result is
// "~/.local/share/Kinlore II/Formats/Default Format.kfrmt".
std::string AppController::defaultFormatPath() {
    namespace fs = std::filesystem;
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path data;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask. Without a usable
    // HOME either, the data folder becomes /.local/share.
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        data = xdg;
    else
        data = fs::path(home && *home ? home : "/") / ".local/share";
    std::string path = (data / "Kinlore II/Formats/Default Format.kfrmt").lexically_normal().string();
    if (home && *home) {
        // Normalizing keeps a trailing slash, so "/home/user/" is cut to "/home/user"; otherwise
        // the test for a slash right after the prefix would fail.
        std::string prefix = fs::path(home).lexically_normal().string();
        while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
        // The character after the prefix must be a slash, so that with HOME=/home/user a path in
        // /home/user2 is not shortened. A home of "/" is left out, since every absolute path would
        // match it.
        if (prefix != "/" && path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size() &&
            path[prefix.size()] == '/')
            path = "~" + path.substr(prefix.size());
    }
    return path;
}

Dictionary AppController::registrationDefaults() {
    Dictionary values;
    generalPreferences(values);
    defaultTreePreferences(values);
    datePreferences(values);
    libraryPreferences(values);
    thumbnailPreferences(values);
    mapAndScriptPreferences(values);
    return values;
}

// A fresh dictionary is built on each call, so the bundle dictionaries and the environment are
// read anew.
void AppController::initialize(UserDefaults& defaults) { defaults.registerDefaults(registrationDefaults()); }

}  // namespace kl
