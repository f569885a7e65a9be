/*
 * Keeps widgets for just the visible rows of a list. open_ maps an item's identifier to its
 * widget, and showRowsOnScreen() brings it in line with the scroll bar: it commits the rows about
 * to leave, makes the missing ones, then closes the rest. Scrolling, a changed scroll range, a
 * model reset, showRow() and remakeRows() all lead there. Identifiers are the keys, not row
 * numbers, so an entry stays with its item when the list is re-sorted.
 */
#include "ui/common/OnScreenRowsView.h"

#include <QAbstractItemModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <utility>

namespace quillorbit {

OnScreenRowsView::OnScreenRowsView(int rowHeight, int shownRows, QWidget* parent)
    : FlatTreeView(parent), rowHeight_(rowHeight), shownRows_(shownRows) {
    // Every row is one line: the view never measures the rows it does not show.
    setUniformRowHeights(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void OnScreenRowsView::showModel(QAbstractItemModel& model) {
    // This comes first because it connects the view's own reset handling, which drops the old
    // index widgets and must run before the modelReset slot below puts in new ones.
    setModel(&model);
    // A reset releases every row widget.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { open_.clear(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        fitHeight();
        showRowsOnScreen();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &OnScreenRowsView::showRowsOnScreen);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &OnScreenRowsView::showRowsOnScreen);
    fitHeight();
    showRowsOnScreen();
}

void OnScreenRowsView::fitHeight() {
    const int rows = std::min(model()->rowCount(), shownRows_);
    // With rows 40 high, at most 5 shown and no frame, 3 items give a height of 120 and 30 items
    // give 200.
    setFixedHeight(rows * rowHeight_ + 2 * frameWidth());
}

QWidget* OnScreenRowsView::openRow(const QUuid& id) const {
    return open_.value(id);
}

QWidget* OnScreenRowsView::showRow(const QUuid& id) {
    const int row = itemRow(id);
    if (row < 0) {
        return nullptr;
    }
    scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
    // The top row follows the scroll bar also before the view was laid out.
    QScrollBar* bar = verticalScrollBar();
    const int count = model()->rowCount();
    const int shown = std::min(count, shownRows_);
    if (row < bar->value() || row >= bar->value() + shown) {
        // Before layout the maximum may be too small and would cut the new value. With 30 items, 5
        // shown and row 20, the maximum becomes at least 25 and the value 16, so rows 16 to 20 are
        // on screen.
        bar->setMaximum(std::max(bar->maximum(), count - shown));
        bar->setValue(std::clamp(row - shown + 1, 0, row));
    }
    showRowsOnScreen();
    return open_.value(id);
}

QList<QWidget*> OnScreenRowsView::openRows() const {
    QList<std::pair<int, QWidget*>> rows;
    for (auto it = open_.cbegin(); it != open_.cend(); ++it) {
        const int row = itemRow(it.key());
        if (it.value() && row >= 0) {
            rows.append({row, it.value()});
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> result;
    for (const auto& [row, widget] : rows) {
        result.append(widget);
    }
    return result;
}

void OnScreenRowsView::remakeRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const QUuid id = itemId(row);
        // The widget is closed without commitClosingRow(), and the entry below goes even when its
        // widget is already gone.
        if (open_.value(id)) {
            setIndexWidget(model()->index(row, 0), nullptr);
        }
        open_.remove(id);
    }
    showRowsOnScreen();
}

void OnScreenRowsView::commitClosingRow(QWidget*) {}

std::pair<int, int> OnScreenRowsView::rowsOnScreen() const {
    // Scrolling goes by whole rows: the scroll bar's value is the top row, and the list is as
    // high as the rows it shows.
    const int count = model()->rowCount();
    // An empty list gives first 0 and last -1, so loops over the range do not run.
    const int first = std::clamp(verticalScrollBar()->value(), 0, std::max(count - 1, 0));
    return {first, std::min(count, first + shownRows_) - 1};
}

QSet<QUuid> OnScreenRowsView::idsOnScreen() const {
    const auto [first, last] = rowsOnScreen();
    QSet<QUuid> ids;
    for (int row = first; row <= last; ++row) {
        ids.insert(itemId(row));
    }
    return ids;
}

void OnScreenRowsView::commitLeavingRows() {
    QSet<QUuid> committed;
    for (;;) {
        const QSet<QUuid> onScreen = idsOnScreen();
        // Collected before any commit, because a commit may change open_; the weak pointers skip
        // rows that a commit destroyed. Each identifier is committed at most once, so the loop
        // ends even when commits keep moving items.
        QList<QPointer<QWidget>> leaving;
        for (auto it = open_.cbegin(); it != open_.cend(); ++it) {
            if (it.value() && !onScreen.contains(it.key()) && !committed.contains(it.key())) {
                committed.insert(it.key());
                leaving.append(it.value());
            }
        }
        if (leaving.isEmpty()) {
            return;
        }
        for (const QPointer<QWidget>& row : leaving) {
            if (row) {
                commitClosingRow(row);
            }
        }
    }
}

void OnScreenRowsView::showRowsOnScreen() {
    // Commits and new row widgets can lead back here through the scroll bar or remakeRows(); the
    // nested call returns so that one pass never runs inside another.
    if (showing_) {
        return;
    }
    const QScopedValueRollback guard(showing_, true);
    // What was typed into a row stays with its item when the row scrolls away.
    commitLeavingRows();
    // Read after the commits, which may have re-sorted the items.
    const auto [first, last] = rowsOnScreen();
    const QSet<QUuid> onScreen = idsOnScreen();
    for (int row = first; row <= last; ++row) {
        const QUuid id = itemId(row);
        if (!open_.value(id)) {
            QWidget* widget = makeRowWidget(row, viewport());
            open_.insert(id, widget);
            setIndexWidget(model()->index(row, 0), widget);
        }
    }
    for (auto it = open_.begin(); it != open_.end();) {
        if (onScreen.contains(it.key())) {
            ++it;
            continue;
        }
        const int row = itemRow(it.key());
        if (it.value() && row >= 0) {
            // Released later: the row may be running the press that scrolled the list.
            setIndexWidget(model()->index(row, 0), nullptr);
        }
        it = open_.erase(it);
    }
}

}  // namespace quillorbit
