#pragma once

#include <QTreeView>

namespace quillorbit {

// A tree view shown as a plain list: one column without a header, no branches, no selection,
// editing or focus of its own, no frame, and scrolling by whole rows. The rows are widgets or
// drawn by a delegate. Main thread only.
class FlatTreeView : public QTreeView {
    Q_OBJECT

  public:
    explicit FlatTreeView(QWidget* parent = nullptr);
};

}  // namespace quillorbit
