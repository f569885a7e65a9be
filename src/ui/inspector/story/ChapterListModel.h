#pragma once

#include "model/ChapterMarker.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

namespace quillorbit {

// The chapter markers of the "Chapters & Notes" card, one row per marker in the project's order.
// Following the project keeps the rows of markers that stay: an edit changes their data, a new
// order moves them (a view keeps their open rows and the focus in them), and only markers added
// or removed rebuild the list.
class ChapterListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit ChapterListModel(QObject* parent = nullptr);

    void sync(const QList<ChapterMarker>& markers);
    // The height of every row (Qt::SizeHintRole).
    void setRowHeight(int height);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The title for accessibility (Qt::AccessibleTextRole; no display text, the rows show it)
    // and the row height (Qt::SizeHintRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ChapterMarker& marker(int row) const { return markers_[row]; }
    // The row of the marker `id`, or -1.
    int rowOf(const QUuid& id) const { return rows_.value(id, -1); }
    // The identifiers in the rows' order.
    const QList<QUuid>& order() const { return order_; }

  private:
    void reindex();

    QList<ChapterMarker> markers_;
    QList<QUuid> order_;
    QHash<QUuid, int> rows_;
    int rowHeight_ = 0;
};

}  // namespace quillorbit
