#pragma once
// What the user does, one step after another, each as soon as the one
// before it is done and what it waits for holds. A step that brings up a
// question or a dialog is not waited for: the user's next steps go on while
// it is up, as the user's hands do, also while it runs a loop of its own.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "app/ui/UiTestSupport.h"

namespace kl::test {

class Scene {
public:
    using Step = std::function<void()>;
    // A step that waits until `ready` holds.
    Scene& then(Step step, std::function<bool()> ready = nullptr) {
        steps_.push_back({std::move(ready), std::move(step)});
        return *this;
    }
    // False when a step never became ready: the scene then stops there,
    // says so, and `giveUp` takes down what is still up (a question whose
    // loop the scene runs in would keep the test waiting for ever).
    bool play(std::function<void()> giveUp = {}) {
        giveUp_ = std::move(giveUp);
        clock_.start();
        tickSoon();
        return processUntil([this] { return at_ == steps_.size() && acting_ == 0; }) && !stuck_;
    }

private:
    // A timer of its own for each look: a timer whose step is under way
    // would not fire again in the question's event loop.
    void tickSoon() {
        QTimer::singleShot(1, &context_, [this] { next(); });
    }
    void next() {
        if (at_ == steps_.size()) return;
        tickSoon();
        auto& [ready, step] = steps_[at_];
        if (ready && !ready()) {
            // Before the wait it runs under gives up, which it may be nested in.
            if (clock_.elapsed() < kGiveUpMilliseconds / 2) return;
            ADD_FAILURE() << "step " << at_ + 1 << " of the scene never became ready";
            stuck_ = true;
            at_ = steps_.size();
            if (giveUp_) giveUp_();
            return;
        }
        ++at_;
        ++acting_;
        step();
        --acting_;
    }
    std::vector<std::pair<std::function<bool()>, Step>> steps_;
    std::size_t at_ = 0;
    int acting_ = 0;
    bool stuck_ = false;
    std::function<void()> giveUp_;
    QElapsedTimer clock_;
    QObject context_;
};

}  // namespace kl::test
