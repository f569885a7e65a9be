/*
 * Filters the cuts out of the edit actions and offers them as rows with a range text and one
 * shared height. `sync` compares cut ids in order: if they match, it updates the changed rows in
 * place, otherwise it resets the model and rebuilds `rows_`, which `rowOf` reads. The row height
 * is kept apart from the cuts and survives both.
 */
#include "ui/tools/CutListModel.h"

#include "ui/tools/CutSelection.h"

#include <QSize>

#include <algorithm>

namespace quillorbit {

CutListModel::CutListModel(QObject* parent) : QAbstractListModel(parent) {}

int CutListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cuts_.size());
}

QVariant CutListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= cuts_.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const EditAction& cut = cuts_[index.row()];
        return CutSelection::rangeText(cut.startTime, cut.endTime);
    }
    if (role == Qt::SizeHintRole) {
        return QSize(0, rowHeight_);
    }
    return {};
}

void CutListModel::setRowHeight(int height) {
    if (height == rowHeight_) {
        return;
    }
    rowHeight_ = height;
    // An empty list has no first or last row to name in the signal.
    if (!cuts_.isEmpty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::SizeHintRole});
    }
}

void CutListModel::sync(const QList<EditAction>& actions) {
    QList<EditAction> cuts;
    for (const EditAction& action : actions) {
        if (action.type == EditAction::EditType::cut) {
            cuts.append(action);
        }
    }
    // The sizes are compared first because `std::equal` with three iterators would read past the
    // end of a shorter `cuts_`.
    const bool sameOrder =
        cuts.size() == cuts_.size() &&
        std::equal(cuts.cbegin(), cuts.cend(), cuts_.cbegin(),
                   [](const EditAction& a, const EditAction& b) { return a.id == b.id; });
    if (sameOrder) {
        // The same cuts in the same order: only the edited ones change.
        for (qsizetype i = 0; i < cuts.size(); ++i) {
            if (!(cuts_[i] == cuts[i])) {
                cuts_[i] = cuts[i];
                emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
            }
        }
        return;
    }
    beginResetModel();
    cuts_ = std::move(cuts);
    // `rows_` is rebuilt before the reset ends, so a view reacting to it already gets the new rows
    // from `rowOf`.
    rows_.clear();
    rows_.reserve(cuts_.size());
    for (qsizetype i = 0; i < cuts_.size(); ++i) {
        rows_.insert(cuts_[i].id, static_cast<int>(i));
    }
    endResetModel();
}

}  // namespace quillorbit
