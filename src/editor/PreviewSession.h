#pragma once

#include "editor/PreviewAudioPlayers.h"
#include "editor/PreviewCompositor.h"
#include "editor/PreviewPlayback.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <stop_token>
#include <thread>

namespace quillorbit {

// One request for a preview frame. `id` grows with every request; `generation` is the session's
// generation when it was asked: a seek or a change of the document starts a new one, and an
// answer of an older generation is stale and never delivered.
struct PreviewTicket {
    quint64 id = 0;
    quint64 generation = 0;
    double seconds = 0;
};

// The editor's preview, kept apart from the document: the movie readers, the compositor, a cache
// of composed frames, the playback clock and the sound players. A window asks it for the frame at
// a time and gets the answer later (frameReady with the request's ticket and the time the frame
// was composed for); frames are composed on the session's own thread, so the asking thread only
// displays.
//
// At rest (the clock stopped), a request is answered by the frame composed at its exact time (its
// pictures read on the render mode's preview frame grid), as the export composes it: from the
// cache, else composed now. Meanwhile, after a seek, the nearest cached frame is sent at once as a
// stand-in (not exact).
//
// While the clock runs, only frames of the preview frame grid are composed, and each for where
// the playhead will be when it is drawn: the newest request's time, moved on by the time since it
// was asked (at most one tick) and by the time a frame takes from being planned to being drawn
// (measured while playing), at the speed in force, cuts skipped. From there the grid frames are
// planned one after the other (one per tick of the clock at most), at most kAheadFrames past that
// point; a grid time the playhead will have passed before its frame could be drawn is skipped,
// and a frame prepared for a time older than the picture already answered is dropped, so the
// picture's lag behind the playhead stays about one compose time instead of growing. A request
// is answered with the newest composed frame the playhead has reached (its grid time at most the
// grid time nearest to the request's), never one older than the picture answered before: the
// times of the pictures answered while playing never go back. When none is there yet, it is
// answered by the first frame drawn that the playhead has reached by then (it moves on between
// requests, by a tick at most as far as the session knows). When the clock stops, the newest
// request gets the frame composed at its exact time.
//
// The document is read through a DocumentSource on the asking thread at each request; the owner
// calls documentChanged() whenever what the preview shows may have changed (the cache is dropped
// and a new generation starts).
//
// Main thread for every call, except where said otherwise; the session's thread owns the
// compositor while it composes.
class PreviewSession : public QObject {
    Q_OBJECT

  public:
    using DocumentSource = std::function<PreviewDocument()>;

    // Grid frames composed ahead of where the playhead will be while playing (a third of a
    // second at 24 fps).
    static constexpr int kAheadFrames = 8;
    // Composed frames kept; those behind the newest request go first.
    static constexpr int kCachedFrames = 16;
    // A request while playing at most this far after the previous one is sequential playback;
    // any other request is a seek.
    static constexpr double kSequentialWindow = 0.5;

    // `clock` drives the playback clock (absent: steady_clock).
    PreviewSession(PreviewAudioPlayers players, PreviewPlayback::Clock clock = {},
                   QObject* parent = nullptr);
    ~PreviewSession() override;
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    // Where the document is read from; set before the first request.
    void setDocumentSource(DocumentSource source);
    // The readers of the recording's movie and of the webcam movie (either may be null) and the
    // compositor reading through them (null: no frames are made). Set once, before the first
    // request.
    void setMedia(std::unique_ptr<VideoFrameReader> source,
                  std::unique_ptr<VideoFrameReader> webcam,
                  std::unique_ptr<PreviewCompositor> compositor);
    VideoFrameReader* sourceReader() const { return sourceReader_.get(); }
    VideoFrameReader* webcamReader() const { return webcamReader_.get(); }

    PreviewAudioPlayers& players() { return players_; }
    PreviewPlayback& playback() { return playback_; }

    // What the preview shows may have changed: composed frames are dropped, answers still owed
    // are not delivered, and a new generation starts.
    void documentChanged();

    // Asks for the frame at source time `seconds`; the answer comes as frameReady with the
    // returned ticket (at rest, a stand-in first where the frame is not composed yet).
    PreviewTicket request(double seconds);
    // The frame at `seconds`, composed on the calling thread when not cached; none when it
    // cannot be made. Blocks while the session's thread finishes a frame and while the readers
    // decode: for commands that need the frame at once (copy, save), not for display.
    std::optional<QImage> frameNow(double seconds);

    quint64 generation() const { return generation_; }
    bool isPlaying() const { return playing_; }
    // Frames composed by the session's threads; answers dropped as stale; frames prepared while
    // playing and dropped before being drawn, a newer picture having been answered meanwhile.
    // Any thread.
    qint64 composedFrameCount() const;
    qint64 droppedAnswerCount() const { return dropped_; }
    qint64 droppedFrameCount() const;
    // The time a frame takes while playing from being planned to being drawn, as the session
    // estimates it (seconds; 0 before the first). Any thread.
    double composeLatency() const;
    // Whether the frame composed for time `seconds` is cached. Any thread.
    bool isCached(double seconds) const;
    // Whether no frame is wanted, planned or being composed, for this document or an older one:
    // the session then goes away without waiting for a drawing. Any thread.
    bool isIdle() const;

  signals:
    // The answer to `ticket`: a frame composed for source time `frameSeconds`; `exact` when that
    // is the ticket's own time, else a stand-in (at rest, until the exact one follows) or the
    // grid frame the playhead has reached (while playing).
    void frameReady(const PreviewTicket& ticket, const QImage& frame, bool exact,
                    double frameSeconds);

  private:
    using SteadyClock = std::chrono::steady_clock;

    struct Job {
        double seconds = 0;
        std::optional<PreviewTicket> ticket;
        // A grid frame planned while playing (its time measured, dropped when superseded).
        bool playing = false;
        SteadyClock::time_point planned;
    };
    // The newest request while playing: where the playhead was, and when.
    struct Head {
        double seconds = 0;
        PreviewTicket ticket;
        SteadyClock::time_point at;
    };

    void run(const std::stop_token& stop);
    // The drawing of the frame prepared for `job` is done: keeps it and answers the ticket owed
    // for it.
    void drawn(const Job& job, quint64 revision, const std::optional<QImage>& frame);
    void setPlaying(bool playing);
    // Queues `frame` for delivery on the main thread; mutex_ held, so answers keep their order.
    void postLocked(const PreviewTicket& ticket, const QImage& frame, double frameSeconds);
    void deliver(const PreviewTicket& ticket, const QImage& frame, bool exact, double frameSeconds);
    // The compositor's frame at `seconds` of `doc`, to be drawn; composeMutex_ held.
    PreviewCompositor::Drawing prepareLocked(double seconds, const PreviewDocument& doc,
                                             quint64 revision);
    // mutex_ held for those below.
    // Answers a request made while playing with the newest frame the playhead has reached, or
    // owes it the first one drawn.
    void answerPlayingLocked(const PreviewTicket& ticket, double gridTime);
    // Where the playhead is at `now` while playing, estimated from the newest request, moved on
    // by `later` seconds of playback; none before the first request.
    std::optional<double> playheadLocked(SteadyClock::time_point now, double later) const;
    // The next grid time to compose while playing; none when nothing is due.
    std::optional<double> planLocked(SteadyClock::time_point now);
    // The grid time `delta` seconds of playback after `seconds` (cuts skipped); `seconds` itself
    // at the end of the timeline.
    double nextGridLocked(double seconds, double delta) const;
    void storeLocked(double seconds, const QImage& frame);
    std::optional<std::pair<double, QImage>> nearestLocked(double seconds) const;

    PreviewAudioPlayers players_;
    PreviewPlayback playback_;
    DocumentSource documentSource_;
    std::unique_ptr<VideoFrameReader> sourceReader_;
    std::unique_ptr<VideoFrameReader> webcamReader_;
    quint64 nextTicketId_ = 0;                // main thread
    quint64 generation_ = 0;                  // main thread
    std::optional<double> lastGridTime_;      // main thread
    std::optional<PreviewTicket> lastAsked_;  // main thread
    bool playing_ = false;                    // main thread
    qint64 dropped_ = 0;                      // main thread

    std::mutex composeMutex_;
    std::unique_ptr<PreviewCompositor> compositor_;  // guarded by composeMutex_
    quint64 compositorRevision_ = 0;                 // guarded by composeMutex_

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    PreviewDocument document_;              // guarded by mutex_
    quint64 documentRevision_ = 0;          // guarded by mutex_
    std::optional<Job> wanted_;             // guarded by mutex_: an exact frame, at rest
    std::set<double> inFlight_;             // guarded by mutex_: prepared, or drawn now
    std::map<double, PreviewTicket> owed_;  // guarded by mutex_: exact answers due when drawn
    std::map<double, QImage> frames_;       // guarded by mutex_: by the time composed for
    double anchor_ = 0;                     // guarded by mutex_
    qint64 composed_ = 0;                   // guarded by mutex_
    qint64 droppedFrames_ = 0;              // guarded by mutex_
    int working_ = 0;                       // guarded by mutex_: jobs taken, not yet drawn
    // While playing, guarded by mutex_:
    bool clockRunning_ = false;
    bool planDue_ = false;               // a request came since the planner last found nothing
    std::optional<Head> head_;           // the newest request
    std::optional<double> lastPlanned_;  // the newest grid time planned
    // The time of the picture last answered as the playhead's (exact or playing answers, not
    // stand-ins) in this generation; while playing no older one is answered.
    std::optional<double> floor_;
    std::optional<PreviewTicket> playOwed_;  // the newest request, while no frame answered it
    double latency_ = 0;                     // seconds from planned to drawn, smoothed

    // Frames drawn at once, each on a thread of the pool.
    QThreadPool drawing_;
    std::counting_semaphore<> drawSlots_{1};
    std::jthread thread_;  // declared last: stopped and joined first
};

}  // namespace quillorbit
