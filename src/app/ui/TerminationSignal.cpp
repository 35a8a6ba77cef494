#include "app/ui/TerminationSignal.h"

#include <QSocketNotifier>

namespace kl {

TerminationSignal::TerminationSignal(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    if (requests_.descriptor() < 0) return;
    notifier_ = new QSocketNotifier(requests_.descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (!requests_.take() || quitting_) return;
        quitting_ = true;
        quit_();
        quitting_ = false;
    });
}

// The notifier goes before the descriptor it watches.
TerminationSignal::~TerminationSignal() { delete notifier_; }

}  // namespace kl
