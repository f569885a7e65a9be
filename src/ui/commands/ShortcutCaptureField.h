#pragma once

#include "ui/commands/KeyboardShortcut.h"

#include <QWidget>

#include <functional>

namespace quillorbit {

// The "Press keys" pill of the shortcut sheet. It takes the keyboard focus as soon as it is
// shown and turns the next key press into a shortcut: Escape cancels, a press whose key has no
// name is ignored, and no press travels on to other widgets (Tab and Return included).
class ShortcutCaptureField : public QWidget {
    Q_OBJECT

  public:
    explicit ShortcutCaptureField(QWidget* parent = nullptr);

    std::function<void(const KeyboardShortcut&)> onCapture;
    std::function<void()> onCancel;

    QSize sizeHint() const override { return {132, 32}; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace quillorbit
