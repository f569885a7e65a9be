#pragma once

#include "model/JsonReader.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace quillorbit {

// The enumerations of the style. Each is stored as its case name; the name tables list the
// cases in declaration order, which is also the order offered to pickers.

// Filling of the canvas behind the screen frame.
enum class BackgroundType { solid, gradient, image };
inline constexpr EnumName<BackgroundType> kBackgroundTypeNames[] = {
    {BackgroundType::solid, "solid"},
    {BackgroundType::gradient, "gradient"},
    {BackgroundType::image, "image"},
};
constexpr std::span<const EnumName<BackgroundType>> namesOf(BackgroundType) {
    return kBackgroundTypeNames;
}

// Smoothing of the drawn cursor's movement; `default_` is stored as "default".
enum class CursorMovementStyle { rapid, quick, default_, slow };
inline constexpr EnumName<CursorMovementStyle> kCursorMovementStyleNames[] = {
    {CursorMovementStyle::rapid, "rapid"},
    {CursorMovementStyle::quick, "quick"},
    {CursorMovementStyle::default_, "default"},
    {CursorMovementStyle::slow, "slow"},
};
constexpr std::span<const EnumName<CursorMovementStyle>> namesOf(CursorMovementStyle) {
    return kCursorMovementStyleNames;
}

// Sound added at each click.
enum class ClickSoundStyle { provided, mouse, trackpad, soft, typewriter, custom };
inline constexpr EnumName<ClickSoundStyle> kClickSoundStyleNames[] = {
    {ClickSoundStyle::provided, "provided"},     {ClickSoundStyle::mouse, "mouse"},
    {ClickSoundStyle::trackpad, "trackpad"},     {ClickSoundStyle::soft, "soft"},
    {ClickSoundStyle::typewriter, "typewriter"}, {ClickSoundStyle::custom, "custom"},
};
constexpr std::span<const EnumName<ClickSoundStyle>> namesOf(ClickSoundStyle) {
    return kClickSoundStyleNames;
}

// Sound added at each key press.
enum class KeyboardSoundStyle { provided, soft, mechanical, custom };
inline constexpr EnumName<KeyboardSoundStyle> kKeyboardSoundStyleNames[] = {
    {KeyboardSoundStyle::provided, "provided"},
    {KeyboardSoundStyle::soft, "soft"},
    {KeyboardSoundStyle::mechanical, "mechanical"},
    {KeyboardSoundStyle::custom, "custom"},
};
constexpr std::span<const EnumName<KeyboardSoundStyle>> namesOf(KeyboardSoundStyle) {
    return kKeyboardSoundStyleNames;
}

// Corner of the webcam bubble.
enum class WebcamPosition { bottomRight, bottomLeft, topRight, topLeft };
inline constexpr EnumName<WebcamPosition> kWebcamPositionNames[] = {
    {WebcamPosition::bottomRight, "bottomRight"},
    {WebcamPosition::bottomLeft, "bottomLeft"},
    {WebcamPosition::topRight, "topRight"},
    {WebcamPosition::topLeft, "topLeft"},
};
constexpr std::span<const EnumName<WebcamPosition>> namesOf(WebcamPosition) {
    return kWebcamPositionNames;
}

// Shape of the webcam bubble.
enum class WebcamShape { circle, roundedRect, square };
inline constexpr EnumName<WebcamShape> kWebcamShapeNames[] = {
    {WebcamShape::circle, "circle"},
    {WebcamShape::roundedRect, "roundedRect"},
    {WebcamShape::square, "square"},
};
constexpr std::span<const EnumName<WebcamShape>> namesOf(WebcamShape) {
    return kWebcamShapeNames;
}

// Where keyboard-shortcut badges appear.
enum class ShortcutPosition { bottomCenter, bottomLeft, bottomRight, topCenter };
inline constexpr EnumName<ShortcutPosition> kShortcutPositionNames[] = {
    {ShortcutPosition::bottomCenter, "bottomCenter"},
    {ShortcutPosition::bottomLeft, "bottomLeft"},
    {ShortcutPosition::bottomRight, "bottomRight"},
    {ShortcutPosition::topCenter, "topCenter"},
};
constexpr std::span<const EnumName<ShortcutPosition>> namesOf(ShortcutPosition) {
    return kShortcutPositionNames;
}

// Look of a keyboard-shortcut badge.
enum class ShortcutBadgeStyle { pillDark, pillLight, minimal, roundedRect };
inline constexpr EnumName<ShortcutBadgeStyle> kShortcutBadgeStyleNames[] = {
    {ShortcutBadgeStyle::pillDark, "pillDark"},
    {ShortcutBadgeStyle::pillLight, "pillLight"},
    {ShortcutBadgeStyle::minimal, "minimal"},
    {ShortcutBadgeStyle::roundedRect, "roundedRect"},
};
constexpr std::span<const EnumName<ShortcutBadgeStyle>> namesOf(ShortcutBadgeStyle) {
    return kShortcutBadgeStyleNames;
}

// Where captions appear.
enum class SubtitlePosition { bottomCenter, middleCenter, topCenter };
inline constexpr EnumName<SubtitlePosition> kSubtitlePositionNames[] = {
    {SubtitlePosition::bottomCenter, "bottomCenter"},
    {SubtitlePosition::middleCenter, "middleCenter"},
    {SubtitlePosition::topCenter, "topCenter"},
};
constexpr std::span<const EnumName<SubtitlePosition>> namesOf(SubtitlePosition) {
    return kSubtitlePositionNames;
}

// Corner of the watermark.
enum class WatermarkPosition { topLeft, topRight, bottomLeft, bottomRight };
inline constexpr EnumName<WatermarkPosition> kWatermarkPositionNames[] = {
    {WatermarkPosition::topLeft, "topLeft"},
    {WatermarkPosition::topRight, "topRight"},
    {WatermarkPosition::bottomLeft, "bottomLeft"},
    {WatermarkPosition::bottomRight, "bottomRight"},
};
constexpr std::span<const EnumName<WatermarkPosition>> namesOf(WatermarkPosition) {
    return kWatermarkPositionNames;
}

// The stored name of a style enumeration case.
template <class E>
QString caseName(E value) {
    return enumName(namesOf(E{}), value);
}

// The case stored as `name`; no value for any other string.
template <class E>
std::optional<E> caseFromName(QStringView name) {
    return enumFromName(namesOf(E{}), name);
}

}  // namespace quillorbit
