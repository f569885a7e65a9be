#include "platform/capture/ScreenStream.h"

#include "platform/base/ExceptionBoundary.h"
#include "platform/base/SteadyClock.h"

#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/TickPacer.h"
#include "platform/capture/XcbConnection.h"
#include "platform/capture/XcbReply.h"

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quillorbit {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const QString& caseName, const QString& message) {
    throw CaptureBackendError(caseName, message);
}

// A System V shared-memory segment attached to this process and to the X server. The segment
// is marked for removal as soon as both sides hold it, so it never outlives them.
class ShmSegment {
  public:
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    static std::unique_ptr<ShmSegment> create(xcb_connection_t* c, size_t bytes) {
        std::unique_ptr<ShmSegment> segment(new ShmSegment(c));
        segment->id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment->id_ < 0) {
            fail(QStringLiteral("sharedMemoryFailed"),
                 QString::fromLocal8Bit(std::strerror(errno)));
        }
        void* address = shmat(segment->id_, nullptr, SHM_RDONLY);
        if (address == reinterpret_cast<void*>(-1)) {
            const int err = errno;
            shmctl(segment->id_, IPC_RMID, nullptr);
            segment->id_ = -1;
            fail(QStringLiteral("sharedMemoryFailed"), QString::fromLocal8Bit(std::strerror(err)));
        }
        segment->data_ = static_cast<const uchar*>(address);
        segment->seg_ = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_checked(c, segment->seg_, segment->id_, 0)));
        shmctl(segment->id_, IPC_RMID, nullptr);
        if (error) {
            segment->seg_ = 0;
            fail(QStringLiteral("sharedMemoryFailed"),
                 QStringLiteral("The X server could not attach the shared-memory segment."));
        }
        return segment;
    }

    // Detaches only this process's mapping: images that wrap the pixels may outlive the X
    // connection, so the server side is detached separately, by detachFromServer().
    ~ShmSegment() {
        if (data_) {
            shmdt(data_);
        }
    }

    // Lets the X server go of the segment; call while the connection is open.
    void detachFromServer() {
        if (seg_ != 0) {
            xcb_shm_detach(connection_, seg_);
            xcb_flush(connection_);
            seg_ = 0;
        }
    }

    quint32 seg() const { return seg_; }
    const uchar* data() const { return data_; }

  private:
    explicit ShmSegment(xcb_connection_t* c) : connection_(c) {}

    xcb_connection_t* connection_;
    int id_ = -1;
    quint32 seg_ = 0;
    const uchar* data_ = nullptr;
};

// A segment the X server grabs into and whose pixels the delivered images share. `held` is
// true from the grab until the last image over the pixels is gone; the segment is overwritten
// only when it is false.
struct PooledSegment {
    std::unique_ptr<ShmSegment> shm;
    std::atomic<bool> held{false};
};

// The last image over a pooled segment's pixels let go: the segment may be grabbed into again.
// The release store orders that holder's reads of the pixels before the next grab, whose
// acquire load sees it.
void releaseSegment(void* info) {
    auto* owner = static_cast<std::shared_ptr<PooledSegment>*>(info);
    (*owner)->held.store(false, std::memory_order_release);
    delete owner;
}

}  // namespace

class ScreenStream::Impl {
  public:
    Impl(XcbConnection connection, const ScreenStreamConfig& config, QRect area,
         FrameHandler handler)
        : connection_(std::move(connection)),
          config_(config),
          area_(area),
          handler_(std::move(handler)) {}

    ~Impl() {
        stop();
        damageDestroy();
        for (const std::shared_ptr<PooledSegment>& segment : pool_) {
            segment->shm->detachFromServer();
        }
        if (copySegment_) {
            copySegment_->detachFromServer();
        }
    }

    void setUp() {
        xcb_connection_t* c = connection_.get();
        if (connection_.rootDepth() != 24 && connection_.rootDepth() != 32) {
            fail(QStringLiteral("unsupportedDisplay"),
                 QStringLiteral("The X display has colour depth %1; 24 or 32 is needed.")
                     .arg(connection_.rootDepth()));
        }
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
        if (!shm || !shm->present) {
            fail(QStringLiteral("sharedMemoryFailed"),
                 QStringLiteral("The X server has no MIT-SHM extension."));
        }

        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (damage && damage->present) {
            XcbReply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(
                c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr));
            XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
                c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
                nullptr));
            if (fixes && version) {
                damage_ = xcb_generate_id(c);
                XcbReply<xcb_generic_error_t> error(xcb_request_check(
                    c, xcb_damage_create_checked(c, damage_, connection_.root(),
                                                 XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
                if (error) {
                    damage_ = 0;
                } else {
                    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
                }
            }
        }
        // Proves the segments work before the thread starts (a failure to make one throws).
        pool_.push_back(std::make_shared<PooledSegment>());
        pool_.back()->shm = ShmSegment::create(c, segmentBytes());
        // Without Damage every tick grabs.
        last_ = grab();
        if (last_.isNull()) {
            fail(QStringLiteral("grabFailed"),
                 QStringLiteral("The screen area could not be read from the X server."));
        }
        // A throwing frame handler ends the stream with its message as the failure.
        thread_ = std::thread([this] {
            catchAtBoundary([this] { run(); }, [this](const QString& m) { setFailure(m); });
        });
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    ScreenStreamStats stats() const {
        std::lock_guard lock(mutex_);
        return stats_;
    }

    std::optional<QString> failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    // Grabs the area into a free pooled segment and returns an image over its pixels, which
    // the segment keeps until the image and all its copies are gone: no copy and no pass over
    // the pixels. When every pooled segment is still held (consumers keep more images than the
    // pool has), the area is grabbed into a segment of its own and copied out. A scaled frame
    // is always a new image. A null image on failure.
    QImage grab() {
        std::shared_ptr<PooledSegment> pooled = freeSegment();
        ShmSegment* segment = pooled ? pooled->shm.get() : copySegment();
        if (segment == nullptr || !grabInto(*segment)) {
            return {};
        }
        const int w = area_.width();
        const int h = area_.height();
        const qsizetype bytesPerLine = qsizetype{w} * 4;
        if (area_.size() != config_.frameSize || !pooled) {
            const QImage view(segment->data(), w, h, bytesPerLine, QImage::Format_RGB32);
            QImage copy =
                area_.size() != config_.frameSize
                    ? view.scaled(config_.frameSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    : view.copy();
            // The X server's pad byte becomes opaque alpha in the copy.
            copy.convertTo(QImage::Format_ARGB32);
            copy.reinterpretAsFormat(QImage::Format_RGB32);
            return copy;
        }
        pooled->held.store(true, std::memory_order_relaxed);
        return QImage(segment->data(), w, h, bytesPerLine, QImage::Format_RGB32, releaseSegment,
                      new std::shared_ptr<PooledSegment>(pooled));
    }

    bool grabInto(const ShmSegment& segment) {
        xcb_connection_t* c = connection_.get();
        xcb_generic_error_t* rawError = nullptr;
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, connection_.root(), static_cast<int16_t>(area_.x()),
                              static_cast<int16_t>(area_.y()), static_cast<uint16_t>(area_.width()),
                              static_cast<uint16_t>(area_.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              segment.seg(), 0),
            &rawError));
        const XcbReply<xcb_generic_error_t> error(rawError);
        return reply && !error;
    }

    // A pooled segment no delivered image holds, made when the pool still has room; null when
    // all are held or a new one cannot be made.
    std::shared_ptr<PooledSegment> freeSegment() {
        for (const std::shared_ptr<PooledSegment>& segment : pool_) {
            if (!segment->held.load(std::memory_order_acquire)) {
                return segment;
            }
        }
        const size_t budget =
            std::clamp<size_t>(kPoolBytes / segmentBytes(), kMinPoolSize, kMaxPoolSize);
        if (pool_.size() >= budget) {
            return nullptr;
        }
        try {
            auto segment = std::make_shared<PooledSegment>();
            segment->shm = ShmSegment::create(connection_.get(), segmentBytes());
            pool_.push_back(segment);
            return segment;
        } catch (const CaptureBackendError&) {
            return nullptr;
        }
    }

    // The segment of the copying fallback, made on first use; null when it cannot be made.
    ShmSegment* copySegment() {
        if (!copySegment_) {
            try {
                copySegment_ = ShmSegment::create(connection_.get(), segmentBytes());
            } catch (const CaptureBackendError&) {
                return nullptr;
            }
        }
        return copySegment_.get();
    }

    size_t segmentBytes() const { return static_cast<size_t>(area_.width()) * area_.height() * 4; }

    // Reads pending events; true when Damage reported a change.
    bool drainDamage() {
        xcb_connection_t* c = connection_.get();
        bool damaged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if (damage_ != 0 && (event->response_type & 0x7f) == damageEvent_) {
                damaged = true;
            }
            std::free(event);
        }
        if (damaged) {
            xcb_damage_subtract(c, damage_, XCB_NONE, XCB_NONE);
            xcb_flush(c);
        }
        return damaged;
    }

    void damageDestroy() {
        if (damage_ != 0) {
            xcb_damage_destroy(connection_.get(), damage_);
            xcb_flush(connection_.get());
            damage_ = 0;
        }
    }

    void setFailure(const QString& message) {
        std::lock_guard lock(mutex_);
        failure_ = message;
    }

    void run() {
        TickPacer pacer(config_.framesPerSecond, steadyNanoseconds(), kMaxLagNs);
        // The first image came from setUp(); Damage events queued since then mark it stale.
        bool dirty = damage_ == 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                const auto deadline = Clock::time_point(std::chrono::nanoseconds(pacer.wakeTime()));
                if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) {
                    return;
                }
            }
            const TickPacer::Grab tick = pacer.grabbing(steadyNanoseconds());
            xcb_connection_t* c = connection_.get();
            if (xcb_connection_has_error(c)) {
                setFailure(QStringLiteral("The connection to the X display was lost."));
                return;
            }
            // Ticks passed over while the stream was too far behind hold the picture before
            // them, so the recording keeps its constant rate: a viewer sees what a gap in the
            // frames would show, that picture held.
            for (qint64 t = tick.tick - tick.skipped; t < tick.tick; ++t) {
                handler_(ScreenFrame{last_, pacer.tickTime(t), pacer.durationNs(), true});
            }
            dirty = drainDamage() || dirty || damage_ == 0;
            bool repeated = true;
            if (dirty) {
                QImage image = grab();
                if (image.isNull()) {
                    setFailure(
                        QStringLiteral("The screen area could not be read from the X server."));
                    return;
                }
                last_ = std::move(image);
                repeated = false;
                dirty = false;
            }
            handler_(ScreenFrame{last_, pacer.tickTime(tick.tick), pacer.durationNs(), repeated});
            pacer.delivered();
            std::lock_guard lock(mutex_);
            stats_.delivered += 1 + tick.skipped;
            stats_.repeated += (repeated ? 1 : 0) + tick.skipped;
            stats_.grabbed += repeated ? 0 : 1;
            stats_.lateTicks += tick.late ? 1 : 0;
            stats_.missedTicks += tick.skipped;
        }
    }

    XcbConnection connection_;  // capture thread only once started
    const ScreenStreamConfig config_;
    const QRect area_;
    FrameHandler handler_;
    quint32 damage_ = 0;      // set before the thread starts
    quint8 damageEvent_ = 0;  // set before the thread starts
    QImage last_;             // capture thread only once started
    // Segments grabbed into and lent to delivered images (see grab()); a fresh segment costs a
    // round trip and page faults of several megabytes, so they are made only while the
    // consumers (the writer's queue, the previous frame) hold all the others. Capture thread
    // only once started. The pool holds as many segments as fit in kPoolBytes, within
    // kMinPoolSize...kMaxPoolSize: enough for half a second of frames queued at 60 fps at
    // 1920x1080, when the encoder falls behind.
    static constexpr size_t kPoolBytes = size_t{256} << 20;
    static constexpr size_t kMinPoolSize = 4;
    static constexpr size_t kMaxPoolSize = 32;
    // How far behind its ticks the stream may run before it skips ticks (see TickPacer).
    static constexpr qint64 kMaxLagNs = 100'000'000;
    std::vector<std::shared_ptr<PooledSegment>> pool_;
    std::unique_ptr<ShmSegment> copySegment_;  // capture thread only once started
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;           // guarded by mutex_
    ScreenStreamStats stats_;         // guarded by mutex_
    std::optional<QString> failure_;  // guarded by mutex_
};

ScreenStream::ScreenStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ScreenStream::~ScreenStream() = default;

std::unique_ptr<ScreenStream> ScreenStream::start(const ScreenStreamConfig& config,
                                                  FrameHandler handler) {
    XcbConnection connection = XcbConnection::open(config.displayName);
    const QRect root(0, 0, connection.rootWidth(), connection.rootHeight());
    const QRect area = config.sourceArea.intersected(root);
    if (area.isEmpty() || config.frameSize.isEmpty()) {
        fail(QStringLiteral("invalidArea"),
             QStringLiteral("The screen area to record lies outside the display."));
    }
    auto impl = std::make_unique<Impl>(std::move(connection), config, area, std::move(handler));
    impl->setUp();
    return std::unique_ptr<ScreenStream>(new ScreenStream(std::move(impl)));
}

void ScreenStream::stop() {
    impl_->stop();
}

ScreenStreamStats ScreenStream::stats() const {
    return impl_->stats();
}

std::optional<QString> ScreenStream::failure() const {
    return impl_->failure();
}

}  // namespace quillorbit
