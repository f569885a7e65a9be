#pragma once

#include <QWidget>

#include <optional>

namespace quillorbit {

// The divider above the timeline panel with its grip: a vertical drag of at least 10 points
// reports its travel from the press (downward positive) until the release.
class TimelineResizeDivider : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 14;
    static constexpr double kMinimumDistance = 10;

    explicit TimelineResizeDivider(QWidget* parent = nullptr);

  signals:
    void dragChanged(double translationY);
    void dragEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<QPointF> pressAt_;
    bool dragging_ = false;
};

}  // namespace quillorbit
