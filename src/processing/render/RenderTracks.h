#pragma once

#include "model/CaptionSegment.h"
#include "model/CursorFrame.h"
#include "model/CursorRecording.h"
#include "model/Geometry.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"
#include "model/StylePreset.h"
#include "model/ZoomSegment.h"
#include "processing/render/VideoRenderer.h"
#include "processing/zoom/FrameTransform.h"

#include <QImage>
#include <QList>

#include <optional>

namespace quillorbit {

// Everything a rendered frame of a project is looked up in, prepared once from the project and
// its side files at one frame rate and canvas (RenderTracksBuilder), and the one place that
// turns a source time and its decoded pictures into the renderer's inputs. The editor's
// preview and the export's writers both draw from it, so a frame at the same time shows the
// same thing in both. The lists are implicitly shared: a copy is cheap. Const use from any
// number of threads at once.
struct RenderTracks {
    // The decoded pictures of one frame.
    struct Pictures {
        QImage source;                 // null when it could not be decoded: grey takes its place
        std::optional<QImage> webcam;  // absent or null: no webcam picture
    };

    RecordingProject project;
    Size sourceSize{1920, 1080};            // the recording's pixel size
    std::optional<CursorRecording> cursor;  // render space (source pixels), as recorded
    QList<CursorFrame> smoothedCursor;      // render space, resampled at the frame rate
    QList<ZoomSegment> zoomSegments;        // the zooms in force: the user's or automatic
    QList<FrameTransform> transforms;       // per frame at the frame rate, on the canvas
    QList<CaptionSegment> captions;         // as decoded
    QList<KeyPressEvent> keyEvents;         // sanitised

    // The style in force at source time `t`: the project's with the active effect segments.
    StylePreset styleAt(double t) const;
    // Whether the webcam shows at source time `t`.
    bool webcamWanted(double t) const;
    // The renderer's inputs of the frame showing source time `t` (also its timestamp).
    VideoRenderer::FrameInputs inputsAt(double t, Pictures pictures) const;

    // The picture shown for an undecodable source frame: opaque grey 0.2 of `sourceSize`.
    static QImage greyPicture(Size sourceSize);
};

}  // namespace quillorbit
