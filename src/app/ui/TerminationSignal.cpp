#include "app/ui/TerminationSignal.h"

#include <QSocketNotifier>

#include "app/ui/MainLoopRequest.h"

namespace kl {

TerminationSignal::TerminationSignal(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)), request_(new MainLoopRequest([this] { endRequested(); }, this)) {
    if (requests_.descriptor() < 0) return;
    notifier_ = new QSocketNotifier(requests_.descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (requests_.take()) endRequested();
    });
}

void TerminationSignal::endRequested() {
    // Quitting inside a dialog's loop or a save's wait would close what the
    // code below it still uses: the request comes back from the main loop.
    if (quitting_ || !request_->mayActNow()) return;
    const MainLoopRequest::Acting acting;
    quitting_ = true;
    quit_();
    quitting_ = false;
}

// The notifier goes before the descriptor it watches.
TerminationSignal::~TerminationSignal() { delete notifier_; }

}  // namespace kl
