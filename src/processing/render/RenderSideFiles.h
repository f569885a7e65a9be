#pragma once

#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "model/KeyPressEvent.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

struct RecordingProject;

// The recording's side files a render draws from: captions, key presses and the cursor track.
// Each file passes a size gate (the size the file system reports, compared before anything is
// read; a file of exactly the limit is read); a file that is missing, too large or unreadable
// counts as absent (an empty track), never as an error. Blocks on file reads; any thread.
struct RenderSideFiles {
    static constexpr qint64 kMaxCaptionFileBytes = CaptionSegment::kMaxListFileBytes;  // 10 MiB
    static constexpr qint64 kMaxKeyEventFileBytes = KeyPressEvent::kMaxFileBytes;      // 20 MiB
    static constexpr qint64 kMaxCursorFileBytes = CursorRecording::kMaxFileBytes;      // 128 MiB

    QList<CaptionSegment> captions;         // as decoded
    QList<KeyPressEvent> keyEvents;         // sanitised
    std::optional<CursorRecording> cursor;  // sanitised, in recorded coordinates
    // Why a cursor file that exists was not used (too large, unreadable).
    std::optional<QString> cursorError;

    // Reads all three files of `project`. Never throws.
    static RenderSideFiles read(const RecordingProject& project);

    static QList<CaptionSegment> readCaptions(const RecordingProject& project);
    static QList<KeyPressEvent> readKeyEvents(const RecordingProject& project);
    // The sanitised cursor track; none when the file is absent or unusable, with the reason in
    // `error` (when given) for a file that exists.
    static std::optional<CursorRecording> readCursor(const RecordingProject& project,
                                                     std::optional<QString>* error = nullptr);

    // True only when `url` names a local regular file whose size is at most `maxBytes`.
    static bool fileIsLoadable(const QUrl& url, qint64 maxBytes);

    // The reason given for a cursor file over its limit.
    static QString cursorFileTooLargeDescription() {
        return QStringLiteral("Cursor data file is too large to preview safely.");
    }
};

}  // namespace quillorbit
