#include "UiTestSupport.h"

#include "ui/common/UiWarmUp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillorbit {
namespace {

// The warm-up runs the windows' steps in order, each again on later turns until it says it is
// done, and drops a step that throws; it reports its end once however often it is started while it
// runs, and a start after the end reports it again without loading anything anew.
TEST(UiWarmUp, RunsTheWindowStepsUntilDoneAndReportsTheEndOncePerRun) {
    int finished = 0;
    QStringList calls;
    int firstCalls = 0;
    UiWarmUp warmUp({QStringLiteral("display"), QStringLiteral("mic"), QStringLiteral("nonesuch")},
                    {[&] {
                         calls.append(QStringLiteral("first"));
                         return ++firstCalls == 3;
                     },
                     [&]() -> bool {
                         calls.append(QStringLiteral("failing"));
                         throw std::runtime_error("no such view");
                     },
                     [&] {
                         calls.append(finished ? QStringLiteral("late") : QStringLiteral("second"));
                         return true;
                     }});
    QObject::connect(&warmUp, &UiWarmUp::finished, [&] { ++finished; });
    EXPECT_FALSE(warmUp.isFinished());
    warmUp.start();
    warmUp.start();
    EXPECT_FALSE(warmUp.isFinished());  // the font database loads on a worker first
    ASSERT_TRUE(testing::spinUntil([&] { return warmUp.isFinished(); }, 20000));
    testing::spinFor(30);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(calls, (QStringList{"first", "first", "first", "failing", "second"}));
    warmUp.start();
    ASSERT_TRUE(testing::spinUntil([&] { return finished == 2; }, 1000));
    EXPECT_TRUE(warmUp.isFinished());
    EXPECT_EQ(calls.size(), 5);  // nothing is run again
}

}  // namespace
}  // namespace quillorbit
