#pragma once

#include "model/InUseLock.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace quillorbit {

// Saves a recorder's track to its side file every few seconds while recording, so a recording
// cut off by a crash or a kill keeps what was recorded up to the last checkpoint. While it runs
// it holds the recording lock of the file's folder (RecordingRecovery::lockPath), so the
// folder of a running recording is never taken for an interrupted one. One worker thread calls
// `save`, which writes the file whole (atomically) and throws Error on failure; the first
// failure of a run is printed as "<what> could not be saved to <path>: <reason>".
class SideFileCheckpoint {
  public:
    SideFileCheckpoint(QString path, double intervalSeconds, QString what,
                       std::function<void(const QString& path)> save);
    // Stops the worker; a save in progress finishes first.
    ~SideFileCheckpoint();
    SideFileCheckpoint(const SideFileCheckpoint&) = delete;
    SideFileCheckpoint& operator=(const SideFileCheckpoint&) = delete;

  private:
    void saveOnce();

    const QString path_;
    const QString what_;
    const std::function<void(const QString&)> save_;
    InUseLock lock_;
    bool reported_ = false;  // worker thread only
    std::jthread worker_;
};

}  // namespace quillorbit
