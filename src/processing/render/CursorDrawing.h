#pragma once

#include "model/Geometry.h"
#include "platform/imaging/CursorImages.h"

#include <QImage>
#include <QPainter>

#include <optional>

namespace quillorbit {

// The drawn cursor: the arrow, or the pointing hand around clicks, with the ring that pulses
// out from a click. Points are in the y-up output canvas. The pictures are prepared once at
// construction; drawing keeps no state.
class CursorDrawing {
  public:
    // One cursor's pictures: full resolution, half resolution, and the full picture's pixel
    // size and hot spot (from its top-left corner).
    struct Images {
        QImage full;
        QImage half;
        Size pixelSize;
        Point hotSpot;
    };
    // What the frame says about the cursor.
    struct State {
        double cursorScale = 1;
        double cursorAlpha = 1;
        bool isClicking = false;
        std::optional<double> clickAnimationProgress;
    };
    // The ring of a click: centre, radius, disc and ring alphas, ring width.
    struct Pulse {
        Point center;
        double radius = 0;
        double fillAlpha = 0;    // disc of radius + 4
        double strokeAlpha = 0;  // ring of radius
        double lineWidth = 0;
    };

    // The theme's cursors (or our drawn ones).
    CursorDrawing();
    CursorDrawing(const CursorPicture& arrow, const CursorPicture& hand);

    static Images makeImages(const CursorPicture& picture);

    // The drawing scale c = max(s × cursorScale, 0.25), × 0.72 for the hand.
    static double drawScale(double canvasScale, const State& state);
    // The hand is shown while a button is down or a click is near.
    static bool usesHand(const State& state);
    // The pulse is shown while a button is down or from a click on (progress ≥ 0).
    static bool showsPulse(const State& state);
    // Where the picture `image` (of `images`) lands when its hot spot goes to `p`: the hot
    // spot measured in that picture's own pixels, so the tip sits exactly on `p` at either
    // resolution.
    static Rect cursorRect(Point p, double c, const QImage& image, const Images& images);
    // The ring for a click at `p` (centred on the clicked point) at `progress`, for a cursor
    // drawn at scale c whose larger pixel dimension is `pixelDimension`:
    // r = clamp(c, 0.65, 1.2) × (0.09 × pixelDimension + 5 × (1 − (1 − q)³)).
    static Pulse pulse(Point p, double progress, double c, double pixelDimension);

    const Images& arrow() const { return arrow_; }
    const Images& hand() const { return hand_; }

    // Draws the pulse (when due) and the cursor with its hot spot on `p`.
    void draw(QPainter& painter, double canvasHeight, Point p, double canvasScale,
              const State& state, bool highResolution) const;

  private:
    Images arrow_;
    Images hand_;
};

}  // namespace quillorbit
