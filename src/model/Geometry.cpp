/*
 * Implements the rectangle and affine map arithmetic. Rectangles may be stored with negative
 * sizes, so the other operations go through the min and max edges and not the raw origin, and the
 * rectangles they compute come out with non-negative sizes for finite input.
 */
#include "model/Geometry.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

// With origin 10 and width -4 the edges are 6 and 10.
double Rect::minX() const {
    return std::min(origin.x, origin.x + size.width);
}
double Rect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double Rect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}

bool Rect::isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
}

Rect Rect::standardized() const {
    return {minX(), minY(), maxX() - minX(), maxY() - minY()};
}

Rect Rect::intersected(const Rect& other) const {
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that merely share an edge, such as 0 to 5 and 5 to 8, do not meet.
    if (!(x1 > x0 && y1 > y0)) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::contains(const Point& p) const {
    // The max edges are excluded, so a point on the border between two adjoining rectangles
    // belongs to just one.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

AffineTransform AffineTransform::concatenated(const AffineTransform& t) const {
    // Order matters: scaling by 2 and then moving by 10 takes 3 to 16, the reverse takes it to 26.
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

Rect AffineTransform::apply(const Rect& r) const {
    // Rotation or shear can make any corner the outermost one, so all four are mapped.
    const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                        apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace quillorbit
