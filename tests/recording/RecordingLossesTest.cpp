/*
 * Runs a table of losses through RecordingLosses and checks two results for each row: the total of
 * sound frames left out and the list of sentences in the report. Each row's function adds its
 * losses to a fresh object, so no count carries over to the next row. The report gets the display
 * names, the sample rate and the error text only when it is asked for.
 */
#include "recording/RecordingLosses.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillorbit {
namespace {

using Sound = RecordingLosses::Sound;

// Each loss is counted once under its reason and the report has one sentence for each kind:
// sound that the recording read or should have read but left out (whichever part of the path
// left it), time the sound server did not record, and samples the writer refused.
TEST(RecordingLossesTest, EachKindOfLossIsReportedOnceWithItsLength) {
    const RecordingLosses::Names names{QStringLiteral("system audio"),
                                       QStringLiteral("system audio buffers"),
                                       QStringLiteral("video frames")};
    const struct {
        const char* name;
        std::function<void(RecordingLosses&)> add;
        qint64 leftOut;
        QStringList report;
    } cases[] = {
        {"nothing", [](RecordingLosses&) {}, 0, {}},
        {"left out on the way, in three places",
         [](RecordingLosses& l) {
             // The reasons share one sentence, so their frames are summed first: 24,000 + 1,920 +
             // 2,400 + 0 = 28,320, which at 48,000 a second is 0.59 s.
             l.addSound(Sound::queueFull, 24'000);
             l.addSound(Sound::overlapped, 1'920);
             l.addSound(Sound::streamAtStop, 2'400);
             l.addSound(Sound::streamBehind, 0);
         },
         28'320,
         {"0.59 s of system audio were left out because the recording could not keep up."}},
        {"a single sample is not reported as 0.00 s",
         [](RecordingLosses& l) { l.addSound(Sound::overlapped, 1); },
         1,
         {"less than 0.01 s of system audio were left out because the recording could not keep "
          "up."}},
        {"each reason that is not the recording's own pace says so",
         [](RecordingLosses& l) {
             // The sentences come in the report's own order, not that of these calls: heldTooLong,
             // added fourth, is reported first as 9,600 / 48,000 = 0.20 s. All five reasons count
             // towards the 178,560 frames, even sound that was never recorded.
             l.addSound(Sound::notRecorded, 96'000);
             l.addSound(Sound::streamFailure, 4'800);
             l.addSound(Sound::notDelivered, 44'160);
             l.addSound(Sound::heldTooLong, 9'600);
             l.addSound(Sound::suspended, 24'000);
         },
         178'560,
         {"0.20 s of system audio were left out because the recording could not keep up.",
          "0.10 s of system audio recorded before its stream ended were left out.",
          "The sound server had not delivered the last 0.92 s of system audio when the "
          "recording stopped.",
          "The sound server kept the source suspended for 0.50 s; the system audio is silent "
          "there.",
          "The sound server did not record 2.00 s of system audio; the recording is silent "
          "there."}},
        {"refused samples",
         [](RecordingLosses& l) {
             // Refusals are counted in samples, not in length, so the frame total stays 0 even
             // with a refused sound buffer. Pictures out of order get a sentence of their own,
             // without the error text.
             l.addRefusedPicture();
             l.addRefusedPicture();
             l.addRefusedSound();
             l.addOutOfOrderPicture();
         },
         0,
         {"2 video frames could not be written: disk full",
          "1 system audio buffers could not be written: disk full",
          "1 video frames came out of order and were left out."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLosses losses;
        c.add(losses);
        EXPECT_EQ(losses.soundLeftOutFrames(), c.leftOut);
        // The error text is passed for every row, so rows without refusals also check that it
        // stays out of their sentences.
        EXPECT_EQ(losses.report(names, 48'000, QStringLiteral("disk full")), c.report);
    }
}

}  // namespace
}  // namespace quillorbit
