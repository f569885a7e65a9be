#include "processing/cursor/CursorCoordinateMapper.h"

#include <gtest/gtest.h>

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
    const CursorRecording inPoints =
        recording(retina, {move(0, 100, 100), move(1, 1440, 900), move(2, 720, 0)});
    const Size points{1440, 900};

    // All positions inside the display's point size: they are points and double.
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(inPoints, retina, points)),
              (QList<Point>{{200, 1600}, {2880, 0}, {1440, 1800}}));

    // One position beyond the point size: the stored pixel size is the scale.
    CursorRecording beyond = inPoints;
    beyond.frames.append(move(3, 1500, 450));
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(beyond, retina, points)),
              (QList<Point>{{100, 1700}, {1440, 900}, {720, 1800}, {1500, 1350}}));

    // A stored size that does not match the source is the scale whatever the display.
    const CursorRecording small = recording(points, {move(0, 100, 100)});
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
    EXPECT_EQ(positions(mapped), (QList<Point>{{0, 2160}, {3840, 0}, {1920, 1620}}));
    EXPECT_EQ(mapped.screenSize, source);
}

TEST(CursorCoordinateMapperTest, AZeroSourceSizeMapsIntoOneByOne) {
    const CursorRecording r =
        recording({1920, 1080}, {move(0, 0, 0), move(1, 1920, 1080), move(2, 500, 700)});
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
    displays.bounds[7] = Rect(1920, 0, 1440, 900);
    displays.bounds[8] = Rect(0, 0, 0, 900);  // unusable bounds give no point size

    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, 7u, displays)),
              (QList<Point>{{2000, 200}}));
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, 8u, displays)),
              (QList<Point>{{1000, 1000}}));
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, 9u, displays)),
              (QList<Point>{{1000, 1000}}));
    const int asked = displays.queries;
    EXPECT_EQ(positions(CursorCoordinateMapper::toRenderSpace(r, retina, std::nullopt, displays)),
              (QList<Point>{{1000, 1000}}));
    EXPECT_EQ(displays.queries, asked);
}

}  // namespace
}  // namespace quillorbit
