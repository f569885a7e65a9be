/*
 * Tests reading, writing and resampling of audio against signals whose length and pitch are known.
 * Input files are made with the ffmpeg tool, and written files are checked both by the tools and
 * by AudioFile itself, so an error shared by its reader and writer would still show. Pitch is
 * judged by counting zero crossings, which works where lossy coding or resampling rules out
 * comparing samples. The resampler tests need no files and work on buffers from tone.
 */
#include "platform/media/AudioFile.h"
#include "platform/media/AudioResampler.h"
#include "platform/media/MediaError.h"

#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Sign changes of a signal: twice its frequency per second for a pure tone.
int zeroCrossings(const std::vector<float>& s) {
    // A 1 kHz tone lasting one second gives about 2000. Zero counts as positive, so a sample of
    // exactly zero between two signs is not counted twice; empty input gives 0.
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        n += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
    }
    return n;
}

// Channel c has amplitude 0.2 × (c + 1), so left and right, at 0.2 and 0.4, cannot be swapped
// unnoticed. The quarter-sample shift keeps the first sample off zero.
PcmBuffer tone(int rate, int channels, qint64 frames, double hz) {
    PcmBuffer b;
    b.sampleRate = rate;
    b.channels.assign(static_cast<size_t>(channels),
                      std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c) {
        for (qint64 i = 0; i < frames; ++i) {
            b.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                static_cast<float>((c + 1) * 0.2 * std::sin(2 * M_PI * hz * (i + 0.25) / rate));
        }
    }
    return b;
}

class MediaAudioFileTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Created anew for each test and deleted with its contents when the fixture goes, so file
    // names may repeat between tests.
    QTemporaryDir dir_;
};

TEST_F(MediaAudioFileTest, ReadsSamplesAsTheyAreAndConverted) {
    // Left 0.25, right a 1 kHz tone, 48 kHz, 1 s, 16-bit.
    const QString wav = file("in.wav");
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25|0.5*sin(2*PI*1000*t):s=48000:d=1", "-c:a",
            "pcm_s16le", wav});
    auto f = AudioFile::open(wav);
    EXPECT_EQ(f->sampleRate(), 48000);
    EXPECT_EQ(f->channelCount(), 2);
    EXPECT_EQ(f->estimatedFrameCount(), 48000);
    PcmBuffer chunk;
    qint64 total = 0;
    std::vector<float> right;
    // read returns the number of frames delivered and 0 at the end, which stops the loop. The
    // chunk is reused, and its length must equal n each time, so a read replaces the old content
    // instead of adding to it.
    while (const qint64 n = f->read(chunk, 5000)) {
        ASSERT_LE(n, 5000);
        ASSERT_EQ(chunk.frameCount(), n);
        for (float v : chunk.channels[0]) {
            ASSERT_NEAR(v, 0.25f, 1e-4f);
        }
        right.insert(right.end(), chunk.channels[1].begin(), chunk.channels[1].end());
        total += n;
    }
    EXPECT_EQ(total, 48000);
    EXPECT_NEAR(zeroCrossings(right), 2000, 2);

    // Converted: 16 kHz mono keeps the length in seconds and the tone's pitch.
    const PcmBuffer mono = AudioFile::readAll(wav, 16000, 1);
    EXPECT_EQ(mono.channelCount(), 1);
    EXPECT_EQ(mono.sampleRate, 16000);
    EXPECT_NEAR(static_cast<double>(mono.frameCount()), 16000, 2);
    // The first half second only.
    EXPECT_EQ(AudioFile::readAll(wav, 0, 0, 0.5).frameCount(), 24000);
}

TEST_F(MediaAudioFileTest, WrittenFilesReadBackEverywhere) {
    const PcmBuffer pcm = tone(44100, 2, 44100, 440);
    const QString wav = file("out.wav");
    AudioFile::writeWav(wav, pcm);
    const QJsonObject w = streamOfType(ffprobe(wav), "audio");
    EXPECT_EQ(w.value("codec_name").toString(), "pcm_f32le");
    // ffprobe prints the sample rate and duration as JSON strings but the channel count as a
    // number, hence the different conversions.
    EXPECT_EQ(w.value("sample_rate").toString(), "44100");
    EXPECT_EQ(w.value("channels").toInt(), 2);
    const std::vector<float> decoded = decodeAudio(wav);  // by the ffmpeg tool
    // Exact equality is possible because the file stores 32-bit floats, so nothing is rounded on
    // the way.
    EXPECT_EQ(decoded, pcm.interleaved());

    const QString m4a = file("out.m4a");
    AudioFile::writeM4a(m4a, pcm, 128000);
    const QJsonObject a = streamOfType(ffprobe(m4a), "audio");
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    // AAC is coded in frames of 1024 samples, so the length may be off by one frame, about 23 ms
    // at 44.1 kHz.
    EXPECT_NEAR(a.value("duration").toString().toDouble(), 1.0, 1024.0 / 44100);
    const PcmBuffer back = AudioFile::readAll(m4a);
    // 0.1 s to 0.9 s, away from the encoder's priming and padding: 0.8 × 880 crossings.
    const std::vector<float> middle(back.channels[1].begin() + 4410,
                                    back.channels[1].begin() + 39690);
    EXPECT_NEAR(zeroCrossings(middle), 704, 2);
}

TEST_F(MediaAudioFileTest, FilesWithoutAudioOrUnreadableFail) {
    const QString video = file("video.mp4");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=0.3", "-c:v", "libx264", video});
    struct Case {
        QString path;
        QString caseName;
    };
    for (const Case& c : {Case{video, "noAudio"}, Case{file("missing.wav"), "openFailed"}}) {
        try {
            auto opened = AudioFile::open(c.path);
            // Reached only if open did not throw; an exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const MediaError& e) {
            EXPECT_EQ(e.caseName(), c.caseName);
        }
    }
}

// A signal fed in pieces converts exactly as in one go: the filter state runs on.
TEST(MediaAudioResampler, PiecesConvertLikeTheWhole) {
    const PcmBuffer input = tone(48000, 2, 48000, 997);
    const PcmBuffer whole = AudioResampler::convertAll(input, 44100, 2);
    EXPECT_NEAR(static_cast<double>(whole.frameCount()), 44100, 1);
    EXPECT_NEAR(zeroCrossings(whole.channels[0]), 1994, 2);

    auto r = AudioResampler::create(48000, 2, 44100, 2);
    PcmBuffer pieces;
    for (qint64 start = 0; start < input.frameCount(); start += 1000) {
        PcmBuffer part;
        part.sampleRate = 48000;
        for (const auto& ch : input.channels) {
            // The end is capped at the 48000 input frames, so a piece size that does not divide
            // them would still stay in range.
            part.channels.emplace_back(ch.begin() + start,
                                       ch.begin() + std::min<qint64>(start + 1000, 48000));
        }
        r->convert(part, pieces);
    }
    // Must follow the last piece: it adds the resampler's remaining output, and only then can the
    // frame counts be compared.
    r->flush(pieces);
    ASSERT_EQ(pieces.frameCount(), whole.frameCount());
    for (size_t i = 0; i < whole.channels[1].size(); ++i) {
        ASSERT_NEAR(pieces.channels[1][i], whole.channels[1][i], 1e-6f) << i;
    }
    // Stereo to mono mixes both sides; mono to stereo fills both.
    const PcmBuffer mono = AudioResampler::convertAll(input, 48000, 1);
    ASSERT_EQ(mono.channelCount(), 1);
    // The left side alone peaks at 0.2, so a higher peak proves that the right side, at 0.4 and in
    // phase, was mixed in.
    EXPECT_GT(*std::max_element(mono.channels[0].begin(), mono.channels[0].end()), 0.2f);
    const PcmBuffer stereo = AudioResampler::convertAll(mono, 48000, 2);
    EXPECT_EQ(stereo.channels[0], stereo.channels[1]);
    // A sample rate of zero and a count of nine channels are both refused at creation, before any
    // samples are passed.
    EXPECT_THROW((void)AudioResampler::create(0, 2, 48000, 2), MediaError);
    EXPECT_THROW((void)AudioResampler::create(48000, 9, 48000, 2), MediaError);
}

}  // namespace
