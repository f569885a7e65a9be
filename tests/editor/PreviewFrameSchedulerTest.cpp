/*
 * Drives PreviewFrameScheduler with render callbacks that record their calls, to pin down when a
 * request renders and which picture stays shown. A request renders inside the call if the interval
 * since the last render has passed; otherwise the latest one waits for its end. An optional second
 * callback gives a quick picture first and says whether it is exact.
 */
#include "EditorFixtures.h"
#include "editor/PreviewFrameScheduler.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

TEST(PreviewFrameSchedulerTest, AThrottledRequestIsFollowedByATrailingRender) {
    QList<double> rendered;
    PreviewFrameScheduler scheduler(
        [&](double t) -> std::optional<QImage> {
            rendered.append(t);
            QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            return image;
        },
        40);
    QList<double> announced;
    QObject::connect(&scheduler, &PreviewFrameScheduler::frameReady,
                     [&](double t, const QImage&) { announced.append(t); });
    // A burst of scrubbing: the first request renders at once, the last one when the interval
    // ends, those between are skipped.
    scheduler.request(1.0);
    scheduler.request(1.1);
    scheduler.request(1.2);
    EXPECT_EQ(rendered, QList<double>{1.0});
    ASSERT_TRUE(waitFor([&] { return rendered.size() == 2; }));
    EXPECT_EQ(rendered.last(), 1.2);
    EXPECT_EQ(scheduler.shownTime(), 1.2);
    // Each rendered frame is announced once, with its own time.
    EXPECT_EQ(announced, rendered);
    // Nothing more is rendered once the requests stop; the next request renders at once.
    spin(150);
    EXPECT_EQ(rendered.size(), 2);
    scheduler.request(5.0);
    EXPECT_EQ(rendered.last(), 5.0);
}

TEST(PreviewFrameSchedulerTest, AFrameThatCannotBeMadeKeepsThePreviousPicture) {
    bool fail = false;
    PreviewFrameScheduler scheduler(
        [&](double) -> std::optional<QImage> {
            if (fail) {
                return std::nullopt;
            }
            return QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
        },
        10);
    scheduler.request(1);
    fail = true;
    // Longer than the interval of 10, so the next request renders at once and its failure is
    // already visible below.
    spin(30);
    scheduler.request(2);
    // A failed attempt counts as a render, but the shown time stays at the last success.
    EXPECT_EQ(scheduler.renderCount(), 2);
    EXPECT_EQ(scheduler.shownTime(), 1.0);
}

TEST(PreviewFrameSchedulerTest, AStandInIsReplacedByTheExactFrame) {
    QStringList log;
    PreviewFrameScheduler scheduler(
        [&](double t) -> std::optional<QImage> {
            log.append(QStringLiteral("exact %1").arg(t));
            return QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
        },
        20, nullptr,
        [&](double t, bool& exact) -> std::optional<QImage> {
            exact = t < 10;  // far times need a seek
            log.append(QStringLiteral("quick %1").arg(t));
            return QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
        });
    scheduler.request(3);
    // Three intervals, time enough for an unwanted exact render to appear in the log.
    spin(60);
    EXPECT_EQ(log, QStringList{"quick 3"});
    scheduler.request(20);
    EXPECT_EQ(log.last(), "quick 20");
    ASSERT_TRUE(waitFor([&] { return log.last() == "exact 20"; }));
    EXPECT_EQ(scheduler.shownTime(), 20);
}

}  // namespace
}  // namespace quillorbit
