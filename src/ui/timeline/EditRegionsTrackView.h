#pragma once

#include "ui/timeline/TimelineTrackRow.h"

namespace quillorbit {

// The row of cuts, speed changes and hidden-cursor ranges: one block per edit action, with the
// selected time range drawn as a band behind them. No header.
class EditRegionsTrackView : public TimelineTrackRow {
    Q_OBJECT

  public:
    static constexpr int kHeight = 36;

    explicit EditRegionsTrackView(EditorVM& editor, QWidget* parent = nullptr);

    // The band of the selected range in row coordinates, if one is drawn.
    std::optional<QRectF> rangeBand() const;

  protected:
    QList<BlockEntry> blockEntries() const override;
    void paintBelowBlocks(QPainter& painter) const override;
    void paintAboveBlocks(QPainter& painter) const override;
};

}  // namespace quillorbit
