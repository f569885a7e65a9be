#include "processing/audio/AudioProcessor.h"

#include "processing/audio/AudioProcessorError.h"

#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

class AudioProcessorTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }

    // A WAV of 32-bit float samples from an aevalsrc expression ("e1|e2" for stereo).
    QString wav(const QString& name, const QString& expression, int rate, double seconds) {
        const QString path = file(name);
        ffmpeg({"-f", "lavfi", "-i",
                QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(expression).arg(rate).arg(seconds),
                "-c:a", "pcm_f32le", path});
        return path;
    }

    static void run(const QString& in, const QString& out,
                    AudioProcessor::Config config = AudioProcessor::Config{}) {
        AudioProcessor().process(in, out, config).waitForFinished();
    }

    // Largest magnitude of the interleaved samples between two times.
    static float peak(const std::vector<float>& pcm, int rate, int channels, double from,
                      double to) {
        float m = 0;
        const auto end = std::min(pcm.size(), static_cast<size_t>(to * rate) * channels);
        for (auto i = static_cast<size_t>(from * rate) * channels; i < end; ++i) {
            m = std::max(m, std::abs(pcm[i]));
        }
        return m;
    }

    QTemporaryDir dir_;
};

// A steady tone above the gate keeps one level over the whole file: the filter and the
// envelope do not restart at chunk boundaries (8192 frames, 0.17 s here).
TEST_F(AudioProcessorTest, SteadyToneKeepsItsLevelAcrossChunks) {
    const QString in = wav("tone.wav", "0.3*sin(2*PI*1000*t)|0.3*sin(2*PI*1000*t)", 48000, 3.0);
    const QString out = file("clean.m4a");
    QFile stale(out);  // an existing output is replaced
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("not a movie");
    stale.close();

    run(in, out);

    const QJsonObject a = streamOfType(ffprobe(out), "audio");
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_EQ(a.value("sample_rate").toString(), "48000");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    EXPECT_NEAR(a.value("duration").toString().toDouble(), 3.0, 1024.0 / 48000);

    const std::vector<float> pcm = decodeAudio(out);
    // RMS of the left channel in 10 ms windows from 0.3 s to 2.7 s.
    double lowest = 1;
    double highest = 0;
    for (int w = 30; w < 270; ++w) {
        double sum = 0;
        for (int i = w * 480; i < (w + 1) * 480; ++i) {
            sum += static_cast<double>(pcm[static_cast<size_t>(i) * 2]) *
                   pcm[static_cast<size_t>(i) * 2];
        }
        const double rms = std::sqrt(sum / 480);
        lowest = std::min(lowest, rms);
        highest = std::max(highest, rms);
    }
    // Makeup gain 2, below the limiter: 0.6 peak, RMS 0.424.
    EXPECT_NEAR(highest, 0.6 / std::sqrt(2.0), 0.02);
    EXPECT_LT(20 * std::log10(highest / lowest), 0.3) << "level dips by more than 0.3 dB";
}

TEST_F(AudioProcessorTest, SilenceStaysSilent) {
    const QString in = wav("silence.wav", "0", 44100, 1.0);
    const QString out = file("silence.m4a");
    run(in, out);
    const QJsonObject a = streamOfType(ffprobe(out), "audio");
    EXPECT_EQ(a.value("sample_rate").toString(), "44100");
    EXPECT_EQ(a.value("channels").toInt(), 1);
    const std::vector<float> pcm = decodeAudio(out);
    ASSERT_GT(pcm.size(), 40000U);
    EXPECT_LT(peak(pcm, 44100, 1, 0, 2), 1e-4f);
}

// The gate closes on the quiet middle second (its level is the file's noise floor) and the
// loud parts are compressed above 0.68: 0.5 × 2 = 1.0 becomes 0.68 + 0.32 / 3.
TEST_F(AudioProcessorTest, GateClosesOnTheFloorAndPeaksAreCompressed) {
    const QString in =
        wav("bursts.wav", "if(between(t\\,1\\,2)\\,0.003*sin(2*PI*3000*t)\\,0.5*sin(2*PI*700*t))",
            48000, 3.0);
    const QString out = file("bursts.m4a");
    run(in, out);
    const std::vector<float> pcm = decodeAudio(out);
    EXPECT_NEAR(peak(pcm, 48000, 1, 0.2, 0.9), 0.68f + 0.32f / 3, 0.03f);
    EXPECT_NEAR(peak(pcm, 48000, 1, 2.3, 2.9), 0.68f + 0.32f / 3, 0.03f);
    // Open, the quiet tone would reach 0.006; once the envelope has released (120 ms time
    // constant, from about 0.4) the closed gate leaves 6 % of that.
    EXPECT_NEAR(peak(pcm, 48000, 1, 1.1, 1.2), 0.006f, 0.001f);
    EXPECT_LT(peak(pcm, 48000, 1, 1.8, 1.95), 0.0015f);
}

// At a sample rate AAC cannot carry the clean-up fails, and the fallback re-encodes at 48 kHz
// with the makeup gain alone (no limiter: 0.45 × 2 = 0.9).
TEST_F(AudioProcessorTest, FileThatCannotBeCleanedIsReencodedWithGain) {
    const QString in = wav("odd-rate.wav", "0.45*sin(2*PI*500*t)", 37800, 1.0);
    const QString out = file("fallback.m4a");
    run(in, out);
    const QJsonObject a = streamOfType(ffprobe(out), "audio");
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_EQ(a.value("sample_rate").toString(), "48000");
    EXPECT_NEAR(a.value("duration").toString().toDouble(), 1.0, 1024.0 / 48000);
    const std::vector<float> pcm = decodeAudio(out);
    EXPECT_NEAR(peak(pcm, 48000, 1, 0.2, 0.8), 0.9f, 0.03f);
}

TEST_F(AudioProcessorTest, FileWithoutAudioIsCopiedByteForByte) {
    const QString in = file("video.mp4");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=0.5", "-c:v", "libx264", in});
    const QString out = file("copy.m4a");
    run(in, out);
    QFile a(in);
    QFile b(out);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(AudioProcessorTest, MissingInputFailsWithInputNotFound) {
    const QString out = file("none.m4a");
    try {
        run(file("missing.wav"), out);
        ADD_FAILURE() << "no error";
    } catch (const AudioProcessorError& e) {
        EXPECT_EQ(e.errorCase(), AudioProcessorError::Case::inputNotFound);
        EXPECT_EQ(e.userMessage(), "inputNotFound");
    }
    EXPECT_FALSE(QFile::exists(out));
}

TEST(AudioProcessorNoiseFloor, WindowLengthFollowsTheSignalLength) {
    const std::pair<qint64, int> cases[] = {{1, 128},      {1000, 128},       {1547, 128},
                                            {1548, 129},   {8192, 682},       {12299, 1024},
                                            {12300, 1024}, {10'000'000, 1024}};
    for (const auto& [frames, length] : cases) {
        EXPECT_EQ(AudioProcessor::noiseWindowLength(frames), length) << frames;
    }
}

TEST(AudioProcessorNoiseFloor, IsTheLowerQuartileOfWindowRms) {
    // 1000 frames: windows of 128 (the last 104 long) with levels 0.1 … 0.8 in a shuffled
    // order; RMS of a constant is its magnitude. Index ⌊7 × 0.25⌋ = 1 of the sorted values.
    const float levels[] = {0.5f, 0.1f, 0.8f, 0.3f, 0.2f, 0.7f, 0.6f, 0.4f};
    std::vector<float> signal;
    for (int w = 0; w < 8; ++w) {
        for (int i = 0; i < (w < 7 ? 128 : 104); ++i) {
            signal.push_back(i % 2 == 0 ? levels[w] : -levels[w]);
        }
    }
    EXPECT_NEAR(AudioProcessor::noiseFloor(signal), 0.2f, 1e-6f);
    EXPECT_EQ(AudioProcessor::noiseFloor({}), 0.0f);
}

}  // namespace
