#include "platform/capture/ScreenStream.h"

#include "platform/base/ExceptionBoundary.h"

#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/XcbConnection.h"

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace quillorbit {

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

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
        Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_checked(c, segment->seg_, segment->id_, 0)));
        shmctl(segment->id_, IPC_RMID, nullptr);
        if (error) {
            segment->seg_ = 0;
            fail(QStringLiteral("sharedMemoryFailed"),
                 QStringLiteral("The X server could not attach the shared-memory segment."));
        }
        return segment;
    }

    ~ShmSegment() {
        if (seg_ != 0) {
            xcb_shm_detach(connection_, seg_);
            xcb_flush(connection_);
        }
        if (data_) {
            shmdt(data_);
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
        segment_ = ShmSegment::create(c, static_cast<size_t>(area_.width()) * area_.height() * 4);

        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (damage && damage->present) {
            Reply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(
                c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr));
            Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
                c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
                nullptr));
            if (fixes && version) {
                damage_ = xcb_generate_id(c);
                Reply<xcb_generic_error_t> error(xcb_request_check(
                    c, xcb_damage_create_checked(c, damage_, connection_.root(),
                                                 XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
                if (error) {
                    damage_ = 0;
                } else {
                    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
                }
            }
        }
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
    // Copies the area out of the shared segment into an image; a null image on failure.
    QImage grab() {
        xcb_connection_t* c = connection_.get();
        Reply<xcb_generic_error_t> error;
        xcb_generic_error_t* rawError = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, connection_.root(), static_cast<int16_t>(area_.x()),
                              static_cast<int16_t>(area_.y()), static_cast<uint16_t>(area_.width()),
                              static_cast<uint16_t>(area_.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              segment_->seg(), 0),
            &rawError));
        error.reset(rawError);
        if (!reply || error) {
            return {};
        }
        const QSize areaSize = area_.size();
        const bool scaling = areaSize != config_.frameSize;
        QImage spare;
        QImage* target = scaling ? &staging_ : reusable(areaSize);
        if (target == nullptr) {
            spare = QImage(areaSize, QImage::Format_RGB32);
            target = &spare;
        }
        if (target->size() != areaSize || !target->isDetached()) {
            *target = QImage(areaSize, QImage::Format_RGB32);
        }
        if (target->isNull()) {
            return {};
        }
        // One copy of the whole area (rows of both are width * 4 bytes), then the X server's
        // unused pad byte becomes opaque alpha in place.
        std::memcpy(target->bits(), segment_->data(), static_cast<size_t>(target->sizeInBytes()));
        target->convertTo(QImage::Format_ARGB32);
        target->reinterpretAsFormat(QImage::Format_RGB32);
        if (scaling) {
            return target->scaled(config_.frameSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        return *target;
    }

    // A pooled image of `size` that no one else holds, so its pixels can be overwritten in
    // place, or null when every pooled image is still in use. A fresh image costs an
    // allocation and page faults of several megabytes at every frame, which a capture at the
    // full frame rate cannot afford, so delivered images come back here once every consumer
    // (the writer's queue, the previous frame) has let go of them.
    QImage* reusable(QSize size) {
        for (QImage& slot : pool_) {
            if (slot.size() == size && slot.isDetached()) {
                // The last holder let go on another thread by an ordered decrement of the
                // reference count. Taking and dropping a reference here is an ordered
                // read-modify-write of that count, so the holder's reads of the pixels happen
                // before the copy that overwrites them.
                { const QImage acquire = slot; }
                return &slot;
            }
        }
        if (pool_.size() < kPoolSize) {
            pool_.emplace_back(size, QImage::Format_RGB32);
            return &pool_.back();
        }
        return nullptr;
    }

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
        const int fps = std::max(1, config_.framesPerSecond);
        const qint64 startNs = nowNs();
        const auto tickTime = [&](qint64 k) { return startNs + k * 1'000'000'000 / fps; };
        const qint64 durationNs = 1'000'000'000 / fps;
        // The first image came from setUp(); Damage events queued since then mark it stale.
        bool dirty = damage_ == 0;
        qint64 tick = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                const auto deadline = Clock::time_point(std::chrono::nanoseconds(tickTime(tick)));
                if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) {
                    return;
                }
            }
            xcb_connection_t* c = connection_.get();
            if (xcb_connection_has_error(c)) {
                setFailure(QStringLiteral("The connection to the X display was lost."));
                return;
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
            handler_(ScreenFrame{last_, tickTime(tick), durationNs, repeated});

            // Ticks that have already passed are skipped, so the stream never falls behind.
            const qint64 now = nowNs();
            qint64 next = tick + 1;
            const qint64 due = (now - startNs) * fps / 1'000'000'000;
            std::lock_guard lock(mutex_);
            ++stats_.delivered;
            if (repeated) {
                ++stats_.repeated;
            } else {
                ++stats_.grabbed;
            }
            if (due > next) {
                stats_.missedTicks += due - next;
                next = due;
            }
            tick = next;
        }
    }

    XcbConnection connection_;  // capture thread only once started
    const ScreenStreamConfig config_;
    const QRect area_;
    FrameHandler handler_;
    std::unique_ptr<ShmSegment> segment_;  // capture thread only once started
    quint32 damage_ = 0;                   // set before the thread starts
    quint8 damageEvent_ = 0;               // set before the thread starts
    QImage last_;                          // capture thread only once started
    // Images handed out and reused once released (see reusable()); capture thread only once
    // started.
    static constexpr size_t kPoolSize = 16;
    std::deque<QImage> pool_;
    QImage staging_;  // the grabbed area before scaling; capture thread only once started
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
