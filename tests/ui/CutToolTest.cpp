#include "ui/tools/CutSelection.h"
#include "ui/tools/CutStrip.h"
#include "ui/tools/CutTool.h"

#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

using namespace tool_fixtures;

void mouseOnStrip(QWidget* w, QEvent::Type type, int x) {
    const QPointF at(x, 30);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(CutSelectionTest, WorkedPercentagesAndTexts) {
    struct Case {
        double fraction;  // of the strip's width
        double duration;
        double expected;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{0.25, 40, 10}, Case{0, 40, 0}, Case{1.5, 40, 40}, Case{-0.2, 40, 0},
                          Case{0.5, 0, 0.0005}, Case{0.5, -3, 0.0005}, Case{0.5, nan, 0.0005}}) {
        CutSelection s;
        EXPECT_DOUBLE_EQ(s.drag(c.fraction * 400, 400, c.duration), c.expected)
            << c.fraction << " of " << c.duration;
    }
    // A press released without a move: both ends at the press time; only Reset enabled.
    CutSelection s;
    s.drag(100, 400, 40);
    s.endDrag();
    EXPECT_EQ(s.start(), 10);
    EXPECT_EQ(s.end(), 10);
    EXPECT_TRUE(s.canReset());
    EXPECT_FALSE(s.canCut());
    EXPECT_EQ(s.selectionText(), std::nullopt);
    EXPECT_EQ(s.selectionBand(40, 400), std::nullopt);
    // At the leading edge nothing is left to reset.
    CutSelection edge;
    edge.drag(0, 400, 40);
    edge.endDrag();
    EXPECT_FALSE(edge.canReset());

    // A drag from 30 s back to 12 s: unordered ends, an ordered band and the span's text.
    CutSelection back;
    back.drag(300, 400, 40);
    back.drag(120, 400, 40);
    EXPECT_EQ(back.start(), 30);
    EXPECT_EQ(back.end(), 12);
    EXPECT_EQ(back.selectionText(), std::optional(QStringLiteral("Selection: 0:18")));
    const auto band = back.selectionBand(40, 400);
    ASSERT_TRUE(band);
    EXPECT_DOUBLE_EQ(band->x, 120);
    EXPECT_DOUBLE_EQ(band->width, 180);

    // A span of exactly 0.5 s stays disabled; a longer one is enabled.
    CutSelection half;
    half.drag(0, 400, 400);  // 1 s per point
    half.drag(0.5, 400, 400);
    EXPECT_FALSE(half.canCut());
    half.drag(0.51, 400, 400);
    EXPECT_TRUE(half.canCut());

    EXPECT_EQ(CutSelection::rangeText(63.4, 125.9), QStringLiteral("1:03 - 2:05"));
    // Cut bands clamp into the clip; a cut past the end is 0 wide at the trailing edge.
    const auto past = CutSelection::cutBand(50, 60, 40, 400);
    EXPECT_DOUBLE_EQ(past.x, 400);
    EXPECT_DOUBLE_EQ(past.width, 0);
    const auto inside = CutSelection::cutBand(10, 20, 40, 400);
    EXPECT_DOUBLE_EQ(inside.x, 100);
    EXPECT_DOUBLE_EQ(inside.width, 100);
    EXPECT_DOUBLE_EQ(CutSelection::cutBand(30, 10, 40, 400).width, 0);
}

TEST(CutToolTest, DragCutListAndDeleteAreOneUndoStepEach) {
    ToolEditor t;  // a 10 s clip
    CutTool tool(*t.editor);
    tool.resize(532, 320);
    tool.show();
    CutStrip* strip = tool.strip();
    ASSERT_EQ(strip->width(), 500);  // 20 points a second
    mouseOnStrip(strip, QEvent::MouseButtonPress, 400);
    mouseOnStrip(strip, QEvent::MouseMove, 150);
    mouseOnStrip(strip, QEvent::MouseButtonRelease, 150);
    EXPECT_FALSE(tool.selection().isSelecting());
    EXPECT_EQ(t.editor->selectedRangeStart(), std::optional(8.0));  // in the panel's order
    EXPECT_EQ(t.editor->selectedRangeEnd(), std::optional(3.0));
    EXPECT_TRUE(tool.cutButton()->isEnabled());
    EXPECT_FALSE(tool.selectionRow()->isHidden());
    EXPECT_EQ(tool.selectionLabel()->text(), QStringLiteral("Selection: 0:05"));
    EXPECT_TRUE(tool.cutsSection()->isHidden());
    EXPECT_EQ(t.undoSteps(), 0);  // drags record nothing
    snapshot(tool, QStringLiteral("cut-tool-selection"));

    tool.cutButton()->click();
    EXPECT_EQ(t.undoSteps(), 1);
    ASSERT_EQ(t.editor->editActions().size(), 1);
    const EditAction cut = t.editor->editActions().first();
    EXPECT_EQ(cut.startTime, 3);
    EXPECT_EQ(cut.endTime, 8);
    EXPECT_EQ(t.editor->selectedTimelineItem()->id, cut.id);
    EXPECT_EQ(t.editor->selectedRangeStart(), std::nullopt);
    EXPECT_EQ(t.editor->selectedRangeEnd(), std::nullopt);
    EXPECT_FALSE(tool.cutButton()->isEnabled());
    EXPECT_FALSE(tool.resetButton()->isEnabled());
    EXPECT_TRUE(tool.selectionRow()->isHidden());
    EXPECT_FALSE(tool.cutsSection()->isHidden());

    // Cuts are listed in the order they were made; speed ranges are not listed.
    t.editor->cutRegion(0.5, 1.5);
    t.editor->setSpeed(6, 7, 2);
    EXPECT_EQ(tool.listedCuts(),
              (QStringList{QStringLiteral("0:03 - 0:08"), QStringLiteral("0:00 - 0:01")}));
    snapshot(tool, QStringLiteral("cut-tool"));
    const qsizetype before = t.undoSteps();
    tool.deleteListedCut(0);
    EXPECT_EQ(t.undoSteps(), before + 1);
    testing::spinFor(20);  // the old rows go at the next turn
    EXPECT_EQ(tool.listedCuts(), QStringList{QStringLiteral("0:00 - 0:01")});
    tool.deleteListedCut(0);
    testing::spinFor(20);
    EXPECT_TRUE(tool.cutsSection()->isHidden());
    t.editor->undo();
    EXPECT_EQ(tool.listedCuts(), QStringList{QStringLiteral("0:00 - 0:01")});
}

}  // namespace
}  // namespace quillorbit
