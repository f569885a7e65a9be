/*
 * Builds render tracks from projects and side files made up in memory, then checks the zoom list,
 * the cursor path and the inputs for single moments. The helpers make one consistent scene: a
 * pointer recording of 8 s, zoom segments, and a request for 8 s at 30 frames a second. The
 * builder joins project, side files and request into tracks; the tests then read the lists of
 * those tracks directly or ask for the state at a time. The expected numbers rest on the helpers'
 * values, so a change to a helper's size, rate or length has to be carried into the tests.
 */
#include "processing/render/RenderTracks.h"

#include "model/RecordingProject.h"
#include "processing/render/RenderTracksBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillorbit {
namespace {

// A pointer at (400, 300) of a 1920 × 1080 screen moving right by `step` points a sample, 60
// samples a second for 8 s, with a press (down, up 0.1 s later) at each of `presses`.
CursorRecording cursorTrack(const QList<double>& presses, double step = 0) {
    // The loop includes both ends, which gives 481 frames with the last one at exactly 8 s, the
    // duration that request() asks for.
    CursorRecording r;
    r.screenSize = Size{1920, 1080};
    for (int i = 0; i <= 8 * 60; ++i) {
        CursorFrame f;
        f.timestamp = i / 60.0;
        f.position = Point{400 + step * i, 300};
        for (double p : presses) {
            // Press times are rounded to the nearest sample: a press at 3 s goes down on frame 180
            // and up on frame 186. Truncation could land a frame early when the product falls just
            // under a whole number. The frames between the two keep the default click fields.
            if (i == static_cast<int>(std::lround(p * 60))) {
                f.clickType = CursorFrame::ClickType::leftDown;
                f.isClicking = true;
            } else if (i == static_cast<int>(std::lround((p + 0.1) * 60))) {
                f.clickType = CursorFrame::ClickType::leftUp;
            }
        }
        r.frames.append(f);
    }
    return r;
}

ZoomSegment zoom(double start, double end, ZoomSource source) {
    ZoomSegment z;
    z.id = QUuid::createUuid();
    z.startTime = start;
    z.endTime = end;
    // Half the screen in each direction, so the zoom fills the canvas at twice the scale of the
    // whole source.
    z.zoomRect = Rect(100, 100, 960, 540);
    z.source = source;
    return z;
}

RenderTracksBuilder::Request request(Size source = Size{1920, 1080}) {
    RenderTracksBuilder::Request r;
    r.sourceSize = source;
    r.sourceDuration = 8;
    r.fps = 30;
    // The canvas has the 16:9 shape of both sources used here, so the whole source fits it
    // exactly, at a scale of 640 / 1920 for the large one.
    r.canvas = Size{640, 360};
    return r;
}

TEST(RenderTracksTest, AUserPlacedZoomKeepsTheListOtherwiseThePressesMakeAutomaticZooms) {
    const ZoomSegment automatic = zoom(1, 2, ZoomSource::automatic);
    const ZoomSegment manual = zoom(5, 7, ZoomSource::manual);
    // The stored list comes out unchanged, or new automatic zooms cover the presses, or no zoom is
    // left.
    enum class Expect { stored, automaticAtPresses, none };
    // The presses at 3 s and 6 s lie outside the stored automatic zoom of 1 to 2 s, so passing
    // that zoom through by mistake could not satisfy the check for zooms at the presses.
    const struct Case {
        const char* name;
        QList<ZoomSegment> stored;
        std::optional<QList<double>> presses;  // none: no cursor file
        Expect expect;
    } cases[] = {
        {"manual among automatic", {automatic, manual}, QList<double>{3, 6}, Expect::stored},
        {"manual only", {manual}, QList<double>{3, 6}, Expect::stored},
        {"automatic only", {automatic}, QList<double>{3, 6}, Expect::automaticAtPresses},
        {"none stored", {}, QList<double>{3, 6}, Expect::automaticAtPresses},
        {"cursor without presses", {automatic}, QList<double>{}, Expect::none},
        {"no cursor", {automatic}, std::nullopt, Expect::stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project;
        project.zoomSegments = c.stored;
        RenderSideFiles files;
        // An empty list of presses still yields a cursor recording, and then the stored automatic
        // zoom is dropped. Only a missing list leaves the cursor unset, and then the stored zoom
        // stays.
        if (c.presses) {
            files.cursor = cursorTrack(*c.presses);
        }
        const RenderTracks tracks = RenderTracksBuilder().build(project, files, request());
        EXPECT_EQ(RenderTracksBuilder::hasUserPlacedZooms(c.stored), c.stored.contains(manual));
        switch (c.expect) {
            case Expect::stored:
                EXPECT_EQ(tracks.zoomSegments, c.stored);
                break;
            case Expect::none:
                EXPECT_TRUE(tracks.zoomSegments.isEmpty());
                break;
            case Expect::automaticAtPresses:
                // The loop over the segments would pass on an empty list, so emptiness is ruled
                // out first.
                ASSERT_FALSE(tracks.zoomSegments.isEmpty());
                for (const ZoomSegment& z : tracks.zoomSegments) {
                    EXPECT_EQ(z.source, ZoomSource::automatic);
                }
                for (double press : *c.presses) {
                    // Each press has to fall inside some zoom, ends included. One zoom may cover
                    // both presses.
                    EXPECT_TRUE(std::any_of(tracks.zoomSegments.cbegin(),
                                            tracks.zoomSegments.cend(),
                                            [&](const ZoomSegment& z) {
                                                return z.startTime <= press && press <= z.endTime;
                                            }))
                        << "press at " << press;
                }
                break;
        }
        // One transform per frame at the requested rate, over the requested length.
        EXPECT_EQ(tracks.transforms.size(), 8 * 30);
    }
}

TEST(RenderTracksTest, TheCursorIsMappedIntoRenderSpaceAndSmoothedAtTheFrameRate) {
    // Render space: source pixels, origin bottom left, y up. The pointer moves 180 points a
    // second, so at time t it is at x = 400 + 180 t of the screen.
    const struct Case {
        Size source;
        double scale;  // source pixels per screen point
    } cases[] = {{Size{1920, 1080}, 1}, {Size{960, 540}, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.width);
        RecordingProject project;
        RenderSideFiles files;
        // 3 points a sample end at x = 400 + 3 × 480 = 1840, so the pointer stays on the 1920
        // point wide screen for the whole recording.
        files.cursor = cursorTrack({}, 3);
        const RenderTracks tracks = RenderTracksBuilder().build(project, files, request(c.source));
        ASSERT_TRUE(tracks.cursor);
        // For the half-size source the first position is (200, 390): 400 × 0.5 and (1080 − 300) ×
        // 0.5.
        EXPECT_EQ(tracks.cursor->frames.first().position,
                  (Point{400 * c.scale, (1080 - 300) * c.scale}));
        // Resampled at 30 frames a second; smoothing keeps a steady move within one recorded
        // step (3 points) of its line.
        ASSERT_GE(tracks.smoothedCursor.size(), 100);
        // Index 50 is at 50 / 30 = 1.667 s, where x is 400 + 300 = 700 at full size and 350 at
        // half size.
        for (const qsizetype k : {10, 50, 99}) {
            const CursorFrame& f = tracks.smoothedCursor[k];
            EXPECT_NEAR(f.timestamp, k / 30.0, 1e-9);
            EXPECT_NEAR(f.position.x, (400 + 180 * f.timestamp) * c.scale, 3 * c.scale);
            // The pointer has no vertical movement to smooth, so y gets a much tighter tolerance
            // than x.
            EXPECT_NEAR(f.position.y, (1080 - 300) * c.scale, 1e-6);
        }
        EXPECT_EQ(tracks.sourceSize, c.source);
    }
}

TEST(RenderTracksTest, InputsAtATimeShowWhatIsInForceThen) {
    RecordingProject project;
    project.subtitlesEnabled = true;
    project.showKeyboardShortcuts = true;
    project.zoomSegments = {zoom(4, 7, ZoomSource::manual)};
    RenderSideFiles files;
    // The press, the key and the start of the second caption all fall at 2 s, so the case at 2.0
    // also shows that a caption is in force from its very first moment.
    files.cursor = cursorTrack({2});
    files.captions = {CaptionSegment{QUuid::createUuid(), 0.5, 1.5, QStringLiteral("first")},
                      CaptionSegment{QUuid::createUuid(), 2, 3, QStringLiteral("second")}};
    KeyPressEvent key;
    key.timestamp = 2;
    key.modifiers = ModifierFlags(ModifierFlags::kMemberMask);
    key.displayString = QStringLiteral("⌘K");
    files.keyEvents = {key};
    const RenderTracks tracks = RenderTracksBuilder().build(project, files, request());

    // The scale is a third for the whole source and 640 / 960 = 0.667 for the zoom rectangle. The
    // limit of fit × 1.5 = 0.5 lies halfway between them, and 5.5 s is the middle of the zoom,
    // away from its ends.
    const double fit = 640.0 / 1920;  // the whole source on the canvas
    const struct Case {
        double t;
        std::optional<QString> subtitle;
        bool shortcut;
        bool click;  // a click animation runs
        bool zoomed;
    } cases[] = {
        {0.2, std::nullopt, false, false, false},
        {1.0, QStringLiteral("first"), false, false, false},
        {2.0, QStringLiteral("second"), true, true, false},
        {5.5, std::nullopt, false, false, true},
    };
    // Deliberately not of the source size: a valid picture has to come through as it was given.
    QImage picture(32, 18, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const VideoRenderer::FrameInputs in = tracks.inputsAt(c.t, {picture, std::nullopt});
        EXPECT_EQ(in.subtitleText, c.subtitle);
        EXPECT_EQ(!in.activeShortcuts.isEmpty(), c.shortcut);
        EXPECT_EQ(in.clickAnimationProgress.has_value(), c.click);
        EXPECT_EQ(in.zoomScale > fit * 1.5, c.zoomed) << in.zoomScale;
        EXPECT_EQ(in.zoomTransform, FrameTransform::at(tracks.transforms, c.t).transform);
        ASSERT_TRUE(in.cursorPosition);
        // The recording counts y down from the top, render space up from the bottom, so 300
        // becomes 780.
        EXPECT_NEAR(in.cursorPosition->y, 1080 - 300, 1e-6);
        EXPECT_EQ(in.sourceFrame, picture);
        EXPECT_DOUBLE_EQ(in.timestamp, c.t);
    }
    // An undecodable picture is replaced by grey of the source size.
    const VideoRenderer::FrameInputs grey = tracks.inputsAt(1, {QImage(), std::nullopt});
    EXPECT_EQ(grey.sourceFrame.size(), QSize(1920, 1080));
    EXPECT_EQ(grey.sourceFrame.pixelColor(5, 5), QColor(51, 51, 51));
}

}  // namespace
}  // namespace quillorbit
