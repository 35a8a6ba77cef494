// Any bytes imported as a plain GEDCOM file, exported and imported again:
// once a file has been through one UTF-8 export, exporting it in each of
// the other sets and reading that back keeps every record and every text,
// unless the export reported characters it could not write.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "FuzzSupport.h"
#include "document/ExportOptions.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UserDefaults.h"
#include "model/ComposedText.h"
#include "model/GEDCOMRecord.h"

namespace {

using namespace kl;

// The records' text in a fixed order, the header left out (an export
// stamps its own), in composed form: ANSEL writes a letter and its marks
// apart, and what comes back is the same text composed.
std::string recordsText(GEDCOMDocument& document) {
    const RecordsIndices& index = document.gedcomModel().recordsIndex();
    std::string text;
    for (const auto& list : index.lists()) {
        if (list->listType() == ListUserDefinedType) continue;
        text += "== " + list->recordType() + "\n";
        for (const auto& record : list->order())
            if (record && !record->isType("HEAD")) text += record->gedcomString();
    }
    return unicode::composedText(text);
}

std::unique_ptr<fuzz::FuzzDocument> read(const std::filesystem::path& file) {
    auto f = std::make_unique<fuzz::FuzzDocument>();
    std::string error;
    if (!f->document->readFromURL(file, GEDCOMDocument::kGEDCOMType, &error)) return nullptr;
    return f;
}

bool exportIn(GEDCOMDocument& document, const char* set, const std::filesystem::path& file) {
    ExportOptions::setExportCharacterSet(std::string(set));
    return document.exportFinally(file, false);
}

// Only where the two part, with a few lines around it and the bytes shown
// escaped: a whole file's text buries the difference, and its control
// characters do not survive a CI log.
std::string escaped(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n' || (c >= 0x20 && c != 0x7f && c != '\\')) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string_view around(std::string_view text, std::size_t at) {
    std::size_t from = at;
    for (int lines = 0; from > 0 && lines < 4; --from)
        if (text[from - 1] == '\n') ++lines;
    std::size_t to = at;
    for (int lines = 0; to < text.size() && lines < 4; ++to)
        if (text[to] == '\n') ++lines;
    return text.substr(from, to - from);
}

[[noreturn]] void differs(const char* set, const std::string& before, const std::string& after) {
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    std::fprintf(stderr, "export in %s changed the records at byte %zu\n--- before\n%s\n--- after\n%s\n", set, at,
                 escaped(around(before, at)).c_str(), escaped(around(after, at)).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = fuzz::scratchFolder();
    static UserDefaults defaults{"Kinlore II Fuzz", folder};
    ExportOptions::setCurrentLineEndingByIndex(1, defaults);
    // The program's own style: every record kind stays, so what comes back
    // can be compared record by record.
    ExportOptions::setExportStyle(3, defaults);
    fuzz::writeBytes(folder / "in.ged", std::string_view(reinterpret_cast<const char*>(data), size));
    auto first = read(folder / "in.ged");
    if (!first || !exportIn(*first->document, "UTF-8", folder / "utf8.ged")) return 0;
    first.reset();
    auto settled = read(folder / "utf8.ged");
    if (!settled) differs("UTF-8", "a file that was read", "a file that cannot be read");
    const std::string expected = recordsText(*settled->document);
    for (const char* set : {"ASCII", "ANSEL", "UNICODE", "Windows"}) {
        const auto file = folder / "out.ged";
        if (!exportIn(*settled->document, set, file)) continue;
        if (settled->document->lostInLastExport() > 0) continue;
        auto back = read(file);
        if (!back) differs(set, expected, "(not readable)");
        const std::string got = recordsText(*back->document);
        if (got != expected) differs(set, expected, got);
    }
    return 0;
}
