// The preview's render gate: skip, throttle, new revisions and the trailing render.
#include "ui/editorwindow/PreviewFrameGate.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QList>

using namespace quillorbit;
using namespace quillorbit::testing;
using Decision = PreviewFrameGate::Decision;
using Outcome = PreviewFrameGate::Outcome;

namespace {

struct GateHarness {
    qint64 clock = 1000;
    QList<std::pair<double, bool>> renders;  // time, exact asked
    Outcome answer = Outcome::exact;
    PreviewFrameGate gate{[this](double t, bool exact) {
                              renders.append({t, exact});
                              return answer;
                          },
                          [this] { return clock; }};
};

// One request: the clock moves on by `afterMs`, then the time and revision are asked for.
struct Step {
    qint64 afterMs;
    double time;
    qint64 revision;
    Decision expected;
};

}  // namespace

TEST(PreviewFrameGateTest, SkipThrottleAndRevisionTable) {
    const struct Case {
        const char* name;
        QList<Step> steps;
        std::optional<double> pending;  // what the trailing render still owes
    } cases[] = {
        {"first request renders", {{0, 1.0, 0, Decision::rendered}}, std::nullopt},
        {"a time within 1 ms at the same revision is skipped, even much later",
         {{0, 1.0, 0, Decision::rendered},
          {0, 1.0005, 0, Decision::skipped},
          {500, 0.9995, 0, Decision::skipped}},
         std::nullopt},
        {"a new time within 1/24 s is kept for the trailing render",
         {{0, 1.0, 0, Decision::rendered},
          {10, 1.2, 0, Decision::deferred},
          {10, 1.4, 0, Decision::deferred}},
         1.4},
        {"a new revision within 1/24 s renders at once, even at the same time",
         {{0, 1.0, 0, Decision::rendered},
          {5, 1.0, 1, Decision::rendered},
          {5, 2.0, 2, Decision::rendered}},
         std::nullopt},
        {"after the interval a new time renders",
         {{0, 1.0, 0, Decision::rendered}, {42, 1.5, 0, Decision::rendered}},
         std::nullopt},
        {"returning to the shown time drops the waiting request",
         {{0, 1.0, 0, Decision::rendered},
          {10, 3.0, 0, Decision::deferred},
          {10, 1.0, 0, Decision::skipped}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        GateHarness h;
        int renders = 0;
        for (const Step& s : c.steps) {
            h.clock += s.afterMs;
            EXPECT_EQ(h.gate.request(s.time, s.revision), s.expected) << c.name << " at " << s.time;
            renders += s.expected == Decision::rendered ? 1 : 0;
        }
        EXPECT_EQ(h.renders.size(), renders) << c.name;
        EXPECT_EQ(h.gate.pendingTime(), c.pending) << c.name;
    }
}

TEST(PreviewFrameGateTest, WithoutAPictureNothingIsSkippedOrThrottled) {
    GateHarness h;
    h.answer = Outcome::none;  // nothing could be made: the view is still empty
    EXPECT_EQ(h.gate.request(1.0, 0), Decision::rendered);
    EXPECT_EQ(h.gate.request(1.0, 0), Decision::rendered);
    EXPECT_EQ(h.gate.request(1.2, 0), Decision::rendered);
    EXPECT_FALSE(h.gate.hasImage());
    h.answer = Outcome::exact;
    EXPECT_EQ(h.gate.request(1.3, 0), Decision::rendered);
    EXPECT_TRUE(h.gate.hasImage());
    EXPECT_EQ(h.gate.request(1.4, 0), Decision::deferred);
}

TEST(PreviewFrameGateTest, TheLastThrottledRequestIsRenderedWhenTheIntervalEndsThenExactly) {
    // The gate's own timer, on the real clock: scrubbing stops inside an interval. The
    // trailing render may be a stand-in; the exact frame of that time follows it.
    GateHarness h;
    PreviewFrameGate gate([&h](double t, bool exact) {
        h.renders.append({t, exact});
        return exact ? Outcome::exact : Outcome::standIn;
    });
    ASSERT_EQ(gate.request(2.0, 7), Decision::rendered);
    ASSERT_EQ(gate.request(2.5, 7), Decision::deferred);
    ASSERT_EQ(gate.request(3.0, 7), Decision::deferred);
    // Nothing is owed once the exact frame is shown: no later render can come.
    ASSERT_TRUE(spinUntil([&] { return h.renders.size() >= 3 && !gate.pendingTime(); }, 30000));
    QCoreApplication::processEvents();
    const QList<std::pair<double, bool>> expected{{2.0, false}, {3.0, false}, {3.0, true}};
    EXPECT_EQ(h.renders, expected);
    EXPECT_EQ(gate.pendingTime(), std::nullopt);
    // The picture now matches the time: asking again is skipped.
    EXPECT_EQ(gate.request(3.0, 7), Decision::skipped);
}

TEST(PreviewFrameGateTest, AStandInIsFollowedByTheExactFrameEvenWhenTheTimeIsAskedAgain) {
    GateHarness h;
    h.answer = Outcome::standIn;
    ASSERT_EQ(h.gate.request(4.0, 0), Decision::rendered);
    EXPECT_EQ(h.gate.pendingTime(), 4.0);
    EXPECT_EQ(h.gate.request(4.0, 0), Decision::skipped);
    EXPECT_EQ(h.gate.pendingTime(), 4.0);  // still owed
    h.answer = Outcome::exact;
    h.gate.flush();
    ASSERT_EQ(h.renders.size(), 2);
    EXPECT_EQ(h.renders[1], std::make_pair(4.0, true));
    EXPECT_EQ(h.gate.pendingTime(), std::nullopt);
}
