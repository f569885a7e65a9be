/*
 * Checks that a SideFileCheckpoint keeps saving by itself while it lives, holds the folder's
 * recording lock for that time, and goes on after failed saves. Each test keeps the checkpoint in
 * an inner block, so the final checks run after its destructor.
 */
#include "recording/SideFileCheckpoint.h"

#include "model/InUseLock.h"
#include "model/RecordingRecovery.h"
#include "platform/base/Error.h"
#include "support/QtPrinters.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace quillorbit {
namespace {

// Asks the condition once more after the 30 s deadline, so one that came true during the last
// sleep still counts.
bool waitUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(30'000);
    while (!condition() && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    return condition();
}

TEST(SideFileCheckpoint, SavesWhileRunningAndHoldsTheFolderAsRecording) {
    QTemporaryDir folder;
    const QString path = folder.filePath("cursor_data.json");
    const QString lock = RecordingRecovery::lockPath(folder.path());
    // Atomic because saves arrive while this thread sleeps in waitUntil, which runs no event loop.
    std::atomic<int> saves{0};
    {
        SideFileCheckpoint checkpoint(path, 0.01, "Cursor data", [&](const QString& p) {
            EXPECT_EQ(p, path);
            ++saves;
        });
        EXPECT_TRUE(waitUntil([&] { return saves >= 3; }));
        EXPECT_TRUE(InUseLock::isHeld(lock));
    }
    // Stopped: no save comes later, and the folder is free.
    const int stopped = saves;
    QThread::msleep(50);
    EXPECT_EQ(saves, stopped);
    EXPECT_FALSE(InUseLock::isHeld(lock));
}

TEST(SideFileCheckpoint, OnlyTheFirstFailureOfARunIsPrinted) {
    QTemporaryDir folder;
    const QString path = folder.filePath("key_events.json");
    std::atomic<int> attempts{0};
    ::testing::internal::CaptureStdout();
    {
        SideFileCheckpoint checkpoint(path, 0.01, "Key events", [&](const QString&) {
            ++attempts;
            throw Error("writeFailed", "No space left on device");
        });
        EXPECT_TRUE(waitUntil([&] { return attempts >= 3; }));
    }
    // Three or more attempts have thrown by now, so a message for each would break this exact
    // match.
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "Key events could not be saved to " + path.toStdString() + ": No space left on device\n");
}

}  // namespace
}  // namespace quillorbit
