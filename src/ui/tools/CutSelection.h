#pragma once

#include <QString>

#include <optional>

namespace quillorbit {

// The cut tool's own range on its strip, and the strip's arithmetic. Times map to x = t / D′ ×
// W, where D′ is the clip's duration when positive and finite, at least 0.001 s (the ruler's
// RangeSelection::safeDuration); the strip maps the pointer to time as the ruler does.
//
// `start` is where the current drag began and `end` follows the pointer, so `end` may be the
// smaller. A press already counts as a drag (both ends at the press time).
class CutSelection {
  public:
    // Shortest span that can be cut; this long or shorter stays disabled.
    static constexpr double kMinimumSpan = 0.5;

    // A horizontal extent on the strip, in points.
    struct Band {
        double x = 0;
        double width = 0;
    };

    // The band of a cut from `startTime` to `endTime`, its times clamped into the clip first
    // (a cut that ends before it starts or lies past the end is 0 wide).
    static Band cutBand(double startTime, double endTime, double duration, double width);
    // The playhead line's centre, not clamped to the strip.
    static double positionOf(double time, double duration, double width);
    // "m:ss - m:ss" of a cut's own times.
    static QString rangeText(double startTime, double endTime);

    double start() const { return start_; }
    double end() const { return end_; }
    bool isSelecting() const { return isSelecting_; }
    double lower() const;
    double upper() const;
    double span() const;

    // A change of the drag at `x` points on a strip `width` points wide: the time under the
    // pointer, pinned to 0...D′. The first change of a drag anchors `start` there.
    double drag(double x, double width, double duration);
    void endDrag() { isSelecting_ = false; }
    void reset();

    bool canCut() const;
    bool canReset() const;
    // "Selection: m:ss" while the span can be cut, else nothing.
    std::optional<QString> selectionText() const;
    // The red band of the selection while it can be cut, not clamped to the strip.
    std::optional<Band> selectionBand(double duration, double width) const;

  private:
    double start_ = 0;
    double end_ = 0;
    bool isSelecting_ = false;
};

}  // namespace quillorbit
