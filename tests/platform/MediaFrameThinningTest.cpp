#include "platform/media/FrameThinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

using namespace quillorbit;

namespace {

using Kind = FrameThinning::Verdict::Kind;

TEST(MediaFrameThinningTest, EachVerdictOnTimesAlone) {
    // Times in milliseconds; a span of 1000 and room for four frames.
    const FrameThinning rule(1000, 4);
    const std::nullopt_t none = std::nullopt;
    const struct {
        const char* what;
        std::vector<qint64> queued;
        size_t pinned;
        std::optional<size_t> busy;
        std::optional<qint64> lastTaken;
        qint64 incoming;
        Kind kind;
        size_t index;
    } cases[] = {
        {"room and within the span", {100, 200}, 0, none, 0, 300, Kind::Fits, 0},
        {"an empty queue", {}, 0, none, none, 5000, Kind::Fits, 0},
        {"the oldest a span older", {100, 200}, 0, none, 0, 1100, Kind::LetGo, 0},
        {"the first movable one a span older", {0, 100, 900}, 1, none, none, 1100, Kind::LetGo, 1},
        {"the pinned one may be older", {0, 900}, 1, none, none, 1500, Kind::Fits, 0},
        {"the busy one may be older", {100, 900}, 0, 0, 0, 1500, Kind::Fits, 0},
        {"the next after a busy one a span older", {100, 400, 900}, 0, 0, 0, 1500, Kind::LetGo, 1},
        {"full: the shortest gap goes", {100, 200, 250, 400}, 0, none, 0, 500, Kind::LetGo, 1},
        {"full: the newest queued may go", {100, 300, 500, 520}, 0, none, 0, 540, Kind::LetGo, 3},
        {"full: the frame the encoder took is a neighbour",
         {110, 400, 600, 800},
         0,
         none,
         100,
         1000,
         Kind::LetGo,
         0},
        {"full: the oldest of equal gaps", {100, 200, 300, 400}, 0, none, 0, 500, Kind::LetGo, 0},
        {"full: a busy frame stays, the next best goes",
         {100, 200, 300, 400},
         0,
         0,
         0,
         500,
         Kind::LetGo,
         1},
        {"full, nothing taken yet: the pinned first stays",
         {0, 10, 20, 30},
         1,
         none,
         none,
         40,
         Kind::LetGo,
         1},
    };
    for (const auto& c : cases) {
        const FrameThinning::Queue queue{c.queued, c.pinned, c.busy, c.lastTaken};
        const FrameThinning::Verdict v = rule.admit(queue, c.incoming);
        EXPECT_EQ(v.kind, c.kind) << c.what;
        if (v.kind == Kind::LetGo) {
            EXPECT_EQ(v.index, c.index) << c.what;
        }
    }
    // Room for one, no span: the pinned first frame keeps it, as does a busy one; then each new
    // one takes it over.
    const FrameThinning single(0, 1);
    const std::vector<qint64> one{40};
    EXPECT_EQ(single.admit({one, 1, none, none}, 80).kind, Kind::DropNew);
    EXPECT_EQ(single.admit({one, 0, 0, 0}, 80).kind, Kind::DropNew);
    EXPECT_EQ(single.admit({one, 0, none, 0}, 80).kind, Kind::LetGo);
    const std::vector<qint64> two{100, 200};
    EXPECT_TRUE(rule.fitsWithoutLettingGo({two, 0, none, 0}, 900));
    EXPECT_FALSE(rule.fitsWithoutLettingGo({two, 0, none, 0}, 1100));
    const std::vector<qint64> four{1, 2, 3, 4};
    EXPECT_FALSE(rule.fitsWithoutLettingGo({four, 0, none, 0}, 5));
}

// A source of 60 frames a second and an encoder that takes the oldest queued frame once every
// `period` frames, with a stretch of `stall` frames now and then in which it takes none: what
// it encodes over 20 s, in frames of the source.
std::vector<qint64> encodedFrames(const FrameThinning& rule, int period, int stallEvery,
                                  int stall) {
    std::deque<qint64> queue;
    std::optional<qint64> lastTaken;
    std::vector<qint64> encoded;
    int sinceTake = 0;
    for (qint64 t = 0; t < 1200; ++t) {
        for (;;) {
            const std::vector<qint64> queued(queue.begin(), queue.end());
            const size_t pinned = lastTaken || queue.empty() ? 0 : 1;
            const FrameThinning::Verdict v =
                rule.admit({queued, pinned, std::nullopt, lastTaken}, t);
            if (v.kind == Kind::LetGo) {
                queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(v.index));
                continue;
            }
            if (v.kind == Kind::Fits) {
                queue.push_back(t);
            }
            break;
        }
        const bool stalled = stallEvery > 0 && t % stallEvery >= stallEvery - stall;
        if (!stalled && ++sinceTake >= period && !queue.empty()) {
            sinceTake = 0;
            lastTaken = queue.front();
            encoded.push_back(queue.front());
            queue.pop_front();
        }
    }
    encoded.insert(encoded.end(), queue.begin(), queue.end());  // drained at the end
    return encoded;
}

// However slow the encoder, the frames it takes are spread evenly over the whole recording, the
// newest never refused: no gap between them longer than one and a half of its periods (or,
// across a stall, than the stall), every 2 s of it has its share, and the last is the source's
// last.
TEST(MediaFrameThinningTest, ASlowEncoderTakesFramesEvenlySpreadOverTheWholeRecording) {
    const FrameThinning rule(60, 8);  // a second of frames at most, eight of them
    const struct {
        int period;
        int stallEvery;
        int stall;
        qint64 longestGap;
    } cases[] = {
        {1, 0, 0, 1},        // keeps up
        {2, 0, 0, 3},        // half the frames
        {6, 0, 0, 9},        // ten a second
        {30, 0, 0, 45},      // two a second
        {6, 240, 60, 60},    // ten a second and a one-second stall every four seconds
        {3, 300, 120, 120},  // twenty a second and a two-second stall every five seconds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "period " << c.period << ", stall " << c.stall);
        const std::vector<qint64> encoded = encodedFrames(rule, c.period, c.stallEvery, c.stall);
        ASSERT_FALSE(encoded.empty());
        EXPECT_EQ(encoded.front(), 0);
        EXPECT_EQ(encoded.back(), 1199);
        qint64 longest = 0;
        std::vector<int> perTwoSeconds(10, 0);
        for (size_t i = 0; i < encoded.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(encoded[i], encoded[i - 1]);
                longest = std::max(longest, encoded[i] - encoded[i - 1]);
            }
            ++perTwoSeconds[static_cast<size_t>(encoded[i] / 120)];
        }
        EXPECT_LE(longest, c.longestGap);
        const int share = 120 / c.period;
        for (size_t w = 0; w < perTwoSeconds.size(); ++w) {
            EXPECT_GE(perTwoSeconds[w], std::max(1, share * (120 - c.stall) / 120 / 2))
                << "from " << 2 * w << " s";
        }
    }
}

}  // namespace
