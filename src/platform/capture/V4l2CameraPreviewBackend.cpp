/*
 * Keeps a camera stream for as long as the preview runs, and the stream pointer itself is the
 * running state. configure() picks the node that startRunning() opens, so it comes first; during a
 * running preview it stops the stream and starts another on the new node with the stored handler.
 */
#include "platform/capture/V4l2CameraPreviewBackend.h"

#include "platform/capture/CaptureBackendError.h"

namespace quillorbit {

namespace {
constexpr QSize kPreviewSize{640, 360};
}

V4l2CameraPreviewBackend::V4l2CameraPreviewBackend(NodeResolver resolveNode)
    : resolveNode_(std::move(resolveNode)) {}

V4l2CameraPreviewBackend::~V4l2CameraPreviewBackend() {
    stopRunning();
}

void V4l2CameraPreviewBackend::configure(const std::optional<QString>& deviceID) {
    const QString node = resolveNode_(deviceID);
    if (node.isEmpty()) {
        // Thrown before any member changes, so a running preview stays on its old node.
        throw CaptureBackendError(QStringLiteral("deviceUnavailable"));
    }
    // Choosing the current node again leaves its stream uninterrupted.
    if (node == nodePath_) {
        return;
    }
    const bool wasRunning = isRunning();
    stopRunning();
    nodePath_ = node;
    if (wasRunning) {
        startRunning(handler_);
    }
}

void V4l2CameraPreviewBackend::startRunning(FrameHandler handler) {
    handler_ = std::move(handler);
    CameraStreamConfig config;
    config.nodePath = nodePath_;
    config.requestedSize = kPreviewSize;
    config.frameSize = kPreviewSize;
    stream_ = CameraStream::start(
        config, [handler = handler_](const CameraFrame& frame) { handler(frame.image); });
}

void V4l2CameraPreviewBackend::stopRunning() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
}

}  // namespace quillorbit
