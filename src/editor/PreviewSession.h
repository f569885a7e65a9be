#pragma once

#include "editor/PreviewAudioPlayers.h"
#include "editor/PreviewCompositor.h"
#include "editor/PreviewPlayback.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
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
// a time and gets the answer later (frameReady with the request's ticket); frames are composed on
// the session's own thread, so the asking thread only displays.
//
// What is composed, in turn:
// - the newest request's frame, when the cache does not hold it;
// - while the clock runs, the frames of the preview frame grid from the newest request's grid
//   time on, the next kAheadFrames of them after it (cuts skipped), so sequential playback finds
//   frames composed when it gets there.
// The session's thread reads the pictures of one frame after the other (the readers decode in
// order); the frames are drawn on a few threads of their own, several at once. A frame is
// composed at the time it is asked for (its pictures read on the render mode's preview frame
// grid) and cached by that time: a request is answered exactly only by the frame composed for
// its own time. Otherwise, after a seek, the nearest cached frame is sent at once as a stand-in
// (not exact), and during sequential playback a cached frame at most one grid step away; the
// exact frame follows when composed. Playback asks for the times its clock reaches, which are
// not known ahead: the grid frames composed ahead stand in for them (and the grid frame of a
// request is sent as a stand-in once drawn), and the exact frame of the newest request is
// composed when the frames planned ahead are done, so it never holds playback up and is there
// once the clock stops.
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

    // Frames composed ahead of the newest request while playing (a third of a second at 24 fps).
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
    // returned ticket (a stand-in first where the frame is not composed yet).
    PreviewTicket request(double seconds);
    // The frame at `seconds`, composed on the calling thread when not cached; none when it
    // cannot be made. Blocks while the session's thread finishes a frame and while the readers
    // decode: for commands that need the frame at once (copy, save), not for display.
    std::optional<QImage> frameNow(double seconds);

    quint64 generation() const { return generation_; }
    bool isPlaying() const { return playing_; }
    // Frames composed by the session's threads; answers dropped as stale. Any thread.
    qint64 composedFrameCount() const;
    qint64 droppedAnswerCount() const { return dropped_; }
    // Whether the frame composed for time `seconds` is cached. Any thread.
    bool isCached(double seconds) const;
    // Whether no frame is wanted, planned or being composed, for this document or an older one:
    // the session then goes away without waiting for a drawing. Any thread.
    bool isIdle() const;

  signals:
    // The answer to `ticket`: the exact frame at its time, or (not `exact`) a frame standing in
    // until the exact one follows.
    void frameReady(const PreviewTicket& ticket, const QImage& frame, bool exact);

  private:
    struct Job {
        double seconds = 0;
        std::optional<PreviewTicket> ticket;
        // Composed only once no frame planned ahead waits (a playback tick between grid times).
        bool afterPlanned = false;
    };

    void run(const std::stop_token& stop);
    // The drawing of the frame prepared for `seconds` is done: keeps it and answers the ticket
    // owed for it (exactly when it asked for that time, else as a stand-in).
    void drawn(double seconds, quint64 revision, const std::optional<QImage>& frame);
    void setPlaying(bool playing);
    // Queues `frame` for delivery on the main thread.
    void post(const PreviewTicket& ticket, const QImage& frame, bool exact);
    void deliver(const PreviewTicket& ticket, const QImage& frame, bool exact);
    // The compositor's frame at `seconds` of `doc`, to be drawn; composeMutex_ held.
    PreviewCompositor::Drawing prepareLocked(double seconds, const PreviewDocument& doc,
                                             quint64 revision);
    // mutex_ held for the three below. Plans the grid frames after `gridTime`, and `gridTime`
    // itself with `withGridTime`.
    void planAheadLocked(double gridTime, double step, bool withGridTime);
    void storeLocked(double seconds, const QImage& frame);
    std::optional<std::pair<double, QImage>> nearestLocked(double seconds) const;

    PreviewAudioPlayers players_;
    PreviewPlayback playback_;
    DocumentSource documentSource_;
    std::unique_ptr<VideoFrameReader> sourceReader_;
    std::unique_ptr<VideoFrameReader> webcamReader_;
    quint64 nextTicketId_ = 0;            // main thread
    quint64 generation_ = 0;              // main thread
    std::optional<double> lastGridTime_;  // main thread
    bool playing_ = false;                // main thread
    qint64 dropped_ = 0;                  // main thread

    std::mutex composeMutex_;
    std::unique_ptr<PreviewCompositor> compositor_;  // guarded by composeMutex_
    quint64 compositorRevision_ = 0;                 // guarded by composeMutex_

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    PreviewDocument document_;              // guarded by mutex_
    quint64 documentRevision_ = 0;          // guarded by mutex_
    std::optional<Job> wanted_;             // guarded by mutex_
    std::deque<double> ahead_;              // guarded by mutex_: grid times
    std::set<double> inFlight_;             // guarded by mutex_: prepared, or drawn now
    std::map<double, PreviewTicket> owed_;  // guarded by mutex_: answers due when drawn
    std::map<double, QImage> frames_;       // guarded by mutex_: by the time composed for
    double anchor_ = 0;                     // guarded by mutex_
    qint64 composed_ = 0;                   // guarded by mutex_
    int working_ = 0;                       // guarded by mutex_: jobs taken, not yet drawn

    // Frames drawn at once, each on a thread of the pool.
    QThreadPool drawing_;
    std::counting_semaphore<> drawSlots_{1};
    std::jthread thread_;  // declared last: stopped and joined first
};

}  // namespace quillorbit
