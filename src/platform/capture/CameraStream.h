#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

struct CameraStreamConfig {
    QString nodePath;  // "/dev/video0"
    // Size asked of the camera (it may choose another) and of the delivered frames.
    QSize requestedSize{1280, 720};
    QSize frameSize{1280, 720};
    int framesPerSecond = 30;
};

struct CameraFrame {
    QImage image;  // Format_RGB32 of the configured frame size
    // Capture time on the media clock (steady_clock, nanoseconds).
    qint64 timeNs = 0;
    qint64 durationNs = 0;
};

// V4L2 capture of one camera node with memory-mapped buffers (MJPEG preferred, else YUYV),
// decoded and scaled to BGRA on the stream's own thread.
class CameraStream {
  public:
    // Called on the camera thread, one frame at a time. Must not call stop() of its stream.
    using FrameHandler = std::function<void(const CameraFrame&)>;

    // Opens the node, negotiates the format, maps the buffers and starts streaming. Throws
    // CaptureBackendError with the system's message when any step fails.
    [[nodiscard]] static std::unique_ptr<CameraStream> start(const CameraStreamConfig& config,
                                                             FrameHandler handler);
    ~CameraStream();
    CameraStream(const CameraStream&) = delete;
    CameraStream& operator=(const CameraStream&) = delete;

    // Stops streaming and joins the thread; no handler call runs after it returns. Idempotent.
    void stop();
    // Why the stream ended on its own (device unplugged), if it did.
    std::optional<QString> failure() const;

  private:
    class Impl;
    explicit CameraStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
