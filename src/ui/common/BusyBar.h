#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace quillorbit {

// Work of unknown length: a short accent segment that glides across a thin rounded track and
// back. The caller sets the size. It animates only while it is visible, at 30 frames a second,
// and each frame is two small fills, drawn on the painting thread alone (the style's busy
// progress bar paints stripes whose large fills the raster engine hands to its thread pool and
// waits for, on every frame).
class BusyBar : public QWidget {
  public:
    // One sweep across the track, in milliseconds; the way back takes as long.
    static constexpr int kSweepMs = 900;

    explicit BusyBar(QWidget* parent = nullptr);

    bool isAnimating() const { return timer_.isActive(); }
    // Where the segment's left edge is, from 0 (at the left end) to 1 (at the right end).
    double position() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace quillorbit
