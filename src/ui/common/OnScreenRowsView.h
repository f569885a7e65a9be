#pragma once

#include "ui/common/FlatTreeView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <utility>

class QAbstractItemModel;

namespace quillorbit {

// A flat list of items known by their identifiers, with a row widget only for the items on
// screen: as high as its rows up to the most it shows at once, scrolling by whole rows beyond.
// A row whose item stays on screen keeps its widget (and the focus in it) until the list is
// reset or the subclass remakes it; a row scrolled away first commits what its fields hold, as
// leaving them would, is then closed, and is made again when it comes back. A subclass tells the
// items' identifiers, makes their rows and commits them. Main thread only.
class OnScreenRowsView : public FlatTreeView {
    Q_OBJECT

  public:
    // The open row of the item `id`, or nullptr when it is not on screen.
    QWidget* openRow(const QUuid& id) const;
    // Scrolls the item `id` into view and returns its row (nullptr for an unknown item).
    QWidget* showRow(const QUuid& id);
    // The open rows, in list order.
    QList<QWidget*> openRows() const;
    // Shows the rows of the items on screen and closes the others.
    void showRowsOnScreen();

  protected:
    // A list of rows `rowHeight` high, at most `shownRows` of them on screen.
    OnScreenRowsView(int rowHeight, int shownRows, QWidget* parent);

    // Shows `model`, whose rows must already be `rowHeight` high, makes the rows on screen and
    // from then on follows the model's resets and the scroll bar. Called once, by the
    // subclass's constructor: the rows are made by the subclass's functions.
    void showModel(QAbstractItemModel& model);
    // Closes the open rows from `first` to `last` (their items changed) and makes the ones
    // on screen again.
    void remakeRows(int first, int last);

    // The identifier of the item in `row`.
    virtual QUuid itemId(int row) const = 0;
    // The row of the item `id`, or -1.
    virtual int itemRow(const QUuid& id) const = 0;
    // A new row widget for the item in `row`, a child of `parent`.
    virtual QWidget* makeRowWidget(int row, QWidget* parent) = 0;
    // Stores what was typed into `row` and not yet committed, as leaving its field would: the
    // row is about to close because it scrolled away. The commit may change and re-sort the
    // items. Rows without fields need nothing: by default it does nothing.
    virtual void commitClosingRow(QWidget* row);

  private:
    void fitHeight();
    // The first and last rows on screen (last < first for an empty list).
    std::pair<int, int> rowsOnScreen() const;
    QSet<QUuid> idsOnScreen() const;
    // Commits every open row that is about to leave the screen, each once; a commit that moves
    // items may send further rows away.
    void commitLeavingRows();

    const int rowHeight_;
    const int shownRows_;
    QHash<QUuid, QPointer<QWidget>> open_;
    bool showing_ = false;
};

}  // namespace quillorbit
