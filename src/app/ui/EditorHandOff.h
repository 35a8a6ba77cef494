#pragma once
// EditorHandOff: how a file reaches Kinlore Editor. An editor that is
// already running is handed the file on the session bus and has opened it,
// and brought it to the front, when the call returns, so a command sent
// next (Kinlore II's "show template") finds it there. When no editor runs,
// the program is started with the file; a fresh editor opens its files
// before it answers the bus. A second start of the editor itself hands its
// files over the same way and ends.
//
// Thread: main thread (the calls block).
#include <QDBusConnection>

#include <filesystem>
#include <string>
#include <vector>

namespace kl::EditorHandOff {

inline constexpr const char* kService = "org.kinlore.KinloreEditor";
inline constexpr const char* kPath = "/org/kinlore/KinloreEditor";
inline constexpr const char* kInterface = "org.kinlore.KinloreEditor.Documents";
// A list or template the front document does not have.
inline constexpr const char* kNoSuchObjectError = "org.kinlore.KinloreEditor.Error1708";
// A handed file the editor could not open (it has told the user why).
inline constexpr const char* kCannotOpenError = "org.kinlore.KinloreEditor.CannotOpen";

enum class Outcome {
    NotRunning,  // no other editor holds the name: nothing was handed
    Opened,      // the running editor opened every file
    Refused,     // it answered with an error; `error` says what
};
struct Result {
    Outcome outcome = Outcome::NotRunning;
    std::string error;
};

// Hands the files (made absolute here) to the editor that holds the
// service name; no file brings that editor forward. An editor that is this
// very process counts as not running.
Result openInRunningEditor(const std::vector<std::filesystem::path>& files, QDBusConnection bus);

// Kinlore II's road to the editor: a running one over the bus, else the
// kinlore-editor program in programFolder started with the file. False
// when neither took it.
bool openInEditor(const std::filesystem::path& file, const std::filesystem::path& programFolder);

}  // namespace kl::EditorHandOff
