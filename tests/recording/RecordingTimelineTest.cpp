#include "recording/RecordingTimeline.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillorbit {
namespace {

constexpr qint64 kMs = 1'000'000;
constexpr int kRate = 48'000;
constexpr qint64 kBlock = 480;  // 10 ms at 48 kHz

using Piece = RecordingTimeline::SoundPiece;
using Verdict = RecordingTimeline::Verdict;

std::optional<qint64> picture(RecordingTimeline& timeline, qint64 timeMs, qint64 durationMs = 20,
                              int track = 0) {
    const auto placement = timeline.placePicture(track, timeMs * kMs, durationMs * kMs, true);
    if (placement.verdict != Verdict::placed) {
        return std::nullopt;
    }
    return placement.placedNs;
}

TEST(RecordingTimelineTest, PicturesKeepTheirDistanceFromTheFirstAndAPauseIsCutOut) {
    // Frames on 20 ms ticks from 1000 ms: the marks move to the next tick, so the first frame
    // after the resume follows the last one before the pause by exactly one tick.
    RecordingTimeline ticks(1, true);
    EXPECT_EQ(picture(ticks, 1000), 0);
    EXPECT_EQ(picture(ticks, 1020), 20 * kMs);
    ticks.pause(1030 * kMs);
    EXPECT_FALSE(picture(ticks, 1040));
    EXPECT_FALSE(picture(ticks, 5000));
    ticks.resume(11'010 * kMs);
    EXPECT_EQ(picture(ticks, 11'020), 40 * kMs);  // a 10 s pause leaves no gap
    EXPECT_EQ(picture(ticks, 11'040), 60 * kMs);
    EXPECT_EQ(ticks.cutBefore(11'040 * kMs), 9'980 * kMs);  // from the tick at 1040 ms

    // Without ticks (a camera's frames), the span between the marks is what is cut out.
    RecordingTimeline free;
    EXPECT_EQ(picture(free, 1000), 0);
    EXPECT_EQ(picture(free, 1020), 20 * kMs);
    free.pause(1030 * kMs);
    free.resume(2030 * kMs);
    EXPECT_EQ(picture(free, 2045), 45 * kMs);
    // A picture that would not follow the track's previous one is refused.
    EXPECT_EQ(free.placePicture(0, 2044 * kMs, 20 * kMs, true).verdict, Verdict::outOfOrder);
}

// Marks are moments of the capture clock: what was captured before a pause or the stop is kept
// whenever it arrives, and what was captured after it is cut, whatever the order of arrival.
TEST(RecordingTimelineTest, SamplesAreKeptOrCutByWhenTheyWereCapturedNotWhenTheyArrive) {
    RecordingTimeline timeline(2, true);
    ASSERT_EQ(picture(timeline, 0), 0);
    timeline.pause(100 * kMs);  // on a tick
    // Sound captured before the pause arrives after it: kept in its place.
    EXPECT_EQ(timeline.placeSound(90 * kMs, kBlock, kRate, false),
              (QList<Piece>{{0, kBlock, 90 * kMs}}));
    // A frame captured before it, late too.
    EXPECT_EQ(picture(timeline, 80), 80 * kMs);
    // Captured after it: cut.
    EXPECT_TRUE(timeline.placeSound(100 * kMs, kBlock, kRate, false).isEmpty());
    EXPECT_EQ(timeline.placePicture(0, 100 * kMs, 20 * kMs, true).verdict, Verdict::cut);
    timeline.resume(300 * kMs);
    // Sound captured at the resume arrives before the first frame after it: it goes where the
    // sound before the pause ended.
    EXPECT_EQ(timeline.placeSound(300 * kMs, kBlock, kRate, false),
              (QList<Piece>{{0, kBlock, 100 * kMs}}));
    EXPECT_EQ(picture(timeline, 300), 100 * kMs);
    // The stop is a pause that never ends: a block captured across it keeps its part before.
    timeline.pause(400 * kMs);
    EXPECT_EQ(timeline.placeSound(395 * kMs, kBlock, kRate, false),
              (QList<Piece>{{0, 240, 195 * kMs}}));
    EXPECT_TRUE(timeline.placeSound(405 * kMs, kBlock, kRate, false).isEmpty());
    EXPECT_TRUE(timeline.isPaused());
}

// Sound is cut at the sample, so a block across a mark is split there and the sound either side
// of a pause joins exactly; marks on a picture track's ticks cut the sound there too.
TEST(RecordingTimelineTest, SoundIsSplitAtTheMarksAndJoinsAcrossAPause) {
    const struct {
        const char* name;
        bool ticks;
        qint64 pauseMs, resumeMs;
        QList<Piece> before;  // of the block at 20 ms
        QList<Piece> after;   // of the block at 1000 ms
    } cases[] = {
        {"no ticks", false, 25, 1007, {{0, 240, 20 * kMs}}, {{336, 144, 25 * kMs}}},
        // Ticks of 20 ms from 0: the pause moves to 40 ms, the resume to 1020 ms.
        {"ticks", true, 25, 1007, {{0, kBlock, 20 * kMs}}, {}},
        {"on a tick", true, 20, 1000, {}, {{0, kBlock, 20 * kMs}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTimeline timeline(2, c.ticks);
        ASSERT_EQ(picture(timeline, 0), 0);
        timeline.pause(c.pauseMs * kMs);
        timeline.resume(c.resumeMs * kMs);
        EXPECT_EQ(timeline.placeSound(20 * kMs, kBlock, kRate, false), c.before);
        EXPECT_EQ(timeline.placeSound(1000 * kMs, kBlock, kRate, false), c.after);
    }
    // With ticks, the sound from the resume's tick on follows the sound kept before the pause.
    RecordingTimeline timeline(2, true);
    ASSERT_EQ(picture(timeline, 0), 0);
    timeline.pause(25 * kMs);
    timeline.resume(1007 * kMs);
    EXPECT_EQ(timeline.placeSound(30 * kMs, kBlock, kRate, false),
              (QList<Piece>{{0, kBlock, 30 * kMs}}));  // before the pause's tick (40 ms)
    EXPECT_EQ(timeline.placeSound(1010 * kMs, kBlock, kRate, false),
              QList<Piece>{});  // cut up to the resume's tick (1020 ms)
    EXPECT_EQ(timeline.placeSound(1020 * kMs, kBlock, kRate, false),
              (QList<Piece>{{0, kBlock, 40 * kMs}}));
    EXPECT_EQ(picture(timeline, 1020), 40 * kMs);
}

TEST(RecordingTimelineTest, TimesIncreaseStrictlyInEveryTrackAcrossPauses) {
    // Frames every 16 ms and blocks of 10 ms of sound interleave, the sound arriving a little
    // behind the frames; three pauses of several lengths, marked between arrivals.
    RecordingTimeline timeline(2, true);
    qint64 lastPicture = -1;
    qint64 lastSoundEnd = -1;
    qint64 frameTime = 7 * kMs;
    qint64 soundTime = 4 * kMs;
    for (int step = 0; step < 400; ++step) {
        const qint64 now = frameTime;
        if (step == 100 || step == 200 || step == 300) {
            timeline.pause(now);
        }
        if (step == 130 || step == 210 || step == 340) {
            timeline.resume(now);
        }
        if (const auto placed = picture(timeline, frameTime / kMs, 16)) {
            EXPECT_GT(*placed, lastPicture) << "step " << step;
            lastPicture = *placed;
        }
        frameTime += 16 * kMs;
        while (soundTime + 10 * kMs <= frameTime - 3 * kMs) {
            for (const Piece& piece : timeline.placeSound(soundTime, kBlock, kRate, false)) {
                EXPECT_GE(piece.placedNs, lastSoundEnd) << "step " << step;
                lastSoundEnd = piece.placedNs + piece.frameCount * kMs / 48;
            }
            soundTime += 10 * kMs;
        }
    }
    EXPECT_GT(lastPicture, 0);
    EXPECT_GT(lastSoundEnd, 0);
}

TEST(RecordingTimelineTest, TheTimelineStartsAtTheFirstSampleThatMayStartItAndIsNotCut) {
    // Sound before the movie's first frame is not in it; a block across it keeps the rest.
    RecordingTimeline movie(2, true);
    EXPECT_TRUE(movie.placeSound(100 * kMs, kBlock, kRate, false).isEmpty());
    EXPECT_FALSE(movie.hasStarted());
    ASSERT_EQ(picture(movie, 115, 16), 0);
    EXPECT_EQ(movie.placeSound(110 * kMs, kBlock, kRate, false), (QList<Piece>{{240, 240, 0}}));
    EXPECT_EQ(movie.placeSound(120 * kMs, kBlock, kRate, false),
              (QList<Piece>{{0, kBlock, 5 * kMs}}));

    // A file of sound alone, started paused: it begins with the first sample after the resume,
    // and the pause before it takes nothing off the timeline.
    RecordingTimeline sound;
    sound.pauseFromTheStart();
    EXPECT_TRUE(sound.placeSound(1000 * kMs, kBlock, kRate, true).isEmpty());
    sound.resume(1015 * kMs);
    EXPECT_TRUE(sound.placeSound(1005 * kMs, kBlock, kRate, true).isEmpty());
    EXPECT_EQ(sound.placeSound(1010 * kMs, kBlock, kRate, true), (QList<Piece>{{240, 240, 0}}));
    EXPECT_EQ(sound.placeSound(1020 * kMs, kBlock, kRate, true),
              (QList<Piece>{{0, kBlock, 5 * kMs}}));
    EXPECT_EQ(sound.timelineTimeOf(1030 * kMs), 15 * kMs);

    // A pause before any sample takes nothing off the timeline either.
    RecordingTimeline early;
    early.pause(50 * kMs);
    EXPECT_FALSE(picture(early, 100, 10));
    early.resume(890 * kMs);
    EXPECT_EQ(picture(early, 900, 10), 0);
    EXPECT_EQ(picture(early, 910, 10), 10 * kMs);
}

TEST(RecordingTimelineTest, MarksOutOfTurnChangeNothing) {
    RecordingTimeline timeline;
    ASSERT_EQ(picture(timeline, 0, 10), 0);
    timeline.resume(5 * kMs);  // not paused
    timeline.pause(100 * kMs);
    timeline.pause(150 * kMs);  // already paused: the pause began at 100 ms
    timeline.resume(300 * kMs);
    timeline.pause(250 * kMs);  // before the resume: counts as at the resume
    timeline.resume(400 * kMs);
    EXPECT_EQ(picture(timeline, 90, 10), 90 * kMs);
    EXPECT_FALSE(picture(timeline, 120, 10));
    EXPECT_EQ(picture(timeline, 400, 10), 100 * kMs);
    EXPECT_EQ(timeline.cutBefore(400 * kMs), 300 * kMs);
}

}  // namespace
}  // namespace quillorbit
