#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quillorbit {

// The stored form of every colour: red, green, blue and alpha, each meant to lie in 0 to 1.
// Reading takes the components as they are; owners repair their colours with `sanitized()`.
struct CodableColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // An object with the four required numbers "r", "g", "b", "a"; no repair is applied.
    static CodableColor fromJson(const QJsonValue& value, const QString& path = {});
    QJsonObject toJson() const;

    // The components a picked colour reports, unchanged; a colour that is not RGB is converted
    // to sRGB first.
    static CodableColor fromQColor(const QColor& color);
    // The colour for drawing; components outside 0 to 1 are clamped by QColor.
    QColor toQColor() const;

    // A non-finite red, green or blue becomes 0 and a non-finite alpha 1; then each component
    // is clamped to 0 to 1.
    CodableColor sanitized() const;

    bool operator==(const CodableColor&) const = default;
};

}  // namespace quillorbit
