#pragma once

#include <QHash>
#include <QPointer>
#include <QTreeView>
#include <QUuid>

#include <functional>

namespace quillorbit {

class CutListModel;
struct EditAction;

// The cut tool's list of cuts: a flat list with a row widget only for the cuts on screen, as
// high as its rows up to kShownRows of them and scrolling by whole rows beyond. A row scrolled
// away is closed and made again when it comes back. Main thread only.
class CutListView : public QTreeView {
    Q_OBJECT

  public:
    using MakeRow = std::function<QWidget*(const EditAction& cut, QWidget* parent)>;

    // The most rows the list shows at once.
    static constexpr int kShownRows = 6;

    CutListView(CutListModel& model, int rowHeight, MakeRow makeRow, QWidget* parent = nullptr);

    // The open row of the cut `id`, or nullptr when it is not on screen.
    QWidget* openRow(const QUuid& id) const;
    // Scrolls the cut `id` into view and returns its row (nullptr for an unknown cut).
    QWidget* showRow(const QUuid& id);
    // The open rows, in list order.
    QList<QWidget*> openRows() const;
    // Shows the rows of the cuts on screen and closes the others.
    void showRowsOnScreen();

  protected:
    // The rows are their widgets: the view draws nothing of its own under them.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

  private:
    void fitHeight();

    CutListModel& model_;
    const int rowHeight_;
    MakeRow makeRow_;
    QHash<QUuid, QPointer<QWidget>> open_;
    bool showing_ = false;
};

}  // namespace quillorbit
