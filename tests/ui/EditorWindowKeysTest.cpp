// The editor window's own keys and its command-bus commands.
#include "EditorWindowHarness.h"

#include "editor/EditorVM.h"
#include "editor/SelectedItemCommands.h"
#include "ui/commands/CommandPalette.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/editorwindow/EditorKeyFilter.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/FullPreviewSheet.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/timeline/TimelineView.h"

#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

double firstOverlayStart(EditorVM& e) {
    return e.overlays().isEmpty() ? -1 : e.overlays().first().startTime;
}

// One row of KeyTable, run against a window of its own: setUp, the key press, the comparison of
// the status, then check. setUp and check may be left empty, because the loop tests them before
// calling. status is called without such a test, so a row must supply one.
struct KeyCase {
    const char* name;
    std::function<void(EditorVM&)> setUp;
    int key;
    Qt::KeyboardModifiers modifiers;
    // What the editor's filter returns for the press: true when it takes the key, false when the
    // key is left for whoever comes next in Qt's delivery.
    bool used;
    // The status expected afterwards, given the label of the selection before and after.
    std::function<std::optional<QString>(const std::optional<QString>& before,
                                         const std::optional<QString>& after)>
        status;
    // Runs after the status has been compared, so a row may wait here until the message has gone.
    std::function<void(WindowHarness&)> check;
};

// Expects no status at all, which differs from an empty message: nullopt and an empty QString do
// not compare equal.
std::optional<QString> none(const std::optional<QString>&, const std::optional<QString>&) {
    return std::nullopt;
}

// The returned function keeps the pointer and not a copy of the characters, so the text must
// outlive it. String literals do.
std::function<std::optional<QString>(const std::optional<QString>&, const std::optional<QString>&)>
fixed(const char* text) {
    return [text](const auto&, const auto&) { return std::optional<QString>(text); };
}

}  // namespace

TEST(EditorWindowKeysTest, KeyTable) {
    const KeyCase cases[] = {
        {"F opens the full preview",
         {},
         Qt::Key_F,
         Qt::NoModifier,
         true,
         none,
         [](WindowHarness& h) { EXPECT_NE(h.window->fullPreview(), nullptr); }},
        {"Backspace with nothing selected",
         {},
         Qt::Key_Backspace,
         Qt::NoModifier,
         true,
         fixed("Select a timeline block before deleting."),
         {}},
        {"Delete removes the selected cut", [](EditorVM& e) { e.cutRegion(2, 4); }, Qt::Key_Delete,
         Qt::NoModifier, true,
         [](const auto& before, const auto&) {
             // The label has to be the one read before the press, since the cut it names no longer
             // exists afterwards. If setUp left nothing selected, value() throws and the test
             // fails.
             return std::optional<QString>("Removed selected " + before.value() + ".");
         },
         [](WindowHarness& h) { EXPECT_TRUE(h.editor().editActions().isEmpty()); }},
        {"Escape with nothing selected passes on",
         {},
         Qt::Key_Escape,
         Qt::NoModifier,
         false,
         none,
         {}},
        {"Escape with only a range clears it",
         [](EditorVM& e) {
             // Sets both ends of the range but selects no block, so the message must come from
             // clearing the range alone.
             e.setSelectedRangeStart(1.0);
             e.setSelectedRangeEnd(3.0);
         },
         Qt::Key_Escape, Qt::NoModifier, true, fixed("Timeline selection cleared."),
         [](WindowHarness& h) {
             EXPECT_EQ(h.editor().selectedRangeStart(), std::nullopt);
             EXPECT_EQ(h.editor().selectedRangeEnd(), std::nullopt);
             // A passing note: the time readout comes back.
             EXPECT_EQ(h.window->toolbar()->statusText(), "Timeline selection cleared.");
             // The toolbar text is compared before this wait, because waiting runs the event loop
             // and the note goes away by itself.
             EXPECT_TRUE(waitFor([&] { return !h.status().has_value(); }, 10000));
             EXPECT_TRUE(h.window->toolbar()->statusText().contains(" / "))
                 << h.window->toolbar()->statusText().toStdString();
         }},
        {"Left with nothing selected seeks back 1 s silently", [](EditorVM& e) { e.seek(3); },
         Qt::Key_Left, Qt::NoModifier, true, none,
         [](WindowHarness& h) { EXPECT_NEAR(h.editor().playheadTime(), 2.0, 1e-6); }},
        {"Left moves a selected overlay 0.1 s earlier",
         [](EditorVM& e) { e.addOverlay(OverlayType::blur, 4.0); }, Qt::Key_Left, Qt::NoModifier,
         true,
         [](const auto&, const auto& after) {
             // The overlay survives the move, so the message is compared with its label as it
             // reads after the press, unlike the delete row above.
             return std::optional<QString>("Moved " + after.value() + " left.");
         },
         [](WindowHarness& h) { EXPECT_NEAR(firstOverlayStart(h.editor()), 3.9, 1e-6); }},
        {"Shift+Right extends a selected zoom",
         [](EditorVM& e) { e.addZoomSegment(4.0); },
         Qt::Key_Right,
         Qt::ShiftModifier,
         true,
         [](const auto&, const auto& after) {
             return std::optional<QString>("Extended " + after.value() + ".");
         },
         {}},
        {"Shift+Right with nothing selected seeks 1 s on", [](EditorVM& e) { e.seek(3); },
         Qt::Key_Right, Qt::ShiftModifier, true, none,
         [](WindowHarness& h) { EXPECT_NEAR(h.editor().playheadTime(), 4.0, 1e-6); }},
        {"Up without an overlay is used and changes nothing", [](EditorVM& e) { e.seek(3); },
         Qt::Key_Up, Qt::NoModifier, true, none,
         [](WindowHarness& h) { EXPECT_NEAR(h.editor().playheadTime(), 3.0, 1e-6); }},
        {"Ctrl+F passes on",
         {},
         Qt::Key_F,
         Qt::ControlModifier,
         false,
         none,
         [](WindowHarness& h) { EXPECT_EQ(h.window->fullPreview(), nullptr); }},
        {"Alt+Backspace passes on", [](EditorVM& e) { e.cutRegion(2, 4); }, Qt::Key_Backspace,
         Qt::AltModifier, false, none,
         [](WindowHarness& h) { EXPECT_EQ(h.editor().editActions().size(), 1); }},
        {"Super+Left passes on", [](EditorVM& e) { e.seek(3); }, Qt::Key_Left, Qt::MetaModifier,
         false, none, [](WindowHarness& h) { EXPECT_NEAR(h.editor().playheadTime(), 3.0, 1e-6); }},
        {"other keys pass on", {}, Qt::Key_A, Qt::NoModifier, false, none, {}},
    };
    // A new window for each row keeps edits, playhead and status of one case out of the next.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        // Puts the focus where the filter acts on keys. With a text field or a slider focused it
        // would let some of them pass, as the tests below show.
        h.window->timeline()->setFocus();
        if (c.setUp) {
            c.setUp(h.editor());
        }
        // Read after setUp, which makes the selection, and before the press, which may remove it.
        const auto before = SelectedItemCommands(h.editor()).label();
        // The event goes to the filter alone. A key it refuses reaches no other handler here, so
        // the rows that pass a key on can only show that the filter itself changed nothing.
        EXPECT_EQ(h.press(c.key, c.modifiers), c.used);
        const auto after = SelectedItemCommands(h.editor()).label();
        EXPECT_EQ(h.status(), c.status(before, after));
        if (c.check) {
            c.check(h);
        }
    }
}

// The same selected cut stays in place through every refused press. The last press removes it,
// which shows that the refusals came from the surroundings and not from a lack of something to
// delete.
TEST(EditorWindowKeysTest, KeysStandAsideForTextFieldsDialogsRecordingAndOtherWindows) {
    WindowHarness h;
    h.editor().cutRegion(2, 4);  // selected: Delete would remove it

    // A child of the editor window, so the focus moves to a text field while the window itself
    // stays the same.
    auto* field = new QLineEdit(h.window.get());
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(h.press(Qt::Key_F));
    EXPECT_FALSE(h.press(Qt::Key_Backspace));
    EXPECT_FALSE(h.press(Qt::Key_Left));
    EXPECT_EQ(h.editor().editActions().size(), 1);
    delete field;

    h.window->timeline()->setFocus();
    // Has to be switched off again before the next step, or it would be unclear which condition
    // made the filter refuse.
    h.shortcuts.setCapturingShortcut(true);
    EXPECT_FALSE(h.press(Qt::Key_Delete));
    h.shortcuts.setCapturingShortcut(false);

    h.window->showCommandPalette();  // a window-modal sheet
    // Without a modal widget really open, the refused Delete would say nothing about dialogs. The
    // wait after close() keeps the sheet from influencing the next step in the same way.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeModalWidget() != nullptr; }));
    EXPECT_FALSE(h.press(Qt::Key_Delete));
    QApplication::activeModalWidget()->close();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));

    // press() still names the editor's window as the event's target, so the refusal here depends
    // on which window is active.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(h.press(Qt::Key_Delete));

    h.show();
    h.window->timeline()->setFocus();
    EXPECT_TRUE(h.press(Qt::Key_Delete));
    EXPECT_TRUE(h.editor().editActions().isEmpty());
}

TEST(EditorWindowKeysTest, ArrowsGoToAFocusedSliderAndMoveThePlayheadFromTimelineOrPreview) {
    WindowHarness h;
    h.editor().seek(5);
    EXPECT_EQ(QApplication::focusWidget(), h.window->previewArea());  // from the start
    h.window->transport()->slider()->setFocus();
    // Only the filter sees this press, so the slider does not move either and the playhead stays
    // at exactly 5.
    EXPECT_FALSE(h.press(Qt::Key_Left));
    EXPECT_DOUBLE_EQ(h.editor().playheadTime(), 5.0);

    for (QWidget* target : {static_cast<QWidget*>(h.window->timeline()),
                            static_cast<QWidget*>(h.window->previewArea())}) {
        target->setFocus();
        // Read anew for each target because the playhead carries over: Left takes it from 5 to 4
        // with the timeline focused, then from 4 to 3 with the preview focused.
        const double playhead = h.editor().playheadTime();
        EXPECT_TRUE(h.press(Qt::Key_Left));
        EXPECT_NEAR(h.editor().playheadTime(), playhead - 1, 1e-6);
    }
}

// Qt asks the event filter installed last first, so the order of starting the monitor and showing
// the window matters. keyClick sends the key through the application's normal delivery, where both
// can see it, while press() would reach the editor's filter only.
TEST(EditorWindowKeysTest, TheEditorFilterRunsBeforeTheShortcutMonitor) {
    WindowHarness h(WindowHarness::Options::hidden());
    h.shortcuts.startMonitoring();  // as the application does at launch, before any editor
    h.show();
    h.editor().cutRegion(2, 4);
    h.window->timeline()->setFocus();

    // Delete is bound to "Delete Selection" too: the editor's filter takes it first.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Backspace);
    EXPECT_TRUE(h.editor().editActions().isEmpty());
    EXPECT_TRUE(h.status().has_value());
    // The harness records the name of each command posted on the bus, so an empty list shows that
    // Backspace did not also go out as a shortcut.
    EXPECT_TRUE(h.posted.isEmpty()) << h.posted.join(',').toStdString();

    // Space is not the editor's: the monitor posts it and the editor's handler plays.
    QTest::keyClick(h.window->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(h.posted, QStringList{"Shortcut.Play/Pause"});
    EXPECT_TRUE(h.editor().isPlaying());
}

// Checks that a seek is cut short at the ends. A step that brings 5 to 0 is at least 5 s long, so
// from 3 the same step would give -2 or less if it did not stop at 0.
TEST(EditorWindowKeysTest, SeekCommandsStopAtBothEnds) {
    const struct {
        double from;
        const char* command;
        double expected;
    } cases[] = {
        {3, "Shortcut.Seek Backward", 0},
        {8, "Shortcut.Seek Forward", kDuration},
        {5, "Shortcut.Seek Forward", kDuration},
        {5, "Shortcut.Seek Backward", 0},
    };
    // One window is enough for the whole table, since each row first seeks to its own start.
    WindowHarness h;
    for (const auto& c : cases) {
        h.editor().seek(c.from);
        h.bus.post(QString::fromLatin1(c.command));
        EXPECT_NEAR(h.editor().playheadTime(), c.expected, 1e-6) << c.command << " from " << c.from;
        // The window's displayed time has to follow the model's playhead after a command.
        EXPECT_NEAR(h.window->currentTime(), c.expected, 1e-6);
    }
}

// One window runs through the commands in sequence, and each step relies on the state the previous
// one left.
TEST(EditorWindowKeysTest, CommandTable) {
    WindowHarness h;
    h.bus.post(QStringLiteral("Shortcut.Play/Pause"));
    EXPECT_TRUE(h.editor().isPlaying());
    h.bus.post(QStringLiteral("Shortcut.Stop Recording"));
    EXPECT_FALSE(h.editor().isPlaying());

    // The new cut is also the selection, which gives Delete Selection its target. The count of
    // edits then goes from 0 back to 1 with Undo and to 0 again with Redo.
    h.editor().cutRegion(1, 2);
    h.bus.post(QStringLiteral("Shortcut.Delete Selection"));
    EXPECT_TRUE(h.editor().editActions().isEmpty());
    h.bus.post(QStringLiteral("Shortcut.Undo"));
    EXPECT_EQ(h.editor().editActions().size(), 1);
    h.bus.post(QStringLiteral("Shortcut.Redo"));
    EXPECT_TRUE(h.editor().editActions().isEmpty());

    // Playback is already stopped at this point, so the check shows that neither recording command
    // starts it.
    h.bus.post(QStringLiteral("Shortcut.New Recording"));
    h.bus.post(QStringLiteral("Shortcut.Toggle Recording"));
    EXPECT_FALSE(h.editor().isPlaying());

    h.bus.post(QStringLiteral("Shortcut.Full Preview"));
    ASSERT_NE(h.window->fullPreview(), nullptr);
    // While the full preview is open, Play/Pause still reaches the editor and the preview
    // follows the playhead.
    h.editor().seek(4);
    EXPECT_DOUBLE_EQ(h.window->fullPreview()->transport()->currentTime(), 4.0);
    h.bus.post(QStringLiteral("Shortcut.Play/Pause"));
    EXPECT_TRUE(h.editor().isPlaying());
    // Playback must have stopped as soon as reject() returns, while the window's pointer to the
    // sheet is given time to become null.
    h.window->fullPreview()->reject();
    EXPECT_FALSE(h.editor().isPlaying());
    ASSERT_TRUE(waitFor([&] { return h.window->fullPreview() == nullptr; }));

    h.bus.post(QStringLiteral("Shortcut.Command Menu"));
    EXPECT_NE(h.window->commandPalette(), nullptr);
    // Closes the palette before the next sheet is asked for, so the two are not open together.
    h.window->commandPalette()->reject();
    h.bus.post(QStringLiteral("Shortcut.Keyboard Shortcuts"));
    EXPECT_NE(h.window->shortcutSettings(), nullptr);
}
