// The tool panels in the editor window: the panel's area sits at the foot of the window's left
// column and grows upwards with its panel. What a panel shows after the user's own action (the
// selection line of a drag on the cut strip, the controls of a segment just added) must not
// move the button the pointer is about to press, or is still on.
#include "EditorWindowHarness.h"

#include "editor/EditorVM.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/tools/CutStrip.h"
#include "ui/tools/CutTool.h"
#include "ui/tools/ManualZoomTool.h"
#include "ui/tools/SegmentEffectsTool.h"
#include "ui/tools/SpeedTool.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace testing;

QRect inWindow(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// A click as the window system delivers it, to whatever lies at `at` in the window.
void clickAt(WindowHarness& h, QPoint at) {
    QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, at);
    settle();
}

struct Case {
    const char* name;
    EditorTool tool;
    // The button that stays put.
    std::function<QPushButton*(ToolPanel*)> button;
    // What the user does first (with the button's place in the window), which shows more of
    // the panel.
    std::function<void(WindowHarness&, ToolPanel*, QPoint)> reveal;
};

TEST(ToolPanelPlacement, TheMainButtonStaysWhereItWasWhenThePanelShowsMore) {
    const Case cases[] = {
        {"cut: the selection line of a drag across the strip", EditorTool::cut,
         [](ToolPanel* p) { return static_cast<CutTool*>(p)->cutButton(); },
         [](WindowHarness&, ToolPanel* p, QPoint) {
             auto* cut = static_cast<CutTool*>(p);
             CutStrip* strip = cut->strip();
             const int w = strip->width();
             QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(w / 5, 30));
             QTest::mouseMove(strip, QPoint(w * 3 / 5, 30));
             QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(w * 3 / 5, 30));
             settle();
             ASSERT_FALSE(cut->selectionRow()->isHidden());
             ASSERT_TRUE(cut->cutButton()->isEnabled());
         }},
        {"effects: the controls of the segment just added", EditorTool::effects,
         [](ToolPanel* p) { return static_cast<SegmentEffectsTool*>(p)->addButton(); },
         [](WindowHarness& h, ToolPanel* p, QPoint at) {
             clickAt(h, at);
             ASSERT_FALSE(static_cast<SegmentEffectsTool*>(p)->controls()->isHidden());
         }},
        {"zoom: the section of the zoom just added", EditorTool::zoom,
         [](ToolPanel* p) { return static_cast<ManualZoomTool*>(p)->addButton(); },
         [](WindowHarness& h, ToolPanel*, QPoint at) {
             clickAt(h, at);
             ASSERT_TRUE(h.editor().selectedZoomSegmentID().has_value());
         }},
        {"speed: the region just applied", EditorTool::speed,
         [](ToolPanel* p) { return static_cast<SpeedTool*>(p)->button(QStringLiteral("Apply")); },
         [](WindowHarness& h, ToolPanel* p, QPoint at) {
             auto* speed = static_cast<SpeedTool*>(p);
             speed->presetButton(false, QStringLiteral("2x"))->click();
             settle();
             clickAt(h, at);
             ASSERT_FALSE(h.editor().editActions().isEmpty());
             // Another multiplier for the next press.
             speed->presetButton(false, QStringLiteral("1.5x"))->click();
             settle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        h.editor().seek(2);
        h.editor().setSelectedRangeStart(2);
        h.editor().setSelectedRangeEnd(6);
        h.editor().setSelectedTool(c.tool);
        settle();
        ToolPanelArea* area = h.window->toolPanel();
        ToolPanel* panel = area->currentPanel();
        const QString name = toString(c.tool);
        renderToPng(*area, QStringLiteral("tool-area-%1-before").arg(name));
        const QRect before = inWindow(c.button(panel), h.window.get());

        c.reveal(h, panel, before.center());
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        renderToPng(*area, QStringLiteral("tool-area-%1-after").arg(name));
        const QRect after = inWindow(c.button(panel), h.window.get());
        EXPECT_EQ(after, before) << "at " << after.x() << "," << after.y() << ", was at "
                                 << before.x() << "," << before.y();

        // A press where the button was is a press of the button: one more step to undo.
        const qsizetype steps = h.editor().undoStack().size();
        clickAt(h, before.center());
        EXPECT_EQ(h.editor().undoStack().size(), steps + 1);
    }
}

}  // namespace
}  // namespace quillorbit
