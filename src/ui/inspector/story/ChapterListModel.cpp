#include "ui/inspector/story/ChapterListModel.h"

#include <QSize>

namespace quillorbit {

ChapterListModel::ChapterListModel(QObject* parent) : QAbstractListModel(parent) {}

int ChapterListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(markers_.size());
}

QVariant ChapterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= markers_.size()) {
        return {};
    }
    // The rows draw their own fields; a title painted by the list would show through the gaps
    // between them and under the trash button.
    if (role == Qt::AccessibleTextRole) {
        return markers_[index.row()].title;
    }
    if (role == Qt::SizeHintRole) {
        return QSize(0, rowHeight_);
    }
    return {};
}

void ChapterListModel::setRowHeight(int height) {
    if (height == rowHeight_) {
        return;
    }
    rowHeight_ = height;
    if (!markers_.isEmpty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::SizeHintRole});
    }
}

void ChapterListModel::sync(const QList<ChapterMarker>& markers) {
    QList<QUuid> order;
    order.reserve(markers.size());
    for (const ChapterMarker& m : markers) {
        order.append(m.id);
    }
    if (order == order_) {
        // The same markers in the same order: only the edited ones change.
        for (qsizetype i = 0; i < markers.size(); ++i) {
            if (!(markers_[i] == markers[i])) {
                markers_[i] = markers[i];
                emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
            }
        }
        return;
    }
    const bool sameMarkers = order.size() == order_.size() &&
                             std::all_of(order.cbegin(), order.cend(),
                                         [this](const QUuid& id) { return rows_.contains(id); });
    if (!sameMarkers) {
        beginResetModel();
        markers_ = markers;
        order_ = std::move(order);
        reindex();
        endResetModel();
        return;
    }
    // A time edit re-sorted the list: the rows move, and so do the views' open rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    QList<QUuid> persistentIds;
    persistentIds.reserve(persistent.size());
    for (const QModelIndex& i : persistent) {
        persistentIds.append(order_[i.row()]);
    }
    markers_ = markers;
    order_ = std::move(order);
    reindex();
    QModelIndexList moved;
    moved.reserve(persistentIds.size());
    for (const QUuid& id : std::as_const(persistentIds)) {
        moved.append(index(rowOf(id)));
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ChapterListModel::reindex() {
    rows_.clear();
    rows_.reserve(order_.size());
    for (qsizetype i = 0; i < order_.size(); ++i) {
        rows_.insert(order_[i], static_cast<int>(i));
    }
}

}  // namespace quillorbit
