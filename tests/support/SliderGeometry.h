#pragma once

// Where a horizontal slider's handle sits, from the style alone: for tests that press on a
// slider and check the value it lands on.

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace quillorbit::testing {

// The x of the handle's centre when the slider shows `value`.
inline int handleCentreAt(const QSlider& slider, int value) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.upsideDown =
        slider.invertedAppearance() != (slider.layoutDirection() == Qt::RightToLeft);
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center()
        .x();
}

// The value a press at `x` points to: the one that centres the handle on `x`, between the
// handle's centres at either end of the range (not pinned to the range).
inline double valueUnder(const QSlider& slider, int x) {
    const double first = handleCentreAt(slider, slider.minimum());
    const double last = handleCentreAt(slider, slider.maximum());
    return slider.minimum() + (x - first) / (last - first) * (slider.maximum() - slider.minimum());
}

// The x at `fraction` of the way from the handle's centre at the minimum to the one at the
// maximum.
inline int xAtFraction(const QSlider& slider, double fraction) {
    const double first = handleCentreAt(slider, slider.minimum());
    const double last = handleCentreAt(slider, slider.maximum());
    return static_cast<int>(first + fraction * (last - first) + 0.5);
}

}  // namespace quillorbit::testing
