#include "platform/desktop/EventAccessProbe.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace quillorbit;

// The private X server of the test session offers XInput 2.2 or later.
TEST(EventAccessProbeSession, XServerWithXInputAllowsInputMonitoring) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty());
    EXPECT_TRUE(EventAccessProbe::canMonitorInput());
}
