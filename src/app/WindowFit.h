#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace quillorbit {

// Where the main window goes: room for the editor, the recording controls out of the way of a
// recording, and back to the home screen's size.
class WindowFit {
  public:
    // The window's size on the home screen.
    static constexpr QSize kHomeSize{1180, 760};
    // Space between the recording controls and the edges of the recorded display.
    static constexpr int kControlsInset = 16;

    // The screen's available area inset by 8 points, when the window is narrower or lower than
    // that by more than 20 points; nothing when it is already (nearly) that large.
    static std::optional<QRect> enlargedFrame(const QRect& window, const QRect& available);
    // The recording controls of size `card` in the top-right corner of the recorded display,
    // inset from its edges; a card larger than the display starts at its top-left corner.
    static QRect controlsFrame(const QSize& card, const QRect& display);
    // The frame the window takes back when the editor closes: the one it had before the editor
    // enlarged it, unless there was none or that one filled the screen too (a frame kept from
    // an earlier session); then the home size centred on the available area.
    static QRect homeFrame(const std::optional<QRect>& beforeEditor, const QRect& available);
};

}  // namespace quillorbit
