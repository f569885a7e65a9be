/*
 * Checks which frames a CursorTracker keeps, and with what time, position and kind, while a test
 * sets the clock and pointer by hand and emits the display's events itself. A test starts the
 * tracker, sets the clock, then emits an event or asks for a sample, in that order, because events
 * carry no time and a frame is stamped from the clock. Real Qt events sent to a QWindow cover
 * input that reaches the application itself. Reading the pointer after a resume happens in the
 * background, so tests that resume wait for the answer or the frame. The last test runs the
 * periodic sampler on a real clock.
 */
#include "recording/CursorTracker.h"

#include "model/CursorRecording.h"
#include "recording/InputFakes.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quillorbit {
namespace {

using testing::FakeClock;
using testing::FakeInputEventSource;
using testing::FakePointerLocator;
using Kind = InputPointerEvent::Kind;
using Button = InputPointerEvent::Button;
using Click = CursorFrame::ClickType;

// Capture area and display share this rectangle by default. Both start at the origin, so stored
// positions equal the global ones in tests that do not pass their own rectangles.
const Rect kDisplay(0, 0, 1920, 1080);

// A tracker on fakes, sampling only on demand.
struct Rig {
    // Copies of the clock function share one atomic value, so a later at() is seen by the function
    // already handed to the tracker.
    FakeClock clock;
    // Shared between the test and the locators the tracker creates. It starts with a position, so
    // start() has something to store: the frame at index 0 in these tests.
    std::shared_ptr<testing::FakePointer> pointer = [] {
        auto p = std::make_shared<testing::FakePointer>();
        p->set(QPointF(100, 100));
        return p;
    }();
    // Borrowed from the tracker, which receives ownership from the factory below. It is null until
    // that factory has run, and stays null when the rig is built without a source; the tests use
    // it between start() and stop().
    FakeInputEventSource* source = nullptr;
    // Declared last so that it is destroyed first, while the clock, the pointer and the members
    // its factories refer to still exist.
    std::unique_ptr<CursorTracker> tracker;

    explicit Rig(bool withSource = true) {
        CursorTracker::Services s;
        if (withSource) {
            // The factory keeps `this` to publish the raw pointer, so a Rig has to stay at the
            // address where it was built.
            s.eventSource = [this] {
                auto fake = std::make_unique<FakeInputEventSource>();
                source = fake.get();
                return fake;
            };
        }
        // The locator gets its own reference to the shared pointer state, so a moveTo() reaches it
        // whichever thread is reading.
        s.pointerLocator = [p = pointer] { return std::make_unique<FakePointerLocator>(p); };
        s.clock = clock.function();
        // Zero keeps the periodic sampler off, which is what makes exact frame counts possible:
        // frames come from start, resume, stop, an emitted event or an explicit samplePosition().
        s.samplingInterval = 0;
        tracker = std::make_unique<CursorTracker>(std::move(s));
    }
    // With an empty path, stop() writes to a temporary file it names itself. `capture` is given
    // relative to `display`, and `display` in global coordinates.
    void start(const QString& path = {}, Rect capture = kDisplay, Rect display = kDisplay) {
        tracker->start(path, capture, display);
    }
    // Sets the clock to `t` seconds after the start (the fake clock starts at 0).
    void at(double t) { clock.set(t); }
    void moveTo(double x, double y) { pointer->set(QPointF(x, y)); }
    // Resumes and waits until the tracker has read the pointer for the resumed time, so the
    // test's next moves are not what that sample stores.
    void resume() {
        // The count is read before resuming because the background read may be answered before
        // resume() returns. Read afterwards, it could already include that answer, and the wait
        // would run into its time limit.
        const int answered = pointer->answers();
        tracker->resume();
        // The fake counts an answer just before handing the position back, so this proves that the
        // pointer was read, not that the frame is stored yet. A test that needs the frame has to
        // wait for it as well.
        EXPECT_TRUE(testing::waitUntil([&] { return pointer->answers() > answered; }));
    }
    QList<CursorFrame> frames() const { return tracker->frames(); }
    qsizetype count(Click type) const {
        qsizetype n = 0;
        for (const CursorFrame& f : frames()) {
            // An empty click type compares unequal to a value, so moves and scrolls add 0 and a
            // matching click adds 1.
            n += f.clickType == type;
        }
        return n;
    }
};

// The frame is checked without waiting, so start() has to read the pointer and store it before it
// returns.
TEST(CursorTracker, StartStoresThePositionAtTimeZero) {
    Rig rig;
    rig.start();
    ASSERT_EQ(rig.frames().size(), 1);
    EXPECT_EQ(rig.frames()[0].timestamp, 0);
    EXPECT_EQ(rig.frames()[0].position, (Point{100, 100}));
    EXPECT_TRUE(rig.frames()[0].isPlainMove());
}

TEST(CursorTracker, EventsBecomeFramesOfTheirKind) {
    Rig rig;
    rig.start();
    // All eight events share this time. None may be dropped for following the one before it at
    // once.
    rig.at(1);
    rig.source->pointer(Kind::buttonDown, {10, 20}, Button::left);
    rig.source->pointer(Kind::buttonUp, {10, 20}, Button::left);
    rig.source->pointer(Kind::buttonDown, {30, 40}, Button::right);
    rig.source->pointer(Kind::buttonUp, {30, 40}, Button::right);
    // Down and up of another button share their click type; both are kept.
    rig.source->pointer(Kind::buttonDown, {50, 60}, Button::other);
    rig.source->pointer(Kind::buttonUp, {50, 60}, Button::other);
    rig.source->pointer(Kind::scroll, {70, 80}, Button::other, -1);
    rig.source->pointer(Kind::moved, {90, 99});

    const QList<CursorFrame> f = rig.frames();
    // Eight events plus the start sample. The size is asserted because the loop below indexes up
    // to f[8].
    ASSERT_EQ(f.size(), 9);
    // An empty `click` marks a frame that is no button event, and an empty `scroll` one that is no
    // wheel step. `clicking` is what tells down from up for the other buttons, whose click type is
    // the same.
    struct Expect {
        std::optional<Click> click;
        bool clicking;
        std::optional<double> scroll;
        Point at;
    };
    const Expect expected[] = {
        {Click::leftDown, true, {}, {10, 20}},
        {Click::leftUp, false, {}, {10, 20}},
        {Click::rightDown, true, {}, {30, 40}},
        {Click::rightUp, false, {}, {30, 40}},
        {Click::other, true, {}, {50, 60}},
        {Click::other, false, {}, {50, 60}},
        {{}, false, -1.0, {70, 80}},
        {{}, false, {}, {90, 99}},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // f[0] is the start sample, so event i is found at i + 1.
        EXPECT_EQ(f[i + 1].clickType, expected[i].click);
        EXPECT_EQ(f[i + 1].isClicking, expected[i].clicking);
        EXPECT_EQ(f[i + 1].scrollDelta, expected[i].scroll);
        EXPECT_EQ(f[i + 1].position, expected[i].at);
        EXPECT_EQ(f[i + 1].timestamp, 1);
    }
}

// A second press is dropped when it has the same button and is close to the last one in both time
// and place. The first case, 0.05 s and 3 px later, still counts as the same click; each case
// after it breaks just one of the conditions. With 0.01 s and 4 px, for example, time and button
// match but the distance does not, so two clicks remain.
TEST(CursorTracker, ClickDeduplication) {
    struct Case {
        const char* name;
        Button second;
        double dt;
        double dx;
        int expectedClicks;
    };
    const Case cases[] = {
        {"same click 0.05 s and 3 px later", Button::left, 0.05, 3, 1},
        {"0.06 s later is a new click", Button::left, 0.06, 0, 2},
        {"4 px away is a new click", Button::left, 0.01, 4, 2},
        {"another button", Button::right, 0.01, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.start();
        rig.at(1);
        rig.source->pointer(Kind::buttonDown, {500, 500}, Button::left);
        rig.at(1 + c.dt);
        rig.source->pointer(Kind::buttonDown, {500 + c.dx, 500}, c.second);
        // Both buttons are summed because the last case stores its second press as a right click.
        EXPECT_EQ(rig.count(Click::leftDown) + rig.count(Click::rightDown), c.expectedClicks);
    }
}

// The second press is 0.01 s and 0 px from the first, so it would be dropped if the two were
// neighbours. The sample at (300, 300) becomes the last frame, and the press is compared with that
// one.
TEST(CursorTracker, OnlyTheLastFrameIsComparedForClicks) {
    // A position sample between two copies of a click keeps both.
    Rig rig;
    rig.start();
    rig.at(1);
    rig.source->pointer(Kind::buttonDown, {500, 500});
    rig.moveTo(300, 300);
    rig.tracker->samplePosition();
    rig.at(1.01);
    rig.source->pointer(Kind::buttonDown, {500, 500});
    EXPECT_EQ(rig.count(Click::leftDown), 2);
}

// A left click and a wheel step up on this application's window at `global`, as Qt hands them
// to the window.
void clickAndScrollInApp(QWindow& window, QPointF global) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // An angle delta of 120 is one wheel notch in Qt and positive means up; the tests expect it to
    // be stored as 1.0.
    QWheelEvent wheel(QPointF(5, 5), global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns and does not take ownership. The events can therefore
    // live on the stack, and their frames can be checked right after this helper.
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
    QCoreApplication::sendEvent(&window, &wheel);
}

TEST(CursorTracker, ThisApplicationsOwnEventsCountOnlyWithoutTheDisplaysEvents) {
    // The display's events include this application's windows; Qt hands the window the same
    // click and wheel step a moment later, after the display's release.
    struct Case {
        const char* name;
        bool withSource;
        bool sourceEnded;
        // Where and when the click and the wheel step are stored.
        Point stored;
        double t;
    };
    const Case cases[] = {
        {"the display's events arrive", true, false, {640, 360}, 2},
        // Stored where the pointer is when this application handles them.
        {"no display source", false, false, {641, 362}, 2.02},
        {"the display's source ended early", true, true, {641, 362}, 2.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.withSource);
        rig.start();
        rig.at(2);
        if (c.sourceEnded) {
            // The fake only records the reason here and calls no handler. The tracker has to ask
            // the source for its failure to learn that in-app events now count.
            rig.source->fail(QStringLiteral("The connection to the X server was lost."));
        } else if (c.withSource) {
            rig.source->pointer(Kind::buttonDown, {640, 360});
            rig.source->pointer(Kind::buttonUp, {640, 360});
            rig.source->pointer(Kind::scroll, {640, 360}, Button::other, 1);
        }
        rig.at(2.02);
        // Time and place differ from those of the display's events, so a stored frame shows which
        // route it came by: (640, 360) at 2 s or (641, 362) at 2.02 s.
        rig.moveTo(641, 362);
        QWindow window;
        clickAndScrollInApp(window, QPointF(640, 360));

        const QList<CursorFrame> f = rig.frames();
        // The start sample, press, release and wheel step, once each. When the display's events
        // arrive, the last frame is a scroll by the time Qt's press comes, so click deduplication
        // could not drop that press; the count holds only if in-app events are ignored altogether.
        ASSERT_EQ(f.size(), 4);
        EXPECT_EQ(f[1].clickType, Click::leftDown);
        EXPECT_EQ(f[2].clickType, Click::leftUp);
        EXPECT_EQ(f[3].scrollDelta, 1.0);
        for (qsizetype i = 1; i < f.size(); ++i) {
            EXPECT_EQ(f[i].position, c.stored);
            EXPECT_EQ(f[i].timestamp, c.t);
        }
    }
}

// A move has to pass a distance and a time rule against the last frame. Under half a pixel it is
// dropped however late it comes; 1 px is kept only from about 1/120 s (0.0083 s) on, so 0.005 s is
// too soon and 0.01 s is enough; 1.5 px is kept at once. A move stamped earlier than the last
// frame is not treated as too soon.
TEST(CursorTracker, MoveThinning) {
    struct Case {
        const char* name;
        double dx;
        double dt;
        bool kept;
    };
    const Case cases[] = {
        {"0.4 px, a second later", 0.4, 1.0, false},
        {"1 px within 1/120 s", 1.0, 0.005, false},
        {"1 px, 0.01 s later", 1.0, 0.01, true},
        {"1 px, earlier than the last frame", 1.0, -0.01, true},
        {"1.5 px within 1/120 s", 1.5, 0.005, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.start();
        rig.at(1);
        // This move is over 140 px and 1 s away from the start sample, so it is stored in every
        // case and serves as the frame the next move is compared with.
        rig.source->pointer(Kind::moved, {200, 200});
        rig.at(1 + c.dt);
        rig.source->pointer(Kind::moved, {200 + c.dx, 200});
        // The start sample and the first move make two frames; the third exists only if the second
        // move was kept.
        EXPECT_EQ(rig.frames().size(), c.kept ? 3 : 2);
    }
}

// The clock stands still and the moves are 0.1 px, so both would be thinned after a plain move.
// Here one follows a click and the other a scroll. The repeated scroll is kept too, which gives
// the start sample plus five events.
TEST(CursorTracker, FramesAfterClicksAndScrollsAreNeverThinned) {
    Rig rig;
    rig.start();
    rig.at(1);
    rig.source->pointer(Kind::buttonDown, {200, 200});
    rig.source->pointer(Kind::moved, {200.1, 200});
    rig.source->pointer(Kind::scroll, {200.1, 200}, Button::other, 1);
    rig.source->pointer(Kind::scroll, {200.1, 200}, Button::other, 1);
    rig.source->pointer(Kind::moved, {200.2, 200});
    EXPECT_EQ(rig.frames().size(), 6);
}

TEST(CursorTracker, SamplesSkipAPointerThatHasNotMoved) {
    Rig rig;
    rig.start();
    for (int i = 1; i <= 5; ++i) {
        // A passing clock alone adds nothing: five samples over half a second leave just the start
        // frame.
        rig.at(i * 0.1);
        rig.tracker->samplePosition();
    }
    EXPECT_EQ(rig.frames().size(), 1);

    // Less than half a pixel from the last frame of any kind is skipped.
    rig.source->pointer(Kind::buttonDown, {300, 300});
    // Samples are stricter than move events here. A move event right after a click is kept even at
    // 0.1 px, while this sample, 0.4 px from the click, is skipped.
    rig.moveTo(300.4, 300);
    rig.tracker->samplePosition();
    EXPECT_EQ(rig.frames().size(), 2);
    rig.moveTo(310, 300);
    rig.at(1);
    rig.tracker->samplePosition();
    ASSERT_EQ(rig.frames().size(), 3);
    EXPECT_EQ(rig.frames().last().timestamp, 1);
    // No button-up was emitted, yet the sample does not carry the pressed state on; only the press
    // frame itself is marked as clicking.
    EXPECT_FALSE(rig.frames().last().isClicking);
}

// The stored position is the global one minus the display's origin and the capture's origin, then
// clamped. For (2420, 350) that is 2420 - 1920 - 100 = 400 and 350 - 0 - 50 = 300. For (9000, -3)
// it is 6980 and -53, clamped to 800 and 0. The upper bound is the width or height itself, not one
// less.
TEST(CursorTracker, PositionsAreRelativeToTheCapturedAreaAndClamped) {
    struct Case {
        QPointF global;
        Point stored;
    };
    // A display at (1920, 0) in the root window, captured from (100, 50) with 800 x 600.
    const Case cases[] = {
        {{2020, 50}, {0, 0}},
        {{2420, 350}, {400, 300}},
        {{1000, 5000}, {0, 600}},
        {{9000, -3}, {800, 0}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.start({}, Rect(100, 50, 800, 600), Rect(1920, 0, 1920, 1080));
        rig.at(1);
        // A press is used because it is stored wherever the pointer was before, so last() is this
        // event and not the start sample.
        rig.source->pointer(Kind::buttonDown, c.global);
        EXPECT_EQ(rig.frames().last().position, c.stored);
    }
}

// The pause from 2 s to 7 s takes 5 s out of the track. The resume's sample lands at 7 - 5 = 2 and
// the click at 8 s lands at 3.
TEST(CursorTracker, PausedTimeIsLeftOut) {
    Rig rig;
    rig.start();
    rig.at(2);
    rig.tracker->pause();
    rig.at(3);
    // Both routes are tried during the pause, an event from the display and an explicit sample,
    // and neither may add a frame.
    rig.source->pointer(Kind::buttonDown, {400, 400});
    rig.moveTo(500, 500);
    rig.tracker->samplePosition();
    EXPECT_EQ(rig.frames().size(), 1) << "nothing is recorded while paused";

    rig.at(7);
    rig.moveTo(600, 600);
    rig.resume();
    // resume() only waited for the pointer to be read; the frame is stored after that, so it needs
    // a wait of its own.
    ASSERT_TRUE(testing::waitUntil([&] { return rig.frames().size() == 2; }));
    EXPECT_EQ(rig.frames().last().timestamp, 2) << "resumed time continues where the pause began";
    EXPECT_EQ(rig.frames().last().position, (Point{600, 600}));

    rig.at(8);
    rig.source->pointer(Kind::buttonDown, {400, 400});
    EXPECT_EQ(rig.frames().last().timestamp, 3);
}

TEST(CursorTracker, PauseAndResumeDoNotWaitForTheDisplay) {
    // The display answers no pointer read until the test releases it, which it does only once
    // pause() and resume() have returned.
    Rig rig;
    rig.start();
    rig.at(1);
    rig.source->pointer(Kind::moved, {200, 200});
    // Held only after start(), which reads the pointer before it returns and would otherwise wait
    // here for the fake's full patience.
    rig.pointer->hold();
    rig.at(2);
    rig.tracker->pause();
    rig.at(5);
    rig.moveTo(300, 300);
    // Called on the tracker directly, since the rig's resume() waits for an answer that cannot
    // come before release().
    rig.tracker->resume();
    // A held read gives up after 10 s and is counted, so a pause() or resume() that waited for the
    // display shows up as a number above 0 instead of a hang.
    EXPECT_EQ(rig.pointer->waitedOut(), 0) << "pause or resume waited for the display";

    // A click of the resumed track arrives before the display's answer; the resume's sample
    // still comes first, at the time the pause began.
    rig.at(6);
    // The pause ran from 2 s to 5 s, so this click belongs at 6 - 3 = 3. It has to be kept back or
    // put in order until the resume's sample, due at 2, is stored.
    rig.source->pointer(Kind::buttonDown, {300, 300});
    rig.pointer->release();
    // Start sample, move, resume sample and click. Only the answer to the held read completes the
    // four.
    ASSERT_TRUE(testing::waitUntil([&] { return rig.frames().size() == 4; }))
        << rig.frames().size();
    const QList<CursorFrame> f = rig.frames();
    EXPECT_TRUE(f[2].isPlainMove());
    EXPECT_EQ(f[2].timestamp, 2);
    EXPECT_EQ(f[2].position, (Point{300, 300}));
    EXPECT_EQ(f[3].clickType, Click::leftDown);
    EXPECT_EQ(f[3].timestamp, 3);
}

// The track runs for 1 s, pauses from 1 s to 4 s, runs 2 s more and pauses again at 6 s. The final
// frame is therefore at 6 - 3 = 3, and the 4 s from the second pause to the stop are not counted.
TEST(CursorTracker, StoppingWhilePausedStoresTheTimeThePauseBegan) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cursor_data.json");
    Rig rig;
    rig.start(path);
    rig.at(1);
    rig.tracker->pause();
    rig.at(4);
    rig.resume();  // 3 s paused
    rig.at(6);
    rig.tracker->pause();
    // The pointer moves during the pause, so the final frame pairs the position at the stop with
    // the time at which the pause began.
    rig.moveTo(700, 700);
    rig.at(10);
    EXPECT_EQ(rig.tracker->stop().path, path);
    EXPECT_EQ(rig.frames().last().timestamp, 3);
    EXPECT_EQ(rig.frames().last().position, (Point{700, 700}));
}

TEST(CursorTracker, EventsBeforeTheStartAreIgnoredButInAppClicksAreRaisedToZero) {
    Rig rig;
    rig.start();
    // The clock is set back to half a second before the start, as for an event that happened
    // before recording began.
    rig.at(-0.5);
    rig.moveTo(800, 800);
    rig.source->pointer(Kind::buttonDown, {800, 800});
    EXPECT_EQ(rig.count(Click::leftDown), 0);

    // This application's own clicks count without the display's events.
    Rig inApp(/*withSource=*/false);
    inApp.start();
    inApp.at(-0.5);
    QWindow window;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(800, 800), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    ASSERT_EQ(inApp.count(Click::rightDown), 1);
    EXPECT_EQ(inApp.frames().last().timestamp, 0);
}

TEST(CursorTracker, StopWritesTheSanitisedTrack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cursor_data.json");
    Rig rig;
    // Sampling is off in this rig, yet the file states a rate of 60, so the stored rate does not
    // follow the sampling interval. The screen size is taken from the rectangles given here.
    rig.start(path, Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 720));
    rig.at(0.5);
    rig.source->pointer(Kind::buttonDown, {100, 100});
    rig.at(0.6);
    rig.source->pointer(Kind::buttonUp, {100, 100});
    rig.at(0.7);
    rig.source->pointer(Kind::scroll, {100, 100}, Button::other, 1);
    rig.at(0.8);
    // stop() takes a last sample at 0.8 s and writes the file before it returns, so the track can
    // be read back at once.
    EXPECT_EQ(rig.tracker->stop().path, path);

    const CursorRecording stored = CursorRecording::readFile(path);
    EXPECT_EQ(stored.sampleRate, 60);
    EXPECT_EQ(stored.screenSize, (Size{1280, 720}));
    EXPECT_EQ(stored.cursorType, CursorRecording::CursorType::arrow);
    // The start sample, press, release, scroll and the final sample.
    ASSERT_EQ(stored.frames.size(), 5);
    EXPECT_EQ(stored.frames[1].clickType, Click::leftDown);
    EXPECT_EQ(stored.frames[2].clickType, Click::leftUp);
    EXPECT_EQ(stored.frames[3].scrollDelta, 1.0);
    // The final sample follows a scroll frame, so it stays although the pointer did not move.
    EXPECT_TRUE(stored.frames[4].isPlainMove());
    EXPECT_EQ(stored.frames[4].timestamp, 0.8);
    // After stop(), frames() has to match what was written, so a caller can use either one.
    EXPECT_EQ(stored.frames, rig.frames());
}

TEST(CursorTracker, StopWithoutAPathWritesATemporaryFile) {
    Rig rig;
    rig.start();
    // A missing path becomes an empty string, which fails the suffix check with a readable message
    // instead of throwing here.
    const QString path = rig.tracker->stop().path.value_or(QString());
    EXPECT_TRUE(path.endsWith("-cursor.json")) << path.toStdString();
    // One frame only: the pointer has not moved since the start, so the final sample adds nothing.
    EXPECT_EQ(CursorRecording::readFile(path).frames.size(), 1);
    // This file lies outside any QTemporaryDir, so the test has to remove it.
    QFile::remove(path);
}

TEST(CursorTracker, AFailedWriteAndASourceThatEndedEarlyAreReportedByStop) {
    QTemporaryDir dir;
    // The folder does not exist and is not created by stop(), so opening the file fails.
    const QString path = dir.filePath("missing-folder/cursor_data.json");
    Rig rig;
    rig.start(path);
    rig.source->fail(QStringLiteral("The connection to the X server was lost."));
    const RecordedFile file = rig.tracker->stop();
    EXPECT_EQ(file.path, std::nullopt) << "no path is returned for a file that was not written";
    // Neither problem hides the other, and the order is fixed: the source's early end first, then
    // the failed write.
    ASSERT_EQ(file.problems.size(), 2) << file.problems.join('|').toStdString();
    EXPECT_EQ(file.problems[0],
              QStringLiteral("Cursor events stopped early: The connection to the X server was "
                             "lost."));
    EXPECT_TRUE(
        file.problems[1].startsWith(QStringLiteral("The cursor track could not be saved: ")))
        << file.problems[1].toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(CursorTracker, WithoutTheDisplaysEventsSamplesAndInAppClicksStillRecord) {
    Rig rig(/*withSource=*/false);
    rig.start();
    rig.at(1);
    rig.moveTo(20, 30);
    rig.tracker->samplePosition();
    QWindow window;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(20, 30), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press is at the position just sampled. A click is stored even when the pointer has not
    // moved, which gives the third frame.
    QCoreApplication::sendEvent(&window, &press);
    const QList<CursorFrame> f = rig.frames();
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[1].position, (Point{20, 30}));
    EXPECT_EQ(f[2].clickType, Click::leftDown);
}

TEST(CursorTracker, SamplingThreadFollowsThePointer) {
    // The real 60 Hz sampler against the fake pointer and the steady clock.
    auto pointer = std::make_shared<testing::FakePointer>();
    pointer->set(QPointF(0, 0));
    // The sampling interval keeps its default, so the sampler thread runs. Without an event
    // source, the second frame can only come from that thread.
    CursorTracker::Services s;
    s.pointerLocator = [pointer] { return std::make_unique<FakePointerLocator>(pointer); };
    s.clock = CursorTracker::x11Services().clock;
    CursorTracker tracker(std::move(s));
    tracker.start({}, kDisplay, kDisplay);
    // Moved only after start() has stored (0, 0), so the new position has to be picked up by the
    // sampler.
    pointer->set(QPointF(50, 50));
    // Polls for at most 200 x 5 ms, about a second of sleep, and stops as soon as the second frame
    // is there.
    for (int i = 0; i < 200 && tracker.frames().size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const QList<CursorFrame> f = tracker.frames();
    // Exactly two, although the sampler goes on running: the pointer rests at (50, 50), and
    // samples of an unmoved pointer are skipped.
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[1].position, (Point{50, 50}));
    EXPECT_GT(f[1].timestamp, 0);
    QFile::remove(tracker.stop().path.value_or(QString()));
}

}  // namespace
}  // namespace quillorbit
