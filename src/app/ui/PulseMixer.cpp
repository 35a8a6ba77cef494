/*
 * Reads and sets the default sink's volume through PulseAudio, and hands both operations to
 * AppController as its volume control. Each read or write opens its own connection, drives its
 * main loop on the calling thread and closes it on return, so no state is kept between calls. The
 * caller blocks meanwhile, with a separate time limit on each wait.
 */
#include "app/ui/PulseMixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "app/AppController.h"

namespace kl {

namespace {

constexpr const char* defaultSink = "@DEFAULT_SINK@";
// A server that stops answering must not freeze the program.
constexpr auto answerLimit = std::chrono::seconds(3);

// One connection to the server, closed when it goes.
class Connection {
public:
    // Every early return leaves ready_ false, and the destructor releases whatever was created by
    // then. Callers must check ready() before using the context.
    Connection() {
        loop_ = pa_mainloop_new();
        if (!loop_) return;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Kinlore II");
        if (!context_) return;
        // No server: no spawning one just to read a volume.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        // The wait also ends on a failed or terminated context, so the state is checked again to
        // tell success from failure.
        ready_ = runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        }) && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    // The context uses the loop's API, so it must go before the loop is freed.
    ~Connection() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Runs an operation to its end; false when it failed or took too long.
    bool finish(pa_operation* operation) {
        if (!operation) return false;
        const bool ended = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        const bool done = ended && pa_operation_get_state(operation) == PA_OPERATION_DONE;
        // The callbacks write into the caller's local variables; cancelling keeps a late answer
        // from reaching them after the caller has returned.
        if (!ended) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

private:
    bool runUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + answerLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            // Wait at most a tenth of a second at a time, so the limit holds.
            if (pa_mainloop_prepare(loop_, 100000) < 0 || pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

struct SinkAnswer {
    bool found = false;
    pa_cvolume volume{};
    bool muted = false;
};

// The server's answer arrives as an entry followed by a call with a nonzero end, which carries no
// entry; a negative end means an error, leaving found false.
void sinkInfo(pa_context*, const pa_sink_info* info, int end, void* data) {
    if (end || !info) return;
    auto* answer = static_cast<SinkAnswer*>(data);
    answer->found = true;
    answer->volume = info->volume;
    answer->muted = info->mute != 0;
}

void succeeded(pa_context*, int success, void* data) { *static_cast<bool*>(data) = success != 0; }

SinkAnswer readSink(Connection& connection) {
    SinkAnswer answer;
    connection.finish(pa_context_get_sink_info_by_name(connection.context(), defaultSink, sinkInfo, &answer));
    return answer;
}

}  // namespace

std::optional<PulseMixer::Reading> PulseMixer::read() {
    Connection connection;
    if (!connection.ready()) return std::nullopt;
    const SinkAnswer sink = readSink(connection);
    if (!sink.found) return std::nullopt;
    // The channels are averaged and scaled so that PA_VOLUME_NORM is 1.0; an amplified sink
    // therefore reads above 1.0.
    return Reading{double(pa_cvolume_avg(&sink.volume)) / PA_VOLUME_NORM, sink.muted};
}

bool PulseMixer::write(double volume) {
    Connection connection;
    if (!connection.ready()) return false;
    const SinkAnswer sink = readSink(connection);
    if (!sink.found) return false;
    bool unmuted = false;
    // The unmute result is not checked: the return value tells only whether the volume was set.
    connection.finish(pa_context_set_sink_mute_by_name(connection.context(), defaultSink, 0, succeeded, &unmuted));
    pa_cvolume levels = sink.volume;
    // Every channel gets the same level, so a left/right balance is lost. Adding 0.5 rounds to
    // nearest: 0.3 of 65536 is 19660.8, which becomes 19661.
    pa_cvolume_set(&levels, std::max<unsigned>(levels.channels, 1),
                   pa_volume_t(std::clamp(volume, 0.0, 1.0) * PA_VOLUME_NORM + 0.5));
    bool set = false;
    connection.finish(pa_context_set_sink_volume_by_name(connection.context(), defaultSink, &levels, succeeded, &set));
    return set;
}

void PulseMixer::install() {
    AppController::setVolumeControl(
        {[]() -> std::optional<double> {
             const auto reading = read();
             if (!reading) return std::nullopt;
             return reading->muted ? 0.0 : reading->volume;
         },
         [](double volume) { return write(volume); }});
}

}  // namespace kl
