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
    // The same into `out` (see below).
    static void toRenderSpace(const CursorRecording& recording, Size sourceSize,
                              std::optional<quint32> displayID,
                              const DisplayBoundsProvider& displays, CursorRecording& out);

    // The same with the display's size in points given directly (none: no display known).
    static CursorRecording toRenderSpace(const CursorRecording& recording, Size sourceSize,
                                         std::optional<Size> displayPointSizeForPointCapture);
    // The same into `out`, whose frame storage is reused when no other list shares it: mapping
    // a track again then touches no fresh memory. Sanitising and mapping run over the track
    // once, a block at a time, unless the frames need sorting or the display check.
    static void toRenderSpace(const CursorRecording& recording, Size sourceSize,
                              std::optional<Size> displayPointSizeForPointCapture,
                              CursorRecording& out);

  private:
    // Sanitises and maps `recording` block by block into `out`; false, with `out` left
    // unfinished, when a stored time is out of order or not finite.
    static bool sanitizeAndMapInBlocks(const CursorRecording& recording, Size recordedSize,
                                       Size sourceSize, CursorRecording& out);
    // The display's size in points when the frames must decide whether the positions were
    // measured in points: the recorded size matches the source and is denser than the points.
    static std::optional<Size> pointSizeToCheck(Size recorded, Size sourceSize,
                                                std::optional<Size> displayPointSize);
    // The size in which the recorded positions are measured.
    static Size effectiveRecordedSize(const CursorRecording& recording, Size sourceSize,
                                      std::optional<Size> displayPointSize);
};

}  // namespace quillorbit
