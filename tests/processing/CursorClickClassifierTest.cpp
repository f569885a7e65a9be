/*
 * Checks which cursor frames count as button presses and how presses too close together are
 * thinned out. A frame typed leftDown or rightDown is a press by itself, while the others count
 * only when isClicking turns from false to true. Small hand-made tracks go in, and the results are
 * compared by time alone.
 */
#include "processing/cursor/CursorClickClassifier.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

using Type = CursorFrame::ClickType;

// Without a type the frame carries only the button state. A NaN time also makes the x position
// NaN.
CursorFrame sample(double t, bool clicking, std::optional<Type> type = {}) {
    CursorFrame f;
    f.timestamp = t;
    f.position = {t * 10, 5};
    f.isClicking = clicking;
    f.clickType = type;
    return f;
}

QList<double> pressTimes(const QList<CursorFrame>& frames) {
    QList<double> out;
    for (const CursorFrame& f : CursorClickClassifier::clickDownFrames(frames)) {
        out.append(f.timestamp);
    }
    return out;
}

TEST(CursorClickClassifierTest, FindsPresses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the equal-times case a stable sort gives true, false, true at 2 and then false at 3, so
    // two presses; reordering equal frames could join them into one. In the case before it, the
    // untyped hold at 0.5 starts a press, and the typed one at 1 counts although the button is
    // already held.
    const struct {
        const char* name;
        QList<CursorFrame> frames;
        QList<double> presses;
    } cases[] = {
        {"moves only", {sample(0, false), sample(1, false)}, {}},
        {"releases only", {sample(0, false, Type::leftUp), sample(1, false, Type::rightUp)}, {}},
        {"typed presses, even while held",
         {sample(0, true, Type::leftDown), sample(1, true, Type::rightDown)},
         {0, 1}},
        {"a held button counts once",
         {sample(0, false), sample(1, true), sample(2, true), sample(3, true)},
         {1}},
        {"a release between holds starts a new press",
         {sample(1, true), sample(2, false), sample(3, true)},
         {1, 3}},
        {"a typed release ends a hold",
         {sample(1, true), sample(2, false, Type::leftUp), sample(3, true)},
         {1, 3}},
        {"a hold after a typed press is the same press",
         {sample(1, true, Type::leftDown), sample(2, true), sample(3, false, Type::leftUp)},
         {1}},
        {"other follows its own button state",
         {sample(1, true, Type::other), sample(2, true, Type::other), sample(3, false, Type::other),
          sample(4, true, Type::other)},
         {1, 4}},
        {"unsorted input, unusable frames ignored",
         {sample(3, true, Type::leftDown), sample(nan, true, Type::leftDown),
          sample(1, true, Type::leftDown)},
         {1, 3}},
        {"out of order after an ordered start",
         {sample(1, true, Type::leftDown), sample(2, false, Type::leftUp), sample(0.5, true)},
         {0.5, 1}},
        {"equal times keep their stored order",
         {sample(3, false), sample(2, true), sample(2, false), sample(2, true)},
         {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pressTimes(c.frames), c.presses);
    }
}

TEST(CursorClickClassifierTest, DebouncesPressTimes) {
    QList<CursorFrame> frames;
    // 1.12 is only 0.07 after the dropped 1.05, so it survives only if the gap is measured from
    // the last kept press.
    for (double t : {1.0, 1.05, 1.12, 1.20, 2.0}) {
        frames.append(sample(t, true, Type::leftDown));
    }
    // 1.05 is too close to 1.0; 1.12 is exactly 0.12 after it (kept); 1.20 too close to 1.12.
    EXPECT_EQ(CursorClickClassifier::debouncedClickTimes(frames, 0.12),
              (QList<double>{1.0, 1.12, 2.0}));
    EXPECT_EQ(CursorClickClassifier::debouncedClickTimes({}, 0.12), QList<double>{});
}

}  // namespace
}  // namespace quillorbit
