#pragma once

#include <QObject>

namespace quillorbit {

class KeyboardShortcutManager;

// The application event filter of the shortcut manager. It looks only at key presses
// addressed to a window (QWindow), so each press is seen once, before the window hands it to
// any widget; a press the manager handles goes no further. Main thread only.
class ShortcutMonitor : public QObject {
    Q_OBJECT

  public:
    explicit ShortcutMonitor(KeyboardShortcutManager* manager);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyboardShortcutManager* manager_;  // the parent
};

}  // namespace quillorbit
