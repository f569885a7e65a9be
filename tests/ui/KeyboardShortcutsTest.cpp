// Keyboard shortcuts: the stored table, loading it, key names, and matching through the real
// application event filter.
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"

#include "KeyCountingWidget.h"
#include "MemoryDefaults.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// The tests press Ctrl and expect this bit; in the stored table it is 1048576, and together with
// Shift 1179648.
constexpr quint64 kCommand = ShortcutModifier::command;
constexpr quint64 kShift = ShortcutModifier::shift;

// A real store and bus over in-memory defaults. The store is built on the defaults, so they are
// declared first and destroyed last. The connected lambda holds `this`, so a harness has to stay
// where it was built.
struct Harness {
    MemoryDefaults defaults;
    SettingsStore store{defaults};
    CommandBus bus;
    QStringList posted;
    Harness() {
        // Only the command's name is recorded; its arguments are dropped. The names stay in
        // posting order, so a test can check both how many commands came and which was last.
        QObject::connect(&bus, &CommandBus::posted,
                         [this](const QString& name, const QVariantMap&) { posted << name; });
    }
    // Each call builds a new manager over the same store and bus, so a second call stands for a
    // restart of the application. The harness must outlive the managers it hands out.
    std::unique_ptr<KeyboardShortcutManager> manager() {
        return std::make_unique<KeyboardShortcutManager>(store, bus);
    }
    QByteArray stored() const {
        return defaults.value(KeyboardShortcutManager::storageKey()).toByteArray();
    }
};

}  // namespace

// Building a manager must not write the defaults back. A missing key alone would not show that
// some other value was written, hence the separate look at the write count.
TEST(KeyboardShortcutsTest, FreshInstallHasDefaultsAndStoresNothingUntilAChange) {
    Harness h;
    auto m = h.manager();
    EXPECT_FALSE(h.defaults.value(KeyboardShortcutManager::storageKey()).isValid());
    EXPECT_EQ(h.defaults.writes, 0);
    EXPECT_EQ(m->shortcut(ShortcutAction::exportVideo), (KeyboardShortcut{"e", kCommand | kShift}));
    EXPECT_EQ(m->shortcut(ShortcutAction::playPause), (KeyboardShortcut{" ", 0}));
    EXPECT_EQ(m->shortcut(ShortcutAction::seekForward), (KeyboardShortcut{"\u2192", kCommand}));
    EXPECT_EQ(m->shortcut(ShortcutAction::deleteSelection), (KeyboardShortcut{"delete", 0}));
}

TEST(KeyboardShortcutsTest, FullTableIsStoredAsCompactJsonSortedByTitle) {
    Harness h;
    auto m = h.manager();
    // The spy starts after the manager is built, so it sees only what the reset does: one signal
    // for the whole table, not one for each of its 13 actions.
    QSignalSpy changed(&h.store, &SettingsStore::changed);
    m->resetAllShortcuts();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("QuillOrbit.KeyboardShortcuts.v1"));
    // The pieces join into one line without spaces, so key order, entry order and number format
    // all count. 1179648 is 1048576 for Command plus 131072 for Shift. The arrow keys are stored
    // as the characters themselves.
    const QByteArray golden =
        R"([{"action":"Command Menu","shortcut":{"key":"k","modifiersRawValue":1048576}},)"
        R"({"action":"Delete Selection","shortcut":{"key":"delete","modifiersRawValue":0}},)"
        R"({"action":"Export","shortcut":{"key":"e","modifiersRawValue":1179648}},)"
        R"({"action":"Full Preview","shortcut":{"key":"f","modifiersRawValue":0}},)"
        R"({"action":"Keyboard Shortcuts","shortcut":{"key":"/","modifiersRawValue":1048576}},)"
        R"({"action":"New Recording","shortcut":{"key":"n","modifiersRawValue":1048576}},)"
        R"({"action":"Play/Pause","shortcut":{"key":" ","modifiersRawValue":0}},)"
        R"({"action":"Redo","shortcut":{"key":"z","modifiersRawValue":1179648}},)"
        R"({"action":"Seek Backward","shortcut":{"key":"←","modifiersRawValue":1048576}},)"
        R"({"action":"Seek Forward","shortcut":{"key":"→","modifiersRawValue":1048576}},)"
        R"({"action":"Stop Recording","shortcut":{"key":".","modifiersRawValue":1048576}},)"
        R"({"action":"Toggle Recording","shortcut":{"key":"r","modifiersRawValue":1048576}},)"
        R"({"action":"Undo","shortcut":{"key":"z","modifiersRawValue":1048576}}])";
    EXPECT_EQ(QString::fromUtf8(h.stored()), QString::fromUtf8(golden));
}

TEST(KeyboardShortcutsTest, LoadingAppliesValidTablesAndDropsInvalidOnes) {
    struct Case {
        const char* name;
        QVariant stored;
        // Whether the stored entry is gone once the manager has been built.
        bool removed;
        std::optional<KeyboardShortcut> exportShortcut;
        std::optional<KeyboardShortcut> newRecording;
    };
    const KeyboardShortcut exportDefault{"e", kCommand | kShift};
    const KeyboardShortcut newDefault{"n", kCommand};
    // A rejected table is removed and the defaults hold. 9437440 is 8388608 + 1048576 + 256; only
    // the Command bit survives, and the entry still counts as valid. Giving Export Ctrl+N leaves
    // New Recording with nothing, not with its default. A string where bytes are expected is
    // ignored but left in place.
    const QList<Case> cases = {
        {"unknown action",
         QByteArray(R"([{"action":"Launch","shortcut":{"key":"l","modifiersRawValue":0}}])"), true,
         exportDefault, newDefault},
        {"rebinding unassigns another",
         QByteArray(R"([{"action":"Export","shortcut":{"key":"n","modifiersRawValue":1048576}}])"),
         false, KeyboardShortcut{"n", kCommand}, std::nullopt},
        {"stray bits cleared",
         QByteArray(R"([{"action":"Export","shortcut":{"key":"x","modifiersRawValue":9437440}}])"),
         false, KeyboardShortcut{"x", kCommand}, newDefault},
        {"modifiers as text",
         QByteArray(
             R"([{"action":"Export","shortcut":{"key":"x","modifiersRawValue":"1048576"}}])"),
         true, exportDefault, newDefault},
        {"negative modifiers",
         QByteArray(R"([{"action":"Export","shortcut":{"key":"x","modifiersRawValue":-1}}])"), true,
         exportDefault, newDefault},
        {"key missing", QByteArray(R"([{"action":"Export","shortcut":{"modifiersRawValue":0}}])"),
         true, exportDefault, newDefault},
        {"action not text",
         QByteArray(R"([{"action":4,"shortcut":{"key":"x","modifiersRawValue":0}}])"), true,
         exportDefault, newDefault},
        {"not an array", QByteArray(R"({"action":"Export"})"), true, exportDefault, newDefault},
        {"malformed", QByteArray("[{"), true, exportDefault, newDefault},
        {"not data", QVariant(QStringLiteral("[]")), false, exportDefault, newDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The value goes in before the manager is built, because the constructor is what loads the
        // table.
        h.defaults.values.insert(KeyboardShortcutManager::storageKey(), c.stored);
        auto m = h.manager();
        EXPECT_EQ(!h.defaults.values.contains(KeyboardShortcutManager::storageKey()), c.removed);
        EXPECT_EQ(m->shortcut(ShortcutAction::exportVideo), c.exportShortcut);
        EXPECT_EQ(m->shortcut(ShortcutAction::newRecording), c.newRecording);
        // No case names Undo, so its default must hold whether the table was applied or dropped.
        EXPECT_EQ(m->shortcut(ShortcutAction::undo), (KeyboardShortcut{"z", kCommand}));
    }
}

TEST(KeyboardShortcutsTest, ShortcutsAreShownInDesktopStyle) {
    // The stored names differ from the ones shown: "delete" is the Backspace key and
    // "forwardDelete" is Delete. Likewise option is shown as Alt and control as Super, while
    // command is Ctrl.
    const QList<std::pair<KeyboardShortcut, QString>> cases = {
        {{"e", kCommand | kShift}, "Ctrl+Shift+E"},
        {{"\u2192", kCommand}, "Ctrl+\u2192"},
        {{" ", 0}, "Space"},
        {{"delete", 0}, "Backspace"},
        {{"forwardDelete", 0}, "Delete"},
        {{"/", ShortcutModifier::option | ShortcutModifier::control}, "Alt+Super+/"},
    };
    for (const auto& [shortcut, text] : cases) {
        EXPECT_EQ(shortcut.displayString(), text);
    }
}

// Ctrl, Alt and Meta become command, option and control, and the keypad flag is dropped, so an
// arrow key that carries it still equals the stored shortcut. Escape, F1 and a modifier pressed
// alone give no shortcut at all.
TEST(KeyboardShortcutsTest, KeyPressesBecomeShortcuts) {
    const auto from = [](int key, Qt::KeyboardModifiers mods) {
        return KeyboardShortcut::from(QKeyEvent(QEvent::KeyPress, key, mods));
    };
    EXPECT_EQ(from(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier),
              (KeyboardShortcut{"e", kCommand | kShift}));
    EXPECT_EQ(from(Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier),
              (KeyboardShortcut{"\u2192", kCommand}));
    EXPECT_EQ(from(Qt::Key_Backspace, Qt::NoModifier), (KeyboardShortcut{"delete", 0}));
    EXPECT_EQ(from(Qt::Key_Delete, Qt::NoModifier), (KeyboardShortcut{"forwardDelete", 0}));
    EXPECT_EQ(from(Qt::Key_N, Qt::AltModifier | Qt::MetaModifier),
              (KeyboardShortcut{"n", ShortcutModifier::option | ShortcutModifier::control}));
    EXPECT_EQ(from(Qt::Key_Escape, Qt::NoModifier), std::nullopt);
    EXPECT_EQ(from(Qt::Key_F1, Qt::NoModifier), std::nullopt);
    EXPECT_EQ(from(Qt::Key_Shift, Qt::ShiftModifier), std::nullopt);
}

// Sends keys to a real window holding a text field, with the manager monitoring. The harness is
// declared before the manager, so the manager is destroyed while its store and bus still exist.
// The window owns the field; the raw pointer only refers to it.
class ShortcutFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        manager = h.manager();
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        // Focus and key delivery depend on an active window. If it never becomes active, this
        // assertion fails in SetUp and the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        manager->startMonitoring();
        manager->startMonitoring();  // once is enough; a second call changes nothing
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The click goes to the native window handle, not to a widget, so Qt itself picks the
        // focus widget and the application's event filter sees the key on its way there.
        QTest::keyClick(window.windowHandle(), static_cast<Qt::Key>(key), mods);
    }

    Harness h;
    std::unique_ptr<KeyboardShortcutManager> manager;
    KeyCountingWidget window;
    QLineEdit* field = nullptr;
};

TEST_F(ShortcutFilterTest, MatchingPressPostsOnceAndReachesNoWidget) {
    // Takes the focus from the text field, in which a press would count as typing and match
    // nothing.
    window.setFocus();
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(h.posted, QStringList{"Shortcut.Export"});
    EXPECT_EQ(window.presses, 0);

    press(Qt::Key_E, Qt::ControlModifier);  // no action has Ctrl+E
    EXPECT_EQ(h.posted.size(), 1) << h.posted.join(',').toStdString();
    // This press does arrive, which shows that the counter works and that the 0 above means the
    // matching press was held back.
    EXPECT_EQ(window.presses, 1);

    press(Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier);
    // A command's name is "Shortcut." followed by the action's title as it is stored, space
    // included.
    EXPECT_EQ(h.posted.last(), QStringLiteral("Shortcut.Seek Forward"));
    EXPECT_EQ(h.posted.size(), 2);
}

TEST_F(ShortcutFilterTest, NothingMatchesWhileTypingOrRecording) {
    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    // Space is the default of Play/Pause, so without the check for typing this press would post a
    // command.
    press(Qt::Key_Space);
    EXPECT_TRUE(h.posted.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral(" "));  // the space reached the field

    window.setFocus();
    ASSERT_TRUE(spinUntil([&] { return !field->hasFocus(); }));
    // While a new shortcut is being captured, presses must not trigger actions. The same Ctrl+N
    // posts once the flag is cleared, so the flag alone made the difference.
    manager->setCapturingShortcut(true);
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(h.posted.isEmpty());
    manager->setCapturingShortcut(false);
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(h.posted, QStringList{"Shortcut.New Recording"});

    manager->stopMonitoring();
    press(Qt::Key_N, Qt::ControlModifier);
    // The count stays at the one earlier post: after monitoring stops, a bound combination does
    // nothing.
    EXPECT_EQ(h.posted.size(), 1);
}

TEST_F(ShortcutFilterTest, ATakenCombinationBelongsToOneActionOnly) {
    window.setFocus();
    // Ctrl+R is Toggle Recording's default. The newer assignment wins, and the former holder is
    // left with nothing instead of falling back to some other shortcut.
    manager->setShortcut({"r", kCommand}, ShortcutAction::newRecording);
    EXPECT_EQ(manager->shortcut(ShortcutAction::toggleRecording), std::nullopt);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(h.posted, QStringList{"Shortcut.New Recording"});

    // Resetting Toggle Recording takes Ctrl+R back and unbinds New Recording, so the two never
    // share it and nothing changes at the next start.
    manager->resetShortcut(ShortcutAction::toggleRecording);
    EXPECT_EQ(manager->shortcut(ShortcutAction::newRecording), std::nullopt);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(h.posted.last(), QStringLiteral("Shortcut.Toggle Recording"));
    // Reads what the first manager stored. It never starts monitoring, so it is only asked for its
    // table and posts nothing.
    auto restarted = h.manager();
    EXPECT_EQ(restarted->shortcut(ShortcutAction::toggleRecording),
              (KeyboardShortcut{"r", kCommand}));
    // An unassigned action is not stored: it gets its default back once that is free again.
    EXPECT_EQ(restarted->shortcut(ShortcutAction::newRecording), (KeyboardShortcut{"n", kCommand}));
}
