/*
 * Exports the edited recording as an animated GIF. The plan supplies the timeline and output
 * duration, and the delays made from them fix the frame count that the pipeline, the loop and the
 * progress values share. Composed pictures are pulled one by one and passed to the encoder with
 * their delay. Encoding goes to a staged file, which takes the destination's name in the commit
 * after finish().
 */
#include "export/GifWriter.h"

#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/ExportFileOps.h"
#include "export/ExportFrameAssembler.h"
#include "export/ExportFramePipeline.h"
#include "export/ExportSideFiles.h"
#include "export/ExportTracks.h"
#include "export/GifFrameTiming.h"
#include "export/RenderTimeline.h"
#include "export/TemporaryExportFile.h"
#include "export/VideoWriter.h"
#include "model/RecordingProject.h"
#include "platform/media/FrameSource.h"
#include "platform/media/GifEncoder.h"

#include <QFileInfo>

#include <cmath>

namespace quillorbit {

void GifWriter::write(const RecordingProject& project, const ExportProfile& profile,
                      const QString& destination, Services& services,
                      ExportCancellation& cancellation, const Progress& progress) {
    cancellation.check();
    const VideoWriter::Plan plan = VideoWriter::plan(project, profile);
    const RenderTimeline& timeline = plan.timeline;
    const double rate = GifFrameTiming::frameRate(profile.fps);
    const std::vector<int> delays = GifFrameTiming::delays(plan.outputDuration, rate);
    const auto n = static_cast<qint64>(delays.size());

    const std::unique_ptr<FrameSource> source =
        FrameSource::open(project.videoFileURL.toLocalFile());
    const std::unique_ptr<FrameSource> webcam = ExportSideFiles::webcamSource(project);
    const ExportFrameAssembler assembler(
        ExportTracks::prepare(project, profile, plan.sourceDuration, services.displays));

    const QFileInfo target(destination);
    TemporaryExportFile staged(target.absolutePath(), QStringLiteral(".quillorbit-export-"),
                               QStringLiteral("gif"));
    // The encoder's errors carry the system's reason (a full or read-only disk): passed on.
    const std::unique_ptr<GifEncoder> gif =
        GifEncoder::create(staged.path(), profile.width, profile.height);
    ExportFramePipeline frames(assembler, timeline, *source, webcam.get(), n, rate,
                               services.compositors, QSize(profile.width, profile.height));
    // Integer division: a rate of 25 gives 2, while a rate below 10 gives 0, which the floor lifts
    // to 1 so that k % step has no zero divisor.
    const qint64 step = std::max<qint64>(1, static_cast<qint64>(rate) / 10);
    for (qint64 k = 0; k < n; ++k) {
        cancellation.check();
        const QImage picture = frames.next();
        if (picture.isNull()) {
            throw ExportError::renderingFailed();
        }
        gif->addFrame(picture, delays[static_cast<size_t>(k)]);
        if (k % step == 0 && progress) {
            // Stays below 0.8 because k < n: with n = 200, frame 100 reports 0.4.
            const double p = static_cast<double>(k) / static_cast<double>(n) * 0.8;
            progress(std::isfinite(p) && p > 0 ? std::min(p, 1.0) : 0.0);
        }
    }
    gif->finish();
    // The order matters: finish() completes the file before it takes the destination's name, and
    // release() waits until the commit has returned without throwing.
    cancellation.commit([&] { ExportFileOps::renameOver(staged.path(), destination); });
    staged.release();
}

}  // namespace quillorbit
