// The output volume: scripts read and set it, and speech raises it for the
// length of a reading. The desktop layer installs the mixer.
#include <algorithm>
#include <mutex>

#include "app/AppController.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

std::mutex& volumeMutex() {
    static std::mutex mutex;
    return mutex;
}

AppController::VolumeControl& control() {
    static AppController::VolumeControl installed;
    return installed;
}

AppController::VolumeControl current() {
    std::lock_guard lock(volumeMutex());
    return control();
}

}  // namespace

void AppController::setVolumeControl(VolumeControl installed) {
    std::lock_guard lock(volumeMutex());
    control() = std::move(installed);
}

bool AppController::hasVolume() {
    const VolumeControl mixer = current();
    return mixer.read && mixer.read().has_value();
}

double AppController::volume() {
    const VolumeControl mixer = current();
    const std::optional<double> level = mixer.read ? mixer.read() : std::nullopt;
    if (!level) {
        Logger::log("Unknown device");
        return 0;
    }
    return std::clamp(*level, 0.0, 1.0);
}

void AppController::setVolume(double level) {
    level = std::clamp(level, 0.0, 1.0);
    const VolumeControl mixer = current();
    if (!mixer.write) {
        Logger::log("Unknown device");
        return;
    }
    if (!mixer.write(level)) Logger::log("Unable to set volume for device");
}

}  // namespace kl
