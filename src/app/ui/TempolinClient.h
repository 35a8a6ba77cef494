#pragma once
// TempolinClient: how Kinlore II hands a date to Tempolin, the suite's date
// calculator. Tempolin offers its commands on the session bus; when it is
// not running, the tempolin program beside this one is started once and
// given a few seconds to come up on the bus. The wait runs in the event
// loop, so the windows go on working; a hand-off made while that Tempolin
// is still starting waits for the same one instead of starting another.
// The date is then entered into Tempolin's window without waiting for it.
//
// Thread: main thread.
#include <functional>

#include <QString>

namespace kl {

class TempolinClient {
public:
    // The tempolin program beside the running executable.
    static QString defaultProgram();

    // `done` hears false when Tempolin is not on the bus and could not be
    // started (the caller tells the user it could not be found), else true
    // once the date went to it. An empty date only starts Tempolin. `done`
    // may be called before this returns (Tempolin running, or the program
    // not there) or later from the event loop.
    static void enterDateText(const QString& date, std::function<void(bool)> done,
                              const QString& program = defaultProgram(), int startMilliseconds = 10000);
};

}  // namespace kl
