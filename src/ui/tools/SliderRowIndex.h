#pragma once

#include "ui/tools/DeferredDoubleSliderRow.h"

#include <QList>
#include <QPair>
#include <QString>

class QVBoxLayout;

namespace quillorbit {

// The slider rows of a panel, made into a column and found again by section and title.
class SliderRowIndex {
  public:
    DeferredDoubleSliderRow* add(QVBoxLayout* into, const QString& section, SliderRowSpec spec,
                                 std::function<double()> read, std::function<void(double)> write);
    DeferredDoubleSliderRow* find(const QString& section, const QString& title) const;
    // Every row shows its bound value again.
    void refreshAll() const;
    const QList<QPair<QString, DeferredDoubleSliderRow*>>& rows() const { return rows_; }

  private:
    QList<QPair<QString, DeferredDoubleSliderRow*>> rows_;
};

}  // namespace quillorbit
