#include "export/ExportFramePipeline.h"

#include "export/ExportFrameAssembler.h"
#include "export/RenderTimeline.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"

namespace quillorbit {

namespace {

// Decodes and assembles frames 0 … n − 1 into `queue`. Ends early when the queue is closed.
void readFrames(const ExportFrameAssembler& assembler, const RenderTimeline& timeline,
                FrameSource& source, FrameSource* webcam, qint64 n, double rate,
                ExportFrameQueue& queue) {
    try {
        for (qint64 k = 0; k < n; ++k) {
            const double outputTime = static_cast<double>(k) / rate;
            const double s = timeline.sourceTime(outputTime);
            QImage picture;
            try {
                picture = source.frameAt(s);
            } catch (const MediaError&) {
                // Left null: the frame shows grey and the export goes on.
            }
            std::optional<QImage> webcamPicture;
            if (webcam != nullptr && assembler.webcamWanted(s)) {
                try {
                    webcamPicture = webcam->frameAt(s);
                } catch (const MediaError&) {
                    // No webcam in this frame; the export goes on.
                }
            }
            ExportFrameAssembler::Frame frame =
                assembler.assemble(outputTime, s, std::move(picture), std::move(webcamPicture));
            frame.index = k;
            if (!queue.push(std::move(frame))) {
                return;
            }
        }
        queue.close();
    } catch (...) {
        queue.close(std::current_exception());
    }
}

}  // namespace

ExportFramePipeline::ExportFramePipeline(const ExportFrameAssembler& assembler,
                                         const RenderTimeline& timeline, FrameSource& source,
                                         FrameSource* webcam, qint64 frameCount, double rate,
                                         const std::vector<ExportFrameCompositor*>& compositors,
                                         QSize size)
    // Every frame in flight holds a picture of the recording's size and one of the output's: one
    // frame waiting per compositor and one drawn per compositor keep the encoder fed (the
    // decoder's own frame threads read further ahead) at the least memory.
    : queue_(compositors.size()),
      composing_(queue_, compositors, size, compositors.size()),
      reader_([this, &assembler, &timeline, &source, webcam, frameCount, rate,
               inFlight = 2 * compositors.size() + 2] {
          // Frames are read forward only: no decoded picture needs to stay at hand behind.
          // Each picture is let go of once composed, so the sources draw into those again
          // (fresh pages cost more than the conversion into them): as many as can be in flight
          // (waiting, being composed, being read) and the one each source keeps as current.
          for (FrameSource* s : {&source, webcam}) {
              if (s != nullptr) {
                  s->keepFramesBehind(0);
                  s->reuseImages(inFlight);
              }
          }
          readFrames(assembler, timeline, source, webcam, frameCount, rate, queue_);
      }) {}

ExportFramePipeline::~ExportFramePipeline() {
    // The reader ends at its next push; the composing stage stops and joins after it.
    queue_.close();
    reader_.join();
}

}  // namespace quillorbit
