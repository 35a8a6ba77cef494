#pragma once
// What the tests of work that runs or ends while the user types share: a
// small database, a gate that holds a worker, and reads of what was stored
// and written.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "app/ui/UiTestSupport.h"

namespace kl::work_fixture {

// Wren and Ada, each with a birth and a death; a picture for a
// consolidation to gather.
inline std::string vessland() {
    return R"(0 HEAD
1 SOUR Kinlore II
1 GEDC
2 VERS 5.5.1
2 FORM LINEAGE-LINKED
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Wren /Ashby/
1 SEX M
1 BIRT
2 DATE 3 APR 1701
1 DEAT
2 DATE 1750
0 @I2@ INDI
1 NAME Ada /Lovel/
1 SEX F
1 BIRT
2 DATE 1 JAN 1900
1 DEAT
2 DATE 1970
0 @M1@ OBJE
1 FILE pictures/portrait.txt
0 TRLR
)";
}

// Holds a worker at its slow step until the test has given its input.
struct Gate {
    std::atomic<bool> reached{false};
    std::atomic<bool> opened{false};
    void hold() {
        reached = true;
        for (int step = 0; !opened && step < test::kGiveUpMilliseconds; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void reset() {
        reached = false;
        opened = false;
    }
};

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The contents of the line `path` leads to below record `id`, or "(none)".
inline std::string stored(GEDCOMDocument& in, const std::string& id, const std::vector<std::string>& path) {
    std::shared_ptr<GEDCOMObject> at = in.gedcomModel().recordWithID(id);
    for (const std::string& tag : path) {
        at = at ? at->findChild(tag, false) : nullptr;
        if (!at) return "(none)";
    }
    return std::string(at->contents());
}

}  // namespace kl::work_fixture
