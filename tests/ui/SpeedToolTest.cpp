/*
 * Checks the speed panel at two levels: first the range arithmetic as plain tables of inputs and
 * results, then the panel's widgets working on a real editor. In the widget tests a selection or a
 * playhead position goes into the editor, the panel turns it into a range, and its buttons and
 * sliders write speed regions back. Results are read from both sides, the panel's labels and lists
 * as well as the editor's actions and undo count. The long test builds on itself, each step
 * starting from the regions and the selection left by the one before, so its order matters.
 */
#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/SpeedRange.h"
#include "ui/tools/SpeedTool.h"

#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

using namespace tool_fixtures;

TEST(SpeedRangeTest, SyncPlayheadAndApplyTables) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Sync {
        std::optional<double> a;
        std::optional<double> b;
        SpeedRange expected;
    };
    // Bounds may come in either order, so 8 and 3 give 3 to 8. A selection of 0.25 s is accepted,
    // while one of 0.2 s, a missing bound or NaN falls back to the whole 20 s.
    for (const Sync& c : {Sync{8.0, 3.0, {3, 8}}, Sync{2.0, 2.25, {2, 2.25}},
                          Sync{2.0, 2.2, {0, 20}}, Sync{5.0, std::nullopt, {0, 20}},
                          Sync{std::nullopt, 5.0, {0, 20}}, Sync{nan, 5.0, {0, 20}}}) {
        EXPECT_EQ(SpeedRange::fromSelection(c.a, c.b, 20), c.expected);
    }
    // Without a usable duration there is no whole clip to fall back to, so the range is empty.
    EXPECT_EQ(SpeedRange::fromSelection(std::nullopt, std::nullopt, nan), (SpeedRange{0, 0}));

    struct Playhead {
        double p;
        double duration;
        SpeedRange expected;
    };
    // The range reaches 1 s to each side of the playhead and is cut at the clip's ends: 0.4 gives
    // 0 to 1.4, and 19.7 of 20 gives 18.7 to 20. A NaN duration gives an empty range.
    for (const Playhead& c :
         {Playhead{0.4, 20, {0, 1.4}}, Playhead{19.7, 20, {18.7, 20}}, Playhead{0, 0.8, {0, 0.8}},
          Playhead{5, 20, {4, 6}}, Playhead{0, nan, {0, 0}}}) {
        const SpeedRange r = SpeedRange::aroundPlayhead(c.p, c.duration);
        // Sums such as 19.7 - 1 are rounded in binary, hence a tolerance and not equality.
        EXPECT_NEAR(r.startTime, c.expected.startTime, 1e-12) << c.p;
        EXPECT_NEAR(r.endTime, c.expected.endTime, 1e-12) << c.p;
    }

    struct Apply {
        SpeedRange range;
        double multiplier;
        bool enabled;
    };
    // Applying needs a length of at least 0.25 s, in either direction, and a speed that differs
    // from 1. 1.0005 still counts as 1, 3 to 2.75 is just long enough, and 0 to 0.2 is too short.
    for (const Apply& c :
         {Apply{{0, 5}, 1, false}, Apply{{0, 5}, 1.0005, false}, Apply{{0, 5}, 2, true},
          Apply{{5, 0}, 0.5, true}, Apply{{0, 0.2}, 2, false}, Apply{{3, 2.75}, 2, true},
          Apply{{0, 0}, 2, false}, Apply{{0, 5}, nan, false}}) {
        EXPECT_EQ(SpeedRange::canApply(c.range, c.multiplier), c.enabled)
            << c.range.startTime << "-" << c.range.endTime << " x" << c.multiplier;
    }
    EXPECT_TRUE(SpeedRange::isCurrent(1, 1.0009));
    EXPECT_EQ(SpeedRange::multiplierText(1.5), QStringLiteral("1.50x"));
}

TEST(SpeedToolTest, RangeFollowsTheSelectionAndApplyReplacesOverlaps) {
    ToolEditor t;  // a 10 s clip
    // Set backwards and before the panel exists, so the panel has to read the selection when it is
    // built and put its ends in order.
    t.editor->setSelectedRangeStart(8);
    t.editor->setSelectedRangeEnd(3);
    SpeedTool tool(*t.editor);
    tool.resize(600, 720);
    tool.show();
    EXPECT_EQ(tool.range(), (SpeedRange{3, 8}));
    EXPECT_EQ(tool.multiplier(), 1);
    // The range is valid, and it is the multiplier of 1 that keeps Apply disabled.
    EXPECT_FALSE(tool.button("Apply")->isEnabled());
    EXPECT_TRUE(tool.regionsSection()->isHidden());

    // The first argument picks the row of presets: false for the panel's own, true for those of
    // the selected segment.
    tool.presetButton(false, "2x")->click();
    EXPECT_EQ(tool.speedLabel()->text(), QStringLiteral("Speed: 2.00x"));
    EXPECT_TRUE(tool.button("Apply")->isEnabled());
    t.editor->setSelectedRangeEnd(std::nullopt);  // cleared: the whole clip, multiplier kept
    EXPECT_EQ(tool.range(), (SpeedRange{0, 10}));
    EXPECT_EQ(tool.multiplier(), 2);

    t.editor->setSpeed(1, 2, 1.5);  // overlaps
    t.editor->setSpeed(0, 0.5, 3);  // stays apart
    t.editor->setSelectedRangeStart(2);
    t.editor->setSelectedRangeEnd(0.5);  // touches the second region at 0.5
    EXPECT_EQ(tool.range(), (SpeedRange{0.5, 2}));
    const qsizetype steps = t.undoSteps();
    tool.button("Apply")->click();
    // Removing the overlapped region and adding the new one must count as a single undo step.
    EXPECT_EQ(t.undoSteps(), steps + 1);
    // Times are listed in whole seconds, so 0 to 0.5 reads 0:00 - 0:00. The 1.5x region is gone,
    // and the one that only touches at 0.5 remains.
    EXPECT_EQ(tool.listedRegions(), (QStringList{QStringLiteral("0:00 - 0:00|3.00x"),
                                                 QStringLiteral("0:00 - 0:02|2.00x")}));
    EXPECT_FALSE(tool.selectedSection()->isHidden());
    EXPECT_TRUE(tool.presetButton(true, "2x")->property("prominent").toBool());
    EXPECT_FALSE(tool.presetButton(true, "1x")->property("prominent").toBool());
    EXPECT_EQ(tool.range(), (SpeedRange{0.5, 2}));  // the panel's values stay
    snapshot(tool, QStringLiteral("speed-tool"));

    // The selected segment's rows: one undo step per release, and they leave the range alone.
    const QUuid id = t.editor->editActions().last().id;
    dragTo(tool.row("selected", "Speed"), 0.5, 4, 3);
    EXPECT_EQ(t.undoSteps(), steps + 2);
    EXPECT_EQ(t.editor->editActions().last().value, std::optional(3.0));
    dragTo(tool.row("selected", "Start"), 0, 10, 10);
    EXPECT_EQ(t.undoSteps(), steps + 3);
    // The region ran from 0.5 to 2. Dragging its start to 10 takes the end along to the clip's end
    // and holds the start 0.2 s before it, so the region never becomes empty.
    EXPECT_DOUBLE_EQ(t.editor->editActions().last().startTime, 9.8);
    EXPECT_DOUBLE_EQ(t.editor->editActions().last().endTime, 10);
    EXPECT_EQ(tool.range(), (SpeedRange{0.5, 2}));
    tool.presetButton(true, "0.5x")->click();
    EXPECT_EQ(t.undoSteps(), steps + 4);
    t.editor->undo();
    // Undo takes back only the 0.5x preset, so the value returns to the 3 set by the slider.
    EXPECT_EQ(t.editor->editActions().last().value, std::optional(3.0));

    // Selecting a cut hides the section; tapping a region selects it and moves the playhead.
    t.editor->cutRegion(4, 5);
    EXPECT_TRUE(tool.selectedSection()->isHidden());
    // Rows count from 0, so 1 is the second region listed, the one that now starts at 9.8.
    tool.tapListedRegion(1);
    EXPECT_EQ(t.editor->selectedTimelineItem()->id, id);
    EXPECT_DOUBLE_EQ(t.editor->playheadTime(), 9.8);
    EXPECT_FALSE(tool.selectedSection()->isHidden());
    tool.deleteListedRegion(1);
    EXPECT_TRUE(tool.selectedSection()->isHidden());
    // The section hides at once, but the list is read only after events have been processed.
    testing::spinFor(20);
    EXPECT_EQ(tool.listedRegions(), QStringList{QStringLiteral("0:00 - 0:00|3.00x")});
}

TEST(SpeedToolTest, PlayheadAndWholeClipButtonsAndAReopenedPanelStartsAtOne) {
    ToolEditor t;
    t.editor->setPlayheadTime(9.7);
    auto tool = std::make_unique<SpeedTool>(*t.editor);
    tool->button("Use Playhead")->click();
    // One second before 9.7 is 8.7, compared with a tolerance for rounding. The end would be 10.7
    // and is cut to exactly 10.
    EXPECT_NEAR(tool->range().startTime, 8.7, 1e-12);
    EXPECT_EQ(tool->range().endTime, 10);
    tool->presetButton(false, "1.5x")->click();
    tool->button("Reset")->click();
    EXPECT_EQ(tool->multiplier(), 1);
    EXPECT_EQ(tool->range(), (SpeedRange{0, 10}));
    tool->presetButton(false, "0.5x")->click();
    // The new panel is built before the assignment destroys the old one, so both briefly share the
    // editor. The 0.5x left chosen in the old panel must not carry over.
    tool = std::make_unique<SpeedTool>(*t.editor);
    EXPECT_EQ(tool->multiplier(), 1);
    EXPECT_FALSE(tool->button("Apply")->isEnabled());
}

// The selected preset is drawn in the prominent style, which is narrower for a short label: each
// preset keeps its width whichever is selected.
TEST(SpeedToolTest, APresetKeepsItsWidthWhenSelected) {
    ToolEditor t;
    SpeedTool tool(*t.editor);
    tool.resize(900, 700);
    tool.show();
    // Widths mean something only once the window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    const char* labels[] = {"0.5x", "1x", "1.5x", "2x"};
    const auto widths = [&] {
        QList<int> out;
        for (const char* label : labels) {
            out.append(tool.presetButton(false, label)->width());
        }
        return out;
    };
    // A click styles the chosen preset (and plainly the one chosen before); the layout follows.
    const auto select = [&](const char* label) {
        QPushButton* preset = tool.presetButton(false, label);
        preset->click();
        // The property may change only after events have been processed, so it is awaited and not
        // read straight after the click.
        const bool styled =
            testing::spinUntil([&] { return preset->property("prominent").toBool(); });
        // Delivers the pending layout requests of all widgets now. Otherwise widths() could still
        // read the sizes from before the restyling.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return styled;
    };
    ASSERT_TRUE(select("0.5x"));
    const QList<int> before = widths();
    // Begins with the preset already chosen, so a repeated click is covered too. All four widths
    // are compared each time, since a restyled button could also squeeze its neighbours.
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(select(label));
        EXPECT_EQ(widths(), before);
    }
}

}  // namespace
}  // namespace quillorbit
