#include "platform/media/AudioFile.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"

#include "platform/MediaTestSupport.h"
#include "support/EncoderGate.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <vector>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

QImage solidFrame(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A frame that changes with its index, so the encoder has real work.
QImage movingFrame(int w, int h, int index) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = 0xff000000u | static_cast<quint32>(((x + index * 4) & 0xff) << 16) |
                      static_cast<quint32>(((y + index * 2) & 0xff) << 8) |
                      static_cast<quint32>((x ^ y) & 0xff);
        }
    }
    return image;
}

// Interleaved stereo sine samples starting at sample frame `first`.
std::vector<float> sine(int frames, int first, int rate, int channels = 2, double hz = 440.0) {
    std::vector<float> s(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * (first + i) / rate));
        for (int c = 0; c < channels; ++c) {
            s[static_cast<size_t>(i * channels + c)] = v;
        }
    }
    return s;
}

// Video packets in a file that may still be being written; 0 before its header is.
int videoPacketsSoFar(const QString& path) {
    QProcess probe;
    probe.start(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-select_streams"),
         QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    probe.waitForFinished(60000);
    return static_cast<int>(probe.readAllStandardOutput().count('\n'));
}

MovieWriterOptions movOptions(bool realTime) {
    MovieWriterOptions o;
    o.container = MovieContainer::QuickTime;
    o.realTime = realTime;
    VideoTrackOptions v;
    v.width = 320;
    v.height = 240;
    v.frameRate = 30;
    v.keyFrameInterval = 15;
    v.averageBitRate = 2'000'000;
    v.threads = 2;
    o.video = v;
    o.audio = AudioTrackOptions{};
    return o;
}

class MediaMovieWriterTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(MediaMovieWriterTest, MovIsHighProfileWithoutBFramesAtTheAskedKeyIntervalWithAac) {
    // Regular (offline) and fragmented (real-time) files alike: video times start at 0 and
    // are the caller's, whatever the audio encoder's priming does to the audio track.
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real-time" : "offline");
        const QString path = file(realTime ? QStringLiteral("rt.mov") : QStringLiteral("out.mov"));
        auto writer = MovieWriter::create(path, movOptions(realTime));
        constexpr int kFrames = 60;
        for (int k = 0; k < kFrames; ++k) {
            // Paced by the writer, so a busy machine drops nothing in real-time mode.
            while (!writer->isReadyForVideo() || !writer->isReadyForAudio()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Frames of another size are scaled to the track's size.
            const QImage frame = movingFrame(k % 2 == 0 ? 320 : 640, k % 2 == 0 ? 240 : 480, k);
            ASSERT_EQ(writer->appendVideoFrame(frame, MediaTime{k, 30}),
                      MovieWriter::AppendResult::Accepted);
            const auto audio = sine(1600, k * 1600, 48000);
            ASSERT_EQ(writer->appendAudioSamples(audio, MediaTime{k * 1600, 48000}),
                      MovieWriter::AppendResult::Accepted);
        }
        writer->finish();
        EXPECT_EQ(writer->status(), MovieWriter::Status::Completed);
        EXPECT_EQ(writer->encodedVideoFrames(), kFrames);

        const QJsonObject probe = ffprobe(path);
        EXPECT_TRUE(
            probe.value("format").toObject().value("format_name").toString().contains("mov"));
        const QJsonObject v = streamOfType(probe, "video");
        EXPECT_EQ(v.value("codec_name").toString(), "h264");
        EXPECT_EQ(v.value("profile").toString(), "High");
        EXPECT_EQ(v.value("has_b_frames").toInt(-1), 0);
        EXPECT_EQ(v.value("width").toInt(), 320);
        EXPECT_EQ(v.value("height").toInt(), 240);
        const QJsonObject a = streamOfType(probe, "audio");
        EXPECT_EQ(a.value("codec_name").toString(), "aac");
        EXPECT_EQ(a.value("sample_rate").toString(), "48000");
        EXPECT_EQ(a.value("channels").toInt(), 2);

        const QJsonArray packets = packetsOf(path, "v:0");
        ASSERT_EQ(packets.size(), kFrames);
        double previous = -1;
        for (int i = 0; i < packets.size(); ++i) {
            const QJsonObject p = packets[i].toObject();
            const double t = p.value("pts_time").toString().toDouble();
            if (i == 0) {
                EXPECT_EQ(t, 0.0);
            }
            EXPECT_GT(t, previous) << "packet " << i;
            EXPECT_NEAR(t, i / 30.0, 1e-4);
            // Decode order equals presentation order: no reordering.
            EXPECT_EQ(p.value("pts").toInteger(), p.value("dts").toInteger()) << "packet " << i;
            EXPECT_EQ(p.value("flags").toString().startsWith('K'), i % 15 == 0) << "packet " << i;
            previous = t;
        }
        // Audio carries 2 s of samples (plus the encoder's priming).
        const double audioDuration = a.value("duration").toString().toDouble();
        EXPECT_NEAR(audioDuration, 2.0, 0.05);
    }
}

TEST_F(MediaMovieWriterTest, HevcInMpeg4IsTaggedHvc1) {
    const QString path = file(QStringLiteral("out.mp4"));
    MovieWriterOptions o;
    o.container = MovieContainer::Mpeg4;
    VideoTrackOptions v;
    v.codec = VideoCodec::hevc;
    v.width = 320;
    v.height = 240;
    v.keyFrameInterval = 30;
    v.averageBitRate = 1'000'000;
    o.video = v;
    auto writer = MovieWriter::create(path, o);
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(writer->appendVideoFrame(movingFrame(320, 240, k), MediaTime{k, 30}),
                  MovieWriter::AppendResult::Accepted);
    }
    writer->finish();
    const QJsonObject probe = ffprobe(path);
    EXPECT_TRUE(probe.value("format").toObject().value("format_name").toString().contains("mp4"));
    const QJsonObject s = streamOfType(probe, "video");
    EXPECT_EQ(s.value("codec_name").toString(), "hevc");
    EXPECT_EQ(s.value("codec_tag_string").toString(), "hvc1");
    EXPECT_EQ(packetsOf(path, "v:0").size(), 10);
    EXPECT_TRUE(streamOfType(probe, "audio").isEmpty());
}

// Pictures of noise from `seed` on: nothing in them can be predicted.
QImage noiseFrame(int w, int h, quint32 seed) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    return image;
}

// An export's average bit rate is what the file carries on average, for a short clip of hard
// pictures too: the rate control's first guess, made before it knows the pictures, spends far
// over the rate, and a short clip leaves it no time to make up for it.
TEST_F(MediaMovieWriterTest, AverageBitRateIsKeptOnAShortClip) {
    constexpr int kFrames = 180;  // 6 s at 30 fps
    for (const qint64 bitRate : {qint64{2'000'000}, qint64{4'000'000}}) {
        SCOPED_TRACE(bitRate);
        const QString path = file(QStringLiteral("rate-%1.mp4").arg(bitRate));
        MovieWriterOptions o;
        o.container = MovieContainer::Mpeg4;
        o.video = movOptions(false).video;
        o.video->keyFrameInterval = 30;
        o.video->averageBitRate = bitRate;
        auto writer = MovieWriter::create(path, o);
        for (int k = 0; k < kFrames; ++k) {
            ASSERT_EQ(writer->appendVideoFrame(noiseFrame(320, 240, static_cast<quint32>(k)),
                                               MediaTime{k, 30}),
                      MovieWriter::AppendResult::Accepted);
        }
        writer->finish();
        const QJsonObject v = streamOfType(ffprobe(path), "video");
        ASSERT_EQ(v.value("nb_frames").toString().toInt(), kFrames);
        const double measured = v.value("bit_rate").toString().toDouble();
        EXPECT_NEAR(measured / static_cast<double>(bitRate), 1.0, 0.05) << measured;
    }
}

// BGRA bytes reach the file as the colours they are (no channel swap, matching matrix), from
// the exports' BT.709 conversion and from the recordings' BT.601 one alike.
TEST_F(MediaMovieWriterTest, ColoursSurviveEncoding) {
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real-time" : "offline");
        const QString path =
            file(realTime ? QStringLiteral("colour-rt.mov") : QStringLiteral("colour.mov"));
        MovieWriterOptions o = movOptions(realTime);
        o.audio.reset();
        auto writer = MovieWriter::create(path, o);
        const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 210)};
        for (int k = 0; k < 3; ++k) {
            while (!writer->isReadyForVideo()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writer->appendVideoFrame(solidFrame(320, 240, colours[k]), MediaTime{k, 30});
        }
        writer->finish();
        const QByteArray rgb = decodeVideoRgb(path);
        ASSERT_EQ(rgb.size(), 3 * 320 * 240 * 3);
        for (int k = 0; k < 3; ++k) {
            const auto* px = reinterpret_cast<const uchar*>(rgb.constData()) +
                             (k * 320 * 240 + 120 * 320 + 160) * 3;
            EXPECT_NEAR(px[0], colours[k].red(), 6) << "frame " << k;
            EXPECT_NEAR(px[1], colours[k].green(), 6) << "frame " << k;
            EXPECT_NEAR(px[2], colours[k].blue(), 6) << "frame " << k;
        }
    }
}

// A real-time writer converts a picture of the track's size before the append returns and
// keeps no reference to the image: a caller may then reuse its pixels (a screen grab's
// segment) at once, and each frame still shows what it held when appended.
TEST_F(MediaMovieWriterTest, RealTimeWriterLetsGoOfThePixelsOnceConverted) {
    const QString path = file(QStringLiteral("reused.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    auto writer = MovieWriter::create(path, o);
    std::vector<quint32> pixels(320 * 240);
    std::atomic<int> released = 0;
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 210)};
    for (int k = 0; k < 3; ++k) {
        std::fill(pixels.begin(), pixels.end(), colours[k].rgb());
        {
            const QImage view(
                reinterpret_cast<const uchar*>(pixels.data()), 320, 240, 320 * 4,
                QImage::Format_RGB32, [](void* count) { ++*static_cast<std::atomic<int>*>(count); },
                &released);
            ASSERT_EQ(writer->appendVideoFrame(view, MediaTime{k, 30}),
                      MovieWriter::AppendResult::Accepted);
        }
        // The writer's converting thread gives the pixels back while the movie is still open,
        // so the caller can reuse them (a screen grab's segment) without waiting for the end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (released.load() < k + 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(released.load(), k + 1) << "frame " << k;
        std::fill(pixels.begin(), pixels.end(), 0xffffffffu);
    }
    writer->finish();
    const QByteArray rgb = decodeVideoRgb(path);
    ASSERT_EQ(rgb.size(), 3 * 320 * 240 * 3);
    for (int k = 0; k < 3; ++k) {
        const auto* px =
            reinterpret_cast<const uchar*>(rgb.constData()) + (k * 320 * 240 + 120 * 320 + 160) * 3;
        EXPECT_NEAR(px[0], colours[k].red(), 6) << "frame " << k;
        EXPECT_NEAR(px[1], colours[k].green(), 6) << "frame " << k;
        EXPECT_NEAR(px[2], colours[k].blue(), 6) << "frame " << k;
    }
}

// A still screen appends the same image again: the repeats share the picture converted once,
// and a new image after them gets a picture of its own.
TEST_F(MediaMovieWriterTest, RealTimeRepeatsOfAnImageShowItsPicture) {
    const QString path = file(QStringLiteral("repeats.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    auto writer = MovieWriter::create(path, o);
    const auto solid = [](QColor colour) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const QImage red = solid(QColor(220, 30, 30));
    const QImage green = solid(QColor(30, 200, 40));
    const QImage blue = solid(QColor(40, 60, 210));
    const QImage sequence[] = {red, red, red, green, green, blue, red};
    for (int k = 0; k < 7; ++k) {
        ASSERT_EQ(writer->appendVideoFrame(sequence[k], MediaTime{k, 30}),
                  MovieWriter::AppendResult::Accepted);
    }
    writer->finish();
    const QByteArray rgb = decodeVideoRgb(path);
    ASSERT_EQ(rgb.size(), 7 * 320 * 240 * 3);
    for (int k = 0; k < 7; ++k) {
        const QColor expected = sequence[k].pixelColor(160, 120);
        const auto* px =
            reinterpret_cast<const uchar*>(rgb.constData()) + (k * 320 * 240 + 120 * 320 + 160) * 3;
        EXPECT_NEAR(px[0], expected.red(), 6) << "frame " << k;
        EXPECT_NEAR(px[1], expected.green(), 6) << "frame " << k;
        EXPECT_NEAR(px[2], expected.blue(), 6) << "frame " << k;
    }
}

// Audio is placed at its presentation time: a gap becomes silence, an overlap is skipped; the
// encoder's priming delays no sound, whether the file is written at once or in fragments as it
// is recorded, read by the ffmpeg tool or by AudioFile.
TEST_F(MediaMovieWriterTest, AudioIsPlacedAtItsTime) {
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real time" : "offline");
        const QString path =
            file(realTime ? QStringLiteral("live.m4a") : QStringLiteral("gap.m4a"));
        MovieWriterOptions o;
        o.container = MovieContainer::AppleM4A;
        o.audio = AudioTrackOptions{48000, 1, 128000};
        o.realTime = realTime;
        auto writer = MovieWriter::create(path, o);
        // 0...0.5 s tone, 1.0...1.5 s tone, and a repeat of 1.25...1.5 s that must be skipped.
        writer->appendAudioSamples(sine(24000, 0, 48000, 1), MediaTime{0, 48000});
        writer->appendAudioSamples(sine(24000, 48000, 48000, 1), MediaTime{48000, 48000});
        writer->appendAudioSamples(sine(12000, 60000, 48000, 1), MediaTime{60000, 48000});
        writer->finish();
        EXPECT_EQ(writer->encodedAudioFrames(), 48000);
        EXPECT_EQ(writer->overlappedAudioFrames(), 12000) << "the overlap left out is counted";
        EXPECT_EQ(writer->droppedAudioFramesQueueFull(), 0) << "and only as an overlap";
        EXPECT_EQ(writer->droppedAudioFrames(), 12000);

        const QJsonObject a = streamOfType(ffprobe(path), "audio");
        EXPECT_EQ(a.value("channels").toInt(), 1);
        EXPECT_NEAR(a.value("duration").toString().toDouble(), 1.5, 1024.0 / 48000);
        // The tool decodes from the track's first sample, at its start time.
        const double start = a.value("start_time").toString().toDouble();
        EXPECT_LE(start, 0.0);
        const std::vector<float> tool = decodeAudio(path);
        const PcmBuffer ours = AudioFile::readAll(path);
        ASSERT_EQ(ours.channels.size(), 1U);
        EXPECT_NEAR(static_cast<double>(ours.frameCount()), 72000.0, 1024.0);
        for (const auto& [reader, pcm, origin] :
             {std::tuple{"ffmpeg", &tool, start},
              std::tuple{"AudioFile", &ours.channels[0], 0.0}}) {
            SCOPED_TRACE(reader);
            ASSERT_GE(pcm->size(), 70000U);
            auto peak = [&, pcm = pcm, origin = origin](double from, double to) {
                float m = 0;
                for (auto i = static_cast<size_t>((from - origin) * 48000);
                     i < static_cast<size_t>((to - origin) * 48000); ++i) {
                    m = std::max(m, std::abs((*pcm)[i]));
                }
                return m;
            };
            EXPECT_GT(peak(0.1, 0.4), 0.4f);
            EXPECT_LT(peak(0.6, 0.9), 0.01f);
            // The second tone begins at 1.0 s, not one priming (21 ms) later.
            EXPECT_LT(peak(0.95, 0.99), 0.05f);
            EXPECT_GT(peak(1.003, 1.018), 0.3f);
            EXPECT_GT(peak(1.1, 1.4), 0.4f);
        }
    }
}

// Sound left out is counted once, under its reason: buffers a full real-time queue dropped, and
// sound whose time moved back over what the track holds. A gap (here the one the dropped buffers
// leave, and one in the sound's times) becomes silence and is no loss; sound within half an AAC
// frame of the track's end is taken whole.
TEST_F(MediaMovieWriterTest, SoundLeftOutIsCountedByItsReason) {
    const QString path = file(QStringLiteral("reasons.m4a"));
    MovieWriterOptions o;
    o.container = MovieContainer::AppleM4A;
    o.audio = AudioTrackOptions{48000, 1, 128000};
    o.realTime = true;
    o.audioQueueCapacity = 4;
    EncoderGate gate(false);
    auto writer = MovieWriter::create(path, o, gate.function());
    using R = MovieWriter::AppendResult;
    const auto append = [&](qint64 position) {
        return writer->appendAudioSamples(sine(1024, static_cast<int>(position), 48000, 1),
                                          MediaTime{position, 48000});
    };
    ASSERT_EQ(append(0), R::Accepted);
    ASSERT_TRUE(gate.holdsEncoder());
    for (int k = 1; k < 4; ++k) {
        ASSERT_EQ(append(k * 1024), R::Accepted) << k;
    }
    EXPECT_EQ(append(4 * 1024), R::Dropped);  // the queue holds four buffers
    EXPECT_EQ(append(5 * 1024), R::Dropped);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return writer->encodedAudioFrames() == 4 * 1024; }));
    EXPECT_EQ(append(6 * 1024), R::Accepted);        // after the dropped buffers' gap
    EXPECT_EQ(append(6 * 1024), R::Accepted);        // a clock moved back: wholly overlapped
    EXPECT_EQ(append(7 * 1024 - 500), R::Accepted);  // within half an AAC frame: taken whole
    EXPECT_EQ(append(9 * 1024), R::Accepted);        // a gap in the sound's times
    writer->finish();

    EXPECT_EQ(writer->droppedAudioBuffers(), 2);
    EXPECT_EQ(writer->droppedAudioFramesQueueFull(), 2 * 1024);
    EXPECT_EQ(writer->overlappedAudioFrames(), 1024);
    EXPECT_EQ(writer->droppedAudioFrames(), 3 * 1024);
    EXPECT_EQ(writer->encodedAudioFrames(), 7 * 1024);
    // The gaps are in the track as silence, the sound after them at its time.
    const PcmBuffer pcm = AudioFile::readAll(path);
    ASSERT_EQ(pcm.channels.size(), 1U);
    ASSERT_GE(pcm.frameCount(), 10 * 1024);
    const auto peak = [&](int from, int to) {
        const std::vector<float>& s = pcm.channels[0];
        return std::abs(*std::max_element(s.begin() + from, s.begin() + to, [](float x, float y) {
            return std::abs(x) < std::abs(y);
        }));
    };
    EXPECT_GT(peak(100, 4000), 0.4f);
    EXPECT_LT(peak(4400, 5800), 0.05f) << "the dropped buffers' gap";
    EXPECT_GT(peak(6300, 8100), 0.4f);
    EXPECT_LT(peak(8400, 9000), 0.05f) << "the gap in the sound's times";
    EXPECT_GT(peak(9300, 10100), 0.4f);
}

TEST_F(MediaMovieWriterTest, InvalidSamplesAreRejectedAndTheWriterGoesOn) {
    const QString path = file(QStringLiteral("reject.mov"));
    auto writer = MovieWriter::create(path, movOptions(false));
    const QImage frame = solidFrame(320, 240, Qt::gray);
    using R = MovieWriter::AppendResult;
    EXPECT_EQ(writer->appendVideoFrame(QImage(), MediaTime{0, 30}), R::Rejected);
    EXPECT_EQ(writer->appendVideoFrame(frame, MediaTime{-1, 30}), R::Rejected);
    EXPECT_EQ(writer->appendVideoFrame(frame, MediaTime{0, 0}), R::Rejected);
    EXPECT_EQ(writer->appendVideoFrame(frame, MediaTime{0, 30}), R::Accepted);
    EXPECT_EQ(writer->appendVideoFrame(frame, MediaTime{0, 30}), R::Rejected);
    EXPECT_EQ(writer->appendVideoFrame(frame, MediaTime{1, 90000}), R::Accepted);
    const float odd[3] = {0, 0, 0};  // not a whole number of stereo frames
    EXPECT_EQ(writer->appendAudioSamples(odd, MediaTime{0, 48000}), R::Rejected);
    writer->finish();
    EXPECT_EQ(writer->appendVideoFrame(frame, MediaTime{2, 30}), R::Failed);
    EXPECT_EQ(packetsOf(path, "v:0").size(), 2);
}

TEST_F(MediaMovieWriterTest, CreationErrorsAreThrown) {
    struct Case {
        const char* name;
        MovieWriterOptions options;
        QString path;
        QString caseName;
    };
    MovieWriterOptions none;
    MovieWriterOptions videoInM4a = movOptions(false);
    videoInM4a.container = MovieContainer::AppleM4A;
    MovieWriterOptions tiny = movOptions(false);
    tiny.video->width = 1;
    const Case cases[] = {
        {"no track", none, file("a.mov"), "invalidOptions"},
        {"video in m4a", videoInM4a, file("b.m4a"), "invalidOptions"},
        {"tiny", tiny, file("c.mov"), "invalidOptions"},
        {"missing folder", movOptions(false), file("missing/d.mov"), "createFailed"},
    };
    for (const Case& c : cases) {
        try {
            auto w = MovieWriter::create(c.path, c.options);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.caseName(), c.caseName) << c.name;
            EXPECT_FALSE(e.userMessage().isEmpty()) << c.name;
        }
        EXPECT_FALSE(QFile::exists(c.path)) << c.name;
    }
    // FFmpeg's own message passes through.
    try {
        auto w = MovieWriter::create(file("missing/e.mov"), movOptions(false));
    } catch (const MediaError& e) {
        EXPECT_EQ(e.userMessage(), "No such file or directory");
    }
}

TEST_F(MediaMovieWriterTest, CancelRemovesTheFile) {
    const QString path = file(QStringLiteral("cancel.mov"));
    auto writer = MovieWriter::create(path, movOptions(true));
    writer->appendVideoFrame(solidFrame(320, 240, Qt::red), MediaTime{0, 30});
    EXPECT_TRUE(QFile::exists(path));
    writer->cancel();
    EXPECT_EQ(writer->status(), MovieWriter::Status::Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(writer->appendVideoFrame(solidFrame(320, 240, Qt::red), MediaTime{1, 30}),
              MovieWriter::AppendResult::Failed);
    EXPECT_THROW(writer->finish(), MediaError);
}

// Real-time mode never waits: a full video queue lets a queued frame go for the new one (the
// movie's first frame excepted, until the encoder takes it: a new frame that finds only that one
// is dropped), and what is left out is counted; the file holds every frame not left out.
TEST_F(MediaMovieWriterTest, RealTimeNeverWaitsAndCountsWhatItLeavesOut) {
    const QString path = file(QStringLiteral("rt.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    o.videoQueueCapacity = 1;
    EncoderGate gate(false);
    auto writer = MovieWriter::create(path, o, gate.function());
    // Pictures the converter does not convert ahead (RGB888, converted by the encoding thread):
    // none is ever being converted when a new one comes, so what goes is decided by times alone.
    const auto append = [&](int k) {
        return writer->appendVideoFrame(
            movingFrame(320, 240, k).convertToFormat(QImage::Format_RGB888), MediaTime{k, 30});
    };
    ASSERT_EQ(append(0), MovieWriter::AppendResult::Accepted);
    ASSERT_TRUE(gate.holdsEncoder());
    EXPECT_EQ(append(1), MovieWriter::AppendResult::Dropped);  // only the first frame queued
    gate.step();
    ASSERT_TRUE(waitUntil([&] { return writer->encodedVideoFrames() == 1; }));
    for (int k = 2; k < 60; ++k) {  // each lets the one before it go
        EXPECT_EQ(append(k), MovieWriter::AppendResult::Accepted) << k;
    }
    EXPECT_FALSE(writer->isReadyForVideo());
    gate.open();
    writer->finish();
    EXPECT_EQ(writer->droppedVideoFrames(), 1 + 57);
    const QJsonArray packets = packetsOf(path, "v:0");
    ASSERT_EQ(packets.size(), 2);
    EXPECT_NEAR(packets[1].toObject().value("pts_time").toString().toDouble(), 59 / 30.0, 1e-4);
}

// An encoder slower than the frames, and now and then held up for a second, still takes
// pictures from the whole recording, evenly spread: the queue lets frames go so those it keeps
// stay evenly spaced, never refusing the newer ones while the encoder works through older ones.
// The encoder here takes one frame for every sixth appended, and none for a second every four
// seconds, deciding exactly what it takes whatever the machine does.
TEST_F(MediaMovieWriterTest, RealTimeSlowEncoderTakesPicturesSpreadOverTheWholeMovie) {
    const QString path = file(QStringLiteral("slow.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    o.video->frameRate = 60;
    o.video->keyFrameInterval = 60;
    o.videoQueueCapacity = 8;
    o.videoQueueSpan = MediaTime{1, 1};
    EncoderGate gate(false);
    auto writer = MovieWriter::create(path, o, gate.function());
    constexpr int kFrames = 20 * 60;
    std::vector<QImage> pictures;  // a second of different pictures, shown again and again
    for (int k = 0; k < 60; ++k) {
        pictures.push_back(movingFrame(320, 240, k));
    }
    qint64 taken = 0;
    for (int k = 0; k < kFrames; ++k) {
        writer->appendVideoFrame(pictures[static_cast<size_t>(k % 60)], MediaTime{k, 60});
        if (k == 0) {
            ASSERT_TRUE(gate.holdsEncoder());
        }
        const bool heldUp = k % 240 >= 180;
        if (k % 6 == 0 && !heldUp) {
            gate.step();
            ++taken;
            ASSERT_TRUE(waitUntil([&] { return writer->encodedVideoFrames() == taken; }));
        }
    }
    gate.open();
    writer->finish();

    std::vector<double> times;
    for (const QJsonValue& p : packetsOf(path, "v:0")) {
        times.push_back(p.toObject().value("pts_time").toString().toDouble());
    }
    ASSERT_GE(times.size(), 20u * 6);
    double longestGap = 0;
    std::vector<int> perTwoSeconds(10, 0);
    for (size_t i = 0; i < times.size(); ++i) {
        longestGap = std::max(longestGap, i > 0 ? times[i] - times[i - 1] : times[0]);
        ++perTwoSeconds[std::min<size_t>(9, static_cast<size_t>(times[i] / 2))];
    }
    // Ten frames a second while the encoder runs; a stall of a second leaves a gap shorter than
    // itself, as the frames queued when it began are spread over it. Every 2 s of the movie has
    // its pictures, the last near the end.
    EXPECT_LT(longestGap, 1.0);
    for (size_t w = 0; w < perTwoSeconds.size(); ++w) {
        EXPECT_GE(perTwoSeconds[w], 10) << "pictures from " << 2 * w << " s";
    }
    EXPECT_GE(times.back(), kFrames / 60.0 - 1.1);
    EXPECT_EQ(static_cast<qint64>(times.size()), kFrames - writer->droppedVideoFrames());
}

// The video track keeps alive no more YUV pictures than its queue holds and the one being
// encoded, however the queue fills and drains: pictures given back are reused, frames let go
// for newer ones give theirs back, and a frame of another size, converted by the encoding
// thread, takes one of the same pictures.
TEST_F(MediaMovieWriterTest, RealTimeVideoKeepsItsQueueAndOnePictureAlive) {
    const QString path = file(QStringLiteral("pictures.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    o.videoQueueCapacity = 3;
    o.videoQueueSpan = MediaTime{1, 1};
    EncoderGate gate(false);
    auto writer = MovieWriter::create(path, o, gate.function());
    const int capacity = o.videoQueueCapacity;
    for (int k = 0; k < capacity; ++k) {
        ASSERT_EQ(writer->appendVideoFrame(movingFrame(320, 240, k), MediaTime{k, 30}),
                  MovieWriter::AppendResult::Accepted);
    }
    ASSERT_TRUE(gate.holdsEncoder());
    // Each queued frame converted into a picture of its own while the encoder is held.
    ASSERT_TRUE(waitUntil([&] { return writer->peakVideoPictures() == capacity; }));
    qint64 taken = 0;
    for (int k = capacity; k < 40; ++k) {
        const int side = k % 5 == 0 ? 2 : 1;  // now and then a frame of another size
        writer->appendVideoFrame(movingFrame(320 * side, 240 * side, k), MediaTime{k, 30});
        if (k % 2 == 0) {
            gate.step();
            ++taken;
            ASSERT_TRUE(waitUntil([&] { return writer->encodedVideoFrames() == taken; }));
        }
    }
    gate.open();
    writer->finish();
    EXPECT_GE(writer->peakVideoPictures(), capacity);
    EXPECT_LE(writer->peakVideoPictures(), capacity + MovieWriter::kVideoPicturesBeyondQueue);
}

// A recording's frames can stop coming for a while (a display that stops answering, a camera
// that pauses): an encoder that had nothing left to do is behind no frame, so the frames after the
// gap are taken however long it lasted.
TEST_F(MediaMovieWriterTest, RealTimeFramesAfterAGapInTheSourceAreTaken) {
    const QString path = file(QStringLiteral("gap.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    o.videoQueueCapacity = 64;
    o.videoQueueSpan = MediaTime{1500, 1000};
    auto writer = MovieWriter::create(path, o);
    ASSERT_EQ(writer->appendVideoFrame(movingFrame(320, 240, 0), MediaTime{0, 30}),
              MovieWriter::AppendResult::Accepted);
    ASSERT_TRUE(waitUntil([&] { return writer->encodedVideoFrames() == 1; }));
    for (int k = 0; k < 10; ++k) {  // three seconds later
        EXPECT_EQ(writer->appendVideoFrame(movingFrame(320, 240, k + 1), MediaTime{90 + k, 30}),
                  MovieWriter::AppendResult::Accepted)
            << k;
    }
    writer->finish();
    EXPECT_EQ(writer->droppedVideoFrames(), 0);
    EXPECT_EQ(packetsOf(path, "v:0").size(), 11);
}

// A recording leaves frames out when its encoder falls behind; key frames, and with them the
// fragments a killed recording keeps, still come every key frame interval of media time, not
// only every so many frames.
TEST_F(MediaMovieWriterTest, RealTimeKeyFramesKeepTheirMediaTimeWhenFramesAreLeftOut) {
    const QString path = file(QStringLiteral("gaps.mov"));
    MovieWriterOptions o = movOptions(true);
    o.audio.reset();
    o.video->keyFrameInterval = 30;  // one second at 30 fps
    auto writer = MovieWriter::create(path, o);
    constexpr int kFrames = 60;
    for (int k = 0; k < kFrames; ++k) {  // every third tick: six seconds
        // Paced by the writer, so a busy machine drops nothing.
        while (!writer->isReadyForVideo()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(writer->appendVideoFrame(movingFrame(320, 240, k), MediaTime{3 * k, 30}),
                  MovieWriter::AppendResult::Accepted);
    }
    writer->finish();

    const QJsonArray packets = packetsOf(path, "v:0");
    ASSERT_EQ(packets.size(), kFrames);
    std::vector<double> keys;
    for (const QJsonValue& p : packets) {
        if (p.toObject().value("flags").toString().startsWith('K')) {
            keys.push_back(p.toObject().value("pts_time").toString().toDouble());
        }
    }
    EXPECT_EQ(keys, (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

// A recording whose process dies before finish keeps what its writer encoded: besides a
// fragment at every key frame (here every second), what was encoded is written out every
// quarter of a second, whatever the encoder does, so the file holds every picture but the last one
// encoded (each is written once the next one gives its duration), also when the encoder stalls for
// good before a second key frame would have cut a fragment.
TEST_F(MediaMovieWriterTest, KilledRealTimeWriterKeepsWhatWasEncoded) {
    const struct {
        const char* what;
        int frames;
        bool stalls;
    } cases[] = {
        {"an encoder that keeps up", 105, false},                          // 3.5 s
        {"an encoder that stalls before its second key frame", 15, true},  // 0.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("killed-%1.mov").arg(c.frames));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            EncoderGate gate(true);
            MovieWriterOptions o = movOptions(true);
            o.video->keyFrameInterval = 30;
            auto writer = MovieWriter::create(path, o, gate.function());
            const auto append = [&](int k) {
                writer->appendVideoFrame(movingFrame(320, 240, k), MediaTime{k, 30});
                writer->appendAudioSamples(sine(1600, k * 1600, 48000), MediaTime{k * 1600, 48000});
            };
            for (int k = 0; k < c.frames; ++k) {
                // Paced by the writer, so a busy machine drops nothing.
                while (!writer->isReadyForVideo() || !writer->isReadyForAudio()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                append(k);
            }
            const bool encoded = waitUntil([&] {
                return writer->encodedVideoFrames() == c.frames &&
                       writer->encodedAudioFrames() == c.frames * 1600;
            });
            if (!encoded || writer->droppedVideoFrames() != 0 ||
                writer->droppedAudioBuffers() != 0) {
                _exit(3);
            }
            if (c.stalls) {
                gate.close();
                for (int k = c.frames; k < c.frames + 30; ++k) {  // a second more, never encoded
                    append(k);
                }
            }
            std::this_thread::sleep_for(std::chrono::minutes(2));  // until killed
            _exit(4);
        }
        // Every picture but the last one encoded reaches the file while the process runs.
        const int kept = c.frames - 1;
        int status = 0;
        bool childEnded = false;
        const bool written = waitUntil([&] {
            childEnded = waitpid(child, &status, WNOHANG) == child;
            return childEnded || videoPacketsSoFar(path) >= kept;
        });
        if (!childEnded) {
            kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, &status, 0), child);
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_TRUE(written);

        const QJsonArray packets = packetsOf(path, "v:0");
        EXPECT_EQ(packets.size(), kept);
        for (int i = 0; i < packets.size(); ++i) {
            EXPECT_NEAR(packets[i].toObject().value("pts_time").toString().toDouble(), i / 30.0,
                        0.001)
                << i;
        }
        const QJsonObject a = streamOfType(ffprobe(path), "audio");
        EXPECT_EQ(a.value("codec_name").toString(), "aac");
        EXPECT_EQ(decodeVideoRgb(path).size(), kept * 320 * 240 * 3);
    }
}

}  // namespace
