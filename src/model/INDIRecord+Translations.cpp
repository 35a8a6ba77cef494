// Name variants between the database's one form (TRAN with LANG and _TLIT)
// and the FONE/ROMN with TYPE that other programs read and write.
#include <map>
#include <memory>

#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/TagMatch.h"
#include "foundation/TextCase.h"
#include "model/wex.h"

namespace kl {

namespace {

// Converts name variants in both directions. On the way in, tidyOwnLines walks the children of
// each NAME and variantToTRAN rewrites its FONE and ROMN lines, with convertFONE splitting a TYPE
// into language and scheme. On the way out, appendGEDCOMRecordExport leaves the stored lines alone
// and writes FONE or ROMN text, with convertTRAN joining the two parts again. kSchemes and
// typeForKey hold the known names for one direction each, so a new scheme needs an entry in both.
struct Scheme {
    const char* type;
    bool phonetic;
    const char* lang;
    const char* tlit;
};
constexpr Scheme kSchemes[] = {
    {"hangul", true, "ko", "hang"},       {"kana", true, "ja", "hrkt"},
    {"pinyin", false, "und", "Latn-pinyin"}, {"romanji", false, "ja", "Latn"},
    {"wadegiles", false, "zh", "Latn-wadegile"},
};

// "<lang>-<scheme>" in lower case -> [TYPE, phonetic].
const std::map<std::string, std::pair<const char*, bool>, std::less<>>& typeForKey() {
    // Keys must be lower case, because convertTRAN lowers its key before the lookup. Several keys
    // share pinyin, so zh with Latn-pinyin goes out as pinyin and convertFONE reads it back as
    // und.
    static const std::map<std::string, std::pair<const char*, bool>, std::less<>> table{
        {"ko-hang", {"hangul", true}},          {"ja-hrkt", {"kana", true}},
        {"und-latn-pinyin", {"pinyin", false}}, {"zh-latn-pinyin", {"pinyin", false}},
        {"ho-latn-pinyin", {"pinyin", false}},  {"ja-latn", {"romanji", false}},
        {"zh-latn-wadegile", {"wadegiles", false}},
    };
    return table;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Turns one FONE or ROMN below a name into a TRAN, in place: reading is not
// undoable, so the lines change without undo or notification.
void variantToTRAN(GEDCOMStructure& variant, bool phonetic, GEDCOMRecord* record) {
    variant.setGtag("TRAN");
    const int childLevel = variant.glevel() + 1;
    if (auto type = variant.firstChildWithTag("TYPE")) {
        // The TYPE line itself becomes the LANG line, so its text is read before it is
        // overwritten. TYPE hangul under FONE gives LANG ko and _TLIT hang.
        const auto [lang, scheme] = INDIRecord::convertFONE(phonetic, std::string(type->contents()));
        type->setGtag("LANG");
        type->changeContents(lang);
        if (auto tlit = variant.firstChildWithTag("_TLIT"))
            tlit->changeContents(scheme);
        else
            variant.GEDCOMObject::addStructure(GEDCOMStructure::make(record, childLevel, "_TLIT", scheme));
        return;
    }
    // With no TYPE to convert, the marker in _TLIT is what lets convertTRAN tell FONE from ROMN
    // later.
    variant.GEDCOMObject::addStructure(GEDCOMStructure::make(record, childLevel, "LANG", "und"));
    variant.GEDCOMObject::addStructure(
        GEDCOMStructure::make(record, childLevel, "_TLIT", phonetic ? "(FONE)" : "(ROMN)"));
}

// A made line gets the same CONC/CONT splitting as every other line.
}  // namespace

std::array<std::string, 2> INDIRecord::convertFONE(bool phonetic, const std::string& type) {
    const std::string lowered = textcase::lower(type);
    // A known name must match in kind as well as text: kana under FONE gives ja and hrkt, but
    // under ROMN it falls through to kana and (ROMN).
    for (const Scheme& scheme : kSchemes)
        if (scheme.phonetic == phonetic && lowered == scheme.type) return {scheme.lang, scheme.tlit};
    const std::string fallback = phonetic ? "(FONE)" : "(ROMN)";
    const std::size_t dash = lowered.find('-');
    if (dash == std::string::npos) return {lowered, fallback};
    // Only the first dash splits: zh-foo-bar under FONE gives zh and "foo-bar (FONE)", while a
    // bare ko- gives ko and (FONE).
    const std::string rest = lowered.substr(dash + 1);
    return {lowered.substr(0, dash), rest.empty() ? fallback : rest + " " + fallback};
}

std::string INDIRecord::convertTRAN(bool& phonetic, const std::string& lang, const std::string& tlit) {
    phonetic = false;
    const std::string lowered = textcase::lower(tlit);
    std::string scheme = tlit;
    // Markers are matched in the lowered copy but cut from the original, which keeps the scheme's
    // case. Cutting 6 characters from "foo (FONE)" leaves a space at the end for the trim below.
    if (endsWith(lowered, "(fone)")) {
        phonetic = true;
        scheme.resize(scheme.size() - 6);
    } else if (endsWith(lowered, "fone")) {
        phonetic = true;
        scheme.resize(scheme.size() - 4);
    } else if (endsWith(lowered, "romn")) {
        scheme.resize(scheme.size() - 4);
    } else if (endsWith(lowered, "(romn)")) {
        scheme.resize(scheme.size() - 6);
    }
    scheme = wex::removeWhiteTail(scheme);
    // A TRAN without a language (never made by reading) keeps its scheme.
    std::string key = lang.empty() ? scheme : scheme.empty() ? lang : lang + "-" + scheme;
    const auto& table = typeForKey();
    // ko with hang finds hangul and turns phonetic on without a marker. zh with foo finds nothing
    // and goes out as zh-foo, which convertFONE can split again.
    if (auto found = table.find(textcase::lower(key)); found != table.end()) {
        if (found->second.second) phonetic = true;
        return found->second.first;
    }
    return key;
}

void INDIRecord::tidyOwnLines() {
    GEDCOMRecord::tidyOwnLines();
    for (const auto& name : structures()) {
        if (!isTag(name->gtag(), "NAME") || name->structures().empty()) continue;
        if (auto lang = name->firstChildWithTag("_LANG")) lang->setGtag("LANG");
        // The conversion adds lines below the variant, not below the name, so the list walked here
        // keeps its length.
        for (const auto& variant : name->structures()) {
            if (isTag(variant->gtag(), "FONE"))
                variantToTRAN(*variant, true, this);
            else if (isTag(variant->gtag(), "ROMN"))
                variantToTRAN(*variant, false, this);
        }
    }
}

void INDIRecord::appendGEDCOMRecordExport(std::string& out, bool allowCache) const {
    const std::uint32_t flags = exportFlags();
    // Only this path passes allowCache on; the walk below builds its name lines afresh because
    // they differ from the stored ones.
    if ((flags & kExportOmitsPlaces) == 0) {
        appendGEDCOMRecord(out, allowCache);
        return;
    }
    const bool dropVariants = (flags & kExportGEDCOM55) != 0;
    std::string& text = out;
    appendStructureLine(text);
    for (const auto& structure : structures()) {
        if (structure->gtag() != "NAME") {
            structure->appendGEDCOM(text);
            continue;
        }
        structure->appendStructureLine(text);
        for (const auto& child : structure->structures()) {
            if (child->gtag() == "TRAN") {
                if (dropVariants) continue;
                auto lang = child->firstChildWithTag("LANG");
                auto tlit = child->firstChildWithTag("_TLIT");
                bool phonetic = false;
                const std::string type = convertTRAN(phonetic, lang ? std::string(lang->contents()) : std::string(),
                                                     tlit ? std::string(tlit->contents()) : std::string());
                GEDCOMStructure::appendLine(text, child->glevel(), phonetic ? "FONE" : "ROMN", child->contents());
                GEDCOMStructure::appendLine(text, child->glevel() + 1, "TYPE", type);
                // LANG and _TLIT are already folded into TYPE, so only the other details follow.
                for (const auto& detail : child->structures())
                    if (detail->gtag() != "LANG" && detail->gtag() != "_TLIT") detail->appendGEDCOM(text);
            } else if (child->gtag() == "LANG") {
                // Reverses the renaming in tidyOwnLines.
                GEDCOMStructure::appendLine(text, child->glevel(), "_LANG", child->contents());
            } else {
                child->appendGEDCOM(text);
            }
        }
    }
}

}  // namespace kl
