/*
 * Matches a column of row widgets to a list of identifiers. sync() first drops the rows of missing
 * items, then places the rest, and last refreshes every row, so existing rows pick up changed
 * values even when the order is the same. The identifiers must be distinct, since each has one
 * row.
 */
#include "ui/inspector/rows/InspectorKeyedRows.h"

#include "ui/inspector/rows/InspectorRowParts.h"

#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace quillorbit {

InspectorKeyedRows::InspectorKeyedRows(QVBoxLayout* cardColumn, QWidget* card,
                                       const QString& emptyText, int spacing, Make make)
    : empty_(InspectorRowParts::caption(emptyText, card)),
      list_(new QWidget(card)),
      column_(new QVBoxLayout(list_)),
      make_(std::move(make)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    cardColumn->addWidget(empty_);
    cardColumn->addWidget(list_);
}

void InspectorKeyedRows::sync(const QList<QUuid>& ids) {
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!wanted.contains(it.key())) {
            column_->removeWidget(it.value());
            // The row may be running the press that removed its item.
            it.value()->hide();
            it.value()->deleteLater();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    if (order_ != ids) {
        // Positions before i are already final. From A, B, C to C, A: B is dropped, C is taken out
        // and put at 0, then A at 1.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            InspectorItemRow* r = rows_.value(ids[i]);
            if (r == nullptr) {
                // The result must not be null, as it is laid out and refreshed below.
                r = make_(ids[i], list_);
                rows_.insert(ids[i], r);
            } else {
                column_->removeWidget(r);
            }
            column_->insertWidget(static_cast<int>(i), r);
        }
        order_ = ids;
    }
    empty_->setVisible(ids.isEmpty());
    for (InspectorItemRow* r : std::as_const(rows_)) {
        r->refresh();
    }
}

}  // namespace quillorbit
