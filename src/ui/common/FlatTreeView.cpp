/*
 * Sets up a tree view to behave like a plain list whose rows fill the width; scrolling per item
 * makes the scroll bar's value a row index.
 */
#include "ui/common/FlatTreeView.h"

#include <QHeaderView>

namespace quillorbit {

FlatTreeView::FlatTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
}

}  // namespace quillorbit
