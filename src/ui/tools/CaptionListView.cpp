#include "ui/tools/CaptionListView.h"

#include <cstdlib>

namespace quillorbit {

namespace {

// More rows than a screen of the sheet holds.
constexpr int kLongJump = 64;

}  // namespace

CaptionListView::CaptionListView(QWidget* parent) : FlatTreeView(parent) {
    setUniformRowHeights(false);
}

void CaptionListView::scrollContentsBy(int dx, int dy) {
    // `dy` counts rows. The tree view moves open rows by measuring every row between each of
    // them and the new top; after a long jump the sheet closes those rows and opens the ones
    // now on screen (it follows the scroll bar), so the list is only drawn again.
    if (dx == 0 && std::abs(dy) > kLongJump) {
        viewport()->update();
        return;
    }
    QTreeView::scrollContentsBy(dx, dy);
}

void CaptionListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    FlatTreeView::dataChanged(topLeft, bottomRight, roles);
    updateEditorGeometries();
}

}  // namespace quillorbit
