#pragma once
// PreferencesWriter: writes a program's preferences (the Open Recent list
// among them) on the turn of the event loop after they change, so that a
// crash or an ended desktop session keeps what the user set. Changes made
// in one turn are written once. What goes wrong with them is told in a
// window, naming the reason, once a run for each kind: a file set aside
// at reading, a save that failed (whoever asked for it).
//
// Ownership: a QObject; observes the defaults from construction until it is
// destroyed, and the defaults must outlive it.
// Thread: made on the main thread; a change or a failed save on any thread
// is written or told there.
#include <QObject>

#include <atomic>

#include "foundation/UserDefaults.h"

namespace kl {

class PreferencesWriter : public QObject {
    Q_OBJECT
public:
    explicit PreferencesWriter(UserDefaults& defaults, QObject* parent = nullptr);
    ~PreferencesWriter() override;

private:
    void changed();
    void tell(const UserDefaults::Trouble& trouble);

    UserDefaults& defaults_;
    std::atomic<bool> scheduled_{false};
    bool toldSetAside_ = false;
    bool toldNotSaved_ = false;
};

}  // namespace kl
