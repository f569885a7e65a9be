#pragma once

#include "model/Geometry.h"
#include "model/RecordingProject.h"

namespace quillorbit {

// The editor's reading of a project's length and picture size. Pure; any thread.
class EditorProjectMetrics {
  public:
    EditorProjectMetrics() = delete;

    // Seconds of the project's duration when finite and positive, else 0.
    static double duration(const RecordingProject& project);
    // The stored source width and height when positive, else 1920 and 1080 (each on its own).
    static double sourceWidth(const RecordingProject& project);
    static double sourceHeight(const RecordingProject& project);
    static Size sourceSize(const RecordingProject& project);
};

// A time range in seconds.
struct TimeRange {
    double start = 0;
    double end = 0;

    double length() const { return end - start; }
    bool operator==(const TimeRange&) const = default;
};

// The rule by which dragged or typed times of timeline items are kept inside the project.
class TimelineRange {
  public:
    TimelineRange() = delete;

    // The shortest item the rule makes (unless the project itself is shorter).
    static constexpr double kMinimumLength = 0.2;

    // start = max(min(s, D − 0.2), 0); end = min(max(e, start + 0.2), D): at least 0.2 s long
    // and inside 0...D; in a project shorter than 0.2 s the whole project.
    static TimeRange retimed(double start, double end, double duration);
};

}  // namespace quillorbit
