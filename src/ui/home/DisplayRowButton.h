#pragma once

#include "platform/capture/DisplayCatalog.h"

#include <QAbstractButton>

namespace quillorbit {

// One display in the source list: its symbol, title and size on the control background; a
// check mark in the accent colour marks the selected one (the background stays the same).
class DisplayRowButton : public QAbstractButton {
  public:
    DisplayRowButton(const DisplayInfo& display, bool selected, QWidget* parent = nullptr);
    const DisplayInfo& display() const { return display_; }
    bool isSelectedDisplay() const { return selected_; }
    QSize sizeHint() const override { return {196, 52}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DisplayInfo display_;
    bool selected_;
};

}  // namespace quillorbit
