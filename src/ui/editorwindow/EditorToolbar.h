#pragma once

#include "editor/EditorTool.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;

namespace quillorbit {

class EditorActionRegistry;
class EditorActionsMenu;
class EditorOperations;
class EditorVM;

// The editor window's top row: the project title over the status line (the last message, else
// the time readout "0:07 / 1:32"), the tool picker, the command-menu, shortcuts, full-preview,
// undo, redo and delete buttons, the "More actions" menu, and Smart Finish and Export. It holds
// no state of its own: it shows the editor model and the window's status line and time.
class EditorToolbar : public QWidget {
    Q_OBJECT

  public:
    // The menu's rows and the Smart Finish and delete buttons run `actions`.
    EditorToolbar(EditorVM& editor, EditorOperations& operations, EditorActionRegistry& actions,
                  std::function<double()> currentTime, QWidget* parent = nullptr);

    static constexpr int kPickerWidth = 440;

    // The time readout follows the window's time.
    void setCurrentTime(double seconds);

    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    // The full status text (the label may show it shortened).
    QString statusText() const { return statusText_; }
    QWidget* toolPicker() const { return picker_; }
    QAbstractButton* toolButton(EditorTool tool) const;
    // By help text: "Command menu", "Keyboard shortcuts", "Open full preview", "Undo", "Redo",
    // "Delete selected timeline item".
    QToolButton* iconButton(const QString& help) const;
    QToolButton* moreActionsButton() const { return more_; }
    EditorActionsMenu* actionsMenu() const { return menu_; }
    QPushButton* smartFinishButton() const { return smartFinish_; }
    QPushButton* exportButton() const { return export_; }

  signals:
    void commandPaletteRequested();
    void shortcutSettingsRequested();
    void fullPreviewRequested();
    void exportRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildPicker();
    QToolButton* addIconButton(const QString& symbol, const QString& help);
    void refreshStatus();
    void refreshTitle();
    void refreshButtons();
    void refreshPicker();

    EditorVM& editor_;
    EditorOperations& operations_;
    std::function<double()> currentTime_;
    QString statusText_;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* picker_ = nullptr;
    QButtonGroup* tools_ = nullptr;
    QWidget* iconRow_ = nullptr;
    QToolButton* more_ = nullptr;
    EditorActionsMenu* menu_ = nullptr;
    QPushButton* smartFinish_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace quillorbit
