#pragma once

#include "export/ExportFrameAssembler.h"
#include "processing/render/VideoRenderer.h"

#include <QImage>

namespace quillorbit {

// Composes the export's frames. The export owns its compositor (none is shared with the
// editor's preview) and calls it from one thread at a time, frame after frame.
class ExportFrameCompositor {
  public:
    virtual ~ExportFrameCompositor() = default;
    // Draws `frame` over the whole of `target`, an image of the output size
    // (Format_ARGB32_Premultiplied) that the caller owns alone.
    virtual void compose(const ExportFrameAssembler::Frame& frame, QImage& target) = 0;
};

// The compositor of a real export: the frame renderer drawing straight into the target.
class RendererFrameCompositor final : public ExportFrameCompositor {
  public:
    void compose(const ExportFrameAssembler::Frame& frame, QImage& target) override {
        renderer_.renderFrame(frame.inputs, frame.style, target);
    }

  private:
    VideoRenderer renderer_;
};

}  // namespace quillorbit
