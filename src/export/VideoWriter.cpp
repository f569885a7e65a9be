#include "export/VideoWriter.h"

#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/ExportFrameAssembler.h"
#include "export/ExportFrameCompositor.h"
#include "export/ExportFrameQueue.h"
#include "export/ExportMovieEncoder.h"
#include "export/ExportProfileRules.h"
#include "export/ExportWebcamSource.h"
#include "model/RecordingProject.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInfo.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace quillorbit {

namespace {

// Frames the reading stage may run ahead of the composing stage.
constexpr size_t kReadAhead = 4;
constexpr auto kWriterWait = std::chrono::milliseconds(10);

// Decodes and assembles frames 0 … n − 1 into `queue`, on its own thread. Undecodable
// pictures become grey (source) or none (webcam). Ends early when the queue is closed.
void readFrames(const ExportFrameAssembler& assembler, const RenderTimeline& timeline,
                FrameSource& source, FrameSource* webcam, qint64 n, qint64 fps,
                ExportFrameQueue& queue) {
    try {
        for (qint64 k = 0; k < n; ++k) {
            const double outputTime = static_cast<double>(k) / static_cast<double>(fps);
            const double s = timeline.sourceTime(outputTime);
            QImage picture;
            try {
                picture = source.frameAt(s);
            } catch (const MediaError&) {
            }
            std::optional<QImage> webcamPicture;
            if (webcam != nullptr && assembler.webcamWanted(s)) {
                try {
                    webcamPicture = webcam->frameAt(s);
                } catch (const MediaError&) {
                }
            }
            if (!queue.push(assembler.assemble(outputTime, s, std::move(picture),
                                               std::move(webcamPicture)))) {
                return;
            }
        }
        queue.close();
    } catch (...) {
        queue.close(std::current_exception());
    }
}

// Output images the encoder takes by reference: an image is drawn into again only once the
// encoder has let go of it, so no frame is ever copied.
class TargetPool {
  public:
    explicit TargetPool(QSize size) : size_(size) {}
    QImage& acquire() {
        for (QImage& image : images_) {
            if (image.isDetached()) {
                return image;
            }
        }
        images_.emplace_back(size_, QImage::Format_ARGB32_Premultiplied);
        if (images_.back().isNull()) {
            throw ExportError::renderingFailed();
        }
        return images_.back();
    }

  private:
    QSize size_;
    std::deque<QImage> images_;  // a deque keeps references stable as it grows
};

}  // namespace

VideoWriter::Plan VideoWriter::plan(const RecordingProject& project, const ExportProfile& profile) {
    if (!project.videoFileURL.isLocalFile()) {
        throw ExportError::renderingFailed();
    }
    Plan plan;
    const double d = MediaInfo::probe(project.videoFileURL.toLocalFile()).duration;
    if (!std::isfinite(d) || d <= 0) {
        throw ExportError::renderingFailed();
    }
    plan.sourceDuration = d;
    plan.timeline = RenderTimeline::make(project, d);
    if (plan.timeline.cutsRemoveEverything()) {
        throw ExportError::nothingToExport();
    }
    const double e = plan.timeline.outputDuration().value_or(d);
    if (!std::isfinite(e) || e <= 0) {
        throw ExportError::renderingFailed();
    }
    plan.outputDuration = e;
    plan.frameCount =
        std::max<qint64>(1, static_cast<qint64>(std::ceil(e * static_cast<double>(profile.fps))));
    return plan;
}

TemporaryExportFile VideoWriter::render(const RecordingProject& project,
                                        const ExportProfile& profile, const Plan& plan,
                                        const QString& folder, Services& services,
                                        const ExportCancellation& cancellation,
                                        const Progress& progress) {
    cancellation.check();
    TemporaryExportFile movie(folder, QStringLiteral(".rendered-"),
                              ExportProfileRules::fileExtension(profile));
    const QString videoPath = project.videoFileURL.toLocalFile();
    const RenderTimeline& timeline = plan.timeline;
    const double d = plan.sourceDuration;
    const qint64 fps = profile.fps;
    const qint64 n = plan.frameCount;

    const std::unique_ptr<FrameSource> source = FrameSource::open(videoPath);
    const std::unique_ptr<FrameSource> webcam = ExportWebcamSource::open(project);
    const ExportEncoderSettings settings = ExportProfileRules::encoderSettings(profile);
    const auto encoder = ExportMovieEncoder::create(movie.path(), settings);

    const ExportFrameAssembler assembler(
        project, ExportTracks::prepare(project, profile, d, services.tracks));
    cancellation.check();

    ExportFrameQueue queue(kReadAhead);
    // Declared last: on every exit the queue is closed first, so the reader ends, and it is
    // joined before anything it uses goes away.
    std::jthread reader(
        [&] { readFrames(assembler, timeline, *source, webcam.get(), n, fps, queue); });
    struct CloseOnExit {
        ExportFrameQueue& queue;
        std::jthread& reader;
        ~CloseOnExit() {
            queue.close();
            reader.join();
        }
    } closeOnExit{queue, reader};

    TargetPool targets(QSize(settings.width, settings.height));
    const qint64 step = std::max<qint64>(1, fps / 10);
    for (qint64 k = 0; k < n; ++k) {
        cancellation.check();
        std::optional<ExportFrameAssembler::Frame> frame = queue.pop();
        if (!frame) {
            throw ExportError::renderingFailed();
        }
        QImage& target = targets.acquire();
        services.compositor.compose(*frame, target);
        frame.reset();
        while (!encoder->isReady()) {
            cancellation.check();
            std::this_thread::sleep_for(kWriterWait);
        }
        encoder->append(target, k);
        if (k % step == 0 && progress) {
            const double p = static_cast<double>(k) / static_cast<double>(n);
            progress(std::isfinite(p) ? std::min(p, 1.0) : 0.0);
        }
    }
    cancellation.check();
    encoder->finish();
    return movie;
}

}  // namespace quillorbit
