/*
 * Runs the audio assembler on short ffmpeg-made tones and measures the file it hands back: level
 * by RMS, pitch by dominant frequency, length by probing, and the route taken by the prefix of the
 * file's name. Inputs go into one temporary folder and the assembler writes into another, so
 * whatever is found in the second was left by the assembler. A test must call letGo on a result
 * before it expects that folder to be empty. The last test needs no media and checks only how
 * clips are planned.
 */
#include "export/ExportAudioAssembler.h"

#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/RenderTimeline.h"
#include "platform/media/MediaInfo.h"

#include "export/ExportAudioFixtures.h"
#include "platform/MediaTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Type = EditAction::EditType;
// Both the generated tones and the measurements use this rate. Decoded samples carry no rate of
// their own, so a wrong value here would shift the time windows and the frequencies alike.
constexpr int kSampleRate = 48000;
// About 0.354. Levels are checked against it, often as a ratio, so a halved tone reads as 0.5.
const double kFullRms = 0.5 / std::sqrt(2.0);  // a sine of amplitude 0.5

class ExportAudioAssemblerTest : public ::testing::Test {
  protected:
    QDir media() const { return QDir(media_.path()); }
    QString temp() const { return temp_.path(); }
    QStringList tempFiles() const { return QDir(temp_.path()).entryList(QDir::Files); }

    // A sine of `hz` at amplitude 0.5, `seconds` long, AAC in M4A.
    QString tone(const QString& name, double hz, double seconds, int channels = 2) const {
        const QString path = media().filePath(name);
        const QString wave = QStringLiteral("0.5*sin(2*PI*%1*t)").arg(hz);
        // aevalsrc takes one expression per channel, separated by "|". Stereo repeats the same
        // wave, so measuring the left channel is enough.
        const QString expr = channels == 1 ? wave : wave + "|" + wave;
        ffmpeg({"-f", "lavfi", "-i",
                QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(expr).arg(seconds), "-c:a", "aac",
                "-b:a", "192k", path});
        return path;
    }

    // A project whose recording sound is a 440 Hz tone of `seconds`; no effect sounds.
    RecordingProject project(double seconds) {
        RecordingProject p = audioProject(media(), seconds);
        p.systemAudioFileURL = QUrl::fromLocalFile(tone("system.m4a", 440, seconds));
        // With both effect sounds off, the tone is the only track, which is what lets a test see
        // it handed on without a mixdown.
        p.style.clickSoundEnabled = false;
        p.style.keyboardSoundEnabled = false;
        return p;
    }

    // Builds the timeline from `p` anew on each call, so a test can change the project and
    // assemble again. The duration passed is that of the source; cuts and speed changes shorten
    // the output through the timeline. The cancellation is never triggered here.
    std::optional<PreparedAudioFile> assemble(const RecordingProject& p) {
        ExportCancellation cancellation;
        return assembler_.prepareFinalAudioFile(p, RenderTimeline::make(p, p.duration.seconds()),
                                                cancellation, temp());
    }

    // Kept across the calls of one test; lastMissedRecordingSound() is read after an assembly to
    // learn how that one went.
    ExportAudioAssembler assembler_;
    QTemporaryDir media_;
    QTemporaryDir temp_;
};

TEST_F(ExportAudioAssemblerTest, VolumeAutomationScalesAndMutesTheRecordingSound) {
    RecordingProject p = project(6);
    // At full volume the edited sound is handed on alone, without a mixdown.
    auto alone = assemble(p);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(QFileInfo(alone->path).fileName().startsWith("edited-audio-"));
    // The samples are interleaved stereo; this picks channel 0 of 2.
    const auto full = channelOf(decodeAudio(alone->path), 2, 0);
    EXPECT_NEAR(rmsBetween(full, kSampleRate, 0.5, 1.5), kFullRms, 0.02);
    letGo(alone);

    // Half volume, and an effect segment muting [2, 3]: mixed down.
    p.style.sourceAudioVolume = 0.5f;
    EffectSegment mute = effectSegment(2, 3);
    // The segment's own volume takes the place of the project's 0.5 while it lasts, and 0.5
    // applies again after 3 s.
    mute.sourceAudioVolume = 0;
    p.effectSegments = QList<EffectSegment>{mute};
    auto mixed = assemble(p);
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(QFileInfo(mixed->path).fileName().startsWith("mixed-audio-"));
    EXPECT_FALSE(assembler_.lastMissedRecordingSound());
    const auto left = channelOf(decodeAudio(mixed->path), 2, 0);
    EXPECT_NEAR(rmsBetween(left, kSampleRate, 0.5, 1.5) / kFullRms, 0.5, 0.03);
    // The window stays 0.2 s inside the muted range, so a soft edge at 2 s or 3 s would not count
    // against it.
    EXPECT_LT(rmsBetween(left, kSampleRate, 2.2, 2.8), 0.002);
    EXPECT_NEAR(rmsBetween(left, kSampleRate, 4.0, 5.0) / kFullRms, 0.5, 0.03);
    letGo(mixed);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(ExportAudioAssemblerTest, MicrophoneIsCleanedAndMixedWithTheRecordingSound) {
    RecordingProject p = project(4);
    const QString mic = media().filePath("mic.m4a");
    // A 1 kHz voice at 0.1 over a faint hiss, mono.
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.1*sin(2*PI*1000*t)+0.001*sin(2*PI*7000*t):s=48000:d=4",
            "-c:a", "aac", "-b:a", "192k", mic});
    p.micAudioFileURL = QUrl::fromLocalFile(mic);
    p.style.micNoiseReductionEnabled = true;
    auto result = assemble(p);
    ASSERT_TRUE(result);
    EXPECT_TRUE(QFileInfo(result->path).fileName().startsWith("mixed-audio-"));
    const auto left = channelOf(decodeAudio(result->path), 2, 0);
    // The two search bands do not overlap, so each tone is found on its own although the 440 Hz
    // one is much louder.
    EXPECT_NEAR(dominantFrequency(left, kSampleRate, 1.0, 3.0, 300, 600, 5), 440, 10);
    EXPECT_NEAR(dominantFrequency(left, kSampleRate, 1.0, 3.0, 800, 1200, 5), 1000, 10);
    // The recording's sound plus the microphone raised by the makeup gain of 2.
    const double expected = std::sqrt(kFullRms * kFullRms + 0.2 * 0.2 / 2);
    EXPECT_NEAR(rmsBetween(left, kSampleRate, 1.0, 3.0), expected, 0.03);
    letGo(result);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(ExportAudioAssemblerTest, SpeedRangeKeepsPitchAndChangesDuration) {
    RecordingProject p = project(8);
    // 2× over [2, 6] and a cut over [7, 8]: 2 + 2 + 1 = 5 s of output.
    p.editActions = {editAction(Type::speedChange, 2, 6, 2.0), editAction(Type::cut, 7, 8)};
    auto result = assemble(p);
    ASSERT_TRUE(result);
    EXPECT_NEAR(MediaInfo::probe(result->path).duration, 5.0, 0.05);
    const auto left = channelOf(decodeAudio(result->path), 2, 0);
    // Source [2, 6] plays at output [2, 4], and the window lies inside it. Plain resampling at 2×
    // would raise the tone to 880 Hz, which the search up to 1000 Hz would find.
    EXPECT_NEAR(dominantFrequency(left, kSampleRate, 2.3, 3.7, 200, 1000, 5), 440, 10);
    EXPECT_NEAR(rmsBetween(left, kSampleRate, 2.3, 3.7), kFullRms, 0.05);
    letGo(result);
}

TEST_F(ExportAudioAssemblerTest, MusicLoopsToLengthAndDucksAroundCaptions) {
    RecordingProject p = audioProject(media(), 7);
    // This file is never written. A recording sound that cannot be read does not end the assembly;
    // the music is still delivered.
    p.systemAudioFileURL = QUrl::fromLocalFile(media().filePath("missing.m4a"));
    p.style.clickSoundEnabled = false;
    p.style.keyboardSoundEnabled = false;
    // Two seconds of music for seven of output take copies at 0, 2, 4 and 6 s, the last one second
    // long. The source is mono, yet the result is read as stereo below.
    p.style.backgroundMusicURL = QUrl::fromLocalFile(tone("music.m4a", 300, 2, 1));
    p.style.backgroundMusicVolume = 0.8f;
    p.style.backgroundMusicFadeIn = 0;
    p.style.backgroundMusicFadeOut = 0;
    p.style.backgroundMusicLoop = true;
    p.style.backgroundMusicDuckingEnabled = true;
    p.style.backgroundMusicDuckingVolume = 0.2f;
    writeCaptions(p, media(), {{3.0, 4.0}});
    auto result = assemble(p);
    ASSERT_TRUE(result);
    // The recording's sound could not be read: the result says so.
    EXPECT_TRUE(assembler_.lastMissedRecordingSound());
    EXPECT_TRUE(QFileInfo(result->path).fileName().startsWith("music-"));
    EXPECT_NEAR(MediaInfo::probe(result->path).duration, 7.0, 0.05);
    const auto left = channelOf(decodeAudio(result->path), 2, 0);
    const double level = 0.8 * kFullRms;
    // One window in each copy, clear of the seams at 2, 4 and 6 s and of the caption at 3 to 4 s,
    // where the music is lowered.
    for (auto [from, to] : {std::pair{0.2, 1.8}, {2.2, 2.8}, {4.4, 5.8}, {6.2, 6.9}}) {
        EXPECT_NEAR(rmsBetween(left, kSampleRate, from, to) / level, 1.0, 0.06) << from;
        EXPECT_NEAR(dominantFrequency(left, kSampleRate, from, to, 100, 1000, 5), 300, 10) << from;
    }
    // The ducking volume replaces the music volume instead of multiplying it: 0.2 / 0.8 = 0.25.
    // Multiplied, the ratio would be 0.2, outside the tolerance.
    EXPECT_NEAR(rmsBetween(left, kSampleRate, 3.1, 3.9) / level, 0.25, 0.03);
    letGo(result);

    // Without looping the music plays once and the rest is silent.
    p.style.backgroundMusicLoop = false;
    p.style.backgroundMusicDuckingEnabled = false;
    auto once = assemble(p);
    ASSERT_TRUE(once);
    const auto single = channelOf(decodeAudio(once->path), 2, 0);
    EXPECT_NEAR(rmsBetween(single, kSampleRate, 0.5, 1.5) / level, 1.0, 0.06);
    // The music ended at 2 s, so this window holds only the silence that fills the rest.
    EXPECT_LT(rmsBetween(single, kSampleRate, 2.5, 3.5), 0.002);
    letGo(once);
}

TEST_F(ExportAudioAssemblerTest, FailingClickTrackFailsAndNothingIsLeft) {
    RecordingProject p = project(3);
    p.style.clickSoundEnabled = true;
    writeClicks(p, {1.0});
    ExportCancellation cancellation;
    // The folder does not exist, so no track file can be created in it. The assembly has to throw
    // instead of returning sound without the clicks.
    const QString unwritable = media().filePath("no/such/folder");
    EXPECT_THROW(
        assembler_.prepareFinalAudioFile(p, RenderTimeline::make(p, 3), cancellation, unwritable),
        Error);
    // With a usable folder the click is mixed in over the recording's sound.
    auto result =
        assembler_.prepareFinalAudioFile(p, RenderTimeline::make(p, 3), cancellation, temp());
    ASSERT_TRUE(result);
    const QString name = QFileInfo(result->path).fileName();
    EXPECT_TRUE(name.startsWith("mixed-audio-"));
    // The result and, until its receiver lets go, its in-use lock.
    EXPECT_EQ(tempFiles(), (QStringList{name, name + ".lock"}));
    letGo(result);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(ExportAudioAssemblerTest, CancelDuringMixdownEndsCancelledWithoutFiles) {
    // A long recording gives the mixdown enough work to be caught while it runs.
    RecordingProject p = project(60);
    p.style.clickSoundEnabled = true;
    writeClicks(p, {1.0, 20.0, 40.0});
    p.style.sourceAudioVolume = 0.5f;  // forces a mixdown
    ExportCancellation cancellation;
    const RenderTimeline timeline = RenderTimeline::make(p, 60);
    // The lambda borrows the project, timeline and cancellation by reference. They are declared
    // before the future, whose destructor waits for the task, so they outlive it even if the test
    // leaves early.
    auto running = std::async(std::launch::async, [&] {
        return assembler_.prepareFinalAudioFile(p, timeline, cancellation, temp());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the mixdown's file to appear, which shows that stage has begun. It also stops if
    // the assembly ends or 60 s pass; the 2 ms wait paces the polling.
    while (QDir(temp()).entryList({"mixed-audio-*"}, QDir::Files).isEmpty() &&
           running.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
    }
    cancellation.cancel();
    try {
        // get() waits for the worker and rethrows its error here, so the folder is examined only
        // after the worker has finished.
        running.get();
        ADD_FAILURE() << "the assembly finished before the mixdown could be cancelled";
    } catch (const Error& e) {
        EXPECT_TRUE(ExportError::isCancellation(e)) << e.what();
    }
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(ExportAudioAssemblerTest, CancellationIsNotTakenForAFailedTrack) {
    // Only degradable tracks (recording sound, microphone with clean-up, music): a cancel must
    // still end the assembly as cancelled, not as "no sound".
    RecordingProject p = project(3);
    p.micAudioFileURL = QUrl::fromLocalFile(tone("mic.m4a", 1000, 3, 1));
    p.style.backgroundMusicURL = QUrl::fromLocalFile(tone("music.m4a", 300, 1));
    ExportCancellation cancellation;
    // Cancelled before the call, so the outcome does not depend on timing.
    cancellation.cancel();
    try {
        assembler_.prepareFinalAudioFile(p, RenderTimeline::make(p, 3), cancellation, temp());
        ADD_FAILURE() << "a cancelled assembly returned";
    } catch (const Error& e) {
        EXPECT_TRUE(ExportError::isCancellation(e)) << e.what();
    }
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST(ExportAudioAssemblerClips, EditedAndMusicClips) {
    RecordingProject p;
    p.editActions = {editAction(Type::speedChange, 2, 4, 1.0005),
                     editAction(Type::speedChange, 4, 6, 1.002), editAction(Type::cut, 6, 7)};
    const RenderTimeline timeline = RenderTimeline::make(p, 10);
    // The file ends at 8.5 s: the last piece is cut there.
    const auto clips = ExportAudioAssembler::editedClips("f", 8.5, timeline);
    // The kept pieces are [0, 2], [2, 4], [4, 6] and [7, 10]; the cut yields no clip. The last
    // would be 3 s long but the file has only 1.5 s left after 7 s.
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_DOUBLE_EQ(clips[1].speed, 1.0);  // within 0.001 of 1: unscaled
    EXPECT_DOUBLE_EQ(clips[2].speed, 1.002);
    EXPECT_DOUBLE_EQ(clips[3].sourceStart, 7);
    EXPECT_DOUBLE_EQ(clips[3].sourceDuration, 1.5);
    EXPECT_TRUE(ExportAudioAssembler::editedClips("f", 0, timeline).empty());
    // 10 s of music for 25 s: copies at 0, 10, 20, the last 5 s long; once without looping.
    const auto looped = ExportAudioAssembler::musicClips("m", 10, 25, true);
    ASSERT_EQ(looped.size(), 3u);
    EXPECT_DOUBLE_EQ(looped[2].outputStart, 20);
    EXPECT_DOUBLE_EQ(looped[2].sourceDuration, 5);
    auto once = ExportAudioAssembler::musicClips("m", 10, 25, false);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_DOUBLE_EQ(once[0].sourceDuration, 10);
    // Music longer than the output needs no second copy, even with looping on.
    EXPECT_EQ(ExportAudioAssembler::musicClips("m", 30, 25, true).size(), 1u);
}

}  // namespace
}  // namespace quillorbit
