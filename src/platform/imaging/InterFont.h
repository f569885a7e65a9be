#pragma once

#include <QFont>

namespace quillorbit {

// The Inter typeface, loaded from the system's font files once per process, so text looks the
// same on every machine whatever fonts the desktop configures. When the files are missing the
// font falls back to Qt's default sans-serif family.
//
// Registering a font file is work of the application's main thread: the application, every test
// program and every benchmark call registerFonts() there once, right after making their
// QGuiApplication and before any frame is composed. After that, font() and family() may be
// called from any thread.
class InterFont {
  public:
    // Registers the font files with the application's font database. Main thread; a second call
    // does nothing.
    static void registerFonts();
    // Inter at `pixelSize` pixels (at least 1) and `weight`; full hinting off so glyph
    // outlines scale smoothly.
    static QFont font(double pixelSize, QFont::Weight weight);
    // The family name in use ("Inter" when its files were found). Before registerFonts(), a call
    // on the main thread registers the files; one on another thread cannot, says so on standard
    // output once and gives the default family.
    static QString family();
};

}  // namespace quillorbit
