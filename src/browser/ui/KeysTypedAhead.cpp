#include "browser/ui/KeysTypedAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace kl {

namespace {

unsigned long long& lastInput() {
    static unsigned long long time = 0;
    return time;
}

bool isKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease ||
           event.type() == QEvent::ShortcutOverride;
}

class InputTimes : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The user's own, from the window system; not keys typed again later.
        if (event->spontaneous() && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
            const auto time = static_cast<QInputEvent*>(event)->timestamp();
            if (time != 0) lastInput() = time;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void KeysTypedAhead::watchInput() {
    // Goes with the application it watches.
    static QPointer<InputTimes> times;
    if (times || !qApp) return;
    times = new InputTimes;
    times->setParent(qApp);
    qApp->installEventFilter(times);
}

KeysTypedAhead::KeysTypedAhead() : last_(lastInput()) {
    if (qApp) qApp->installEventFilter(this);
}

KeysTypedAhead::~KeysTypedAhead() {
    if (qApp) qApp->removeEventFilter(this);
}

std::vector<std::unique_ptr<QKeyEvent>> KeysTypedAhead::take() {
    keeping_ = false;
    return std::move(kept_);
}

bool KeysTypedAhead::eventFilter(QObject* watched, QEvent* event) {
    if (!keeping_ || !isKey(*event)) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const unsigned long long time = key->timestamp();
    if (time == 0 || last_ == 0 || static_cast<long long>(time - last_) >= kMoment) {
        // The user has seen what came up: this key, and every one after
        // it, is theirs to answer with.
        keeping_ = false;
        return QObject::eventFilter(watched, event);
    }
    last_ = time;
    // Taken here, so that no shortcut acts on it either; the press follows
    // to be kept.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    kept_.emplace_back(static_cast<QKeyEvent*>(key->clone()));
    return true;
}

}  // namespace kl
