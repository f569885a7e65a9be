#pragma once

#include <QRect>

#include <optional>

class QWidget;

namespace quillorbit {

// Keeps a playhead step from repainting a whole timeline row: a step marks dirty only the strip
// where the row last drew its playhead and the strip where the playhead goes. The row reports
// where each of its paints drew the line, so that a repaint for another reason (a resize, a new
// duration) moves the strip along.
class PlayheadStrip {
  public:
    // `reach`: how far the row's drawing of the playhead extends on either side of its x.
    PlayheadStrip(QWidget& widget, double reach);

    // The playhead now stands at `x` in the widget (not finite: not drawn).
    void moveTo(double x);
    // A paint drew the playhead at `x`.
    void paintedAt(double x) { shown_ = x; }

    // The columns the playhead's drawing at `x` covers, over the widget's height.
    QRect strip(double x) const;

  private:
    QWidget& widget_;
    double reach_;
    std::optional<double> shown_;
};

}  // namespace quillorbit
