#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/ManualZoomMath.h"
#include "ui/tools/ManualZoomTool.h"

#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace tool_fixtures;

TEST(ManualZoomMathTest, RectanglesFractionsAndTexts) {
    const Rect hd(0, 0, 1920, 1080);
    EXPECT_EQ(ManualZoomMath::newZoomRect({}, hd), Rect(720, 405, 480, 270));
    // No lower limit beyond 50 pixels, and no move into the source.
    EXPECT_EQ(ManualZoomMath::newZoomRect({0.5, 0.5, 0.1, 0.1}, Rect(0, 0, 400, 300)).width(), 50);
    EXPECT_EQ(ManualZoomMath::newZoomRect({0, 0.5, 0.25, 0.25}, hd).x(), -240);

    RecordingProject empty;
    empty.sourceRect = Rect(0, 0, 0, 720);
    EXPECT_EQ(ManualZoomMath::sourceRect(empty), hd);

    // A zoom 480 wide moved to centre 1 is pushed inside: x 1440, reading back 0.875.
    const Rect moved = ManualZoomMath::focusRect({1, 0.5, 0.25, 0.25}, hd);
    EXPECT_EQ(moved.x(), 1440);
    const ZoomFractions back = ManualZoomMath::fractions(moved, hd);
    EXPECT_DOUBLE_EQ(back.centerX, 0.875);
    EXPECT_EQ(ManualZoomMath::fractionText(back.centerX), QStringLiteral("0.88"));
    // A zoom narrower than a tenth reads 0.10 and widens to a tenth on its next focus write.
    const ZoomFractions narrow = ManualZoomMath::fractions(Rect(100, 100, 100, 100), hd);
    EXPECT_EQ(ManualZoomMath::fractionText(narrow.width), QStringLiteral("0.10"));
    EXPECT_EQ(ManualZoomMath::focusRect(narrow, hd).width(), 192);
    // Fractions of a source with an origin, and of a rectangle outside it.
    const ZoomFractions off =
        ManualZoomMath::fractions(Rect(-4000, 2000, 4000, 10), Rect(100, 50, 800, 600));
    EXPECT_EQ(off, (ZoomFractions{0, 1, 1, 0.1}));
    EXPECT_EQ(ManualZoomMath::secondsText(1.5), QStringLiteral("1.50s"));
}

TEST(ManualZoomToolTest, AddEditAndDeleteTheSelectedZoomOneUndoStepEach) {
    ToolEditor t([](RecordingProject& p) { p.duration = MediaTime::fromSeconds(12); });
    t.editor->setPlayheadTime(10);
    ManualZoomTool tool(*t.editor);
    tool.resize(560, 620);
    tool.show();
    t.editor->selectZoomSegment(std::nullopt);
    EXPECT_TRUE(tool.selectedSection()->isHidden());
    const qsizetype zoomsBefore = t.editor->zoomSegments().size();

    tool.addButton()->click();
    EXPECT_EQ(t.undoSteps(), 1);
    ASSERT_EQ(t.editor->zoomSegments().size(), zoomsBefore + 1);
    ZoomSegment added;
    for (const ZoomSegment& z : t.editor->zoomSegments()) {
        if (z.id == t.editor->selectedZoomSegmentID()) {
            added = z;
        }
    }
    EXPECT_DOUBLE_EQ(added.startTime, 9.25);
    EXPECT_DOUBLE_EQ(added.endTime, 10.75);
    EXPECT_EQ(added.zoomRect, Rect(720, 405, 480, 270));
    EXPECT_FALSE(tool.selectedSection()->isHidden());
    EXPECT_EQ(tool.selectedTitle()->text(), QStringLiteral("Selected Manual Zoom"));
    EXPECT_EQ(tool.row("selected", "Start")->valueText(), QStringLiteral("0:09"));
    EXPECT_EQ(tool.row("new", "Duration")->valueText(), QStringLiteral("1.50s"));
    snapshot(tool, QStringLiteral("manual-zoom-tool"));

    // A focus release: one step (the editor's own), the rectangle moved inside the source.
    dragTo(tool.row("selected", "Center X"), 0, 1, 1);
    EXPECT_EQ(t.undoSteps(), 2);
    EXPECT_EQ(t.editor->zoomSegments().size(), zoomsBefore + 1);
    for (const ZoomSegment& z : t.editor->zoomSegments()) {
        if (z.id == added.id) {
            EXPECT_EQ(z.zoomRect.x(), 1440);
        }
    }
    EXPECT_EQ(tool.row("selected", "Center X")->valueText(), QStringLiteral("0.88"));

    // A timing release: one step although the editor's retiming takes none.
    dragTo(tool.row("selected", "End"), 0, 12, 11.5);
    EXPECT_EQ(t.undoSteps(), 3);
    t.editor->undo();
    for (const ZoomSegment& z : t.editor->zoomSegments()) {
        if (z.id == added.id) {
            EXPECT_DOUBLE_EQ(z.endTime, 10.75);
        }
    }

    // The new-zoom rows only change the panel's values.
    dragTo(tool.row("new", "Duration"), 0.5, 5, 3);
    EXPECT_EQ(tool.newZoomLength(), 3);
    EXPECT_EQ(tool.row("new", "Duration")->valueText(), QStringLiteral("3.00s"));

    const qsizetype steps = t.undoSteps();
    tool.deleteSelected();
    EXPECT_EQ(t.undoSteps(), steps + 1);
    EXPECT_TRUE(tool.selectedSection()->isHidden());
}

TEST(ManualZoomToolTest, AutoDetectReplacesHandPlacedZoomsInOneStep) {
    ToolEditor t;
    ManualZoomTool tool(*t.editor);
    t.editor->addManualZoomSegment(8, 1, Rect(0, 0, 500, 300));
    const QList<ZoomSegment> placed = t.editor->zoomSegments();
    const qsizetype steps = t.undoSteps();
    tool.autoDetectButton()->click();
    EXPECT_EQ(t.undoSteps(), steps + 1);
    EXPECT_NE(t.editor->zoomSegments(), placed);
    EXPECT_EQ(tool.selectedTitle()->text(), QStringLiteral("Selected Auto Zoom"));
    t.editor->undo();
    EXPECT_EQ(t.editor->zoomSegments(), placed);
}

}  // namespace
}  // namespace quillorbit
