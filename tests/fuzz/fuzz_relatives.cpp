// Family graphs made from the bytes, cycles and all (a husband who is his
// own family's child, a family among its own descendants, links written on
// one side only), on top of a ladder of up to 200 generations in which each
// couple are brother and sister: the relationship finder between two of
// its people, and the Ahnentafel and all-relatives reports of one, each
// within a generation limit. The ladder stays a couple of hundred
// generations deep: the reports' walks are known to run out of stack far
// deeper.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "charts/AhnentafelReport.h"
#include "charts/AllRelativesReport.h"
#include "charts/RelationshipSearch.h"
#include "charts/ReportCommands.h"
#include "charts/ReportHost.h"
#include "document/GEDCOMModel.h"
#include "foundation/InlineDispatcher.h"
#include "foundation/Logger.h"
#include "foundation/ResourceFolder.h"
#include "model/INDIRecord.h"

namespace {

using namespace kl;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
    bool empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Host : ReportHost {
    explicit Host(GEDCOMDocument& document) : doc(document) {}
    DocumentUI& ui() override { return busy; }
    std::string displayName() override { return "fuzz"; }
    std::vector<RecordPtr> selectedRecords() override { return {}; }
    void alert(const std::string&, const std::string&) override {}
    void addOpenReport(const std::string& body, const std::string& title) override {
        ReportCommands::addReport(doc.gedcomModel(), body, title);
    }
    GEDCOMDocument& doc;
    fuzz::BusyUI busy;
};

struct Family {
    int husband = -1, wife = -1;
    std::vector<int> children;
};

// The records: people I0.., families F0..; `oneSided` leaves out the
// person's side of a link.
std::string gedcom(int people, const std::vector<Family>& families, const std::vector<bool>& oneSided) {
    std::vector<std::string> lines(static_cast<std::size_t>(people));
    std::size_t link = 0;
    const auto side = [&] { return link < oneSided.size() && oneSided[link++]; };
    for (std::size_t f = 0; f < families.size(); ++f) {
        const std::string id = "@F" + std::to_string(f) + "@";
        for (const int partner : {families[f].husband, families[f].wife})
            if (partner >= 0 && !side()) lines[static_cast<std::size_t>(partner)] += "1 FAMS " + id + "\n";
        for (const int child : families[f].children)
            if (!side()) lines[static_cast<std::size_t>(child)] += "1 FAMC " + id + "\n";
    }
    std::string text = "0 HEAD\n1 CHAR UTF-8\n";
    for (int p = 0; p < people; ++p)
        text += "0 @I" + std::to_string(p) + "@ INDI\n1 NAME P" + std::to_string(p) + " /Fuzz/\n1 SEX " +
                (p % 2 ? "F" : "M") + "\n" + lines[static_cast<std::size_t>(p)];
    for (std::size_t f = 0; f < families.size(); ++f) {
        text += "0 @F" + std::to_string(f) + "@ FAM\n";
        if (families[f].husband >= 0) text += "1 HUSB @I" + std::to_string(families[f].husband) + "@\n";
        if (families[f].wife >= 0) text += "1 WIFE @I" + std::to_string(families[f].wife) + "@\n";
        for (const int child : families[f].children) text += "1 CHIL @I" + std::to_string(child) + "@\n";
    }
    return text + "0 TRLR\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    // The ladder: couple g (people 2g and 2g+1, family g) are both children
    // of family g+1, so the top is reached by 2^g paths.
    const int ladder = static_cast<int>(in.next() * 200 / 255);
    const int loose = 2 + static_cast<int>(in.next() % 40);
    const int people = 2 * ladder + loose;
    std::vector<Family> families;
    for (int g = 0; g < ladder; ++g) {
        Family f{2 * g, 2 * g + 1, {}};
        if (g > 0) f.children = {2 * g - 2, 2 * g - 1};
        families.push_back(f);
    }
    if (ladder > 0) families.back().children = {2 * ladder - 2, 2 * ladder - 1};
    // Loose families over any people, the ladder's included.
    const int count = static_cast<int>(in.next() % 24);
    const auto anyone = [&](unsigned byte) {
        return byte % 8 == 0 ? -1 : static_cast<int>(byte * 131u % static_cast<unsigned>(people));
    };
    for (int i = 0; i < count && !in.empty(); ++i) {
        Family f{anyone(in.next()), anyone(in.next()), {}};
        const unsigned children = in.next() % 5;
        for (unsigned c = 0; c < children; ++c)
            if (const int child = anyone(in.next()); child >= 0) f.children.push_back(child);
        families.push_back(f);
    }
    std::vector<bool> oneSided;
    for (unsigned mask = in.next(), bit = 0; bit < 8; ++bit) oneSided.push_back(((mask >> bit) & 1) != 0);
    const int subject = static_cast<int>(in.next() * 257u % static_cast<unsigned>(people));
    const int sought = static_cast<int>(in.next() * 263u % static_cast<unsigned>(people));
    const int generations = 1 + static_cast<int>(in.next() % 64) + ladder;

    // Cycles log a warning for each family met again; nobody reads them here.
    static const auto quiet = Logger::setSink([](const std::string&) {});
    (void)quiet;
    InlineDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    ResourceFolder::setFolder(std::filesystem::path(KL_SOURCE_DIR) / "resources");
    GEDCOMDocument doc;
    doc.undo().disableUndoRegistration();
    doc.gedcomModel().setInputGed(gedcom(people, families, oneSided));
    doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    auto& model = doc.gedcomModel();
    const auto to = std::dynamic_pointer_cast<INDIRecord>(model.recordWithID("@I" + std::to_string(subject) + "@"));
    const auto from = std::dynamic_pointer_cast<INDIRecord>(model.recordWithID("@I" + std::to_string(sought) + "@"));
    if (!to || !from) return 0;
    {
        RelationshipSearch search(model, to, from);
        search.start();
        search.wait();
    }
    AhnentafelReport::registerReport();
    AllRelativesReport::registerReport();
    Host host(doc);
    ReportCommands commands(doc, host);
    const int64_t flags = static_cast<int64_t>(in.next()) | static_cast<int64_t>(in.next() % 4) << 16;
    const Value options(Dictionary{{"outputFlags", Value(flags)},
                                   {"maxGenerations", Value(static_cast<int64_t>(generations))},
                                   {"theRecord", Value(model.recordWithID(to->grecordID()))}});
    commands.ahnentafel(options);
    commands.allRelatives(options);
    return 0;
}
