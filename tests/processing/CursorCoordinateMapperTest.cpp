/*
 * Checks the conversion of a recorded cursor track into the space of a source, with y counted from
 * the opposite edge. The early tests use a few hand-worked positions to pin down which size sets
 * the scale: the display's point size when the stored size matches the source and every position
 * fits, otherwise the stored size. The later ones compare long generated tracks with a plain
 * sanitise-then-flip, and also map into recordings that already hold frames, whose old contents
 * must vanish without disturbing other copies.
 */
#include "processing/cursor/CursorCoordinateMapper.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace quillorbit {
namespace {

CursorFrame move(double t, double x, double y) {
    CursorFrame f;
    f.timestamp = t;
    f.position = {x, y};
    return f;
}

CursorRecording recording(Size screen, QList<CursorFrame> frames) {
    CursorRecording r;
    r.screenSize = screen;
    r.frames = std::move(frames);
    return r;
}

// Answers display lookups from a fixed table and counts them, so a test can tell that none was
// made. An id missing from the table gives nullopt.
class FixedDisplays : public DisplayBoundsProvider {
  public:
    std::map<quint32, Rect> bounds;
    mutable int queries = 0;
    std::optional<Rect> displayBounds(quint32 id) const override {
        ++queries;
        const auto it = bounds.find(id);
        return it == bounds.end() ? std::nullopt : std::optional<Rect>(it->second);
    }
};

QList<Point> positions(const CursorRecording& r) {
    QList<Point> out;
    for (const CursorFrame& f : r.frames) {
        out.append(f.position);
    }
    return out;
}

TEST(CursorCoordinateMapperTest, DetectsPositionsMeasuredInDisplayPoints) {
    const Size retina{2880, 1800};
    // (1440, 900) sits exactly on the edge of the point size and still counts as inside. With a
    // factor of 2880 / 1440 = 2, (100, 100) becomes (200, 1800 − 200) = (200, 1600).
    const CursorRecording inPoints =
        recording(retina, {move(0, 100, 100), move(1, 1440, 900), move(2, 720, 0)});
    const Size points{1440, 900};

    // All positions inside the display's point size: they are points and double.
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(inPoints, retina, points)),
              (QList<Point>{{200, 1600}, {2880, 0}, {1440, 1800}}));

    // One position beyond the point size: the stored pixel size is the scale.
    CursorRecording beyond = inPoints;
    // 1500 exceeds 1440, so this one frame changes the scale of the entire track to 1: (100, 100)
    // now gives (100, 1700).
    beyond.frames.append(move(3, 1500, 450));
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(beyond, retina, points)),
              (QList<Point>{{100, 1700}, {1440, 900}, {720, 1800}, {1500, 1350}}));

    // A stored size that does not match the source is the scale whatever the display.
    const CursorRecording small = recording(points, {move(0, 100, 100)});
    // The 720 × 450 display also contains (100, 100), and scaling by it would give x = 400; the
    // expected 200 shows that the stored 1440 × 900 wins.
    for (const std::optional<Size>& display : {std::optional<Size>(), std::optional<Size>(points),
                                               std::optional<Size>(Size{720, 450})}) {
        EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(small, retina, display)),
                  (QList<Point>{{200, 1600}}));
    }
}

TEST(CursorCoordinateMapperTest, FlipsTheVerticalAxisAndClampsIntoTheSource) {
    const Size screen{1920, 1080};
    const Size source{3840, 2160};
    const CursorRecording r =
        recording(screen, {move(0, 0, 0), move(1, 1920, 1080), move(2, 960, 270)});
    const CursorRecording mapped = CursorCoordinateMapper::toRenderSpace(r, source, std::nullopt);
    // The source is twice the stored size, so (960, 270) gives (1920, 2160 − 540) = (1920, 1620).
    EXPECT_EQ(positions(mapped), (QList<Point>{{0, 2160}, {3840, 0}, {1920, 1620}}));
    EXPECT_EQ(mapped.screenSize, source);
}

TEST(CursorCoordinateMapperTest, AZeroSourceSizeMapsIntoOneByOne) {
    const CursorRecording r =
        recording({1920, 1080}, {move(0, 0, 0), move(1, 1920, 1080), move(2, 500, 700)});
    // One unusable side replaces both: {0, 1080} becomes 1 × 1, not 1 × 1080.
    for (const Size source : {Size{0, 0}, Size{0, 1080}, Size{-5, 5}}) {
        const CursorRecording mapped =
            CursorCoordinateMapper::toRenderSpace(r, source, std::nullopt);
        EXPECT_EQ(mapped.screenSize, (Size{1, 1}));
        ASSERT_EQ(mapped.frames.size(), 3);
        for (const CursorFrame& f : mapped.frames) {
            EXPECT_GE(f.position.x, 0);
            EXPECT_LE(f.position.x, 1);
            EXPECT_GE(f.position.y, 0);
            EXPECT_LE(f.position.y, 1);
        }
    }
}

TEST(CursorCoordinateMapperTest, KeepsClicksAndScrollsAndRepairsTheRate) {
    CursorFrame down = move(1, 10, 10);
    down.isClicking = true;
    down.clickType = CursorFrame::ClickType::leftDown;
    CursorFrame scroll = move(2, 20, 20);
    scroll.scrollDelta = -3;
    CursorRecording r = recording({100, 100}, {down, scroll});
    r.sampleRate = 0;
    const CursorRecording mapped =
        CursorCoordinateMapper::toRenderSpace(r, {100, 100}, std::nullopt);
    ASSERT_EQ(mapped.frames.size(), 2);
    EXPECT_TRUE(mapped.frames[0].isClicking);
    EXPECT_EQ(mapped.frames[0].clickType, CursorFrame::ClickType::leftDown);
    EXPECT_EQ(mapped.frames[1].scrollDelta, -3);
    EXPECT_EQ(mapped.sampleRate, 60);
}

TEST(CursorCoordinateMapperTest, AsksTheProviderOnlyForAGivenDisplay) {
    const Size retina{2880, 1800};
    const CursorRecording r = recording(retina, {move(0, 1000, 800)});
    FixedDisplays displays;
    // The origin 1920 must not be subtracted. Only the size matters, so (1000, 800) doubles to
    // (2000, 1800 − 1600).
    displays.bounds[7] = Rect(1920, 0, 1440, 900);
    displays.bounds[8] = Rect(0, 0, 0, 900);  // unusable bounds give no point size

    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, 7u, displays)),
              (QList<Point>{{2000, 200}}));
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, 8u, displays)),
              (QList<Point>{{1000, 1000}}));
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, 9u, displays)),
              (QList<Point>{{1000, 1000}}));
    // Taken after the lookups above, so only a query made for nullopt can change the count.
    const int asked = displays.queries;
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, std::nullopt, displays)),
              (QList<Point>{{1000, 1000}}));
    EXPECT_EQ(displays.queries, asked);
}

// A track with jitter all along it (moves too small or too quick to keep, judged against the
// last kept frame), presses and scrolls, and positions beyond the screen, so frames are dropped
// on both sides of every block boundary.
CursorRecording jitteryTrack(int count) {
    CursorRecording r;
    r.screenSize = {1920, 1080};
    r.frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Frames are 1/240 s apart, and x jitters by up to 4.8 on top of a step of 3 every nine
        // frames. Frame 10 gives x = (70 % 13) × 0.4 + 3 = 5 and y = 500. From about frame 5760
        // the drift alone passes 1920, so longer tracks end beyond the screen.
        CursorFrame f = move(i / 240.0, (i * 7 % 13) * 0.4 + (i / 9) * 3.0, (i % 5) * 0.3 + 500);
        if (i % 97 == 0) {
            f.position.x = 2500;  // beyond the screen
        }
        if (i % 211 == 0) {
            f.isClicking = true;
            f.clickType = CursorFrame::ClickType::leftDown;
        } else if (i % 211 == 3) {
            f.clickType = CursorFrame::ClickType::leftUp;
        } else if (i % 157 == 0) {
            f.scrollDelta = 2;
        }
        r.frames.append(f);
    }
    return r;
}

// What mapping means, written plainly: sanitise the whole track, then flip each position into
// a source of the screen's own size.
CursorRecording sanitisedThenFlipped(const CursorRecording& r) {
    // Flipping is enough only while the mapping under test uses a source equal to the screen size
    // and no display; any other source would need scaling here too.
    CursorRecording want = r.sanitizedForUse();
    for (CursorFrame& f : want.frames) {
        f.position.y = want.screenSize.height - f.position.y;
    }
    return want;
}

TEST(CursorCoordinateMapperTest, MappingBlockByBlockMatchesSanitisingTheWholeTrack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CursorRecording clean = jitteryTrack(9000);
    CursorRecording late = clean;
    // Frame 7000 moves from about 29.2 s back to 1 s, so in time order it belongs among the early
    // frames, whose output already exists when the fault is met.
    late.frames[7000].timestamp = 1;  // out of order after several blocks were written
    CursorRecording notFinite = clean;
    notFinite.frames[4096].timestamp = nan;
    CursorRecording overLimit = jitteryTrack(0);
    for (int i = 0; i < CursorRecording::kMaxFrames + 5000; ++i) {
        overLimit.frames.append(move(i / 60.0, (i % 500) * 2.0, 300));
    }
    const struct {
        const char* name;
        const CursorRecording& track;
    } cases[] = {
        {"in order", clean},
        {"a late frame out of order", late},
        {"a time that is not a number", notFinite},
        {"more frames than are kept", overLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorRecording want = sanitisedThenFlipped(c.track);
        // Makes sure that sanitising really drops frames in each case, or the comparison would
        // prove little.
        ASSERT_LT(want.frames.size(), c.track.frames.size());
        EXPECT_EQ(CursorCoordinateMapper::toRenderSpace(c.track, {1920, 1080}, std::nullopt), want);
        // Into a held recording that had a longer track, then a shorter one.
        CursorRecording held =
            CursorCoordinateMapper::toRenderSpace(jitteryTrack(12000), {1920, 1080}, std::nullopt);
        CursorCoordinateMapper::toRenderSpace(c.track, {1920, 1080}, std::nullopt, held);
        EXPECT_EQ(held, want);
        // The last mapping starts from a list of 100 frames, and that size must not show in the
        // result.
        held.frames.resize(100);
        CursorCoordinateMapper::toRenderSpace(c.track, {1920, 1080}, std::nullopt, held);
        EXPECT_EQ(held, want);
    }
}

TEST(CursorCoordinateMapperTest, MappingIntoAHeldRecordingSparesItsSharers) {
    const CursorRecording track = jitteryTrack(5000);
    const CursorRecording want = sanitisedThenFlipped(track);

    CursorRecording held =
        CursorCoordinateMapper::toRenderSpace(jitteryTrack(6000), {1920, 1080}, std::nullopt);
    // QList copies share storage until one is written, so the mapping below must leave this copy's
    // frames alone.
    const CursorRecording before = held;
    CursorCoordinateMapper::toRenderSpace(track, {1920, 1080}, std::nullopt, held);
    EXPECT_EQ(held, want);
    EXPECT_EQ(before, sanitisedThenFlipped(jitteryTrack(6000)));

    // A held recording sharing the input's frames, and the input itself.
    CursorRecording sharing = track;
    CursorCoordinateMapper::toRenderSpace(track, {1920, 1080}, std::nullopt, sharing);
    EXPECT_EQ(sharing, want);
    CursorRecording same = track;
    // Input and output are one object here, so overwriting a frame before it has been read would
    // corrupt the result.
    CursorCoordinateMapper::toRenderSpace(same, {1920, 1080}, std::nullopt, same);
    EXPECT_EQ(same, want);
}

}  // namespace
}  // namespace quillorbit
