#pragma once

#include <QString>

namespace quillorbit {

// The value texts of the inspector's slider rows, by the type of the bound value.
class InspectorValueText {
  public:
    // One decimal when `suffix` is exactly "s" (seconds), else two; the suffix follows.
    static QString ofDouble(double v, const QString& suffix);
    // Always two decimals, then the suffix.
    static QString ofFloat(float v, const QString& suffix);
    // Geometry values: one decimal before "x" (a scale), else the whole part (truncated toward
    // zero) directly followed by the suffix ("12px"). Only asked for finite values.
    static QString ofGeometry(double v, const QString& suffix);
};

}  // namespace quillorbit
