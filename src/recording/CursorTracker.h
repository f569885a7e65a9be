#pragma once

#include "model/CursorFrame.h"
#include "model/Geometry.h"
#include "platform/capture/InputEventSource.h"
#include "platform/capture/PointerLocator.h"
#include "recording/RecordedFile.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quillorbit {

class InAppInputFilter;
class SideFileCheckpoint;
struct CursorRecording;

// Records the pointer while a recording runs: positions, button presses and releases, and
// wheel steps, as a CursorRecording written to "cursor_data.json" at stop, and every few seconds
// before (SideFileCheckpoint) so a recording cut off keeps its track. Three sources feed one
// track: the display's input events (own thread), a 60 Hz position sampler (the tracker's own
// thread) and this application's own mouse events (main thread). The display's events include
// this application's windows, so its own events count only while the display's do not arrive
// (no source, or one that ended early). A click seen twice within a short window is kept once.
//
// Times are seconds of the media clock since start(), paused time left out. Positions are
// pixels of the captured area, origin at its top-left corner, y growing downward, clamped
// into the area. On X11 the capture stream's units are root-window pixels, so the captured
// rectangle is used as given, also when it is a crop of the display.
//
// start, pause, resume and stop are called by one owner, one call at a time. pause() and
// resume() return at once: the position sample of a resume is read on the tracker's own
// thread, as the display may be slow to answer. start() and stop() block for the display's
// round trips and the file write, so the recording controller calls them on a worker thread;
// this application's own mouse events are then watched from the main thread through
// watchInAppEvents() and unwatchInAppEvents(). Called on the main thread, start() watches them
// itself.
class CursorTracker {
  public:
    struct Services {
        // The display's input events; may throw, then only the other sources run.
        std::function<std::unique_ptr<InputEventSource>()> eventSource;
        // The pointer position for samples and in-app events; may throw, then no samples.
        std::function<std::unique_ptr<PointerLocator>()> pointerLocator;
        // The media clock in seconds.
        std::function<double()> clock;
        // Seconds between position samples; 0 takes none on a schedule (samplePosition() then
        // takes them on demand).
        double samplingInterval = 1.0 / 60;
        // Seconds between checkpoints of the track to its file while recording; 0 saves only
        // at stop.
        double checkpointInterval = 3;
    };

    // The X11 backends on $DISPLAY and the steady clock.
    static Services x11Services();

    CursorTracker();
    explicit CursorTracker(Services services);
    ~CursorTracker();
    CursorTracker(const CursorTracker&) = delete;
    CursorTracker& operator=(const CursorTracker&) = delete;

    // Starts a new track written to `outputPath` at stop (empty: a new file in the temporary
    // folder). `captureRect` is the captured area relative to the display, `displayBounds`
    // the display in root-window pixels. With `paused` the track starts as after pause(): its
    // time stands still until resume(). Never fails.
    void start(const QString& outputPath, const Rect& captureRect, const Rect& displayBounds,
               bool paused = false);
    // Main thread, while a track runs: starts or ends seeing this application's own mouse
    // events. Return at once.
    void watchInAppEvents();
    void unwatchInAppEvents();
    // Both return at once, whatever the display does.
    void pause();
    // Ends a pause. The position at the resumed time is sampled on the tracker's thread: the
    // frame, at the time the pause began, is in the track soon after, and at the latest once
    // stop() returns.
    void resume();
    // Ends the sources, samples the position once more and writes the sanitised track.
    // Returns the file written; when the write fails, no path and the failure as a problem,
    // as is a display event source that had ended early.
    RecordedFile stop();

    // One tick of the position sampler: a plain frame unless paused or the pointer moved less
    // than half a pixel since the last frame. Any thread.
    void samplePosition();

    // The frames so far. Any thread.
    QList<CursorFrame> frames() const;
    // Size of the captured area of the current or last recording.
    Size screenSize() const { return screenSize_; }

  private:
    void onSourcePointer(const InputPointerEvent& event);
    void onInAppPointer(const InputPointerEvent& event);
    // A plain frame at recording time `t` (forced: even when the pointer has not moved).
    void takeSample(double t);
    // The tracker's thread: the samples due at a resume as soon as they are asked for, and
    // the position sampler's ticks.
    void runWorker(const std::stop_token& stop);
    void stopSources();
    Point mapped(const QPointF& global) const;
    double recordingTimeLocked(double now) const;
    // The recording time of an event arriving now; nothing while paused or when the time is
    // not finite or negative (a negative time raised to 0 when asked).
    std::optional<double> eventTimeLocked(bool raiseToZero) const;
    void appendLocked(const CursorFrame& frame);
    // Puts `frame` in the track after the frames up to its time; dropped when it repeats the
    // frame before it (a click seen twice, a move too small to keep).
    void insertInTimeLocked(const CursorFrame& frame);
    static bool repeats(const CursorFrame& previous, const CursorFrame& frame);
    // The sanitised track so far. Any thread.
    CursorRecording recordingSoFar() const;

    const Services services_;

    // Written by start() before any source runs and read-only while the sources run.
    QString outputPath_;
    Rect captureRect_;
    Rect displayBounds_;
    Size screenSize_{1920, 1080};
    double startTime_ = 0;
    std::unique_ptr<PointerLocator> locator_;

    // Owner only; inAppFilter_ is created and removed on the main thread. Its handler reads
    // source_, and runs only between start() and stop().
    std::unique_ptr<InputEventSource> source_;
    std::unique_ptr<InAppInputFilter> inAppFilter_;
    std::jthread worker_;
    std::unique_ptr<SideFileCheckpoint> checkpoint_;

    mutable std::mutex mutex_;
    QList<CursorFrame> frames_;             // guarded by mutex_
    bool paused_ = false;                   // guarded by mutex_
    std::optional<double> pauseStartedAt_;  // guarded by mutex_
    double accumulatedPause_ = 0;           // guarded by mutex_
    // Recording times of the samples resume() asked for, not yet taken by worker_.
    QList<double> dueSamples_;  // guarded by mutex_
    std::condition_variable_any workerWake_;
};

}  // namespace quillorbit
