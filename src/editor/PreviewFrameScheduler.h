#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace quillorbit {

// Turns the preview's frame requests (every playhead move, every redraw) into renders: at most
// one per interval, and the last request of an interval is rendered when the interval ends, so
// once the playhead stops the picture always shows it. With a quick render, the first request
// of an interval is answered at once, with a stand-in picture where the exact one needs a seek;
// the exact frame then follows when the interval ends.
//
// Main thread only; a render runs on the calling thread.
class PreviewFrameScheduler : public QObject {
    Q_OBJECT
  public:
    // Makes the frame at a time (EditorVM::getFrame); none when it cannot.
    using Render = std::function<std::optional<QImage>(double seconds)>;
    // Makes the frame at once (EditorVM::getQuickFrame); clears `exact` for a stand-in.
    using QuickRender = std::function<std::optional<QImage>(double seconds, bool& exact)>;

    PreviewFrameScheduler(Render render, int intervalMilliseconds, QObject* parent = nullptr,
                          QuickRender quick = {});

    // Renders the frame at `seconds` now when no render ran within the interval; otherwise
    // keeps it as the one to render when the interval ends (replacing an older one).
    void request(double seconds);

    // The time and picture of the last render; none before the first.
    std::optional<double> shownTime() const { return shownTime_; }
    const QImage& shownFrame() const { return shownFrame_; }
    int renderCount() const { return renders_; }

  signals:
    // A new picture; a frame that could not be made is not announced.
    void frameReady(double seconds, const QImage& frame);

  private:
    void renderNow(double seconds, bool quick);
    void intervalEnded();

    Render render_;
    QuickRender quick_;
    QTimer throttle_;
    std::optional<double> pending_;
    std::optional<double> shownTime_;
    QImage shownFrame_;
    int renders_ = 0;
};

}  // namespace quillorbit
