#include "app/WindowFit.h"

namespace quillorbit {

std::optional<QRect> WindowFit::enlargedFrame(const QRect& window, const QRect& available) {
    const QRect target = available.adjusted(8, 8, -8, -8);
    if (window.width() < target.width() - 20 || window.height() < target.height() - 20) {
        return target;
    }
    return std::nullopt;
}

}  // namespace quillorbit
