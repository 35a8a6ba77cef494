#pragma once
// A document the benchmarks open without windows: its work runs to its end
// in the call that starts it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"

namespace bench {

class BenchUI : public kl::DocumentUI {
public:
    bool pauseIn(kl::KLProgress& task, double) override { return task.stillRunning(); }
    void runProgress(kl::KLProgress& task, const std::string&, const std::string&, double) override {
        while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

// A plain GEDCOM file read into a new document; nullptr when it could not be.
inline std::unique_ptr<kl::GEDCOMDocument> openPlain(BenchUI& ui, const std::filesystem::path& file) {
    auto document = std::make_unique<kl::GEDCOMDocument>();
    document->setUI(&ui);
    std::string error;
    if (!document->readFromURL(file, kl::GEDCOMDocument::kGEDCOMType, &error)) return nullptr;
    return document;
}

}  // namespace bench
