#pragma once
// ExportOptions: the application's settings for exporting a database to a
// plain GEDCOM file: character set, line ending and export style (with the
// record kinds and embeddings the style implies), kept in the user
// defaults, which the export options sheet starts from and stores again.
//
// ExportChoice: what one export writes. The sheet makes it as it ends and
// it goes with that sheet's file panel to the export; a script makes its
// own. Neither the settings nor another sheet or script changes an export
// already chosen, and the records it names are an album itself, never its
// place among the albums.
//
// Class-wide values and plain values. Thread: main thread (the export
// worker receives what it needs as arguments).
#include <cstdint>
#include <optional>
#include <string>

#include "document/AlbumChoice.h"

namespace kl {

class UserDefaults;

struct ExportChoice {
    // The set's stored name; none: the export is refused.
    std::optional<std::string> characterSet;
    std::string lineEnding = "\n";
    // The export flag bits of the style (GEDCOMModel::ExportFlag) as for
    // the whole database, without the bit every export adds.
    std::uint32_t styleFlags = 0;
    // The line length the export writes at; 0 keeps the line writer's.
    int maximumLineLength = 0;
    AlbumChoice records;

    // The text encoding code of the set (ExportOptions::exportEncoding).
    int encoding() const;
    // The flags of this export: an album is never a whole database, and its
    // settings stay home.
    std::uint32_t exportFlags() const;
};

class ExportOptions {
public:
    static constexpr const char* kCharacterSetKey = "GEDCOM Export Character Set";
    static constexpr const char* kLineEndingKey = "GEDCOM Export Line Ending";
    static constexpr const char* kStyleKey = "GEDCOM Export Style";
    static constexpr const char* kMaximumLineKey = "Maximum Length of GEDCOM Line";
    static constexpr const char* kKeepUUIDsKey = "GEDCOM Export Keeps Record UUIDs";
    static constexpr int kShortestLine = 40;

    // Loads the stored character set, line ending and style (its flags are
    // derived only when a style is set), and hands the stored maximum line
    // length to the line writer.
    static void setupExportPreferences(const UserDefaults& defaults);

    // The settings as they are now, as the choice of every record at the
    // line writer's length.
    static ExportChoice currentChoice();
    // A choice made without the settings: the menu items of the sheet's
    // set and line ending, a style and whether its standard form keeps
    // the UUIDs. The settings stay as they are.
    static ExportChoice choiceFor(int encodingIndex, int lineEndingIndex, int style, bool keepUUIDs,
                                  int maximumLineLength);

    static std::string currentLineEnding();
    // Menu items: 0 CR, 1 LF, 2 CR LF; any other index LF.
    static void setCurrentLineEndingByIndex(int index, UserDefaults& defaults);
    static int lineEndingIndex();
    static std::string defaultLineEnding() { return "\n"; }

    static std::string defaultEncoding() { return "UTF-8"; }
    static int defaultEncodingCode() { return 4; }
    // The stored set's name; nullopt when none is stored.
    static std::optional<std::string> exportCharacterSet();
    static void setExportCharacterSet(std::optional<std::string> name);
    // The text encoding code of the set: 4 UTF-8, 10 UTF-16, 12 Windows,
    // 65536 ANSEL, 30 (Mac Roman) for ASCII and any other name, 0 for none.
    static int exportEncoding();
    // Menu items: 0 ASCII, 1 ANSEL, 2 UTF-8, 3 UNICODE, 4 Windows.
    static int exportEncodingIndex();
    static void setCurrentEncodingByIndex(int index, UserDefaults& defaults);
    static std::string characterSetForIndex(int index);

    static int exportStyle();
    // Stores the style and derives its flags (styles above 5 act as 0).
    static void setExportStyle(int style, UserDefaults& defaults);
    static bool omitLogs();
    static bool omitPlaces();
    static bool omitBooks();
    static int embedMM();
    static bool embedSettings();
    static bool embedThumbnails();
    // Whether the standard styles (0 to 2) keep the records' UUID lines;
    // the program's own styles always keep them.
    static bool keepUUIDs();
    static void setKeepUUIDs(bool keep, UserDefaults& defaults);

    // The export flag bits of the current settings (the model's
    // GEDCOMModel::ExportFlag) for the whole database, without the bit
    // every export adds.
    static std::uint32_t exportFlags();
    // Stores a length of at least 40 and hands it to the line writer.
    static int setMaximumLineLength(double length, UserDefaults& defaults);
};

}  // namespace kl
