/*
 * Captures from a camera through V4L2 streaming. start() lets Impl::open() agree on a format,
 * create the decoder, map and queue the driver's buffers, turn the stream on and last of all start
 * the thread. That thread loops in run(): wait for a filled buffer, decode it, pass the picture to
 * the handler, give the buffer back. stop() sets a flag, joins the thread and then turns the
 * stream off. The two threads share the atomic flag and a failure text behind a mutex.
 */
#include "platform/capture/CameraStream.h"

#include "platform/base/ExceptionBoundary.h"
#include "platform/base/SteadyClock.h"

#include "platform/capture/CameraFrameDecoder.h"
#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/FileDescriptor.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quillorbit {

namespace {

// A signal can interrupt the call, which then fails with EINTR; repeating it keeps callers from
// taking that for a device error.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Call it right after the failed call, since the message is made from errno.
[[noreturn]] void failErrno(const char* what) {
    throw CaptureBackendError(QString::fromLatin1(what),
                              QString::fromLocal8Bit(std::strerror(errno)));
}

// One memory-mapped driver buffer.
class MappedBuffer {
  public:
    MappedBuffer(void* address, size_t length) : address_(address), length_(length) {}
    // The source is left at MAP_FAILED, which the destructor skips. Otherwise the vector, moving
    // its elements as it grows, would unmap buffers still in use.
    MappedBuffer(MappedBuffer&& o) noexcept
        : address_(std::exchange(o.address_, MAP_FAILED)), length_(o.length_) {}
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;
    MappedBuffer& operator=(MappedBuffer&&) = delete;
    ~MappedBuffer() {
        if (address_ != MAP_FAILED) {
            munmap(address_, length_);
        }
    }
    const uchar* data() const { return static_cast<const uchar*>(address_); }
    size_t length() const { return length_; }

  private:
    void* address_;
    size_t length_;
};

}  // namespace

class CameraStream::Impl {
  public:
    Impl(const CameraStreamConfig& config, FrameHandler handler)
        : config_(config), handler_(std::move(handler)) {}

    ~Impl() {
        // The thread has to be joined before the buffers are unmapped, as it may be decoding out
        // of one.
        stop();
        buffers_.clear();  // unmapped before the descriptor closes
    }

    // Several steps can throw. The destructor then undoes just what was reached: no thread to
    // join, no stream to turn off while streaming_ is false, and only the buffers mapped so far.
    void open() {
        fd_ = FileDescriptor::open(config_.nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (!fd_.isValid()) {
            failErrno("deviceUnavailable");
        }
        const int fd = fd_.get();
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        CameraPixelFormat pixelFormat = CameraPixelFormat::Mjpeg;
        bool negotiated = false;
        for (const auto& [fourcc, ours] : {std::pair{V4L2_PIX_FMT_MJPEG, CameraPixelFormat::Mjpeg},
                                           std::pair{V4L2_PIX_FMT_YUYV, CameraPixelFormat::Yuyv}}) {
            format = {};
            format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            format.fmt.pix.width = static_cast<__u32>(config_.requestedSize.width());
            format.fmt.pix.height = static_cast<__u32>(config_.requestedSize.height());
            format.fmt.pix.pixelformat = fourcc;
            format.fmt.pix.field = V4L2_FIELD_NONE;
            // VIDIOC_S_FMT can succeed and still put another format in place of the one asked for,
            // so the returned code has to be compared too.
            if (xioctl(fd, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == fourcc) {
                pixelFormat = ours;
                negotiated = true;
                break;
            }
        }
        if (!negotiated) {
            throw CaptureBackendError(QStringLiteral("configurationFailed"),
                                      QStringLiteral("The camera offers neither MJPEG nor YUYV."));
        }
        // The driver writes back the size it chose. If 1280 x 720 was asked for and it answers 640
        // x 480, the decoder takes 640 x 480 as input and scales to frameSize.
        const QSize inputSize(static_cast<int>(format.fmt.pix.width),
                              static_cast<int>(format.fmt.pix.height));
        decoder_ = CameraFrameDecoder::create(pixelFormat, inputSize, config_.frameSize);

        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = 1;
        parm.parm.capture.timeperframe.denominator =
            static_cast<__u32>(std::max(1, config_.framesPerSecond));
        xioctl(fd, VIDIOC_S_PARM, &parm);  // a camera that keeps its own rate is fine
        // The nominal frame length for the requested rate: 30 gives 33,333,333 ns. A rate of zero
        // or less counts as 1, which avoids a division by zero.
        durationNs_ = 1'000'000'000 / std::max(1, config_.framesPerSecond);

        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_REQBUFS, &request) < 0) {
            failErrno("configurationFailed");
        }
        // The driver may grant another number of buffers than the four asked for; the loop follows
        // the count it wrote back.
        for (__u32 i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(fd, VIDIOC_QUERYBUF, &buffer) < 0) {
                failErrno("configurationFailed");
            }
            void* address = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                                 buffer.m.offset);
            if (address == MAP_FAILED) {
                failErrno("configurationFailed");
            }
            buffers_.emplace_back(address, buffer.length);
            // The driver fills only queued buffers, so each is handed over before the stream is
            // turned on.
            if (xioctl(fd, VIDIOC_QBUF, &buffer) < 0) {
                failErrno("configurationFailed");
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd, VIDIOC_STREAMON, &type) < 0) {
            failErrno("configurationFailed");
        }
        // Set before the thread is created, so that the destructor turns the stream off even if
        // creating the thread throws.
        streaming_ = true;
        // A throwing decoder or frame handler ends the stream with its message as the failure.
        thread_ = std::thread([this] {
            catchAtBoundary([this] { run(); }, [this](const QString& m) { setFailure(m); });
        });
    }

    // The order matters: with the stream turned off first, a poll still in progress could report
    // an error, and an ordinary stop would be recorded as a failure. A second call finds no
    // joinable thread and streaming_ false, and does nothing.
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
    }

    std::optional<QString> failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    void setFailure(const QString& message) {
        std::lock_guard lock(mutex_);
        failure_ = message;
    }

    void run() {
        const int fd = fd_.get();
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            // The limit of 100 ms makes the loop look at stopping_ regularly even when no picture
            // arrives.
            const int ready = poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) {
                setFailure(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            // Zero is a timeout, and a negative value can only be EINTR at this point; both go
            // back to test stopping_.
            if (ready <= 0) {
                continue;
            }
            if (p.revents & (POLLERR | POLLHUP)) {
                setFailure(QStringLiteral("The camera stopped delivering pictures."));
                return;
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd, VIDIOC_DQBUF, &buffer) < 0) {
                // The descriptor is non-blocking, so having no filled buffer shows as EAGAIN; the
                // loop goes back to polling.
                if (errno == EAGAIN) {
                    continue;
                }
                setFailure(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            // Driver timestamps on CLOCK_MONOTONIC are on the media clock already.
            qint64 timeNs = steadyNanoseconds();
            if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) ==
                V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
                // 12 s and 345,678 us give 12,345,678,000 ns. With any other kind of timestamp,
                // timeNs stays the moment the buffer was taken from the queue.
                timeNs = qint64(buffer.timestamp.tv_sec) * 1'000'000'000 +
                         qint64(buffer.timestamp.tv_usec) * 1000;
            }
            // A buffer marked as faulty is not decoded but is still queued again below; if it were
            // kept, the driver would have one fewer to fill.
            if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
                const MappedBuffer& mapped = buffers_[buffer.index];
                // Capped at the mapped length, so the span cannot reach beyond the mapping
                // whatever the driver reports.
                const size_t used = std::min<size_t>(buffer.bytesused, mapped.length());
                QImage image = decoder_->decode(std::span<const uchar>(mapped.data(), used));
                if (!image.isNull()) {
                    handler_(CameraFrame{std::move(image), timeNs, durationNs_});
                }
            }
            // Only now, after decoding, may the driver have the buffer back, because it can
            // overwrite a queued one at any moment. The image passed to the handler has memory of
            // its own.
            if (xioctl(fd, VIDIOC_QBUF, &buffer) < 0) {
                setFailure(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
        }
    }

    const CameraStreamConfig config_;
    FrameHandler handler_;
    FileDescriptor fd_;
    std::vector<MappedBuffer> buffers_;            // set up before the thread starts
    std::unique_ptr<CameraFrameDecoder> decoder_;  // camera thread only once started
    qint64 durationNs_ = 0;
    bool streaming_ = false;  // caller of open()/stop() only
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::optional<QString> failure_;  // guarded by mutex_
};

CameraStream::CameraStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here, where Impl is a complete type. Destroying Impl stops the stream and joins the
// thread.
CameraStream::~CameraStream() = default;

std::unique_ptr<CameraStream> CameraStream::start(const CameraStreamConfig& config,
                                                  FrameHandler handler) {
    auto impl = std::make_unique<Impl>(config, std::move(handler));
    // The thread starts inside open(), so the handler can be called before start() has returned.
    impl->open();
    return std::unique_ptr<CameraStream>(new CameraStream(std::move(impl)));
}

void CameraStream::stop() {
    impl_->stop();
}

std::optional<QString> CameraStream::failure() const {
    return impl_->failure();
}

}  // namespace quillorbit
