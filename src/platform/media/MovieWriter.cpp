#include "platform/media/MovieWriter.h"

#include "platform/base/ExceptionBoundary.h"
#include "platform/media/AudioTrackEncoder.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/FrameThinning.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"
#include "platform/media/MovieMuxer.h"
#include "platform/media/VideoTrackEncoder.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

namespace quillorbit {

namespace {

// Real-time mode: what was encoded is written out as a fragment at least this often (wall time).
constexpr std::chrono::milliseconds kFragmentInterval{250};
// Real-time mode: the audio encoder is woken once this many sample frames wait (an AAC frame),
// not for every buffer of a sound server that delivers a millisecond at a time.
constexpr qint64 kAudioWakeFrames = 1024;

struct VideoItem {
    QImage image;              // null once converted into `picture`
    ffmpeg::FramePtr picture;  // the encoder's YUV picture, when converted ahead
    qint64 pts = 0;            // at VideoTrackEncoder::kTimescale
};

struct AudioItem {
    std::vector<float> samples;  // interleaved
    qint64 position = 0;         // first sample's position on the track, in sample frames
};

MediaError optionError(const QString& message) {
    return MediaError(QStringLiteral("invalidOptions"), message);
}

void checkOptions(const MovieWriterOptions& o) {
    if (!o.video && !o.audio) {
        throw optionError(QStringLiteral("A movie needs a video or an audio track."));
    }
    if (o.video && o.container == MovieContainer::AppleM4A) {
        throw optionError(QStringLiteral("An M4A file cannot hold a video track."));
    }
    if (o.video && (o.video->width < 2 || o.video->height < 2 || o.video->frameRate < 1)) {
        throw optionError(QStringLiteral("The video size or frame rate is invalid."));
    }
    if (o.audio && (o.audio->sampleRate < 8000 || o.audio->sampleRate > 192000 ||
                    o.audio->channelCount < 1 || o.audio->channelCount > 8)) {
        throw optionError(QStringLiteral("The audio sample rate or channel count is invalid."));
    }
    if (o.videoQueueCapacity < 1 || o.audioQueueCapacity < 1) {
        throw optionError(QStringLiteral("The queue capacity must be at least 1."));
    }
}

// A real-time queue's span at `timescale`; 0 when none is set.
qint64 spanAt(const MovieWriterOptions& o, MediaTime span, int timescale) {
    if (!o.realTime || span.timescale <= 0 || span.value <= 0) {
        return 0;
    }
    return av_rescale(span.value, timescale, span.timescale);
}

}  // namespace

// Four threads besides the callers': the converter turns queued pictures into YUV ahead of the
// video encoding thread, which encodes them; the audio encoding thread encodes the sound, so
// sound never waits behind pictures; in real-time mode the fragment writer writes out what was
// encoded every kFragmentInterval. Each queue has its own lock; the muxer and the video track's
// pictures (PicturePool) have theirs, never held while taking another. Flags the threads watch
// are atomics, set before every queue's lock is taken and its threads woken (wakeAll), so no
// wake-up is lost.
class MovieWriter::Impl {
  public:
    Impl(QString path, MovieWriterOptions options, std::function<void()> encoderGate)
        : path_(std::move(path)),
          options_(std::move(options)),
          encoderGate_(std::move(encoderGate)) {}

    ~Impl() { stopThreads(true); }

    void open();
    AppendResult appendVideo(const QImage& frame, MediaTime time);
    AppendResult appendAudio(std::span<const float> samples, MediaTime time);
    bool readyForVideo() const;
    bool readyForAudio() const;
    void finish();
    void cancel();
    Status status() const { return status_; }
    int peakVideoPictures() const { return video_ ? video_->pictures().peakAlive() : 0; }
    QString errorMessage() const {
        std::scoped_lock lock(errorMutex_);
        return error_;
    }

    const QString path_;
    const MovieWriterOptions options_;
    // The test's seam (see create()); empty in use. Read-only.
    const std::function<void()> encoderGate_;
    std::atomic<qint64> droppedVideo_{0};
    std::atomic<qint64> droppedAudio_{0};
    std::atomic<qint64> queueFullAudioFrames_{0};   // of the buffers dropped
    std::atomic<qint64> overlappedAudioFrames_{0};  // left out by the encoder
    std::atomic<qint64> encodedVideo_{0};
    std::atomic<qint64> encodedAudio_{0};

  private:
    void convertPictures();
    void encodeVideo();
    void encodeAudio();
    void writeFragments();
    bool stopping() const { return cancelRequested_ || status_ != Status::Writing; }
    void passEncoderGate(std::unique_lock<std::mutex>& lock, std::condition_variable& work,
                         const std::function<bool()>& ready);
    std::vector<qint64> queuedTimes() const;
    FrameThinning::Queue thinningView(const std::vector<qint64>& times) const;
    void letGo(size_t index);
    void keepForReuse(ffmpeg::FramePtr& picture);
    void wakeAll();
    void clearQueues();
    void fail(const QString& message);
    void stopThreads(bool cancel);

    // Set up by open() before the threads start; from then on the muxer is shared as its header
    // says, each encoder is its encoding thread's alone (the converter uses the video encoder's
    // converter as PictureConverter allows). The encoders refer to the muxer, so they go first.
    std::unique_ptr<MovieMuxer> muxer_;
    std::unique_ptr<VideoTrackEncoder> video_;
    std::unique_ptr<AudioTrackEncoder> audio_;
    std::optional<FrameThinning> thinning_;  // real-time video only; read-only after open()
    qint64 audioSpanFrames_ = 0;             // real-time bound of the audio queue; 0: none

    std::atomic<Status> status_{Status::Writing};
    std::atomic<bool> finishRequested_{false};
    std::atomic<bool> cancelRequested_{false};
    mutable std::mutex errorMutex_;
    QString error_;  // guarded by errorMutex_

    mutable std::mutex videoMutex_;
    std::condition_variable conversionWork_;  // converter waits; guarded by videoMutex_
    std::condition_variable videoWork_;       // video encoder waits; guarded by videoMutex_
    std::condition_variable videoSpace_;      // offline appenders wait; guarded by videoMutex_
    std::deque<VideoItem> videoQueue_;        // guarded by videoMutex_
    // How many items at the front of videoQueue_ the video encoder may take: those the converter
    // has converted (or could not).
    size_t videoReady_ = 0;  // guarded by videoMutex_
    // The converter is converting the item at videoReady_, the lock let go meanwhile; that item
    // stays in the queue until it is done.
    bool converting_ = false;             // guarded by videoMutex_
    qint64 lastVideoPts_ = -1;            // guarded by videoMutex_
    std::optional<qint64> lastTakenPts_;  // by the video encoder; guarded by videoMutex_

    mutable std::mutex audioMutex_;
    std::condition_variable audioWork_;   // audio encoder waits; guarded by audioMutex_
    std::condition_variable audioSpace_;  // offline appenders wait; guarded by audioMutex_
    std::deque<AudioItem> audioQueue_;    // guarded by audioMutex_
    qint64 audioQueuedFrames_ = 0;        // sample frames in audioQueue_; audioMutex_

    std::mutex fragmentMutex_;
    std::condition_variable fragmentStop_;  // guarded by fragmentMutex_
    bool stopFragments_ = false;            // guarded by fragmentMutex_

    // Started by open(), joined by stopThreads(); declared last so they end before the state
    // they use goes.
    std::thread converter_;
    std::thread videoEncoder_;
    std::thread audioEncoder_;
    std::thread fragmentWriter_;
};

void MovieWriter::Impl::open() {
    const MovieWriterOptions& o = options_;
    checkOptions(o);
    muxer_ = std::make_unique<MovieMuxer>(path_, o.container);
    if (o.video) {
        video_ = std::make_unique<VideoTrackEncoder>(*o.video, o.realTime, *muxer_);
        if (o.realTime) {
            thinning_.emplace(spanAt(o, o.videoQueueSpan, VideoTrackEncoder::kTimescale),
                              static_cast<size_t>(o.videoQueueCapacity));
        }
    }
    if (o.audio) {
        audio_ = std::make_unique<AudioTrackEncoder>(*o.audio, *muxer_);
        audioSpanFrames_ = spanAt(o, o.audioQueueSpan, o.audio->sampleRate);
    }
    muxer_->start(o.realTime, o.video.has_value());

    const auto onFailure = [this](const QString& m) { fail(m); };
    if (o.realTime) {
        fragmentWriter_ = std::thread(
            [this, onFailure] { catchAtBoundary([this] { writeFragments(); }, onFailure); });
    }
    if (video_) {
        converter_ = std::thread(
            [this, onFailure] { catchAtBoundary([this] { convertPictures(); }, onFailure); });
        videoEncoder_ = std::thread(
            [this, onFailure] { catchAtBoundary([this] { encodeVideo(); }, onFailure); });
    }
    if (audio_) {
        audioEncoder_ = std::thread(
            [this, onFailure] { catchAtBoundary([this] { encodeAudio(); }, onFailure); });
    }
}

MovieWriter::AppendResult MovieWriter::Impl::appendVideo(const QImage& frame, MediaTime time) {
    if (!video_ || frame.isNull() || time.timescale <= 0 || time.value < 0) {
        return AppendResult::Rejected;
    }
    const qint64 pts = av_rescale(time.value, VideoTrackEncoder::kTimescale, time.timescale);
    std::unique_lock lock(videoMutex_);
    if (stopping() || finishRequested_) {
        return AppendResult::Failed;
    }
    if (pts <= lastVideoPts_) {
        return AppendResult::Rejected;
    }
    if (thinning_) {
        for (;;) {
            const std::vector<qint64> times = queuedTimes();
            const FrameThinning::Verdict verdict = thinning_->admit(thinningView(times), pts);
            if (verdict.kind == FrameThinning::Verdict::Kind::Fits) {
                break;
            }
            if (verdict.kind == FrameThinning::Verdict::Kind::DropNew) {
                ++droppedVideo_;
                return AppendResult::Dropped;
            }
            letGo(verdict.index);
        }
    } else {
        const auto capacity = static_cast<size_t>(options_.videoQueueCapacity);
        videoSpace_.wait(lock, [&] { return videoQueue_.size() < capacity || stopping(); });
        if (stopping()) {
            return AppendResult::Failed;
        }
    }
    lastVideoPts_ = pts;
    videoQueue_.push_back(VideoItem{frame, nullptr, pts});
    conversionWork_.notify_one();
    return AppendResult::Accepted;
}

// Under videoMutex_: the queue as FrameThinning sees it, `times` being queuedTimes(). The
// movie's first frame, which sets its time zero, stays until the encoder takes it, and the frame
// being converted stays.
FrameThinning::Queue MovieWriter::Impl::thinningView(const std::vector<qint64>& times) const {
    FrameThinning::Queue queue;
    queue.times = times;
    queue.pinned = lastTakenPts_ || videoQueue_.empty() ? 0 : 1;
    if (converting_) {
        queue.busy = videoReady_;
    }
    queue.lastTaken = lastTakenPts_;
    return queue;
}

// Under videoMutex_.
std::vector<qint64> MovieWriter::Impl::queuedTimes() const {
    std::vector<qint64> times;
    times.reserve(videoQueue_.size());
    for (const VideoItem& item : videoQueue_) {
        times.push_back(item.pts);
    }
    return times;
}

// Under videoMutex_: lets the queued frame at `index` go (never the one being converted),
// counted as dropped.
void MovieWriter::Impl::letGo(size_t index) {
    const auto at = videoQueue_.begin() + static_cast<std::ptrdiff_t>(index);
    keepForReuse(at->picture);
    videoQueue_.erase(at);
    if (index < videoReady_) {
        --videoReady_;
    }
    ++droppedVideo_;
}

// Gives a picture the encoder took, or that was let go, back to the track's pictures for the
// converter to fill again (kept there when no other frame shares its pixels, a repeat converted
// with it).
void MovieWriter::Impl::keepForReuse(ffmpeg::FramePtr& picture) {
    video_->pictures().giveBack(std::move(picture));
}

// The converter thread. A recording's caller appends from the thread that grabs the screen,
// which must be back for the next tick however busy the machine is: it only queues the picture,
// and this thread converts the pictures in order while the encoder encodes those before them;
// an export's conversion likewise runs beside its encoding. The queue then holds YUV pictures
// (3/8 of the BGRA size) instead of the caller's images, whose memory (a screen grab's shared
// segment, an export's drawn picture) is given back as soon as each is converted. The item being
// converted is never the encoder's to take (it lies past videoReady_) and no newer frame makes
// it go (converting_); only fail() or a cancel remove it, and they end this thread first.
void MovieWriter::Impl::convertPictures() {
    const PictureConverter& converter = video_->converter();
    // The image converted last and its picture: a repeated frame (a still screen delivers the
    // same image again) shares that picture instead of being converted again.
    qint64 lastKey = 0;
    ffmpeg::FramePtr lastPicture;
    std::unique_lock lock(videoMutex_);
    for (;;) {
        conversionWork_.wait(lock, [&] {
            return stopping() || finishRequested_ || videoReady_ < videoQueue_.size();
        });
        if (stopping()) {
            return;
        }
        if (videoReady_ == videoQueue_.size()) {
            return;  // finish requested and every queued picture converted
        }
        const QImage image = videoQueue_[videoReady_].image;
        ffmpeg::FramePtr picture;
        if (lastPicture && image.cacheKey() == lastKey) {
            picture.reset(av_frame_clone(lastPicture.get()));
        } else if (converter.convertsDirectly(image)) {
            lastPicture.reset();  // the image it was for is gone
            converting_ = true;
            lock.unlock();
            picture = video_->pictures().take();
            if (picture) {
                picture = converter.convertDirectly(image, std::move(picture));
            }
            lastPicture.reset(picture ? av_frame_clone(picture.get()) : nullptr);
            lastKey = image.cacheKey();
            lock.lock();
            converting_ = false;
            if (stopping()) {
                return;
            }
        }
        // Without a picture (another format or size, or no memory for one) the encoding thread
        // converts the image itself.
        if (picture) {
            VideoItem& item = videoQueue_[videoReady_];
            item.picture = std::move(picture);
            item.image = QImage();
        }
        ++videoReady_;
        videoWork_.notify_one();
    }
}

// Holds the encoding thread at the test's gate (see MovieWriter::create), then waits
// again for its work, as what came meanwhile may change it.
void MovieWriter::Impl::passEncoderGate(std::unique_lock<std::mutex>& lock,
                                        std::condition_variable& work,
                                        const std::function<bool()>& ready) {
    if (!encoderGate_ || stopping()) {
        return;
    }
    lock.unlock();
    encoderGate_();
    lock.lock();
    work.wait(lock, ready);
}

// The video encoding thread: takes the converted frames in order until finish drains the queue.
void MovieWriter::Impl::encodeVideo() {
    const std::function<bool()> ready = [this] {
        return stopping() || videoReady_ > 0 || (finishRequested_ && videoQueue_.empty());
    };
    for (;;) {
        VideoItem item;
        {
            std::unique_lock lock(videoMutex_);
            videoWork_.wait(lock, ready);
            passEncoderGate(lock, videoWork_, ready);
            if (stopping()) {
                return;
            }
            if (videoQueue_.empty()) {
                break;  // finish requested and everything encoded
            }
            item = std::move(videoQueue_.front());
            videoQueue_.pop_front();
            --videoReady_;
            lastTakenPts_ = item.pts;
            videoSpace_.notify_all();
        }
        if (item.picture) {
            video_->encode(item.picture.get(), item.pts);
        } else {
            video_->encode(item.image, item.pts);
        }
        std::scoped_lock lock(videoMutex_);
        keepForReuse(item.picture);
        ++encodedVideo_;
    }
    video_->flush();
}

// The audio encoding thread: takes the queued sound, all that waits at once, until finish
// drains the queue. In real-time mode it is woken once an AAC frame's worth waits, not for
// every buffer. Without a video track the encoder gate is its.
void MovieWriter::Impl::encodeAudio() {
    const std::function<bool()> ready = [this] {
        return stopping() || finishRequested_ ||
               (options_.realTime ? audioQueuedFrames_ >= kAudioWakeFrames : !audioQueue_.empty());
    };
    for (;;) {
        std::deque<AudioItem> items;
        {
            std::unique_lock lock(audioMutex_);
            audioWork_.wait(lock, ready);
            if (!video_) {
                passEncoderGate(lock, audioWork_, ready);
            }
            if (stopping()) {
                return;
            }
            if (audioQueue_.empty()) {
                break;  // finish requested and everything encoded
            }
            items.swap(audioQueue_);
            audioQueuedFrames_ = 0;
            audioSpace_.notify_all();
        }
        const auto channels = static_cast<qint64>(options_.audio->channelCount);
        for (const AudioItem& item : items) {
            // Sound that overlaps what the track already holds (its clock moved back) is left
            // out by the encoder, and counted.
            const qint64 placed = audio_->place(item.samples, item.position);
            encodedAudio_ += placed;
            overlappedAudioFrames_ += static_cast<qint64>(item.samples.size()) / channels - placed;
        }
    }
    audio_->flush();
}

// The fragment writer's thread: a fragment every kFragmentInterval until stopped, whatever the
// encoders are doing.
void MovieWriter::Impl::writeFragments() {
    std::unique_lock lock(fragmentMutex_);
    while (!fragmentStop_.wait_for(lock, kFragmentInterval, [this] { return stopFragments_; })) {
        lock.unlock();
        muxer_->writeFragment();
        lock.lock();
    }
}

MovieWriter::AppendResult MovieWriter::Impl::appendAudio(std::span<const float> samples,
                                                         MediaTime time) {
    if (!audio_ || time.timescale <= 0 || time.value < 0) {
        return AppendResult::Rejected;
    }
    const auto channels = static_cast<size_t>(options_.audio->channelCount);
    if (samples.size() % channels != 0) {
        return AppendResult::Rejected;
    }
    std::unique_lock lock(audioMutex_);
    if (stopping() || finishRequested_) {
        return AppendResult::Failed;
    }
    if (samples.empty()) {
        return AppendResult::Accepted;
    }
    const auto capacity = static_cast<size_t>(options_.audioQueueCapacity);
    const auto frames = static_cast<qint64>(samples.size() / channels);
    // Real-time mode: the buffers waiting for the encoder last at most audioSpanFrames_.
    const bool tooLong = audioSpanFrames_ > 0 && !audioQueue_.empty() &&
                         audioQueuedFrames_ + frames > audioSpanFrames_;
    if (options_.realTime && (audioQueue_.size() >= capacity || tooLong)) {
        ++droppedAudio_;
        queueFullAudioFrames_ += frames;
        return AppendResult::Dropped;
    }
    audioSpace_.wait(lock, [&] { return audioQueue_.size() < capacity || stopping(); });
    if (stopping()) {
        return AppendResult::Failed;
    }
    const qint64 position = av_rescale(time.value, options_.audio->sampleRate, time.timescale);
    audioQueue_.push_back(AudioItem{std::vector<float>(samples.begin(), samples.end()), position});
    audioQueuedFrames_ += frames;
    if (!options_.realTime || audioQueuedFrames_ >= kAudioWakeFrames) {
        audioWork_.notify_one();
    }
    return AppendResult::Accepted;
}

bool MovieWriter::Impl::readyForVideo() const {
    std::scoped_lock lock(videoMutex_);
    if (stopping() || finishRequested_) {
        return false;
    }
    if (thinning_) {
        const std::vector<qint64> times = queuedTimes();
        return thinning_->fitsWithoutLettingGo(thinningView(times), lastVideoPts_);
    }
    return videoQueue_.size() < static_cast<size_t>(options_.videoQueueCapacity);
}

bool MovieWriter::Impl::readyForAudio() const {
    std::scoped_lock lock(audioMutex_);
    return !stopping() && !finishRequested_ &&
           audioQueue_.size() < static_cast<size_t>(options_.audioQueueCapacity) &&
           (audioSpanFrames_ == 0 || audioQueuedFrames_ < audioSpanFrames_);
}

void MovieWriter::Impl::wakeAll() {
    {
        std::scoped_lock lock(videoMutex_);
        conversionWork_.notify_all();
        videoWork_.notify_all();
        videoSpace_.notify_all();
    }
    {
        std::scoped_lock lock(audioMutex_);
        audioWork_.notify_all();
        audioSpace_.notify_all();
    }
    std::scoped_lock lock(fragmentMutex_);
    fragmentStop_.notify_all();
}

void MovieWriter::Impl::clearQueues() {
    {
        std::scoped_lock lock(videoMutex_);
        videoQueue_.clear();
        videoReady_ = 0;
    }
    std::scoped_lock lock(audioMutex_);
    audioQueue_.clear();
    audioQueuedFrames_ = 0;
}

void MovieWriter::Impl::fail(const QString& message) {
    Status writing = Status::Writing;
    {
        std::scoped_lock lock(errorMutex_);
        if (!status_.compare_exchange_strong(writing, Status::Failed)) {
            return;
        }
        error_ = message;
    }
    clearQueues();
    {
        std::scoped_lock lock(fragmentMutex_);
        stopFragments_ = true;
    }
    wakeAll();
}

// Ends the threads: with `cancel` at once, else once the encoders have drained their queues and
// flushed (the fragment writer last, so it writes nothing after them).
void MovieWriter::Impl::stopThreads(bool cancel) {
    (cancel ? cancelRequested_ : finishRequested_) = true;
    if (cancel) {
        std::scoped_lock lock(fragmentMutex_);
        stopFragments_ = true;
    }
    wakeAll();
    for (std::thread* t : {&converter_, &videoEncoder_, &audioEncoder_}) {
        if (t->joinable()) {
            t->join();
        }
    }
    {
        std::scoped_lock lock(fragmentMutex_);
        stopFragments_ = true;
    }
    fragmentStop_.notify_all();
    if (fragmentWriter_.joinable()) {
        fragmentWriter_.join();
    }
}

void MovieWriter::Impl::finish() {
    if (status_ == Status::Cancelled) {
        throw MediaError(QStringLiteral("cancelled"), QStringLiteral("The movie was cancelled."));
    }
    stopThreads(false);
    if (status_ == Status::Writing) {
        try {
            muxer_->complete();
            status_ = Status::Completed;
        } catch (...) {
            fail(quillorbit::errorMessage(std::current_exception()));
        }
    }
    if (status_ == Status::Failed) {
        throw MediaError(QStringLiteral("writeFailed"), errorMessage());
    }
}

void MovieWriter::Impl::cancel() {
    if (status_ == Status::Completed || status_ == Status::Cancelled) {
        return;
    }
    stopThreads(true);
    muxer_->abandon();
    QFile::remove(path_);
    status_ = Status::Cancelled;
    clearQueues();
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<MovieWriter> MovieWriter::create(const QString& path,
                                                 const MovieWriterOptions& options,
                                                 std::function<void()> encoderGate) {
    quietFfmpegLog();
    auto impl = std::make_unique<Impl>(path, options, std::move(encoderGate));
    try {
        impl->open();
    } catch (...) {
        impl.reset();
        QFile::remove(path);
        throw;
    }
    return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(impl)));
}

MovieWriter::MovieWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MovieWriter::~MovieWriter() {
    if (impl_->status() == Status::Writing) {
        impl_->cancel();
    }
}

const MovieWriterOptions& MovieWriter::options() const {
    return impl_->options_;
}
QString MovieWriter::path() const {
    return impl_->path_;
}

MovieWriter::AppendResult MovieWriter::appendVideoFrame(const QImage& frame,
                                                        MediaTime presentationTime) {
    return impl_->appendVideo(frame, presentationTime);
}

MovieWriter::AppendResult MovieWriter::appendAudioSamples(std::span<const float> interleaved,
                                                          MediaTime presentationTime) {
    return impl_->appendAudio(interleaved, presentationTime);
}

bool MovieWriter::isReadyForVideo() const {
    return impl_->readyForVideo();
}
bool MovieWriter::isReadyForAudio() const {
    return impl_->readyForAudio();
}
void MovieWriter::finish() {
    impl_->finish();
}
void MovieWriter::cancel() {
    impl_->cancel();
}
MovieWriter::Status MovieWriter::status() const {
    return impl_->status();
}
QString MovieWriter::errorMessage() const {
    return impl_->errorMessage();
}
qint64 MovieWriter::droppedVideoFrames() const {
    return impl_->droppedVideo_;
}
qint64 MovieWriter::droppedAudioBuffers() const {
    return impl_->droppedAudio_;
}
qint64 MovieWriter::droppedAudioFrames() const {
    return droppedAudioFramesQueueFull() + overlappedAudioFrames();
}
qint64 MovieWriter::droppedAudioFramesQueueFull() const {
    return impl_->queueFullAudioFrames_;
}
qint64 MovieWriter::overlappedAudioFrames() const {
    return impl_->overlappedAudioFrames_;
}
int MovieWriter::peakVideoPictures() const {
    return impl_->peakVideoPictures();
}
qint64 MovieWriter::encodedVideoFrames() const {
    return impl_->encodedVideo_;
}
qint64 MovieWriter::encodedAudioFrames() const {
    return impl_->encodedAudio_;
}

}  // namespace quillorbit
