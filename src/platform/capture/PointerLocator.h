#pragma once

#include <QByteArray>
#include <QPointF>

#include <memory>
#include <optional>

namespace quillorbit {

// Reads where the pointer is now.
class PointerLocator {
  public:
    virtual ~PointerLocator() = default;

    // The pointer position in root-window pixels, or nothing when it cannot be read (the
    // pointer is on another screen, the server is gone). Any thread, also concurrently; blocks
    // for one round trip to the server.
    virtual std::optional<QPointF> position() = 0;

    // Queries the X server on `displayName` (empty: $DISPLAY) over a connection of its own.
    // Throws Error when the display cannot be reached.
    [[nodiscard]] static std::unique_ptr<PointerLocator> createX11(
        const QByteArray& displayName = {});
};

}  // namespace quillorbit
