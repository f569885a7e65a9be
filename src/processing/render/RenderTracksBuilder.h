#pragma once

#include "model/CursorRecording.h"
#include "model/ExportProfile.h"
#include "model/Geometry.h"
#include "model/ZoomSegment.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/render/RenderSideFiles.h"
#include "processing/render/RenderTracks.h"
#include "processing/zoom/AutoZoomCalculator.h"
#include "processing/zoom/ZoomTransformer.h"

#include <QList>

#include <optional>

namespace quillorbit {

class DisplayBoundsProvider;
struct RecordingProject;

// Turns a project and its side files into the tracks its frames are rendered from, at one
// frame rate and canvas: the cursor mapped into render space (source pixels) and smoothed, the
// zooms in force (the user's, or automatic ones made from the cursor's presses), their
// per-frame transforms, the captions and the key presses. Pure apart from its input: any
// thread; const use from several threads at once.
class RenderTracksBuilder {
  public:
    // How the tracks are laid out.
    struct Request {
        Size sourceSize{1920, 1080};  // the recording's pixel size
        double sourceDuration = 0;    // seconds covered by the transforms
        double fps = 30;              // of the transforms and the smoothed cursor
        Size canvas{1280, 720};       // the rendered frame's pixel size
        Orientation orientation = Orientation::landscape;
        const DisplayBoundsProvider* displays = nullptr;  // none: the recording's own size
        // Storage the mapped cursor track is written into (its capacity is reused).
        QList<CursorFrame> cursorStorage;
    };

    RenderTracks build(const RecordingProject& project, RenderSideFiles files,
                       Request request) const;

    // Whether any zoom was placed by the user: then no automatic zoom replaces the list.
    static bool hasUserPlacedZooms(const QList<ZoomSegment>& zooms);

    // The settings of the automatic zoom at `zoomLevel`: the calculator's own defaults
    // otherwise.
    static AutoZoomCalculator::Config automaticZoomConfig(double zoomLevel);

    // The automatic zooms of a render-space cursor track on a source of `sourceSize`.
    QList<ZoomSegment> automaticZooms(const CursorRecording& cursor, Size sourceSize,
                                      double zoomLevel) const;

    // The zooms a render uses: the project's when any is user-placed or the cursor is absent
    // or empty; otherwise automatic zooms made afresh from `cursor` (render space).
    QList<ZoomSegment> effectiveZooms(const RecordingProject& project, Size sourceSize,
                                      const std::optional<CursorRecording>& cursor) const;

    // `raw` mapped into the source pixels of a source of `sourceSize`, into `out` (whose frame
    // storage is reused); a display identifier of 0 means none.
    static void toRenderSpace(const CursorRecording& raw, Size sourceSize, quint32 displayID,
                              const DisplayBoundsProvider* displays, CursorRecording& out);

  private:
    ZoomTransformer zoomTransformer_;
    CursorSmoother cursorSmoother_;
    AutoZoomCalculator autoZoomCalculator_;
};

}  // namespace quillorbit
