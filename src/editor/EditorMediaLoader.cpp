/*
 * Turns a recording's project and side files into the data the editor shows. prepare() works on
 * its own copy of the project: it settles the source rectangle, reads the side files, then hands
 * everything to the tracks builder and moves the built tracks into the result. The one piece of
 * shared state is a spare cursor-frame list behind a mutex, filled by recycleCursorFrames() and
 * taken by the next load that has a cursor track.
 */
#include "editor/EditorMediaLoader.h"

#include "editor/EditorProjectMetrics.h"
#include "editor/FrameTransformRequest.h"
#include "platform/base/Error.h"
#include "platform/media/MediaInfo.h"
#include "processing/render/RenderSideFiles.h"
#include "processing/render/RenderTracksBuilder.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <utility>

namespace quillorbit {

namespace {

// The storage of a mapped cursor track given back for the next load.
std::mutex spareMutex;
QList<CursorFrame> spareFrames;  // guarded by spareMutex

// The local path of a file URL, or nothing for any other URL.
std::optional<QString> localPath(const QUrl& url) {
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    return url.toLocalFile();
}

}  // namespace

bool EditorMediaLoader::fileIsLoadable(const QString& path, qint64 maxBytes) {
    return RenderSideFiles::fileIsLoadable(QUrl::fromLocalFile(path), maxBytes);
}

std::optional<Rect> EditorMediaLoader::detectSourceRectIfNeeded(const RecordingProject& project) {
    if (project.sourceRect.width() > 0 && project.sourceRect.height() > 0) {
        return std::nullopt;
    }
    const auto path = localPath(project.videoFileURL);
    if (!path || !QFileInfo::exists(*path)) {
        return std::nullopt;
    }
    try {
        const MediaInfo info = MediaInfo::probe(*path);
        const QSize size = info.displaySize();
        if (!info.hasVideo || size.width() <= 0 || size.height() <= 0) {
            return std::nullopt;
        }
        return Rect(0, 0, size.width(), size.height());
    } catch (const Error&) {
        return std::nullopt;
    }
}

void EditorMediaLoader::recycleCursorFrames(QList<CursorFrame> frames) {
    // The parameter is by value, so a caller must move its list in; a plain copy shares storage
    // and is turned away here.
    if (!frames.isDetached()) {
        return;
    }
    frames.clear();  // keeps the capacity of a list not shared
    const std::scoped_lock lock(spareMutex);
    // The larger of the two storages is kept; a smaller one is freed when frames goes out of
    // scope.
    if (frames.capacity() > spareFrames.capacity()) {
        spareFrames = std::move(frames);
    }
}

EditorMediaLoadResult EditorMediaLoader::prepare(const EditorMediaLoadInput& input) {
    RecordingProject project = input.project;
    EditorMediaLoadResult result;
    result.projectModifiedAt = project.modifiedAt;
    result.previewFPS = input.previewFPS;
    result.inputZoomSegments = project.zoomSegments;

    result.detectedSourceRect = detectSourceRectIfNeeded(project);
    if (result.detectedSourceRect) {
        // Set on the copy before the side files are read and the source size is computed, so both
        // steps get the detected rectangle.
        project.sourceRect = *result.detectedSourceRect;
    }

    RenderSideFiles files = RenderSideFiles::read(project);
    // The error and the raw recording are copied out here because files is moved into the builder
    // below.
    result.cursorLoadErrorDescription = files.cursorError;
    result.rawCursorRecording = files.cursor;
    RenderTracksBuilder::Request request;
    request.sourceSize = EditorProjectMetrics::sourceSize(project);
    request.sourceDuration = EditorProjectMetrics::duration(project);
    request.fps = input.previewFPS;
    request.canvas = FrameTransformRequest::kPreviewOutputSize;
    request.displays = input.displays.get();
    if (files.cursor) {
        const std::scoped_lock lock(spareMutex);
        // Taking the list leaves an empty one behind, so two loads at once never map into the same
        // storage.
        request.cursorStorage = std::exchange(spareFrames, {});
    }
    RenderTracks tracks =
        RenderTracksBuilder().build(project, std::move(files), std::move(request));

    result.captionSegments = std::move(tracks.captions);
    result.keyEvents = std::move(tracks.keyEvents);
    if (tracks.cursor) {
        result.smoothedCursorStyle = project.style.cursorStyle;
    }
    result.renderCursorRecording = std::move(tracks.cursor);
    result.smoothedCursor = std::move(tracks.smoothedCursor);
    result.zoomSegments = std::move(tracks.zoomSegments);
    result.frameTransforms = std::move(tracks.transforms);
    return result;
}

}  // namespace quillorbit
