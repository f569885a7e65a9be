/*
 * Checks the lookups that find what applies at one moment of an export: the cursor sample, click
 * animation, caption, overlays, title cards and camera layout. The time and the lists or project
 * are passed in with each call, so the tests share no state. They pin down the edges above all:
 * overlays and title cards still count at their exact end time, and overlapping camera layouts are
 * settled by the latest start.
 */
#include "export/ExportFrameLookups.h"

#include "model/RecordingProject.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillorbit {
namespace {

using Click = CursorFrame::ClickType;

CursorFrame sample(double t, std::optional<Click> type = {}, bool clicking = false) {
    CursorFrame f;
    f.timestamp = t;
    f.clickType = type;
    f.isClicking = clicking;
    return f;
}

TEST(ExportFrameLookups, LastFrameIndexBisects) {
    // Of the two samples at 1.0 the last one is found, index 2, and it still holds at 1.9. 0.4
    // lies before the first sample and finds nothing.
    const QList<CursorFrame> frames = {sample(0.5), sample(1.0), sample(1.0), sample(2.0)};
    EXPECT_FALSE(ExportFrameLookups::lastFrameIndex(0.4, frames));
    EXPECT_EQ(ExportFrameLookups::lastFrameIndex(0.5, frames), 0);
    EXPECT_EQ(ExportFrameLookups::lastFrameIndex(1.0, frames), 2);
    EXPECT_EQ(ExportFrameLookups::lastFrameIndex(1.9, frames), 2);
    EXPECT_EQ(ExportFrameLookups::lastFrameIndex(50, frames), 3);
    EXPECT_FALSE(ExportFrameLookups::lastFrameIndex(1, {}));
}

TEST(ExportFrameLookups, ClickAnimationProgress) {
    struct Case {
        const char* name;
        QList<CursorFrame> frames;
        std::optional<double> expected;
    };
    const double t = 10;
    // Progress is scaled differently on each side of the press: 0.11 s ahead gives -0.5, while
    // 0.33 s after gives 0.5 and 0.66 s after gives 1. So the window reaches about 0.22 s ahead
    // and 0.66 s back, which leaves out 10.23 and 9.3. Nearness is measured in seconds, not
    // progress: in the tie the earlier press would give 0.11 / 0.66 = 0.17, closer to 0 than -0.5,
    // and still loses.
    const std::vector<Case> cases = {
        {"click 0.11 s ahead", {sample(10.11, Click::leftDown)}, -0.5},
        {"click 0.33 s before", {sample(9.67, Click::rightDown)}, 0.5},
        {"click 0.66 s before", {sample(9.34, Click::leftDown)}, 1.0},
        {"click at t", {sample(10, Click::leftDown)}, 0.0},
        {"release never counts",
         {sample(10, Click::leftUp, true), sample(10, Click::rightUp)},
         std::nullopt},
        {"untyped clicking sample counts", {sample(9.67, std::nullopt, true)}, 0.5},
        {"other clicking counts, other not clicking does not",
         {sample(9.67, Click::other, true), sample(10.05, Click::other, false)},
         0.5},
        {"outside the window",
         {sample(9.3, Click::leftDown), sample(10.23, Click::leftDown)},
         std::nullopt},
        {"nearest wins", {sample(9.5, Click::leftDown), sample(10.11, Click::leftDown)}, -0.5},
        // Equally near: the later press wins.
        {"tie goes to the later press",
         {sample(9.89, Click::leftDown), sample(10.11, Click::leftDown)},
         -0.5},
        {"no samples", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = ExportFrameLookups::clickAnimationProgress(t, c.frames);
        // Has to end the test on a mismatch, because the check below dereferences the expected
        // value.
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        if (p) {
            EXPECT_NEAR(*p, *c.expected, 1e-9);
        }
    }
}

CaptionSegment caption(double start, double end, const char* text) {
    return CaptionSegment{QUuid::createUuid(), start, end, QString::fromUtf8(text)};
}

TEST(ExportFrameLookups, SubtitleOverlaysAndTitleCards) {
    // The first two overlap from 1 to 2 s, where "first" is returned. 3.5 s falls in the gap
    // between 3 and 4 s.
    const QList<CaptionSegment> captions = {caption(0, 2, "first"), caption(1, 3, "second"),
                                            caption(4, 5, "")};
    EXPECT_EQ(ExportFrameLookups::activeSubtitle(1.5, captions, true), QStringLiteral("first"));
    EXPECT_EQ(ExportFrameLookups::activeSubtitle(2.5, captions, true), QStringLiteral("second"));
    EXPECT_EQ(ExportFrameLookups::activeSubtitle(4.5, captions, true), QString());
    EXPECT_FALSE(ExportFrameLookups::activeSubtitle(3.5, captions, true));
    EXPECT_FALSE(ExportFrameLookups::activeSubtitle(1.5, captions, false));

    RecordingProject p;
    EXPECT_TRUE(ExportFrameLookups::activeOverlays(1, p).isEmpty());
    OverlayElement a;
    a.startTime = 0;
    a.endTime = 2;
    a.text = QStringLiteral("a");
    OverlayElement b = a;
    b.startTime = 1;
    b.endTime = 1.5;
    b.text = QStringLiteral("b");
    p.overlayElements = QList<OverlayElement>{a, b};
    // 1.5 s is exactly b's end, which still counts. The result keeps the order of the list.
    const auto at = ExportFrameLookups::activeOverlays(1.5, p);
    ASSERT_EQ(at.size(), 2);
    EXPECT_EQ(at[0].text, QStringLiteral("a"));
    EXPECT_EQ(at[1].text, QStringLiteral("b"));
    EXPECT_EQ(ExportFrameLookups::activeOverlays(1.6, p).size(), 1);

    TitleCardSegment card;
    card.startTime = 0;
    card.endTime = 3;
    p.titleCardSegments = QList<TitleCardSegment>{card};
    EXPECT_EQ(ExportFrameLookups::activeTitleCards(3, p).size(), 1);
    EXPECT_TRUE(ExportFrameLookups::activeTitleCards(3.01, p).isEmpty());
}

CameraLayoutSegment layout(double start, double end, CameraLayoutMode mode) {
    return CameraLayoutSegment{QUuid::createUuid(), start, end, mode};
}

TEST(ExportFrameLookups, CameraLayoutMode) {
    using M = CameraLayoutMode;
    RecordingProject p;
    p.webcamEnabled = true;
    p.cameraLayoutSegments = QList<CameraLayoutSegment>{
        layout(5, 9, M::cameraOnly), layout(0, 10, M::sideBySide), layout(5, 6, M::screenOnly)};
    // No webcam file: screen only whatever the layouts say.
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(1, p, true), M::screenOnly);
    p.webcamFileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/webcam.mov"));
    // The last argument overrides the project when it has a value, and nullopt falls back on
    // webcamEnabled. So false gives screenOnly although the webcam is enabled, and further down
    // true gives sideBySide although it is disabled.
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(1, p, std::nullopt), M::sideBySide);
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(1, p, false), M::screenOnly);
    // Sorted by start: the latest start wins; among equal starts the later in the list.
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(5.5, p, true), M::screenOnly);
    // The screenOnly layout ended at 6 s, so the layout starting at 5 beats the one starting at 0.
    // At 11 s none is left and the default applies.
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(7, p, true), M::cameraOnly);
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(11, p, true), M::defaultOverlay);
    p.webcamEnabled = false;
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(1, p, std::nullopt), M::screenOnly);
    EXPECT_EQ(ExportFrameLookups::activeCameraLayoutMode(1, p, true), M::sideBySide);
}

}  // namespace
}  // namespace quillorbit
