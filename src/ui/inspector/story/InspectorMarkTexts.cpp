/*
 * Turns counts, seconds and enumeration cases into the text the inspector cards show, and reads
 * typed seconds back. The sentences with a number share counted(), which handles the plural.
 * timeText() and parseTime() are a pair and need the same locale, or a decimal comma written by
 * one is misread by the other. The option tables are constant, so there is no state to guard.
 */
#include "ui/inspector/story/InspectorMarkTexts.h"

#include <cmath>

namespace quillorbit {

namespace {

// Table order is display order: the cards loop over these entries to make their buttons and menu
// items, so a new entry here also adds a control there.
constexpr OptionLabel<OverlayType> kOverlayTypes[] = {{OverlayType::blur, "Blur"},
                                                      {OverlayType::highlight, "Highlight"},
                                                      {OverlayType::spotlight, "Spotlight"},
                                                      {OverlayType::text, "Text"}};
constexpr OptionLabel<TitleCardKind> kTitleCardKinds[] = {{TitleCardKind::intro, "Intro"},
                                                          {TitleCardKind::section, "Section"},
                                                          {TitleCardKind::outro, "Outro"}};
constexpr OptionLabel<TitleCardStyle> kTitleCardStyles[] = {
    {TitleCardStyle::cinematic, "Cinematic"},
    {TitleCardStyle::clean, "Clean"},
    {TitleCardStyle::gradient, "Gradient"},
    {TitleCardStyle::lowerThird, "Lower Third"}};
constexpr OptionLabel<WatermarkPosition> kWatermarkPositions[] = {
    {WatermarkPosition::topLeft, "Top Left"},
    {WatermarkPosition::topRight, "Top Right"},
    {WatermarkPosition::bottomLeft, "Bottom Left"},
    {WatermarkPosition::bottomRight, "Bottom Right"}};

}  // namespace

QString InspectorMarkTexts::counted(const QString& prefix, int n, const QString& noun) {
    return prefix + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + noun +
           (n == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
}

QString InspectorMarkTexts::fillerWordsRemoved(int n) {
    return n < 1 ? QStringLiteral("No filler words found.")
                 : counted(QStringLiteral("Removed"), n, QStringLiteral("filler word"));
}

QString InspectorMarkTexts::typingSpedUp(int n) {
    return n < 1 ? QStringLiteral("No typing segments found.")
                 : counted(QStringLiteral("Sped up"), n, QStringLiteral("typing segment"));
}

QString InspectorMarkTexts::timeText(double seconds, const QLocale& locale) {
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    // Three decimals are written first and then cut back: 1.5 goes "1.500" to "1.5", and 2 goes
    // "2.000" to "2." to "2". The point stops the loop, so 100 keeps its own zeros.
    QString text = locale.toString(seconds, 'f', 3);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit())) {
            // Chops by the digit's length, as a zero can take two UTF-16 units in some scripts.
            text.chop(locale.zeroDigit().size());
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    // -0.0004 rounds to "-0".
    return text == QStringLiteral("-0") ? locale.toString(0) : text;
}

std::optional<double> InspectorMarkTexts::parseTime(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The span points into a static table, so callers may keep it.
std::span<const OptionLabel<OverlayType>> InspectorMarkTexts::overlayTypes() {
    return kOverlayTypes;
}

std::span<const OptionLabel<TitleCardKind>> InspectorMarkTexts::titleCardKinds() {
    return kTitleCardKinds;
}

std::span<const OptionLabel<TitleCardStyle>> InspectorMarkTexts::titleCardStyles() {
    return kTitleCardStyles;
}

std::span<const OptionLabel<WatermarkPosition>> InspectorMarkTexts::watermarkPositions() {
    return kWatermarkPositions;
}

}  // namespace quillorbit
