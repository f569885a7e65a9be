#include "UiTestSupport.h"

#include "ui/common/UiWarmUp.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// The warm-up reports its end once however often it is started while it runs, and a start
// after the end reports it again without loading anything anew.
TEST(UiWarmUp, ReportsTheEndOncePerRunAndAgainWhenStartedAfterIt) {
    UiWarmUp warmUp({QStringLiteral("display"), QStringLiteral("mic"), QStringLiteral("nonesuch")});
    int finished = 0;
    QObject::connect(&warmUp, &UiWarmUp::finished, [&] { ++finished; });
    EXPECT_FALSE(warmUp.isFinished());
    warmUp.start();
    warmUp.start();
    EXPECT_FALSE(warmUp.isFinished());  // the font database loads on a worker first
    ASSERT_TRUE(testing::spinUntil([&] { return warmUp.isFinished(); }, 20000));
    testing::spinFor(30);
    EXPECT_EQ(finished, 1);
    warmUp.start();
    ASSERT_TRUE(testing::spinUntil([&] { return finished == 2; }, 1000));
    EXPECT_TRUE(warmUp.isFinished());
}

}  // namespace
}  // namespace quillorbit
