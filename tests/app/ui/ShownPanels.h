#pragma once
// An action on the next panel of a type that comes up beside the windows
// without being modal (the progress panel of a read, a save or an
// export): it is found among the top-level windows once it is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>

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
// seen.
template <class T>
void whenShown(std::function<void(T&)> action) {
    whenFound<T>([] { return shownTopLevel<T>(); }, std::move(action), 1, "");
}

}  // namespace kl::test
