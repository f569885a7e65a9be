#pragma once

#include "editor/PreviewRenderMode.h"
#include "editor/VideoFrameReader.h"
#include "model/CaptionSegment.h"
#include "model/CursorFrame.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"
#include "processing/render/VideoRenderer.h"
#include "processing/zoom/FrameTransform.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>
#include <QThreadPool>

#include <optional>

namespace quillorbit {

// The editor's state one preview frame is made from, borrowed for one call.
struct PreviewFrameState {
    const RecordingProject& project;
    PreviewRenderMode mode;
    const QList<CaptionSegment>& captions;
    const QList<FrameTransform>& transforms;
    const QList<CursorFrame>& smoothedCursor;
    const QList<KeyPressEvent>& keyEvents;
    // The size of the grey picture shown where the recording has none.
    QSize sourceSize;
};

// Composes the editor's preview frames at 1280 × 720 with the editor's own renderer: gathers
// the source and webcam pictures, the zoom, the cursor and its click animation, key badges,
// captions, overlays, title cards and the camera layout in force at a source time.
//
// Source and webcam pictures are read at most once per preview grid time: the time is rounded
// to the mode's grid and the last picture read stays cached, the grey placeholder of a failed
// read included, until the time or the cache is cleared.
//
// One thread at a time (the editor lends it, with its readers, to the thread that loads a
// project, for the first frame); reading a picture blocks while the reader decodes. Where both
// pictures must be read exactly, the webcam's is read on the composer's own worker thread while the
// source's is read on the caller's, and the call returns once both are read: each reader still has
// one caller at a time.
class PreviewFrameComposer {
  public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    PreviewFrameComposer();
    ~PreviewFrameComposer();
    PreviewFrameComposer(const PreviewFrameComposer&) = delete;
    PreviewFrameComposer& operator=(const PreviewFrameComposer&) = delete;

    // The readers of the recording's movie and of the webcam movie (either may be null); not
    // owned, they must outlive their use here. Clears the caches.
    void setReaders(VideoFrameReader* source, VideoFrameReader* webcam);
    // Drops both cached pictures.
    void clearCaches();

    // How pictures are read: exactly, or at once (the nearest decoded picture stands in for
    // one that needs a long decode; such a stand-in is not cached).
    enum class Reading { exact, quick };

    // Everything the frame at `seconds` shows. With `quick` reading, `exact` tells whether
    // every picture is the one at that time.
    VideoRenderer::FrameInputs inputs(double seconds, const PreviewFrameState& state,
                                      Reading reading = Reading::exact, bool* exact = nullptr);
    // The composed frame at `seconds`; none when the renderer cannot make one.
    std::optional<QImage> frame(double seconds, const PreviewFrameState& state,
                                Reading reading = Reading::exact, bool* exact = nullptr);

  private:
    QImage loadSourceFrame(double seconds, const PreviewFrameState& state, Reading reading,
                           bool& exact);
    // Whether the webcam picture at `seconds` must be read (it is shown and not cached).
    bool webcamNeedsReading(double seconds, const PreviewFrameState& state) const;
    // `pending`, when valid, is the picture already being read exactly on the worker.
    std::optional<QImage> loadWebcamFrame(double seconds, const PreviewFrameState& state,
                                          Reading reading, bool& exact, QFuture<QImage>& pending);
    // Reads through `reader` as `reading` asks; clears `exact` for a stand-in.
    static QImage read(VideoFrameReader& reader, double t, Reading reading, bool& exact);

    VideoRenderer renderer_;
    QThreadPool webcamWorker_;  // one thread, reading the webcam movie
    VideoFrameReader* sourceReader_ = nullptr;
    VideoFrameReader* webcamReader_ = nullptr;
    std::optional<double> cachedSourceFrameTime_;
    QImage cachedSourceFrame_;
    std::optional<double> cachedWebcamFrameTime_;
    std::optional<QImage> cachedWebcamFrame_;
};

}  // namespace quillorbit
