#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/DisplayCatalog.h"
#include "platform/capture/ScreenStream.h"
#include "recording/session/CaptureTestScreen.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

TEST(CaptureDisplayCatalogTest, ListsTheSessionDisplayAndFindsItByIdentifier) {
    const QList<DisplayInfo> displays = DisplayCatalog::displays();
    ASSERT_EQ(displays.size(), 1);
    const DisplayInfo& display = displays.first();
    EXPECT_NE(display.displayID, 0u);
    EXPECT_FALSE(display.name.isEmpty());
    EXPECT_EQ(display.frame, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(DisplayCatalog::display(display.displayID), display);
    EXPECT_FALSE(DisplayCatalog::display(display.displayID + 12345).has_value());
}

TEST(CaptureDisplayCatalogTest, UnreachableServerThrows) {
    EXPECT_THROW((void)DisplayCatalog::displays(":4242"), CaptureBackendError);
}

using testing::waitUntil;

struct Received {
    std::mutex mutex;
    std::vector<ScreenFrame> frames;  // guarded by mutex
    std::vector<ScreenFrame> take() {
        std::lock_guard lock(mutex);
        return frames;
    }
    // Keeps the frame; returns how many are kept.
    size_t add(const ScreenFrame& frame) {
        std::lock_guard lock(mutex);
        frames.push_back(frame);
        return frames.size();
    }
};

// Each frame follows the one before by exactly one tick: no tick is without its frame.
void expectOneTickApart(const std::vector<ScreenFrame>& frames, qint64 tick) {
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].timeNs - frames[i - 1].timeNs, tick, 1) << "frame " << i;
    }
}

TEST(CaptureScreenStreamTest, DeliversEveryTickAndRepeatsAStillScreen) {
    testing::CaptureTestScreen screen;
    screen.fill(0x2040c0);
    Received received;
    ScreenStreamConfig config;
    config.sourceArea = QRect(100, 50, 640, 360);
    config.frameSize = QSize(640, 360);
    config.framesPerSecond = 30;
    auto stream =
        ScreenStream::start(config, [&](const ScreenFrame& frame) { received.add(frame); });
    ASSERT_TRUE(waitUntil([&] { return received.take().size() >= 15; }));
    screen.fill(0xc04020);
    const auto showsTheChange = [](const ScreenFrame& f) {
        return f.image.pixel(600, 300) == 0xffc04020u;
    };
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<ScreenFrame> so = received.take();
        return so.size() >= 30 && std::count_if(so.begin(), so.end(), showsTheChange) >= 10;
    }));
    stream->stop();
    const std::vector<ScreenFrame> frames = received.take();
    const qint64 countAfterStop = static_cast<qint64>(frames.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(static_cast<qint64>(received.take().size()), countAfterStop);

    // Every tick between the first frame and the last has its frame, one tick apart.
    const qint64 tick = 1'000'000'000 / 30;
    ASSERT_GE(frames.size(), 30u);
    expectOneTickApart(frames, tick);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].durationNs, tick);
    }
    const ScreenStreamStats stats = stream->stats();
    EXPECT_EQ(frames.front().image.size(), QSize(640, 360));
    EXPECT_EQ(frames.front().image.pixel(10, 10), 0xff2040c0u);
    EXPECT_EQ(frames.back().image.pixel(600, 300), 0xffc04020u);

    // The still screen is delivered again without grabbing; the change is grabbed.
    size_t repeated = 0;
    size_t grabbedAfterChange = 0;
    for (const ScreenFrame& f : frames) {
        repeated += f.repeated ? 1 : 0;
        if (!f.repeated && f.image.pixel(0, 0) == 0xffc04020u) {
            ++grabbedAfterChange;
        }
    }
    EXPECT_GE(repeated, frames.size() - 4);
    EXPECT_GE(grabbedAfterChange, 1u);
    EXPECT_EQ(stats.delivered, countAfterStop);
    EXPECT_EQ(stats.grabbed + stats.repeated, stats.delivered);
    EXPECT_FALSE(stream->failure().has_value());
}

// A stream held up far beyond its ticks (here by its handler) grabs the tick current when it
// resumes; the ticks passed over hold the picture before them, so none is without a frame.
TEST(CaptureScreenStreamTest, TicksPassedOverWhileHeldUpRepeatThePictureBeforeThem) {
    testing::CaptureTestScreen screen;
    screen.fill(0x30a050);
    Received received;
    ScreenStreamConfig config;
    config.sourceArea = QRect(0, 0, 320, 180);
    config.frameSize = QSize(320, 180);
    config.framesPerSecond = 30;
    auto stream = ScreenStream::start(config, [&](const ScreenFrame& frame) {
        if (received.add(frame) == 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    });
    ASSERT_TRUE(waitUntil([&] { return received.take().size() >= 30; }));
    stream->stop();
    const std::vector<ScreenFrame> frames = received.take();
    const ScreenStreamStats stats = stream->stats();
    const qint64 tick = 1'000'000'000 / 30;
    // 400 ms is 12 ticks: more than 100 ms behind when it resumes, the stream grabs the tick
    // current then and passes over those before it.
    EXPECT_GE(stats.missedTicks, 6);
    expectOneTickApart(frames, tick);
    // Right after the hold-up, the passed-over ticks repeat the fifth frame's picture.
    for (qint64 i = 5; i < 5 + stats.missedTicks; ++i) {
        EXPECT_TRUE(frames[i].repeated) << "frame " << i;
        EXPECT_EQ(frames[i].image.cacheKey(), frames[4].image.cacheKey()) << "frame " << i;
    }
    EXPECT_EQ(stats.delivered, static_cast<qint64>(frames.size()));
    EXPECT_EQ(stats.grabbed + stats.repeated, stats.delivered);
}

TEST(CaptureScreenStreamTest, HeldFramesKeepTheirPixelsEvenAfterTheStreamIsGone) {
    // Every frame is held, more of them than the stream's pool of shared segments, while the
    // screen changes after each one: a frame whose pixels were grabbed over later would show a
    // colour painted after it was delivered. The frames must stay readable once the stream is
    // destroyed.
    testing::CaptureTestScreen screen;
    const auto colour = [](int i) -> quint32 {
        return (static_cast<quint32>(i & 0xff) << 16) | (static_cast<quint32>(i * 3 & 0xff) << 8) |
               0x40u;
    };
    screen.fill(colour(0));
    struct Held {
        ScreenFrame frame;
        int paintedBefore = 0;  // the newest colour painted before the frame was delivered
    };
    std::vector<Held> held;  // capture thread until the stream is gone
    int painted = 0;
    ScreenStreamConfig config;
    config.sourceArea = QRect(0, 0, 320, 180);
    config.frameSize = QSize(320, 180);
    config.framesPerSecond = 30;
    auto stream = ScreenStream::start(config, [&](const ScreenFrame& frame) {
        held.push_back({frame, painted});
        screen.fill(colour(++painted));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stream.reset();

    ASSERT_GE(held.size(), 30u);
    qsizetype grabbed = 0;
    for (const Held& h : held) {
        const QImage& image = h.frame.image;
        ASSERT_EQ(image.size(), QSize(320, 180));
        const QRgb corner = image.pixel(0, 0);
        EXPECT_EQ(image.pixel(319, 179), corner);
        int index = -1;
        for (int i = 0; i <= h.paintedBefore; ++i) {
            if (qRgb(static_cast<int>(colour(i) >> 16), static_cast<int>(colour(i) >> 8 & 0xff),
                     static_cast<int>(colour(i) & 0xff)) == corner) {
                index = i;
            }
        }
        EXPECT_GE(index, 0) << "a frame shows a colour painted after it was delivered";
        grabbed += h.frame.repeated ? 0 : 1;
    }
    EXPECT_GT(grabbed, 20);
}

TEST(CaptureScreenStreamTest, ScalesToTheFrameSizeAndRefusesAnAreaOffScreen) {
    testing::CaptureTestScreen screen;
    screen.fill(0x00ff00);
    std::mutex mutex;
    QImage last;
    ScreenStreamConfig config;
    config.sourceArea = QRect(0, 0, 1920, 1080);
    config.frameSize = QSize(480, 270);
    config.framesPerSecond = 20;
    auto stream = ScreenStream::start(config, [&](const ScreenFrame& frame) {
        std::lock_guard lock(mutex);
        last = frame.image;
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !last.isNull();
    }));
    stream->stop();
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(last.size(), QSize(480, 270));
        EXPECT_EQ(last.pixel(240, 135), 0xff00ff00u);
    }

    config.sourceArea = QRect(3000, 0, 100, 100);
    EXPECT_THROW((void)ScreenStream::start(config, [](const ScreenFrame&) {}), CaptureBackendError);
}

}  // namespace
}  // namespace quillorbit
