/*
 * Builds the cursor track of a recording, a list of frames in time order with positions relative
 * to the captured rectangle, and writes it to a file. Frames come from the display's event source,
 * from a worker that samples the pointer, and from in-app events when the display's source is
 * absent or has failed. Each is mapped into the rectangle, timed with paused spans cut out, and
 * dropped if it repeats the frame before it; mutex_ guards the frames and the pause state. start()
 * resets everything before sources run, and stop() ends the sources before it takes the last
 * sample and saves.
 */
#include "recording/CursorTracker.h"

#include "model/CursorRecording.h"
#include "model/JsonReader.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/SteadyClock.h"
#include "recording/InAppInputFilter.h"
#include "recording/SideFileCheckpoint.h"

#include <QDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>

namespace quillorbit {

namespace {

// A new click equal to the last frame's click within this time and distance is the same click
// seen by a second source.
constexpr double kClickRepeatSeconds = 0.06;
constexpr double kClickRepeatDistance = 4;
// Move thinning: plain moves closer than this to the last plain frame are dropped...
constexpr double kMoveMinDistance = 0.5;
// ...and so are those closer than this that follow it within kMoveMinInterval.
constexpr double kMoveSlowDistance = 1.5;
constexpr double kMoveMinInterval = 1.0 / 120;

double distance(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

CursorFrame frameFor(const InputPointerEvent& event, double t, const Point& position) {
    using Kind = InputPointerEvent::Kind;
    using Button = InputPointerEvent::Button;
    using Click = CursorFrame::ClickType;
    CursorFrame frame;
    frame.timestamp = t;
    frame.position = position;
    switch (event.kind) {
        case Kind::buttonDown:
        case Kind::buttonUp: {
            const bool down = event.kind == Kind::buttonDown;
            frame.isClicking = down;
            switch (event.button) {
                case Button::left:
                    frame.clickType = down ? Click::leftDown : Click::leftUp;
                    break;
                case Button::right:
                    frame.clickType = down ? Click::rightDown : Click::rightUp;
                    break;
                case Button::other:
                    frame.clickType = Click::other;
                    break;
            }
            break;
        }
        case Kind::scroll:
            frame.scrollDelta = event.scrollDelta;
            break;
        case Kind::moved:
            break;
    }
    return frame;
}

}  // namespace

CursorTracker::Services CursorTracker::x11Services() {
    Services s;
    s.eventSource = [] { return InputEventSource::createX11(); };
    s.pointerLocator = [] { return PointerLocator::createX11(); };
    s.clock = steadySeconds;
    return s;
}

CursorTracker::CursorTracker() : CursorTracker(x11Services()) {}

CursorTracker::CursorTracker(Services services) : services_(std::move(services)) {}

// The worker and the event callbacks hold `this`, so they must end before the members they use are
// destroyed.
CursorTracker::~CursorTracker() {
    stopSources();
}

void CursorTracker::start(const QString& outputPath, const Rect& captureRect,
                          const Rect& displayBounds, bool paused) {
    // Must come before the fields below change: mapped() and the samplers read the rectangles and
    // locator_ without mutex_, which holds only while no worker or source of an earlier run is
    // alive.
    stopSources();
    outputPath_ = outputPath;
    displayBounds_ = displayBounds;
    captureRect_ = captureRect;
    screenSize_ = captureRect.size;
    locator_.reset();
    if (services_.pointerLocator) {
        try {
            locator_ = services_.pointerLocator();
        } catch (const Error& e) {
            printLine(QStringLiteral("Cursor tracker cannot read the pointer position: %1")
                          .arg(e.userMessage()));
        }
    }
    {
        const std::scoped_lock lock(mutex_);
        startTime_ = services_.clock();
        paused_ = paused;
        // A recording that starts paused counts its pause from the start time, so the whole lead
        // is cut and the first frame after resume() lands at about 0.
        pauseStartedAt_ = paused ? std::optional(startTime_) : std::nullopt;
        accumulatedPause_ = 0;
        frames_.clear();
        dueSamples_.clear();
    }
    // Taken before any source runs, and even when starting paused, so that the track opens with a
    // frame at 0 whenever the pointer can be read.
    takeSample(0.0);
    worker_ = std::jthread([this](const std::stop_token& stop) { runWorker(stop); });

    watchInAppEvents();

    if (!outputPath_.isEmpty() && services_.checkpointInterval > 0) {
        checkpoint_ = std::make_unique<SideFileCheckpoint>(
            outputPath_, services_.checkpointInterval, QStringLiteral("Cursor data"),
            // Frames are only ever appended: an unchanged count is an unchanged track.
            [this, saved = qsizetype{-1}](const QString& path) mutable {
                // Counted before recordingSoFar() takes its own copy: a frame that arrives in
                // between is written now and makes the next call write again, so none is missed.
                const qsizetype count = frames().size();
                if (count != saved) {
                    recordingSoFar().writeFile(path);
                    saved = count;
                }
            });
    }

    if (services_.eventSource) {
        try {
            source_ = services_.eventSource();
            source_->start([this](const InputPointerEvent& e) { onSourcePointer(e); }, {});
        } catch (const Error& e) {
            // With source_ empty, onInAppPointer() lets this application's own events through in
            // its place.
            source_.reset();
            printLine(QStringLiteral("Cursor tracker records without system-wide pointer "
                                     "events: %1")
                          .arg(e.userMessage()));
        }
    }
}

void CursorTracker::pause() {
    const std::scoped_lock lock(mutex_);
    // A second pause() keeps the first moment; moving it forward would leave part of the paused
    // time in the track.
    if (!paused_) {
        paused_ = true;
        pauseStartedAt_ = services_.clock();
    }
}

void CursorTracker::resume() {
    const std::scoped_lock lock(mutex_);
    const double now = services_.clock();
    if (paused_ && pauseStartedAt_) {
        // Example: started at 100 s, paused at 110, resumed at 115. accumulatedPause_ becomes 5
        // and the due sample gets 115 - 100 - 5 = 10, the very time at which the track paused. The
        // time is fixed here; the worker reads the position later.
        accumulatedPause_ += now - *pauseStartedAt_;
        // Reading the pointer is a round trip to the display, which may answer late; the
        // tracks resumed after this one must not wait for it.
        if (worker_.joinable()) {
            dueSamples_.append(std::max(recordingTimeLocked(now), 0.0));
            workerWake_.notify_one();
        }
    }
    paused_ = false;
    pauseStartedAt_.reset();
}

void CursorTracker::watchInAppEvents() {
    if (!inAppFilter_) {
        inAppFilter_ = InAppInputFilter::install(
            [this](const InputPointerEvent& e) { onInAppPointer(e); }, {});
    }
}

void CursorTracker::unwatchInAppEvents() {
    InAppInputFilter::dispose(inAppFilter_);
}

RecordedFile CursorTracker::stop() {
    RecordedFile result;
    if (source_) {
        // Asked before stopSources(), which releases source_ and the reason with it.
        if (const std::optional<QString> failure = source_->failure()) {
            result.problems.append(QStringLiteral("Cursor events stopped early: ") + *failure);
        }
    }
    stopSources();
    double t = 0;
    {
        const std::scoped_lock lock(mutex_);
        const double now = services_.clock();
        // A pause still running is not in accumulatedPause_ yet. Started at 100 s, paused at 110
        // and stopped at 118, the track ends at 18 - 8 = 10 s.
        const double runningPause = paused_ && pauseStartedAt_ ? now - *pauseStartedAt_ : 0;
        t = std::max(now - startTime_ - (accumulatedPause_ + runningPause), 0.0);
    }
    // The sources have ended, so nothing can add a frame after this one. If the pointer has rested
    // since a last plain frame, repeats() drops the sample and the track ends with that earlier
    // frame.
    takeSample(t);
    locator_.reset();

    const QString destination =
        !outputPath_.isEmpty()
            ? outputPath_
            : QDir(QDir::tempPath())
                  .filePath(json::uuidText(QUuid::createUuid()) + QStringLiteral("-cursor.json"));
    try {
        recordingSoFar().writeFile(destination);
        result.path = destination;
    } catch (const Error& e) {
        result.problems.append(QStringLiteral("The cursor track could not be saved: ") +
                               e.userMessage());
    }
    return result;
}

void CursorTracker::samplePosition() {
    // The pointer is read before mutex_ is taken, so a slow answer does not hold up the event
    // handlers.
    const std::optional<QPointF> global = locator_ ? locator_->position() : std::nullopt;
    if (!global) {
        return;
    }
    const Point position = mapped(*global);
    const std::scoped_lock lock(mutex_);
    const std::optional<double> t = eventTimeLocked(/*raiseToZero=*/true);
    // Compares with the last frame of whatever kind, where repeats() thins only plain moves
    // against plain moves: a pointer resting where it clicked adds no frame after the click.
    if (!t ||
        (!frames_.isEmpty() && distance(frames_.last().position, position) < kMoveMinDistance)) {
        return;
    }
    appendLocked(CursorFrame{*t, position});
}

CursorRecording CursorTracker::recordingSoFar() const {
    CursorRecording recording;
    recording.frames = frames();
    recording.sampleRate = 60;
    recording.screenSize = screenSize_;
    recording.cursorType = CursorRecording::CursorType::arrow;
    return recording.sanitizedForUse();
}

QList<CursorFrame> CursorTracker::frames() const {
    // The lock covers only the copy. QList shares its data until one side changes, so a later
    // append leaves the returned list as it was.
    const std::scoped_lock lock(mutex_);
    return frames_;
}

void CursorTracker::onSourcePointer(const InputPointerEvent& event) {
    const Point position = mapped(event.position);
    const std::scoped_lock lock(mutex_);
    // The time is that of arrival, read from the tracker's clock and not from the event. An event
    // that falls before 0 is dropped here, while samples and in-app events are raised to 0.
    if (const std::optional<double> t = eventTimeLocked(/*raiseToZero=*/false)) {
        appendLocked(frameFor(event, *t, position));
    }
}

void CursorTracker::onInAppPointer(const InputPointerEvent& event) {
    // The display's events include this application's windows: while they arrive, this is the
    // same click or wheel step seen a second time, and often after the display's next event,
    // where the click rule cannot tell.
    if (source_ && !source_->failure()) {
        return;
    }
    // Where the pointer is now; the event's own position when it cannot be read.
    const std::optional<QPointF> now = locator_ ? locator_->position() : std::nullopt;
    const Point position = mapped(now.value_or(event.position));
    const std::scoped_lock lock(mutex_);
    if (const std::optional<double> t = eventTimeLocked(/*raiseToZero=*/true)) {
        appendLocked(frameFor(event, *t, position));
    }
}

// Records the pointer's present position at a time the caller has chosen. Unlike samplePosition()
// it does not look at paused_, as the first and last samples may fall within a pause.
void CursorTracker::takeSample(double t) {
    const std::optional<QPointF> global = locator_ ? locator_->position() : std::nullopt;
    if (!global) {
        return;
    }
    const Point position = mapped(*global);
    const std::scoped_lock lock(mutex_);
    if (std::isfinite(t) && t >= 0) {
        // A sample due at a resume is read after it: events of the resumed track may be in
        // already.
        insertInTimeLocked(CursorFrame{t, position});
    }
}

// Holds mutex_ except while sampling; the waits release it too. Without a sampling interval the
// worker only serves the samples that resume() queues.
void CursorTracker::runWorker(const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    const bool periodic = services_.samplingInterval > 0;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(services_.samplingInterval, 0.0)));
    auto next = Clock::now() + std::chrono::milliseconds(20);
    const auto due = [this] { return !dueSamples_.isEmpty(); };
    std::unique_lock lock(mutex_);
    for (;;) {
        if (periodic) {
            workerWake_.wait_until(lock, stop, next, due);
        } else {
            workerWake_.wait(lock, stop, due);
        }
        // A sample due at a resume is taken even when the tracker is stopping.
        if (!dueSamples_.isEmpty()) {
            const double t = dueSamples_.takeFirst();
            // takeSample() locks mutex_ itself. The `continue` then looks at the queue again, so
            // several due samples are all taken before a stop is heeded.
            lock.unlock();
            takeSample(t);
            lock.lock();
            continue;
        }
        if (stop.stop_requested()) {
            return;
        }
        if (periodic && Clock::now() >= next) {
            lock.unlock();
            samplePosition();
            lock.lock();
            // Keeps to the regular beat when on time, and skips missed beats when late. With an
            // interval of 0.02 s, a poll due at 1.00 that ends at 1.10 is followed by one at 1.10,
            // not by a burst making up for 1.02 to 1.08.
            next = std::max(next + interval, Clock::now());
        }
    }
}

// Must be called without mutex_: the worker needs it to take its last due samples and return, so
// the join would otherwise never end. Runs from start(), stop() and the destructor, so the parts
// may be gone already.
void CursorTracker::stopSources() {
    checkpoint_.reset();
    if (source_) {
        source_->stop();
        source_.reset();
    }
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    InAppInputFilter::dispose(inAppFilter_);
}

Point CursorTracker::mapped(const QPointF& global) const {
    // Example: on a display at x = 1920 with a crop at x = 100, a pointer at 2100 maps to 80. A
    // pointer outside the crop is kept, held at the nearest edge.
    const double x = global.x() - displayBounds_.x() - captureRect_.x();
    const double y = global.y() - displayBounds_.y() - captureRect_.y();
    // A side that is not a positive number clamps to 0.
    auto side = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    return {std::clamp(x, 0.0, side(screenSize_.width)),
            std::clamp(y, 0.0, side(screenSize_.height))};
}

// Leaves out a pause that is still running: eventTimeLocked() therefore tests paused_ first, and
// stop() subtracts that pause itself. The caller holds mutex_.
double CursorTracker::recordingTimeLocked(double now) const {
    return now - startTime_ - accumulatedPause_;
}

std::optional<double> CursorTracker::eventTimeLocked(bool raiseToZero) const {
    if (paused_) {
        return std::nullopt;
    }
    double t = recordingTimeLocked(services_.clock());
    if (raiseToZero) {
        t = std::max(t, 0.0);
    }
    if (!std::isfinite(t) || t < 0) {
        return std::nullopt;
    }
    return t;
}

// Callers read the time and append within one hold of mutex_; releasing it in between could let
// another thread's later frame in first and break the time order.
void CursorTracker::appendLocked(const CursorFrame& frame) {
    if (frames_.isEmpty() || !repeats(frames_.last(), frame)) {
        frames_.append(frame);
    }
}

void CursorTracker::insertInTimeLocked(const CursorFrame& frame) {
    qsizetype at = frames_.size();
    // Searches from the end, as a late sample belongs near it. With frames at 9.8, 10.02 and
    // 10.05, a sample for 10.0 goes in at index 1; one with an equal time goes after the frame
    // already there.
    while (at > 0 && frames_[at - 1].timestamp > frame.timestamp) {
        --at;
    }
    if (at == 0 || !repeats(frames_[at - 1], frame)) {
        frames_.insert(at, frame);
    }
}

bool CursorTracker::repeats(const CursorFrame& previous, const CursorFrame& frame) {
    const double d = distance(previous.position, frame.position);
    // Example: a left press 0.04 s after the last frame's left press and 3 pixels away is the same
    // click; at 0.07 s, or 5 pixels away, it is a new one.
    if (frame.clickType) {
        // The button state is compared too: a quick press and release of another button
        // share the click type `other` but are two events.
        return previous.clickType == frame.clickType && previous.isClicking == frame.isClicking &&
               std::abs(frame.timestamp - previous.timestamp) < kClickRepeatSeconds &&
               d < kClickRepeatDistance;
    }
    if (frame.isPlainMove() && previous.isPlainMove()) {
        const double dt = frame.timestamp - previous.timestamp;
        // A move of 1 pixel is dropped 5 ms after the previous frame but kept after 10 ms, as the
        // limit is about 8.3 ms. Distance counts from the last frame kept, so a slow drift still
        // shows once it adds up to half a pixel.
        return d < kMoveMinDistance || (d < kMoveSlowDistance && dt >= 0 && dt < kMoveMinInterval);
    }
    // What is left, such as a wheel step or a move right after a click, is kept however close it
    // is.
    return false;
}

}  // namespace quillorbit
