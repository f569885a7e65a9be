#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace quillorbit::testing {

// Keeps every thread of Qt's global pool busy while it lives, so that anything handed to that
// pool waits. The raster engine hands it the parts of each large fill and the painting thread
// waits for them: painting that does so stalls until `giveUpMs` have passed, when the hold lets
// go by itself and `stalled()` tells.
class GlobalPoolHold {
  public:
    explicit GlobalPoolHold(int giveUpMs = 5000) {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->waitForDone();
        threads_ = std::max(pool->maxThreadCount(), 1);
        for (int i = 0; i < threads_; ++i) {
            pool->start([this] {
                started_.release();
                released_.acquire();
            });
        }
        started_.acquire(threads_);
        watchdog_ = std::thread([this, giveUpMs] {
            if (!done_.tryAcquire(1, giveUpMs)) {
                stalled_ = true;
            }
            released_.release(threads_);
        });
    }
    ~GlobalPoolHold() {
        done_.release();
        watchdog_.join();
        QThreadPool::globalInstance()->waitForDone();
    }
    GlobalPoolHold(const GlobalPoolHold&) = delete;
    GlobalPoolHold& operator=(const GlobalPoolHold&) = delete;

    // Whether the hold had to let go because something waited on the pool.
    bool stalled() const { return stalled_; }

  private:
    int threads_ = 0;
    QSemaphore started_;
    QSemaphore released_;
    QSemaphore done_;
    std::atomic<bool> stalled_ = false;
    std::thread watchdog_;
};

}  // namespace quillorbit::testing
