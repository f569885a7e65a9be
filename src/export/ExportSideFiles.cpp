/*
 * Gives the export what lies beside the recording's main movie. Cursor, key presses and captions
 * are read by RenderSideFiles, the cursor then being mapped into render space, while the webcam
 * movie is opened as a frame source.
 */
#include "export/ExportSideFiles.h"

#include "model/RecordingProject.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"
#include "processing/render/RenderTracksBuilder.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace quillorbit {

bool ExportSideFiles::fileIsLoadable(const QUrl& url, quint64 maxBytes) {
    constexpr auto kLargest = static_cast<quint64>(std::numeric_limits<qint64>::max());
    // Limited before the cast, as a larger unsigned value would turn negative in qint64.
    return RenderSideFiles::fileIsLoadable(url, static_cast<qint64>(std::min(maxBytes, kLargest)));
}

Size ExportSideFiles::sourceSize(const RecordingProject& project) {
    const Size s = project.sourceRect.size;
    // Both sides are replaced together: 2560 × 0 gives 1920 × 1080, not 2560 × 1080.
    if (s.width > 0 && s.height > 0) {
        return s;
    }
    return Size{1920, 1080};
}

std::optional<CursorRecording> ExportSideFiles::renderSpaceCursor(
    const RecordingProject& project, Size sourceSize, const DisplayBoundsProvider* displays) {
    const std::optional<CursorRecording> raw = RenderSideFiles::readCursor(project);
    if (!raw) {
        return std::nullopt;
    }
    CursorRecording render;
    RenderTracksBuilder::toRenderSpace(*raw, sourceSize, project.displayID, displays, render);
    return render;
}

QList<KeyPressEvent> ExportSideFiles::keyEvents(const RecordingProject& project) {
    return RenderSideFiles::readKeyEvents(project);
}

QList<CaptionSegment> ExportSideFiles::captions(const RecordingProject& project) {
    return RenderSideFiles::readCaptions(project);
}

std::unique_ptr<FrameSource> ExportSideFiles::webcamSource(const RecordingProject& project) {
    // The URL is tested for presence before it is dereferenced.
    if (!project.webcamFileURL || !project.webcamFileURL->isLocalFile() ||
        !QFileInfo(project.webcamFileURL->toLocalFile()).isFile()) {
        return nullptr;
    }
    try {
        // Only MediaError counts as no webcam; other exceptions reach the caller.
        return FrameSource::open(project.webcamFileURL->toLocalFile());
    } catch (const MediaError&) {
        return nullptr;
    }
}

}  // namespace quillorbit
