/*
 * Moves colours between JSON, QColor and four plain doubles; values are repaired only on the way
 * to drawing or when an owner asks.
 */
#include "model/CodableColor.h"

#include "model/JsonReader.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
double repairedChannel(double v, double fallback) {
    // The finite test comes first because clamping NaN would return NaN; infinity also takes the
    // fallback, not the nearer bound.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : fallback;
}
}  // namespace

CodableColor CodableColor::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader reader(json::toObject(value, path), path);
    return {reader.number(u"r"), reader.number(u"g"), reader.number(u"b"), reader.number(u"a")};
}

QJsonObject CodableColor::toJson() const {
    return {{QStringLiteral("r"), r},
            {QStringLiteral("g"), g},
            {QStringLiteral("b"), b},
            {QStringLiteral("a"), a}};
}

CodableColor CodableColor::fromQColor(const QColor& color) {
    // Extended RGB can hold components outside 0 to 1, which a conversion to plain RGB would lose.
    const bool isRgb = color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb;
    const QColor rgb = isRgb ? color : color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor CodableColor::toQColor() const {
    // Repaired first, as fromRgbF() returns an invalid colour for an alpha out of range.
    const CodableColor c = sanitized();
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b), static_cast<float>(c.a));
}

CodableColor CodableColor::sanitized() const {
    return {repairedChannel(r, 0), repairedChannel(g, 0), repairedChannel(b, 0),
            repairedChannel(a, 1)};
}

}  // namespace quillorbit
