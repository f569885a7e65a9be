/*
 * Gathers the export's settings into one request and hands it, with the side files read from the
 * project, to the tracks builder, so the tracks fit the exported picture rather than the recorded
 * one.
 */
#include "export/ExportTracks.h"

#include "export/ExportProfileRules.h"
#include "export/ExportSideFiles.h"
#include "model/RecordingProject.h"
#include "processing/render/RenderSideFiles.h"
#include "processing/render/RenderTracksBuilder.h"

namespace quillorbit {

RenderTracks ExportTracks::prepare(const RecordingProject& project, const ExportProfile& profile,
                                   double sourceDuration, const DisplayBoundsProvider* displays) {
    RenderTracksBuilder::Request request;
    request.sourceSize = ExportSideFiles::sourceSize(project);
    request.sourceDuration = sourceDuration;
    request.fps = static_cast<double>(profile.fps);
    // Frames are composed at the encoded size (even sides), so the zoom maps onto that canvas.
    const QSize canvas = ExportProfileRules::encodedSize(profile);
    request.canvas =
        Size{static_cast<double>(canvas.width()), static_cast<double>(canvas.height())};
    request.orientation = profile.orientation;
    request.displays = displays;
    // The side files are read on the calling thread before building starts; the request is moved,
    // so it must not be used afterwards.
    return RenderTracksBuilder().build(project, RenderSideFiles::read(project), std::move(request));
}

}  // namespace quillorbit
