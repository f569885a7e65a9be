#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace quillorbit {

// Plain geometry values with exact equality (Qt's floating geometry compares fuzzily).
// Convert to Qt's types only when drawing.

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
    QPointF toQt() const { return {x, y}; }
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
    QSizeF toQt() const { return {width, height}; }
};

// A rectangle with its origin at (x, y) and a size; in a y-up space the origin is the
// bottom-left corner. Width and height may be negative as stored; `standardized` fixes that.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    bool isEmpty() const { return !(size.width != 0 && size.height != 0); }
    bool isFinite() const;
    Rect standardized() const;
    // The common area of two rectangles; an empty rectangle at the origin when they do not meet.
    Rect intersected(const Rect& other) const;
    bool contains(const Point& p) const;
    QRectF toQt() const { return {origin.x, origin.y, size.width, size.height}; }
};

// The 2-D affine map x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    bool isIdentity() const { return *this == AffineTransform{}; }
    // This map followed by `then`.
    AffineTransform concatenated(const AffineTransform& then) const;
    Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the mapped rectangle.
    Rect apply(const Rect& r) const;
    QTransform toQt() const { return QTransform(a, b, c, d, tx, ty); }
};

}  // namespace quillorbit
