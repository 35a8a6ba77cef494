#pragma once
// HeldPictureReads: while one lives, every picture read off the main thread
// waits at its start until the test lets it go, so a test can look at a
// window while its picture is still being read. Its end lets every read go,
// waits for them and takes the hook away.
#include <atomic>
#include <future>

#include "app/ui/PictureWorker.h"

namespace kl::test {

class HeldPictureReads {
public:
    HeldPictureReads() {
        PictureWorker::setReadHook([this] {
            ++entered_;
            released_.wait();
        });
    }
    HeldPictureReads(const HeldPictureReads&) = delete;
    HeldPictureReads& operator=(const HeldPictureReads&) = delete;
    ~HeldPictureReads() {
        go();
        PictureWorker::waitForReads();
        PictureWorker::setReadHook({});
    }
    // How many reads have reached the hold.
    int entered() const { return entered_.load(); }
    void go() {
        if (!let_) release_.set_value();
        let_ = true;
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<int> entered_{0};
    bool let_ = false;
};

}  // namespace kl::test
