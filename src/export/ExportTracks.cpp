#include "export/ExportTracks.h"

#include "export/ExportProfileRules.h"
#include "export/ExportSideFiles.h"
#include "model/RecordingProject.h"
#include "processing/zoom/ZoomTransformer.h"

namespace quillorbit {

ExportTracks ExportTracks::prepare(const RecordingProject& project, const ExportProfile& profile,
                                   double sourceDuration, const ExportTrackServices& services) {
    ExportTracks t;
    t.sourceSize = ExportSideFiles::sourceSize(project);
    const auto fps = static_cast<double>(profile.fps);
    // The cursor file is read once, for the zooms and the cursor track alike.
    const std::optional<CursorRecording> cursor =
        ExportSideFiles::renderSpaceCursor(project, t.sourceSize, services.displays);
    const QList<ZoomSegment> zooms = ExportSideFiles::effectiveZoomSegments(
        project, t.sourceSize, services.autoZoomCalculator, cursor);
    // Frames are composed at the encoded size (even sides), so the zoom maps onto that canvas.
    const QSize canvas = ExportProfileRules::encodedSize(profile);
    t.transforms = services.zoomTransformer.generateTransforms(
        zooms, t.sourceSize,
        Size{static_cast<double>(canvas.width()), static_cast<double>(canvas.height())},
        sourceDuration, fps, profile.orientation);
    t.cursorFrames = ExportSideFiles::cursorFrames(project, cursor, fps, services.cursorSmoother);
    t.keyEvents = ExportSideFiles::keyEvents(project);
    t.captions = ExportSideFiles::captions(project);
    return t;
}

}  // namespace quillorbit
