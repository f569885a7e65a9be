#pragma once

#include "model/KeyPressEvent.h"
#include "model/ModifierFlags.h"
#include "platform/capture/InputEventSource.h"
#include "recording/RecordedFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillorbit {

class InAppInputFilter;
class SideFileCheckpoint;
struct InAppKeyPress;

// Records the keys pressed while a recording runs, as KeyPressEvent values written to
// "key_events.json" at stop, and every few seconds before (SideFileCheckpoint) so a recording
// cut off keeps its keys. Two sources feed it: the display's key events (own thread) and
// this application's own key events (main thread). The display's keys include those typed
// into this application, so its own keys count only while the display's do not arrive (no
// source, or one that ended early).
// Presses of modifier keys alone are not recorded, nor presses this application takes as
// its own commands (forgetPress).
//
// Times are seconds of the media clock since start(), paused time left out. start, pause,
// resume and stop are called by one owner, one call at a time; threads as for CursorTracker
// (start() and stop() may run on a worker, in-app keys are watched from the main thread).
class KeyboardMonitor {
  public:
    struct Services {
        // The display's key events; may throw, then only in-app keys are recorded.
        std::function<std::unique_ptr<InputEventSource>()> eventSource;
        // The media clock in seconds.
        std::function<double()> clock;
        // Whether the application declares its use of input monitoring; without it the
        // display's key events are not listened to.
        std::function<bool()> inputMonitoringDeclared;
        // Seconds between checkpoints of the events to their file while recording; 0 saves
        // only at stop.
        double checkpointInterval = 3;
    };

    // The X11 backend on $DISPLAY, the steady clock and the application's declarations.
    static Services x11Services();

    KeyboardMonitor();
    explicit KeyboardMonitor(Services services);
    ~KeyboardMonitor();
    KeyboardMonitor(const KeyboardMonitor&) = delete;
    KeyboardMonitor& operator=(const KeyboardMonitor&) = delete;

    // Starts a new list written to `outputPath` at stop; a file already there is removed.
    // With `paused` it starts as after pause(): no key is recorded before resume(). Called on
    // the main thread, it also watches this application's own keys.
    void start(const QString& outputPath, bool paused = false);
    // Main thread, while recording: starts or ends seeing this application's own keys.
    void watchInAppEvents();
    void unwatchInAppEvents();
    void pause();
    void resume();
    // Any thread: the press with this native key code and window-system time was one of this
    // application's own commands (a shortcut that stops or pauses the recording, say), not
    // the user's typing: it is removed when it was recorded already, and not recorded when a
    // source reports it later. Presses whose time is unknown (0) are never matched.
    void forgetPress(quint32 nativeKeycode, quint64 time);
    // Ends the sources and writes the sanitised events. Returns the file written; no path
    // when there is no output path or no event to write (any old file is removed); no path
    // and the failure as a problem when the write fails. A display key source that had
    // ended early is a problem too.
    RecordedFile stop();

    // The events so far, in arrival order. Any thread.
    QList<KeyPressEvent> events() const;

  private:
    // Which press an event came from, as the window system names it.
    struct PressID {
        quint32 nativeKeycode = 0;
        quint64 time = 0;
        bool operator==(const PressID&) const = default;
        bool isKnown() const { return nativeKeycode != 0 && time != 0; }
    };

    void onSourceKey(const InputKeyEvent& key);
    void onInAppKey(const InAppKeyPress& key);
    void appendEvent(quint16 keyCode, ModifierFlags modifiers, const QString& characters,
                     PressID press);
    void stopSources();

    const Services services_;

    // Owner only; inAppFilter_ is created and removed on the main thread. Its handler reads
    // source_, and runs only between start() and stop().
    QString outputPath_;
    std::unique_ptr<InputEventSource> source_;
    std::unique_ptr<InAppInputFilter> inAppFilter_;
    std::unique_ptr<SideFileCheckpoint> checkpoint_;

    mutable std::mutex mutex_;
    QList<KeyPressEvent> events_;           // guarded by mutex_
    QList<PressID> eventPresses_;           // guarded by mutex_; one per entry of events_
    QList<PressID> forgotten_;              // guarded by mutex_; the latest few
    double startTime_ = 0;                  // guarded by mutex_
    bool paused_ = false;                   // guarded by mutex_
    std::optional<double> pauseStartedAt_;  // guarded by mutex_
    double accumulatedPause_ = 0;           // guarded by mutex_
};

}  // namespace quillorbit
