#include "export/ExportSideFiles.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "model/RecordingProject.h"
#include "platform/base/Error.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"
#include "processing/cursor/CursorCoordinateMapper.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/zoom/AutoZoomCalculator.h"

#include <QFileInfo>

#include <limits>

namespace quillorbit {

namespace {

// The file's bytes when it passes the gate; none on any failure.
std::optional<QByteArray> gatedBytes(const std::optional<QUrl>& url, quint64 maxBytes) {
    if (!url || !ExportSideFiles::fileIsLoadable(*url, maxBytes)) {
        return std::nullopt;
    }
    try {
        return JsonFile::readAll(url->toLocalFile(), static_cast<qint64>(maxBytes));
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

bool ExportSideFiles::fileIsLoadable(const QUrl& url, quint64 maxBytes) {
    if (!url.isLocalFile()) {
        return false;
    }
    const QFileInfo info(url.toLocalFile());
    return info.exists() && info.isFile() && info.size() >= 0 &&
           static_cast<quint64>(info.size()) <= maxBytes;
}

Size ExportSideFiles::sourceSize(const RecordingProject& project) {
    const Size s = project.sourceRect.size;
    if (s.width > 0 && s.height > 0) {
        return s;
    }
    return Size{1920, 1080};
}

std::optional<CursorRecording> ExportSideFiles::renderSpaceCursor(
    const RecordingProject& project, Size sourceSize, const DisplayBoundsProvider* displays) {
    const auto bytes = gatedBytes(project.cursorDataFileURL, kMaxCursorBytes);
    if (!bytes) {
        return std::nullopt;
    }
    CursorRecording recording;
    try {
        recording = CursorRecording::decode(*bytes);
    } catch (const Error&) {
        return std::nullopt;
    }
    recording = recording.sanitizedForUse();
    const std::optional<quint32> display =
        project.displayID != 0 ? std::optional<quint32>(project.displayID) : std::nullopt;
    if (displays != nullptr) {
        return CursorCoordinateMapper::toRenderSpace(recording, sourceSize, display, *displays);
    }
    return CursorCoordinateMapper::toRenderSpace(recording, sourceSize, std::optional<Size>());
}

QList<ZoomSegment> ExportSideFiles::effectiveZoomSegments(
    const RecordingProject& project, Size sourceSize, const AutoZoomCalculator& calculator,
    const std::optional<CursorRecording>& cursor) {
    const bool anyManual =
        std::any_of(project.zoomSegments.begin(), project.zoomSegments.end(),
                    [](const ZoomSegment& z) { return z.source != ZoomSource::automatic; });
    if (anyManual) {
        return project.zoomSegments;
    }
    if (!cursor || cursor->frames.isEmpty()) {
        return project.zoomSegments;
    }
    // The calculator's own defaults are the automatic zoom's settings; only the level varies.
    AutoZoomCalculator::Config config;
    config.zoomLevel = project.style.autoZoomScale;
    return calculator.calculateZoomSegments(
        *cursor, Rect{Point{0, 0}, Size{sourceSize.width, sourceSize.height}}, config);
}

QList<CursorFrame> ExportSideFiles::cursorFrames(const RecordingProject& project,
                                                 const std::optional<CursorRecording>& cursor,
                                                 double fps, const CursorSmoother& smoother) {
    if (!cursor) {
        return {};
    }
    return smoother.smooth(cursor->frames, project.style.cursorStyle, fps);
}

QList<KeyPressEvent> ExportSideFiles::keyEvents(const RecordingProject& project) {
    const auto bytes = gatedBytes(project.keyEventsFileURL, kMaxKeyEventsBytes);
    if (!bytes) {
        return {};
    }
    try {
        return KeyPressEvent::sanitized(
            JsonReader::readList(JsonFile::parse(*bytes), QString(), KeyPressEvent::fromJson));
    } catch (const Error&) {
        return {};
    }
}

QList<CaptionSegment> ExportSideFiles::captions(const RecordingProject& project) {
    const auto bytes = gatedBytes(project.captionsFileURL, kMaxCaptionsBytes);
    if (!bytes) {
        return {};
    }
    try {
        return JsonReader::readList(JsonFile::parse(*bytes), QString(), CaptionSegment::fromJson);
    } catch (const Error&) {
        return {};
    }
}

std::unique_ptr<FrameSource> ExportSideFiles::webcamSource(const RecordingProject& project) {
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
