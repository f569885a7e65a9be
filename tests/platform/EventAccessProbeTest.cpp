/*
 * Checks that canMonitorInput answers false both when DISPLAY names a display nobody serves and
 * when it is unset, then restores a saved value.
 */
#include "platform/desktop/EventAccessProbe.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

using namespace quillorbit;

TEST(EventAccessProbe, NoDisplayMeansNoInputMonitoring) {
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4093");  // no server listens there
    EXPECT_FALSE(EventAccessProbe::canMonitorInput());
    qunsetenv("DISPLAY");
    EXPECT_FALSE(EventAccessProbe::canMonitorInput());
    if (!saved.isNull()) {
        qputenv("DISPLAY", saved);
    }
}
