#pragma once
// A fresh home for one Qt test of the application: HOME and the XDG data
// and cache folders in a temporary folder, the shipped resources, and
// defaults of its own; plus the doubles of the document controller's
// questions, a wait on the event loop and an action on the next modal
// dialog.
#include <gtest/gtest.h>

#include "../../support/ModalWaits.h"
#include "../../support/ScopedVariable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/UpdateChecker.h"
#include "app/AppController.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"

namespace kl::test {

// A context menu a test made and holds. Its field is its parent: an action
// that changes the record lets the window rebuild its pane, which deletes
// the field and the menu with it, so the test deletes only a menu still
// there.
class HeldMenu {
public:
    HeldMenu() = default;
    explicit HeldMenu(QMenu* menu) : menu_(menu) {}
    HeldMenu(const HeldMenu&) = delete;
    HeldMenu& operator=(const HeldMenu&) = delete;
    ~HeldMenu() { reset(); }
    void reset(QMenu* menu = nullptr) {
        delete menu_.data();
        menu_ = menu;
    }
    QMenu* get() const { return menu_.data(); }
    QMenu* operator->() const { return menu_.data(); }
    QMenu& operator*() const { return *menu_; }
    explicit operator bool() const { return !menu_.isNull(); }

private:
    QPointer<QMenu> menu_;
};

// The item of that title in the window's menu of that title ("&File"),
// or nullptr.
inline QAction* menuItem(QMainWindow& window, const QString& menu, const QString& item) {
    for (QAction* entry : window.menuBar()->actions())
        if (entry->menu() && entry->text() == menu)
            for (QAction* action : entry->menu()->actions())
                if (action->text() == item) return action;
    return nullptr;
}

// The limit of every wait for a condition. It only guards against a hang:
// under a machine's full load a web engine's first page, with the
// sanitizers, took longer than 20 s, so a shorter limit failed tests that
// would have passed.
constexpr int kGiveUpMilliseconds = 120000;

// Turns the event loop until the condition holds or the limit passes; the
// caller asserts on the condition, never on the time.
inline bool spinUntil(const std::function<bool()>& condition, int limitMilliseconds = kGiveUpMilliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

inline bool processUntil(const std::function<bool()>& done) { return spinUntil(done, kGiveUpMilliseconds); }

// Runs `action` on the event loop's turn on which `find` first gives a
// widget of type T, polling every `interval` ms; a test that ends first
// cancels it as it does a modal wait. `cleanUp` runs when none came up.
template <class T>
void whenFound(std::function<T*()> find, std::function<void(T&)> action, int interval, const char* what,
               std::function<void()> cleanUp = {}) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(interval);
    armedModalWaits().emplace_back(timer);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, clock, what, find = std::move(find), action = std::move(action),
                      cleanUp = std::move(cleanUp)] {
                         if (T* found = find()) {
                             timer->stop();
                             timer->deleteLater();
                             action(*found);
                         } else if (clock->elapsed() > kGiveUpMilliseconds) {
                             timer->stop();
                             timer->deleteLater();
                             ADD_FAILURE() << "no " << what << T::staticMetaObject.className() << " came up";
                             if (cleanUp) cleanUp();
                         }
                     });
    timer->start();
}

// Runs `action` on the active modal widget of type T as soon as one is up.
template <class T>
void whenModal(std::function<void(T&)> action) {
    whenFound<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, std::move(action), 5,
                 "modal ", [] {
                     if (QWidget* other = QApplication::activeModalWidget()) other->close();
                 });
}

class AppHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        const std::filesystem::path root = home_.path().toStdString();
        home.emplace("HOME", root.string());
        data.emplace("XDG_DATA_HOME", (root / "data").string());
        cache.emplace("XDG_CACHE_HOME", (root / "cache").string());
        savedResources_ = ResourceFolder::folder();
        ResourceFolder::setFolder(shipped());
        AppController::setResourcesFolder(shipped());
        defaults = std::make_unique<UserDefaults>("Kinlore II", root / "config");
        // The start-up reads of the version list never leave this machine
        // (the discard port refuses at once).
        UpdateChecker::setSite("http://127.0.0.1:9");
    }
    void TearDown() override {
        UpdateChecker::setSite({});
        defaults.reset();
        ResourceFolder::setFolder(savedResources_);
        cache.reset();
        data.reset();
        home.reset();
    }
    static std::filesystem::path shipped() { return std::filesystem::path(KL_SOURCE_DIR) / "resources"; }
    std::filesystem::path root() const { return home_.path().toStdString(); }

    std::unique_ptr<UserDefaults> defaults;
    std::optional<ScopedVariable> home, data, cache;

private:
    QTemporaryDir home_;
    std::filesystem::path savedResources_;
};

}  // namespace kl::test
