#pragma once

#include <QWidget>

#include <functional>

namespace quillorbit {

// A child that covers its parent and paints above the parent's other children (a playhead over
// the blocks); it takes no input.
class PaintOverlay : public QWidget {
  public:
    PaintOverlay(std::function<void(QPainter&)> paint, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(QPainter&)> paint_;
};

}  // namespace quillorbit
