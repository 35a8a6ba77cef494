#pragma once
// ClientQuestions: the questions put up for outside clients (a script's
// alert, text input, list or file chooser asked over the bus) while the
// client waits for the answer. Only the person answers one. A question the
// program takes down (its caller's time is up, its caller left the bus,
// the program ends or closes it for any other reason) is not answered, and
// its caller is told so: an empty answer would read as the person's.
//
// The request that asks names its question for the length of its command
// (Asking); the dialog takes it at once, before its own event loop runs,
// so that a question put up from inside that loop (another client's, an
// internal script's) is never taken for this client's.
//
// Thread: the main thread, or a thread that holds it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace kl {

class ClientQuestions {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* kClosed = "The question was not answered: it was closed before anybody answered it.";
    static constexpr const char* kTimeUp = "The question was not answered in the time its caller gave.";
    static constexpr const char* kCallerLeft = "The question was not answered: its caller has left.";

    // One question a client waits on.
    struct Question {
        std::string client;  // its bus name
        std::optional<Clock::time_point> deadline;  // when the caller stops waiting
        bool asked = false;  // a dialog took it
        bool answered = false;
        std::string why;  // why it was not answered
    };

    // For the length of a command that asks: the question the dialog takes.
    class Asking {
    public:
        explicit Asking(Question& question);
        ~Asking();
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        Question* outer_;
    };
    // The question of the command being served, taken once (marked asked);
    // nullptr when no client asks it.
    static Question* take();
    // Whether the question may go up: its caller is still on the bus and
    // its time is not up. Else it is not answered, and says why.
    static bool mayAsk(Question& question);

    // A question on the screen, for as long as it is up. `takeDown` closes
    // it; whatever closes it, the person's answer is the only answer.
    class Shown {
    public:
        Shown(Question& question, std::function<void()> takeDown);
        ~Shown();
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;
        // The program takes it down, unanswered, for the reason given.
        void withdraw(const char* why);
        // Once it is down: `byPerson` when the person answered it.
        void close(bool byPerson);
        const std::string& client() const { return question_.client; }

    private:
        Question& question_;
        std::function<void()> takeDown_;
        bool withdrawn_ = false;
    };

    // The client left the bus: its questions go, and those it asked that
    // are still to be served never go up. `forget` once they are served.
    static void clientLeft(const std::string& client);
    static void forget(const std::string& client);
};

}  // namespace kl
