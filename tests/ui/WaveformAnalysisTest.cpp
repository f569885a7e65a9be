/*
 * Checks how an audio file becomes the bars of a waveform strip. The analysis tests write short
 * WAV files of known loudness and compare the bins with values worked out by hand: a bin's loudest
 * frame over the file's peak, raised to 0.72. The strip tests load such files, or broken ones,
 * through loadInto and look at state, message, bars and remap count. Loads and remaps finish
 * later, so these tests run the event loop in between.
 */
#include "TimelineTestSupport.h"

#include "platform/media/AudioFile.h"
#include "ui/timeline/AudioWaveformView.h"
#include "ui/timeline/WaveformAnalyzer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quillorbit {
namespace {

using namespace timeline_testing;

constexpr int kRate = 48000;

// A WAV of `seconds` whose channel c holds `levels[c](t)` as a square wave of that amplitude
// (a sign change every sample keeps every frame at full level).
QString writeWav(const QTemporaryDir& dir, const QString& name, double seconds,
                 const QList<std::function<double(double)>>& levels) {
    PcmBuffer pcm;
    pcm.sampleRate = kRate;
    const auto frames = static_cast<size_t>(seconds * kRate);
    for (const auto& level : levels) {
        std::vector<float> samples(frames);
        for (size_t i = 0; i < frames; ++i) {
            samples[i] = static_cast<float>(level(double(i) / kRate) * (i % 2 == 0 ? 1 : -1));
        }
        pcm.channels.push_back(std::move(samples));
    }
    const QString path = dir.filePath(name);
    AudioFile::writeWav(path, pcm);
    return path;
}

RawWaveform analyze(const QString& path) {
    std::atomic_bool cancelled = false;
    const auto result = WaveformAnalyzer::analyze(path, cancelled);
    EXPECT_TRUE(result.has_value());
    return result.value_or(RawWaveform{});
}

// Loudness that halves after one second. The file's peak is 0.5, so the first second normalises to
// 1 and the rest to 0.25 / 0.5 = 0.5 before shaping.
double step(double t) {
    return t < 1 ? 0.5 : 0.25;
}

TEST(WaveformAnalysis, BinCountsFollowTheLengthWithinTheirBounds) {
    // A second gets 120 bins, rounded up, within 120 and 4800: 1.001 s gives 120.12 and so 121,
    // 0.5 s would give 60 and is raised to 120, and 3600 s would give 432000 and is cut to 4800.
    const QList<std::pair<double, int>> cases{
        {2, 240}, {0.5, 120}, {3600, 4800}, {0, 120}, {1.001, 121}};
    for (const auto& [seconds, bins] : cases) {
        EXPECT_EQ(WaveformAnalyzer::binCount(seconds), bins) << seconds;
    }
}

TEST(WaveformAnalysis, MonoBinsHoldTheLoudestFrameNormalisedAndShaped) {
    QTemporaryDir dir;
    const RawWaveform w = analyze(writeWav(dir, "mono.wav", 2, {step}));
    EXPECT_NEAR(w.duration, 2, 1e-3);
    ASSERT_EQ(w.samples.size(), 240);
    // 240 bins over 2 s put bin i at i / 120 s, so 10 and 110 lie in the loud first second, 130
    // and 239 in the quieter one.
    EXPECT_NEAR(w.samples[10], 1, 1e-4);
    EXPECT_NEAR(w.samples[110], 1, 1e-4);
    // Half the peak: 0.5 ^ 0.72.
    EXPECT_NEAR(w.samples[130], std::pow(0.5, 0.72), 1e-3);
    EXPECT_NEAR(w.samples[239], std::pow(0.5, 0.72), 1e-3);
    const QTemporaryDir shortDir;
    EXPECT_EQ(analyze(writeWav(shortDir, "short.wav", 0.5, {step})).samples.size(), 120);
}

TEST(WaveformAnalysis, StereoFramesTakeTheRmsAcrossChannels) {
    QTemporaryDir dir;
    // First second: (0.8, 0) → RMS 0.5657; second: (0.4, 0.4) → RMS 0.4.
    const RawWaveform w = analyze(writeWav(
        dir, "stereo.wav", 2,
        {[](double t) { return t < 1 ? 0.8 : 0.4; }, [](double t) { return t < 1 ? 0.0 : 0.4; }}));
    ASSERT_EQ(w.samples.size(), 240);
    // 0.5657 is the file's peak and becomes 1. The second half is 0.4 / 0.5657 = 0.707 before
    // shaping, about 0.78 after; taking the louder channel instead of the RMS would make it 0.5
    // before shaping.
    EXPECT_NEAR(w.samples[50], 1, 1e-4);
    EXPECT_NEAR(w.samples[200], std::pow(0.4 / std::sqrt(0.32), 0.72), 2e-3);
}

TEST(WaveformAnalysis, NearSilenceIsDividedByTheFloor) {
    QTemporaryDir dir;
    // Divided by its own peak this file would rise to 1. The expected 0.1 is 1e-5 over a floor of
    // 1e-4, which leaves near silence at about 0.19 after shaping.
    const RawWaveform w = analyze(writeWav(dir, "quiet.wav", 1, {[](double) { return 1e-5; }}));
    ASSERT_EQ(w.samples.size(), 120);
    EXPECT_NEAR(w.samples[60], std::pow(0.1, 0.72), 2e-3);
}

TEST(WaveformAnalysis, BinnerPlacesFramesByPositionAndPilesOverflowIntoTheLastBin) {
    // 100 expected frames over 10 bins make ten frames a bin. Position 251 would be bin 25, which
    // does not exist, so audio longer than announced has to land in bin 9.
    WaveformAnalyzer::Binner binner(100, 10);
    const float loud = 0.8F;
    const float* channel = &loud;
    // A buffer of 50 frames that carried nothing usable still moves the position on.
    binner.advance(50);
    binner.addFrame(&channel, 1, 0);  // frame 50 → bin 5
    binner.advance(1);
    const float quiet = 0.4F;
    const float* overflow = &quiet;
    binner.advance(200);
    binner.addFrame(&overflow, 1, 0);  // frame 251 of 100 expected → last bin
    const QList<float> bins = binner.normalised();
    ASSERT_EQ(bins.size(), 10);
    EXPECT_FLOAT_EQ(bins[5], 1);
    EXPECT_NEAR(bins[9], std::pow(0.5, 0.72), 1e-4);
    EXPECT_FLOAT_EQ(bins[0], 0);
}

TEST(WaveformAnalysis, ACancelledAnalysisGivesNothing) {
    QTemporaryDir dir;
    const QString path = writeWav(dir, "a.wav", 1, {step});
    std::atomic_bool cancelled = true;
    EXPECT_FALSE(WaveformAnalyzer::analyze(path, cancelled).has_value());
}

// A strip over `url`, waited on until its load finished.
void loadInto(AudioWaveformView& strip, const QUrl& url) {
    // Connected before the URL is set, since a load that ends within setAudioUrl would otherwise
    // go unnoticed and the wait would time out.
    bool finished = false;
    QObject::connect(&strip, &AudioWaveformView::loadFinished, &strip,
                     [&finished] { finished = true; });
    strip.setAudioUrl(url);
    ASSERT_TRUE(waitFor([&] { return finished; }, 20000));
}

TEST(AudioWaveformStrip, MissingOrCorruptFilesShowTheirMessages) {
    QTemporaryDir dir;
    QFile corrupt(dir.filePath("broken.wav"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    corrupt.write(QByteArray("RIFF\x10\x00\x00\x00WAVEjunkjunkjunkjunk", 24));
    corrupt.close();
    struct Case {
        QUrl url;
        AudioWaveformView::State state;
        QString message;
        bool prints;
    };
    // A URL that leads to no local file counts as having no audio and prints nothing; a file that
    // exists but cannot be decoded is a failure and prints a line.
    const QList<Case> cases{
        {QUrl(), AudioWaveformView::State::empty, "No audio", false},
        {QUrl::fromLocalFile(dir.filePath("absent.wav")), AudioWaveformView::State::empty,
         "No audio", false},
        {QUrl("https://example.invalid/a.wav"), AudioWaveformView::State::empty, "No audio", false},
        {QUrl::fromLocalFile(corrupt.fileName()), AudioWaveformView::State::failed,
         "Waveform unavailable", true},
    };
    for (const Case& c : cases) {
        AudioWaveformView strip;
        strip.setMapping(10, {}, false);
        ::testing::internal::CaptureStdout();
        loadInto(strip, c.url);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(strip.state(), c.state) << c.url.toString().toStdString();
        EXPECT_EQ(strip.message(), c.message);
        EXPECT_TRUE(strip.samples().isEmpty());
        EXPECT_EQ(out.rfind("Failed to load waveform: ", 0) == 0, c.prints) << out;
    }
}

TEST(AudioWaveformStrip, ABurstOfEditsRemapsOnceAfterThePause) {
    QTemporaryDir dir;
    AudioWaveformView strip;
    strip.setMapping(2, {}, false);
    loadInto(strip, QUrl::fromLocalFile(writeWav(dir, "a.wav", 2, {step})));
    ASSERT_EQ(strip.state(), AudioWaveformView::State::ready);
    ASSERT_EQ(strip.samples().size(), AudioWaveformView::kBarCount);
    const int afterLoad = strip.remapCount();
    EditAction cut;
    cut.type = EditAction::EditType::cut;
    cut.startTime = 0.2;
    cut.endTime = 1.0;
    // Twelve changes about 10 ms apart, the last with the cut starting at 0.31 s. The count must
    // stay put through the burst and 40 ms beyond it, then rise by one, not by twelve.
    for (int i = 0; i < 12; ++i) {
        cut.startTime = 0.2 + i * 0.01;  // a drag of the cut's edge
        strip.setMapping(2, {cut}, false);
        spin(10);
    }
    spin(40);
    EXPECT_EQ(strip.remapCount(), afterLoad);  // still within the pause
    spin(200);
    EXPECT_EQ(strip.remapCount(), afterLoad + 1);
    // Inside the cut (0.31 s to 1 s) the bars are silent; outside they are not.
    EXPECT_EQ(strip.samples()[300], 0);
    EXPECT_GT(strip.samples()[700], 0);
    // A change below a thousandth of a second is no change of the mapping.
    cut.startTime += 0.0003;
    strip.setMapping(2, {cut}, false);
    spin(200);
    EXPECT_EQ(strip.remapCount(), afterLoad + 1);
}

TEST(AudioWaveformStrip, ALoadUsesTheEditsInForceWhenItFinishes) {
    QTemporaryDir dir;
    const QString good = writeWav(dir, "a.wav", 2, {step});
    QFile corrupt(dir.filePath("broken.wav"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("not audio at all");
    corrupt.close();
    AudioWaveformView strip;
    strip.setMapping(2, {}, false);
    // The first file's analysis is superseded before it reports: its failure is dropped.
    strip.setAudioUrl(QUrl::fromLocalFile(corrupt.fileName()));
    EditAction cut;
    cut.type = EditAction::EditType::cut;
    cut.startTime = 0;
    cut.endTime = 1;
    ::testing::internal::CaptureStdout();
    strip.setMapping(2, {cut}, false);
    loadInto(strip, QUrl::fromLocalFile(good));
    // Time for a late report of the broken file, which would print its failure line or replace the
    // ready state.
    spin(50);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(strip.state(), AudioWaveformView::State::ready);
    EXPECT_EQ(strip.samples()[100], 0);
    // The audio after the cut is at half the peak, 0.5 ^ 0.72 or about 0.61, hence a bound of 0.5.
    EXPECT_GT(strip.samples()[800], 0.5);
}

TEST(AudioWaveformStrip, MappingKeyNamesDurationFlagsAndEdits) {
    EditAction speed;
    speed.type = EditAction::EditType::speedChange;
    speed.startTime = 1.2341;
    speed.endTime = 2;
    speed.value = 2;
    EditAction cut;
    cut.startTime = 3;
    cut.endTime = 4;
    cut.description = QStringLiteral("ignored");
    // Times and values are rounded to three decimals, so 1.2341 appears as 1.234, and the
    // description stays out: edits that differ in nothing else share a key.
    EXPECT_EQ(AudioWaveformView::mappingRequestId(96, true, true, {speed, cut}),
              "96.000#loop#cuts#speedChange:1.234:2.000:2.000|cut:3.000:4.000:0.000");
    EXPECT_EQ(AudioWaveformView::mappingRequestId(0.5, false, false, {}), "0.500#once#raw#");
}

}  // namespace
}  // namespace quillorbit
