#include "app/ui/PreferencesWriter.h"

#include <QMetaObject>

#include "foundation/UserDefaults.h"

namespace kl {

PreferencesWriter::PreferencesWriter(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    defaults_.setChangeObserver([this] { changed(); });
}

PreferencesWriter::~PreferencesWriter() { defaults_.setChangeObserver({}); }

void PreferencesWriter::changed() {
    if (scheduled_.exchange(true)) return;
    // Queued to this object: withdrawn by Qt if the writer goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            defaults_.synchronize();
        },
        Qt::QueuedConnection);
}

}  // namespace kl
