#pragma once

#include "ui/commands/ShortcutAction.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QPushButton;

namespace quillorbit {

class KeyboardShortcutManager;
class ShortcutCaptureField;

// The keyboard-shortcut sheet: the thirteen actions with their combinations; Record takes the
// next key press for one action (Escape cancels; a combination another action holds is
// refused with a message), Reset gives one action its default, Reset All every default. Each
// change is saved at once. While a row records, the manager matches no shortcut; closing the
// sheet in any way ends the recording.
class ShortcutSettingsSheet : public QDialog {
    Q_OBJECT

  public:
    explicit ShortcutSettingsSheet(KeyboardShortcutManager& manager, QWidget* parent = nullptr);
    ~ShortcutSettingsSheet() override;

    std::optional<ShortcutAction> capturingAction() const { return capturingAction_; }
    QString statusMessage() const;

    // The row's buttons and labels, for tests.
    QPushButton* recordButton(ShortcutAction action) const;
    QPushButton* resetButton(ShortcutAction action) const;
    QPushButton* resetAllButton() const { return resetAll_; }
    QPushButton* doneButton() const { return done_; }
    QLabel* pill(ShortcutAction action) const;
    ShortcutCaptureField* captureField() const;

    void done(int result) override;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    struct Row {
        ShortcutAction action;
        QLabel* pill = nullptr;
        ShortcutCaptureField* capture = nullptr;
        QPushButton* record = nullptr;
        QPushButton* reset = nullptr;
    };

    QWidget* makeHeader();
    QWidget* makeRow(ShortcutAction action);
    void apply(const KeyboardShortcut& shortcut, ShortcutAction action);
    std::optional<ShortcutAction> conflictingAction(const KeyboardShortcut& shortcut,
                                                    ShortcutAction excluding) const;
    void setCapturingAction(std::optional<ShortcutAction> action);
    void setStatusMessage(const QString& message);
    void refresh();
    const Row& row(ShortcutAction action) const;

    KeyboardShortcutManager& manager_;
    std::optional<ShortcutAction> capturingAction_;
    QList<Row> rows_;
    QLabel* status_ = nullptr;
    QPushButton* resetAll_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace quillorbit
