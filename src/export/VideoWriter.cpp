/*
 * Exports a video in two steps. plan() measures the source and settles the timeline, the output
 * length and the frame count; render() then draws exactly that many pictures and feeds them to the
 * encoder in order. render() does not work these numbers out again, so its plan must come from the
 * same project and profile.
 */
#include "export/VideoWriter.h"

#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/ExportFrameAssembler.h"
#include "export/ExportFramePipeline.h"
#include "export/ExportMovieEncoder.h"
#include "export/ExportProfileRules.h"
#include "export/ExportSideFiles.h"
#include "export/ExportTracks.h"
#include "model/RecordingProject.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaInfo.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace quillorbit {

namespace {

// The pause between two looks at a busy encoder; a cancellation is noticed about as quickly.
constexpr auto kWriterWait = std::chrono::milliseconds(10);

}  // namespace

VideoWriter::Plan VideoWriter::plan(const RecordingProject& project, const ExportProfile& profile) {
    if (!project.videoFileURL.isLocalFile()) {
        throw ExportError::renderingFailed();
    }
    Plan plan;
    // The picture's own length: a sound track or container that runs on past the last picture
    // adds no frames.
    const MediaInfo info = MediaInfo::probe(project.videoFileURL.toLocalFile());
    // A picture length that is zero, negative or NaN fails this comparison, and the overall length
    // stands in.
    const double d = info.videoDuration > 0 ? info.videoDuration : info.duration;
    if (!std::isfinite(d) || d <= 0) {
        throw ExportError::renderingFailed();
    }
    plan.sourceDuration = d;
    plan.timeline = RenderTimeline::make(project, d);
    if (plan.timeline.cutsRemoveEverything()) {
        throw ExportError::nothingToExport();
    }
    // A timeline that gives no output length leaves the source length in force.
    const double e = plan.timeline.outputDuration().value_or(d);
    if (!std::isfinite(e) || e <= 0) {
        throw ExportError::renderingFailed();
    }
    plan.outputDuration = e;
    // ceil(E × fps), where a product a rounding error puts just above a whole number (8.0000001
    // frames' worth from pieces of 1/3 s) does not add a frame.
    constexpr double kFrameCountSlack = 1e-6;
    // At 30 fps, 10 s give 300 frames and 10.01 s give 301 (300.3 rounded up). The lower limit of
    // 1 matters when the slack exceeds the product, which would round to 0.
    plan.frameCount = std::max<qint64>(
        1, static_cast<qint64>(std::ceil(e * static_cast<double>(profile.fps) - kFrameCountSlack)));
    return plan;
}

TemporaryExportFile VideoWriter::render(const RecordingProject& project,
                                        const ExportProfile& profile, const Plan& plan,
                                        const QString& folder, Services& services,
                                        const ExportCancellation& cancellation,
                                        const Progress& progress) {
    cancellation.check();
    // Created before the encoder, so on an exception the encoder is destroyed first and the guard
    // then removes the partial file.
    TemporaryExportFile movie(folder, QStringLiteral(".rendered-"),
                              ExportProfileRules::fileExtension(profile));
    const QString videoPath = project.videoFileURL.toLocalFile();
    const RenderTimeline& timeline = plan.timeline;
    const double d = plan.sourceDuration;
    const qint64 fps = profile.fps;
    const qint64 n = plan.frameCount;

    const std::unique_ptr<FrameSource> source = FrameSource::open(videoPath);
    const std::unique_ptr<FrameSource> webcam = ExportSideFiles::webcamSource(project);
    const ExportEncoderSettings settings = ExportProfileRules::encoderSettings(profile);
    const auto encoder = ExportMovieEncoder::create(movie.path(), settings);

    const ExportFrameAssembler assembler(
        ExportTracks::prepare(project, profile, d, services.displays));
    cancellation.check();

    ExportFramePipeline frames(assembler, timeline, *source, webcam.get(), n,
                               static_cast<double>(fps), services.compositors,
                               QSize(settings.width, settings.height));

    // About ten reports per second of video: 30 fps gives every third frame. Below 10 fps the
    // division yields 0, which the modulo below could not take.
    const qint64 step = std::max<qint64>(1, fps / 10);
    for (qint64 k = 0; k < n; ++k) {
        cancellation.check();
        QImage picture = frames.next();
        if (picture.isNull()) {
            throw ExportError::renderingFailed();
        }
        // Waits until the encoder can take another picture, checking for cancellation so that a
        // stalled encoder cannot block it.
        while (!encoder->isReady()) {
            cancellation.check();
            std::this_thread::sleep_for(kWriterWait);
        }
        encoder->append(picture, k);
        if (k % step == 0 && progress) {
            // Counts the frames before this one, so the value stays below 1: with 300 frames the
            // last report is 297/300 = 0.99.
            const double p = static_cast<double>(k) / static_cast<double>(n);
            progress(std::isfinite(p) ? std::min(p, 1.0) : 0.0);
        }
    }
    // Last chance to cancel before the movie is completed.
    cancellation.check();
    encoder->finish();
    return movie;
}

}  // namespace quillorbit
