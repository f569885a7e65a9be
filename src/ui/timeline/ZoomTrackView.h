#pragma once

#include "ui/timeline/TimelineTrackRow.h"

#include <optional>

namespace quillorbit {

// The zoom row: one block per zoom segment, and a click on its empty part adds a zoom there
// and opens the zoom tool.
class ZoomTrackView : public TimelineTrackRow {
    Q_OBJECT

  public:
    static constexpr int kHeight = 50;
    // A press that travels this far in either direction before its release is not a click.
    static constexpr double kClickTolerance = 3;

    explicit ZoomTrackView(EditorVM& editor, QWidget* parent = nullptr);

    // The time a press released at `end` after travelling `travel` adds a zoom at, or none
    // when it travelled too far; pure, for a row `width` wide spanning `duration` seconds.
    static std::optional<double> clickTime(QPointF end, QPointF travel, double width,
                                           double duration);

  protected:
    QList<BlockEntry> blockEntries() const override;
    void paintBelowBlocks(QPainter& painter) const override;
    void paintAboveBlocks(QPainter& painter) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<QPointF> pressPosition_;
};

}  // namespace quillorbit
