#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

struct ScreenStreamConfig {
    // X display to connect to; empty: $DISPLAY.
    QByteArray displayName;
    // Area of the root window to grab, in pixels; clipped to the root window.
    QRect sourceArea;
    // Size of the delivered frames; the grabbed area is scaled to it when the two differ.
    QSize frameSize;
    // Ticks per second; at least 1.
    int framesPerSecond = 30;
};

// One delivered frame. `image` is Format_RGB32 (BGRA bytes) of the configured frame size and
// holds no cursor (the X root image has none). Unscaled frames share the pixels the X server
// wrote, read-only and unconverted: the fourth byte of a pixel is the server's pad byte, not
// necessarily 0xFF. QImage::pixel(), == and BGRA consumers that ignore that byte (the movie
// writer) are unaffected; convert (QImage::convertTo(Format_ARGB32)) before painting the
// image. Holding an image keeps its segment from being grabbed into until it is released.
struct ScreenFrame {
    QImage image;
    // The tick this frame belongs to, on the media clock (steady_clock, nanoseconds).
    qint64 timeNs = 0;
    // One tick, in nanoseconds.
    qint64 durationNs = 0;
    // True when the screen had not changed and the previous image is delivered again.
    bool repeated = false;
};

struct ScreenStreamStats {
    qint64 delivered = 0;
    qint64 grabbed = 0;
    qint64 repeated = 0;
    // Ticks not grabbed because the stream had fallen more than 100 ms behind them (a grab or
    // the handler was busy, or the thread did not run); each is delivered as a repeated frame
    // of the picture before it, and counted among `repeated` too.
    qint64 missedTicks = 0;
    // Ticks grabbed a whole tick or more after their time, catching up on a delay.
    qint64 lateTicks = 0;
};

// A display stream: a capture thread wakes at every tick of the frame rate and delivers one
// complete frame; ticks that passed while it was busy or descheduled are grabbed late, in
// order and at least half a tick apart, as long as it is less than 100 ms behind (TickPacer);
// those it falls further behind repeat the picture before them, so every tick has its frame.
// It grabs the area through MIT-SHM when the Damage extension reported a change since the last
// grab, and delivers the previous image again otherwise.
class ScreenStream {
  public:
    // Called on the capture thread, one frame at a time, ticks strictly increasing. It must not
    // call stop() of its own stream.
    using FrameHandler = std::function<void(const ScreenFrame&)>;

    // Connects to the X server, sets up the shared-memory segment and Damage, grabs a first
    // image to prove the area can be read, and starts the capture thread. Blocks for those
    // round trips. Throws CaptureBackendError when any of it fails.
    [[nodiscard]] static std::unique_ptr<ScreenStream> start(const ScreenStreamConfig& config,
                                                             FrameHandler handler);
    ~ScreenStream();
    ScreenStream(const ScreenStream&) = delete;
    ScreenStream& operator=(const ScreenStream&) = delete;

    // Stops the capture thread and waits for it; no handler call runs after it returns.
    // Idempotent. Call from any thread but the capture thread.
    void stop();

    // Counters so far; any thread.
    ScreenStreamStats stats() const;
    // The reason the capture thread ended early (lost X connection, failed grab), if it did.
    std::optional<QString> failure() const;

  private:
    class Impl;
    explicit ScreenStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
