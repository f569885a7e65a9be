/*
 * Checks the lookups that answer, for a time t in seconds, what a frame has to show: the cursor
 * sample, click progress, cursor visibility, subtitle, overlays, title cards and camera layout.
 * The cases are built from small helpers that make samples and segments, and the functions under
 * test are static, so nothing carries over between calls. lastFrameIndex() comes first in the
 * chain: its result is passed on to cursorVisible(), together with click progress and the resolved
 * effect settings. Many cases sit exactly on a boundary, because whether an end belongs to its
 * range is part of what is fixed here.
 */
#include "processing/render/FrameLookups.h"

#include "model/EffectSegmentResolver.h"
#include "model/RecordingProject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillorbit {
namespace {

using Click = CursorFrame::ClickType;
using L = FrameLookups;

// By default the sample is a plain movement: no click type and no button held.
CursorFrame cursorAt(double t, std::optional<Click> type = {}, bool clicking = false) {
    CursorFrame f;
    f.timestamp = t;
    f.clickType = type;
    f.isClicking = clicking;
    return f;
}

CursorFrame at(double t, double x, double y) {
    CursorFrame f = cursorAt(t);
    f.position = {x, y};
    return f;
}

// A press (down, then up 0.05 s later) at each of `times`, in time order.
QList<CursorFrame> pressesAt(const QList<double>& times) {
    QList<CursorFrame> frames;
    for (double t : times) {
        frames.append(cursorAt(t, Click::leftDown, true));
        frames.append(cursorAt(t + 0.05, Click::leftUp));
    }
    // Presses less than 0.05 s apart would otherwise leave a release ahead of an earlier press,
    // and the lookups expect samples in time order.
    std::sort(frames.begin(), frames.end(),
              [](const CursorFrame& a, const CursorFrame& b) { return a.timestamp < b.timestamp; });
    return frames;
}

TEST(FrameLookups, LastFrameIndexBisects) {
    const QList<CursorFrame> frames = {cursorAt(0.5), cursorAt(1.0), cursorAt(1.0), cursorAt(2.0)};
    // An empty optional, not index 0, stands for a time before the first sample. EXPECT_FALSE
    // tests whether a value is present, so index 0 would fail here.
    EXPECT_FALSE(L::lastFrameIndex(0.4, frames));
    EXPECT_EQ(L::lastFrameIndex(0.5, frames), 0);
    // Two samples share 1.0 s; the later one, index 2, is the answer.
    EXPECT_EQ(L::lastFrameIndex(1.0, frames), 2);
    EXPECT_EQ(L::lastFrameIndex(1.9, frames), 2);
    EXPECT_EQ(L::lastFrameIndex(50, frames), 3);
    EXPECT_FALSE(L::lastFrameIndex(1, {}));
}

TEST(FrameLookups, ClickAnimationProgress) {
    struct Case {
        const char* name;
        double t;
        QList<CursorFrame> frames;
        std::optional<double> expected;
    };
    const QList<CursorFrame> single = pressesAt({5.0});
    // Progress runs from −1 to 0 during the 0.22 s before a click and from 0 to 1 during the 0.66
    // s after it: 0.11 s ahead is −0.11 / 0.22 = −0.5, and 0.33 s past is 0.33 / 0.66 = 0.5.
    // Clicks 0.23 s ahead or 0.7 s past lie outside. The nearest click is chosen by seconds, not
    // by progress, and a release is skipped even if its sample says clicking.
    const std::vector<Case> cases = {
        {"click 0.11 s ahead", 10, {cursorAt(10.11, Click::leftDown)}, -0.5},
        {"click 0.33 s before", 10, {cursorAt(9.67, Click::rightDown)}, 0.5},
        {"click 0.66 s before", 10, {cursorAt(9.34, Click::leftDown)}, 1.0},
        {"click at t", 10, {cursorAt(10, Click::leftDown)}, 0.0},
        {"release never counts",
         10,
         {cursorAt(10, Click::leftUp, true), cursorAt(10, Click::rightUp)},
         std::nullopt},
        {"a release alone never counts", 1.0, {cursorAt(1.0, Click::leftUp)}, std::nullopt},
        {"untyped clicking sample counts", 10, {cursorAt(9.67, std::nullopt, true)}, 0.5},
        {"untyped clicking sample at t", 1.0, {cursorAt(1.0, std::nullopt, true)}, 0.0},
        {"other clicking counts, other not clicking does not",
         10,
         {cursorAt(9.67, Click::other, true), cursorAt(10.05, Click::other, false)},
         0.5},
        {"outside the window",
         10,
         {cursorAt(9.3, Click::leftDown), cursorAt(10.23, Click::leftDown)},
         std::nullopt},
        {"nearest wins",
         10,
         {cursorAt(9.5, Click::leftDown), cursorAt(10.11, Click::leftDown)},
         -0.5},
        // At 4.2 s the press at 4.3 s (0.1 away, not 0.2) leads.
        {"nearest of two pressed-and-released", 4.2, pressesAt({4.0, 4.3}), -0.1 / 0.22},
        // Equally near: the later press wins.
        {"tie goes to the later press",
         10,
         {cursorAt(9.89, Click::leftDown), cursorAt(10.11, Click::leftDown)},
         -0.5},
        {"no samples", 10, {}, std::nullopt},
        // Around one press at 5 s followed by its release.
        {"0.30 s before a press", 4.70, single, std::nullopt},
        {"0.11 s before a press", 4.89, single, -0.5},
        {"at a press", 5.00, single, 0.0},
        {"0.33 s after a press", 5.33, single, 0.5},
        {"0.60 s after a press", 5.60, single, 0.6 / 0.66},
        {"0.70 s after a press", 5.70, single, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = L::clickAnimationProgress(c.t, c.frames);
        // Must stop the test on a mismatch: the next step reads both optionals.
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        if (p) {
            EXPECT_NEAR(*p, *c.expected, 1e-9);
        }
    }
}

TEST(FrameLookups, CursorVisibilityRules) {
    RecordingProject project;
    project.duration = MediaTime::fromSeconds(10);
    project.style.hideStaticCursor = true;
    // At rest at (100, 100) from 0.1 s to 3 s, then moving.
    QList<CursorFrame> track;
    // 60 samples a second, so sample i has time i / 60 and index i − 6. From 3 s on x grows by 100
    // a second.
    for (int i = 6; i <= 300; ++i) {
        const double t = i / 60.0;
        track.append(at(t, t < 3 ? 100 : 100 + (t - 3) * 100, 100));
    }
    // Takes the project by reference, so later edits to it apply to later calls. An empty list of
    // frames stands for the default track, which is why the case without samples below calls
    // cursorVisible() directly.
    const auto visible = [&](double t, std::optional<double> progress = std::nullopt,
                             EffectOverride forced = EffectOverride::inherit,
                             const QList<CursorFrame>& frames = {}) {
        const QList<CursorFrame>& f = frames.isEmpty() ? track : frames;
        ResolvedEffectSettings resolved = EffectSegmentResolver::resolve(project, t);
        // Set after resolving, so a case can force the cursor on or off without adding an effect
        // segment to the project.
        resolved.cursorVisibility = forced;
        return L::cursorVisible(t, project, f, L::lastFrameIndex(t, f), progress, resolved);
    };
    EXPECT_FALSE(visible(2.0));      // at rest for over half a second
    EXPECT_TRUE(visible(0.2));       // no sample half a second earlier
    EXPECT_TRUE(visible(3.8));       // moving
    EXPECT_TRUE(visible(2.0, 0.3));  // the click animation runs
    EXPECT_TRUE(visible(2.0, std::nullopt, EffectOverride::on));
    EXPECT_FALSE(visible(3.8, std::nullopt, EffectOverride::off));
    QList<CursorFrame> pressed = track;
    // Index 114 is i = 120, which is 2 s. The change is made on a copy, so the shared track stays
    // at rest there.
    pressed[114].isClicking = true;  // the sample at 2 s
    EXPECT_TRUE(visible(2.0, std::nullopt, EffectOverride::inherit, pressed));
    // Before the first sample nothing is drawn.
    ResolvedEffectSettings forcedOn = EffectSegmentResolver::resolve(project, 0.5);
    forcedOn.cursorVisibility = EffectOverride::on;
    // Forcing the cursor on does not help without a sample, as there is no position to draw it at.
    EXPECT_FALSE(L::cursorVisible(0.5, project, {}, std::nullopt, std::nullopt, forcedOn));
    // A hide-cursor range hides at both of its ends, whatever else holds.
    project.style.hideStaticCursor = false;
    EditAction hide;
    hide.type = EditAction::EditType::hideCursor;
    hide.startTime = 2;
    hide.endTime = 4;
    project.editActions = {hide};
    // The range outranks the forced cursor, which was enough to beat the rule for a resting one
    // above.
    EXPECT_FALSE(visible(2.0, std::nullopt, EffectOverride::on));
    EXPECT_FALSE(visible(4.0));
    EXPECT_TRUE(visible(4.01));
}

CaptionSegment captionOf(double start, double end, const char* text) {
    return CaptionSegment{QUuid::createUuid(), start, end, QString::fromUtf8(text)};
}

TEST(FrameLookups, SubtitleOverlaysAndTitleCards) {
    const QList<CaptionSegment> captions = {captionOf(0, 2, "first"), captionOf(1, 3, "second"),
                                            captionOf(4, 5, "")};
    // Both captions cover 1.5 s, and the first in the list is shown.
    EXPECT_EQ(L::activeSubtitle(1.5, captions, true), QStringLiteral("first"));
    EXPECT_EQ(L::activeSubtitle(2.5, captions, true), QStringLiteral("second"));
    // A caption with empty text is still active and gives an empty string. That differs from the
    // gap at 3.5 s, where no value comes back.
    EXPECT_EQ(L::activeSubtitle(4.5, captions, true), QString());
    EXPECT_FALSE(L::activeSubtitle(3.5, captions, true));
    EXPECT_FALSE(L::activeSubtitle(1.5, captions, false));

    RecordingProject p;
    EXPECT_TRUE(L::activeOverlays(1, p).isEmpty());
    OverlayElement a;
    a.startTime = 0;
    a.endTime = 2;
    a.text = QStringLiteral("a");
    OverlayElement b = a;
    b.startTime = 1;
    b.endTime = 1.5;
    b.text = QStringLiteral("b");
    p.overlayElements = QList<OverlayElement>{a, b};
    // 1.5 s is the very end of b and still belongs to it; at 1.6 s it is gone. The result keeps
    // the order of the list.
    const auto overlays = L::activeOverlays(1.5, p);
    ASSERT_EQ(overlays.size(), 2);
    EXPECT_EQ(overlays[0].text, QStringLiteral("a"));
    EXPECT_EQ(overlays[1].text, QStringLiteral("b"));
    EXPECT_EQ(L::activeOverlays(1.6, p).size(), 1);

    TitleCardSegment card;
    card.startTime = 0;
    card.endTime = 3;
    p.titleCardSegments = QList<TitleCardSegment>{card};
    // The end of a title card belongs to it as well.
    EXPECT_EQ(L::activeTitleCards(3, p).size(), 1);
    EXPECT_TRUE(L::activeTitleCards(3.01, p).isEmpty());
}

CameraLayoutSegment layout(double start, double end, CameraLayoutMode mode) {
    return CameraLayoutSegment{QUuid::createUuid(), start, end, mode};
}

TEST(FrameLookups, CameraLayoutMode) {
    using M = CameraLayoutMode;
    RecordingProject p;
    p.webcamEnabled = true;
    // Deliberately not in order of start, with two layouts starting at 5 s, to test both the
    // sorting and the tie.
    p.cameraLayoutSegments = QList<CameraLayoutSegment>{
        layout(5, 9, M::cameraOnly), layout(0, 10, M::sideBySide), layout(5, 6, M::screenOnly)};
    // No webcam file: screen only whatever the layouts say.
    EXPECT_EQ(L::activeCameraLayoutMode(1, p, true), M::screenOnly);
    // The lookup needs the path to be set; no webcam file is created for the test.
    p.webcamFileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/webcam.mov"));
    // Without a value for the last argument the project's webcamEnabled decides. A given value
    // replaces it in both directions, as the false here and the true after webcamEnabled is
    // switched off show.
    EXPECT_EQ(L::activeCameraLayoutMode(1, p, std::nullopt), M::sideBySide);
    EXPECT_EQ(L::activeCameraLayoutMode(1, p, false), M::screenOnly);
    // Sorted by start: the latest start wins; among equal starts the later in the list.
    EXPECT_EQ(L::activeCameraLayoutMode(5.5, p, true), M::screenOnly);
    // At 7 s the screenOnly layout has ended at 6 s, so the other one that starts at 5 s takes
    // over.
    EXPECT_EQ(L::activeCameraLayoutMode(7, p, true), M::cameraOnly);
    // No layout covers 11 s, so the default overlay comes back, provided the webcam is on.
    EXPECT_EQ(L::activeCameraLayoutMode(11, p, true), M::defaultOverlay);
    p.webcamEnabled = false;
    EXPECT_EQ(L::activeCameraLayoutMode(1, p, std::nullopt), M::screenOnly);
    EXPECT_EQ(L::activeCameraLayoutMode(1, p, true), M::sideBySide);

    // Listed out of start order: the later start still wins where both cover t.
    p.webcamEnabled = true;
    p.cameraLayoutSegments =
        QList<CameraLayoutSegment>{layout(2, 5, M::sideBySide), layout(1, 5, M::cameraOnly)};
    // Both layouts cover 3 s. The one starting at 2 s wins although it is listed first, so the
    // start decides before the place in the list.
    EXPECT_EQ(L::activeCameraLayoutMode(3, p, std::nullopt), M::sideBySide);
    EXPECT_EQ(L::activeCameraLayoutMode(1.5, p, std::nullopt), M::cameraOnly);
    EXPECT_EQ(L::activeCameraLayoutMode(7, p, std::nullopt), M::defaultOverlay);
    EXPECT_EQ(L::activeCameraLayoutMode(3, p, false), M::screenOnly);
}

}  // namespace
}  // namespace quillorbit
