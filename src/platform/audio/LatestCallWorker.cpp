/*
 * Runs calls on a thread of its own through a one-place slot: post() fills the slot, run() empties
 * it, and both meet under one mutex.
 */
#include "platform/audio/LatestCallWorker.h"

namespace quillorbit {

LatestCallWorker::LatestCallWorker()
    : thread_([this](const std::stop_token& stop) { run(stop); }) {}

LatestCallWorker::~LatestCallWorker() {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void LatestCallWorker::post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(call);
    }
    wake_.notify_one();
}

void LatestCallWorker::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

void LatestCallWorker::run(const std::stop_token& stop) {
    while (true) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) {
                pending_.reset();
                busy_ = false;
                idle_.notify_all();
                return;
            }
            call = std::move(*pending_);
            pending_.reset();
            // Set under the same lock that empties the slot, so waitUntilIdle() cannot see a gap
            // between waiting and running.
            busy_ = true;
        }
        // Runs unlocked so that post() does not wait for it; an exception that escapes it ends the
        // program.
        call();
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            if (!pending_) {
                idle_.notify_all();
            }
        }
    }
}

}  // namespace quillorbit
