#include "app/ui/TerminationSignal.h"

#include <QPointer>
#include <QSocketNotifier>

namespace kl {

TerminationSignal::TerminationSignal(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    if (requests_.descriptor() < 0) return;
    notifier_ = new QSocketNotifier(requests_.descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (requests_.take()) endRequested();
    });
}

void TerminationSignal::endRequested() {
    if (quitting_) return;
    // Quitting inside a save's or a consolidation's wait would close the
    // database it works on; the request comes back once the wait is over,
    // from the event loop that called the operation.
    if (EndRequests::holdWhileOperationsWait([self = QPointer<TerminationSignal>(this)] {
            if (self) QMetaObject::invokeMethod(self, &TerminationSignal::endRequested, Qt::QueuedConnection);
        }))
        return;
    quitting_ = true;
    quit_();
    quitting_ = false;
}

// The notifier goes before the descriptor it watches.
TerminationSignal::~TerminationSignal() { delete notifier_; }

}  // namespace kl
