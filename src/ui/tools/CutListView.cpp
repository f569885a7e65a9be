/*
 * Ties the cut model to the scrolling base view: row ids and numbers are looked up in the model,
 * and row widgets come from the caller's factory.
 */
#include "ui/tools/CutListView.h"

#include "ui/tools/CutListModel.h"

#include <QList>

#include <utility>

namespace quillorbit {

CutListView::CutListView(CutListModel& model, int rowHeight, MakeRow makeRow, QWidget* parent)
    : OnScreenRowsView(rowHeight, kShownRows, parent), model_(model), makeRow_(std::move(makeRow)) {
    model_.setRowHeight(rowHeight);
    showModel(model_);
    // An edited cut gets its row made again with the new range.
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                // A report about the size hint alone changes no range, so its rows are kept. An
                // empty role list, Qt's sign that anything may have changed, still remakes them.
                if (roles != QList<int>{Qt::SizeHintRole}) {
                    remakeRows(top.row(), bottom.row());
                }
            });
}

void CutListView::drawRow(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

QUuid CutListView::itemId(int row) const {
    return model_.cut(row).id;
}

int CutListView::itemRow(const QUuid& id) const {
    return model_.rowOf(id);
}

QWidget* CutListView::makeRowWidget(int row, QWidget* parent) {
    return makeRow_(model_.cut(row), parent);
}

}  // namespace quillorbit
