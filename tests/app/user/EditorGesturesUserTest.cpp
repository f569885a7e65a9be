// The editor's gestures as a user makes them, with real input through the X server: a click on
// the scrub bar, the command palette's keys, the cut strip, the wheel over the Customize column
// and a tool panel opened again.

#include "UserSession.h"

#include "editor/EditorVM.h"
#include "ui/commands/CommandPalette.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/timeline/ZoomTrackView.h"
#include "ui/tools/CutStrip.h"
#include "ui/tools/CutTool.h"
#include "ui/tools/SpeedTool.h"

#include "support/SliderGeometry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

const QString kTitle = QStringLiteral("Gestures");
constexpr double kFrame = 1.0 / 30;  // the counting movie's frame

// A session with the counting recording open in the editor.
struct OpenEditor {
    UserSession session{[](UserSession& s) { s.storeCountingRecording(kTitle); }};
    EditorWindow& window = session.openRecording(kTitle);
    EditorVM& editor = window.editor();

    void chooseTool(EditorTool tool) {
        session.click(window.toolbar()->toolButton(tool));
        EXPECT_TRUE(UserSession::waitFor([&] { return editor.selectedTool() == tool; }));
        UserSession::settle(200);
    }
};

QByteArray encoded(const RecordingProject& project) {
    return QJsonDocument(project.toJson()).toJson();
}

}  // namespace

TEST(EditorGesturesUser,
     AScrubBarClickLandsOnTheClickedTimePaletteReturnRunsTheCommandAndZoomsTakeClicks) {
    OpenEditor e;
    QSlider* slider = e.window.transport()->slider();
    for (const double fraction : {0.7, 0.2}) {
        const int x = xAtFraction(*slider, fraction);
        const double clicked = valueUnder(*slider, x) / 1000;
        e.session.click(slider, QPoint(x, slider->height() / 2));
        EXPECT_TRUE(UserSession::waitFor(
            [&] { return std::abs(e.editor.playheadTime() - clicked) <= kFrame; },
            std::chrono::seconds(3)))
            << "clicked " << clicked << " s, the playhead is at " << e.editor.playheadTime();
        EXPECT_FALSE(e.editor.isPlaying());
    }

    // The palette: typing leaves the first match highlighted and Return runs it.
    ASSERT_TRUE(e.editor.zoomSegments().isEmpty());
    e.session.click(e.window.toolbar()->iconButton(QStringLiteral("Command menu")));
    CommandPalette* palette = nullptr;
    ASSERT_TRUE(UserSession::waitFor([&] {
        palette = e.session.find<CommandPalette>();
        return palette && palette->isActiveWindow();
    }));
    e.session.type(QStringLiteral("add zoom here"));
    EXPECT_TRUE(UserSession::waitFor(
        [&] { return palette->searchField()->text() == QLatin1String("add zoom here"); }));
    e.session.key(QStringLiteral("Return"));
    EXPECT_TRUE(UserSession::waitFor([&] { return e.editor.zoomSegments().size() == 1; }))
        << "Return ran no command";
    EXPECT_TRUE(UserSession::waitFor([&] { return e.session.find<CommandPalette>() == nullptr; }));

    // The zoom's block, added while the row was on screen, takes a click; a click on the empty
    // row reaches the row, which adds a zoom there.
    auto* zooms = e.session.find<ZoomTrackView>();
    ASSERT_NE(zooms, nullptr);
    const QUuid added = e.editor.zoomSegments().first().id;
    EditableTimelineBlock* block = zooms->block(added);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isVisible());
    e.editor.selectZoomSegment(std::nullopt);
    e.session.click(block, block->rect().center());
    EXPECT_TRUE(UserSession::waitFor([&] { return e.editor.selectedZoomSegmentID() == added; }))
        << "the block did not take its click";
    const int emptyX = zooms->width() * 17 / 20;
    ASSERT_FALSE(QRect(block->mapTo(zooms, QPoint(0, 0)), block->size())
                     .contains(emptyX, zooms->height() / 2));
    e.session.click(zooms, QPoint(emptyX, zooms->height() / 2));
    EXPECT_TRUE(UserSession::waitFor([&] { return e.editor.zoomSegments().size() == 2; }))
        << "the click on the empty row did not reach the row";
}

TEST(EditorGesturesUser, ACutStripDragCutsThatRangeAndTheSpeedPanelOpensAgainAt1x) {
    OpenEditor e;
    e.chooseTool(EditorTool::cut);
    auto* cut = static_cast<CutTool*>(e.window.toolPanel()->currentPanel());
    ASSERT_NE(cut, nullptr);
    CutStrip* strip = cut->strip();
    const int w = strip->width();
    const double d = e.editor.project().duration.seconds();
    const int from = w / 4;
    const int to = w * 3 / 4;
    e.session.drag(strip, QPoint(from, strip->height() / 2), QPoint(to, strip->height() / 2));
    ASSERT_TRUE(UserSession::waitFor([&] { return cut->cutButton()->isEnabled(); }));
    UserSession::settle(200);
    // The selection's texts show whole inside the tool area.
    QWidget* viewport = e.window.toolPanel()->viewport();
    for (QLabel* label : cut->selectionRow()->findChildren<QLabel*>()) {
        const QRect shown(label->mapTo(viewport, QPoint(0, 0)), label->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << label->text().toStdString();
    }
    e.session.click(cut->cutButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return e.editor.editActions().size() == 1; }));
    const EditAction made = e.editor.editActions().first();
    EXPECT_EQ(made.type, EditAction::EditType::cut);
    EXPECT_NEAR(made.startTime, from * d / w, 1e-9);
    EXPECT_NEAR(made.endTime, to * d / w, 1e-9);

    // The speed tool: 2x chosen, away to the timeline and back, it shows 1x again.
    e.chooseTool(EditorTool::speed);
    auto* speed = static_cast<SpeedTool*>(e.window.toolPanel()->currentPanel());
    ASSERT_NE(speed, nullptr);
    e.session.click(speed->presetButton(false, QStringLiteral("2x")));
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return speed->speedLabel()->text() == QLatin1String("Speed: 2.00x"); }));
    e.chooseTool(EditorTool::timeline);
    e.chooseTool(EditorTool::speed);
    EXPECT_EQ(e.window.toolPanel()->currentPanel(), speed);
    EXPECT_EQ(speed->speedLabel()->text(), QStringLiteral("Speed: 1.00x"));
    EXPECT_EQ(speed->multiplier(), 1);
}

TEST(EditorGesturesUser, TheWheelOverTheCustomizeColumnScrollsItAndLeavesTheDocumentAlone) {
    OpenEditor e;
    QScrollArea* column = e.window.inspector()->scrollArea();
    QScrollBar* bar = column->verticalScrollBar();
    // The background's type drop-down lies below the visible part of the column. The pointer
    // rests where the column's scrolling brings the drop-down after a few steps of the wheel.
    QComboBox* dropDown = nullptr;
    for (QComboBox* c : column->widget()->findChildren<QComboBox*>()) {
        if (c->isVisible() && c->findText(QStringLiteral("Gradient")) >= 0) {
            dropDown = c;
        }
    }
    ASSERT_NE(dropDown, nullptr);
    const auto underPointer = [&](QPoint pointer) {
        return dropDown->rect().contains(dropDown->mapFrom(column->viewport(), pointer));
    };
    const int top = dropDown->mapTo(column->viewport(), QPoint(0, 0)).y();
    const int step = bar->singleStep() * QApplication::wheelScrollLines();
    int steps = 1;
    while (top - steps * step + dropDown->height() / 2 > column->viewport()->height() - 10) {
        ++steps;
    }
    ASSERT_LE(steps * step, bar->maximum());
    const QPoint pointer(dropDown->mapTo(column->viewport(), dropDown->rect().center()).x(),
                         top - steps * step + dropDown->height() / 2);

    const QByteArray before = encoded(e.editor.project());
    const qsizetype undoSteps = e.editor.undoStack().size();
    e.session.wheel(column->viewport(), pointer, steps);
    UserSession::settle(300);
    ASSERT_TRUE(underPointer(pointer)) << "the drop-down is not under the pointer";
    // The wheel goes on turning over the drop-down: the column scrolls on.
    e.session.wheel(column->viewport(), pointer, 3);
    UserSession::settle(300);
    EXPECT_FALSE(underPointer(pointer)) << "the column stopped scrolling";
    EXPECT_EQ(e.editor.undoStack().size(), undoSteps);
    EXPECT_TRUE(encoded(e.editor.project()) == before) << "the wheel edited the project";
}
