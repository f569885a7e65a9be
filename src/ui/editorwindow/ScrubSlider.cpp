#include "ui/editorwindow/ScrubSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace quillorbit {

ScrubSlider::ScrubSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

QRect ScrubSlider::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int ScrubSlider::valueAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = handleRect();
    // The handle's left edge travels from the groove's left to its right less the handle.
    const int travel = groove.width() - handle.width();
    const int left = x - (handle.center().x() - handle.left()) - groove.x();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), left, std::max(travel, 1),
                                           option.upsideDown);
}

void ScrubSlider::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton ||
        minimum() == maximum() || handleRect().contains(at)) {
        QSlider::mousePressEvent(event);
        return;
    }
    // The scrub begins and the handle jumps under the pointer; the press then lands on the
    // handle's centre, so the slider drags the handle from there until the release.
    setSliderDown(true);
    setSliderPosition(valueAt(at.x()));
    const QPointF centre = handleRect().center();
    QMouseEvent onHandle(event->type(), centre, mapTo(window(), centre),
                         event->globalPosition() + (centre - event->position()), event->button(),
                         event->buttons(), event->modifiers(), event->pointingDevice());
    QSlider::mousePressEvent(&onHandle);
    event->setAccepted(onHandle.isAccepted());
}

}  // namespace quillorbit
