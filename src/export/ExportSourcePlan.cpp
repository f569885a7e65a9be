/*
 * Settles what an export covers before its first frame. make() depends on its order: the probed
 * duration is checked, the timeline is built over it, and the output duration is taken from that
 * timeline.
 */
#include "export/ExportSourcePlan.h"

#include "export/ExportError.h"
#include "model/RecordingProject.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInfo.h"

#include <QFileInfo>

#include <cmath>

namespace quillorbit {

ExportSourcePlan ExportSourcePlan::make(const RecordingProject& project) {
    if (!project.videoFileURL.isLocalFile()) {
        throw ExportError::renderingFailed();
    }
    ExportSourcePlan plan;
    plan.videoPath = project.videoFileURL.toLocalFile();
    plan.sourceDuration = MediaInfo::probe(plan.videoPath).duration;
    // NaN <= 0 is false, so NaN needs the separate finite test.
    if (!std::isfinite(plan.sourceDuration) || plan.sourceDuration <= 0) {
        throw ExportError::renderingFailed();
    }
    plan.timeline = RenderTimeline::make(project, plan.sourceDuration);
    // Tested before the output duration, so that cutting everything is reported as nothing to
    // export and not as a rendering failure.
    if (plan.timeline.cutsRemoveEverything()) {
        throw ExportError::nothingToExport();
    }
    // A timeline that gives no output duration leaves the source's: 12.5 s in, 12.5 s out.
    plan.outputDuration = plan.timeline.outputDuration().value_or(plan.sourceDuration);
    if (!std::isfinite(plan.outputDuration) || plan.outputDuration <= 0) {
        throw ExportError::renderingFailed();
    }
    return plan;
}

std::unique_ptr<FrameSource> ExportSourcePlan::openWebcam(const RecordingProject& project) {
    if (!project.webcamFileURL || !project.webcamFileURL->isLocalFile() ||
        !QFileInfo(project.webcamFileURL->toLocalFile()).isFile()) {
        return nullptr;
    }
    try {
        return FrameSource::open(project.webcamFileURL->toLocalFile());
    } catch (const MediaError&) {
        return nullptr;
    }
}

}  // namespace quillorbit
