// A handler that throws on a stream's own thread (or inside the sound server's C callbacks)
// must not take the process down: the stream ends and reports the handler's message as its
// failure for its owner to pass on.

#include "platform/audio/AudioCaptureStream.h"
#include "platform/base/Error.h"
#include "platform/capture/InputEventSource.h"
#include "platform/capture/ScreenStream.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace quillorbit {
namespace {

using testing::waitUntil;

const Error kHandlerError(QStringLiteral("handlerFailed"), QStringLiteral("The handler failed."));

TEST(ThreadBoundaryTest, ScreenStreamHandlerThatThrowsEndsTheStreamWithItsMessage) {
    std::atomic<int> calls = 0;
    ScreenStreamConfig config;
    config.sourceArea = QRect(0, 0, 64, 64);
    config.frameSize = QSize(64, 64);
    config.framesPerSecond = 30;
    auto stream = ScreenStream::start(config, [&](const ScreenFrame&) {
        ++calls;
        throw kHandlerError;
    });
    ASSERT_TRUE(waitUntil([&] { return stream->failure().has_value(); }));
    EXPECT_EQ(stream->failure(), kHandlerError.userMessage());
    stream->stop();
    EXPECT_EQ(calls.load(), 1) << "no frame is delivered after the failure";
}

TEST(ThreadBoundaryTest, AudioChunkHandlerThatThrowsEndsDeliveryWithItsMessage) {
    // The microphone source hears only what is played into its feed.
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-loglevel"), QStringLiteral("error"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"), QStringLiteral("sine=duration=5"), tone}),
              0);
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_mic_sink"), tone});
    ASSERT_TRUE(player.waitForStarted());
    std::atomic<int> calls = 0;
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_mic");
    config.channelCount = 1;
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk&) {
        ++calls;
        throw std::runtime_error("chunk handler failed");
    });
    ASSERT_TRUE(waitUntil([&] { return stream->failure().has_value(); }));
    EXPECT_EQ(stream->failure(), QStringLiteral("chunk handler failed"));
    const int atFailure = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls.load(), atFailure) << "no chunk is delivered after the failure";
    stream->stop();
    player.kill();
    player.waitForFinished();
}

TEST(ThreadBoundaryTest, InputHandlerThatThrowsEndsTheSourceWithItsMessage) {
    auto source = InputEventSource::createX11();
    std::atomic<int> calls = 0;
    source->start(
        [&](const InputPointerEvent&) {
            ++calls;
            throw kHandlerError;
        },
        {});
    // A click: its raw button event goes to the handler with the pointer's position.
    ASSERT_TRUE(waitUntil([&] {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("100"),
                           QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("1")});
        return source->failure().has_value();
    }));
    EXPECT_EQ(source->failure(), kHandlerError.userMessage());
    source->stop();
    EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace quillorbit
