#pragma once

#include "editor/PreviewRenderMode.h"
#include "editor/VideoFrameReader.h"
#include "processing/render/RenderTracks.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// The editor's state one preview frame is made from, borrowed for one call: the render tracks
// at the mode's frame rate on the preview's canvas (their source size is that of the grey
// picture shown where the recording has none).
struct PreviewFrameState {
    const RenderTracks& tracks;
    PreviewRenderMode mode;
};

// A copy of the same state, kept by the preview session while its thread composes frames of it
// (the lists are shared, so a copy is cheap).
struct PreviewDocument {
    RenderTracks tracks;
    PreviewRenderMode mode = PreviewRenderMode::performance;

    PreviewFrameState state() const { return {tracks, mode}; }
};

// Makes the preview's frames in two steps: prepare() reads the pictures and gathers what the
// frame shows, one call at a time (the preview session's thread, or a caller that waits for a
// frame), blocking while the readers decode; the drawing it returns may then run on any thread,
// several at once, while the next frame is prepared.
class PreviewCompositor {
  public:
    // Draws the prepared frame; none when it cannot be made.
    using Drawing = std::function<std::optional<QImage>()>;

    virtual ~PreviewCompositor() = default;
    // The readers of the recording's movie and of the webcam movie (either may be null); not
    // owned, they outlive their use here. Clears the caches.
    virtual void setReaders(VideoFrameReader* source, VideoFrameReader* webcam) = 0;
    // Drops pictures kept from earlier calls.
    virtual void clearCaches() = 0;
    // The frame at source time `seconds`, to be drawn.
    virtual Drawing prepare(double seconds, const PreviewFrameState& state) = 0;
    // The frame at `seconds`, drawn on the calling thread.
    std::optional<QImage> frame(double seconds, const PreviewFrameState& state) {
        return prepare(seconds, state)();
    }
};

// Makes the compositor of a new preview session.
using PreviewCompositorFactory = std::function<std::unique_ptr<PreviewCompositor>()>;

}  // namespace quillorbit
