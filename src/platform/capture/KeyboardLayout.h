#pragma once

#include "platform/capture/InputEvents.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace quillorbit {

class XcbConnection;

// A keyboard map with the state of its modifiers and layout, followed from raw key presses and
// releases (raw events carry no modifier state of their own). Turns X key codes into the
// positional virtual key codes stored in key tracks and into the key's text. Move-only.
//
// press/release/modifiers must be called from one thread at a time; virtualKeyCode reads an
// immutable table and may be called from any thread at any time.
class KeyboardLayout {
  public:
    // Key codes of keys without a virtual code: this base plus the X key code.
    static constexpr quint16 kUnmappedKeyCodeBase = 256;

    // Compiles the keymap named by rules, model, layout, variant and options (empty names take
    // the library's defaults), with no modifier held or locked. Throws Error
    // ("keymapUnavailable") when it cannot be compiled.
    [[nodiscard]] static KeyboardLayout fromNames(const QString& rules, const QString& model,
                                                  const QString& layout,
                                                  const QString& variant = {},
                                                  const QString& options = {});

    // The keymap of the X server's core keyboard on `connection`, with the server's locked
    // modifiers (Caps Lock, Num Lock) and locked layout. Modifiers held down at this moment are
    // not taken over: their release could not be matched. Blocks for a few round trips; the
    // connection must not be read by another thread meanwhile. Throws Error when the
    // server's keyboard extension cannot be used.
    [[nodiscard]] static KeyboardLayout fromX11(const XcbConnection& connection);

    KeyboardLayout(KeyboardLayout&&) noexcept;
    KeyboardLayout& operator=(KeyboardLayout&&) noexcept;
    ~KeyboardLayout();

    // The virtual key code of an X key code (the key's position on an ANSI keyboard).
    quint16 virtualKeyCode(quint32 xKeycode) const;

    // Takes a raw press of `xKeycode` into the state. Returns the press as a key event, or
    // nothing when the key is a modifier key (Shift, Control, Alt, Super, Caps Lock, ...).
    std::optional<InputKeyEvent> press(quint32 xKeycode);
    // Takes a raw release of `xKeycode` into the state.
    void release(quint32 xKeycode);
    // InputModifier bits held now.
    quint32 modifiers() const;

  private:
    struct Impl;
    explicit KeyboardLayout(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> d_;
};

}  // namespace quillorbit
