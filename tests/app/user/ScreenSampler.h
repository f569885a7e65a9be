#pragma once

#include <QColor>
#include <QPoint>

#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace quillorbit::testing {

// Reads one pixel of the X server's screen, over and over, on a thread and a connection of its
// own, so what the screen shows is read as often as the server answers, however busy the
// program under test keeps its own thread. Each colour read is turned into a value by `read`
// (as UserSession::countingFrame does) and kept in order.
class ScreenSampler {
  public:
    ScreenSampler(QPoint global, std::function<int(QColor)> read);
    ~ScreenSampler();
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    // Stops reading; the values read, oldest first. The values read so far, when not stopped.
    std::vector<int> stop();
    std::vector<int> values() const;

  private:
    void run(const std::stop_token& stop);

    QPoint global_;
    std::function<int(QColor)> read_;
    mutable std::mutex mutex_;
    std::vector<int> values_;  // guarded by mutex_
    std::jthread thread_;      // declared last: stopped and joined first
};

}  // namespace quillorbit::testing
