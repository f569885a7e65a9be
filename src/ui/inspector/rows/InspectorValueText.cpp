/*
 * Formats a value as fixed-point text with its suffix attached, without a space.
 */
#include "ui/inspector/rows/InspectorValueText.h"

#include <cmath>

namespace quillorbit {

QString InspectorValueText::ofDouble(double v, const QString& suffix) {
    // The match is exact: 1.5 gives "1.5s" with "s", but "1.50" with an empty suffix.
    const int decimals = suffix == QLatin1String("s") ? 1 : 2;
    return QString::number(v, 'f', decimals) + suffix;
}

QString InspectorValueText::ofFloat(float v, const QString& suffix) {
    return QString::number(static_cast<double>(v), 'f', 2) + suffix;
}

QString InspectorValueText::ofGeometry(double v, const QString& suffix) {
    if (suffix == QLatin1String("x")) {
        return QString::number(v, 'f', 1) + suffix;
    }
    // Cuts instead of rounding: 12.9 gives "12px" and -3.7 gives "-3px".
    const double whole = std::trunc(v);
    // -0.5 truncates to -0; it shows as "0".
    return QString::number(static_cast<long long>(whole == 0 ? 0 : whole)) + suffix;
}

}  // namespace quillorbit
