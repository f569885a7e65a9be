#pragma once

#include "ui/home/HostedEditor.h"

namespace quillorbit {

class CommandBus;
class EditorWindow;
class ExportKeeper;
class KeyboardShortcutManager;
class SettingsStore;

// The editor window as the home screen hosts it.
class EditorWindowEditor : public HostedEditor {
  public:
    EditorWindowEditor(const RecordingProject& project, SettingsStore& settings, CommandBus& bus,
                       KeyboardShortcutManager& shortcuts, QWidget* parent,
                       ExportKeeper* exportKeeper = nullptr);
    ~EditorWindowEditor() override;

    QWidget* widget() override;
    // Captions made after the stop: the editor takes the caption file and reads its captions.
    void projectUpdated(const RecordingProject& project) override;
    void showStatusMessage(const QString& message) override;
    std::optional<QString> saveOnClose() override;

    // Editors for the home screen, over the application's shared objects (which must outlive
    // them); an export still running when an editor closes goes on with `exportKeeper`.
    static EditorFactory factory(SettingsStore& settings, CommandBus& bus,
                                 KeyboardShortcutManager& shortcuts,
                                 ExportKeeper* exportKeeper = nullptr);

  private:
    EditorWindow* window_;
};

}  // namespace quillorbit
