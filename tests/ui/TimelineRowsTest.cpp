#include "TimelineTestSupport.h"
#include "UiTestSupport.h"

#include "ui/timeline/EditRegionsTrackView.h"
#include "ui/timeline/ItemTrackView.h"
#include "ui/timeline/TimelineModifierTracker.h"
#include "ui/timeline/TimelineRuler.h"
#include "ui/timeline/ZoomTrackView.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace timeline_testing;

template <class Row>
void layOut(Row& row) {
    row.resize(kWidth, row.height());
    row.show();
}

TEST(RangeSelectionOnTheRuler, PressDragAndReleaseSelectFromTheAnchor) {
    TimelineFixture f;
    TimelineRuler ruler(*f.editor);
    layOut(ruler);
    // A press in the middle seeks there and selects nothing yet.
    mouse(ruler, ruler, QEvent::MouseButtonPress, {500, 15});
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 5);
    EXPECT_EQ(f.editor->selectedRangeStart(), 5.0);
    EXPECT_EQ(f.editor->selectedRangeEnd(), 5.0);
    // Dragging to the left edge leaves the start later than the end.
    mouse(ruler, ruler, QEvent::MouseMove, {200, 15});
    mouse(ruler, ruler, QEvent::MouseMove, {-40, 15});
    mouse(ruler, ruler, QEvent::MouseButtonRelease, {-40, 15});
    EXPECT_EQ(f.editor->selectedRangeStart(), 5.0);
    EXPECT_EQ(f.editor->selectedRangeEnd(), 0.0);
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 0);
    // Past the right end: the project length.
    drag(ruler, {100, 15}, {1500, 15});
    EXPECT_EQ(f.editor->selectedRangeStart(), 1.0);
    EXPECT_EQ(f.editor->selectedRangeEnd(), 10.0);
    EXPECT_FALSE(ruler.selection().isDragging());
}

TEST(RangeSelectionOnTheRuler, IgnoredWhileABlockIsDraggedAndFrozenByOneStartingMidway) {
    TimelineFixture f;
    TimelineRuler ruler(*f.editor);
    layOut(ruler);
    f.editor->beginInteractiveEdit();
    drag(ruler, {300, 15}, {600, 15});
    EXPECT_FALSE(f.editor->selectedRangeStart().has_value());
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 0);
    f.editor->endInteractiveEdit();

    mouse(ruler, ruler, QEvent::MouseButtonPress, {300, 15});
    mouse(ruler, ruler, QEvent::MouseMove, {400, 15});
    f.editor->beginInteractiveEdit();
    mouse(ruler, ruler, QEvent::MouseMove, {800, 15});
    mouse(ruler, ruler, QEvent::MouseButtonRelease, {800, 15});
    f.editor->endInteractiveEdit();
    EXPECT_EQ(f.editor->selectedRangeStart(), 3.0);
    EXPECT_EQ(f.editor->selectedRangeEnd(), 4.0);
    EXPECT_FALSE(ruler.selection().isDragging());
    // A project without a length maps the whole ruler onto 0.
    TimelineFixture empty(0);
    TimelineRuler flat(*empty.editor);
    layOut(flat);
    drag(flat, {100, 15}, {900, 15});
    EXPECT_EQ(empty.editor->selectedRangeEnd(), 0.0);
}

// The first and last columns in `columns` and `rows` of `image` whose pixels differ from
// `background`; {-1, -1} when none do.
std::pair<int, int> inkColumns(const QImage& image, QRgb background, std::pair<int, int> columns,
                               std::pair<int, int> rows) {
    std::pair<int, int> ink{-1, -1};
    for (int x = columns.first; x < columns.second; ++x) {
        for (int y = rows.first; y < rows.second; ++y) {
            if (image.pixel(x, y) != background) {
                ink = {ink.first < 0 ? x : ink.first, x};
                break;
            }
        }
    }
    return ink;
}

// The width of a label's ink, drawn alone in the ruler's label font.
int labelInkWidth(const QString& text, int height, QRgb background) {
    QImage alone(200, height, QImage::Format_RGB32);
    alone.fill(background);
    {
        QPainter painter(&alone);
        painter.setFont(TimelineRuler::labelFont());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(50, height - 6), text);
    }
    const auto ink = inkColumns(alone, background, {0, 200}, {0, height});
    return ink.first < 0 ? -1 : ink.second - ink.first;
}

TEST(TimelineRulerLabels, TheEdgeLabelsShowWholeAndTheMarksStayOnTheirTicks) {
    TimelineFixture f;
    TimelineRuler ruler(*f.editor);
    layOut(ruler);
    ASSERT_EQ(ruler.width(), 1000);
    ASSERT_DOUBLE_EQ(f.editor->duration(), 10);
    f.editor->setPlayheadTime(5.5);  // away from the marks and the labels looked at
    const QImage image = testing::renderToPng(ruler, "timeline-ruler-edge-labels")
                             .convertToFormat(QImage::Format_RGB32);
    const int h = image.height();
    const QRgb background = image.pixel(300, 1);

    // The first and the last label, in the lower half of the ruler clear of their neighbours
    // (at 100 and 900).
    const struct {
        const char* text;
        std::pair<int, int> columns;
    } edges[] = {{"0:00", {0, 70}}, {"0:10", {930, 1000}}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.text);
        const auto shown = inkColumns(image, background, edge.columns, {h / 2, h});
        ASSERT_GE(shown.first, 0);
        EXPECT_NEAR(shown.second - shown.first,
                    labelInkWidth(QString::fromLatin1(edge.text), h, background), 1)
            << "the label's ink from " << shown.first << " to " << shown.second;
    }

    // The marks (in the upper rows) stay on their ticks: at 0 and at 1 s (x = 100).
    const int markRow = 5;
    EXPECT_NE(image.pixel(0, markRow), background);
    EXPECT_TRUE(image.pixel(99, markRow) != background || image.pixel(100, markRow) != background);
    EXPECT_EQ(inkColumns(image, background, {2, 98}, {markRow, markRow + 1}),
              std::make_pair(-1, -1));
}

TEST(TimelineRulerLabels, AnEndTickBeyondTheRightEdgeDrawsNeitherMarkNorLabel) {
    // Lengths that are not whole seconds put the end tick (the length rounded up) past the
    // right edge: nothing of it shows, and the last tick on the ruler keeps its mark and its
    // whole label under it.
    struct Case {
        const char* name;
        double duration;
        double playhead;             // away from the columns looked at
        std::pair<int, int> blank;   // columns without mark or label
        const char* lastLabel;       // the rightmost label, shown whole ...
        std::pair<int, int> around;  // ... within these columns
        double lastMark;             // and its mark's x
    };
    const Case cases[] = {
        {"10.4 s", 10.4, 5.5, {980, kWidth}, "0:10", {940, 980}, 10 / 10.4 * kWidth},
        {"0.4 s", 0.4, 0.2, {520, kWidth}, "0:00", {0, 60}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f(c.duration);
        TimelineRuler ruler(*f.editor);
        layOut(ruler);
        f.editor->setPlayheadTime(c.playhead);
        const QImage image =
            testing::renderToPng(ruler, QStringLiteral("timeline-ruler-%1s").arg(c.duration))
                .convertToFormat(QImage::Format_RGB32);
        const int h = image.height();
        const QRgb background = image.pixel(c.blank.first, 1);
        const auto stray = inkColumns(image, background, c.blank, {0, h});
        EXPECT_EQ(stray, std::make_pair(-1, -1))
            << "ink from " << stray.first << " to " << stray.second;
        const auto last = inkColumns(image, background, c.around, {h / 2, h});
        ASSERT_GE(last.first, 0);
        const int whole = labelInkWidth(QString::fromLatin1(c.lastLabel), h, background);
        EXPECT_NEAR(last.second - last.first, whole, 1);
        const double centre = (last.first + last.second + 1) / 2.0;
        EXPECT_NEAR(centre, std::max(c.lastMark, whole / 2.0), 2);
        EXPECT_NE(image.pixel(static_cast<int>(c.lastMark), 5), background) << "its mark";
    }
}

TEST(ZoomTrack, ClickTimeTable) {
    struct Case {
        const char* name;
        QPointF end;
        QPointF travel;
        double width;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"middle", {300, 20}, {0, 0}, 600, 20.0},
        {"2.9 points of travel", {300, 20}, {2.9, -2.9}, 600, 20.0},
        {"3 points across", {300, 20}, {3, 0}, 600, std::nullopt},
        {"3 points down", {300, 20}, {0, -3}, 600, std::nullopt},
        {"beyond the trailing edge", {700, 20}, {0, 0}, 600, 40.0},
        {"before the leading edge", {-5, 20}, {0, 0}, 600, 0.0},
        {"row 1 point wide", {0.5, 20}, {0, 0}, 0.8, 20.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomTrackView::clickTime(c.end, c.travel, c.width, 40), c.expected) << c.name;
    }
}

TEST(ZoomTrack, AClickOnTheEmptyRowAddsAZoomAndOpensTheZoomTool) {
    TimelineFixture f;
    ZoomTrackView row(*f.editor);
    layOut(row);
    for (const ZoomSegment& z : QList<ZoomSegment>(f.editor->zoomSegments())) {
        f.editor->removeZoomSegment(z.id);
    }
    const qsizetype undoSteps = f.editor->undoStack().size();
    // A press that travels 3 points adds nothing.
    drag(row, {800, 25}, {803, 25}, 1);
    EXPECT_TRUE(f.editor->zoomSegments().isEmpty());
    EXPECT_EQ(f.editor->selectedTool(), EditorTool::timeline);

    click(row, {500, 25});
    ASSERT_EQ(f.editor->zoomSegments().size(), 1);
    const ZoomSegment added = f.editor->zoomSegments().first();
    EXPECT_NEAR(added.startTime, 4.45, 1e-9);
    EXPECT_NEAR(added.endTime, 6.25, 1e-9);
    EXPECT_EQ(f.editor->selectedTool(), EditorTool::zoom);
    EXPECT_EQ(f.editor->selectedZoomSegmentID(), added.id);
    EXPECT_EQ(f.editor->undoStack().size(), undoSteps + 1);
    ASSERT_EQ(row.blockIds(), QList<QUuid>{added.id});
    EXPECT_TRUE(row.block(added.id)->state().isSelected);

    // A click on the block selects without seeking and adds nothing.
    f.editor->selectZoomSegment(std::nullopt);
    f.editor->setPlayheadTime(1);
    click(row, {520, 25});
    EXPECT_EQ(f.editor->zoomSegments().size(), 1);
    EXPECT_EQ(f.editor->selectedZoomSegmentID(), added.id);
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 1);
}

TEST(ZoomTrack, AClickInAProjectWithoutLengthAddsNothing) {
    TimelineFixture f(0);
    ZoomTrackView row(*f.editor);
    layOut(row);
    const qsizetype before = f.editor->zoomSegments().size();
    click(row, {500, 25});
    EXPECT_EQ(f.editor->zoomSegments().size(), before);
    EXPECT_EQ(f.editor->selectedTool(), EditorTool::timeline);
}

TEST(ZoomTrack, ADragOnABlockIsOneUndoStep) {
    TimelineFixture f;
    ZoomTrackView row(*f.editor);
    layOut(row);
    for (const ZoomSegment& z : QList<ZoomSegment>(f.editor->zoomSegments())) {
        f.editor->removeZoomSegment(z.id);
    }
    f.editor->addManualZoomSegment(3, 2, Rect(0, 0, 960, 540));  // 2 to 4 s
    const QUuid id = f.editor->zoomSegments().first().id;
    const QList<ZoomSegment> before = f.editor->zoomSegments();
    const qsizetype steps = f.editor->undoStack().size();
    const EditableTimelineBlock* block = row.block(id);
    drag(row, {300, 25}, {600, 25}, 6);  // the body, 3 s to the right
    EXPECT_EQ(row.block(id), block);     // updated in place
    const ZoomSegment* moved = nullptr;
    for (const auto& z : f.editor->zoomSegments()) {
        if (z.id == id) {
            moved = &z;
        }
    }
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->startTime, 5, 1e-9);
    EXPECT_NEAR(moved->endTime, 7, 1e-9);
    EXPECT_EQ(f.editor->undoStack().size(), steps + 1);
    EXPECT_FALSE(f.editor->isTimelineItemInteractionActive());
    // The block followed in place.
    EXPECT_EQ(row.block(id)->x(), 500);
    f.editor->undo();
    EXPECT_EQ(f.editor->zoomSegments(), before);
}

TEST(ZoomTrack, BlocksAddedWhileShownTakeTheirClicksThroughTheWindowAndLeaveTheRestToTheRow) {
    TimelineFixture f;
    ZoomTrackView row(*f.editor);
    layOut(row);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    for (const ZoomSegment& z : QList<ZoomSegment>(f.editor->zoomSegments())) {
        f.editor->removeZoomSegment(z.id);
    }
    // Added while the row is on screen.
    f.editor->addManualZoomSegment(3, 2, Rect(0, 0, 960, 540));  // 2 to 4 s
    f.editor->addManualZoomSegment(8, 1, Rect(0, 0, 960, 540));  // 7.5 to 8.5 s
    ASSERT_EQ(row.blockIds().size(), 2);
    std::optional<QUuid> early;
    for (const ZoomSegment& z : f.editor->zoomSegments()) {
        EXPECT_TRUE(row.block(z.id)->isVisible());
        if (z.startTime == 2) {
            early = z.id;
        }
    }
    ASSERT_TRUE(early.has_value());
    // Clicks as the window delivers them: a block takes its own ...
    f.editor->selectZoomSegment(std::nullopt);
    QTest::mouseClick(row.windowHandle(), Qt::LeftButton, {}, QPoint(300, 25));
    EXPECT_EQ(f.editor->selectedZoomSegmentID(), early);
    EXPECT_EQ(f.editor->zoomSegments().size(), 2);
    // ... and one on the empty row reaches the row, which adds a zoom there.
    QTest::mouseClick(row.windowHandle(), Qt::LeftButton, {}, QPoint(560, 25));
    EXPECT_EQ(f.editor->zoomSegments().size(), 3);
}

TEST(ZoomTrack, ARowClosedMidDragClosesTheEditBracket) {
    TimelineFixture f;
    auto row = std::make_unique<ZoomTrackView>(*f.editor);
    layOut(*row);
    f.editor->addManualZoomSegment(3, 2, Rect(0, 0, 960, 540));
    EditableTimelineBlock* block = row->block(f.editor->selectedZoomSegmentID().value());
    ASSERT_NE(block, nullptr);
    mouse(*row, *block, QEvent::MouseButtonPress, {300, 25});
    mouse(*row, *block, QEvent::MouseMove, {350, 25});
    EXPECT_TRUE(f.editor->isTimelineItemInteractionActive());
    row.reset();
    EXPECT_FALSE(f.editor->isTimelineItemInteractionActive());
}

TEST(EditRegionsTrack, ResizeIsOneUndoStepAndTheBandFollowsTheRange) {
    TimelineFixture f;
    EditRegionsTrackView row(*f.editor);
    layOut(row);
    f.editor->cutRegion(2, 4);
    const QUuid id = f.editor->editActions().last().id;
    const qsizetype steps = f.editor->undoStack().size();
    // The trailing handle, dragged 2 s right in many steps.
    drag(row, {395, 18}, {595, 18}, 10);
    EXPECT_NEAR(f.editor->editActions().last().endTime, 6, 1e-9);
    EXPECT_EQ(f.editor->undoStack().size(), steps + 1);
    f.editor->undo();
    EXPECT_NEAR(f.editor->editActions().last().endTime, 4, 1e-9);
    ASSERT_EQ(f.editor->editActions().last().id, id);
    // A click selects and seeks to the start.
    click(row, {300, 18});
    EXPECT_EQ(f.editor->selectedTimelineItem(),
              (TimelineSelection{TimelineSelection::Kind::editAction, id}));
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 2);
    // The band: 0.05 s or more in either direction.
    f.editor->setSelectedRangeStart(7);
    f.editor->setSelectedRangeEnd(6);
    ASSERT_TRUE(row.rangeBand().has_value());
    EXPECT_DOUBLE_EQ(row.rangeBand()->x(), 600);
    f.editor->setSelectedRangeEnd(6.97);
    EXPECT_FALSE(row.rangeBand().has_value());
    // The delete mode's button removes it in one undo step.
    row.setShowsDeleteControls(true);
    const QRectF button = row.block(id)->deleteButtonRect();
    ASSERT_FALSE(button.isEmpty());
    click(row, row.block(id)->mapTo(&row, button.center()));
    EXPECT_TRUE(f.editor->editActions().isEmpty() || f.editor->editActions().last().id != id);
}

TEST(EditableTimelineBlock, AbsurdTimesArePlacedWithinIntegerRange) {
    QWidget row;
    row.resize(kWidth, 36);
    EditableTimelineBlock block(BlockKind::overlay, QUuid::createUuid(), &row);
    const double inf = std::numeric_limits<double>::infinity();
    for (const BlockSpan span : {BlockSpan{1e300, inf}, BlockSpan{-inf, 1e300},
                                 BlockSpan{std::nan(""), 2}, BlockSpan{-1e300, -1e299}}) {
        EditableTimelineBlock::State state;
        state.span = span;
        state.duration = 10;
        state.totalWidth = kWidth;
        state.height = 36;
        block.setState(state);
        EXPECT_LE(std::abs(block.x()), 1'000'000);
        EXPECT_LE(block.width(), 1'000'010);
        QImage picture(200, 36, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        block.render(&picture);
    }
}

TEST(ModifierModes, AltOrCtrlDeletesShiftExtends) {
    EXPECT_EQ(TimelineModifierModes::from(Qt::AltModifier), (TimelineModifierModes{true, false}));
    EXPECT_EQ(TimelineModifierModes::from(Qt::ControlModifier),
              (TimelineModifierModes{true, false}));
    EXPECT_EQ(TimelineModifierModes::from(Qt::ShiftModifier | Qt::AltModifier),
              (TimelineModifierModes{true, true}));
    EXPECT_EQ(TimelineModifierModes::from(Qt::MetaModifier), TimelineModifierModes{});
    EXPECT_TRUE(TimelineModifierModes::hintText().contains("Alt"));
}

}  // namespace
}  // namespace quillorbit

namespace quillorbit {
namespace {

TEST(ModifierModes, FollowOurOwnKeyEventsIncludingAModifiersOwnPress) {
    QWidget window;
    auto* child = new QWidget(&window);
    TimelineModifierTracker tracker(&window);
    QList<TimelineModifierModes> seen;
    QObject::connect(&tracker, &TimelineModifierTracker::modesChanged,
                     [&](TimelineModifierModes m) { seen.append(m); });
    // The window system reports Alt's own press with the state before it.
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(child, &altDown);
    EXPECT_TRUE(tracker.modes().deleteMode);
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier);
    QApplication::sendEvent(child, &shiftDown);
    EXPECT_EQ(tracker.modes(), (TimelineModifierModes{true, true}));
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
    QApplication::sendEvent(child, &altUp);
    EXPECT_EQ(tracker.modes(), (TimelineModifierModes{false, true}));
    // Another window's keys are not ours.
    QWidget other;
    QKeyEvent ctrlElsewhere(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&other, &ctrlElsewhere);
    EXPECT_FALSE(tracker.modes().deleteMode);
    EXPECT_EQ(seen.size(), 3);

    // The pointer entering a widget inside the window, or activation passed on to it, asks the
    // window system nothing; entering the window asks it (which reports other keys than the
    // events above left).
    const TimelineModifierModes asked =
        TimelineModifierModes::from(QGuiApplication::queryKeyboardModifiers());
    ASSERT_NE(asked, (TimelineModifierModes{false, true}));
    QEvent enter(QEvent::Enter);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(child, &enter);
    QApplication::sendEvent(child, &activate);
    EXPECT_EQ(tracker.modes(), (TimelineModifierModes{false, true}));
    QApplication::sendEvent(&window, &enter);
    EXPECT_EQ(tracker.modes(), asked);
}

}  // namespace
}  // namespace quillorbit
