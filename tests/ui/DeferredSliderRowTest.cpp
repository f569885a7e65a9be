#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/DeferredFloatSliderRow.h"
#include "ui/tools/SliderDraft.h"

#include "ToolFixtures.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillorbit {
namespace {

TEST(SliderDraftTest, StateTable) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        double expected;
    };
    for (const Case& c :
         {Case{0.5, 0.5}, Case{-3, 0}, Case{7, 1}, Case{nan, 0}, Case{inf, 0}, Case{-inf, 0}}) {
        EXPECT_EQ(SliderDraft::clamp(c.v, 0, 1), c.expected) << c.v;
    }

    // Press, moves, release: nothing to commit until the release, which commits the last
    // position once; the shown value follows the draft meanwhile.
    SliderDraft d;
    d.press(0.3);
    EXPECT_EQ(d.shown(0.9), 0.3);  // seeded from the bound value at the press
    EXPECT_EQ(d.change(0.4, 0, 1), std::nullopt);
    EXPECT_EQ(d.change(2.0, 0, 1), std::nullopt);
    EXPECT_EQ(d.shown(0.3), 1.0);
    EXPECT_EQ(d.change(nan, 0, 1), std::nullopt);
    EXPECT_EQ(d.shown(0.3), 0.0);  // a non-finite position is the lower bound
    EXPECT_EQ(d.change(0.6, 0, 1), std::nullopt);
    EXPECT_EQ(d.release(0, 1), std::optional(0.6));
    EXPECT_EQ(d.draft(), std::nullopt);
    EXPECT_EQ(d.release(0, 1), std::nullopt);  // a second release has nothing to commit

    // Press and release without a move: the bound value, pulled into the range.
    d.press(5);
    EXPECT_EQ(d.shown(0), 5);  // the press seeds unclamped
    EXPECT_EQ(d.release(0, 1), std::optional(1.0));
    // A draft released after the range changed is clamped into the new range.
    d.press(0.2);
    ASSERT_EQ(d.change(0.9, 0, 1), std::nullopt);
    EXPECT_EQ(d.release(0, 0.5), std::optional(0.5));
    // Changes without a press (keys, wheel) are whole gestures: committed at once, no draft.
    EXPECT_EQ(d.change(0.7, 0, 1), std::optional(0.7));
    EXPECT_EQ(d.change(nan, 0.25, 1), std::optional(0.25));
    EXPECT_EQ(d.draft(), std::nullopt);
    EXPECT_EQ(d.shown(0.1), 0.1);
}

struct RowFixture : ::testing::Test {
    double bound = 2;
    QList<double> writes;
    DeferredDoubleSliderRow row{{QStringLiteral("Value"), 0.5, 4, 0.25, 48, 48,
                                 [](double v) { return QString::asprintf("%.2fx", v); }},
                                [this] { return bound; },
                                [this](double v) {
                                    writes.append(v);
                                    bound = v;
                                }};
};

TEST_F(RowFixture, APointerGestureWritesOnceAtTheEnd) {
    QSlider* s = row.slider();
    EXPECT_EQ(s->maximum(), 14);  // quarter steps over 0.5...4
    EXPECT_EQ(row.valueText(), QStringLiteral("2.00x"));
    s->setSliderDown(true);
    s->setValue(1);
    EXPECT_EQ(row.valueText(), QStringLiteral("0.75x"));
    s->setValue(2);
    s->setValue(10);
    EXPECT_EQ(row.valueText(), QStringLiteral("3.00x"));
    EXPECT_TRUE(writes.isEmpty());
    bound = 1;  // a change made elsewhere while dragging is not shown, and is overwritten
    row.refresh();
    EXPECT_EQ(row.valueText(), QStringLiteral("3.00x"));
    s->setSliderDown(false);
    EXPECT_EQ(writes, QList<double>{3.0});
    EXPECT_EQ(row.valueText(), QStringLiteral("3.00x"));
}

TEST_F(RowFixture, KeysAndWheelCommitEachChangeAtOnce) {
    row.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(writes, QList<double>{2.25});
    EXPECT_EQ(row.valueText(), QStringLiteral("2.25x"));
    row.slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(writes, (QList<double>{2.25, 4.0}));
    EXPECT_EQ(row.draft().draft(), std::nullopt);
}

TEST_F(RowFixture, IdleShowsAnOutOfRangeValueUnclampedAndAPressPullsItIn) {
    bound = 9;
    row.refresh();
    EXPECT_EQ(row.valueText(), QStringLiteral("9.00x"));
    EXPECT_TRUE(writes.isEmpty());
    tool_fixtures::drag(row.slider(), {});
    EXPECT_EQ(writes, QList<double>{4.0});
    row.setRange(0.5, 2);  // a range changed while a draft exists clamps at the release
    row.slider()->setSliderDown(true);
    row.slider()->setValue(row.slider()->maximum());
    row.setRange(0.5, 1);
    row.slider()->setSliderDown(false);
    EXPECT_EQ(writes.last(), 1.0);
}

TEST(SliderRowLayoutTest, LabelColumnAndFloatRow) {
    const auto fmt = [](double v) { return QString::number(v); };
    DeferredDoubleSliderRow bare(
        {QString(), 0, 1, std::nullopt, 0, 42, fmt}, [] { return 0.5; }, [](double) {});
    EXPECT_EQ(bare.findChildren<QLabel*>().size(), 1);  // the value text only
    EXPECT_EQ(bare.slider()->maximum(), 1000);          // continuous
    DeferredDoubleSliderRow spaced(
        {QString(), 0, 1, std::nullopt, 76, 42, fmt}, [] { return 0.5; }, [](double) {});
    ASSERT_EQ(spaced.findChildren<QLabel*>().size(), 2);
    EXPECT_EQ(spaced.findChildren<QLabel*>().first()->width(), 76);

    float stored = 0.5f;
    DeferredFloatSliderRow row(
        {QStringLiteral("Mic"), 0.f, 1.f, 0.1, 0, 42,
         [](float v) { return QString::asprintf("%.0f%%", v * 100); }},
        [&] { return stored; }, [&](float v) { stored = v; });
    EXPECT_EQ(row.valueText(), QStringLiteral("50%"));
    tool_fixtures::drag(row.slider(), {1});  // 0.1 as a double
    EXPECT_EQ(stored, 0.1f);
    EXPECT_EQ(row.valueText(), QStringLiteral("10%"));
}

}  // namespace
}  // namespace quillorbit
