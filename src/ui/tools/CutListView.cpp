#include "ui/tools/CutListView.h"

#include "ui/tools/CutListModel.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace quillorbit {

CutListView::CutListView(CutListModel& model, int rowHeight, MakeRow makeRow, QWidget* parent)
    : QTreeView(parent), model_(model), rowHeight_(rowHeight), makeRow_(std::move(makeRow)) {
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // Every row is one line: the view never measures the rows it does not show.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    model_.setRowHeight(rowHeight_);
    setModel(&model_);

    // A reset releases every row widget.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { open_.clear(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        fitHeight();
        showRowsOnScreen();
    });
    // An edited cut gets its row made again with the new range.
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                if (roles == QList<int>{Qt::SizeHintRole}) {
                    return;
                }
                for (int row = top.row(); row <= bottom.row(); ++row) {
                    const QUuid id = model_.cut(row).id;
                    if (open_.value(id)) {
                        setIndexWidget(model_.index(row), nullptr);
                    }
                    open_.remove(id);
                }
                showRowsOnScreen();
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CutListView::showRowsOnScreen);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CutListView::showRowsOnScreen);
    fitHeight();
    showRowsOnScreen();
}

void CutListView::fitHeight() {
    const int rows = std::min(model_.rowCount(), kShownRows);
    setFixedHeight(rows * rowHeight_ + 2 * frameWidth());
}

void CutListView::drawRow(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

QWidget* CutListView::openRow(const QUuid& id) const {
    return open_.value(id);
}

QWidget* CutListView::showRow(const QUuid& id) {
    const int row = model_.rowOf(id);
    if (row < 0) {
        return nullptr;
    }
    scrollTo(model_.index(row), QAbstractItemView::EnsureVisible);
    // The top row follows the scroll bar also before the view was laid out.
    QScrollBar* bar = verticalScrollBar();
    const int shown = std::min(model_.rowCount(), kShownRows);
    if (row < bar->value() || row >= bar->value() + shown) {
        bar->setMaximum(std::max(bar->maximum(), model_.rowCount() - shown));
        bar->setValue(std::clamp(row - shown + 1, 0, row));
    }
    showRowsOnScreen();
    return open_.value(id);
}

QList<QWidget*> CutListView::openRows() const {
    QList<std::pair<int, QWidget*>> rows;
    for (auto it = open_.cbegin(); it != open_.cend(); ++it) {
        const int row = model_.rowOf(it.key());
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

void CutListView::showRowsOnScreen() {
    if (showing_) {
        return;
    }
    const QScopedValueRollback guard(showing_, true);
    // Scrolling goes by whole rows: the scroll bar's value is the top row, and the list is as
    // high as the rows it shows.
    const int count = model_.rowCount();
    const int first = std::clamp(verticalScrollBar()->value(), 0, std::max(count - 1, 0));
    const int last = std::min(count, first + kShownRows) - 1;
    QSet<QUuid> onScreen;
    for (int row = first; row <= last; ++row) {
        const EditAction& cut = model_.cut(row);
        onScreen.insert(cut.id);
        if (!open_.value(cut.id)) {
            QWidget* widget = makeRow_(cut, viewport());
            open_.insert(cut.id, widget);
            setIndexWidget(model_.index(row), widget);
        }
    }
    for (auto it = open_.begin(); it != open_.end();) {
        if (onScreen.contains(it.key())) {
            ++it;
            continue;
        }
        const int row = model_.rowOf(it.key());
        if (it.value() && row >= 0) {
            // Released later: the row may be running the press that scrolled the list.
            setIndexWidget(model_.index(row), nullptr);
        }
        it = open_.erase(it);
    }
}

}  // namespace quillorbit
