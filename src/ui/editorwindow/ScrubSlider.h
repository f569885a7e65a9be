#pragma once

#include <QSlider>

namespace quillorbit {

// The transport's horizontal scrub slider. A press on the groove puts the handle's centre under
// the pointer at once and goes on as a drag of the handle from there, so a click lands on the
// clicked time (the slider's own default steps a page towards it); a press on the handle drags
// it as usual.
class ScrubSlider : public QSlider {
    Q_OBJECT

  public:
    explicit ScrubSlider(QWidget* parent = nullptr);

    // The value whose handle is centred at `x`, pinned to the range.
    int valueAt(int x) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QRect handleRect() const;
};

}  // namespace quillorbit
