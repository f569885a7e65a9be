/*
 * Checks how dragging a timeline block turns pointer travel into new start and end times, first as
 * plain arithmetic and then as a sequence of callbacks. The arithmetic tests feed BlockDragMath
 * fixed spans, travels and row widths. The gesture tests set an item and callbacks on a
 * BlockGesture, then press, move and release or cancel it, while a Recorder logs what it calls.
 * That log is compared as a whole, so an extra, absent or reordered call fails the test.
 */
#include "ui/timeline/BlockGesture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quillorbit {
namespace {

// Spans and `duration` are in seconds, `tx` is in points. `extend` matters for body drags alone,
// since the resize call takes no such argument.
struct DragCase {
    const char* name;
    BlockKind kind;
    BlockPart part;
    BlockSpan item;
    double duration;
    double tx;
    bool extend;
    BlockSpan expected;
};

// A 5-second project drawn 500 points wide: 100 points are one second.
TEST(BlockDragMath, MovesExtendsAndResizesFromTheSnapshotAndTravel) {
    const auto card = BlockKind::titleCard;
    const auto body = BlockPart::body;
    const auto lead = BlockPart::leadingHandle;
    const auto trail = BlockPart::trailingHandle;
    // Travel becomes tx / 500 * duration seconds. For the short card, 10 points give 0.1 s, so the
    // start goes from 1 to 1.1, and the 0.3 s length is raised to 0.4, which puts the end at 1.5.
    // Resizing applies no limits here: a leading edge dragged 3 s lands at 4, past its own end at
    // 2.
    const DragCase cases[] = {
        {"move right", card, body, {1, 2}, 5, 100, false, {2, 3}},
        {"move held at the end", card, body, {1, 2}, 5, 500, false, {4, 5}},
        {"move held at 0", card, body, {1, 2}, 5, -500, false, {0, 1}},
        {"extend right", card, body, {1, 2}, 5, 100, true, {1, 3}},
        {"extend left", card, body, {1, 2}, 5, -100, true, {0, 2}},
        {"extend right to the end", card, body, {1, 2}, 5, 500, true, {1, 5}},
        {"short card keeps 0.4 s", card, body, {1, 1.3}, 5, 10, false, {1.1, 1.5}},
        {"short overlay keeps 0.2 s", BlockKind::overlay, body, {1, 1.1}, 5, 0, false, {1, 1.2}},
        {"short cut keeps its length",
         BlockKind::editAction,
         body,
         {1, 1.1},
         5,
         100,
         false,
         {2, 2.1}},
        {"short zoom keeps its length",
         BlockKind::zoomSegment,
         body,
         {1, 1.1},
         5,
         0,
         false,
         {1, 1.1}},
        {"longer than the project", card, body, {0, 7}, 5, 100, false, {0, 7}},
        {"leading past the end", card, lead, {1, 2}, 5, 300, false, {4, 2}},
        {"trailing past the duration", card, trail, {1, 2}, 5, 500, false, {1, 7}},
        {"card drags with duration 0", card, body, {1, 2}, 0, 300, false, {0, 1}},
        {"layout drags with duration 0",
         BlockKind::cameraLayout,
         lead,
         {1, 2},
         0,
         300,
         false,
         {1, 2}},
        {"segment drags use 0.001",
         BlockKind::effectSegment,
         trail,
         {1, 2},
         0,
         500,
         false,
         {1, 2.001}},
    };
    for (const auto& c : cases) {
        const BlockSpan got =
            c.part == body
                ? BlockDragMath::move(c.kind, c.item, c.tx, c.duration, 500, c.extend)
                : BlockDragMath::resize(c.kind,
                                        c.part == lead ? ResizeEdge::leading : ResizeEdge::trailing,
                                        c.item, c.tx, c.duration, 500);
        // The tolerance absorbs rounding, yet is tight enough to tell 2.001 from 2 in the
        // zero-duration cases.
        EXPECT_NEAR(got.start, c.expected.start, 1e-9) << c.name;
        EXPECT_NEAR(got.end, c.expected.end, 1e-9) << c.name;
    }
    // Below 1 point the width counts as 1.
    EXPECT_NEAR(BlockDragMath::move(card, {1, 2}, 0.5, 5, 0.2, true).end, 4.5, 1e-9);
}

TEST(BlockDragMath, PlacesBlocksWithMinimumWidths) {
    EXPECT_DOUBLE_EQ(BlockDragMath::left(2, 10, 1000), 200);
    EXPECT_DOUBLE_EQ(BlockDragMath::width(BlockKind::overlay, {2, 5}, 10, 1000), 300);
    // By scale alone 0.1 s of 10 s on 1000 points is 10 points wide; the overlay's minimum raises
    // it to 34. The minimum differs by kind, as the empty spans below show.
    EXPECT_DOUBLE_EQ(BlockDragMath::width(BlockKind::overlay, {2, 2.1}, 10, 1000), 34);
    EXPECT_DOUBLE_EQ(BlockDragMath::width(BlockKind::cameraLayout, {2, 2}, 10, 1000), 28);
    EXPECT_DOUBLE_EQ(BlockDragMath::width(BlockKind::titleCard, {2, 2}, 0.1, 340), 340);
    EXPECT_DOUBLE_EQ(BlockDragMath::width(BlockKind::editAction, {2, 2}, 10, 1000), 12);
    EXPECT_DOUBLE_EQ(BlockDragMath::width(BlockKind::zoomSegment, {2, 2}, 10, 1000), 14);
    // A zero duration places against 0.001 s.
    EXPECT_DOUBLE_EQ(BlockDragMath::left(0.0005, 0, 100), 50);
}

// Records the callbacks in order.
struct Recorder {
    QStringList calls;
    // The callbacks capture this recorder by pointer, so it must outlive the gesture holding them;
    // the tests declare it first.
    BlockCallbacks callbacks() {
        return {[this] { calls << QStringLiteral("select"); },
                [this] { calls << QStringLiteral("begin"); },
                [this](BlockSpan s) {
                    // arg() prints a double with six significant digits, so 2.0 reads "2" and tiny
                    // rounding errors do not show in the expected strings.
                    calls << QStringLiteral("update %1-%2").arg(s.start).arg(s.end);
                },
                [this] { calls << QStringLiteral("end"); }};
    }
};

TEST(BlockGesture, TapShortTravelAndDragCallInOrder) {
    struct Case {
        const char* name;
        BlockPart part;
        QList<QPointF> moves;  // after a press at (50, 10), the last one is the release
        QStringList expected;
    };
    // A travel of 9.9 points still selects, while 10 points begin a drag and suppress the select.
    // A release at a new position sends a last update before the end: 250 - 70 is not what counts,
    // but 250 - 50 = 200 points from the press, or 2 s. A release where the last move was adds
    // none.
    const Case cases[] = {
        {"click", BlockPart::body, {{50, 10}}, {"select"}},
        {"short travel is a tap", BlockPart::body, {{55, 12}, {59.9, 10}}, {"select"}},
        {"drag",
         BlockPart::body,
         {{60, 10}, {150, 10}, {150, 10}},
         {"begin", "update 1.1-2.1", "update 2-3", "end"}},
        {"resize",
         BlockPart::trailingHandle,
         {{70, 30}, {250, 10}},
         {"begin", "update 1-2.2", "update 1-4", "end"}},
    };
    for (const auto& c : cases) {
        Recorder r;
        BlockGesture gesture(BlockKind::titleCard);
        gesture.setItem({1, 2}, 5, 500, false);
        gesture.setCallbacks(r.callbacks());
        gesture.press(c.part, {50, 10});
        for (qsizetype i = 0; i + 1 < c.moves.size(); ++i) {
            gesture.move(c.moves[i]);
        }
        gesture.release(c.moves.last());
        EXPECT_EQ(r.calls, c.expected) << c.name;
        EXPECT_FALSE(gesture.isDragging()) << c.name;
    }
}

TEST(BlockGesture, SnapshotSurvivesRefreshesAndASecondDragBeginsAgain) {
    Recorder r;
    BlockGesture gesture(BlockKind::effectSegment);
    gesture.setItem({1, 2}, 5, 500, false);
    BlockCallbacks callbacks = r.callbacks();
    // The row refreshes the block with the stored times after every update.
    callbacks.onUpdate = [&](BlockSpan s) {
        r.calls << QStringLiteral("update %1-%2").arg(s.start).arg(s.end);
        gesture.setItem(s, 5, 500, false);
        // Swaps the callbacks in mid-drag. If span() did not report the refreshed times, empty
        // callbacks would go in and the later calls would be absent from the log.
        gesture.setCallbacks(gesture.span() == s ? r.callbacks() : BlockCallbacks{});
    };
    gesture.setCallbacks(callbacks);
    gesture.press(BlockPart::body, {0, 0});
    gesture.move({100, 0});
    // Travel counts from the press and the times held then: 1-2 plus 2 s is 3-4. Starting from the
    // refreshed 2-3 would give 4-5.
    gesture.move({200, 0});
    gesture.release({200, 0});
    EXPECT_EQ(r.calls, (QStringList{"begin", "update 2-3", "update 3-4", "end"}));
    r.calls.clear();
    // The second update was only recorded, not stored by setItem, so this drag starts from 2-3 and
    // moves its start back to 1.
    gesture.press(BlockPart::leadingHandle, {0, 0});
    gesture.move({-100, 0});
    // Cancelling also sends the end call, with no update that restores the earlier times.
    gesture.cancel();
    EXPECT_EQ(r.calls, (QStringList{"begin", "update 1-3", "end"}));
}

}  // namespace
}  // namespace quillorbit
