// The shortcut sheet: rows, recording with conflicts, Escape, Reset with a conflict, Reset All
// and closing while a row records.
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/commands/ShortcutCaptureField.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"

#include "MemoryDefaults.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Each test gets a fresh sheet over in-memory defaults, already shown and active, because the
// capture field can take key presses only in a window that can have focus.
class ShortcutSheetTest : public ::testing::Test {
  protected:
    ShortcutSheetTest() : store(defaults), manager(store, bus), sheet(manager) {
        sheet.show();
        sheet.activateWindow();
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // so a failed activation is reported but the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
    }
    // Clicking the button starts the capture, but focus may arrive later. Waiting for it keeps the
    // first key press from landing elsewhere. A failed ASSERT leaves only this helper, not the
    // calling test.
    void record(ShortcutAction action) {
        sheet.recordButton(action)->click();
        ASSERT_NE(sheet.captureField(), nullptr);
        ASSERT_TRUE(spinUntil([&] { return sheet.captureField()->hasFocus(); }));
    }
    void type(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Through the window, as a real press arrives: the shortcut monitor stands aside.
        QTest::keyClick(sheet.windowHandle(), static_cast<Qt::Key>(key), mods);
    }
    QString storedJson() const {
        return QString::fromUtf8(
            defaults.value(KeyboardShortcutManager::storageKey()).toByteArray());
    }

    // The order matters: each object is built on those above it, and the sheet is destroyed before
    // the manager it uses.
    MemoryDefaults defaults;
    SettingsStore store;
    CommandBus bus;
    KeyboardShortcutManager manager;
    ShortcutSettingsSheet sheet;
};

}  // namespace

TEST_F(ShortcutSheetTest, RowsShowTheCurrentCombinations) {
    EXPECT_EQ(sheet.size(), QSize(620, 620));
    EXPECT_EQ(sheet.pill(ShortcutAction::exportVideo)->text(), QStringLiteral("Ctrl+Shift+E"));
    EXPECT_EQ(sheet.pill(ShortcutAction::playPause)->text(), QStringLiteral("Space"));
    EXPECT_EQ(sheet.pill(ShortcutAction::deleteSelection)->text(), QStringLiteral("Backspace"));
    // Giving Ctrl+K to another action takes it from the command menu, and both pills follow
    // without the sheet being reopened.
    manager.setShortcut({"k", ShortcutModifier::command}, ShortcutAction::exportVideo);
    EXPECT_EQ(sheet.pill(ShortcutAction::commandMenu)->text(), QStringLiteral("Unassigned"));
    EXPECT_EQ(sheet.pill(ShortcutAction::exportVideo)->text(), QStringLiteral("Ctrl+K"));
}

TEST_F(ShortcutSheetTest, RecordingRefusesATakenCombinationThenSetsAFreeOne) {
    // The monitor has to run for the checks on `posted` to mean anything: without it, no command
    // might be posted in any case.
    manager.startMonitoring();
    QStringList posted;
    QObject::connect(&bus, &CommandBus::posted,
                     [&](const QString& name, const QVariantMap&) { posted << name; });
    record(ShortcutAction::newRecording);
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("Press the new shortcut for New Recording."));
    EXPECT_TRUE(manager.isCapturingShortcut());
    // During a recording the other rows cannot start one of their own, while all the reset buttons
    // stay usable.
    for (ShortcutAction other : ShortcutActions::all()) {
        EXPECT_EQ(sheet.recordButton(other)->isEnabled(), other == ShortcutAction::newRecording);
        EXPECT_TRUE(sheet.resetButton(other)->isEnabled());
    }
    renderToPng(sheet, QStringLiteral("shortcut-sheet-recording"));

    // A conflict refuses the key but keeps the recording open, so the next press is taken without
    // another click.
    type(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("Ctrl+R is already used by Toggle Recording."));
    EXPECT_EQ(sheet.capturingAction(), ShortcutAction::newRecording);
    EXPECT_TRUE(posted.isEmpty());  // the monitor let the presses through to the sheet

    type(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("New Recording set to Ctrl+J."));
    EXPECT_EQ(sheet.capturingAction(), std::nullopt);
    EXPECT_FALSE(manager.isCapturingShortcut());
    EXPECT_EQ(sheet.pill(ShortcutAction::newRecording)->text(), QStringLiteral("Ctrl+J"));
    // The stored text is matched literally, so a change in key order, spacing or modifier encoding
    // fails here. Other entries may surround it.
    EXPECT_TRUE(storedJson().contains(
        R"({"action":"New Recording","shortcut":{"key":"j","modifiersRawValue":1048576}})"));
    EXPECT_TRUE(posted.isEmpty());

    record(ShortcutAction::undo);
    type(Qt::Key_Z, Qt::ControlModifier);  // its own combination is no conflict
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("Undo set to Ctrl+Z."));
}

TEST_F(ShortcutSheetTest, EscapeCancelsAndIsNeverRecorded) {
    record(ShortcutAction::fullPreview);
    type(Qt::Key_F1);  // no key name: ignored, still recording
    EXPECT_EQ(sheet.capturingAction(), ShortcutAction::fullPreview);
    type(Qt::Key_Escape);
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("Shortcut recording cancelled."));
    EXPECT_EQ(sheet.capturingAction(), std::nullopt);
    EXPECT_TRUE(sheet.isVisible());  // Escape did not close the sheet
    EXPECT_EQ(manager.shortcut(ShortcutAction::fullPreview), (KeyboardShortcut{"f", 0}));
    // Neither the ignored key nor the cancel wrote anything to the defaults.
    EXPECT_FALSE(defaults.values.contains(KeyboardShortcutManager::storageKey()));
}

// Reset takes Ctrl+N away from the export action, which is then left unassigned and not moved back
// to its own default within this session.
TEST_F(ShortcutSheetTest, ResetTakesTheDefaultBackFromAnotherAction) {
    manager.setShortcut({"n", ShortcutModifier::command}, ShortcutAction::exportVideo);
    EXPECT_EQ(sheet.pill(ShortcutAction::newRecording)->text(), QStringLiteral("Unassigned"));
    sheet.resetButton(ShortcutAction::newRecording)->click();
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("New Recording reset."));
    EXPECT_EQ(sheet.pill(ShortcutAction::newRecording)->text(), QStringLiteral("Ctrl+N"));
    EXPECT_EQ(sheet.pill(ShortcutAction::exportVideo)->text(), QStringLiteral("Unassigned"));
    // A second manager on the same store reads what was saved, as after a restart.
    KeyboardShortcutManager restarted(store, bus);
    EXPECT_EQ(restarted.shortcut(ShortcutAction::newRecording),
              (KeyboardShortcut{"n", ShortcutModifier::command}));
    // Export is not stored while unassigned; its own default is free, so it returns.
    EXPECT_EQ(restarted.shortcut(ShortcutAction::exportVideo),
              (KeyboardShortcut{"e", ShortcutModifier::command | ShortcutModifier::shift}));
}

// Two ways out of a running recording are tried in turn, which also shows that the row can record
// again after the first.
TEST_F(ShortcutSheetTest, ResetAllAndClosingEndTheRecording) {
    record(ShortcutAction::redo);
    sheet.resetAllButton()->click();
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("Shortcuts reset to defaults."));
    EXPECT_EQ(sheet.capturingAction(), std::nullopt);
    EXPECT_FALSE(manager.isCapturingShortcut());

    record(ShortcutAction::redo);
    EXPECT_TRUE(manager.isCapturingShortcut());
    sheet.close();
    // If closing left the capture flag set, the shortcut monitor would go on standing aside with
    // no sheet to receive the keys.
    EXPECT_FALSE(manager.isCapturingShortcut());
}
