#pragma once

#include <QImage>
#include <QPointF>

namespace quillorbit {

// One cursor picture: the image (ARGB32 premultiplied) and its hot spot in pixels, measured
// from the image's top-left corner.
struct CursorPicture {
    QImage image;
    QPointF hotSpot;
};

// The arrow and pointing-hand cursor pictures. They come from the Xcursor theme named by
// XCURSOR_THEME, else "default", else "Adwaita" (cursors "left_ptr" and "hand2" at the nominal
// size `kNominalSize`); when no theme has them, from our own drawn arrow and hand. Reading the
// theme touches only files, no X server. Safe from any thread.
class CursorImages {
  public:
    static constexpr int kNominalSize = 32;

    static CursorPicture arrow();
    static CursorPicture hand();

    // Our own drawn pictures, 32 pixels high: an arrow with its tip (hot spot) at (1, 1) and
    // a pointing hand with the tip of its index finger (hot spot) at (12, 1).
    static CursorPicture drawnArrow();
    static CursorPicture drawnHand();

    // A theme cursor by name, or an empty picture when no theme has it.
    static CursorPicture fromTheme(const char* name);
};

}  // namespace quillorbit
