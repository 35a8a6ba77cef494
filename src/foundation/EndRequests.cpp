#include "foundation/EndRequests.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kl {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] written by the handler, [1] read by the event loop. The handler may
// only write to a descriptor; a full buffer already says "end", so the
// write never waits.
int ends[2] = {-1, -1};

extern "C" void onEndRequest(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(ends[0], &byte, 1);
    errno = saved;
}

}  // namespace

EndRequests::EndRequests() {
    if (ends[0] >= 0) return;  // one per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        ends[0] = ends[1] = -1;
        return;
    }
    owner_ = true;
    struct sigaction action {};
    action.sa_handler = onEndRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : kEndSignals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&handled, signal);
    }
    // A parent may have started the program with them blocked; one already
    // sent is handled now.
    ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

EndRequests::~EndRequests() {
    if (!owner_) return;
    for (const int signal : kEndSignals) std::signal(signal, SIG_DFL);
    ::close(ends[0]);
    ::close(ends[1]);
    ends[0] = ends[1] = -1;
}

int EndRequests::descriptor() const { return ends[1]; }

bool EndRequests::take() {
    if (ends[1] < 0) return false;
    bool any = false;
    char bytes[64];
    while (true) {
        const ssize_t n = ::read(ends[1], bytes, sizeof bytes);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return any;
    }
}

void EndRequests::ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

thread_local EndRequests::OperationWait* innermostWait = nullptr;
thread_local std::vector<EndRequests::Operation*> operationsRunning;
thread_local std::vector<std::function<void()>> heldRequests;

// Once the last wait and operation are over, the requests held come back.
void resumeWhenAllOver() {
    if (innermostWait || !operationsRunning.empty() || heldRequests.empty()) return;
    const std::vector<std::function<void()>> resumes = std::exchange(heldRequests, {});
    for (const auto& resume : resumes)
        if (resume) resume();
}

}  // namespace

EndRequests::OperationWait::OperationWait(std::function<void()> stop)
    : outer_(innermostWait), stop_(std::move(stop)) {
    innermostWait = this;
    // A request held by an earlier wait of the same operation (the pause
    // before its panel) stops this one too.
    if (!heldRequests.empty() && stop_) stop_();
}

EndRequests::OperationWait::~OperationWait() {
    innermostWait = outer_;
    resumeWhenAllOver();
}

bool EndRequests::operationWaits() { return innermostWait != nullptr; }

EndRequests::Operation::Operation(std::function<void()> stop) : stop_(std::move(stop)) {
    operationsRunning.push_back(this);
    // A request held already stops this one too.
    if (!heldRequests.empty() && stop_) stop_();
}

EndRequests::Operation::~Operation() {
    std::erase(operationsRunning, this);
    resumeWhenAllOver();
}

bool EndRequests::operationsUnderWay() { return !operationsRunning.empty(); }

bool EndRequests::holdWhileOperationsWait(std::function<void()> resume) {
    if (!innermostWait && operationsRunning.empty()) return false;
    const bool first = heldRequests.empty();
    heldRequests.push_back(std::move(resume));
    if (first) {
        for (OperationWait* wait = innermostWait; wait; wait = wait->outer_)
            if (wait->stop_) wait->stop_();
        // A stop may end an operation at once and take it off the list.
        const std::vector<Operation*> running = operationsRunning;
        for (Operation* operation : running)
            if (std::find(operationsRunning.begin(), operationsRunning.end(), operation) != operationsRunning.end() &&
                operation->stop_)
                operation->stop_();
    }
    return true;
}

}  // namespace kl
