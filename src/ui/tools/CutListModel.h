#pragma once

#include "model/EditAction.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

namespace quillorbit {

// The cuts of the cut tool's list, one row per cut in the editor's order (speed changes and
// hidden-cursor ranges are not listed). Following the editor keeps the rows of cuts that stay
// in place: a retimed cut changes its data, and any other change rebuilds the list.
class CutListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit CutListModel(QObject* parent = nullptr);

    // Takes the cuts out of the editor's edit actions.
    void sync(const QList<EditAction>& actions);
    // The height of every row (Qt::SizeHintRole).
    void setRowHeight(int height);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The range text (Qt::DisplayRole) and the row height (Qt::SizeHintRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const EditAction& cut(int row) const { return cuts_[row]; }
    // The row of the cut `id`, or -1.
    int rowOf(const QUuid& id) const { return rows_.value(id, -1); }

  private:
    QList<EditAction> cuts_;
    QHash<QUuid, int> rows_;
    int rowHeight_ = 0;
};

}  // namespace quillorbit
