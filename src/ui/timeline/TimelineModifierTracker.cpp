#include "ui/timeline/TimelineModifierTracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace quillorbit {

namespace {
// Some platforms report a modifier key's own press or release with the state before it.
Qt::KeyboardModifiers withKey(Qt::KeyboardModifiers modifiers, int key, bool pressed) {
    Qt::KeyboardModifier flag = Qt::NoModifier;
    switch (key) {
        case Qt::Key_Alt:
            flag = Qt::AltModifier;
            break;
        case Qt::Key_Control:
            flag = Qt::ControlModifier;
            break;
        case Qt::Key_Shift:
            flag = Qt::ShiftModifier;
            break;
        default:
            return modifiers;
    }
    modifiers.setFlag(flag, pressed);
    return modifiers;
}
}  // namespace

TimelineModifierModes TimelineModifierModes::from(Qt::KeyboardModifiers modifiers) {
    return {modifiers.testAnyFlags(Qt::AltModifier | Qt::ControlModifier),
            modifiers.testFlag(Qt::ShiftModifier)};
}

QString TimelineModifierModes::hintText() {
    return QStringLiteral("Shift-drag extends. Alt shows delete.");
}

TimelineModifierTracker::TimelineModifierTracker(QWidget* watched)
    : QObject(watched), watched_(watched) {
    // Key events reach the focus widget, wherever it is: watch the application but keep only
    // the events of this widget's window. The keys held now are asked for when the view is
    // shown, not here: asking is a round trip to the window system.
    qApp->installEventFilter(this);
}

void TimelineModifierTracker::requery() {
    set(TimelineModifierModes::from(QGuiApplication::queryKeyboardModifiers()));
}

void TimelineModifierTracker::requerySoon() {
    QTimer::singleShot(0, this, &TimelineModifierTracker::requery);
}

void TimelineModifierTracker::set(TimelineModifierModes modes) {
    if (modes_ != modes) {
        modes_ = modes;
        emit modesChanged(modes);
    }
}

bool TimelineModifierTracker::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (watched_ == nullptr || widget == nullptr || widget->window() != watched_->window()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            set(TimelineModifierModes::from(
                withKey(key->modifiers(), key->key(), event->type() == QEvent::KeyPress)));
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            set(TimelineModifierModes::from(static_cast<QInputEvent*>(event)->modifiers()));
            break;
        case QEvent::WindowActivate:
        case QEvent::Enter:
            // Activation reaches every widget of the window, and the pointer enters one widget
            // after another: ask once, for the window or the watched widget.
            if (widget == watched_->window() || widget == watched_) {
                requery();
            }
            break;
        case QEvent::WindowDeactivate:
            // Keys released in another window are never seen here.
            set({});
            break;
        default:
            break;
    }
    return false;
}

}  // namespace quillorbit
