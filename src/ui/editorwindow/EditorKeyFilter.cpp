/*
 * Watches key presses for the whole application and offers those meant for the editor window to a
 * handler. eventFilter() picks out presses addressed to a window, accepts() applies the gate, and
 * arrowsBelongToFocus() settles the arrow keys. The window and the arrow targets are held as
 * QPointers, so one destroyed early reads as null.
 */
#include "ui/editorwindow/EditorKeyFilter.h"

#include "ui/commands/KeyboardShortcutManager.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTabBar>

namespace quillorbit {

namespace {
bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Widgets that use the arrow keys themselves.
bool usesArrows(const QWidget* widget) {
    return qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTabBar*>(widget);
}
}  // namespace

EditorKeyFilter::EditorKeyFilter(QWidget* window, Handler handler, Capturing capturing,
                                 QObject* parent)
    : QObject(parent),
      window_(window),
      handler_(std::move(handler)),
      capturing_(std::move(capturing)) {}

// Also covers a filter that is still installed; remove() does nothing when it is not.
EditorKeyFilter::~EditorKeyFilter() {
    remove();
}

void EditorKeyFilter::setArrowTargets(const QList<QWidget*>& targets) {
    arrowTargets_.clear();
    for (QWidget* target : targets) {
        arrowTargets_.append(target);
    }
}

void EditorKeyFilter::install() {
    if (installed_ || !qApp) {
        return;
    }
    qApp->installEventFilter(this);
    installed_ = true;
}

void EditorKeyFilter::remove() {
    if (!installed_) {
        return;
    }
    // The application object may already be gone at shutdown.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    installed_ = false;
}

bool EditorKeyFilter::arrowsBelongToFocus() const {
    if (QApplication::activePopupWidget()) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return true;
    }
    // Checked before the targets, so a slider inside the timeline keeps its arrow keys.
    if (usesArrows(focus)) {
        return false;
    }
    for (const QPointer<QWidget>& target : arrowTargets_) {
        if (target && (focus == target || target->isAncestorOf(focus))) {
            return true;
        }
    }
    return focus == window_;
}

bool EditorKeyFilter::accepts(const QKeyEvent& event) const {
    if (!window_ || !window_->isActiveWindow() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget() || (capturing_ && capturing_()) ||
        KeyboardShortcutManager::isTextInputFocused()) {
        return false;
    }
    // Shift is left out of the mask on purpose of the keys: Shift+Left passes, Ctrl+Left does not.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    return !isArrow(event.key()) || arrowsBelongToFocus();
}

bool EditorKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Each press is seen once, addressed to its window, before any widget gets it.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (!accepts(key)) {
        return false;
    }
    // Returning true stops the press here. With no handler, or one that did not use the key, it
    // goes on to the focused widget as usual.
    return handler_ && handler_(key.key(), key.modifiers());
}

}  // namespace quillorbit
