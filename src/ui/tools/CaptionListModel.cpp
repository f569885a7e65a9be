/*
 * Turns a new caption list into row removals, moves, inserts and data changes that a view can
 * follow, or into one reset when the changes are too scattered. `sync` compares caption ids with
 * `rows_`, the index from id to row, and each of its steps relies on the state the step before
 * left behind. Steps that shift rows end in `reindex`, so `rowOf` and `setDraft` find the right
 * entry afterwards. A typed draft sits beside its stored caption and survives a sync as long as
 * the caption's id stays in the list.
 */
#include "ui/tools/CaptionListModel.h"

#include <algorithm>

namespace quillorbit {

namespace {

// Past this many separate runs of removed or inserted rows, one reset is cheaper than moving
// the rest of a long list once per run.
constexpr int kMaxRuns = 16;

// Counts unbroken stretches for which `isRun` holds, not single rows: the flags 0 1 1 0 1 give 2.
template <class IsRun>
int countRuns(qsizetype size, IsRun isRun) {
    int runs = 0;
    bool inRun = false;
    for (qsizetype i = 0; i < size; ++i) {
        const bool run = isRun(i);
        runs += run && !inRun ? 1 : 0;
        inRun = run;
    }
    return runs;
}

}  // namespace

CaptionListModel::CaptionListModel(QObject* parent) : QAbstractListModel(parent) {}

int CaptionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

// The text comes from `shown`, so a row with a draft reports the typed text rather than the stored
// one.
QVariant CaptionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size() || role != Qt::DisplayRole) {
        return {};
    }
    return shown(index.row()).text;
}

const CaptionSegment& CaptionListModel::shown(int row) const {
    const Entry& e = entries_[row];
    return e.draft ? *e.draft : e.stored;
}

void CaptionListModel::setDraft(const QUuid& id, std::optional<CaptionSegment> draft) {
    const int row = rowOf(id);
    // Unchanged values change nothing: a row closed far from the top would otherwise have the
    // view measure every row up to it.
    if (row < 0 || entries_[row].draft == draft) {
        return;
    }
    // The signal goes out even if only a time changed; an empty `draft` returns the row to its
    // stored values.
    entries_[row].draft = std::move(draft);
    emit dataChanged(index(row), index(row));
}

void CaptionListModel::sync(const QList<CaptionSegment>& captions) {
    QHash<QUuid, qsizetype> wanted;
    wanted.reserve(captions.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
        wanted.insert(captions[i].id, i);
    }
    // Both counts need the old `entries_` and `rows_`, so they come before any change. Deleting
    // every other one of 40 captions makes 20 runs and leads to a reset; deleting 20 neighbours
    // makes one run and is done row by row.
    const int removedRuns = countRuns(
        entries_.size(), [&](qsizetype i) { return !wanted.contains(entries_[i].stored.id); });
    const int insertedRuns =
        countRuns(captions.size(), [&](qsizetype i) { return !rows_.contains(captions[i].id); });
    if (!entries_.isEmpty() && (removedRuns > kMaxRuns || insertedRuns > kMaxRuns)) {
        beginResetModel();
        QList<Entry> entries;
        entries.reserve(captions.size());
        for (const CaptionSegment& c : captions) {
            // `rowOf` still answers for the old `entries_` here, which is how a draft finds its
            // way into the new list. `reindex` may only run after the swap.
            const int old = rowOf(c.id);
            entries.append({c, old >= 0 ? entries_[old].draft : std::nullopt});
        }
        entries_ = std::move(entries);
        reindex();
        endResetModel();
        return;
    }
    // The order matters: once the gone rows are out, every entry left has a position in `wanted`
    // to sort by; once sorted, the kept rows match the new order, which `insertNew` needs; after
    // the inserts, row i holds caption i, which `updateStored` needs.
    removeGone(wanted);
    reorderKept(wanted);
    insertNew(captions);
    updateStored(captions);
}

void CaptionListModel::removeGone(const QHash<QUuid, qsizetype>& wanted) {
    bool removed = false;
    // Going from the end keeps the row numbers still to be visited valid after each removal.
    // Neighbouring gone rows leave in one step.
    for (qsizetype last = entries_.size() - 1; last >= 0; --last) {
        if (wanted.contains(entries_[last].stored.id)) {
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !wanted.contains(entries_[first - 1].stored.id)) {
            --first;
        }
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        entries_.remove(first, last - first + 1);
        endRemoveRows();
        removed = true;
        last = first;
    }
    if (removed) {
        reindex();
    }
}

void CaptionListModel::reorderKept(const QHash<QUuid, qsizetype>& wanted) {
    const auto before = [&](const Entry& a, const Entry& b) {
        return wanted.value(a.stored.id) < wanted.value(b.stored.id);
    };
    if (std::is_sorted(entries_.cbegin(), entries_.cend(), before)) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes know only row numbers, so their caption ids are noted before the sort and
    // looked up again after `reindex`. Without this, open rows would end up on other captions.
    const QModelIndexList persistent = persistentIndexList();
    QList<QUuid> persistentIds;
    for (const QModelIndex& i : persistent) {
        persistentIds.append(entries_[i.row()].stored.id);
    }
    std::stable_sort(entries_.begin(), entries_.end(), before);
    reindex();
    QModelIndexList moved;
    for (const QUuid& id : persistentIds) {
        moved.append(index(rowOf(id)));
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CaptionListModel::insertNew(const QList<CaptionSegment>& captions) {
    bool inserted = false;
    qsizetype row = 0;
    for (qsizetype i = 0; i < captions.size();) {
        if (row < entries_.size() && entries_[row].stored.id == captions[i].id) {
            ++row;
            ++i;
            continue;
        }
        // Kept rows follow the new order, so the captions up to the next kept row are new.
        qsizetype end = i;
        // With rows A, C and captions A, B, C, the scan starts at B with `row` 1 and stops at C,
        // so B is inserted as row 1 and C then matches row 2.
        while (end < captions.size() &&
               (row >= entries_.size() || entries_[row].stored.id != captions[end].id)) {
            ++end;
        }
        QList<Entry> made;
        made.reserve(end - i);
        for (qsizetype k = i; k < end; ++k) {
            made.append({captions[k], std::nullopt});
        }
        beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + (end - i) - 1));
        // Makes room for the whole run at once with empty entries, then moves the real ones in, so
        // the rows behind shift only once.
        entries_.insert(row, made.size(), Entry{});
        std::move(made.begin(), made.end(), entries_.begin() + row);
        endInsertRows();
        row += end - i;
        i = end;
        inserted = true;
    }
    if (inserted) {
        reindex();
    }
}

// Joins neighbouring changes into one signal: if captions 3, 4 and 5 differ, the equal caption 6
// flushes the range 3 to 5. Drafts are left alone, so a row with typed values goes on showing
// them.
void CaptionListModel::updateStored(const QList<CaptionSegment>& captions) {
    qsizetype first = -1;
    const auto flush = [&](qsizetype end) {
        if (first >= 0) {
            emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(end - 1)));
            first = -1;
        }
    };
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (entries_[i].stored == captions[i]) {
            flush(i);
            continue;
        }
        entries_[i].stored = captions[i];
        if (first < 0) {
            first = i;
        }
    }
    // Reports a run that reaches the last caption, which no equal caption has closed.
    flush(captions.size());
}

void CaptionListModel::reindex() {
    rows_.clear();
    rows_.reserve(entries_.size());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        rows_.insert(entries_[i].stored.id, static_cast<int>(i));
    }
}

}  // namespace quillorbit
