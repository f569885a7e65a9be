#pragma once

#include "editor/PreviewCompositor.h"
#include "processing/render/VideoRenderer.h"

#include <QFuture>
#include <QImage>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace quillorbit {

class ImageRecycler;

// Composes the editor's preview frames at 1280 × 720 with the editor's own renderer: gathers
// the source and webcam pictures, the zoom, the cursor and its click animation, key badges,
// captions, overlays, title cards and the camera layout in force at a source time.
//
// Source and webcam pictures are read at most once per preview grid time: the time is rounded
// to the mode's grid and the last picture read stays cached, the grey placeholder of a failed
// read included, until the time or the cache is cleared.
//
// One thread at a time (the preview session's); reading a picture blocks while the reader
// decodes. Where both pictures must be read, the webcam's is read on the composer's own worker
// thread while the source's is read on the caller's, and the call returns once both are read:
// each reader still has one caller at a time.
class PreviewFrameComposer final : public PreviewCompositor {
  public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    PreviewFrameComposer();
    ~PreviewFrameComposer() override;
    PreviewFrameComposer(const PreviewFrameComposer&) = delete;
    PreviewFrameComposer& operator=(const PreviewFrameComposer&) = delete;

    void setReaders(VideoFrameReader* source, VideoFrameReader* webcam) override;
    // Drops both cached pictures.
    void clearCaches() override;

    // Everything the frame at `seconds` shows.
    VideoRenderer::FrameInputs inputs(double seconds, const PreviewFrameState& state);
    // The composed frame at `seconds`, drawn by the frame renderer of the thread that draws it
    // (one per thread, kept while the thread lives); none when the renderer cannot make one.
    Drawing prepare(double seconds, const PreviewFrameState& state) override;

  private:
    QImage loadSourceFrame(double seconds, const PreviewFrameState& state);
    // Whether the webcam picture at `seconds` must be read (it is shown and not cached).
    bool webcamNeedsReading(double seconds, const PreviewFrameState& state) const;
    // `pending`, when valid, is the picture already being read on the worker.
    std::optional<QImage> loadWebcamFrame(double seconds, const PreviewFrameState& state,
                                          QFuture<QImage>& pending);

    // The images frames are composed into, shared by its drawings (each is done before the composer
    // goes).
    std::unique_ptr<ImageRecycler> images_;
    QThreadPool webcamWorker_;  // one thread, reading the webcam movie
    VideoFrameReader* sourceReader_ = nullptr;
    VideoFrameReader* webcamReader_ = nullptr;
    std::optional<double> cachedSourceFrameTime_;
    QImage cachedSourceFrame_;
    std::optional<double> cachedWebcamFrameTime_;
    std::optional<QImage> cachedWebcamFrame_;
};

}  // namespace quillorbit
