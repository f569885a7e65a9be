#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <memory>

namespace quillorbit {

// Tells when windows have left the screen, as the X server sees it. A window is shown on the
// screen by a child of the root window: the frame its window manager put around it, or the
// window itself. The watch notes those top-level windows when it is made, while they are still
// shown, and then waits until the server reports each one unmapped or destroyed; from then on
// the server shows what lies beneath in their place, and every later grab of the screen is
// without them.
class WindowExitWatch {
  public:
    virtual ~WindowExitWatch() = default;

    // Blocks until every noted window has been unmapped or destroyed, or until `timeout`
    // passes; true when they have all left. One thread at a time.
    virtual bool waitUntilGone(std::chrono::milliseconds timeout) = 0;

    // Notes the top-level windows that show `windows` (X window identifiers) now, over a
    // connection of its own to `displayName` (empty: $DISPLAY). A window that does not exist
    // or is not shown has nothing to wait for. Any thread; blocks for round trips to the
    // server. Throws CaptureBackendError when the server cannot be reached.
    [[nodiscard]] static std::unique_ptr<WindowExitWatch> createX11(
        const QList<quint32>& windows, const QByteArray& displayName = {});
};

}  // namespace quillorbit
