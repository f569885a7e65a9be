#pragma once

#include <QRectF>

#include <optional>

namespace quillorbit {

class EditorVM;

// The ruler's drag: scrubs the playhead and selects a time range in the editor. The press
// anchors the range's start; only the end follows the pointer, so a drag to the left leaves the
// start later than the end. Drags are ignored while a block of some row is being dragged.
class RangeSelection {
  public:
    explicit RangeSelection(EditorVM& editor) : editor_(editor) {}

    // The playhead length the timeline maps onto its width: the editor's duration when
    // positive, at least 0.001, else 0.001.
    static double safeDuration(double duration);
    // The time under pointer x in a ruler `width` wide that maps 0...`safeDuration`: x pinned
    // to the ruler, NaN to its start.
    static double timeAt(double x, double width, double safeDuration);

    // One change of the drag at pointer x (ruler coordinates) in a ruler `width` wide.
    void change(double x, double width);
    // The drag's end.
    void end();
    bool isDragging() const { return isDragging_; }

    // The band over the rows for a selected range, in content coordinates; none unless both
    // ends are set and at least 0.05 s apart. At least 2 wide, not clamped to the content.
    static std::optional<QRectF> band(std::optional<double> start, std::optional<double> end,
                                      double safeDuration, double width, double height);

  private:
    EditorVM& editor_;
    bool isDragging_ = false;
    std::optional<double> dragAnchorTime_;
};

}  // namespace quillorbit
