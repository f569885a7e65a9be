#pragma once

#include "ui/common/OnScreenRowsView.h"

#include <QUuid>

#include <functional>

namespace quillorbit {

class CutListModel;
struct EditAction;

// The cut tool's list of cuts: a flat list with a row widget only for the cuts on screen, as
// high as its rows up to kShownRows of them and scrolling by whole rows beyond. A row scrolled
// away is closed and made again when it comes back, and so is the row of an edited cut. Main
// thread only.
class CutListView : public OnScreenRowsView {
    Q_OBJECT

  public:
    using MakeRow = std::function<QWidget*(const EditAction& cut, QWidget* parent)>;

    // The most rows the list shows at once.
    static constexpr int kShownRows = 6;

    CutListView(CutListModel& model, int rowHeight, MakeRow makeRow, QWidget* parent = nullptr);

  protected:
    // The rows are their widgets: the view draws nothing of its own under them.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

    QUuid itemId(int row) const override;
    int itemRow(const QUuid& id) const override;
    QWidget* makeRowWidget(int row, QWidget* parent) override;

  private:
    CutListModel& model_;
    MakeRow makeRow_;
};

}  // namespace quillorbit
