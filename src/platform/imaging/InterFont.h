#pragma once

#include <QFont>

namespace quillorbit {

// The Inter typeface, loaded from the system's font files once per process, so text looks the
// same on every machine whatever fonts the desktop configures. When the files are missing the
// font falls back to Qt's default sans-serif family. Needs a QGuiApplication; thread-safe.
class InterFont {
  public:
    // Inter at `pixelSize` pixels (at least 1) and `weight`; full hinting off so glyph
    // outlines scale smoothly.
    static QFont font(double pixelSize, QFont::Weight weight);
    // The family name in use ("Inter" when its files were found).
    static QString family();
};

}  // namespace quillorbit
