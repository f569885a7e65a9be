#include "editor/PreviewSession.h"

#include "editor/EditActionRules.h"
#include "editor/PreviewFrameLookups.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// Threads that draw frames: all cores but the one reading the pictures, at most four.
int drawingThreads() {
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

}  // namespace

PreviewSession::PreviewSession(PreviewAudioPlayers players, PreviewPlayback::Clock clock,
                               QObject* parent)
    : QObject(parent),
      players_(std::move(players)),
      playback_(players_, std::move(clock)),
      drawSlots_(drawingThreads()) {
    connect(&playback_, &PreviewPlayback::playingChanged, this, &PreviewSession::setPlaying);
    drawing_.setMaxThreadCount(drawingThreads());
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

PreviewSession::~PreviewSession() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    drawing_.waitForDone();
}

void PreviewSession::setDocumentSource(DocumentSource source) {
    documentSource_ = std::move(source);
}

void PreviewSession::setMedia(std::unique_ptr<VideoFrameReader> source,
                              std::unique_ptr<VideoFrameReader> webcam,
                              std::unique_ptr<PreviewCompositor> compositor) {
    const std::scoped_lock compose(composeMutex_);
    sourceReader_ = std::move(source);
    webcamReader_ = std::move(webcam);
    compositor_ = std::move(compositor);
    if (compositor_) {
        compositor_->setReaders(sourceReader_.get(), webcamReader_.get());
    }
}

qint64 PreviewSession::composedFrameCount() const {
    const std::scoped_lock lock(mutex_);
    return composed_;
}

qint64 PreviewSession::droppedFrameCount() const {
    const std::scoped_lock lock(mutex_);
    return droppedFrames_;
}

double PreviewSession::composeLatency() const {
    const std::scoped_lock lock(mutex_);
    return latency_;
}

bool PreviewSession::isIdle() const {
    const std::scoped_lock lock(mutex_);
    return !wanted_ && !(clockRunning_ && planDue_) && working_ == 0;
}

bool PreviewSession::isCached(double seconds) const {
    const std::scoped_lock lock(mutex_);
    return frames_.contains(seconds);
}

void PreviewSession::documentChanged() {
    ++generation_;
    lastGridTime_.reset();
    const std::scoped_lock lock(mutex_);
    ++documentRevision_;
    frames_.clear();
    wanted_.reset();
    inFlight_.clear();  // what is drawn for the old document is dropped when done
    owed_.clear();
    head_.reset();
    lastPlanned_.reset();
    floor_.reset();
    playOwed_.reset();
    planDue_ = false;
}

void PreviewSession::setPlaying(bool playing) {
    playing_ = playing;
    {
        const std::scoped_lock lock(mutex_);
        clockRunning_ = playing;
        lastPlanned_.reset();
        playOwed_.reset();
        if (playing) {
            // Composing ahead starts at once from the time shown at rest.
            if (lastAsked_ && lastAsked_->generation == generation_) {
                head_ = Head{lastAsked_->seconds, *lastAsked_, SteadyClock::now()};
            }
            planDue_ = head_.has_value();
        } else {
            // The clock stopped: the newest request gets the frame composed at its exact time.
            if (head_) {
                const Head& h = *head_;
                if (const auto cached = frames_.find(h.seconds); cached != frames_.end()) {
                    postLocked(h.ticket, cached->second, h.seconds);
                    floor_ = h.seconds;
                } else if (inFlight_.contains(h.seconds)) {
                    owed_.insert_or_assign(h.seconds, h.ticket);
                } else {
                    wanted_ = Job{h.seconds, h.ticket, false, {}};
                }
            }
            head_.reset();
            planDue_ = false;
        }
    }
    wake_.notify_one();
}

PreviewTicket PreviewSession::request(double seconds) {
    PreviewDocument doc = documentSource_ ? documentSource_() : PreviewDocument{};
    const double grid = PreviewFrameLookups::gridTime(seconds, doc.mode);
    const double step = 1.0 / previewFrameRate(doc.mode);
    const bool sequential = playing_ && lastGridTime_ && grid >= *lastGridTime_ - step / 2 &&
                            grid - *lastGridTime_ <= kSequentialWindow;
    if (!sequential) {
        ++generation_;
    }
    lastGridTime_ = grid;
    const PreviewTicket ticket{++nextTicketId_, generation_, seconds};
    lastAsked_ = ticket;
    {
        const std::scoped_lock lock(mutex_);
        document_ = std::move(doc);
        anchor_ = grid;
        if (!sequential) {
            // A seek: nothing answered so far bounds the pictures to come.
            floor_.reset();
            playOwed_.reset();
            lastPlanned_.reset();
        }
        if (playing_) {
            head_ = Head{seconds, ticket, SteadyClock::now()};
            if (!floor_) {
                floor_ = grid;
            }
            answerPlayingLocked(ticket, grid);
            planDue_ = true;
        } else if (const auto cached = frames_.find(seconds); cached != frames_.end()) {
            postLocked(ticket, cached->second, seconds);
            floor_ = seconds;
        } else {
            if (inFlight_.contains(seconds)) {
                owed_.insert_or_assign(seconds, ticket);  // answered when the frame is drawn
            } else {
                wanted_ = Job{seconds, ticket, false, {}};
            }
            // Meanwhile the nearest frame at hand stands in.
            if (const auto nearest = nearestLocked(seconds)) {
                postLocked(ticket, nearest->second, nearest->first);
            }
        }
    }
    wake_.notify_one();
    return ticket;
}

void PreviewSession::answerPlayingLocked(const PreviewTicket& ticket, double gridTime) {
    // The newest frame the playhead has reached, not older than the picture answered before.
    auto reached = frames_.upper_bound(gridTime);
    if (reached != frames_.begin()) {
        --reached;
        if (reached->first >= *floor_) {
            postLocked(ticket, reached->second, reached->first);
            floor_ = reached->first;
            if (reached->first == gridTime) {
                playOwed_.reset();
                return;
            }
        }
    }
    playOwed_ = ticket;  // a newer frame up to its grid time answers it once drawn
}

std::optional<QImage> PreviewSession::frameNow(double seconds) {
    const PreviewDocument doc = documentSource_ ? documentSource_() : PreviewDocument{};
    quint64 revision = 0;
    {
        const std::scoped_lock lock(mutex_);
        if (const auto cached = frames_.find(seconds); cached != frames_.end()) {
            return cached->second;
        }
        revision = documentRevision_;
    }
    PreviewCompositor::Drawing drawing;
    {
        const std::scoped_lock compose(composeMutex_);
        drawing = prepareLocked(seconds, doc, revision);
    }
    // Drawn on a drawing thread too: each thread keeps what it draws with.
    const std::optional<QImage> frame =
        drawing ? QtConcurrent::run(&drawing_, drawing).result() : std::nullopt;
    if (frame) {
        const std::scoped_lock lock(mutex_);
        if (revision == documentRevision_) {
            storeLocked(seconds, *frame);
        }
    }
    return frame;
}

PreviewCompositor::Drawing PreviewSession::prepareLocked(double seconds, const PreviewDocument& doc,
                                                         quint64 revision) {
    if (!compositor_) {
        return {};
    }
    if (compositorRevision_ != revision) {
        // Pictures the compositor kept belong to an older document.
        compositor_->clearCaches();
        compositorRevision_ = revision;
    }
    return compositor_->prepare(seconds, doc.state());
}

void PreviewSession::run(const std::stop_token& stop) {
    for (;;) {
        Job job;
        PreviewDocument doc;
        quint64 revision = 0;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop,
                            [this] { return wanted_ || (clockRunning_ && planDue_); })) {
                return;
            }
            if (wanted_) {
                job = *std::exchange(wanted_, std::nullopt);
            } else {
                const auto now = SteadyClock::now();
                const std::optional<double> planned = planLocked(now);
                if (!planned) {
                    planDue_ = false;  // until the next request
                    continue;
                }
                job = Job{*planned, std::nullopt, true, now};
                lastPlanned_ = planned;
            }
            inFlight_.insert(job.seconds);
            ++working_;
            if (job.ticket) {
                owed_.insert_or_assign(job.seconds, *job.ticket);
            }
            doc = document_;
            revision = documentRevision_;
        }
        PreviewCompositor::Drawing drawing;
        {
            const std::scoped_lock compose(composeMutex_);
            drawing = prepareLocked(job.seconds, doc, revision);
        }
        // At most one frame per drawing thread is drawn or waiting to be.
        while (!drawSlots_.try_acquire_for(std::chrono::milliseconds(50))) {
            if (stop.stop_requested()) {
                return;
            }
        }
        if (job.playing) {
            // A newer picture was answered while this one waited: it can no longer be shown.
            const std::scoped_lock lock(mutex_);
            if (revision == documentRevision_ && floor_ && job.seconds < *floor_) {
                inFlight_.erase(job.seconds);
                --working_;
                ++droppedFrames_;
                drawSlots_.release();
                continue;
            }
        }
        drawing_.start([this, drawing = std::move(drawing), job, revision] {
            drawn(job, revision, drawing ? drawing() : std::nullopt);
            drawSlots_.release();
        });
    }
}

void PreviewSession::drawn(const Job& job, quint64 revision, const std::optional<QImage>& frame) {
    const std::scoped_lock lock(mutex_);
    ++composed_;
    --working_;
    if (revision != documentRevision_) {
        return;  // the document changed meanwhile: whoever asked asks again
    }
    const double seconds = job.seconds;
    inFlight_.erase(seconds);
    if (job.playing) {
        // Smoothed over the last few frames, so one slow frame does not throw the plan far ahead.
        const double took = std::chrono::duration<double>(SteadyClock::now() - job.planned).count();
        latency_ = latency_ > 0 ? latency_ + 0.3 * (took - latency_) : took;
    }
    std::optional<PreviewTicket> exactTicket;
    if (const auto owed = owed_.find(seconds); owed != owed_.end()) {
        exactTicket = owed->second;
        owed_.erase(owed);
    }
    if (!frame) {
        return;
    }
    storeLocked(seconds, *frame);
    const bool stale = clockRunning_ && floor_ && seconds < *floor_;
    if (exactTicket && !stale) {
        postLocked(*exactTicket, *frame, seconds);
        floor_ = seconds;
    }
    if (clockRunning_ && playOwed_ && floor_ && seconds >= *floor_) {
        // The playhead has reached the frame when its grid time is at most the nearest to the
        // newest request's, or to where the playhead has moved since (it moves on between ticks).
        const double reached = PreviewFrameLookups::gridTime(playOwed_->seconds, document_.mode);
        const double reachedNow = PreviewFrameLookups::gridTime(
            playheadLocked(SteadyClock::now(), 0).value_or(reached), document_.mode);
        if (seconds <= std::max(reached, reachedNow)) {
            postLocked(*playOwed_, *frame, seconds);
            floor_ = seconds;
            if (seconds == reached) {
                playOwed_.reset();
            }
        }
    }
}

void PreviewSession::postLocked(const PreviewTicket& ticket, const QImage& frame,
                                double frameSeconds) {
    const bool exact = frameSeconds == ticket.seconds;
    // Dropped by Qt when the session is gone before the main thread gets to it.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, frame, exact, frameSeconds] { deliver(ticket, frame, exact, frameSeconds); },
        Qt::QueuedConnection);
}

void PreviewSession::deliver(const PreviewTicket& ticket, const QImage& frame, bool exact,
                             double frameSeconds) {
    if (ticket.generation != generation_) {
        ++dropped_;
        return;
    }
    emit frameReady(ticket, frame, exact, frameSeconds);
}

double PreviewSession::nextGridLocked(double seconds, double delta) const {
    const double next = PreviewFrameLookups::gridTime(
        PreviewPlayback::nextPreviewTime(document_.tracks.project, seconds, delta), document_.mode);
    return std::max(next, seconds);
}

std::optional<double> PreviewSession::playheadLocked(SteadyClock::time_point now,
                                                     double later) const {
    if (!head_) {
        return std::nullopt;
    }
    const RecordingProject& project = document_.tracks.project;
    const double rate = EditActionRules::speedMultiplier(project.editActions, head_->seconds);
    // The newest request moved on by the time since (at most a tick: the next one says more).
    const double since = std::clamp(std::chrono::duration<double>(now - head_->at).count(), 0.0,
                                    1.0 / playbackTickRate(document_.mode));
    return PreviewPlayback::nextPreviewTime(project, head_->seconds, (since + later) * rate);
}

std::optional<double> PreviewSession::planLocked(SteadyClock::time_point now) {
    if (!clockRunning_ || !head_) {
        return std::nullopt;
    }
    const PreviewRenderMode mode = document_.mode;
    const double rate =
        EditActionRules::speedMultiplier(document_.tracks.project.editActions, head_->seconds);
    // The playhead's advance per tick of the clock, at least one grid step: the grid frames
    // further apart than that are never shown.
    const double spacing = std::max(1.0 / previewFrameRate(mode), rate / playbackTickRate(mode));
    // Where the playhead will be once a frame planned now is drawn, and the most to plan ahead.
    const double target = PreviewFrameLookups::gridTime(*playheadLocked(now, latency_), mode);
    const double limit = PreviewFrameLookups::gridTime(
        *playheadLocked(now, latency_ + kAheadFrames * spacing / rate), mode);
    double t = 0;
    if (lastPlanned_) {
        t = nextGridLocked(*lastPlanned_, spacing);
        if (t <= *lastPlanned_) {
            return std::nullopt;  // the end of the timeline
        }
    } else {
        const double from = floor_.value_or(head_->seconds);
        t = PreviewFrameLookups::gridTime(from, mode);
        if (t < from) {
            t = nextGridLocked(t, 1.0 / previewFrameRate(mode));
        }
    }
    // Grid times the playhead passes before their frame could be drawn are skipped.
    t = std::max(t, target);
    while (frames_.contains(t) || inFlight_.contains(t)) {
        const double next = nextGridLocked(t, spacing);
        if (next <= t) {
            return std::nullopt;
        }
        t = next;
    }
    if (t > limit) {
        return std::nullopt;
    }
    return t;
}

void PreviewSession::storeLocked(double seconds, const QImage& frame) {
    frames_.insert_or_assign(seconds, frame);
    while (frames_.size() > static_cast<size_t>(kCachedFrames)) {
        // The frame farthest from the newest request goes, those behind it first.
        auto farthest = frames_.begin();
        double worst = -1;
        for (auto it = frames_.begin(); it != frames_.end(); ++it) {
            const double d = it->first < anchor_ ? (anchor_ - it->first) * 2 : it->first - anchor_;
            if (d > worst) {
                worst = d;
                farthest = it;
            }
        }
        frames_.erase(farthest);
    }
}

std::optional<std::pair<double, QImage>> PreviewSession::nearestLocked(double seconds) const {
    if (frames_.empty()) {
        return std::nullopt;
    }
    auto after = frames_.lower_bound(seconds);
    if (after == frames_.end()) {
        --after;
        return *after;
    }
    if (after == frames_.begin()) {
        return *after;
    }
    const auto before = std::prev(after);
    return seconds - before->first <= after->first - seconds ? *before : *after;
}

}  // namespace quillorbit
