#pragma once

#include "model/CursorRecording.h"

#include <QByteArrayView>

#include <optional>

namespace quillorbit {

// A quick reader for the cursor file in the plain shape this system writes: one object with
// "frames", "sampleRate", "screenSize" and "cursorType", each frame an object of its five keys
// with plain ASCII names, numbers and literals. It decodes straight into the frames, with no
// document tree in between. Anything else (an unknown or repeated key, an escape or non-ASCII
// letter in a string, a wrong type, a missing value, a number outside the double range, a
// syntax error) gives nothing, and the caller reads the bytes with the generic reader, which
// decides what is refused and how.
class CursorDataParser {
  public:
    static std::optional<CursorRecording> parse(QByteArrayView bytes);
};

}  // namespace quillorbit
