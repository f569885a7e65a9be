#include "ui/common/WheelFocusGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

namespace quillorbit {

namespace {

QPointer<WheelFocusGuard>& installed() {
    static QPointer<WheelFocusGuard> guard;
    return guard;
}

// A control whose value a turn of the wheel would change.
bool takesValueFromWheel(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           (qobject_cast<const QAbstractSlider*>(widget) != nullptr &&
            qobject_cast<const QScrollBar*>(widget) == nullptr);
}

// Such a control takes the focus from a click or Tab, never from the wheel: the application
// gives the wheel focus before any filter sees the wheel.
void dropWheelFocus(QWidget* widget) {
    if (takesValueFromWheel(widget) && widget->focusPolicy() == Qt::WheelFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

}  // namespace

void WheelFocusGuard::install() {
    if (installed() || qApp == nullptr) {
        return;
    }
    auto* guard = new WheelFocusGuard(qApp);
    installed() = guard;
    qApp->installEventFilter(guard);
    for (QWidget* widget : QApplication::allWidgets()) {
        dropWheelFocus(widget);
    }
}

bool WheelFocusGuard::isInstalled() {
    return !installed().isNull();
}

QWidget* WheelFocusGuard::wheelPage(const QWidget* widget) {
    if (widget == nullptr || !takesValueFromWheel(widget) || widget->hasFocus()) {
        return nullptr;
    }
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        if (area != nullptr && area->viewport()->isAncestorOf(widget)) {
            return area->viewport();
        }
        if (up->isWindow()) {
            break;
        }
    }
    return nullptr;
}

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Polish) {
        dropWheelFocus(widget);
        return false;
    }
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    QWidget* page = wheelPage(widget);
    if (page == nullptr) {
        return false;
    }
    // The area scrolls; when it cannot (at either end) the event stays ignored and the
    // application hands it on to the widgets around.
    event->ignore();
    QCoreApplication::sendEvent(page, event);
    return true;
}

}  // namespace quillorbit
