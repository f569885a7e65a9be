#pragma once

#include "export/ExportComposeStage.h"
#include "export/ExportFrameQueue.h"

#include <QImage>
#include <QSize>

#include <thread>
#include <vector>

namespace quillorbit {

class ExportFrameAssembler;
class ExportFrameCompositor;
class FrameSource;
class RenderTimeline;

// The frames of an export, read ahead and composed: a reading thread decodes the recording
// (and the webcam movie) forward and assembles the inputs of frames 0 … n − 1, frame k showing
// source time sourceTime(k ÷ rate), at most a few frames ahead of the composing stage (one
// thread per compositor, several frames in flight); next() hands the pictures on in frame
// order. Undecodable pictures become grey (recording) or none (webcam). Shared by the movie and
// GIF writers.
//
// next() is for one consumer thread. Everything passed in must outlive the pipeline.
class ExportFramePipeline {
  public:
    ExportFramePipeline(const ExportFrameAssembler& assembler, const RenderTimeline& timeline,
                        FrameSource& source, FrameSource* webcam, qint64 frameCount, double rate,
                        const std::vector<ExportFrameCompositor*>& compositors, QSize size);
    // Closes the queue and joins every thread, whichever stage is waiting.
    ~ExportFramePipeline();
    ExportFramePipeline(const ExportFramePipeline&) = delete;
    ExportFramePipeline& operator=(const ExportFramePipeline&) = delete;

    // The composed picture of the next frame, waiting for it. Rethrows an exception of the
    // reading or composing stage; a null image when the frames ended before it.
    QImage next() { return composing_.next(); }

  private:
    ExportFrameQueue queue_;
    ExportComposeStage composing_;
    std::jthread reader_;  // declared last: joined (after the queue is closed) before the rest
};

}  // namespace quillorbit
