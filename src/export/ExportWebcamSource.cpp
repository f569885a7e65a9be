/*
 * Opens the project's webcam movie as a frame source, treating the webcam as optional: a missing
 * or unreadable movie does not fail the export.
 */
#include "export/ExportWebcamSource.h"

#include "model/RecordingProject.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"

#include <QFileInfo>

namespace quillorbit {

std::unique_ptr<FrameSource> ExportWebcamSource::open(const RecordingProject& project) {
    if (!project.webcamFileURL || !project.webcamFileURL->isLocalFile() ||
        !QFileInfo(project.webcamFileURL->toLocalFile()).isFile()) {
        return nullptr;
    }
    try {
        return FrameSource::open(project.webcamFileURL->toLocalFile());
    } catch (const MediaError&) {
        // Errors of other types still reach the caller.
        return nullptr;
    }
}

}  // namespace quillorbit
