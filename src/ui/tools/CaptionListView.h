#pragma once

#include "ui/common/FlatTreeView.h"

namespace quillorbit {

// The caption sheet's list: a flat tree view, which works out the heights of the rows on
// screen only (a list view measures every caption whenever the list changes), scrolling by
// whole rows. A jump over many rows redraws the list instead of measuring every row it passes.
class CaptionListView : public FlatTreeView {
    Q_OBJECT

  public:
    explicit CaptionListView(QWidget* parent = nullptr);

  protected:
    void scrollContentsBy(int dx, int dy) override;
    // A caption typed longer or shorter changes its row's height: the open rows are placed
    // again (the tree view only redraws).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

}  // namespace quillorbit
