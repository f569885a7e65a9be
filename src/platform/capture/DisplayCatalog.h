#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace quillorbit {

// One display (an X RandR monitor) as the recorder sees it.
struct DisplayInfo {
    // The RandR output XID of the monitor's first output; a monitor without outputs is named by
    // its name atom, and a server without RandR monitors by its root window.
    quint32 displayID = 0;
    // The connector name shown to people ("HDMI-1", "screen").
    QString name;
    // The monitor's area of the root window, in pixels.
    QRect frame;
    bool isPrimary = false;

    int width() const { return frame.width(); }
    int height() const { return frame.height(); }
    bool operator==(const DisplayInfo&) const = default;
};

// Lists the displays of the X server. Stateless; every call asks the server afresh. Callable
// from any thread; blocks for a few round trips. Throws CaptureBackendError when the X server
// cannot be reached.
class DisplayCatalog {
  public:
    // Every monitor, primary first, then in the server's order. `displayName` empty: $DISPLAY.
    [[nodiscard]] static QList<DisplayInfo> displays(const QByteArray& displayName = {});
    // The display with `displayID`, or absent when the server has none with it.
    [[nodiscard]] static std::optional<DisplayInfo> display(quint32 displayID,
                                                            const QByteArray& displayName = {});
};

}  // namespace quillorbit
