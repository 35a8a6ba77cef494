#pragma once
// PulseMixer: the output volume of the desktop's default sound output, read
// and set through the PulseAudio client library (PipeWire answers it too).
// Each call opens a short connection of its own and gives up after a few
// seconds without an answer; without a sound server (a headless machine,
// CI) it answers nullopt or false at once and touches nothing.
//
// Thread: any, one call at a time (each call has its own main loop).
#include <optional>

namespace kl {

class PulseMixer {
public:
    struct Reading {
        double volume = 0;  // 0 to 1 of the sink's nominal volume
        bool muted = false;
    };
    // The default sink's volume and mute; nullopt without a server.
    static std::optional<Reading> read();
    // Unmutes the default sink and sets its volume (0 to 1) on every
    // channel; false without a server or when the server refused.
    static bool write(double volume);
    // Installs read() and write() as the application's volume control.
    static void install();
};

}  // namespace kl
