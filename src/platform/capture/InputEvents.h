#pragma once

#include <QPointF>
#include <QString>
#include <QtGlobal>

namespace quillorbit {

// Modifier keys held during a key press, as a bit set.
namespace InputModifier {
inline constexpr quint32 command = 1;  // Super (the logo key)
inline constexpr quint32 option = 2;   // Alt
inline constexpr quint32 control = 4;
inline constexpr quint32 shift = 8;
}  // namespace InputModifier

// One pointer event seen system-wide.
struct InputPointerEvent {
    enum class Kind { buttonDown, buttonUp, moved, scroll };
    enum class Button { left, right, other };

    Kind kind = Kind::moved;
    // The button of a buttonDown or buttonUp event.
    Button button = Button::left;
    // Pointer position in root-window pixels when the event was handled.
    QPointF position;
    // Vertical wheel steps of a scroll event; positive away from the user (up). A horizontal
    // step is a scroll event with delta 0.
    double scrollDelta = 0;
};

// One key press seen system-wide. Presses of modifier keys alone are not reported.
struct InputKeyEvent {
    // The positional virtual key code (A is 0, Return 36, ...); keys without one get
    // KeyboardLayout::kUnmappedKeyCodeBase plus their X key code.
    quint16 keyCode = 0;
    // The key's text with only Shift applied (Control, Alt and Super ignored); empty when the
    // key produces no printable text (Return, arrows, function keys).
    QString text;
    // InputModifier bits held at the press.
    quint32 modifiers = 0;
    // Which press it was, as the window system knows it: the native (X) key code and the
    // server's time of the press in milliseconds, 0 when unknown. A window of this
    // application that receives the press sees the same two values.
    quint32 nativeKeycode = 0;
    quint64 time = 0;
};

}  // namespace quillorbit
