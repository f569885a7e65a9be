// The live previews' workers: the level of one buffer, the camera preview's commands on its
// worker thread and the microphone monitor's stream handling, on fake devices.
#include "platform/audio/AudioLevel.h"
#include "platform/audio/MicrophoneLevelMonitor.h"
#include "platform/base/Error.h"
#include "platform/capture/CameraAccessProbe.h"
#include "platform/capture/CameraPreviewSession.h"
#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/V4l2CameraPreviewBackend.h"
#include "support/QtPrinters.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

using namespace quillorbit;
using quillorbit::testing::spinUntil;

namespace {

// Copies the samples' memory as it stands, so the bytes are in the host's order and T must be
// trivially copyable. 480 floats become 1920 bytes.
template <class T>
std::vector<std::byte> bytesOf(const std::vector<T>& samples) {
    std::vector<std::byte> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// The sign alternates while the magnitude stays the same, so the RMS of the whole block equals the
// amplitude, whatever the count. That lets the level tests work out their expected value by hand.
std::vector<std::int16_t> square16(std::int16_t amplitude, int count) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < count; ++i) {
        s.push_back(static_cast<std::int16_t>(i % 2 ? amplitude : -amplitude));
    }
    return s;
}

// The expected level is four times the RMS, with 16-bit samples scaled by 32767, and at most 1.
// 8192 / 32767 * 4 is about 1.00003, just over the cap, while 4096 gives about 0.50002.
TEST(AudioLevel, RmsTimesFourCappedAtOne) {
    struct Case {
        const char* name;
        std::vector<std::byte> data;
        SampleLayout layout;
        float expected;
    };
    // The layouts that give 0 get data that would be loud if it were read. The 24-bit row has 960
    // bytes, a whole number of 3-byte samples, so its 0 comes from the layout and not from a
    // broken length.
    const std::vector<Case> cases{
        {"silent float", bytesOf(std::vector<float>(480, 0.0f)), {32, true}, 0.0f},
        {"full-scale 16-bit square", bytesOf(square16(32767, 480)), {16, false}, 1.0f},
        {"16-bit at 8192 caps", bytesOf(square16(8192, 480)), {16, false}, 1.0f},
        {"16-bit at 4096", bytesOf(square16(4096, 480)), {16, false}, 4096.0f / 32767 * 4},
        {"float at 0.1", bytesOf(std::vector<float>(480, 0.1f)), {32, true}, 0.4f},
        {"24-bit gives 0", bytesOf(square16(4096, 480)), {24, false}, 0.0f},
        {"64-bit float gives 0", bytesOf(std::vector<double>(480, 0.1)), {64, true}, 0.0f},
        {"32-bit integers give 0", bytesOf(std::vector<float>(480, 0.1f)), {32, false}, 0.0f},
        {"empty", {}, {16, false}, 0.0f},
        {"shorter than a sample", {std::byte{1}}, {16, false}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AudioLevel::level(c.data, c.layout), c.expected, 1e-4) << c.name;
    }
    // A trailing partial sample is ignored: three whole 16-bit samples and one stray byte.
    std::vector<std::byte> odd = bytesOf(square16(4096, 3));
    // Seven bytes now. Were the stray byte counted as a sample, the RMS would move away from 4096
    // and the check below would fail.
    odd.push_back(std::byte{0x7f});
    EXPECT_NEAR(AudioLevel::level(odd, {16, false}), 4096.0f / 32767 * 4, 1e-4);
}

// ---- Camera preview ------------------------------------------------------------------------

class FakeCamera : public CameraPreviewBackend {
  public:
    // Held by both the test and the fake, because the session owns and destroys the fake: the test
    // can still read the calls after the session is gone. The mutex guards the fields, as the
    // backend's methods run on the worker thread while the test looks on.
    struct Shared {
        std::mutex mutex;
        QStringList calls;
        bool running = false;
        bool failConfigure = false;
        // While true, configure waits: the calls posted meanwhile pile up.
        bool holdConfigure = false;
        std::condition_variable released;
        // Kept after a stop. The test calls it to play the part of a camera that delivers a
        // picture.
        FrameHandler handler;
        // Returns a copy made under the lock, so the caller can compare it while the worker goes
        // on appending.
        QStringList all() {
            std::lock_guard lock(mutex);
            return calls;
        }
        // The flag changes under the lock, so configure can't miss the wake-up between checking
        // the flag and going to sleep. Notifying after the unlock lets the woken thread take the
        // mutex at once.
        void release() {
            {
                std::lock_guard lock(mutex);
                holdConfigure = false;
            }
            released.notify_all();
        }
    };
    explicit FakeCamera(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void configure(const std::optional<QString>& id) override {
        std::unique_lock lock(shared_->mutex);
        // Logged before the wait and before the throw, so a test can see that configure has been
        // entered, and failed attempts show up in the list too.
        shared_->calls.append(QStringLiteral("configure ") + id.value_or(QStringLiteral("none")));
        // Waiting gives up the mutex, so all() and release() still work from the test's thread
        // while the worker is held here. With holdConfigure false it returns at once.
        shared_->released.wait(lock, [this] { return !shared_->holdConfigure; });
        if (shared_->failConfigure) {
            throw Error(QStringLiteral("deviceUnavailable"));
        }
    }
    void startRunning(FrameHandler handler) override {
        std::lock_guard lock(shared_->mutex);
        shared_->calls.append(QStringLiteral("start"));
        shared_->running = true;
        shared_->handler = std::move(handler);
    }
    void stopRunning() override {
        std::lock_guard lock(shared_->mutex);
        shared_->calls.append(QStringLiteral("stop"));
        shared_->running = false;
    }
    // The mutex can be locked in a const method because it lives in Shared, behind the pointer,
    // and not in the fake itself.
    bool isRunning() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->running;
    }

  private:
    std::shared_ptr<Shared> shared_;
};

// Each setRunning is followed by waitUntilIdle, so each command is carried out by itself. Without
// the waits a later call could replace an earlier one and the list of calls would depend on
// timing.
TEST(CameraPreviewSession, ConfiguresOnceSwapsCamerasInPlaceAndStopsWhenGone) {
    auto shared = std::make_shared<FakeCamera::Shared>();
    {
        // The inner scope ends the session's life before the last check, while the shared state
        // lives on.
        CameraPreviewSession session(std::make_unique<FakeCamera>(shared));
        session.setRunning(false, std::nullopt);  // never started: nothing to do
        session.waitUntilIdle();
        EXPECT_TRUE(shared->all().isEmpty());

        session.setRunning(true, QStringLiteral("default"));
        session.waitUntilIdle();
        session.setRunning(true, QStringLiteral("default"));
        session.waitUntilIdle();
        session.setRunning(true, QStringLiteral("usb-2"));
        session.waitUntilIdle();
        // The second "default" adds no entry, and the switch to usb-2 is a lone configure with no
        // stop or second start around it.
        EXPECT_EQ(shared->all(),
                  (QStringList{QStringLiteral("configure default"), QStringLiteral("start"),
                               QStringLiteral("configure usb-2")}));

        // Pictures reach the owner's thread.
        QImage received;
        QObject::connect(&session, &CameraPreviewSession::frameReady,
                         [&](const QImage& frame) { received = frame; });
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        {
            // The handler runs with the mutex held, as it does for a reader of the list, so it
            // must not call back into the fake on this thread: std::mutex can't be locked twice.
            std::lock_guard lock(shared->mutex);
            shared->handler(picture);
        }
        // The picture may arrive through the event loop, so the test spins until it is there
        // instead of checking right after the call.
        ASSERT_TRUE(spinUntil([&] { return !received.isNull(); }));
        EXPECT_EQ(received.pixel(0, 0), QColor(Qt::red).rgb());
    }
    // Destroying the session stops the running camera.
    EXPECT_EQ(shared->all().last(), QStringLiteral("stop"));
}

TEST(CameraPreviewSession, TheLastCallWinsWhileTheWorkerIsBusy) {
    auto shared = std::make_shared<FakeCamera::Shared>();
    // Set before the session exists, so the very first configure is sure to be held.
    shared->holdConfigure = true;
    CameraPreviewSession session(std::make_unique<FakeCamera>(shared));
    session.setRunning(true, QStringLiteral("a"));
    // Wait until the worker is inside configure for "a". Otherwise the calls below could replace
    // "a" before it was taken up, and "configure a" would be missing from the list.
    ASSERT_TRUE(spinUntil([&] { return !shared->all().isEmpty(); }));
    // While "a" is being configured, three more calls come; only the newest is carried out.
    session.setRunning(false, std::nullopt);
    session.setRunning(true, QStringLiteral("b"));
    session.setRunning(true, QStringLiteral("c"));
    shared->release();
    session.waitUntilIdle();
    // "b" and the stop leave no trace. "start" still follows "configure a", because that command
    // was already under way when the others came.
    EXPECT_EQ(shared->all(), (QStringList{QStringLiteral("configure a"), QStringLiteral("start"),
                                          QStringLiteral("configure c")}));
}

TEST(CameraPreviewSession, AFailedConfigurationLeavesThePreviewStoppedAndIsRetried) {
    auto shared = std::make_shared<FakeCamera::Shared>();
    shared->failConfigure = true;
    CameraPreviewSession session(std::make_unique<FakeCamera>(shared));
    session.setRunning(true, QStringLiteral("default"));
    session.waitUntilIdle();
    // The error thrown by configure stays within the worker, and no start follows it.
    EXPECT_EQ(shared->all(), QStringList{QStringLiteral("configure default")});
    // The flags changed only on success: the same device is configured again next time.
    shared->failConfigure = false;
    session.setRunning(true, QStringLiteral("default"));
    session.waitUntilIdle();
    EXPECT_EQ(shared->all(),
              (QStringList{QStringLiteral("configure default"), QStringLiteral("configure default"),
                           QStringLiteral("start")}));
}

// ---- Microphone level monitor --------------------------------------------------------------

struct FakeSound {
    // Guards the events and the handler, which the opener, the stream's destructor and the test
    // itself all use.
    std::mutex mutex;
    QStringList events;
    MicrophoneLevelMonitor::SampleHandler handler;  // the open stream's
    bool fail = false;
    QStringList all() {
        std::lock_guard lock(mutex);
        return events;
    }
    // Delivers 20 ms of a constant sample value at 48 kHz through the open stream.
    void deliver(float value) {
        std::lock_guard lock(mutex);
        // 960 samples at 48000 a second last 0.02 s. A constant value is its own RMS, so 0.2 must
        // be shown as 0.8. A stream has to be open, since the handler is empty otherwise.
        const std::vector<float> samples(960, value);
        handler(samples, 48000);
    }
};

// The object's lifetime stands for the open stream: destroying it logs the close. It keeps a
// reference to the sound, so the tests declare the sound before the monitor, which makes it
// outlive the monitor and its stream.
class FakeStream : public MicrophoneLevelMonitor::Stream {
  public:
    FakeStream(FakeSound& sound, QString source) : sound_(sound), source_(std::move(source)) {}
    ~FakeStream() override {
        std::lock_guard lock(sound_.mutex);
        sound_.events.append(QStringLiteral("close ") + source_);
        // Clears whichever handler is set, so the old stream has to be closed before the next one
        // opens. Opened first, the new stream would lose its handler here.
        sound_.handler = nullptr;
    }

  private:
    FakeSound& sound_;
    QString source_;
};

MicrophoneLevelMonitor::StreamOpener fakeOpener(FakeSound& sound) {
    return [&sound](const QString& source, MicrophoneLevelMonitor::SampleHandler handler)
               -> std::unique_ptr<MicrophoneLevelMonitor::Stream> {
        std::lock_guard lock(sound.mutex);
        // Throws before logging, so a failed opening leaves the list of events empty.
        if (sound.fail) {
            throw Error(QStringLiteral("configurationFailed"));
        }
        // The monitor turns the "default" device into an empty source name. It is logged as
        // "<default>" so that the test can tell it from a named one.
        const QString name = source.isEmpty() ? QStringLiteral("<default>") : source;
        sound.events.append(QStringLiteral("open ") + name);
        sound.handler = std::move(handler);
        return std::make_unique<FakeStream>(sound, name);
    };
}

TEST(MicrophoneLevelMonitor, PublishesLevelsKeepsItsStreamAndFollowsTheDevice) {
    FakeSound sound;
    MicrophoneLevelMonitor monitor(fakeOpener(sound));
    monitor.start(QStringLiteral("default"));
    monitor.waitUntilIdle();
    sound.deliver(0.2f);
    // The level arrives asynchronously. The loose bound only tells that it has come; the exact
    // value, 4 * 0.2, is checked next.
    ASSERT_TRUE(spinUntil([&] { return monitor.level() > 0.7f; }));
    EXPECT_NEAR(monitor.level(), 0.8f, 1e-4);

    monitor.start(QStringLiteral("default"));  // same device: the stream stays
    monitor.waitUntilIdle();
    monitor.start(QStringLiteral("usb-mic"));
    monitor.waitUntilIdle();
    // The second start on the same device adds nothing, and the old stream is closed before the
    // new one opens.
    EXPECT_EQ(sound.all(),
              (QStringList{QStringLiteral("open <default>"), QStringLiteral("close <default>"),
                           QStringLiteral("open usb-mic")}));

    // Stopping shows 0 at once; a level measured before the stop never shows afterwards.
    sound.deliver(0.1f);
    monitor.stop();
    // Checked before any events are processed, so the 0 must come from stop itself.
    EXPECT_EQ(monitor.level(), 0.0f);
    monitor.waitUntilIdle();
    // Gives a level still queued from the delivery above, which would be 0.4, its chance to
    // arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.level(), 0.0f);
    EXPECT_EQ(sound.all().last(), QStringLiteral("close usb-mic"));
}

TEST(MicrophoneLevelMonitor, AFailedStreamPublishesZero) {
    FakeSound sound;
    sound.fail = true;
    MicrophoneLevelMonitor monitor(fakeOpener(sound));
    int published = 0;
    QObject::connect(&monitor, &MicrophoneLevelMonitor::levelChanged, [&](float) { ++published; });
    monitor.start(std::nullopt);
    monitor.waitUntilIdle();
    // A signal queued by the worker would be delivered here, so the count below would include it.
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.level(), 0.0f);
    EXPECT_EQ(published, 0);  // it was 0 already
    EXPECT_TRUE(sound.all().isEmpty());
}

}  // namespace

namespace {

// The function given to the backend turns a camera id into a device path. An empty path makes
// configure throw, while a path to a node that doesn't exist passes configure and fails when the
// camera is started.
TEST(V4l2CameraPreviewBackend, NoCameraIsDeviceUnavailableAndABadNodeFailsToStart) {
    V4l2CameraPreviewBackend none([](const std::optional<QString>&) { return QString(); });
    try {
        none.configure(QStringLiteral("default"));
        // Reached if configure returns normally, so a missing exception fails the test.
        FAIL() << "no error";
    } catch (const CaptureBackendError& e) {
        EXPECT_EQ(e.caseName(), QStringLiteral("deviceUnavailable"));
    }
    QTemporaryDir dir;
    // The directory is new and empty, so nothing exists at this path.
    const QString node = dir.filePath(QStringLiteral("video7"));
    V4l2CameraPreviewBackend missing([&](const std::optional<QString>&) { return node; });
    missing.configure(std::nullopt);
    EXPECT_THROW(missing.startRunning([](const QImage&) {}), CaptureBackendError);
    EXPECT_FALSE(missing.isRunning());
}

// An empty directory and one with a readable node both give granted: having no camera is not the
// same as being refused one.
TEST(CameraAccessProbe, NoCameraOrNodesThatAreNotRefusedCountAsGranted) {
    QTemporaryDir dir;
    EXPECT_EQ(CameraAccessProbe::probe(dir.path()), CameraAccess::granted);
    // An ordinary file stands in for the device node. It isn't a camera, but it can be opened, and
    // that is enough here.
    QFile plain(dir.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(CameraAccessProbe::probe(dir.path()), CameraAccess::granted);
}

}  // namespace
