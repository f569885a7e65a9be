#pragma once

#include <QString>

#include <optional>

namespace quillorbit {

// The speed tool's range and multiplier rules. The range's ends are kept as set (either may be
// the larger); the smaller is the start wherever it is used.
struct SpeedRange {
    double startTime = 0;
    double endTime = 0;

    bool operator==(const SpeedRange&) const = default;

    // Shortest range the timeline selection or Apply takes.
    static constexpr double kMinimumSpan = 0.25;

    // The clip's duration for the tool: 0 when not finite, else at least 0.
    static double clipDuration(double duration);
    // The timeline's selection in order when both ends are set and at least 0.25 s apart,
    // else the whole clip.
    static SpeedRange fromSelection(std::optional<double> a, std::optional<double> b,
                                    double duration);
    // One second either side of the playhead, cut to 0...D.
    static SpeedRange aroundPlayhead(double playhead, double duration);
    static SpeedRange wholeClip(double duration);

    double lower() const;
    double upper() const;
    // Apply needs a range of at least 0.25 s and a multiplier other than 1 (within 0.001).
    static bool canApply(const SpeedRange& range, double multiplier);
    // Whether a preset button of `preset` shows as the current one for `multiplier`.
    static bool isCurrent(double multiplier, double preset);
    // "%.2fx".
    static QString multiplierText(double multiplier);
};

}  // namespace quillorbit
