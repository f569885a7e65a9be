#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <limits>
#include <optional>

namespace quillorbit {

// Decides when a video preview renders a frame. Every change of the preview's time or of the
// editor's render revision is a request:
// - a request for the time already shown (within 1 ms) at the same revision is skipped;
// - at the same revision, at most one render runs per interval (1/24 s); a request inside the
//   interval is kept and rendered when the interval ends (the trailing render), so once the
//   time stops moving the picture shows it;
// - a new revision renders at once, so an edit redraws without delay.
// A render may answer with a stand-in picture (the decoded frame nearest to the time); the
// exact frame then follows as a trailing render unless a newer request has come in by then, so
// a scrub shows quick pictures and the exact one once it stops.
//
// Qt Core only; main thread. The clock is injected so the rule can be driven in tests.
class PreviewFrameGate : public QObject {
    Q_OBJECT

  public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    // What a render showed.
    enum class Outcome {
        none,     // no picture could be made; the last one stays
        standIn,  // a nearby picture; the exact one is still owed
        exact,
    };
    // Renders and shows the frame at `seconds`; `exact` asks for the exact frame (owed after a
    // stand-in), otherwise a stand-in is acceptable.
    using Render = std::function<Outcome(double seconds, bool exact)>;
    // What the gate did with one request.
    enum class Decision { rendered, skipped, deferred };

    static constexpr double kMinimumInterval = 1.0 / 24;
    static constexpr double kSameTime = 0.001;

    explicit PreviewFrameGate(Render render, Clock clock = {}, QObject* parent = nullptr);

    Decision request(double seconds, qint64 revision);

    // Whether a picture is on screen (the first good render sets it).
    bool hasImage() const { return hasImage_; }
    // The time of a request still waiting for its trailing render.
    std::optional<double> pendingTime() const { return pending_; }
    // The newest time asked for and not skipped: the waiting one, else the last rendered.
    double newestTime() const { return pending_.value_or(lastRequestedTime_); }
    int renderCount() const { return renders_; }
    // Runs an owed trailing render now (tests; the timer does the same).
    void flush();

  private:
    void render(double seconds, bool exact);
    void scheduleTrailing(double seconds, bool exact);
    qint64 now() const;

    Render render_;
    Clock clock_;
    QTimer trailing_;
    double lastRequestedTime_ = -std::numeric_limits<double>::infinity();
    qint64 lastRevision_ = -1;
    std::optional<qint64> lastRenderWallTime_;
    std::optional<double> pending_;
    bool pendingExact_ = false;  // the pending render is the exact frame owed for a stand-in
    bool hasImage_ = false;
    int renders_ = 0;
};

}  // namespace quillorbit
