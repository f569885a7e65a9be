#pragma once

#include "model/CodableColor.h"
#include "model/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <span>

namespace quillorbit {

// Role of a title card in the video. The case name is also the identifier pickers use.
enum class TitleCardKind { intro, section, outro };
inline constexpr EnumName<TitleCardKind> kTitleCardKindNames[] = {
    {TitleCardKind::intro, "intro"},
    {TitleCardKind::section, "section"},
    {TitleCardKind::outro, "outro"},
};
inline constexpr TitleCardKind kAllTitleCardKinds[] = {TitleCardKind::intro, TitleCardKind::section,
                                                       TitleCardKind::outro};
constexpr std::span<const EnumName<TitleCardKind>> namesOf(TitleCardKind) {
    return kTitleCardKindNames;
}
inline QString toString(TitleCardKind e) {
    return enumName(namesOf(e), e);
}

// Look of a title card. The case name is also the identifier pickers use.
enum class TitleCardStyle { cinematic, clean, gradient, lowerThird };
inline constexpr EnumName<TitleCardStyle> kTitleCardStyleNames[] = {
    {TitleCardStyle::cinematic, "cinematic"},
    {TitleCardStyle::clean, "clean"},
    {TitleCardStyle::gradient, "gradient"},
    {TitleCardStyle::lowerThird, "lowerThird"},
};
inline constexpr TitleCardStyle kAllTitleCardStyles[] = {
    TitleCardStyle::cinematic, TitleCardStyle::clean, TitleCardStyle::gradient,
    TitleCardStyle::lowerThird};
constexpr std::span<const EnumName<TitleCardStyle>> namesOf(TitleCardStyle) {
    return kTitleCardStyleNames;
}
inline QString toString(TitleCardStyle e) {
    return enumName(namesOf(e), e);
}

// One title card shown over a range of the video.
struct TitleCardSegment {
    QUuid id;
    double startTime = 0;
    double endTime = 0;
    TitleCardKind kind = TitleCardKind::intro;
    TitleCardStyle style = TitleCardStyle::cinematic;
    QString title;
    QString subtitle;  // may be empty
    CodableColor accentColor;
    float backgroundOpacity = 0;  // 0 to 1

    // Every key required. Throws JsonDecodeError.
    static TitleCardSegment fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const TitleCardSegment&) const = default;
};

}  // namespace quillorbit
