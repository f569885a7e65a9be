// Input injected into the private X server with xdotool reaches the cursor tracker and the
// keyboard monitor through the display's raw input events. The test case names start with
// "InputInjection." so they can hold the "input" resource lock.
#include "model/CursorRecording.h"
#include "model/KeyPressEvent.h"
#include "recording/CursorTracker.h"
#include "recording/KeyboardMonitor.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quillorbit {
namespace {

void xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The steady clock both recorders stamp with, in seconds.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const CursorFrame* findFrame(const QList<CursorFrame>& frames,
                             const std::function<bool(const CursorFrame&)>& match) {
    for (const CursorFrame& f : frames) {
        if (match(f)) {
            return &f;
        }
    }
    return nullptr;
}

TEST(InputInjection, PointerAndKeysFromXdotool) {
    QTemporaryDir dir;
    const QString cursorPath = dir.filePath("cursor_data.json");
    const QString keyPath = dir.filePath("key_events.json");
    xdotool({"mousemove", "10", "10"});

    CursorTracker tracker;
    KeyboardMonitor monitor;
    const Rect display(0, 0, 1920, 1080);
    tracker.start(cursorPath, display, display);
    monitor.start(keyPath);
    // Each recorder counts from its own start, and both started before this.
    const double started = steadySeconds();

    xdotool({"mousemove", "300", "400"});
    // The position sampler sees the pointer there before the click.
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<CursorFrame> so = tracker.frames();
        return std::any_of(so.begin(), so.end(), [](const CursorFrame& f) {
            return f.isPlainMove() && f.position == Point{300, 400};
        });
    }));
    xdotool({"click", "1"});
    xdotool({"mousemove", "500", "600"});
    xdotool({"click", "3"});
    xdotool({"click", "4"});
    xdotool({"click", "5"});
    const double keysSent = steadySeconds();
    xdotool({"key", "ctrl+c", "Return", "a"});

    // The event threads handle what the server delivered in their own time: wait for the last
    // of it (the second wheel step and the third key) before stopping.
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<CursorFrame> so = tracker.frames();
        const auto steps = std::count_if(so.begin(), so.end(),
                                         [](const CursorFrame& f) { return f.scrollDelta != 0; });
        return steps >= 2 && monitor.events().size() >= 3;
    }));
    EXPECT_EQ(tracker.stop().path, cursorPath);
    ASSERT_EQ(monitor.stop().path, keyPath);

    using Click = CursorFrame::ClickType;
    const QList<CursorFrame> frames = CursorRecording::readFile(cursorPath).frames;
    struct Expect {
        Click click;
        bool clicking;
        Point at;
    };
    const Expect clicks[] = {
        {Click::leftDown, true, {300, 400}},
        {Click::leftUp, false, {300, 400}},
        {Click::rightDown, true, {500, 600}},
        {Click::rightUp, false, {500, 600}},
    };
    double lastTime = 0;
    for (const Expect& e : clicks) {
        const CursorFrame* f =
            findFrame(frames, [&](const CursorFrame& f) { return f.clickType == e.click; });
        ASSERT_NE(f, nullptr) << "no frame of click type " << static_cast<int>(e.click);
        EXPECT_EQ(f->position, e.at);
        EXPECT_EQ(f->isClicking, e.clicking);
        EXPECT_GE(f->timestamp, lastTime);
        lastTime = f->timestamp;
    }
    for (double delta : {1.0, -1.0}) {
        const CursorFrame* f =
            findFrame(frames, [&](const CursorFrame& f) { return f.scrollDelta == delta; });
        ASSERT_NE(f, nullptr) << "no scroll frame of delta " << delta;
        EXPECT_EQ(f->position, (Point{500, 600}));
        EXPECT_GT(f->timestamp, lastTime);
    }
    EXPECT_TRUE(findFrame(frames, [](const CursorFrame& f) {
        return f.isPlainMove() && f.position == Point{300, 400};
    })) << "the move to (300, 400) is recorded";

    const QList<KeyPressEvent> keys = KeyPressEvent::readFile(keyPath);
    QStringList shown;
    for (const KeyPressEvent& k : keys) {
        shown << k.displayString;
    }
    EXPECT_EQ(shown, (QStringList{"⌃C", "Return", "A"}));
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].keyCode, 8);
    EXPECT_EQ(keys[0].modifiers, ModifierFlags::control);
    EXPECT_EQ(keys[1].keyCode, 36);
    EXPECT_EQ(keys[2].keyCode, 0);
    // A press is stamped when its thread handles it, after it was sent. (Against the clicks'
    // times it is not ordered: each recorder has its own thread and its own start.)
    EXPECT_GE(keys[0].timestamp, keysSent - started);
}

}  // namespace
}  // namespace quillorbit
