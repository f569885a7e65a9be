#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace quillorbit {

// The camera behind a live preview. Called only on the preview session's worker thread.
class CameraPreviewBackend {
  public:
    // Receives each picture on the camera's own thread.
    using FrameHandler = std::function<void(const QImage& frame)>;

    virtual ~CameraPreviewBackend() = default;
    // Chooses the camera ("default", absent or a device id); a running picture moves to the new
    // camera without the preview stopping. Throws Error when there is no such camera.
    virtual void configure(const std::optional<QString>& deviceID) = 0;
    // Starts delivering pictures of the configured camera; throws Error.
    virtual void startRunning(FrameHandler handler) = 0;
    // Stops delivering; no handler call runs after it returns. The choice of camera stays.
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace quillorbit
