#pragma once

// Holds every thread of the application's background pool, so that work started meanwhile waits
// in the pool's queue until the hold ends: a test can so act (close an editor, say) while that
// work is certainly not done, without sleeping.

#include "platform/base/BackgroundPool.h"

#include <QSemaphore>

#include <memory>

namespace quillorbit::testing {

class HeldBackgroundPool {
  public:
    HeldBackgroundPool() : threads_(backgroundPool().maxThreadCount()) {
        for (int i = 0; i < threads_; ++i) {
            backgroundPool().start([state = state_] {
                state->running.release();
                state->released.acquire();
            });
        }
    }
    ~HeldBackgroundPool() { release(); }
    HeldBackgroundPool(const HeldBackgroundPool&) = delete;
    HeldBackgroundPool& operator=(const HeldBackgroundPool&) = delete;

    // Every thread of the pool is held; false when they were not all free within 30 s.
    bool holds() {
        if (!holding_ && state_->running.tryAcquire(threads_, 30'000)) {
            holding_ = true;
        }
        return holding_;
    }

    // Lets the threads go on; work queued meanwhile starts.
    void release() {
        if (!released_) {
            released_ = true;
            state_->released.release(threads_);
        }
    }

  private:
    struct State {
        QSemaphore running;
        QSemaphore released;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    int threads_;
    bool holding_ = false;
    bool released_ = false;
};

}  // namespace quillorbit::testing
