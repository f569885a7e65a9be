#pragma once

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quillorbit {

// A row of an item list of the project (an overlay, a chapter, a title card), found again by
// the item's identifier on every read and write.
class InspectorItemRow : public QWidget {
  public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
};

// The rows of an item list in a card, kept by identifier, with a caption in their place while
// the list is empty: a sync keeps the row (and the focus in it) of every item still in the
// list, makes rows for new items (`make`, parented to the list), drops the rows of items gone
// and puts the rows in the list's order. Main thread only.
class InspectorKeyedRows {
  public:
    using Make = std::function<InspectorItemRow*(const QUuid& id, QWidget* list)>;

    // Adds the caption and the list, rows `spacing` apart, to `cardColumn`.
    InspectorKeyedRows(QVBoxLayout* cardColumn, QWidget* card, const QString& emptyText,
                       int spacing, Make make);

    void sync(const QList<QUuid>& ids);
    InspectorItemRow* row(const QUuid& id) const { return rows_.value(id); }
    // The identifiers of the rows in their shown order.
    const QList<QUuid>& order() const { return order_; }
    QLabel* emptyCaption() const { return empty_; }

  private:
    QLabel* empty_;
    QWidget* list_;
    QVBoxLayout* column_;
    Make make_;
    QHash<QUuid, InspectorItemRow*> rows_;
    QList<QUuid> order_;
};

}  // namespace quillorbit
