#pragma once

#include "model/CaptionSegment.h"
#include "model/CursorFrame.h"
#include "model/ExportProfile.h"
#include "model/Geometry.h"
#include "model/KeyPressEvent.h"
#include "processing/zoom/FrameTransform.h"

#include <QList>

namespace quillorbit {

class AutoZoomCalculator;
class CursorSmoother;
class DisplayBoundsProvider;
class ZoomTransformer;
struct RecordingProject;

// The services an export uses to prepare its tracks; the controller owns them (none is shared
// with the editor's preview). `displays` may be null: no display bounds known.
struct ExportTrackServices {
    const ZoomTransformer& zoomTransformer;
    const CursorSmoother& cursorSmoother;
    const AutoZoomCalculator& autoZoomCalculator;
    const DisplayBoundsProvider* displays = nullptr;
};

// The per-export tracks every frame looks up, prepared once before the first frame from the
// project and its side files. Side files that are missing, too large or unreadable give empty
// tracks.
struct ExportTracks {
    Size sourceSize;                   // the recorded size, or 1920 × 1080
    QList<FrameTransform> transforms;  // per source frame at the profile's rate, encoded size
    QList<CursorFrame> cursorFrames;   // render space, smoothed at the profile's rate
    QList<KeyPressEvent> keyEvents;    // sanitised
    QList<CaptionSegment> captions;    // as decoded

    // Reads the side files (blocks); `sourceDuration` is the recording's length in seconds.
    static ExportTracks prepare(const RecordingProject& project, const ExportProfile& profile,
                                double sourceDuration, const ExportTrackServices& services);
};

}  // namespace quillorbit
