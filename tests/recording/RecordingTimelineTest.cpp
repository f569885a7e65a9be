#include "recording/RecordingTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace quillorbit {
namespace {

constexpr qint64 kMs = 1'000'000;
constexpr int kRate = 48'000;
constexpr qint64 kBlock = 480;  // 10 ms at 48 kHz
constexpr int kPictures = 0;
constexpr int kSound = 1;

using Piece = RecordingTimeline::SoundPiece;
using Verdict = RecordingTimeline::Verdict;

// Feeds one timeline, naming each sample by a key of its own.
class TimelineDriver {
  public:
    explicit TimelineDriver(int tracks = 2) : timeline(tracks) {}

    std::optional<qint64> picture(qint64 timeNs, int track = kPictures) {
        const auto placement = timeline.placePicture(track, nextKey++, timeNs, true);
        if (placement.verdict != Verdict::placed) {
            return std::nullopt;
        }
        return placement.placedNs;
    }
    std::optional<qint64> pictureMs(qint64 timeMs) { return picture(timeMs * kMs); }
    RecordingTimeline::SoundPlacement sound(qint64 timeMs, bool mayStart = false,
                                            qint64 frames = kBlock) {
        return timeline.placeSound(kSound, nextKey++, timeMs * kMs, frames, kRate, mayStart);
    }

    RecordingTimeline timeline;
    qint64 nextKey = 0;
};

QList<Piece> pieces(const RecordingTimeline::SoundPlacement& placement) {
    return placement.pieces;
}

TEST(RecordingTimelineTest, PicturesKeepTheirDistanceFromTheFirstAndAPauseIsCutOut) {
    TimelineDriver d(1);
    EXPECT_EQ(d.pictureMs(1000), 0);
    EXPECT_EQ(d.pictureMs(1020), 20 * kMs);
    d.timeline.pause(1030 * kMs);
    EXPECT_FALSE(d.pictureMs(1040));  // held until the resume says
    d.timeline.resume(11'010 * kMs);
    EXPECT_EQ(d.timeline.takeReleased(kPictures),
              (QList<RecordingTimeline::Release>{{2, Verdict::cut, 0, {}, false}}));
    EXPECT_EQ(d.pictureMs(11'020), 40 * kMs);  // a 10 s pause leaves no gap
    EXPECT_EQ(d.timeline.cutBefore(11'040 * kMs), 9'980 * kMs);
    // A picture captured before the track's previous one is refused.
    EXPECT_EQ(d.timeline.placePicture(kPictures, 9, 11'019 * kMs, true).verdict,
              Verdict::outOfOrder);

    // The first picture after a resume may come just after the last one before the pause: it
    // goes at least a millisecond after it.
    TimelineDriver close(1);
    EXPECT_EQ(close.pictureMs(0), 0);
    EXPECT_EQ(close.pictureMs(20), 20 * kMs);
    close.timeline.pause(20 * kMs + 100'000);
    close.timeline.resume(1020 * kMs + 100'000);
    EXPECT_EQ(close.picture(1020 * kMs + 200'000), 21 * kMs);
    EXPECT_EQ(close.pictureMs(1040), 40 * kMs);
}

// Sound is cut at the sample, so a block across a mark is split there and the sound either side
// of a pause joins exactly.
TEST(RecordingTimelineTest, SoundIsSplitAtTheMarksAndJoinsAcrossAPause) {
    TimelineDriver d;
    ASSERT_EQ(d.pictureMs(0), 0);
    d.timeline.pause(25 * kMs);
    d.timeline.resume(1007 * kMs);
    EXPECT_EQ(pieces(d.sound(20)), (QList<Piece>{{0, 240, 20 * kMs}}));
    EXPECT_EQ(pieces(d.sound(1000)), (QList<Piece>{{336, 144, 25 * kMs}}));
    EXPECT_EQ(pieces(d.sound(1010)), (QList<Piece>{{0, kBlock, 28 * kMs}}));
    EXPECT_EQ(d.pictureMs(1020), 38 * kMs);
}

// Marks are moments of the capture clock, and what a file holds does not depend on the order in
// which its samples and marks arrive (the marks themselves come in their order): a resume that
// comes after samples captured after it, sound that comes after the marks, a stop (a pause
// never resumed) that comes late. A pause that
// comes after samples captured after it were placed cuts the same span after them, so every
// sample captured well after the resume lands where it would have, and nothing is refused.
TEST(RecordingTimelineTest, WhatIsKeptDoesNotDependOnTheOrderOfMarksAndSamples) {
    constexpr qint64 kPauseMs = 205;
    constexpr qint64 kResumeMs = 437;
    constexpr qint64 kStopMs = 1203;
    constexpr qint64 kCut = (kResumeMs - kPauseMs) * kMs;
    const struct {
        const char* name;
        qint64 pauseLateMs, resumeLateMs, stopLateMs, pictureLateMs, soundLateMs;
    } cases[] = {
        {"all on time", 0, 0, 0, 0, 0},
        {"the resume 100 ms late", 0, 100, 0, 0, 0},
        {"the resume 300 ms late", 0, 300, 0, 0, 0},
        {"the resume 900 ms late, the stop after it", 0, 900, 700, 0, 0},
        {"sound 150 ms behind the marks", 0, 0, 0, 0, 150},
        {"pictures 60 ms behind, sound 20 ms, the resume 250 ms late", 0, 250, 0, 60, 20},
        {"the stop 400 ms late", 0, 0, 400, 0, 0},
        {"the pause 150 ms late", 150, 0, 0, 0, 0},
        {"the pause 150 ms late, the resume 300 ms late, sound 40 ms behind", 150, 300, 0, 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Events in the order of their arrival: pictures every 16 ms from 0, blocks of sound
        // every 10 ms from 3 ms, and the marks.
        struct Event {
            qint64 arrivalNs;
            int kind;  // 0 pause, 1 resume, 2 stop, 3 picture, 4 sound
            qint64 timeNs;
        };
        std::vector<Event> events{{(kPauseMs + c.pauseLateMs) * kMs, 0, kPauseMs * kMs},
                                  {(kResumeMs + c.resumeLateMs) * kMs, 1, kResumeMs * kMs},
                                  {(kStopMs + c.stopLateMs) * kMs, 2, kStopMs * kMs}};
        for (qint64 t = 0; t < 1500 * kMs; t += 16 * kMs) {
            events.push_back({t + c.pictureLateMs * kMs, 3, t});
        }
        for (qint64 t = 3 * kMs; t < 1500 * kMs; t += 10 * kMs) {
            events.push_back({t + 10 * kMs + c.soundLateMs * kMs, 4, t});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.arrivalNs < b.arrivalNs; });

        RecordingTimeline timeline(2);
        std::map<qint64, qint64> captured;                  // key → capture time
        std::map<qint64, qint64> pictures;                  // capture time → where placed
        std::map<qint64, std::pair<qint64, qint64>> sound;  // placed → (capture, frames)
        // Where what was placed so far ends in capture time (a picture just after its start):
        // a mark that comes later than that cuts from there.
        qint64 placedUntil = 0;
        const auto addSound = [&](qint64 blockNs, const QList<Piece>& placed) {
            for (const Piece& piece : placed) {
                sound[piece.placedNs] = {blockNs + piece.firstFrame * kMs / 48, piece.frameCount};
                placedUntil = std::max(placedUntil,
                                       blockNs + (piece.firstFrame + piece.frameCount) * kMs / 48);
            }
        };
        const auto addPicture = [&](qint64 timeNs, qint64 placedNs) {
            pictures[timeNs] = placedNs;
            placedUntil = std::max(placedUntil, timeNs + 1);
        };
        qint64 cutFrom = 0;
        qint64 stopFrom = 0;
        // The pictures captured after the pause that arrived before its resume wait for it; of
        // those, only the newest are kept waiting.
        std::vector<qint64> arrivedPictures;
        std::set<qint64> letGo;
        const auto takeReleased = [&] {
            for (int track : {kPictures, kSound}) {
                for (const auto& release : timeline.takeReleased(track)) {
                    ASSERT_NE(release.verdict, Verdict::outOfOrder);
                    if (release.verdict != Verdict::placed) {
                        continue;
                    }
                    if (track == kPictures) {
                        addPicture(captured.at(release.key), release.placedNs);
                    } else {
                        addSound(captured.at(release.key), release.pieces);
                    }
                }
            }
        };
        qint64 key = 0;
        for (const Event& e : events) {
            switch (e.kind) {
                case 0:
                    cutFrom = std::max(e.timeNs, placedUntil);
                    timeline.pause(e.timeNs);
                    break;
                case 2:
                    stopFrom = std::max(e.timeNs, placedUntil);
                    timeline.pause(e.timeNs);
                    break;
                case 1: {
                    std::vector<qint64> waiting;
                    for (const qint64 t : arrivedPictures) {
                        if (t >= cutFrom) {
                            waiting.push_back(t);
                        }
                    }
                    const auto kept =
                        std::min<size_t>(waiting.size(), RecordingTimeline::kMostHeldPictures);
                    letGo.insert(waiting.begin(), waiting.end() - static_cast<qsizetype>(kept));
                    timeline.resume(e.timeNs);
                    break;
                }
                case 3: {
                    captured[key] = e.timeNs;
                    arrivedPictures.push_back(e.timeNs);
                    const auto placed = timeline.placePicture(kPictures, key++, e.timeNs, true);
                    ASSERT_NE(placed.verdict, Verdict::outOfOrder) << e.timeNs;
                    if (placed.verdict == Verdict::placed) {
                        addPicture(e.timeNs, placed.placedNs);
                    }
                    break;
                }
                case 4:
                    captured[key] = e.timeNs;
                    addSound(
                        e.timeNs,
                        timeline.placeSound(kSound, key++, e.timeNs, kBlock, kRate, false).pieces);
                    break;
            }
            takeReleased();
        }
        for (const auto& release : timeline.releaseAll()) {
            EXPECT_EQ(release.verdict, Verdict::cut);
        }
        EXPECT_EQ(timeline.soundLostFrames(), 0);

        // A mark on time cuts at its moment; a late one after what was placed before it.
        EXPECT_EQ(cutFrom == kPauseMs * kMs, c.pauseLateMs == 0);
        EXPECT_EQ(stopFrom == kStopMs * kMs, c.stopLateMs == 0);
        // Every picture captured outside the cut is there, once, and nothing else, but for those
        // that were let go while waiting for a resume more than a few pictures late; those after
        // the cut are where the tracks that had the marks on time have them.
        EXPECT_EQ(
            std::none_of(letGo.begin(), letGo.end(), [&](qint64 t) { return t >= cutFrom + kCut; }),
            c.resumeLateMs <= 100);
        qint64 expectedPictures = 0;
        for (qint64 t = 0; t < 1500 * kMs; t += 16 * kMs) {
            const bool kept =
                (t < cutFrom || (t >= cutFrom + kCut && t < stopFrom)) && !letGo.count(t);
            expectedPictures += kept ? 1 : 0;
            ASSERT_EQ(pictures.count(t), kept ? 1U : 0U) << t;
            if (kept) {
                EXPECT_EQ(pictures[t], t < cutFrom ? t : t - kCut) << t;
            }
        }
        EXPECT_EQ(static_cast<qint64>(pictures.size()), expectedPictures);
        // The sound runs without a hole or an overlap from 3 ms to the stop, less the cut.
        qint64 end = 3 * kMs;
        for (const auto& [placedAt, piece] : sound) {
            EXPECT_NEAR(static_cast<double>(placedAt), static_cast<double>(end), 21'000.0)
                << placedAt;
            if (piece.first >= cutFrom + kCut) {
                EXPECT_NEAR(static_cast<double>(placedAt), static_cast<double>(piece.first - kCut),
                            21'000.0);
            }
            end = placedAt + piece.second * kMs / 48;
        }
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(stopFrom - kCut), 21'000.0);
    }
}

// What a track holds while a pause waits for its resume is bounded: a second of sound, and the
// newest few pictures. Sound captured after the resume that the second
// could not reach back to is counted.
TEST(RecordingTimelineTest, WhatWaitsForAResumeIsBoundedAndWhatItMissesIsCounted) {
    TimelineDriver d;
    ASSERT_EQ(d.pictureMs(0), 0);
    d.timeline.pause(100 * kMs);
    qint64 heldPictures = 0;
    for (qint64 t = 100; t < 2100; t += 10) {
        heldPictures +=
            d.timeline.placePicture(kPictures, d.nextKey++, t * kMs, true).verdict == Verdict::held
                ? 1
                : 0;
        EXPECT_TRUE(d.sound(t).held);
    }
    EXPECT_EQ(heldPictures, 200);  // each held on arrival; older ones let go for it
    // The resume was at 600 ms, reaching the track at 2100 ms: the sound from 600 ms to 1100 ms
    // was let go, the rest is placed.
    d.timeline.resume(600 * kMs);
    EXPECT_EQ(d.timeline.soundLostFrames(), 500 * 48);
    qint64 placedPictures = 0;
    for (const auto& release : d.timeline.takeReleased(kPictures)) {
        if (release.verdict == Verdict::placed) {
            ++placedPictures;
            EXPECT_GE(release.placedNs, 100 * kMs);
        }
    }
    EXPECT_EQ(placedPictures, RecordingTimeline::kMostHeldPictures);  // the newest
    qint64 placedSound = 0;
    qint64 firstPlaced = -1;
    for (const auto& release : d.timeline.takeReleased(kSound)) {
        for (const Piece& piece : release.pieces) {
            placedSound += piece.frameCount;
            firstPlaced = firstPlaced < 0 ? piece.placedNs : firstPlaced;
        }
    }
    EXPECT_EQ(placedSound, 1000 * 48);
    EXPECT_EQ(firstPlaced, 600 * kMs);  // 1100 ms less the 500 ms cut

    // Large pictures: fewer wait.
    RecordingTimeline large(1, 2);
    ASSERT_EQ(large.placePicture(kPictures, 0, 0, true).verdict, Verdict::placed);
    large.pause(100 * kMs);
    for (qint64 t = 100; t < 200; t += 10) {
        EXPECT_EQ(large.placePicture(kPictures, t, t * kMs, true).verdict, Verdict::held);
    }
    large.resume(100 * kMs);
    QList<qint64> placedKeys;
    for (const auto& release : large.takeReleased(kPictures)) {
        if (release.verdict == Verdict::placed) {
            placedKeys.append(release.key);
        }
    }
    EXPECT_EQ(placedKeys, (QList<qint64>{180, 190}));
}

TEST(RecordingTimelineTest, TimesIncreaseStrictlyInEveryTrackAcrossPauses) {
    // Frames every 16 ms and blocks of 10 ms of sound interleave, the sound arriving a little
    // behind the frames; three pauses of several lengths, marked between arrivals. What a
    // resume releases reaches the writer before what its track places next.
    TimelineDriver d;
    qint64 lastPicture = -1;
    qint64 lastSoundEnd = -1;
    qint64 frameTime = 7 * kMs;
    qint64 soundTime = 4 * kMs;
    const auto checkSound = [&](const QList<Piece>& pieces, int step) {
        for (const Piece& piece : pieces) {
            EXPECT_GE(piece.placedNs, lastSoundEnd) << "step " << step;
            lastSoundEnd = piece.placedNs + piece.frameCount * kMs / 48;
        }
    };
    for (int step = 0; step < 400; ++step) {
        const qint64 now = frameTime;
        if (step == 100 || step == 200 || step == 300) {
            d.timeline.pause(now);
        }
        if (step == 130 || step == 210 || step == 340) {
            d.timeline.resume(now);
        }
        std::vector<qint64> pictures;
        const auto placement = d.timeline.placePicture(kPictures, d.nextKey++, frameTime, true);
        for (const auto& release : d.timeline.takeReleased(kPictures)) {
            if (release.verdict == Verdict::placed) {
                pictures.push_back(release.placedNs);
            }
        }
        if (placement.verdict == Verdict::placed) {
            pictures.push_back(placement.placedNs);
        }
        for (const qint64 placed : pictures) {
            EXPECT_GT(placed, lastPicture) << "step " << step;
            lastPicture = placed;
        }
        frameTime += 16 * kMs;
        while (soundTime + 10 * kMs <= frameTime - 3 * kMs) {
            const auto sound = d.sound(soundTime / kMs);
            for (const auto& release : d.timeline.takeReleased(kSound)) {
                checkSound(release.pieces, step);
            }
            checkSound(sound.pieces, step);
            soundTime += 10 * kMs;
        }
    }
    EXPECT_GT(lastPicture, 0);
    EXPECT_GT(lastSoundEnd, 0);
}

// Every track applies a mark to the same instant: a movie whose pictures come on 60 fps ticks and
// a microphone's file, started later, cut by the same twenty pauses at random moments, place every
// moment the same distance apart, however many pauses there were.
TEST(RecordingTimelineTest, TracksStayInStepHoweverManyPauses) {
    std::mt19937 random(1729);
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        const qint64 tick = 1'000'000'000 / 60;
        TimelineDriver movie;
        RecordingTimeline microphone(2);
        const qint64 microphoneStart = 37 * kMs;
        qint64 now = 0;
        qint64 nextPicture = 0;
        qint64 nextSound = microphoneStart;
        std::vector<qint64> moments;
        const auto runUntil = [&](qint64 until) {
            for (; nextPicture < until; nextPicture += tick) {
                (void)movie.picture(nextPicture);
            }
            for (; nextSound + 10 * kMs <= until; nextSound += 10 * kMs) {  // once recorded
                (void)microphone.placeSound(kSound, nextSound, nextSound, kBlock, kRate, true);
                (void)microphone.takeReleased(kSound);
            }
            (void)movie.timeline.takeReleased(kPictures);
        };
        for (int pause = 0; pause < 20; ++pause) {
            now += std::uniform_int_distribution<qint64>(50 * kMs, 400 * kMs)(random);
            runUntil(now);
            moments.push_back(now - 1);
            movie.timeline.pause(now);
            microphone.pause(now);
            now += std::uniform_int_distribution<qint64>(20 * kMs, 700 * kMs)(random);
            runUntil(now);
            movie.timeline.resume(now);
            microphone.resume(now);
            moments.push_back(now);
        }
        runUntil(now + 200 * kMs);
        for (const qint64 moment : moments) {
            EXPECT_EQ(*movie.timeline.timelineTimeOf(moment) - *microphone.timelineTimeOf(moment),
                      microphoneStart)
                << moment;
        }
    }
}

TEST(RecordingTimelineTest, TheTimelineStartsAtTheFirstSampleThatMayStartItAndIsNotCut) {
    // Sound before the movie's first frame is not in it; a block across it keeps the rest.
    TimelineDriver movie;
    EXPECT_TRUE(pieces(movie.sound(100)).isEmpty());
    EXPECT_FALSE(movie.timeline.hasStarted());
    ASSERT_EQ(movie.pictureMs(115), 0);
    EXPECT_EQ(pieces(movie.sound(110)), (QList<Piece>{{240, 240, 0}}));
    EXPECT_EQ(pieces(movie.sound(120)), (QList<Piece>{{0, kBlock, 5 * kMs}}));

    // A file of sound alone, started paused: it begins with the first sample after the resume,
    // and the pause before it takes nothing off the timeline, whenever the resume arrives.
    TimelineDriver sound;
    sound.timeline.pauseFromTheStart();
    EXPECT_TRUE(sound.sound(1000, true).held);
    EXPECT_TRUE(sound.sound(1010, true).held);
    sound.timeline.resume(1015 * kMs);
    const QList<RecordingTimeline::Release> released = sound.timeline.takeReleased(kSound);
    ASSERT_EQ(released.size(), 2);
    EXPECT_EQ(released[0].verdict, Verdict::cut);
    EXPECT_EQ(released[1].pieces, (QList<Piece>{{240, 240, 0}}));
    EXPECT_EQ(pieces(sound.sound(1020, true)), (QList<Piece>{{0, kBlock, 5 * kMs}}));
    EXPECT_EQ(sound.timeline.timelineTimeOf(1030 * kMs), 15 * kMs);

    // A pause before any sample takes nothing off the timeline either.
    TimelineDriver early(1);
    early.timeline.pause(50 * kMs);
    EXPECT_FALSE(early.pictureMs(100));
    early.timeline.resume(890 * kMs);
    EXPECT_EQ(early.pictureMs(900), 0);
    EXPECT_EQ(early.pictureMs(910), 10 * kMs);
}

TEST(RecordingTimelineTest, MarksOutOfTurnChangeNothing) {
    TimelineDriver d(1);
    ASSERT_EQ(d.pictureMs(0), 0);
    d.timeline.resume(5 * kMs);  // not paused
    d.timeline.pause(100 * kMs);
    d.timeline.pause(150 * kMs);  // already paused: the pause began at 100 ms
    d.timeline.resume(300 * kMs);
    d.timeline.pause(250 * kMs);  // before the resume: counts as at the resume
    d.timeline.resume(400 * kMs);
    EXPECT_EQ(d.pictureMs(90), 90 * kMs);
    EXPECT_FALSE(d.pictureMs(120));
    EXPECT_EQ(d.pictureMs(400), 100 * kMs);
    EXPECT_EQ(d.timeline.cutBefore(400 * kMs), 300 * kMs);
}

}  // namespace
}  // namespace quillorbit
