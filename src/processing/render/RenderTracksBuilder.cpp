/*
 * Builds the tracks that frames are rendered from. The work runs in dependency order: the recorded
 * cursor is mapped into source pixels, the mapped track is smoothed and also feeds the choice of
 * zooms, and the chosen zooms become per-frame transforms on the canvas. Without a cursor
 * recording the first two steps are skipped and the project's own zooms are used as they stand.
 * The builder's members are used through const methods, so what a build yields goes into the
 * returned tracks.
 */
#include "processing/render/RenderTracksBuilder.h"

#include "model/RecordingProject.h"
#include "processing/cursor/CursorCoordinateMapper.h"

#include <algorithm>
#include <utility>

namespace quillorbit {

// A zoom counts as user-placed when its source is anything but automatic. An empty list gives
// false, which lets automatic zooms be made.
bool RenderTracksBuilder::hasUserPlacedZooms(const QList<ZoomSegment>& zooms) {
    return std::any_of(zooms.cbegin(), zooms.cend(),
                       [](const ZoomSegment& z) { return z.source != ZoomSource::automatic; });
}

AutoZoomCalculator::Config RenderTracksBuilder::automaticZoomConfig(double zoomLevel) {
    AutoZoomCalculator::Config config;
    config.zoomLevel = zoomLevel;
    return config;
}

QList<ZoomSegment> RenderTracksBuilder::automaticZooms(const CursorRecording& cursor,
                                                       Size sourceSize, double zoomLevel) const {
    return autoZoomCalculator_.calculateZoomSegments(
        cursor, Rect(0, 0, sourceSize.width, sourceSize.height), automaticZoomConfig(zoomLevel));
}

QList<ZoomSegment> RenderTracksBuilder::effectiveZooms(
    const RecordingProject& project, Size sourceSize,
    const std::optional<CursorRecording>& cursor) const {
    // This path also returns stored automatic zooms, or an empty list, when there are no cursor
    // frames to compute new ones from.
    if (hasUserPlacedZooms(project.zoomSegments) || !cursor || cursor->frames.isEmpty()) {
        return project.zoomSegments;
    }
    return automaticZooms(*cursor, sourceSize, project.style.autoZoomScale);
}

void RenderTracksBuilder::toRenderSpace(const CursorRecording& raw, Size sourceSize,
                                        quint32 displayID, const DisplayBoundsProvider* displays,
                                        CursorRecording& out) {
    // Both a bounds provider and a non-zero display are needed; otherwise the mapper is given no
    // display.
    if (displays != nullptr && displayID != 0) {
        CursorCoordinateMapper::toRenderSpace(raw, sourceSize, displayID, *displays, out);
    } else {
        CursorCoordinateMapper::toRenderSpace(raw, sourceSize, std::nullopt, out);
    }
}

RenderTracks RenderTracksBuilder::build(const RecordingProject& project, RenderSideFiles files,
                                        Request request) const {
    RenderTracks tracks;
    tracks.project = project;
    tracks.sourceSize = request.sourceSize;
    tracks.captions = std::move(files.captions);
    tracks.keyEvents = std::move(files.keyEvents);
    if (files.cursor) {
        CursorRecording& render = tracks.cursor.emplace();
        // The storage goes in before mapping, so that the mapper can write into its capacity.
        render.frames = std::move(request.cursorStorage);
        toRenderSpace(*files.cursor, request.sourceSize, project.displayID, request.displays,
                      render);
        tracks.smoothedCursor =
            cursorSmoother_.smooth(render.frames, project.style.cursorStyle, request.fps);
    }
    // This must follow the mapping above, because automatic zooms are worked out from the cursor
    // in source pixels.
    tracks.zoomSegments = effectiveZooms(project, request.sourceSize, tracks.cursor);
    tracks.transforms = zoomTransformer_.generateTransforms(tracks.zoomSegments, request.sourceSize,
                                                            request.canvas, request.sourceDuration,
                                                            request.fps, request.orientation);
    return tracks;
}

}  // namespace quillorbit
