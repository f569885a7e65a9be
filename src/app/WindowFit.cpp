/*
 * Computes window rectangles from the current geometry without touching a window, so the caller
 * applies the result.
 */
#include "app/WindowFit.h"

#include <algorithm>

namespace quillorbit {

std::optional<QRect> WindowFit::enlargedFrame(const QRect& window, const QRect& available) {
    const QRect target = available.adjusted(8, 8, -8, -8);
    if (window.width() < target.width() - 20 || window.height() < target.height() - 20) {
        return target;
    }
    return std::nullopt;
}

QRect WindowFit::controlsFrame(const QSize& card, const QRect& display) {
    // QRect::right() is the last column inside, hence the + 1: on a display 1920 wide at 0, a 300
    // wide card starts at 1919 + 1 - 16 - 300 = 1604.
    const int x = std::max(display.left(), display.right() + 1 - kControlsInset - card.width());
    const int y = std::min(display.top() + kControlsInset,
                           std::max(display.top(), display.bottom() + 1 - card.height()));
    return QRect(QPoint(x, y), card);
}

QRect WindowFit::homeFrame(const std::optional<QRect>& beforeEditor, const QRect& available) {
    // Only whether enlargedFrame() returns something matters here: a frame it would still enlarge
    // did not fill the screen.
    if (beforeEditor && enlargedFrame(*beforeEditor, available)) {
        return *beforeEditor;
    }
    const QSize size = kHomeSize.boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return frame;
}

}  // namespace quillorbit
