#pragma once

#include "platform/capture/CameraPreviewBackend.h"
#include "platform/capture/CameraStream.h"

#include <functional>
#include <memory>

namespace quillorbit {

// The preview camera on V4L2 through CameraStream, at a medium size (640 by 360). A V4L2 node
// streams to one reader at a time, so a preview must be stopped before a recorder opens it.
class V4l2CameraPreviewBackend : public CameraPreviewBackend {
  public:
    // A device choice to the camera's node path, or an empty text when there is no camera.
    using NodeResolver = std::function<QString(const std::optional<QString>& deviceID)>;

    explicit V4l2CameraPreviewBackend(NodeResolver resolveNode);
    ~V4l2CameraPreviewBackend() override;

    void configure(const std::optional<QString>& deviceID) override;
    void startRunning(FrameHandler handler) override;
    void stopRunning() override;
    bool isRunning() const override { return stream_ != nullptr; }

  private:
    NodeResolver resolveNode_;
    QString nodePath_;
    FrameHandler handler_;
    std::unique_ptr<CameraStream> stream_;
};

}  // namespace quillorbit
