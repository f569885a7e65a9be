#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quillorbit {

// The text recorded for a key press: a name for the keys that have one ("Return", "Esc",
// "Left", ...), else the key's own text in upper case, else the character printed on the key
// of an ANSI keyboard.
class KeyFormatter {
  public:
    // The text for the key with virtual key code `keyCode` whose text with only Shift applied
    // is `text`; nothing when there is none (the press is then not recorded).
    static std::optional<QString> characters(quint16 keyCode, const QString& text);

    // The character of the ANSI key with virtual key code `keyCode` ("A" for 0, "=" for 24).
    static std::optional<QString> fallbackCharacters(quint16 keyCode);

    // The virtual key code of a key known only by its Qt key and text: the named keys by their
    // Qt key, else the ANSI key printing `text`; nothing otherwise.
    static std::optional<quint16> keyCodeForQtKey(int qtKey, const QString& text);
};

}  // namespace quillorbit
