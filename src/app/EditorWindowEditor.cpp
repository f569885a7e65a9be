/*
 * Adapts an EditorWindow to the interface through which the home screen hosts editors. The home
 * screen calls the factory's function for each project, places the widget it gets, and passes
 * later project changes and status messages through to the window. Closing goes through the
 * window's shutdown(), whose result saveOnClose() hands back.
 */
#include "app/EditorWindowEditor.h"

#include "editor/EditorVM.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/editorwindow/EditorOperations.h"
#include "ui/editorwindow/EditorWindow.h"

namespace quillorbit {

EditorWindowEditor::EditorWindowEditor(const RecordingProject& project, SettingsStore& settings,
                                       CommandBus& bus, KeyboardShortcutManager& shortcuts,
                                       QWidget* parent, ExportKeeper* exportKeeper)
    : window_(new EditorWindow(
          project, settings, bus, shortcuts,
          [exportKeeper] {
              EditorWindowServices services;
              services.exportKeeper = exportKeeper;
              return services;
          }(),
          parent)) {}

// An editor closed through saveOnClose() reaches shutdown() a second time here, so that call has
// to bear repeating. Deleting the window also takes it out of its parent's children, so the parent
// does not delete it again.
EditorWindowEditor::~EditorWindowEditor() {
    window_->shutdown();
    delete window_;
}

QWidget* EditorWindowEditor::widget() {
    return window_;
}

void EditorWindowEditor::projectUpdated(const RecordingProject& project) {
    EditorVM& editor = window_->editor();
    // The test for a value comes first because the later ones dereference it. An update that
    // repeats the caption file the editor already has ends here, so its captions are not imported
    // twice.
    if (!project.captionsFileURL || !project.captionsFileURL->isLocalFile() ||
        editor.project().captionsFileURL == project.captionsFileURL) {
        return;
    }
    // The import points the document at the editor's own caption files and switches the
    // captions on; a failure is shown in the window's status line.
    whenFinished(window_, editor.importCaptionsAsync(project.captionsFileURL->toLocalFile()),
                 [window = window_](QFuture<void> done) {
                     const QString failure = failureMessage(done);
                     if (!failure.isEmpty()) {
                         window->operations().setStatusMessage(
                             QStringLiteral("Captions could not be loaded: ") + failure);
                     }
                 });
}

void EditorWindowEditor::showStatusMessage(const QString& message) {
    window_->operations().setStatusMessage(message);
}

std::optional<QString> EditorWindowEditor::saveOnClose() {
    return window_->shutdown();
}

EditorFactory EditorWindowEditor::factory(SettingsStore& settings, CommandBus& bus,
                                          KeyboardShortcutManager& shortcuts,
                                          ExportKeeper* exportKeeper) {
    // The shared objects are captured by reference, but the keeper's pointer by value: it is a
    // parameter of factory() and is gone once that returns.
    return [&settings, &bus, &shortcuts, exportKeeper](const RecordingProject& project,
                                                       QWidget* parent) {
        return std::make_unique<EditorWindowEditor>(project, settings, bus, shortcuts, parent,
                                                    exportKeeper);
    };
}

}  // namespace quillorbit
