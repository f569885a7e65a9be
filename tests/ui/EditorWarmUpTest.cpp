#include "MemoryDefaults.h"
#include "UiTestSupport.h"

#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/editorwindow/EditorWarmUp.h"
#include "ui/editorwindow/EditorWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// Counts the paints of every widget.
class WindowPaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

EditorWindow* editorAmongWidgets() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* editor = qobject_cast<EditorWindow*>(widget)) {
            return editor;
        }
    }
    return nullptr;
}

// The warm-up makes an editor that is never shown, paints its views and deletes it, step by
// step, and leaves nothing behind: no widget, no setting written, no file.
TEST(EditorWarmUp, PaintsAHiddenEditorAndLeavesNothingBehind) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    testing::MemoryDefaults defaults;
    SettingsStore settings(defaults);
    CommandBus bus;
    KeyboardShortcutManager shortcuts(settings, bus);
    const QMap<QString, QVariant> values = defaults.values;
    const int writes = defaults.writes;
    const qsizetype widgets = QApplication::allWidgets().size();
    WindowPaintCounter counter;
    qApp->installEventFilter(&counter);

    std::vector<UiWarmUp::Step> steps = EditorWarmUp::steps(settings, shortcuts);
    ASSERT_FALSE(steps.empty());
    bool made = false;
    for (UiWarmUp::Step& step : steps) {
        while (!step()) {
            testing::spinFor(1);
        }
        if (const EditorWindow* editor = editorAmongWidgets()) {
            made = true;
            EXPECT_FALSE(editor->isVisible());
        }
    }
    qApp->removeEventFilter(&counter);

    EXPECT_TRUE(made);
    EXPECT_EQ(editorAmongWidgets(), nullptr);
    EXPECT_GT(counter.paints, 100);  // the editor's views, one by one
    testing::spinFor(20);            // deferred deletions
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(defaults.writes, writes);
    EXPECT_EQ(defaults.values, values);
    EXPECT_TRUE(QDir(data.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quillorbit
