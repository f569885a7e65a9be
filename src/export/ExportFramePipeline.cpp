#include "export/ExportFramePipeline.h"

#include "export/ExportFrameAssembler.h"
#include "export/RenderTimeline.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"

namespace quillorbit {

namespace {

// Frames the reading stage may run ahead of the composing stage.
constexpr size_t kReadAhead = 4;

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
    : queue_(kReadAhead + compositors.size()),
      composing_(queue_, compositors, size, 2 * compositors.size()),
      reader_([this, &assembler, &timeline, &source, webcam, frameCount, rate] {
          readFrames(assembler, timeline, source, webcam, frameCount, rate, queue_);
      }) {}

ExportFramePipeline::~ExportFramePipeline() {
    // The reader ends at its next push; the composing stage stops and joins after it.
    queue_.close();
    reader_.join();
}

}  // namespace quillorbit
