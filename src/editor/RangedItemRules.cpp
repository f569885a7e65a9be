/*
 * Creates timed items with default values and brings existing ones back within a recording's
 * duration. Items are taken and returned by value, so the caller has to store the result. Camera
 * layouts, effect segments and title cards are repaired through clampedRange() with a minimum of
 * 0.4 seconds, while overlays follow their own time rules. Every duration first goes through
 * finiteDuration(), and NaN times are replaced before they are compared.
 */
#include "editor/RangedItemRules.h"

#include <QDateTime>

#include <cmath>

namespace quillorbit {

namespace {

double finiteDuration(double duration) {
    // An infinite or NaN duration counts as 0, which collapses the ranges built from it instead of
    // letting NaN spread through the comparisons.
    return std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
}

// A present volume within 0...1.
std::optional<float> clampedVolume(std::optional<float> volume) {
    // An absent volume stays absent instead of turning into 0, which would be a volume of its own.
    if (!volume) {
        return std::nullopt;
    }
    return static_cast<float>(RangedItemRules::clamped(*volume, 0, 1));
}

}  // namespace

double RangedItemRules::clamped(double value, double low, double high) {
    // std::clamp needs low <= high, so an upper bound below the lower one is raised to it and the
    // result is low.
    return std::isnan(value) ? low : std::clamp(value, low, std::max(low, high));
}

TimeRange RangedItemRules::clampedRange(double start, double end, double duration, double minimum) {
    const double d = finiteDuration(duration);
    // The start is settled first, pulled back to leave room for the minimum, and the end then
    // follows from it. With a duration of 10 and a minimum of 0.4, 9.8 to 9.9 becomes 9.6 to 10,
    // and a reversed 5 to 2 becomes 5 to 5.4. The duration wins over the minimum: in 0.3 seconds
    // the range is 0 to 0.3.
    const double s = std::max(std::min(std::isnan(start) ? 0.0 : start, d - minimum), 0.0);
    const double e = std::min(std::max(std::isnan(end) ? 0.0 : end, s + minimum), d);
    return {s, e};
}

CameraLayoutSegment RangedItemRules::newCameraLayout(CameraLayoutMode mode, double time,
                                                     double duration) {
    const double d = finiteDuration(duration);
    const double start = clamped(time, 0, d);
    // The layout lasts 5 seconds or up to the end, so one added at 8 in a 10 second recording runs
    // from 8 to 10.
    return {QUuid::createUuid(), start, std::min(start + 5, d), mode};
}

CameraLayoutSegment RangedItemRules::repaired(CameraLayoutSegment layout, double duration) {
    const TimeRange range = clampedRange(layout.startTime, layout.endTime, duration, 0.4);
    layout.startTime = range.start;
    layout.endTime = range.end;
    return layout;
}

std::optional<EffectSegment> RangedItemRules::newEffectSegment(double start, double end,
                                                               EffectSegmentPreset preset,
                                                               double duration) {
    const TimeRange range = clampedRange(start, end, duration, 0.4);
    // A zero duration leaves the range 0 to 0, and no segment is made for it.
    if (!(range.start < range.end)) {
        return std::nullopt;
    }
    EffectSegment segment;
    segment.id = QUuid::createUuid();
    segment.startTime = range.start;
    segment.endTime = range.end;
    segment.createdAt = QDateTime::currentDateTimeUtc();
    applyPreset(preset, segment);
    return segment;
}

EffectSegment RangedItemRules::repaired(EffectSegment segment, double duration) {
    const TimeRange range = clampedRange(segment.startTime, segment.endTime, duration, 0.4);
    segment.startTime = range.start;
    segment.endTime = range.end;
    // A name of spaces alone counts as missing; any other name is kept untrimmed.
    if (segment.name.trimmed().isEmpty()) {
        segment.name = QStringLiteral("Effect Segment");
    }
    segment.sourceAudioVolume = clampedVolume(segment.sourceAudioVolume);
    segment.micAudioVolume = clampedVolume(segment.micAudioVolume);
    segment.musicVolume = clampedVolume(segment.musicVolume);
    return segment;
}

TitleCardSegment RangedItemRules::newTitleCard(TitleCardKind kind, double time,
                                               const RecordingProject& project, double duration) {
    const double d = finiteDuration(duration);
    const auto& share = project.sharePageSettings;
    TitleCardSegment card;
    card.id = QUuid::createUuid();
    card.kind = kind;
    card.accentColor = share ? share->accentColor : defaultAccent();
    // Used by the intro and the outro; a section shortens it to 2.0. The given time matters only
    // to a section, as the other two are tied to the ends of the recording.
    double length = 2.4;
    switch (kind) {
        case TitleCardKind::intro:
            card.startTime = 0;
            card.title = share && share->resolvedTitleFallback() ? *share->resolvedTitleFallback()
                                                                 : project.title;
            card.style = TitleCardStyle::cinematic;
            card.backgroundOpacity = 0.82f;
            break;
        case TitleCardKind::section:
            card.startTime = clamped(time, 0, d);
            length = 2.0;
            card.title = QStringLiteral("New section");
            card.subtitle = QStringLiteral("Key point");
            card.style = TitleCardStyle::lowerThird;
            card.backgroundOpacity = 0.72f;
            break;
        case TitleCardKind::outro:
            // The card starts 2.2 seconds before the end but is 2.4 long, so the cap below makes
            // it finish exactly at the end: 7.8 to 10 for a duration of 10.
            card.startTime = std::max(d - 2.2, 0.0);
            card.title = QStringLiteral("Thanks for watching");
            card.style = TitleCardStyle::cinematic;
            card.backgroundOpacity = 0.82f;
            break;
    }
    card.endTime = std::min(card.startTime + length, d);
    return card;
}

TitleCardSegment RangedItemRules::repaired(TitleCardSegment card, double duration, bool trimTexts) {
    const TimeRange range = clampedRange(card.startTime, card.endTime, duration, 0.4);
    card.startTime = range.start;
    card.endTime = range.end;
    // Trimming is left to the caller, while the times and the opacity are corrected either way.
    if (trimTexts) {
        card.title = card.title.trimmed();
        card.subtitle = card.subtitle.trimmed();
    }
    card.backgroundOpacity = static_cast<float>(clamped(card.backgroundOpacity, 0.1, 0.95));
    return card;
}

OverlayElement RangedItemRules::newOverlay(OverlayType type, double time, double duration) {
    const double d = finiteDuration(duration);
    OverlayElement overlay;
    overlay.id = QUuid::createUuid();
    overlay.type = type;
    overlay.startTime = std::isnan(time) ? 0.0 : std::max(time, 0.0);
    // Here the half second minimum wins over the duration: an overlay added at 9.8 of 10 ends at
    // 10.3, and repaired() later cuts it to 10.
    overlay.endTime = std::max(std::min(overlay.startTime + 3, d), overlay.startTime + 0.5);
    overlay.intensity = 0.75f;
    switch (type) {
        case OverlayType::blur:
            overlay.rect = Rect(0.32, 0.34, 0.36, 0.18);
            break;
        case OverlayType::highlight:
            overlay.rect = Rect(0.30, 0.28, 0.40, 0.28);
            break;
        case OverlayType::spotlight:
            overlay.rect = Rect(0.30, 0.28, 0.40, 0.28);
            overlay.intensity = 0.55f;
            break;
        case OverlayType::text:
            overlay.rect = Rect(0.28, 0.74, 0.44, 0.12);
            overlay.text = QStringLiteral("Callout");
            break;
    }
    return overlay;
}

OverlayElement RangedItemRules::repaired(OverlayElement overlay, double duration) {
    const double d = finiteDuration(duration);
    overlay.startTime = clamped(overlay.startTime, 0, d);
    // The start is not pulled back to make room, unlike in clampedRange(): an overlay starting at
    // 9.9 of 10 keeps its start and lasts 0.1 seconds.
    overlay.endTime = std::min(
        std::max(std::isnan(overlay.endTime) ? 0.0 : overlay.endTime, overlay.startTime + 0.2), d);
    // Sides are fractions of at most 1, so the room left for the origin below is never negative. A
    // negative side counts by its size, -0.3 as 0.3.
    const auto side = [](double v) { return std::isnan(v) ? 0.05 : clamped(std::abs(v), 0.05, 1); };
    const double width = side(overlay.rect.width());
    const double height = side(overlay.rect.height());
    // The size is kept and the origin gives way: at a width of 0.36, an x of 0.9 moves back to
    // 0.64.
    const auto origin = [](double v, double room) {
        return std::isnan(v) ? 0.0 : std::max(std::min(v, room), 0.0);
    };
    overlay.rect = Rect(origin(overlay.rect.x(), 1 - width), origin(overlay.rect.y(), 1 - height),
                        width, height);
    overlay.intensity = static_cast<float>(clamped(overlay.intensity, 0, 1));
    return overlay;
}

}  // namespace quillorbit
