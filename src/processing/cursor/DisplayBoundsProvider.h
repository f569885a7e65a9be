#pragma once

#include "model/Geometry.h"

#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Where the cursor mapper learns the size of the display a recording was made on. The real
// provider asks the X server (RandR) for the monitor whose identifier the project stores;
// tests give fixed bounds.
class DisplayBoundsProvider {
  public:
    virtual ~DisplayBoundsProvider() = default;
    // The display's bounds in its own coordinate units, or nothing when no display has this
    // identifier. Called on the caller's thread; must not block for long.
    virtual std::optional<Rect> displayBounds(quint32 displayID) const = 0;
};

}  // namespace quillorbit
