#include "editor/PreviewSession.h"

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

bool PreviewSession::isIdle() const {
    const std::scoped_lock lock(mutex_);
    return !wanted_ && ahead_.empty() && working_ == 0;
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
    ahead_.clear();
    inFlight_.clear();  // what is drawn for the old document is dropped when done
    owed_.clear();
}

void PreviewSession::setPlaying(bool playing) {
    playing_ = playing;
    if (!playing) {
        const std::scoped_lock lock(mutex_);
        ahead_.clear();
    }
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
    // Playing on between two grid times: the grid frame stands in until the exact one is made.
    const bool betweenGridTimes = sequential && seconds != grid;
    std::optional<std::pair<QImage, bool>> answer;
    {
        const std::scoped_lock lock(mutex_);
        document_ = std::move(doc);
        anchor_ = grid;
        if (const auto cached = frames_.find(seconds); cached != frames_.end()) {
            answer.emplace(cached->second, true);
        } else {
            if (inFlight_.contains(seconds)) {
                owed_.insert_or_assign(seconds, ticket);  // answered when the frame is drawn
            } else {
                wanted_ = Job{seconds, ticket, betweenGridTimes};
            }
            // Meanwhile: after a seek, the nearest frame at hand; while playing on, only a frame
            // close enough to pass for this one.
            const auto nearest = nearestLocked(seconds);
            if (nearest && (!sequential || std::abs(nearest->first - seconds) <= step * 1.5)) {
                answer.emplace(nearest->second, false);
            }
        }
        if (playing_) {
            planAheadLocked(grid, step, seconds != grid);
            const bool gridComing =
                inFlight_.contains(grid) || (!ahead_.empty() && ahead_.front() == grid);
            if (betweenGridTimes && !(answer && answer->second) && gridComing) {
                owed_.insert_or_assign(grid, ticket);  // sent as a stand-in when drawn
            }
        } else {
            ahead_.clear();
        }
    }
    wake_.notify_one();
    if (answer) {
        post(ticket, answer->first, answer->second);
    }
    return ticket;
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
            if (!wake_.wait(lock, stop, [this] { return wanted_ || !ahead_.empty(); })) {
                return;
            }
            if (wanted_ && (!wanted_->afterPlanned || ahead_.empty())) {
                job = *std::exchange(wanted_, std::nullopt);
            } else {
                job.seconds = ahead_.front();
                ahead_.pop_front();
                if (frames_.contains(job.seconds) || inFlight_.contains(job.seconds)) {
                    continue;
                }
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
        drawing_.start([this, drawing = std::move(drawing), seconds = job.seconds, revision] {
            drawn(seconds, revision, drawing ? drawing() : std::nullopt);
            drawSlots_.release();
        });
    }
}

void PreviewSession::drawn(double seconds, quint64 revision, const std::optional<QImage>& frame) {
    std::optional<PreviewTicket> ticket;
    {
        const std::scoped_lock lock(mutex_);
        ++composed_;
        --working_;
        if (revision != documentRevision_) {
            return;  // the document changed meanwhile: whoever asked asks again
        }
        inFlight_.erase(seconds);
        if (const auto owed = owed_.find(seconds); owed != owed_.end()) {
            ticket = owed->second;
            owed_.erase(owed);
        }
        if (!frame) {
            return;
        }
        storeLocked(seconds, *frame);
    }
    if (ticket) {
        post(*ticket, *frame, ticket->seconds == seconds);
    }
}

void PreviewSession::post(const PreviewTicket& ticket, const QImage& frame, bool exact) {
    // Dropped by Qt when the session is gone before the main thread gets to it.
    QMetaObject::invokeMethod(
        this, [this, ticket, frame, exact] { deliver(ticket, frame, exact); },
        Qt::QueuedConnection);
}

void PreviewSession::deliver(const PreviewTicket& ticket, const QImage& frame, bool exact) {
    if (ticket.generation != generation_) {
        ++dropped_;
        return;
    }
    emit frameReady(ticket, frame, exact);
}

void PreviewSession::planAheadLocked(double gridTime, double step, bool withGridTime) {
    ahead_.clear();
    if (withGridTime && !frames_.contains(gridTime) && !inFlight_.contains(gridTime)) {
        ahead_.push_back(gridTime);
    }
    double t = gridTime;
    for (int i = 0; i < kAheadFrames; ++i) {
        const double next = PreviewFrameLookups::gridTime(
            PreviewPlayback::nextPreviewTime(document_.tracks.project, t, step), document_.mode);
        if (next <= t) {
            return;  // the end of the timeline
        }
        t = next;
        if (!frames_.contains(t) && !inFlight_.contains(t)) {
            ahead_.push_back(t);
        }
    }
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
