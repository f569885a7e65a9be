#pragma once

#include "editor/PreviewAudioPlayers.h"
#include "editor/PreviewRenderMode.h"
#include "model/CursorFrame.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace quillorbit {

// The editor's state a playback step reads, borrowed for one call.
struct PlaybackDocument {
    const RecordingProject& project;
    const QList<CursorFrame>& smoothedCursor;
    const QList<KeyPressEvent>& keyEvents;
    double playhead = 0;
    PreviewRenderMode mode = PreviewRenderMode::performance;
};

// The preview's playback clock: while playing, a timer at the mode's tick rate (24 Hz, 12 Hz
// when saving power) asks for a step; each step moves the playhead by the wall-clock time
// since the previous one (at most 0.25 s) times the speed in force, jumps over cuts, plays the
// click and key sounds of the presses it passed, keeps the sound players in step and stops at
// the end of the timeline, where the playhead returns to 0.
//
// The wall clock is steady_clock unless another is injected (tests). Main thread only.
class PreviewPlayback : public QObject {
    Q_OBJECT
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A step is capped at this many seconds of wall-clock time, however late it comes.
    static constexpr double kMaxStep = 0.25;
    // Click and key sounds closer than this to the previous one are left out.
    static constexpr double kClickSpacing = 0.12;
    static constexpr double kKeySpacing = 0.035;

    // `players` must outlive the clock. An absent `clock` is steady_clock::now.
    explicit PreviewPlayback(PreviewAudioPlayers& players, Clock clock = {},
                             QObject* parent = nullptr);

    bool isPlaying() const { return playing_; }
    // The timer's interval while playing, in milliseconds; 0 when paused.
    int timerInterval() const { return timer_.isActive() ? timer_.interval() : 0; }

    // Starts the clock and the players from `doc.playhead`; nothing while playing.
    void start(const PlaybackDocument& doc);
    // Stops the clock and silences every player.
    void pause();
    // The playhead for a seek to `seconds` (clamped into the timeline; a time that is not a
    // number gives 0); moves the players there
    // and lets the next press sound even close to the last one. Playing goes on.
    double seek(double seconds, const PlaybackDocument& doc);
    struct Step {
        double playhead = 0;
        // The end of the timeline was reached: the playhead is 0 and the owner, having set it,
        // calls pause().
        bool ended = false;
    };
    // One step from `doc.playhead`; nothing moves while paused.
    Step tick(const PlaybackDocument& doc);

    // The position after advancing `delta` seconds of source time from `from`: a step that
    // reaches a cut carries its overshoot past the cut's end, a start inside a cut leaves it at
    // once; clamped into 0...duration.
    static double nextPreviewTime(const RecordingProject& project, double from, double delta);

  signals:
    // The timer fired; the owner answers with tick().
    void tickDue();
    void playingChanged(bool playing);

  private:
    void setPlaying(bool playing);
    void playClickIfNeeded(const PlaybackDocument& doc, double from, double to);
    void playKeyIfNeeded(const PlaybackDocument& doc, double from, double to);

    PreviewAudioPlayers& players_;
    Clock clock_;
    QTimer timer_;
    bool playing_ = false;
    double tickRate_ = 24;
    std::optional<std::chrono::steady_clock::time_point> lastTick_;
    std::optional<double> lastClickTimestamp_;
    std::optional<double> lastKeyTimestamp_;
};

}  // namespace quillorbit
