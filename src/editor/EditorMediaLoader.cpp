#include "editor/EditorMediaLoader.h"

#include "editor/EditorProjectMetrics.h"
#include "editor/FrameTransformRequest.h"
#include "editor/ZoomEditRules.h"
#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "platform/base/Error.h"
#include "platform/media/MediaInfo.h"
#include "processing/cursor/CursorCoordinateMapper.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/zoom/AutoZoomCalculator.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <mutex>
#include <utility>

namespace quillorbit {

namespace {

// The storage of a mapped cursor track given back for the next load.
std::mutex spareMutex;
QList<CursorFrame> spareFrames;  // guarded by spareMutex

// The local path of a file URL, or nothing for any other URL.
std::optional<QString> localPath(const std::optional<QUrl>& url) {
    if (!url || !url->isLocalFile()) {
        return std::nullopt;
    }
    return url->toLocalFile();
}

// The JSON array of the file at `path` when it exists, is within `maxBytes` and parses;
// nothing otherwise.
std::optional<QJsonArray> readArray(const std::optional<QString>& path, qint64 maxBytes) {
    if (!path || !EditorMediaLoader::fileIsLoadable(*path, maxBytes)) {
        return std::nullopt;
    }
    try {
        const auto bytes = JsonFile::readAll(*path, maxBytes);
        if (!bytes) {
            return std::nullopt;
        }
        return json::toArray(JsonFile::parse(*bytes), QString());
    } catch (const Error&) {
        return std::nullopt;
    }
}

QList<CaptionSegment> readCaptions(const std::optional<QString>& path) {
    const auto array = readArray(path, EditorMediaLoader::kMaxCaptionFileBytes);
    QList<CaptionSegment> captions;
    if (!array) {
        return captions;
    }
    try {
        captions.reserve(array->size());
        for (qsizetype i = 0; i < array->size(); ++i) {
            captions.append(CaptionSegment::fromJson(array->at(i), QStringLiteral("[%1]").arg(i)));
        }
    } catch (const Error&) {
        captions.clear();
    }
    return captions;
}

QList<KeyPressEvent> readKeyEvents(const std::optional<QString>& path) {
    if (!path ||
        !EditorMediaLoader::fileIsLoadable(*path, EditorMediaLoader::kMaxKeyEventFileBytes)) {
        return {};
    }
    try {
        return KeyPressEvent::sanitized(KeyPressEvent::readFile(*path));
    } catch (const Error&) {
        return {};
    }
}

}  // namespace

bool EditorMediaLoader::fileIsLoadable(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return false;
    }
    return info.size() <= maxBytes;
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

void EditorMediaLoader::toRenderSpace(const CursorRecording& raw, Size sourceSize,
                                      quint32 displayID, const DisplayBoundsProvider* displays,
                                      CursorRecording& out) {
    if (displays != nullptr && displayID != 0) {
        CursorCoordinateMapper::toRenderSpace(raw, sourceSize, displayID, *displays, out);
    } else {
        CursorCoordinateMapper::toRenderSpace(raw, sourceSize, std::nullopt, out);
    }
}

void EditorMediaLoader::recycleCursorFrames(QList<CursorFrame> frames) {
    if (!frames.isDetached()) {
        return;
    }
    frames.clear();  // keeps the capacity of a list not shared
    const std::scoped_lock lock(spareMutex);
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
        project.sourceRect = *result.detectedSourceRect;
    }
    const Size source = EditorProjectMetrics::sourceSize(project);

    result.captionSegments = readCaptions(localPath(project.captionsFileURL));
    result.keyEvents = readKeyEvents(localPath(project.keyEventsFileURL));

    const auto cursorPath = localPath(project.cursorDataFileURL);
    if (cursorPath && QFileInfo::exists(*cursorPath)) {
        if (!fileIsLoadable(*cursorPath, kMaxCursorFileBytes)) {
            result.cursorLoadErrorDescription = cursorFileTooLargeDescription();
        } else {
            try {
                const CursorRecording raw =
                    CursorRecording::readFile(*cursorPath).sanitizedForUse();
                CursorRecording render;
                {
                    const std::scoped_lock lock(spareMutex);
                    render.frames = std::exchange(spareFrames, {});
                }
                toRenderSpace(raw, source, project.displayID, input.displays.get(), render);
                result.smoothedCursor = CursorSmoother().smooth(
                    render.frames, project.style.cursorStyle, input.previewFPS);
                result.smoothedCursorStyle = project.style.cursorStyle;
                result.rawCursorRecording = raw;
                result.renderCursorRecording = std::move(render);
            } catch (const Error& error) {
                result.cursorLoadErrorDescription = error.userMessage();
            }
        }
    }

    const bool hasManualZoom =
        std::any_of(project.zoomSegments.cbegin(), project.zoomSegments.cend(),
                    [](const ZoomSegment& s) { return s.source == ZoomSource::manual; });
    result.zoomSegments = project.zoomSegments;
    if (!hasManualZoom && result.renderCursorRecording &&
        !result.renderCursorRecording->frames.isEmpty()) {
        result.zoomSegments = AutoZoomCalculator().calculateZoomSegments(
            *result.renderCursorRecording, Rect(0, 0, source.width, source.height),
            ZoomEditRules::automaticZoomConfig(project.style.autoZoomScale));
    }

    result.frameTransforms =
        FrameTransformRequest{result.zoomSegments, source, EditorProjectMetrics::duration(project),
                              input.previewFPS}
            .compute();
    return result;
}

}  // namespace quillorbit
