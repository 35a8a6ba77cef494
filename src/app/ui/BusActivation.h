#pragma once
// BusActivation: the session bus's service files for the suite's three
// programs, so that a request to one that is not running starts it (Kinlore
// Editor's Save and Run starts Kinlore II, Kinlore II's date hand-off starts
// Tempolin). Each program writes them when it starts, naming the programs
// that stand beside it; a file that already says the same is left alone,
// so a moved installation mends its files on its next start.
//
// Thread: main thread.
#include <QString>

#include <filesystem>

namespace kl::BusActivation {

// The services folder of the user's data folder:
// $XDG_DATA_HOME/dbus-1/services (default ~/.local/share/dbus-1/services).
std::filesystem::path userServicesFolder();

// Writes "<service>.service" into the folder for each program of the suite
// found (executable) in programFolder; the number of files written or
// already up to date. The folder is made when missing.
int installServiceFiles(const std::filesystem::path& servicesFolder, const std::filesystem::path& programFolder);

// The text of one service file.
QString serviceFileText(const QString& service, const std::filesystem::path& executable);

}  // namespace kl::BusActivation
