/*
 * Converts between zoom rectangles in source pixels and the centre and size fractions that sliders
 * edit. Nothing is stored: a caller reads fractions from a rectangle, changes one and builds a
 * rectangle again, passing the same source both ways.
 */
#include "ui/tools/ManualZoomMath.h"

#include "model/RecordingProject.h"

#include <algorithm>

namespace quillorbit {

namespace {
constexpr double kMinimumSide = 50;

double fraction(double value, double side, double lower) {
    const double f = value / (side > 1 ? side : 1);
    // The lower limit is applied last. On a 1920 pixel side, 960 gives 0.5, while 100 gives about
    // 0.052, which a limit of 0.1 raises to 0.1.
    return std::max(std::min(f, 1.0), lower);
}
}  // namespace

Rect ManualZoomMath::sourceRect(const RecordingProject& project) {
    const Rect& s = project.sourceRect;
    if (s.width() > 0 && s.height() > 0) {
        return s;
    }
    return Rect(0, 0, 1920, 1080);
}

ZoomFractions ManualZoomMath::fractions(const Rect& zoomRect, const Rect& source) {
    return {fraction(zoomRect.midX() - source.minX(), source.width(), 0),
            fraction(zoomRect.midY() - source.minY(), source.height(), 0),
            fraction(zoomRect.width(), source.width(), 0.1),
            fraction(zoomRect.height(), source.height(), 0.1)};
}

Rect ManualZoomMath::newZoomRect(const ZoomFractions& f, const Rect& source) {
    const double zw = std::max(source.width() * f.width, kMinimumSide);
    const double zh = std::max(source.height() * f.height, kMinimumSide);
    return Rect(source.x() + source.width() * f.centerX - zw / 2,
                source.y() + source.height() * f.centerY - zh / 2, zw, zh);
}

Rect ManualZoomMath::focusRect(const ZoomFractions& f, const Rect& source) {
    // The source side is applied last and so beats the 50 pixel minimum: a source 40 pixels wide
    // gives 40.
    const double zw = std::min(std::max(source.width() * f.width, kMinimumSide), source.width());
    const double zh = std::min(std::max(source.height() * f.height, kMinimumSide), source.height());
    double x = source.minX() + source.width() * f.centerX - zw / 2;
    double y = source.minY() + source.height() * f.centerY - zh / 2;
    // For a 1920 pixel source at 0, centre 1 and width 0.25 start x at 1680, and the limit 1920 -
    // 480 moves it to 1440.
    x = std::max(std::min(x, source.maxX() - zw), source.minX());
    y = std::max(std::min(y, source.maxY() - zh), source.minY());
    return Rect(x, y, zw, zh);
}

QString ManualZoomMath::fractionText(double value) {
    return QString::asprintf("%.2f", value);
}

QString ManualZoomMath::secondsText(double value) {
    return QString::asprintf("%.2fs", value);
}

}  // namespace quillorbit
