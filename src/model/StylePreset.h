#pragma once

#include "model/CodableColor.h"
#include "model/StyleEnums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The style's fields in declaration order, one row each: X(type, name, default, rule).
// The JSON key of a field is its name. `rule` is how the sanitiser repairs the field:
//   keep()               left alone
//   range(lo, hi)        not finite → the default; finite → clamped to lo..hi (floats in 32 bits)
//   dimension(lo, hi)    finite and > 0 → clamped to lo..hi; anything else → 0
//   colour()             the colour repair of CodableColor::sanitized()
//   gradient()           at most four colours, each repaired (see StylePreset::sanitize)
// Declaration, defaults, reading, writing and repair are all generated from this one table.
#define QUILLORBIT_STYLE_PRESET_FIELDS(X)                                               \
    /* Background */                                                                    \
    X(BackgroundType, backgroundType, BackgroundType::solid, keep())                    \
    X(CodableColor, backgroundColor, (CodableColor{0.11, 0.11, 0.12, 1}), colour())     \
    X(QList<CodableColor>, backgroundGradientColors, QList<CodableColor>(), gradient()) \
    X(double, backgroundGradientAngle, 0.0, range(0, 360))                              \
    X(std::optional<QUrl>, backgroundImageURL, std::nullopt, keep())                    \
    /* Screen frame */                                                                  \
    X(double, padding, 80.0, range(0, 180))                                             \
    X(double, cornerRadius, 16.0, range(0, 100))                                        \
    X(double, margin, 0.0, range(0, 200))                                               \
    X(bool, shadowEnabled, true, keep())                                                \
    X(double, shadowRadius, 40.0, range(0, 100))                                        \
    X(double, shadowOffsetX, 0.0, range(-50, 50))                                       \
    X(double, shadowOffsetY, 20.0, range(-50, 50))                                      \
    X(float, shadowOpacity, 0.3f, range(0, 1))                                          \
    X(CodableColor, shadowColor, (CodableColor{0, 0, 0, 1}), colour())                  \
    /* Motion blur, cursor and automatic zoom */                                        \
    X(bool, motionBlurEnabled, true, keep())                                            \
    X(float, motionBlurStrength, 3.0f, range(0, 12))                                    \
    X(double, cursorScale, 1.5, range(0.5, 3))                                          \
    X(CursorMovementStyle, cursorStyle, CursorMovementStyle::default_, keep())          \
    X(bool, hideStaticCursor, true, keep())                                             \
    X(bool, loopCursorPosition, false, keep())                                          \
    X(bool, useHighResCursors, true, keep())                                            \
    X(double, autoZoomScale, 1.45, range(1.05, 2.4))                                    \
    /* Click sounds and background music */                                             \
    X(bool, clickSoundEnabled, true, keep())                                            \
    X(float, clickSoundVolume, 0.38f, range(0, 1))                                      \
    X(ClickSoundStyle, clickSoundStyle, ClickSoundStyle::provided, keep())              \
    X(std::optional<QUrl>, clickSoundFileURL, std::nullopt, keep())                     \
    X(std::optional<QUrl>, backgroundMusicURL, std::nullopt, keep())                    \
    X(float, backgroundMusicVolume, 0.25f, range(0, 1))                                 \
    X(bool, backgroundMusicLoop, true, keep())                                          \
    X(double, backgroundMusicFadeIn, 0.6, range(0, 5))                                  \
    X(double, backgroundMusicFadeOut, 0.8, range(0, 5))                                 \
    X(bool, backgroundMusicDuckingEnabled, false, keep())                               \
    X(float, backgroundMusicDuckingVolume, 0.18f, range(0, 1))                          \
    /* Recorded audio */                                                                \
    X(float, sourceAudioVolume, 1.0f, range(0, 1))                                      \
    X(float, micAudioVolume, 1.0f, range(0, 1))                                         \
    X(bool, micNoiseReductionEnabled, true, keep())                                     \
    X(float, micNoiseGateThreshold, -45.0f, range(-65, -25))                            \
    /* Webcam bubble */                                                                 \
    X(WebcamPosition, webcamPosition, WebcamPosition::bottomRight, keep())              \
    X(double, webcamSize, 220.0, range(96, 420))                                        \
    X(double, webcamWidth, 0.0, dimension(96, 420))                                     \
    X(double, webcamHeight, 0.0, dimension(96, 320))                                    \
    X(WebcamShape, webcamShape, WebcamShape::roundedRect, keep())                       \
    X(double, webcamCornerRadius, 36.0, range(0, 96))                                   \
    X(bool, webcamMirror, false, keep())                                                \
    X(double, webcamOffsetX, 0.0, range(-480, 480))                                     \
    X(double, webcamOffsetY, 0.0, range(-360, 360))                                     \
    X(double, webcamZoomScale, 0.9, range(0.35, 1.2))                                   \
    X(bool, webcamEnhanceEnabled, true, keep())                                         \
    X(float, webcamBrightness, 0.035f, range(-0.08, 0.12))                              \
    X(float, webcamContrast, 1.06f, range(0.9, 1.22))                                   \
    X(float, webcamSaturation, 1.08f, range(0.8, 1.35))                                 \
    X(bool, webcamBorderEnabled, true, keep())                                          \
    X(double, webcamBorderWidth, 2.0, range(0, 8))                                      \
    X(CodableColor, webcamBorderColor, (CodableColor{1, 1, 1, 1}), colour())            \
    X(bool, webcamShadowEnabled, true, keep())                                          \
    X(double, webcamShadowRadius, 26.0, range(0, 80))                                   \
    X(float, webcamShadowOpacity, 0.32f, range(0, 0.8))                                 \
    /* Keyboard-shortcut badges and key sounds */                                       \
    X(bool, showKeyboardShortcuts, true, keep())                                        \
    X(ShortcutPosition, shortcutBadgePosition, ShortcutPosition::bottomCenter, keep())  \
    X(ShortcutBadgeStyle, shortcutBadgeStyle, ShortcutBadgeStyle::pillDark, keep())     \
    X(double, shortcutBadgeDuration, 1.2, range(0.4, 3))                                \
    X(double, shortcutBadgeFontSize, 18.0, range(12, 34))                               \
    X(float, shortcutBadgeBackgroundOpacity, 1.0f, range(0.15, 1))                      \
    X(bool, shortcutBadgeUseCustomColors, false, keep())                                \
    X(CodableColor, shortcutBadgeBackgroundColor, (CodableColor{0, 0, 0, 1}), colour()) \
    X(CodableColor, shortcutBadgeTextColor, (CodableColor{1, 1, 1, 1}), colour())       \
    X(bool, shortcutBadgeShowSingleKeys, true, keep())                                  \
    X(bool, keyboardSoundEnabled, true, keep())                                         \
    X(float, keyboardSoundVolume, 0.28f, range(0, 1))                                   \
    X(KeyboardSoundStyle, keyboardSoundStyle, KeyboardSoundStyle::provided, keep())     \
    X(std::optional<QUrl>, keyboardSoundFileURL, std::nullopt, keep())                  \
    /* Subtitles and watermark */                                                       \
    X(SubtitlePosition, subtitlePosition, SubtitlePosition::bottomCenter, keep())       \
    X(double, subtitleFontSize, 24.0, range(16, 42))                                    \
    X(float, subtitleBackgroundOpacity, 0.7f, range(0, 1))                              \
    X(bool, watermarkEnabled, false, keep())                                            \
    X(QString, watermarkText, QString(), keep())                                        \
    X(WatermarkPosition, watermarkPosition, WatermarkPosition::topRight, keep())        \
    X(float, watermarkOpacity, 0.45f, range(0.12, 1))                                   \
    X(double, watermarkScale, 1.0, range(0.7, 2.2))

namespace quillorbit {

// The look of one project's output video: background, screen frame, motion blur, cursor,
// automatic zoom strength, click and key sounds, music and audio levels, microphone clean-up,
// webcam bubble, keyboard-shortcut badges, subtitles and watermark. A plain value.
struct StylePreset {
#define QUILLORBIT_STYLE_DECLARE(type, name, def, rule) type name = def;
    QUILLORBIT_STYLE_PRESET_FIELDS(QUILLORBIT_STYLE_DECLARE)
#undef QUILLORBIT_STYLE_DECLARE

    // The record every new project starts from: the field defaults (which the sanitiser
    // leaves unchanged).
    static const StylePreset& defaults();

    // Every key is optional: a missing or null key keeps the field's default. A value of the
    // wrong type, an unknown case name, an invalid URL or an incomplete colour throws
    // JsonDecodeError. The result is sanitised.
    static StylePreset fromJson(const QJsonValue& value, const QString& path = {});
    // Every field under its name; the four URLs only when present.
    QJsonObject toJson() const;

    // Repairs in place: colours get the colour repair; the gradient list keeps at most four
    // colours and, for a gradient background, at least two (else the two fallback colours);
    // ranged numbers are clamped, a non-finite one takes its default; the webcam width and
    // height are 0 or inside their ranges. Booleans, cases, URLs and the watermark text stay.
    // Applying it twice gives the same record as once.
    void sanitizeForUse();
    StylePreset sanitized() const;

    // The gradient used when a gradient background has fewer than two colours.
    static QList<CodableColor> fallbackGradient();

    bool operator==(const StylePreset&) const = default;
};

}  // namespace quillorbit
