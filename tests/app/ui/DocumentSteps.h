#pragma once
// The document controller's steps run to their end as the user's event
// loop runs them: a read, a save, a close or a quit's review goes on while
// the windows stay live and is told once it is over. Each helper starts
// the step, turns the event loop until it is told, and answers what it
// told.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "UiTestSupport.h"
#include "app/ui/DocController.h"
#include "document/GEDCOMDocument.h"

namespace kl::test {

// File > Open of `path` (untold: the failure only in `error`): the
// document opened, or nullptr.
inline GEDCOMDocument* openedDocument(DocController& controller, const std::filesystem::path& path,
                                      std::string* error = nullptr, bool untold = false) {
    std::optional<std::pair<GEDCOMDocument*, std::string>> outcome;
    auto tell = [&outcome](GEDCOMDocument* document, const std::string& why) { outcome.emplace(document, why); };
    if (untold)
        controller.openDocumentUntold(path, tell);
    else
        controller.openDocument(path, tell);
    EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); })) << "the read of " << path << " never ended";
    if (!outcome) return nullptr;
    if (error) *error = outcome->second;
    return outcome->first;
}

inline GEDCOMDocument* openedDocumentUntold(DocController& controller, const std::filesystem::path& path,
                                           std::string* error) {
    return openedDocument(controller, path, error, true);
}

// Runs `step` with a Then and turns the loop until it is told.
template <typename Step>
bool toldDone(Step&& step) {
    std::optional<bool> outcome;
    step([&outcome](bool done) { outcome = done; });
    EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); })) << "the step never ended";
    return outcome.value_or(false);
}

inline bool saved(DocController& controller, GEDCOMDocument& document) {
    return toldDone([&](DocController::Then then) { controller.saveDocument(document, std::move(then)); });
}

inline bool savedAs(DocController& controller, GEDCOMDocument& document) {
    return toldDone([&](DocController::Then then) { controller.saveDocumentAs(document, std::move(then)); });
}

inline bool closed(DocController& controller, GEDCOMDocument& document) {
    return toldDone([&](DocController::Then then) { controller.closeDocument(document, std::move(then)); });
}

inline bool closedAll(DocController& controller) {
    return toldDone([&](DocController::Then then) { controller.closeAllDocuments(std::move(then)); });
}

// Save As without the panel, to `path`.
inline bool savedTo(DocController& controller, GEDCOMDocument& document, const std::filesystem::path& path,
                    std::string* error = nullptr) {
    std::optional<std::pair<bool, std::string>> outcome;
    controller.saveDocumentTo(document, path,
                              [&outcome](bool done, const std::string& why) { outcome.emplace(done, why); });
    EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); })) << "the save never ended";
    if (!outcome) return false;
    if (error) *error = outcome->second;
    return outcome->first;
}

// Revert to Saved: the database in the reverted one's place once the read
// is over (the same when nothing was reverted).
inline void reverted(DocController& controller, GEDCOMDocument& document) {
    controller.revertDocument(document);
    EXPECT_TRUE(spinUntil([&] { return !controller.opening(); })) << "the revert never ended";
}

// A GEDCOMDocument's own save, script-style, to its end.
inline std::pair<bool, std::string> savedAndClosed(GEDCOMDocument& document, const std::string& location) {
    std::optional<std::pair<bool, std::string>> outcome;
    document.saveAndCloseDocument(location, [&outcome](bool done, const std::string& why) { outcome.emplace(done, why); });
    EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); })) << "the save never ended";
    return outcome.value_or(std::pair<bool, std::string>(false, ""));
}

}  // namespace kl::test
