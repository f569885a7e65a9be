#pragma once

#include <QList>

#include <optional>

namespace quillorbit {

// Where the ruler puts its whole-second ticks: a "nice" step (1 s, 2 s, 5 s, ... 1 h, then
// whole hours) chosen so that the labels keep at least a given distance apart.
class TimelineTickPlanner {
  public:
    TimelineTickPlanner() = delete;

    // Longest length planned; longer ones are planned as this length.
    static constexpr double kMaxSeconds = 1e12;

    // Tick times in whole seconds, ascending, never empty: 0, step, 2 × step, ... up to the
    // length rounded up, which is always the last tick. [0] for a length that is not a positive
    // finite number. A spacing of 1 or less counts as 1.
    static QList<qint64> ticks(double duration, double width, double minimumSpacing);

    // The first table step of at least `seconds`; beyond an hour, whole hours.
    static qint64 niceStep(double seconds);

    // "m:ss" with minutes not folded into hours; negative values count as 0.
    static QString label(qint64 seconds);

    // Where the label of the tick at `x` is centred on a ruler `rulerWidth` wide, for a label
    // `labelWidth` wide: under its mark, moved inwards just enough to show whole when the mark
    // is near an edge. None for a tick outside the ruler (the end tick of a length that is not
    // a whole number of seconds lies beyond the right edge): such a tick draws neither mark
    // nor label.
    static std::optional<double> labelCentre(double x, double labelWidth, double rulerWidth);
};

}  // namespace quillorbit
