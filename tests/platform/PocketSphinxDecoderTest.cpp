/*
 * Runs the speech decoder end to end: espeak-ng speaks a sentence into a WAV file, which is read
 * back as 16-bit samples, fed to the decoder in blocks and turned into timed words by finish().
 * The timing test lays the same speech at two known places between silences and checks where the
 * words fall and how they are written, not which words were recognised. The other tests cover pure
 * silence and a model path that does not exist.
 */
#include "platform/speech/PocketSphinxDecoder.h"

#include "platform/base/Error.h"
#include "platform/media/AudioFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit {
namespace {

// Speech from espeak-ng, as 16 kHz mono samples.
std::vector<qint16> spokenSamples(const QTemporaryDir& dir, const QString& text) {
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, text});
    EXPECT_TRUE(espeak.waitForFinished(30000)) << "espeak-ng did not run";
    EXPECT_EQ(espeak.exitCode(), 0);
    const PcmBuffer audio = AudioFile::readAll(wav, PocketSphinxDecoder::sampleRate, 1);
    std::vector<qint16> samples;
    for (float s : audio.channels.at(0)) {
        // Clamping first keeps the product within 32767 either way, so the cast cannot overflow:
        // 1.2 becomes 1.0 and then 32767.
        samples.push_back(static_cast<qint16>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767)));
    }
    return samples;
}

void appendSilence(std::vector<qint16>& samples, double seconds) {
    // The count is cut to whole samples; 2 seconds at 16 kHz adds 32000 zeros.
    samples.insert(samples.end(),
                   static_cast<std::size_t>(seconds * PocketSphinxDecoder::sampleRate), qint16{0});
}

// Feeds in blocks of an odd size, so blocks and the decoder's own steps never line up.
QList<SpeechWordSegment> decode(const std::vector<qint16>& samples) {
    PocketSphinxDecoder decoder = PocketSphinxDecoder::create();
    const std::span<const qint16> all(samples);
    for (std::size_t at = 0; at < all.size(); at += 1001) {
        // The last block is cut to what is left: 2500 samples go in as 1001, 1001 and 498. Empty
        // input feeds nothing and goes straight to finish().
        decoder.feed(all.subspan(at, std::min<std::size_t>(1001, all.size() - at)));
    }
    return decoder.finish();
}

TEST(PocketSphinxDecoderTest, TimesWordsAcrossUtterancesFromTheStartOfTheStream) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<qint16> speech =
        spokenSamples(dir, QStringLiteral("This is a test of the speech recognition system."));
    ASSERT_FALSE(speech.empty());
    const double speechSeconds = double(speech.size()) / PocketSphinxDecoder::sampleRate;

    // Silence, speech, a long silence that ends the first utterance, the speech again.
    std::vector<qint16> samples;
    appendSilence(samples, 2);
    samples.insert(samples.end(), speech.begin(), speech.end());
    appendSilence(samples, 2);
    // Must be taken before the second copy is appended: it is that copy's start, 4 s plus the
    // length of the speech.
    const double secondStart = double(samples.size()) / PocketSphinxDecoder::sampleRate;
    samples.insert(samples.end(), speech.begin(), speech.end());
    appendSilence(samples, 1);
    const double total = double(samples.size()) / PocketSphinxDecoder::sampleRate;

    const QList<SpeechWordSegment> words = decode(samples);
    ASSERT_GE(words.size(), 4);
    double previousEnd = 0;
    qsizetype inFirst = 0;
    qsizetype inSecond = 0;
    for (const SpeechWordSegment& w : words) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_FALSE(w.text.isEmpty());
        EXPECT_FALSE(w.text.startsWith(QLatin1Char('<')) || w.text.startsWith(QLatin1Char('[')));
        EXPECT_FALSE(w.text.contains(QLatin1Char('(')));  // "the(2)" is "the"
        EXPECT_GT(w.duration, 0);
        EXPECT_GE(w.timestamp, previousEnd - 1e-9);  // in order, never overlapping
        // From here on previousEnd is the end of this word, which the range checks below rely on.
        previousEnd = w.timestamp + w.duration;
        EXPECT_LE(previousEnd, total);
        // Each word lies in one of the two spoken stretches (with a little slack).
        if (w.timestamp >= 1.7 && previousEnd <= 2 + speechSeconds + 0.3) {
            ++inFirst;
        } else if (w.timestamp >= secondStart - 0.3 &&
                   previousEnd <= secondStart + speechSeconds + 0.3) {
            ++inSecond;
        } else {
            ADD_FAILURE() << "word outside speech at " << w.timestamp;
        }
    }
    EXPECT_GE(inFirst, 2);
    // Fails if times were counted anew from each utterance, since no word would then land after
    // secondStart.
    EXPECT_GE(inSecond, 2);
}

TEST(PocketSphinxDecoderTest, SilenceHasNoWords) {
    std::vector<qint16> samples;
    appendSilence(samples, 3);
    EXPECT_TRUE(decode(samples).isEmpty());
}

TEST(PocketSphinxDecoderTest, AMissingModelIsAnError) {
    EXPECT_FALSE(PocketSphinxDecoder::modelFilesExist(QStringLiteral("/nonexistent/model")));
    try {
        (void)PocketSphinxDecoder::create(QStringLiteral("/nonexistent/model"));
        // Without this, a create() that returned normally would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), QStringLiteral("modelUnavailable"));
    }
}

}  // namespace
}  // namespace quillorbit
