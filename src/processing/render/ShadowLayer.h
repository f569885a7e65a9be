#pragma once

#include "model/CodableColor.h"
#include "model/Geometry.h"

#include <QImage>
#include <QPainter>

#include <optional>

namespace quillorbit {

// A soft drop shadow of a shape: the shape's mask blurred (Gaussian of standard deviation
// `blur`), cut to the shape's rectangle grown by `spread` on every side, filled with
// `color`'s red, green and blue at `alpha`, and moved by `offset` (y up).
struct DropShadow {
    enum class Shape { roundedRect, circle, rectangle };
    Rect rect;  // the shape's rectangle, y-up canvas
    Shape shape = Shape::roundedRect;
    double cornerRadius = 0;  // for roundedRect
    double blur = 0;
    double spread = 0;
    CodableColor color;  // its alpha is not used
    double alpha = 0;
    Point offset;

    bool operator==(const DropShadow&) const = default;
};

// Draws shadows and keeps the last two built, so a shadow that only changes with the style is
// blurred once, and one that switches between two shapes (the webcam bubble while the screen is
// magnified and while it is not) is blurred once for each. Not thread-safe.
class ShadowLayer {
  public:
    void draw(QPainter& painter, double canvasHeight, const DropShadow& shadow);

    // How many shadows have been built.
    int buildCount() const { return builds_; }

    // The shadow image and the canvas point (y up) of its lower-left corner.
    struct Built {
        QImage image;
        Point origin;
    };
    // The image a caller keeps between builds, so that a shadow built again (each time the
    // shape moves) is drawn into the pages of the last one instead of fresh ones; only once
    // the caller let go of the last one's image.
    struct Scratch {
        QImage image;
    };
    static Built build(const DropShadow& shadow, Scratch* scratch = nullptr);

  private:
    struct Entry {
        DropShadow shadow;
        Built built;
    };
    std::optional<Entry> latest_;
    std::optional<Entry> previous_;
    int builds_ = 0;
};

}  // namespace quillorbit
