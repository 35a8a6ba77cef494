// A person's record template built into a pane as a record window builds
// it: the bytes are the format's "INDI Record Editing.txt", the Default
// Format gives every other template and the settings, and the pane builder
// compiles the template (its "load" lines from the format), finds its
// subroutines, runs its commands through their handlers and shows the
// person's structures by their own templates. The person is small, made
// afresh for every input, and only read. The window's side (views) is left
// out, as in the builder's tests.
//
// A template error ends the build soundly, with its message. A crash, a
// sanitizer report, any other exception leaving the build, or a hang is a
// finding; a template's loop that never ends stops at a bound of work
// (commands, text, cells) as a template error. Templates that name a file to read or write
// (Import, Export) are not run: the fuzzer would write wherever its bytes
// point.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/EditingPrefs.h"
#include "browser/EditBackgroundView.h"
#include "browser/PaneBuilder.h"
#include "document/GEDCOMModel.h"
#include "foundation/Logger.h"
#include "foundation/Reclaimer.h"
#include "foundation/ResourceFolder.h"
#include "foundation/Value.h"
#include "model/GEDCOMRecord.h"
#include "script/Templates.h"
#include "script/TemplatesDelegate.h"

namespace {

namespace fs = std::filesystem;

class QuietLibrary : public kl::TemplatesDelegate {
public:
    void createEditingPreferences(const fs::path&) override {}
    bool createEditingStrings(const fs::path& list) override { return fs::is_regular_file(list); }
    void createIndiFamEvents(const fs::path&, const std::string&) override {}
    void infoAlert(const std::string&, const std::string&) override {}
};

struct Format {
    QuietLibrary library;
    kl::Templates templates{&library};
    kl::EditingPrefs prefs;
    kl::Dictionary shipped;

    Format() {
        kl::Logger::setSink([](const std::string&) {});
        const fs::path resources = fs::path(KL_SOURCE_DIR) / "resources";
        kl::ResourceFolder::setFolder(resources);
        const fs::path folder = resources / "KinloreIIAppSupport/Formats/Default Format.kfrmt";
        templates.readFormatAtPath(folder.string());
        prefs.readFormat(folder);
        shipped = templates.templatesByName();
    }
};

constexpr const char* kPerson =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Orla /Fenwick/\n2 GIVN Orla\n1 SEX F\n1 BIRT\n2 DATE 3 MAR 1850\n2 PLAC Millbrook\n"
    "2 SOUR @S1@\n1 RESI\n2 ADDR 4 Mill Lane\n1 FAMS @F1@\n1 NOTE first\n2 CONT second line\n1 OBJE @M1@\n"
    "0 @I2@ INDI\n1 NAME Tam /Fenwick/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n1 MARR\n2 DATE ABT 1871\n"
    "0 @S1@ SOUR\n1 TITL Parish register\n"
    "0 @M1@ OBJE\n1 FILE portrait.jpg\n2 FORM jpeg\n"
    "0 TRLR\n";

// Loops that never end stop well inside the fuzzer's timeout, far above
// what the shipped person template does.
constexpr kl::PaneBuilder::Bounds kBounds{20000, std::uint64_t(16) << 20, 2000};

bool namesAFile(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("import") != std::string::npos || text.find("export") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Format format;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (namesAFile(text)) return 0;

    kl::Dictionary templates = format.shipped;
    templates.set("INDI Record Editing.txt", kl::Value(text));
    format.templates.setTemplatesByName(std::move(templates));

    {
        kl::GEDCOMModel model;
        model.setInputGed(kPerson);
        model.setRecordsFromStringVerifyIDs(true, false);
        kl::PaneBuilder::Environment environment;
        environment.templates = &format.templates;
        environment.prefs = &format.prefs;
        environment.model = &model;
        environment.bounds = kBounds;
        kl::EditBackgroundView background;
        kl::PaneBuilder builder(background);
        builder.buildCustomEdit(model.recordWithID("@I1@"), true, environment, 500, 400);
    }
    // What the input made goes within the input (libFuzzer looks for leaks
    // in an input that leaves more blocks than it found): the compiled
    // templates, and the person's tree, freed on the reclaiming thread.
    format.templates.setTemplatesByName(kl::Dictionary());
    kl::Reclaimer::drain();
    return 0;
}
