/*
 * Reads, writes and repairs a style by expanding the header's field table once for each of these
 * jobs. Every table row becomes one call of readField, writeField or repair, and overload
 * resolution on the field's type picks the function that handles it. Reading starts from the
 * defaults, overwrites the fields whose keys are present and then sanitises the whole. Repair goes
 * row by row first and ends with the one rule that spans two fields, the colours of a gradient
 * background. A field type new to the table needs a fitting readField and writeField, while repair
 * falls back to leaving it alone.
 */
#include "model/StylePreset.h"

#include "model/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quillorbit {

namespace {

// How the sanitiser repairs one field (see the field table in the header).
struct Rule {
    // Keep comes first and is the default kind; lo and hi are read for Range and Dimension only.
    enum Kind { Keep, Range, Dimension, Colour, Gradient };
    Kind kind = Keep;
    double lo = 0;
    double hi = 0;
};

constexpr Rule keep() {
    return {};
}
constexpr Rule range(double lo, double hi) {
    return {Rule::Range, lo, hi};
}
constexpr Rule dimension(double lo, double hi) {
    return {Rule::Dimension, lo, hi};
}
constexpr Rule colour() {
    return {Rule::Colour};
}
constexpr Rule gradient() {
    return {Rule::Gradient};
}

constexpr qsizetype kMaxGradientColors = 4;

// --- Repair ---------------------------------------------------------------------------------

template <class T>
void clampNumber(T& v, T def, const Rule& rule) {
    // Bounds in the field's own precision: a float field is compared with the 32-bit values
    // nearest to its bounds.
    const T lo = static_cast<T>(rule.lo);
    const T hi = static_cast<T>(rule.hi);
    switch (rule.kind) {
        case Rule::Range:
            // The finite test has to come first, as std::clamp hands NaN back unchanged. For
            // padding, 500 becomes 180, -5 becomes 0 and NaN becomes the default 80.
            v = std::isfinite(v) ? std::clamp(v, lo, hi) : def;
            break;
        case Rule::Dimension:
            // Zero is a value of its own here and is not raised to the lower bound: for
            // webcamWidth, 50 becomes 96 and 500 becomes 420, but 0, -3 and NaN become 0.
            v = (std::isfinite(v) && v > 0) ? std::clamp(v, lo, hi) : T(0);
            break;
        default:
            break;
    }
}

// This and the other plain overloads win over the catch-all template below when the argument types
// match exactly; a number type without its own overload would go unrepaired.
void repair(double& v, double def, const Rule& rule) {
    clampNumber(v, def, rule);
}
void repair(float& v, float def, const Rule& rule) {
    clampNumber(v, def, rule);
}

void repair(CodableColor& c, const CodableColor&, const Rule& rule) {
    if (rule.kind == Rule::Colour) {
        c = c.sanitized();
    }
}

void repair(QList<CodableColor>& list, const QList<CodableColor>&, const Rule& rule) {
    if (rule.kind != Rule::Gradient) {
        return;
    }
    // Drops colours from the end, so of six the first four stay, and does so before the loop to
    // repair only those.
    if (list.size() > kMaxGradientColors) {
        list.resize(kMaxGradientColors);
    }
    for (CodableColor& c : list) {
        c = c.sanitized();
    }
}

// Booleans, cases, URLs and texts are never changed.
template <class T>
void repair(T&, const T&, const Rule&) {}

// --- Reading --------------------------------------------------------------------------------

void readField(const JsonReader& r, QStringView key, double& out) {
    // An empty result leaves `out` as it was, which is how a missing key keeps the field's
    // default; the other overloads work the same way.
    if (auto v = r.optNumber(key)) {
        out = *v;
    }
}
void readField(const JsonReader& r, QStringView key, float& out) {
    if (auto v = r.optFloat(key)) {
        out = *v;
    }
}
void readField(const JsonReader& r, QStringView key, bool& out) {
    if (auto v = r.optBoolean(key)) {
        out = *v;
    }
}
void readField(const JsonReader& r, QStringView key, QString& out) {
    if (auto v = r.optString(key)) {
        out = *v;
    }
}
void readField(const JsonReader& r, QStringView key, std::optional<QUrl>& out) {
    if (auto v = r.optUrl(key)) {
        out = *v;
    }
}
void readField(const JsonReader& r, QStringView key, CodableColor& out) {
    if (auto v = r.optional(key, [](const QJsonValue& j, const QString& p) {
            return CodableColor::fromJson(j, p);
        })) {
        out = *v;
    }
}
void readField(const JsonReader& r, QStringView key, QList<CodableColor>& out) {
    if (auto v = r.optList(key, [](const QJsonValue& j, const QString& p) {
            return CodableColor::fromJson(j, p);
        })) {
        out = *v;
    }
}
template <class E>
requires std::is_enum_v<E>
void readField(const JsonReader& r, QStringView key, E& out) {
    // E{} serves only to select the name table by type; its value is ignored.
    if (auto v = r.optEnumeration(key, namesOf(E{}))) {
        out = *v;
    }
}

// --- Writing --------------------------------------------------------------------------------

void writeField(QJsonObject& o, const QString& key, double v) {
    o.insert(key, v);
}
void writeField(QJsonObject& o, const QString& key, float v) {
    o.insert(key, json::fromFloat(v));
}
void writeField(QJsonObject& o, const QString& key, bool v) {
    o.insert(key, v);
}
void writeField(QJsonObject& o, const QString& key, const QString& v) {
    o.insert(key, v);
}
void writeField(QJsonObject& o, const QString& key, const std::optional<QUrl>& v) {
    // Without a URL no key is written, and reading such an object back leaves the field empty
    // again.
    if (v) {
        o.insert(key, json::fromUrl(*v));
    }
}
void writeField(QJsonObject& o, const QString& key, const CodableColor& v) {
    o.insert(key, v.toJson());
}
void writeField(QJsonObject& o, const QString& key, const QList<CodableColor>& v) {
    o.insert(key, JsonWriter::array(v, [](const CodableColor& c) { return c.toJson(); }));
}
template <class E>
requires std::is_enum_v<E>
void writeField(QJsonObject& o, const QString& key, E v) {
    // Storing the name instead of the number lets cases be reordered without changing the meaning
    // of saved styles; renaming one does change it.
    o.insert(key, caseName(v));
}

}  // namespace

const StylePreset& StylePreset::defaults() {
    // Built once, at the first call, and shared by all callers from then on.
    static const StylePreset preset = StylePreset().sanitized();
    return preset;
}

StylePreset StylePreset::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader reader(json::toObject(value, path), path);
    StylePreset style;
// Joins an empty UTF-16 literal with the field's name, so padding is read from u"padding".
// Renaming a field therefore renames its key in saved documents.
#define QUILLORBIT_STYLE_READ(type, name, def, rule) readField(reader, u"" #name, style.name);
    QUILLORBIT_STYLE_PRESET_FIELDS(QUILLORBIT_STYLE_READ)
#undef QUILLORBIT_STYLE_READ
    style.sanitizeForUse();
    return style;
}

QJsonObject StylePreset::toJson() const {
    QJsonObject o;
#define QUILLORBIT_STYLE_WRITE(type, name, def, rule) writeField(o, QStringLiteral(#name), name);
    QUILLORBIT_STYLE_PRESET_FIELDS(QUILLORBIT_STYLE_WRITE)
#undef QUILLORBIT_STYLE_WRITE
    return o;
}

void StylePreset::sanitizeForUse() {
// The row of padding expands to repair(padding, double(80.0), range(0, 180)). The conversion to
// the field's type also turns std::nullopt into an empty optional of the right kind.
#define QUILLORBIT_STYLE_REPAIR(type, name, def, rule) repair(name, type(def), rule);
    QUILLORBIT_STYLE_PRESET_FIELDS(QUILLORBIT_STYLE_REPAIR)
#undef QUILLORBIT_STYLE_REPAIR
    // A gradient needs two colours; a single leftover colour is dropped with the rest.
    if (backgroundType == BackgroundType::gradient && backgroundGradientColors.size() < 2) {
        // Depends on backgroundType, so with a solid or image background a list of one colour
        // stays. After switching such a style to a gradient it has to be sanitised again to get
        // its two colours.
        backgroundGradientColors = fallbackGradient();
    }
}

StylePreset StylePreset::sanitized() const {
    StylePreset copy = *this;
    copy.sanitizeForUse();
    return copy;
}

QList<CodableColor> StylePreset::fallbackGradient() {
    // Has to hold from two to four colours, or a second sanitising would change the list again.
    return {CodableColor{0.07, 0.08, 0.095, 1}, CodableColor{0.23, 0.25, 0.31, 1}};
}

}  // namespace quillorbit
