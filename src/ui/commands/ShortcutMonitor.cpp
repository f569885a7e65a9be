/*
 * Passes key presses addressed to a window on to the manager, whose answer decides whether the
 * event stops here or continues to its target.
 */
#include "ui/commands/ShortcutMonitor.h"

#include "ui/commands/KeyboardShortcutManager.h"

#include <QKeyEvent>

namespace quillorbit {

ShortcutMonitor::ShortcutMonitor(KeyboardShortcutManager* manager)
    : QObject(manager), manager_(manager) {}

bool ShortcutMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        return manager_->handleKeyEvent(*static_cast<QKeyEvent*>(event));
    }
    return false;
}

}  // namespace quillorbit
