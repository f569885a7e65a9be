/*
 * Clicks and drags the inspector's focus, cursor, layout and camera cards and checks what reaches
 * the editor, the style and the status text. A harness builds each card over a recording project,
 * which a test may first adjust through a callback. Where a switch shows or hides rows, the tests
 * call refreshed() after the click and before they read visibility, so the card has caught up with
 * the project.
 */
#include "ui/inspector/look/CameraPolishControls.h"
#include "ui/inspector/look/CursorControls.h"
#include "ui/inspector/look/FocusControls.h"
#include "ui/inspector/look/LayoutsControls.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSoundFileRow.h"
#include "ui/inspector/rows/InspectorSoundRows.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/tools/DeferredFloatSliderRow.h"

#include "InspectorCardHarness.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using card_harness::shown;
using tool_fixtures::dragTo;

using Focus = card_harness::CardHarness<FocusControls>;
using Layouts = card_harness::CardHarness<LayoutsControls>;

// Redirects the cursor data to none.json beside the key events file instead of clearing the URL.
// The project must have a key events URL, since that supplies the folder.
void withoutCursor(RecordingProject& p) {
    p.cursorDataFileURL = QUrl::fromLocalFile(
        QFileInfo(p.keyEventsFileURL->toLocalFile()).dir().filePath("none.json"));
}

TEST(FocusControlsTest, AddZoomHereUsesThePlayheadOfThePress) {
    Focus h("Focus", InspectorMode::smart, withoutCursor);
    ASSERT_TRUE(h.editor().zoomSegments().isEmpty());
    // Two positions are needed: a button that kept the playhead from when the card was built, or
    // from the first press, would fail here. The expected zooms, 2.45 to 4.25 and 6.45 to 8.25, do
    // not overlap.
    for (const double playhead : {3.0, 7.0}) {
        h.editor().setPlayheadTime(playhead);  // after the card was built
        card_harness::click(h.controls.addZoomButton());
        const auto& zooms = h.editor().zoomSegments();
        // The new zoom is found through the selection, so the check does not depend on list order
        // and also proves that a press selects what it made.
        const auto made = std::find_if(zooms.cbegin(), zooms.cend(), [&](const ZoomSegment& z) {
            return h.editor().selectedZoomSegmentID() == z.id;
        });
        ASSERT_NE(made, zooms.cend());
        EXPECT_NEAR(made->startTime, playhead - 0.55, 1e-9);
        EXPECT_NEAR(made->endTime, playhead + 1.25, 1e-9);
        EXPECT_EQ(made->source, ZoomSource::manual);
    }
    EXPECT_EQ(h.editor().zoomSegments().size(), 2);
    EXPECT_FALSE(h.status.has_value());
}

TEST(FocusControlsTest, AutoDetectZoomsReportsWhatItDid) {
    // With cursor presses: every zoom, the manual one too, is replaced.
    Focus h("Focus", InspectorMode::smart);
    // A manual zoom to be replaced; if it survived detection, the source check in the loop below
    // would fail.
    h.editor().addZoomSegment(8.5);
    card_harness::click(h.controls.detectButton());
    EXPECT_EQ(h.status, std::optional<QString>("Regenerated click-driven zooms."));
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(h.editor().zoomSegments().isEmpty());
    for (const ZoomSegment& z : h.editor().zoomSegments()) {
        EXPECT_EQ(z.source, ZoomSource::automatic);
    }

    // Without cursor data nothing changes, and the status says why.
    Focus bare("Focus", InspectorMode::smart, withoutCursor);
    bare.editor().addZoomSegment(4);
    // A copy of its own, so the comparison after the click covers the whole list as it was, not
    // just its size.
    const QList<ZoomSegment> before = bare.editor().zoomSegments();
    card_harness::click(bare.controls.detectButton());
    EXPECT_EQ(bare.status, std::optional<QString>("No cursor data to detect zooms."));
    EXPECT_EQ(bare.editor().zoomSegments(), before);
}

TEST(FocusControlsTest, AutoZoomLeavesManualZoomsAlone) {
    Focus h("Focus", InspectorMode::smart);
    h.editor().addZoomSegment(8.5);
    // Taken after the manual zoom is added, so equality after the drag shows that the new scale
    // changed the style and left the segments as they were.
    const QList<ZoomSegment> zooms = h.editor().zoomSegments();
    dragTo(h.controls.autoZoom(), 1.05, 2.4, 2.0);
    EXPECT_NEAR(h.style().autoZoomScale, 2.0, 0.01);
    EXPECT_EQ(h.editor().zoomSegments(), zooms);
}

TEST(FocusControlsTest, RowsHideWithTheirSwitchesAndPreviewsAreSilent) {
    Focus h("Focus", InspectorMode::smart, [](RecordingProject& p) {
        // The picker shows this style as Clack and the volume row shows 0.6 as 0.60. Neither is a
        // value the test sets again, so finding both after switching off and on proves that hiding
        // the rows keeps the settings.
        p.style.clickSoundStyle = ClickSoundStyle::typewriter;
        p.style.clickSoundVolume = 0.6f;
    });
    // This reference is used across the later refreshed() calls, so a refresh has to update these
    // controls in place.
    FocusControls& f = h.refreshed();
    EXPECT_TRUE(shown(f.singleKeysToggle()));  // the fixture has key presses
    EXPECT_TRUE(shown(f.clickRows()));
    EXPECT_EQ(f.clickRows()->sourcePicker()->currentLabel(), "Clack");
    EXPECT_TRUE(shown(f.keyRows()));
    EXPECT_FALSE(shown(f.keyRows()->fileRow()));
    // No sound server in the test session: the previews do nothing, and report nothing.
    card_harness::click(f.clickRows()->previewButton());
    card_harness::click(f.keyRows()->previewButton());
    EXPECT_FALSE(h.status.has_value());

    // Both switches start on, as the visible rows above show, so one click turns each off.
    card_harness::click(f.clickSoundToggle());
    card_harness::click(f.keySoundToggle());
    h.refreshed();
    EXPECT_FALSE(shown(f.clickRows()));
    EXPECT_FALSE(shown(f.keyRows()));
    card_harness::click(f.clickSoundToggle());
    h.refreshed();
    EXPECT_TRUE(shown(f.clickRows()));
    EXPECT_EQ(f.clickRows()->sourcePicker()->currentLabel(), "Clack");
    EXPECT_EQ(f.clickRows()->volumeRow()->valueText(), "0.60");

    card_harness::snapCard(h.card, "focus-card");

    Focus keyless("Focus", InspectorMode::smart,
                  [](RecordingProject& p) { p.keyEventsFileURL.reset(); });
    EXPECT_FALSE(shown(keyless.refreshed().singleKeysToggle()));
}

TEST(CursorControlsTest, MotionPickerAndClickRows) {
    card_harness::CardHarness<CursorControls> h(
        "Cursor", InspectorMode::advanced,
        [](RecordingProject& p) { p.style.clickSoundEnabled = false; });
    CursorControls& c = h.refreshed();
    EXPECT_FALSE(shown(c.clickRows()));
    QComboBox* motion = c.motionPicker()->combo();
    ASSERT_EQ(motion->count(), 4);
    // Changing the index in code does not make Qt emit activated, which it sends for a user's
    // choice, so the signal is emitted by hand.
    motion->setCurrentIndex(3);
    emit motion->activated(3);
    EXPECT_EQ(h.style().cursorStyle, CursorMovementStyle::slow);
    card_harness::click(c.clickSoundToggle());
    EXPECT_TRUE(shown(h.refreshed().clickRows()));
    card_harness::snapCard(h.card, "cursor-card");
}

TEST(LayoutsControlsTest, ButtonsAddLayoutsAtThePlayhead) {
    Layouts h("Layouts", InspectorMode::smart, [](RecordingProject& p) {
        // This URL is what sets the project apart from the second one below, where a press adds
        // nothing.
        p.webcamFileURL = QUrl::fromLocalFile("/nowhere/webcam.mov");
    });
    const auto& buttons = h.controls.buttons();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[3]->text(), "Split");
    h.editor().setPlayheadTime(2.0);
    card_harness::click(buttons[3]);
    auto layouts = h.editor().cameraLayouts();
    ASSERT_EQ(layouts.size(), 1);
    EXPECT_EQ(layouts[0].mode, CameraLayoutMode::sideBySide);
    EXPECT_DOUBLE_EQ(layouts[0].startTime, 2.0);
    // A new layout lasts five seconds from the playhead: 2.0 to 7.0.
    EXPECT_DOUBLE_EQ(layouts[0].endTime, 7.0);
    // Adding a layout also has to leave the webcam switched on, or the layout would have no camera
    // to show.
    EXPECT_TRUE(h.editor().project().webcamEnabled);
    EXPECT_EQ(h.editor().selectedTimelineItem()->id, layouts[0].id);
    EXPECT_EQ(h.status, std::optional<QString>("Added Split layout."));
    // Two presses without moving the playhead must give two layouts, neither merged nor refused:
    // one Split plus two Overlay makes three.
    card_harness::click(buttons[0]);
    card_harness::click(buttons[0]);
    EXPECT_EQ(h.editor().cameraLayouts().size(), 3);
    EXPECT_EQ(h.status, std::optional<QString>("Added Overlay layout."));
    card_harness::snapCard(h.card, "layouts-card");

    // No webcam recording: nothing is added, and the status says so.
    Layouts none("Layouts", InspectorMode::smart);
    // A refused press must not leave an empty undo step either, so the stack size is compared as
    // well as the layouts.
    const qsizetype steps = none.editor().undoStack().size();
    card_harness::click(none.controls.buttons()[1]);
    EXPECT_TRUE(none.editor().cameraLayouts().isEmpty());
    EXPECT_EQ(none.editor().undoStack().size(), steps);
    EXPECT_EQ(none.status, std::optional<QString>("No webcam recording in this project."));
}

TEST(CameraPolishControlsTest, EnhanceRowsFollowTheirSwitch) {
    card_harness::CardHarness<CameraPolishControls> h("Camera Polish", InspectorMode::smart,
                                                      [](RecordingProject& p) {
                                                          p.webcamEnabled = true;
                                                          // Set away from the other rows' concern so that 1.20
                                                          // can be recognised after the switch goes off and on
                                                          // again.
                                                          p.style.webcamContrast = 1.2f;
                                                          p.style.webcamSize = 300;
                                                      });
    CameraPolishControls& c = h.refreshed();
    EXPECT_EQ(c.sizeRow()->valueText(), "300px");
    // Guards the loop and the index below: with no rows, the loop would pass unchecked.
    ASSERT_EQ(c.enhancementRows().size(), 3);
    card_harness::click(c.enhanceToggle());
    h.refreshed();
    for (auto* row : c.enhancementRows()) {
        EXPECT_FALSE(shown(row));
    }
    card_harness::click(c.enhanceToggle());
    h.refreshed();
    EXPECT_TRUE(shown(c.enhancementRows()[1]));
    EXPECT_EQ(c.enhancementRows()[1]->valueText(), "1.20");
    card_harness::snapCard(h.card, "camera-polish-card");
    // The size starts at 300, so reading 280 from the style proves that the drag was stored.
    dragTo(c.sizeRow(), 96, 280, 280);
    EXPECT_DOUBLE_EQ(h.style().webcamSize, 280);
}

}  // namespace
}  // namespace quillorbit
