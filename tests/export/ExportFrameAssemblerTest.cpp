/*
 * Checks how the inputs of one export frame are put together from recorded tracks and project
 * settings: cursor, zoom, blur, captions, key badges and webcam. The tests change project_ and
 * tracks_, and the fixture joins the two into a new assembler on request, so a setting changed
 * between two checks counts for the next one. assemble takes the output time first and the source
 * time second; the cursor checks pass one value for both.
 */
#include "export/ExportFrameAssembler.h"

#include "export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillorbit {
namespace {

CursorFrame at(double t, double x, double y, bool clicking = false,
               std::optional<CursorFrame::ClickType> type = {}) {
    CursorFrame f;
    f.timestamp = t;
    f.position = Point{x, y};
    f.isClicking = clicking;
    f.clickType = type;
    return f;
}

FrameTransform transform(double t, double tx, bool transitioning) {
    FrameTransform f;
    f.timestamp = t;
    // The y offset is half the x offset, so a mix-up of the axes shows in the blur checks, which
    // expect 12 and 6.
    f.transform = AffineTransform{2, 0, 0, 2, tx, tx / 2};
    f.scale = 2;
    f.isTransitioning = transitioning;
    return f;
}

// The overrides keep their defaults, so a test sets just the ones it is about.
EffectSegment effect(double start, double end) {
    EffectSegment e;
    e.id = QUuid::createUuid();
    e.startTime = start;
    e.endTime = end;
    e.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    return e;
}

class ExportFrameAssemblerTest : public ::testing::Test {
  protected:
    ExportFrameAssemblerTest() {
        project_.style.hideStaticCursor = true;
        tracks_.sourceSize = Size{64, 36};
    }
    ExportFrameAssembler assembler() const {
        RenderTracks tracks = tracks_;
        // Overwrites whatever project the tracks held, so tests must change project_ and not
        // tracks_.project.
        tracks.project = project_;
        return ExportFrameAssembler(tracks);
    }
    bool visibleAt(double s) const {
        return assembler().assemble(s, s, QImage(), std::nullopt).inputs.cursorVisible;
    }

    RecordingProject project_;
    RenderTracks tracks_;
};

TEST_F(ExportFrameAssemblerTest, CursorVisibilityRules) {
    // Still from 0 to 2 s, then moves 3 px by 2.4 s; a press at 5 s, released at 5.1 s.
    tracks_.smoothedCursor = {at(0, 10, 10),
                              at(1, 10, 10),
                              at(2, 10, 10),
                              at(2.4, 13, 10),
                              at(3, 13, 10),
                              at(5, 13, 10, true, CursorFrame::ClickType::leftDown),
                              at(5.1, 13, 10, false, CursorFrame::ClickType::leftUp),
                              at(7, 13, 10)};
    struct Case {
        const char* name;
        double s;
        bool visible;
    };
    // Traced through the samples: at 2.4 s the cursor is 3 px from where it was at 2 s, so it
    // shows; by 3.2 s it has rested for 0.8 s. At 4.9 s it rests too, but the press 0.1 s ahead
    // brings it back. At 6.9 s that press is 1.9 s old, and at -1 s no sample has been reached.
    for (const Case& c : std::vector<Case>{{"still for half a second", 2.0, false},
                                           {"moved 3 px within it", 2.4, true},
                                           {"still again", 3.2, false},
                                           {"click animation ahead", 4.9, true},
                                           {"clicking", 5.0, true},
                                           {"after the click animation", 6.9, false},
                                           {"no sample yet", -1, false}}) {
        EXPECT_EQ(visibleAt(c.s), c.visible) << c.name;
    }
    project_.style.hideStaticCursor = false;
    EXPECT_TRUE(visibleAt(2.0));

    // A hideCursor edit hides it; an effect segment forces it off or on.
    project_.editActions = {testing::editAction(EditAction::EditType::hideCursor, 1, 3)};
    EXPECT_FALSE(visibleAt(2.0));
    // 3.5 s lies past the edit's end at 3 s, and a resting cursor is still allowed to show at this
    // point.
    EXPECT_TRUE(visibleAt(3.5));
    // Back on, so that at 3.5 s the cursor would be hidden for resting and the segment has to
    // bring it back.
    project_.style.hideStaticCursor = true;
    EffectSegment on = effect(3, 4);
    on.cursor = EffectOverride::on;
    EffectSegment off = effect(5, 6);
    off.cursor = EffectOverride::off;
    project_.effectSegments = QList<EffectSegment>{on, off};
    EXPECT_TRUE(visibleAt(3.5));   // still, but forced on
    EXPECT_FALSE(visibleAt(5.0));  // clicking, but forced off
    EXPECT_FALSE(visibleAt(2.0));  // the hideCursor edit wins over everything
}

TEST_F(ExportFrameAssemblerTest, FillsTheFrameInputs) {
    // The x offsets 0, 6 and 18 grow by unequal steps, so the last move, 18 - 6 = 12, can't be
    // confused with the step before it.
    tracks_.transforms = {transform(0, 0, false), transform(1.0 / 60, 6, true),
                          transform(2.0 / 60, 18, true)};
    tracks_.smoothedCursor = {at(0, 5, 6)};
    KeyPressEvent key;
    key.timestamp = 0;
    key.modifiers = ModifierFlags(ModifierFlags::kMemberMask);
    key.displayString = QStringLiteral("⌘K");
    tracks_.keyEvents = {key};
    tracks_.captions = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hello")}};
    project_.subtitlesEnabled = true;
    project_.showKeyboardShortcuts = true;
    project_.style.cursorScale = 2.5;

    ExportFrameAssembler a = assembler();
    // The two times differ so that the checks can tell them apart: 0.5 comes back as the
    // timestamp, 2/60 as the source time.
    const auto f = a.assemble(0.5, 2.0 / 60, QImage(), std::nullopt);
    EXPECT_DOUBLE_EQ(f.inputs.timestamp, 0.5);
    EXPECT_DOUBLE_EQ(f.sourceTime, 2.0 / 60);
    EXPECT_EQ(f.inputs.zoomTransform.tx, 18);
    EXPECT_DOUBLE_EQ(f.inputs.zoomScale, 2);
    // In a transition: the transform's move over the last 1/60 s.
    EXPECT_DOUBLE_EQ(f.inputs.motionBlurVelocity.x, 12);
    EXPECT_DOUBLE_EQ(f.inputs.motionBlurVelocity.y, 6);
    // An undecodable source frame is replaced by grey 0.2 of the source size.
    EXPECT_EQ(f.inputs.sourceFrame.size(), QSize(64, 36));
    // 0.2 x 255 = 51 for each colour channel.
    EXPECT_EQ(f.inputs.sourceFrame.pixelColor(3, 3), QColor(51, 51, 51));
    EXPECT_EQ(f.inputs.cursorPosition, (Point{5, 6}));
    EXPECT_DOUBLE_EQ(f.inputs.cursorScale, 2.5);
    EXPECT_EQ(f.inputs.activeShortcuts.size(), 1);
    EXPECT_EQ(f.inputs.subtitleText, QStringLiteral("hello"));
    EXPECT_EQ(f.inputs.cameraLayoutMode, CameraLayoutMode::screenOnly);
    EXPECT_FALSE(f.inputs.webcamFrame);

    // Outside transitions there is no blur; badges and captions follow the effect settings.
    EffectSegment quiet = effect(0, 10);
    quiet.keyboardBadges = EffectOverride::off;
    quiet.subtitles = EffectOverride::off;
    project_.effectSegments = QList<EffectSegment>{quiet};
    QImage picture(64, 36, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    // At 0 s the transform is not in a transition, hence no blur. The key press and the caption do
    // cover 0 s, so it is the segment that removes them.
    const auto g = assembler().assemble(0, 0, picture, std::nullopt);
    EXPECT_DOUBLE_EQ(g.inputs.motionBlurVelocity.x, 0);
    EXPECT_TRUE(g.inputs.activeShortcuts.isEmpty());
    EXPECT_FALSE(g.inputs.subtitleText);
    EXPECT_EQ(g.inputs.sourceFrame.pixelColor(3, 3), QColor(Qt::red));
}

TEST_F(ExportFrameAssemblerTest, WebcamFollowsItsSettings) {
    // The file does not exist, yet the webcam is wanted once enabled: the setting decides here,
    // not whether the file can be opened.
    project_.webcamFileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/webcam.mov"));
    QImage cam(8, 8, QImage::Format_ARGB32_Premultiplied);
    cam.fill(Qt::blue);
    EXPECT_FALSE(assembler().webcamWanted(1));
    EXPECT_FALSE(assembler().assemble(1, 1, QImage(), cam).inputs.webcamFrame);
    project_.webcamEnabled = true;
    EXPECT_TRUE(assembler().webcamWanted(1));
    const auto f = assembler().assemble(1, 1, QImage(), cam);
    ASSERT_TRUE(f.inputs.webcamFrame);
    EXPECT_EQ(f.inputs.cameraLayoutMode, CameraLayoutMode::defaultOverlay);
}

}  // namespace
}  // namespace quillorbit
