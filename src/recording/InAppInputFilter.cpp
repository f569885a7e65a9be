/*
 * Translates the mouse, wheel and key events Qt delivers to this application's windows into
 * InputPointerEvent and InAppKeyPress values. install() registers the filter with the application,
 * eventFilter() then calls the handlers directly, and dispose() removes it from whichever thread
 * the owner is on. eventFilter() returns false on every path, so no event is held back.
 */
#include "recording/InAppInputFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

namespace quillorbit {

namespace {

// A press of one of these keys alone is not reported; Shift, Control, Alt and Meta show up as bits
// of the next key's press instead.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
    }
}

// Flags are tested one by one, so Control with Shift gives both bits. Meta becomes `command` and
// Alt becomes `option`; other Qt flags, such as the keypad's, are dropped.
quint32 modifierBits(Qt::KeyboardModifiers m) {
    quint32 bits = 0;
    if (m & Qt::MetaModifier) {
        bits |= InputModifier::command;
    }
    if (m & Qt::AltModifier) {
        bits |= InputModifier::option;
    }
    if (m & Qt::ControlModifier) {
        bits |= InputModifier::control;
    }
    if (m & Qt::ShiftModifier) {
        bits |= InputModifier::shift;
    }
    return bits;
}

InputPointerEvent::Button buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return InputPointerEvent::Button::left;
        case Qt::RightButton:
            return InputPointerEvent::Button::right;
        default:
            return InputPointerEvent::Button::other;
    }
}

}  // namespace

InAppInputFilter::InAppInputFilter(PointerHandler onPointer, KeyHandler onKey)
    : onPointer_(std::move(onPointer)), onKey_(std::move(onKey)) {}

// The application object may be gone before the filter, so it is looked up again here rather than
// kept.
InAppInputFilter::~InAppInputFilter() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

std::unique_ptr<InAppInputFilter> InAppInputFilter::install(PointerHandler onPointer,
                                                            KeyHandler onKey) {
    QCoreApplication* app = QCoreApplication::instance();
    // Qt does not install an event filter that lives on another thread than the object it watches.
    if (!app || app->thread() != QThread::currentThread()) {
        return nullptr;
    }
    std::unique_ptr<InAppInputFilter> filter(
        new InAppInputFilter(std::move(onPointer), std::move(onKey)));
    app->installEventFilter(filter.get());
    return filter;
}

// Off the filter's thread, release() hands the object to deleteLater() and leaves the pointer
// empty, so the reset() below does nothing. On its own thread, reset() destroys it at once.
void InAppInputFilter::dispose(std::unique_ptr<InAppInputFilter>& filter) {
    if (filter && filter->thread() != QThread::currentThread()) {
        filter.release()->deleteLater();
    }
    filter.reset();
}

bool InAppInputFilter::eventFilter(QObject* watched, QEvent* event) {
    // Qt hands an input event first to its window, then to widgets and their parents: only
    // the window's copy is taken, so each event counts once.
    if (!watched->isWindowType()) {
        return false;
    }
    using Kind = InputPointerEvent::Kind;
    switch (event->type()) {
        // A double click arrives as a press followed by a double-click event: the press suffices.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (onPointer_) {
                const auto* e = static_cast<const QMouseEvent*>(event);
                onPointer_(InputPointerEvent{
                    event->type() == QEvent::MouseButtonRelease ? Kind::buttonUp : Kind::buttonDown,
                    buttonOf(e->button()), e->globalPosition(), 0});
            }
            break;
        case QEvent::Wheel:
            if (onPointer_) {
                // Only the vertical angle counts: 240 gives 2.0, a finer wheel's 60 gives 0.5, and
                // a purely sideways turn gives 0.
                const auto* e = static_cast<const QWheelEvent*>(event);
                // One wheel step is 120 eighths of a degree.
                onPointer_(InputPointerEvent{Kind::scroll, InputPointerEvent::Button::other,
                                             e->globalPosition(), e->angleDelta().y() / 120.0});
            }
            break;
        case QEvent::KeyPress:
            if (onKey_) {
                const auto* e = static_cast<const QKeyEvent*>(event);
                const int key = e->key();
                // Qt uses key 0 for events that do not come from a known key.
                if (key == 0 || isModifierKey(key)) {
                    break;
                }
                InAppKeyPress press;
                press.qtKey = key;
                // A printable key's Qt::Key is its character (letters in upper case) with only
                // Shift applied, whatever Control, Alt or Super do to the event's text.
                if (key < Qt::Key_Escape && QChar::isPrint(static_cast<char32_t>(key))) {
                    // Qt's keys without a character start at Key_Escape, above the Unicode range,
                    // so here the key value is a code point. Control+A gives "A", while F1 leaves
                    // the text empty.
                    const char32_t c = static_cast<char32_t>(key);
                    press.text = QString::fromUcs4(&c, 1);
                }
                press.nativeKeycode = e->nativeScanCode();
                press.modifiers = modifierBits(e->modifiers());
                press.time = e->timestamp();
                onKey_(press);
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace quillorbit
