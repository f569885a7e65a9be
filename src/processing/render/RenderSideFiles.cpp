/*
 * Loads a project's caption, key press and cursor files into memory, turning failures into absent
 * data. Captions and key presses share a gated read that yields bytes or nothing, and are then
 * parsed as JSON lists. The cursor track takes its own path because it alone reports why an
 * existing file could not be used.
 */
#include "processing/render/RenderSideFiles.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "model/RecordingProject.h"
#include "platform/base/Error.h"

#include <QFileInfo>

namespace quillorbit {

namespace {

// The file's bytes when it passes the gate; none on any failure.
std::optional<QByteArray> gatedBytes(const std::optional<QUrl>& url, qint64 maxBytes) {
    // A project that names no file ends here too, so callers need no separate check for it.
    if (!url || !RenderSideFiles::fileIsLoadable(*url, maxBytes)) {
        return std::nullopt;
    }
    try {
        // The limit is passed to the read as well, since a file can grow after the gate has looked
        // at its size.
        return JsonFile::readAll(url->toLocalFile(), maxBytes);
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

bool RenderSideFiles::fileIsLoadable(const QUrl& url, qint64 maxBytes) {
    if (!url.isLocalFile()) {
        return false;
    }
    const QFileInfo info(url.toLocalFile());
    // An empty file passes the gate; whether its content is usable is left to the parser.
    return info.exists() && info.isFile() && info.size() >= 0 && info.size() <= maxBytes;
}

QList<CaptionSegment> RenderSideFiles::readCaptions(const RecordingProject& project) {
    const auto bytes = gatedBytes(project.captionsFileURL, kMaxCaptionFileBytes);
    if (!bytes) {
        return {};
    }
    try {
        // Parsing and decoding share one try block, so an Error from either gives an empty list,
        // not the entries decoded so far.
        return JsonReader::readList(JsonFile::parse(*bytes), QString(), CaptionSegment::fromJson);
    } catch (const Error&) {
        return {};
    }
}

QList<KeyPressEvent> RenderSideFiles::readKeyEvents(const RecordingProject& project) {
    const auto bytes = gatedBytes(project.keyEventsFileURL, kMaxKeyEventFileBytes);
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

std::optional<CursorRecording> RenderSideFiles::readCursor(const RecordingProject& project,
                                                           std::optional<QString>* error) {
    const QUrl& url = project.cursorDataFileURL;
    // Existence is tested before the gate so that an absent recording returns without a reason,
    // while an existing file over the limit gets one.
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile())) {
        return std::nullopt;
    }
    if (!fileIsLoadable(url, kMaxCursorFileBytes)) {
        if (error != nullptr) {
            *error = cursorFileTooLargeDescription();
        }
        return std::nullopt;
    }
    try {
        return CursorRecording::readFile(url.toLocalFile()).sanitizedForUse();
    } catch (const Error& e) {
        if (error != nullptr) {
            *error = e.userMessage();
        }
        return std::nullopt;
    }
}

RenderSideFiles RenderSideFiles::read(const RecordingProject& project) {
    RenderSideFiles files;
    files.captions = readCaptions(project);
    files.keyEvents = readKeyEvents(project);
    // The error field is written only on failure; it starts out empty in the fresh struct and
    // stays so when the track loads or is absent.
    files.cursor = readCursor(project, &files.cursorError);
    return files;
}

}  // namespace quillorbit
