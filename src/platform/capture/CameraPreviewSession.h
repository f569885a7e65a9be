#pragma once

#include "platform/audio/LatestCallWorker.h"
#include "platform/capture/CameraPreviewBackend.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillorbit {

// The live camera picture shown before recording: its own camera stream, separate from the
// webcam recorder, touched only on one worker thread. The owner's thread (the main thread) only
// posts the wanted state and never waits for it; when calls pile up, the last one wins.
class CameraPreviewSession : public QObject {
    Q_OBJECT

  public:
    explicit CameraPreviewSession(std::unique_ptr<CameraPreviewBackend> backend,
                                  QObject* parent = nullptr);
    // Stops a running camera and waits for its worker.
    ~CameraPreviewSession() override;

    // Runs or stops the preview of `deviceID`. Returns at once. Running on the camera already
    // chosen reuses it; another camera replaces it while the picture keeps running. A failure is
    // printed ("Camera preview failed: ...") and leaves the preview stopped.
    void setRunning(bool running, const std::optional<QString>& deviceID);
    // Blocks until every posted call has been carried out (tests).
    void waitUntilIdle() { worker_.waitUntilIdle(); }

  signals:
    // A new picture, on the owner's thread.
    void frameReady(const QImage& frame);

  private:
    struct WorkerState;
    std::shared_ptr<WorkerState> state_;  // touched only on the worker thread
    LatestCallWorker worker_;             // last: stops before the state goes
};

}  // namespace quillorbit
