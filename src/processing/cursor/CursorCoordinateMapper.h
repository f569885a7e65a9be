#pragma once

#include "model/CursorRecording.h"
#include "model/Geometry.h"
#include "processing/cursor/DisplayBoundsProvider.h"

#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Brings a recorded cursor track (points of the captured area, origin top left, y down) into
// render space: pixels of the source video, origin bottom left, y up. Stateless; any thread.
class CursorCoordinateMapper {
  public:
    CursorCoordinateMapper() = delete;

    // Maps `recording` onto a source of `sourceSize` pixels. With a display identifier, the
    // display's bounds (from `displays`) tell whether the positions were measured in display
    // points while the stored screen size is in pixels.
    static CursorRecording toRenderSpace(const CursorRecording& recording, Size sourceSize,
                                         std::optional<quint32> displayID,
                                         const DisplayBoundsProvider& displays);

    // The same with the display's size in points given directly (none: no display known).
    static CursorRecording toRenderSpace(const CursorRecording& recording, Size sourceSize,
                                         std::optional<Size> displayPointSizeForPointCapture);

  private:
    // The size in which the recorded positions are measured.
    static Size effectiveRecordedSize(const CursorRecording& recording, Size sourceSize,
                                      std::optional<Size> displayPointSize);
};

}  // namespace quillorbit
