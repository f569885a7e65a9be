/*
 * Connects the chapter list model to the generic on-screen rows view: the base class works with
 * identifiers, row numbers and plain widgets, and the overrides here answer from the model and the
 * row factory.
 */
#include "ui/inspector/story/ChapterListView.h"

#include "ui/inspector/rows/ChapterRow.h"
#include "ui/inspector/story/ChapterListModel.h"

#include <utility>

namespace quillorbit {

ChapterListView::ChapterListView(ChapterListModel& model, int rowHeight, MakeRow makeRow,
                                 QWidget* parent)
    : OnScreenRowsView(rowHeight, kShownRows, parent), model_(model), makeRow_(std::move(makeRow)) {
    // The height is set before the model is shown, so the first size hints are already right.
    model_.setRowHeight(rowHeight);
    showModel(model_);
    // A re-sort keeps the open rows, which move with their markers, and shows the rows that
    // came on screen.
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &ChapterListView::showRowsOnScreen);
}

QUuid ChapterListView::itemId(int row) const {
    return model_.marker(row).id;
}

// Gives -1 for a marker that is not in the model.
int ChapterListView::itemRow(const QUuid& id) const {
    return model_.rowOf(id);
}

QWidget* ChapterListView::makeRowWidget(int row, QWidget* parent) {
    return makeRow_(model_.marker(row), parent);
}

// Commits the typed text while the row still exists. The unchecked casts here and below require
// makeRow_ to return ChapterRow widgets.
void ChapterListView::commitClosingRow(QWidget* row) {
    static_cast<ChapterRow*>(row)->commitTyped();
}

ChapterRow* ChapterListView::openRow(const QUuid& id) const {
    return static_cast<ChapterRow*>(OnScreenRowsView::openRow(id));
}

ChapterRow* ChapterListView::showRow(const QUuid& id) {
    return static_cast<ChapterRow*>(OnScreenRowsView::showRow(id));
}

QList<ChapterRow*> ChapterListView::openRows() const {
    QList<ChapterRow*> rows;
    for (QWidget* row : OnScreenRowsView::openRows()) {
        rows.append(static_cast<ChapterRow*>(row));
    }
    return rows;
}

}  // namespace quillorbit
