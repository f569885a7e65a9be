#pragma once

#include "editor/EditorServices.h"
#include "model/RecordingProject.h"
#include "ui/editorwindow/PreviewFrameGate.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDialog;

namespace quillorbit {

class CaptionEditorView;
class CommandBus;
class CommandPalette;
struct ExportSheetServices;
class EditorActionRegistry;
class EditorInspectorView;
class EditorKeyFilter;
class EditorOperations;
class EditorToolbar;
class EditorVM;
class ExportDelivery;
class ExportKeeper;
class ExportSheet;
class ExportVM;
class FilePanel;
class FullPreviewSheet;
class KeyboardShortcutManager;
class PreviewArea;
class SettingsStore;
class ShortcutSettingsSheet;
class TimelineView;
class ToolPanelArea;
class TransportRow;

// What an editor window works with besides the application's shared objects; every member has
// a default.
struct EditorWindowServices {
    // The editor model's services (frame readers, players, where the document is saved, ...).
    // Its `documentPath` is also where the window saves the document when it shuts down.
    EditorServices editor;
    // Fill the frame readers and sound players left absent in `editor` with the real ones
    // (the media layer, the default sound server). Tests turn it off.
    bool fillPreviewServices = true;
    // How the model loads the recording's side files.
    EditorMediaLoading mediaLoading = EditorMediaLoading::background;
    // Makes the export controller; default: ExportVM with its own defaults.
    std::function<std::unique_ptr<ExportVM>()> makeExportController;
    // The export sheet's services, asked for each time the sheet opens; default: the sheet's
    // own defaults.
    std::function<ExportSheetServices()> exportSheetServices;
    // The open, save and folder panels; default: QtFilePanel.
    std::shared_ptr<FilePanel> filePanel;
    // The previews' clock (milliseconds of a monotonic clock); default: the steady clock.
    PreviewFrameGate::Clock previewClock;
    // Where an export still running when the window shuts down goes on (it must outlive the
    // window); none: the export stops with the window.
    ExportKeeper* exportKeeper = nullptr;
};

// The window in which one project is edited. It owns the project's editor model, export
// controller and export delivery, and lays out the toolbar (full width), the preview with its
// transport row, the timeline (compact while a tool is open) with the tool panel under it, and
// the inspector. It presents the export sheet, the caption editor, the command palette, the
// shortcut settings and the full preview as window-modal sheets, follows the command bus's
// "Shortcut." commands, and handles its own keys (F, Backspace, Delete, Escape, the arrows)
// while it is shown and active. An export other than an upload goes on when its sheet closes;
// the window's status line shows its progress ("Exporting… 42%") and every export's outcome,
// the latest replacing the one before.
//
// The host makes it with the project to open and the application's settings, command bus and
// shortcut manager (which must outlive it), shows it, and calls shutdown() before it goes away
// (closing the window calls it too); shutdown() pauses, stops the model's background work,
// closes the sheets (an upload stops with its sheet), hands a running export over to the
// export keeper (without one it stops, removing what it had written), saves the document and
// removes the key filter. Main thread only.
//
// This header includes no export header, so a view of the recording layer may include it too
// (the export profile's and the movie writer's codec enums cannot meet in one file).
class EditorWindow : public QWidget {
    Q_OBJECT

  public:
    EditorWindow(const RecordingProject& project, SettingsStore& settings, CommandBus& bus,
                 KeyboardShortcutManager& shortcuts, EditorWindowServices services = {},
                 QWidget* parent = nullptr);
    ~EditorWindow() override;

    static constexpr int kMinimumWidth = 1040;
    static constexpr int kMinimumHeight = 680;
    static constexpr int kMinimumLeftColumnWidth = 720;

    EditorVM& editor() { return *editor_; }
    // The export controller; after shutdown() handed a running export over to the keeper it
    // is the keeper's, and this window has none.
    ExportVM& exportVM() { return *exportVM_; }

    // The time the preview, the transport and the status line show.
    double currentTime() const;
    // The one status line (absent until an action reports).
    std::optional<QString> statusMessage() const;

    // Pauses when playing, else plays.
    void togglePlayback();
    // Hands the current project to the export controller, saves it ("Save failed: ..." in the
    // status line when that fails) and shows the export sheet.
    void openExportSheet();
    void showFullPreview();
    void showCommandPalette();
    void showShortcutSettings();
    void showCaptionEditor();

    // Closes the editor's work: pauses playback, cancels the model's background work, closes
    // the sheets, hands a running export to the export keeper (or stops it), writes the document
    // (sanitised, `modifiedAt` unchanged) to its file through a temporary file, and removes the key
    // filter. Returns the failure to show ("Save failed: ..."), or nothing when the document was
    // written. A second call does nothing.
    std::optional<QString> shutdown();
    bool isShutDown() const { return shutDown_; }

    // The parts, for the host and tests.
    EditorToolbar* toolbar() const { return toolbar_; }
    PreviewArea* previewArea() const { return previewArea_; }
    TransportRow* transport() const { return transport_; }
    TimelineView* timeline() const { return timeline_; }
    ToolPanelArea* toolPanel() const { return toolPanel_; }
    EditorInspectorView* inspector() const { return inspector_; }
    EditorOperations& operations() { return *operations_; }
    // The commands of the menu, the palette, the keys and the inspector.
    EditorActionRegistry& actions() { return *actions_; }
    EditorKeyFilter& keyFilter() { return *keyFilter_; }
    QWidget* leftColumn() const { return leftColumn_; }
    // The sheets while they are open, else null.
    ExportSheet* exportSheet() const;
    CaptionEditorView* captionEditor() const;
    CommandPalette* commandPalette() const;
    ShortcutSettingsSheet* shortcutSettings() const;
    FullPreviewSheet* fullPreview() const;

  signals:
    // shutdown() has run.
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* buildLeftColumn();
    void handleCommand(const QString& name);
    void currentTimeChanged(double seconds);
    void selectedToolChanged();
    // Shows `sheet` window-modal over the window, deleted when it closes.
    void present(QDialog* sheet);
    QString documentPath() const;
    void followExports();

    SettingsStore& settings_;
    CommandBus& bus_;
    KeyboardShortcutManager& shortcuts_;
    std::shared_ptr<FilePanel> filePanel_;
    std::function<ExportSheetServices()> exportSheetServices_;
    PreviewFrameGate::Clock previewClock_;
    std::function<QString(const QUuid&)> documentPath_;
    ExportKeeper* exportKeeper_ = nullptr;
    std::unique_ptr<EditorVM> editor_;
    std::unique_ptr<ExportVM> exportVM_;
    // Made with the services of the first export sheet; goes before the controller it uses.
    std::unique_ptr<ExportDelivery> exportDelivery_;
    std::unique_ptr<EditorOperations> operations_;
    std::unique_ptr<EditorActionRegistry> actions_;
    std::unique_ptr<EditorKeyFilter> keyFilter_;
    bool shutDown_ = false;

    QWidget* leftColumn_ = nullptr;
    EditorToolbar* toolbar_ = nullptr;
    PreviewArea* previewArea_ = nullptr;
    TransportRow* transport_ = nullptr;
    TimelineView* timeline_ = nullptr;
    ToolPanelArea* toolPanel_ = nullptr;
    EditorInspectorView* inspector_ = nullptr;
    QPointer<ExportSheet> exportSheet_;
    QPointer<CaptionEditorView> captionEditor_;
    QPointer<CommandPalette> commandPalette_;
    QPointer<ShortcutSettingsSheet> shortcutSettings_;
    QPointer<FullPreviewSheet> fullPreview_;
};

}  // namespace quillorbit
