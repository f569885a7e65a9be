#pragma once

// Watches the main thread's event loop from a thread of its own: a step that keeps the loop
// from turning for longer than the limit (a view building tens of thousands of widgets) ends
// the test run with a message naming the step, instead of hanging the suite for minutes.

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace quillorbit::testing {

class EventLoopWatch {
  public:
    using Clock = std::chrono::steady_clock;

    explicit EventLoopWatch(std::chrono::seconds limit) : limit_(limit) {
        turned_.store(Clock::now().time_since_epoch().count());
        tick_.setInterval(20);
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { turned_.store(Clock::now().time_since_epoch().count()); });
        tick_.start();
        watcher_ = std::thread([this] { watch(); });
    }
    ~EventLoopWatch() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    EventLoopWatch(const EventLoopWatch&) = delete;
    EventLoopWatch& operator=(const EventLoopWatch&) = delete;

    // Names the step the main thread takes now (for the message) and counts its time from now.
    void step(const char* name) {
        {
            const std::lock_guard lock(mutex_);
            step_ = name;
        }
        turned_.store(Clock::now().time_since_epoch().count());
    }

  private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (
            !wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
            const Clock::duration blocked =
                Clock::now().time_since_epoch() - Clock::duration(turned_.load());
            if (blocked > limit_) {
                std::fprintf(
                    stderr,
                    "%s blocked the event loop for more than %lld s; ending the test run.\n",
                    step_.c_str(), static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds limit_;
    QTimer tick_;
    std::atomic<Clock::rep> turned_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::string step_ = "The test";
    std::thread watcher_;
};

}  // namespace quillorbit::testing
