#pragma once
// PreferencesWriter: writes a program's preferences (the Open Recent list
// among them) on the turn of the event loop after they change, so that a
// crash or an ended desktop session keeps what the user set. Changes made
// in one turn are written once.
//
// Ownership: a QObject; observes the defaults from construction until it is
// destroyed, and the defaults must outlive it.
// Thread: made on the main thread; a change on any thread is written there.
#include <QObject>

#include <atomic>

namespace kl {

class UserDefaults;

class PreferencesWriter : public QObject {
    Q_OBJECT
public:
    explicit PreferencesWriter(UserDefaults& defaults, QObject* parent = nullptr);
    ~PreferencesWriter() override;

private:
    void changed();

    UserDefaults& defaults_;
    std::atomic<bool> scheduled_{false};
};

}  // namespace kl
