#pragma once
// An action on the next panel of a type that comes up beside the windows
// without being modal (the progress panel of a read, a save or an
// export): it is found among the top-level windows once it is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "UiTestSupport.h"

namespace kl::test {

// The shown top-level window of type T, or nullptr.
template <class T>
T* shownTopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
    return nullptr;
}

// Runs `action` on the event loop's turn on which a shown T is first
// seen; a test that ends first cancels it as it does a modal wait.
template <class T>
void whenShown(std::function<void(T&)> action) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(1);
    armedModalWaits().emplace_back(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action = std::move(action)] {
        if (T* shown = shownTopLevel<T>()) {
            timer->stop();
            timer->deleteLater();
            action(*shown);
        } else if (clock->elapsed() > kGiveUpMilliseconds) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
        }
    });
    timer->start();
}

}  // namespace kl::test
