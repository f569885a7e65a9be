#include "ui/timeline/PlayheadStrip.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quillorbit {

PlayheadStrip::PlayheadStrip(QWidget& widget, double reach) : widget_(widget), reach_(reach) {}

QRect PlayheadStrip::strip(double x) const {
    // Off the widget the strip stays just outside it; one column more on each side for
    // antialiased edges.
    x = std::clamp(x, -reach_ - 2, widget_.width() + reach_ + 2);
    const int left = static_cast<int>(std::floor(x - reach_)) - 1;
    const int right = static_cast<int>(std::ceil(x + reach_)) + 1;
    return {left, 0, right - left, widget_.height()};
}

void PlayheadStrip::moveTo(double x) {
    if (shown_ && (*shown_ == x || (std::isnan(*shown_) && std::isnan(x)))) {
        return;
    }
    if (shown_ && std::isfinite(*shown_)) {
        widget_.update(strip(*shown_));
    }
    if (std::isfinite(x)) {
        widget_.update(strip(x));
    }
    shown_ = x;
}

}  // namespace quillorbit
