/*
 * Feeds a KeyboardMonitor from two sides, a fake display source and Qt key events sent to a window
 * of this application, and checks which presses are stored, when and in what form. Each test
 * builds a KeyboardRig and starts the monitor, which creates the source if input monitoring is
 * declared; rig.source can be used only after that. Time comes from a fake clock set by hand, and
 * event times count from the start without the pauses. Stopping writes the stored events to the
 * path given at the start.
 */
#include "recording/KeyboardMonitor.h"

#include "platform/base/Error.h"
#include "recording/InputFakes.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace quillorbit {
namespace {

using testing::FakeClock;
using testing::FakeInputEventSource;

// Holds the monitor with its fake services. The monitor owns the source and the rig keeps a plain
// pointer to the newest one, which is null until a start has created it. The factory captures
// this, so a rig must stay where it was built. The monitor is declared last and is therefore
// destroyed before the clock.
struct KeyboardRig {
    FakeClock clock;
    FakeInputEventSource* source = nullptr;
    int sourcesCreated = 0;
    std::unique_ptr<KeyboardMonitor> monitor;

    explicit KeyboardRig(bool declared = true, bool sourceFails = false) {
        KeyboardMonitor::Services s;
        s.eventSource = [this, sourceFails]() -> std::unique_ptr<InputEventSource> {
            // Counted before the throw, so a failed attempt shows as 1, while an undeclared
            // monitor, which does not ask for a source, leaves 0.
            ++sourcesCreated;
            if (sourceFails) {
                throw Error("inputMonitoringUnavailable", "no XInput here");
            }
            auto fake = std::make_unique<FakeInputEventSource>();
            source = fake.get();
            return fake;
        };
        s.clock = clock.function();
        s.inputMonitoringDeclared = [declared] { return declared; };
        monitor = std::make_unique<KeyboardMonitor>(std::move(s));
    }
    void at(double t) { clock.set(t); }
    QStringList shown() const {
        QStringList out;
        for (const KeyPressEvent& e : monitor->events()) {
            out << e.displayString;
        }
        return out;
    }
};

// The press is delivered before this returns, so the monitor sees it at the clock time set
// beforehand. The X key code travels as the event's native scan code, and the time is the server's
// own, unrelated to the fake clock.
void sendKey(QWindow& window, int key, Qt::KeyboardModifiers mods, quint32 nativeKeycode,
             const QString& text = {}, quint64 time = 0) {
    QKeyEvent press(QEvent::KeyPress, key, mods, nativeKeycode, 0, 0, text);
    press.setTimestamp(time);
    QCoreApplication::sendEvent(&window, &press);
}

TEST(KeyboardMonitor, PressesBecomeEventsWithSymbolsAndNames) {
    KeyboardRig rig;
    rig.monitor->start({});
    rig.at(1);
    rig.source->key(8, "c", InputModifier::control);
    rig.at(2);
    rig.source->key(36, "", 0);
    rig.at(3);
    rig.source->key(0, "a", InputModifier::command | InputModifier::shift);
    rig.at(4);
    rig.source->key(256 + 67, "", 0);  // F1: no name, no text, no table entry
    EXPECT_EQ(rig.shown(), (QStringList{"⌃C", "Return", "⌘⇧A"}));

    const QList<KeyPressEvent> events = rig.monitor->events();
    EXPECT_EQ(events[0].keyCode, 8);
    EXPECT_EQ(events[0].modifiers, ModifierFlags::control);
    EXPECT_EQ(events[0].characters, "C");
    EXPECT_EQ(events[0].timestamp, 1);
    // Two bits, 8 and 1, for command and shift held together.
    EXPECT_EQ(events[2].modifiers.rawValue, 9u);
    EXPECT_NE(events[0].id, events[1].id);
}

TEST(KeyboardMonitor, ThisApplicationsOwnKeysCountOnlyWithoutTheDisplaysKeys) {
    // Ctrl+C, Return and Shift+1 typed into this application's window: the display reports
    // them, and Qt hands the window the same presses a moment later, after the display's next
    // one. (The fake source maps X key codes 16, 44 and 18 to virtual key codes 8, 36 and 10.)
    struct Case {
        const char* name;
        bool sourceEnded;
        double t;
    };
    const Case cases[] = {
        {"the display's keys arrive", false, 1},
        // Known by the key codes of the source's keyboard map; modifier keys alone are not
        // recorded.
        {"the display's source ended early", true, 1.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig rig;
        rig.monitor->start({});
        rig.at(1);
        if (c.sourceEnded) {
            rig.source->fail(QStringLiteral("The connection to the X server was lost."));
        } else {
            rig.source->key(8, "c", InputModifier::control, 16, 5000);
            rig.source->key(36, "", 0, 44, 5020);
            rig.source->key(10, "!", InputModifier::shift, 18, 5040);
        }
        rig.at(1.01);
        QWindow window;
        sendKey(window, Qt::Key_Control, Qt::ControlModifier, 37, {}, 4990);
        // Qt's text for Ctrl+C is a control character, yet the expected name is C, so the name
        // cannot be taken from this text as it stands.
        sendKey(window, Qt::Key_C, Qt::ControlModifier, 16, QStringLiteral("\x03"), 5000);
        sendKey(window, Qt::Key_Return, Qt::NoModifier, 44, {}, 5020);
        sendKey(window, Qt::Key_Exclam, Qt::ShiftModifier, 18, "!", 5040);

        EXPECT_EQ(rig.shown(), (QStringList{"⌃C", "Return", "⇧!"}));
        std::vector<quint16> keyCodes;
        for (const KeyPressEvent& e : rig.monitor->events()) {
            keyCodes.push_back(e.keyCode);
            // The time tells which side supplied the event: 1 for the display's report, 1.01 for
            // the window's.
            EXPECT_EQ(e.timestamp, c.t);
        }
        // The Qt key for the exclamation mark has no key code of its own in KeyFormatter, so the
        // 10 in the second case shows that the source's map is still used after the source has
        // failed.
        EXPECT_EQ(keyCodes, (std::vector<quint16>{8, 36, 10}));
    }
}

// A press is named by its X key code and server time, and forgetting has to work in either order:
// a stored press is removed, and one still to be reported is dropped when it arrives. So
// forgetting (55, 5000) leaves only A, whichever side saw the press first, while the same key at
// 9000 is a new press and is kept.
TEST(KeyboardMonitor, PressesTakenAsThisApplicationsCommandsAreLeftOut) {
    // Ctrl+. is X key code 55 (virtual 47), pressed at server time 5000; A is typed elsewhere.
    QWindow window;
    auto display = [](KeyboardRig& rig, quint64 time = 5000) {
        rig.source->key(47, ".", InputModifier::control, 55, time);
    };
    auto inApp = [&window](KeyboardRig&) {
        sendKey(window, Qt::Key_Period, Qt::ControlModifier, 55, ".", 5000);
    };
    auto forget = [](KeyboardRig& rig) { rig.monitor->forgetPress(55, 5000); };
    struct Case {
        const char* name;
        std::vector<std::function<void(KeyboardRig&)>> steps;
        QStringList shown;
    };
    // In the resume case the shortcut is seen and forgotten during the pause, but the display
    // reports it when recording runs again, so the monitor must remember it across the resume.
    // Time 0 means that no time is known; matching on it would drop unrelated presses of the same
    // key.
    const Case cases[] = {
        {"the display reported it first", {display, forget}, {"A"}},
        {"the display reports it after", {forget, display}, {"A"}},
        {"seen here, then forgotten, then reported", {inApp, forget, display}, {"A"}},
        {"seen here and reported before it was forgotten", {inApp, display, forget}, {"A"}},
        {"a resume's press arrives after the resume",
         {[](KeyboardRig& rig) { rig.monitor->pause(); }, inApp, forget,
          [](KeyboardRig& rig) { rig.monitor->resume(); }, display},
         {"A"}},
        {"the same keys pressed again are typing",
         {display, forget, [&](KeyboardRig& rig) { display(rig, 9000); }},
         {"A", "⌃."}},
        {"a press without a time is never matched",
         {[](KeyboardRig& rig) { rig.source->key(47, ".", InputModifier::control, 55, 0); },
          [](KeyboardRig& rig) { rig.monitor->forgetPress(55, 0); }},
         {"A", "⌃."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig rig;
        rig.monitor->start({});
        rig.at(1);
        // This press matches no forgetPress call, so it must survive in each case and exposes a
        // forget that removes too much.
        rig.source->key(0, "a", 0, 8, 4000);
        double t = 2;
        for (const auto& step : c.steps) {
            // Steps are 10 ms apart. The period typed again comes at 2.03, only 20 ms after the
            // forgotten one at 2.01, and is still kept: a forgotten press no longer counts when
            // repeats are looked for.
            rig.at(t += 0.01);
            step(rig);
        }
        EXPECT_EQ(rig.shown(), c.shown);
    }
}

// A press is a repeat when key and modifiers equal those of the last stored press and it follows
// closely; the cases put the limit between 59 and 61 ms. After 1.00 is stored, 1.03 and 1.059 are
// dropped, 1.061 is stored, and 1.09 is dropped as 29 ms after that. Measured from the last press
// seen instead, 1.061 would be only 2 ms late and a held key would be stored just once.
TEST(KeyboardMonitor, RepeatsWithinTheWindowAreDropped) {
    struct Press {
        double t;
        quint16 key;
        quint32 modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<double> kept;
    };
    const Case cases[] = {
        {"auto-repeat compared with the last stored press",
         {{1.00, 0, 0}, {1.03, 0, 0}, {1.059, 0, 0}, {1.061, 0, 0}, {1.09, 0, 0}},
         {1.00, 1.061}},
        {"other modifiers", {{1.00, 0, 0}, {1.02, 0, InputModifier::shift}}, {1.00, 1.02}},
        {"other key", {{1.00, 0, 0}, {1.02, 1, 0}}, {1.00, 1.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig rig;
        rig.monitor->start({});
        for (const Press& p : c.presses) {
            rig.at(p.t);
            rig.source->key(p.key, "x", p.modifiers);
        }
        std::vector<double> kept;
        for (const KeyPressEvent& e : rig.monitor->events()) {
            kept.push_back(e.timestamp);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// The pause lasts from 2 to 7, so the press at 8 is stored at 8 - 5 = 3, and the one at 4 is lost.
// If the second resume counted the pause again, the last time would be wrong.
TEST(KeyboardMonitor, PausedTimeIsLeftOut) {
    KeyboardRig rig;
    rig.monitor->start({});
    rig.at(2);
    rig.source->key(0, "a");
    rig.monitor->pause();
    rig.at(4);
    rig.source->key(1, "s");
    rig.at(7);
    rig.monitor->resume();
    rig.monitor->resume();  // a second resume changes nothing
    rig.at(8);
    rig.source->key(2, "d");
    const QList<KeyPressEvent> events = rig.monitor->events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].timestamp, 2);
    EXPECT_EQ(events[1].timestamp, 3);
    EXPECT_EQ(events[1].displayString, "D");
}

// Relative to the start at 10 this press would lie at -0.5; it is dropped, not moved to 0.
TEST(KeyboardMonitor, PressesBeforeTheStartTimeAreIgnored) {
    KeyboardRig rig;
    rig.at(10);
    rig.monitor->start({});
    rig.at(9.5);
    rig.source->key(0, "a");
    EXPECT_TRUE(rig.monitor->events().isEmpty());
}

TEST(KeyboardMonitor, StopWritesTheSanitisedEvents) {
    QTemporaryDir dir;
    const QString path = dir.filePath("key_events.json");
    KeyboardRig rig;
    rig.monitor->start(path);
    rig.at(1);
    rig.source->key(36, "");
    rig.at(1.5);
    rig.source->key(8, "c", InputModifier::control);
    EXPECT_EQ(rig.monitor->stop().path, path);
    const QList<KeyPressEvent> stored = KeyPressEvent::readFile(path);
    EXPECT_EQ(stored, KeyPressEvent::sanitized(rig.monitor->events()));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].displayString, "⌃C");

    // Events stay readable until the next start, which removes the old file.
    EXPECT_EQ(rig.monitor->events().size(), 2);
    // The same path is used again, so without the removal and the clearing a recording without
    // keys would inherit the previous one's.
    rig.monitor->start(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(rig.monitor->events().isEmpty());
}

TEST(KeyboardMonitor, NoPressesLeaveNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("key_events.json");
    KeyboardRig rig;
    rig.monitor->start(path);
    // A file written after the start (by anyone) is removed at stop as well.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("[]");
    stale.close();
    EXPECT_EQ(rig.monitor->stop().path, std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(KeyboardMonitor, StopWithoutAPathOrWithAFailedWriteGivesNothing) {
    KeyboardRig rig;
    rig.monitor->start({});
    rig.at(1);
    rig.source->key(0, "a");
    EXPECT_EQ(rig.monitor->stop().path, std::nullopt);

    QTemporaryDir dir;
    // The parent folder does not exist, so opening the file for writing fails.
    const QString path = dir.filePath("missing-folder/key_events.json");
    rig.monitor->start(path);
    // The clock still reads 1, the moment of this second start, so the press lands at time 0 and
    // is accepted. Without a stored press there would be nothing to write, and so no failure to
    // report.
    rig.source->key(0, "a");
    rig.source->fail(QStringLiteral("The connection to the X server was lost."));
    const RecordedFile file = rig.monitor->stop();
    EXPECT_EQ(file.path, std::nullopt);
    // Both problems are reported, in the order they happened: the loss of the source, then the
    // failed write.
    ASSERT_EQ(file.problems.size(), 2) << file.problems.join('|').toStdString();
    EXPECT_EQ(file.problems[0],
              QStringLiteral("Key events stopped early: The connection to the X server was lost."));
    EXPECT_TRUE(file.problems[1].startsWith(QStringLiteral("The key track could not be saved: ")))
        << file.problems[1].toStdString();
}

// A missing declaration or a failing source does not make start throw: it prints the reason and
// goes on with the keys typed in this application.
TEST(KeyboardMonitor, WithoutTheDisplaysEventsOnlyInAppKeysAreRecorded) {
    struct Case {
        const char* name;
        bool declared;
        bool sourceFails;
        const char* message;
        int sourcesCreated;
    };
    const Case cases[] = {
        {"undeclared", false, false,
         "Keyboard monitor input monitoring usage description is missing.", 0},
        {"source fails", true, true,
         "Keyboard monitor event tap could not start. Keys typed in this application are still "
         "recorded",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig rig(c.declared, c.sourceFails);
        ::testing::internal::CaptureStdout();
        rig.monitor->start({});
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(rig.sourcesCreated, c.sourcesCreated);

        rig.at(1);
        QWindow window;
        // Without the display's source the key is known by its Qt key.
        sendKey(window, Qt::Key_A, Qt::MetaModifier, 0, "a");
        sendKey(window, Qt::Key_Escape, Qt::NoModifier, 0);
        const QList<KeyPressEvent> events = rig.monitor->events();
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].displayString, "⌘A");
        // 0 is the real key code of A, so it cannot double as a mark for an unknown key.
        EXPECT_EQ(events[0].keyCode, 0);
        EXPECT_EQ(events[1].displayString, "Esc");
        EXPECT_EQ(events[1].keyCode, 53);
    }
}

}  // namespace
}  // namespace quillorbit
