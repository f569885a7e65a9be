#pragma once

#include <QRect>

#include <optional>

namespace quillorbit {

// How the main window makes room for the editor.
class WindowFit {
  public:
    // The screen's available area inset by 8 points, when the window is narrower or lower than
    // that by more than 20 points; nothing when it is already (nearly) that large.
    static std::optional<QRect> enlargedFrame(const QRect& window, const QRect& available);
};

}  // namespace quillorbit
