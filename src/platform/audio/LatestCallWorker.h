#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quillorbit {

// One worker thread that runs posted calls one after another. A call posted while another is
// still waiting replaces it, so after a burst only the newest runs: the last call wins, and a
// device is never opened for a state that was already left. The thread owns whatever state the
// calls touch. Destroying the worker lets the running call finish and drops a waiting one.
class LatestCallWorker {
  public:
    LatestCallWorker();
    ~LatestCallWorker();
    LatestCallWorker(const LatestCallWorker&) = delete;
    LatestCallWorker& operator=(const LatestCallWorker&) = delete;

    // Returns at once; any thread.
    void post(std::function<void()> call);
    // Blocks until nothing waits and nothing runs (for tests and shutdown); not from a call.
    void waitUntilIdle();

  private:
    void run(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::optional<std::function<void()>> pending_;  // guarded by mutex_
    bool busy_ = false;                             // guarded by mutex_
    std::jthread thread_;
};

}  // namespace quillorbit
