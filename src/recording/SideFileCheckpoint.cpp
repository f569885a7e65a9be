/*
 * Runs one worker thread that waits for the interval, saves and repeats until the destructor asks
 * it to stop. The worker is started last, in the constructor's body, so the path, the callback and
 * the lock exist before it can use them.
 */
#include "recording/SideFileCheckpoint.h"

#include "model/RecordingRecovery.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"

#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillorbit {

SideFileCheckpoint::SideFileCheckpoint(QString path, double intervalSeconds, QString what,
                                       std::function<void(const QString& path)> save)
    : path_(std::move(path)),
      what_(std::move(what)),
      save_(std::move(save)),
      lock_(RecordingRecovery::lockPath(QFileInfo(path_).path())) {
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(intervalSeconds));
    worker_ = std::jthread([this, interval](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock lock(m);
        // The predicate is always false, so a spurious wake does not save early. The first save
        // comes after one full interval, and a stop request ends the loop without a last save.
        while (!wake.wait_for(lock, stop, interval, [] { return false; }) &&
               !stop.stop_requested()) {
            saveOnce();
        }
    });
}

SideFileCheckpoint::~SideFileCheckpoint() {
    worker_.request_stop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SideFileCheckpoint::saveOnce() {
    try {
        save_(path_);
    } catch (const Error& e) {
        // A failed save does not end the worker; the next interval tries again.
        if (!reported_) {
            reported_ = true;
            printLine(QStringLiteral("%1 could not be saved to %2: %3")
                          .arg(what_, path_, e.userMessage()));
        }
    }
}

}  // namespace quillorbit
