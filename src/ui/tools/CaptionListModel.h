#pragma once

#include "model/CaptionSegment.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

namespace quillorbit {

// The caption sheet's list: one row per caption in the editor's order, each with the values
// typed into it and not yet applied. Following the editor's list removes, inserts and moves
// only the rows that changed, so a view keeps its place and its open rows in a long list.
class CaptionListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit CaptionListModel(QObject* parent = nullptr);

    // Follows `captions`: rows of captions gone are removed, new captions get rows, a new order
    // moves rows, and a row without typed values shows its caption's stored values.
    void sync(const QList<CaptionSegment>& captions);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The caption text shown in the row (Qt::DisplayRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const CaptionSegment& stored(int row) const { return entries_[row].stored; }
    // The values the row shows: those typed into it, else the stored caption's.
    const CaptionSegment& shown(int row) const;
    bool hasDraft(int row) const { return entries_[row].draft.has_value(); }
    // The row of the caption `id`, or -1.
    int rowOf(const QUuid& id) const { return rows_.value(id, -1); }
    // Keeps `draft` as the values typed into the row of `id`; nothing forgets them.
    void setDraft(const QUuid& id, std::optional<CaptionSegment> draft);

  private:
    struct Entry {
        CaptionSegment stored;
        std::optional<CaptionSegment> draft;
    };

    void removeGone(const QHash<QUuid, qsizetype>& wanted);
    void reorderKept(const QHash<QUuid, qsizetype>& wanted);
    void insertNew(const QList<CaptionSegment>& captions);
    void updateStored(const QList<CaptionSegment>& captions);
    void reindex();

    QList<Entry> entries_;
    QHash<QUuid, int> rows_;
};

}  // namespace quillorbit
