#pragma once

#include "ui/common/OnScreenRowsView.h"

#include <QList>
#include <QUuid>

#include <functional>

namespace quillorbit {

class ChapterListModel;
class ChapterRow;
struct ChapterMarker;

// The chapter list of the "Chapters & Notes" card: a flat list with a row widget only for the
// markers on screen, as high as its rows up to kShownRows of them and scrolling by whole rows
// beyond. Rows of markers that stay keep their widget (and the focus in it) across edits and
// re-sorts; a row scrolled away stores what was typed into it, is closed, and is made again when
// it comes back. Main thread only.
class ChapterListView : public OnScreenRowsView {
    Q_OBJECT

  public:
    using MakeRow = std::function<ChapterRow*(const ChapterMarker& marker, QWidget* parent)>;

    // The most rows the list shows at once.
    static constexpr int kShownRows = 12;

    ChapterListView(ChapterListModel& model, int rowHeight, MakeRow makeRow,
                    QWidget* parent = nullptr);

    // The open row of the marker `id`, or nullptr when it is not on screen.
    ChapterRow* openRow(const QUuid& id) const;
    // Scrolls the marker `id` into view and returns its row (nullptr for an unknown marker).
    ChapterRow* showRow(const QUuid& id);
    // The open rows, in list order.
    QList<ChapterRow*> openRows() const;

  protected:
    QUuid itemId(int row) const override;
    int itemRow(const QUuid& id) const override;
    QWidget* makeRowWidget(int row, QWidget* parent) override;
    void commitClosingRow(QWidget* row) override;

  private:
    ChapterListModel& model_;
    MakeRow makeRow_;
};

}  // namespace quillorbit
